// The Seam section of the properties stack: the parameters of the seam the node selection
// designates, or those the next seam will receive; the Sew and Unsew buttons; the Spiro note
// in place of a spiro's settings.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/inspector/inspector.h"
#include "core/curvature/curvature.h"
#include "core/model/layer.h"
#include "core/seam/seam.h"

namespace quillery::ui::inspector {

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

// The seam's title: "Next seam", or the selected seam's kind.
void seam_title(bool english, const theme::Palette& p, const std::optional<model::Seam>& selected, bool bridge) {
    if (!selected)
        common::strong_label(p, lang::tr(english, "Prochaine couture", "Next seam"));
    else
        common::strong_label(
            p, fmt::format("{} · {}", lang::tr(english, "Couture", "Seam"),
                           bridge ? lang::tr(english, "Pont", "Bridge") : lang::tr(english, "Tangence", "Tangent")));
}

// The three continuity chips; a click on another one changes the parameters.
void continuity_chips(bool english, const theme::Palette& p, SeamActions& a) {
    common::tinted_label(p, lang::tr(english, "Continuité", "Continuity"));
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
        common::Response r =
            common::chip(p, lang::tr(english, chip.french, chip.english), a.params.continuity == chip.value);
        tooltip(r, lang::tr(english, chip.tip_french, chip.tip_english));
        if (r.clicked && a.params.continuity != chip.value) {
            a.params.continuity = chip.value;
            r.changed = true;
            a.changed_by = r;
        }
    }
}

// Tension (not for a tangent seam), Ease, the next seam's rounding and the Live box; the
// ended gestures are those of the two sliders, in that order.
void seam_sliders(const SeamContext& c, bool bridge, SeamActions& a) {
    const theme::Palette& p = *c.palette;
    a.tension = static_cast<float>(a.params.tension * 100.0);
    a.ease = static_cast<float>(a.params.ease * 100.0);
    if (!c.selected || bridge) {
        const common::Response r =
            slider_row(p, lang::tr(c.english, "Tension", "Tension"), "##seam-tension", a.tension, 100.f,
                       lang::tr(c.english, "Plus haut, le pont est plus tendu (poignées plus courtes).",
                                "Higher, the bridge is tighter (shorter handles)."));
        if (r.changed) a.changed_by = r;
        if (!r.held) a.ended.push_back(r.id);
    }
    const common::Response ease_r =
        slider_row(p, lang::tr(c.english, "Aisance", "Ease"), "##seam-ease", a.ease, 100.f,
                   lang::tr(c.english, "Jusqu’où les tracés voisins s’adoucissent pour que le raccord soit continu.",
                            "How far the neighbouring paths soften so the join is continuous."));
    if (ease_r.changed) a.changed_by = ease_r;
    if (!ease_r.held) a.ended.push_back(ease_r.id);
    if (!c.selected) {
        // The fillet radius lives in the settings alone: no step, saved when the drag ends.
        float radius = std::isfinite(c.radius) ? std::clamp(c.radius, 0.f, 200.f) : 30.f;
        slider_row(p, lang::tr(c.english, "Arrondi (bord à bord)", "Rounding (edge to edge)"), "##seam-radius", radius,
                   200.f,
                   lang::tr(c.english,
                            "Rayon des congés de la jonction quand deux contours fermés sont cousus\u00a0; 0\u00a0: "
                            "angles vifs.",
                            "Radius of the junction fillets when two closed contours are sewn; 0: sharp corners."),
                   &a.radius_released);
        a.radius = radius;
    }
    a.params.tension = static_cast<double>(a.tension) / 100.0;
    a.params.ease = static_cast<double>(a.ease) / 100.0;

    const char* live_label =
        lang::tr(c.english, "Vivante (recalculée à chaque retouche)", "Live (recalculated on every edit)");
    const bool live_changed = ImGui::Checkbox(live_label, &a.params.live);
    common::record_last_item(common::Role::Toggle, live_label, true, false, true);
    if (live_changed) a.changed_by = last_item_response(true);
}

// Sew, Unsew for a selected seam, and the Seam tool's help.
void seam_buttons(bool english, const theme::Palette& p, bool selected, SeamActions& a) {
    ImGui::Dummy(ImVec2(0.f, 4.f));
    const common::Response sew = common::accent_button(p, lang::tr(english, "Coudre", "Sew"));
    tooltip(sew, lang::tr(english,
                          "Deux bouts de tracés ouverts sélectionnés\u00a0: Pont. Un nœud de chacun de deux contours "
                          "fermés\u00a0: Bord à bord. Pour une Tangence, l’outil Couture (J).",
                          "Two selected ends of open paths: Bridge. A node of each of two closed contours: Edge to "
                          "edge. For a Tangent seam, the Seam tool (J)."));
    a.sew = sew.clicked;
    if (selected) {
        const common::Response unsew = common::palette_button(p, lang::tr(english, "Découdre", "Unsew"));
        tooltip(unsew, lang::tr(english, "Le tracé reste tel quel et n’est plus recalculé.",
                                "The path stays as it is and is no longer recalculated."));
        a.unsew = unsew.clicked;
    }
    ImGui::Dummy(ImVec2(0.f, 4.f));
    common::paragraph(
        p, lang::tr(english,
                    "Outil Couture (J)\u00a0: clic sur un point, puis sur un autre bout (Pont) ou sur un autre "
                    "tracé (Tangence)\u00a0; clic sur le tracé d’un contour fermé, puis sur un autre (Bord à "
                    "bord). La couture se voit en pointillés orange et suit chaque retouche, dans tous les "
                    "masters compatibles.",
                    "Seam tool (J): click a point, then another end (Bridge) or another path (Tangent); "
                    "click the outline of a closed contour, then another (Edge to edge). The seam shows as "
                    "orange dashes and follows every edit, in every compatible master."));
}

// The parameters of the selected seam or, without one, of the next seam; then the buttons.
void seam_settings(const SeamContext& c, SeamActions& a) {
    const theme::Palette& p = *c.palette;
    const bool bridge = c.selected && c.selected->kind == seam::SeamKind::Bridge;
    const bool was_curvature = a.params.continuity == seam::Continuity::Curvature;
    seam_title(c.english, p, c.selected, bridge);
    continuity_chips(c.english, p, a);
    seam_sliders(c, bridge, a);
    if (a.changed_by && !a.changed_by->held) a.ended.push_back(a.changed_by->id);
    if (bridge && was_curvature && c.edited && approximate_curvature(*c.edited, c.selected->id))
        common::paragraph(
            p, lang::tr(c.english,
                        "Courbure approchée\u00a0: un seul segment ne peut pas suivre les deux voisins\u00a0; "
                        "la tangente reste continue. Monter l’Aisance laisse les voisins s’adapter.",
                        "Approximate curvature: a single segment cannot follow both neighbours; the "
                        "tangent stays continuous. Raising Ease lets the neighbours adapt."));
    seam_buttons(c.english, p, c.selected.has_value(), a);
}

// In place of the settings when the selected seam is a spiro: what it does, and Unsew.
void spiro_note(bool english, const theme::Palette& p, SeamActions& a) {
    common::strong_label(p, lang::tr(english, "Couture · Spiro", "Seam · Spiro"));
    common::paragraph(p,
                      lang::tr(english,
                               "Contour Spiro\u00a0: déplacez ses points, les poignées suivent et la courbure reste "
                               "continue. Double-clic sur un point\u00a0: lisse ou angle. Découdre\u00a0: le contour "
                               "redevient ordinaire, poignées comprises.",
                               "Spiro contour: move its points, the handles follow and curvature stays continuous. "
                               "Double-click a point: smooth or corner. Unsew: the contour becomes ordinary, handles "
                               "included."));
    ImGui::Dummy(ImVec2(0.f, 4.f));
    if (common::palette_button(p, lang::tr(english, "Découdre", "Unsew")).clicked) a.unsew = true;
}

}  // namespace

common::Response last_item_response(bool changed) {
    common::Response r;
    r.id = ImGui::GetItemID();
    r.min = ImGui::GetItemRectMin();
    r.max = ImGui::GetItemRectMax();
    r.changed = changed;
    r.hovered = ImGui::IsItemHovered();
    r.clicked = ImGui::IsItemClicked();
    r.held = ImGui::IsItemActive();
    r.focused = r.held;
    return r;
}

SeamActions draw_seam(const SeamContext& c, InspectorLayout& layout) {
    SeamActions a;
    a.params = c.params;
    // Choosing the Seam tool opens the section once; it may be closed again while the tool stays.
    bool open = c.seam_tool && !layout.seam_tool_before ? true
                : layout.seam_open                     ? *layout.seam_open
                                                       : (c.layer && !c.layer->seams.empty()) || c.seam_tool;
    layout.seam_tool_before = c.seam_tool;
    header_section(*c.palette, lang::tr(c.english, "Couture", "Seam"), open, [&] {
        if (c.selected && c.selected->kind == seam::SeamKind::Spiro)
            spiro_note(c.english, *c.palette, a);
        else
            seam_settings(c, a);
    });
    layout.seam_open = open;
    return a;
}

}  // namespace quillery::ui::inspector
