// The Seam section of the properties stack: the parameters of the seam the node selection
// designates (changed in every master and solved again at once), or those the next seam
// will receive; the Sew and Unsew buttons; the Spiro note in place of a spiro's settings.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/app/inspector.h"
#include "app/app/seams.h"
#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/editview/editview.h"
#include "app/ui/side/side.h"
#include "core/curvature/curvature.h"
#include "core/seam/seam.h"

namespace quillery::ui::side {

namespace common = ui::common;
using app::App;

namespace {

void tooltip(const common::Response& r, std::string_view text) {
    if (r.hovered) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

// A row of a tinted label, a slider 0..`max` without its own value, and the value written
// after it with no decimals. `released` tells that a drag that changed the value ended.
common::Response slider_row(const theme::Palette& p, std::string_view label, const char* id, float& value, float max,
                            std::string_view tip, bool* released = nullptr) {
    common::tinted_label(p, label);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 40.f, 40.f));
    const bool changed = ImGui::SliderFloat(id, &value, 0.f, max, "", ImGuiSliderFlags_AlwaysClamp);
    common::record_last_item(common::Role::TextField, label, true, true, true);
    const common::Response r = last_item_response(changed);
    if (released != nullptr) *released = ImGui::IsItemDeactivatedAfterEdit();
    tooltip(r, tip);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    common::mono_label(p, fmt::format("{:.0f}", value));
    return r;
}

// Whether the bridge's join shows a curvature jump at its seam node, or three nodes further
// on where a one-piece bridge meets the path it runs into.
bool approximate_curvature(const model::Layer& layer, std::uint32_t id) {
    for (std::size_t c = 0; c < layer.contours.size(); ++c) {
        const model::Contour& contour = layer.contours[c];
        const std::size_t n = contour.nodes.size();
        for (std::size_t j = 0; j < n; ++j) {
            if (contour.nodes[j].seam != id) continue;
            std::optional<std::size_t> k;
            if (contour.closed) k = (j + 3) % n;
            else if (j + 3 < n) k = j + 3;
            const auto found = curvature::contour_jumps(contour, c);
            return std::ranges::any_of(found, [&](const curvature::CurvatureJump& jump) {
                return jump.node == j || (k && jump.node == *k);
            });
        }
    }
    return false;
}

}  // namespace

void seam_section(App& app, const std::optional<model::Seam>& selected, seam::Params& params,
                  std::size_t glyph_index, const std::string& layer_id) {
    const theme::Palette& p = app.palette;
    settings::Settings& s = app.settings;
    const bool bridge = selected && selected->kind == seam::SeamKind::Bridge;
    const bool was_curvature = params.continuity == seam::Continuity::Curvature;

    if (!selected) common::strong_label(p, lang::tr("Prochaine couture", "Next seam"));
    else
        common::strong_label(p, fmt::format("{} · {}", lang::tr("Couture", "Seam"),
                                            bridge ? lang::tr("Pont", "Bridge") : lang::tr("Tangence", "Tangent")));

    // The widget whose change this frame asks for the write-back, if any.
    std::optional<common::Response> changed_by;

    common::tinted_label(p, lang::tr("Continuité", "Continuity"));
    struct Chip {
        seam::Continuity value;
        const char* french;
        const char* english;
        const char* tip_french;
        const char* tip_english;
    };
    static constexpr Chip chips[] = {
        {seam::Continuity::Angle, "Angle", "Corner", "Un angle au raccord (pont droit).",
         "A corner at the join (straight bridge)."},
        {seam::Continuity::Tangent, "Tangente", "Tangent", "Même direction de part et d’autre.",
         "The same direction on both sides."},
        {seam::Continuity::Curvature, "Courbure", "Curvature", "Même direction et même courbure\u00a0: aucun à-coup.",
         "The same direction and curvature: no kink."},
    };
    for (std::size_t i = 0; i < std::size(chips); ++i) {
        if (i > 0) ImGui::SameLine(0.f, theme::item_spacing.x);
        const Chip& chip = chips[i];
        common::Response r = common::chip(p, lang::tr(chip.french, chip.english), params.continuity == chip.value);
        tooltip(r, lang::tr(chip.tip_french, chip.tip_english));
        if (r.clicked && params.continuity != chip.value) {
            params.continuity = chip.value;
            r.changed = true;
            changed_by = r;
        }
    }

    float tension = static_cast<float>(params.tension * 100.0);
    float ease = static_cast<float>(params.ease * 100.0);
    std::optional<common::Response> tension_r;
    if (!selected || bridge) {
        tension_r = slider_row(p, lang::tr("Tension", "Tension"), "##seam-tension", tension, 100.f,
                               lang::tr("Plus haut, le pont est plus tendu (poignées plus courtes).",
                                        "Higher, the bridge is tighter (shorter handles)."));
        if (tension_r->changed) changed_by = *tension_r;
    }
    const common::Response ease_r =
        slider_row(p, lang::tr("Aisance", "Ease"), "##seam-ease", ease, 100.f,
                   lang::tr("Jusqu’où les tracés voisins s’adoucissent pour que le raccord soit continu.",
                            "How far the neighbouring paths soften so the join is continuous."));
    if (ease_r.changed) changed_by = ease_r;
    if (!selected) {
        // The fillet radius lives in the settings alone: no step, saved when the drag ends.
        s.seam_radius = std::isfinite(s.seam_radius) ? std::clamp(s.seam_radius, 0.f, 200.f) : 30.f;
        bool released = false;
        slider_row(p, lang::tr("Arrondi (bord à bord)", "Rounding (edge to edge)"), "##seam-radius", s.seam_radius, 200.f,
                   lang::tr("Rayon des congés de la jonction quand deux contours fermés sont cousus\u00a0; 0\u00a0: "
                            "angles vifs.",
                            "Radius of the junction fillets when two closed contours are sewn; 0: sharp corners."),
                   &released);
        if (released && !app::automation_mode.load()) (void)s.save();
    }
    params.tension = static_cast<double>(tension) / 100.0;
    params.ease = static_cast<double>(ease) / 100.0;

    const char* live_label = lang::tr("Vivante (recalculée à chaque retouche)", "Live (recalculated on every edit)");
    const bool live_changed = ImGui::Checkbox(live_label, &params.live);
    common::record_last_item(common::Role::Toggle, live_label, true, false, true);
    if (live_changed) changed_by = last_item_response(true);

    if (changed_by) {
        if (!selected) {
            s.seam_continuity = params.continuity == seam::Continuity::Angle     ? 0
                                : params.continuity == seam::Continuity::Tangent ? 1
                                                                                 : 2;
            s.seam_tension = tension;
            s.seam_ease = ease;
            s.seam_live = params.live;
            if (!app::automation_mode.load()) (void)s.save();
        } else {
            // One whole-font step per gesture, pushed at its first change (every master may
            // change): a slider drag is one, each click its own.
            if (app.undo_field == 0 || app.undo_field != changed_by->id) {
                app.checkpoint_font(lang::tr("Réglage de couture", "Seam setting"));
                app.undo_field = changed_by->id;
            }
            model::Font& font = app.doc().font;
            if (glyph_index < font.glyphs.size()) {
                for (auto& [id, layer] : font.glyphs[glyph_index].layers) {
                    auto it = std::ranges::find_if(layer.seams, [&](const model::Seam& k) { return k.id == selected->id; });
                    if (it == layer.seams.end()) continue;
                    it->params = params;
                    (void)seam::solve_seam(layer, selected->id, true);
                }
            }
            app.touch();
        }
    }
    if (tension_r && !tension_r->held) app.end_field_gesture(tension_r->id);
    if (!ease_r.held) app.end_field_gesture(ease_r.id);
    if (changed_by && !changed_by->held) app.end_field_gesture(changed_by->id);

    if (bridge && was_curvature && glyph_index < app.doc().font.glyphs.size()) {
        const auto& layers = app.doc().font.glyphs[glyph_index].layers;
        if (auto it = layers.find(layer_id); it != layers.end() && approximate_curvature(it->second, selected->id))
            common::paragraph(p, lang::tr("Courbure approchée\u00a0: un seul segment ne peut pas suivre les deux voisins\u00a0; "
                                          "la tangente reste continue. Monter l’Aisance laisse les voisins s’adapter.",
                                          "Approximate curvature: a single segment cannot follow both neighbours; the "
                                          "tangent stays continuous. Raising Ease lets the neighbours adapt."));
    }

    ImGui::Dummy(ImVec2(0.f, 4.f));
    const common::Response sew = common::accent_button(p, lang::tr("Coudre", "Sew"));
    tooltip(sew, lang::tr("Deux bouts de tracés ouverts sélectionnés\u00a0: Pont. Un nœud de chacun de deux contours "
                          "fermés\u00a0: Bord à bord. Pour une Tangence, l’outil Couture (J).",
                          "Two selected ends of open paths: Bridge. A node of each of two closed contours: Edge to "
                          "edge. For a Tangent seam, the Seam tool (J)."));
    if (sew.clicked) app::sew_selection(app);
    if (selected) {
        const common::Response unsew = common::palette_button(p, lang::tr("Découdre", "Unsew"));
        tooltip(unsew, lang::tr("Le tracé reste tel quel et n’est plus recalculé.",
                                "The path stays as it is and is no longer recalculated."));
        if (unsew.clicked) app::unsew(app);
    }
    ImGui::Dummy(ImVec2(0.f, 4.f));
    common::paragraph(p, lang::tr("Outil Couture (J)\u00a0: clic sur un point, puis sur un autre bout (Pont) ou sur un autre "
                                  "tracé (Tangence)\u00a0; clic sur le tracé d’un contour fermé, puis sur un autre (Bord à "
                                  "bord). La couture se voit en pointillés orange et suit chaque retouche, dans tous les "
                                  "masters compatibles.",
                                  "Seam tool (J): click a point, then another end (Bridge) or another path (Tangent); "
                                  "click the outline of a closed contour, then another (Edge to edge). The seam shows as "
                                  "orange dashes and follows every edit, in every compatible master."));
}

void spiro_note(App& app) {
    const theme::Palette& p = app.palette;
    common::strong_label(p, lang::tr("Couture · Spiro", "Seam · Spiro"));
    common::paragraph(p, lang::tr("Contour Spiro\u00a0: déplacez ses points, les poignées suivent et la courbure reste "
                                  "continue. Double-clic sur un point\u00a0: lisse ou angle. Découdre\u00a0: le contour "
                                  "redevient ordinaire, poignées comprises.",
                                  "Spiro contour: move its points, the handles follow and curvature stays continuous. "
                                  "Double-click a point: smooth or corner. Unsew: the contour becomes ordinary, handles "
                                  "included."));
    ImGui::Dummy(ImVec2(0.f, 4.f));
    if (common::palette_button(p, lang::tr("Découdre", "Unsew")).clicked) app::unsew(app);
}

void seam_stack_entry(App& app, std::size_t glyph_index, const std::string& layer_id, const model::Layer& layer) {
    InspectorLayout& layout = app.inspector_layout;
    const bool seam_tool = app.doc().edit_view.tool == ui::editview::Tool::Seam;
    // Choosing the Seam tool opens the section once; it may be closed again while the tool stays.
    bool open = seam_tool && !layout.seam_tool_before ? true
                : layout.seam_open                   ? *layout.seam_open
                                                     : !layer.seams.empty() || seam_tool;
    layout.seam_tool_before = seam_tool;
    header_section(app, lang::tr("Couture", "Seam"), open, [&] {
        const std::optional<model::Seam> selected = app.selected_seam();
        if (selected && selected->kind == seam::SeamKind::Spiro) {
            spiro_note(app);
            return;
        }
        seam::Params params = selected ? selected->params : app::next_seam_params(app.settings);
        seam_section(app, selected, params, glyph_index, layer_id);
    });
    layout.seam_open = open;
}

}  // namespace quillery::ui::side
