// The smaller sections of the properties stack: the background image, the guides, the
// kerning of the glyph's pairs, interpolation, curvature and the path actions.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/inspector/inspector.h"
#include "app/ui/inspector/parts.h"
#include "app/ui/side/side.h"
#include "core/model/layer.h"

namespace quillery::ui::inspector {

using theme::Family;

namespace {


// A text button keeps its label as its name; `text` only shows on hover.
common::Response hover_text(common::Response response, std::string_view text) {
    // The precision in the format is needed because a string_view need not end with a zero. Going
    // through a format also prints a % in the text as it is.
    if (response.hovered) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
    // Handed back unchanged, so that a caller can wrap a button and still read `.clicked` in one
    // expression.
    return response;
}

// The comb's switches and scale.
bool comb_settings(bool english, const theme::Palette& p, CurvatureSettings& s) {
    // Gathered with `|=`, which always runs its right side. A short-circuiting `||` would leave
    // out the controls that follow the changed one for a frame.
    bool changed = false;
    changed |= ImGui::Checkbox(lang::tr(english, "Afficher le peigne", "Show the comb"), &s.show_comb);
    // Refers to the item drawn last, so it must follow its control directly, before the next one
    // is drawn.
    common::record_last_item(common::Role::Toggle, lang::tr(english, "Afficher le peigne", "Show the comb"), true,
                             false, true);
    changed |= ImGui::Checkbox(lang::tr(english, "Marquer les à-coups", "Mark the kinks"), &s.comb_marks);
    common::record_last_item(common::Role::Toggle, lang::tr(english, "Marquer les à-coups", "Mark the kinks"), true,
                             false, true);
    common::tinted_label(p, lang::tr(english, "Échelle du peigne", "Comb scale"));
    ImGui::SameLine(0.f, theme::item_spacing.x);
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x, 40.f));
    // On a logarithmic scale the middle of the track is the geometric mean: the square root of 0.2
    // × 5 is 1, so as much room goes to shrinking the comb as to enlarging it. AlwaysClamp keeps a
    // typed number in the range as well, and the empty format hides the figure.
    changed |= ImGui::SliderFloat("##comb-scale", &s.comb_scale, 0.2f, 5.f, "",
                                  ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);
    common::record_last_item(common::Role::TextField, lang::tr(english, "Échelle du peigne", "Comb scale"), true, true,
                             true);
    return changed;
}

// How Harmonize works: by the nodes or by the handles, and how far it may depart.
bool harmonize_settings(bool english, const theme::Palette& p, CurvatureSettings& s) {
    bool changed = false;
    // Two chips show one boolean, so exactly one is lit. A click on the lit one also counts as a
    // change, though the value stays the same.
    if (hover_text(common::chip(p, lang::tr(english, "Par les nœuds", "By nodes"), !s.harmonize_handles),
                   lang::tr(english, "Le nœud glisse entre ses poignées, qui ne bougent pas.",
                            "The node slides between its handles, which stay."))
            .clicked) {
        s.harmonize_handles = false;
        changed = true;
    }
    ImGui::SameLine(0.f, theme::item_spacing.x);
    if (hover_text(common::chip(p, lang::tr(english, "Par les poignées", "By handles"), s.harmonize_handles),
                   lang::tr(english, "Le nœud reste\u00a0; ses deux poignées se partagent autrement leur longueur.",
                            "The node stays; its two handles share their length differently."))
            .clicked) {
        s.harmonize_handles = true;
        changed = true;
    }
    common::tinted_label(p, lang::tr(english, "Fidélité à la forme", "Shape fidelity"));
    ImGui::SameLine(0.f, theme::item_spacing.x);
    const std::string percent = fmt::format("{:.0f}{}%", s.harmonize_fidelity, lang::tr(english, "\u00a0", ""));
    // Leaves 40 pixels at the right for the percentage drawn after the slider; in a very narrow
    // panel the slider keeps at least 40 for itself.
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 40.f, 40.f));
    changed |= ImGui::SliderFloat("##fidelity", &s.harmonize_fidelity, 0.f, 100.f, "", ImGuiSliderFlags_AlwaysClamp);
    common::record_last_item(common::Role::TextField, lang::tr(english, "Fidélité à la forme", "Shape fidelity"), true,
                             true, true);
    // Tests the last item for hovering, so it has to come before the percentage is drawn, or the
    // text would belong to that label.
    hover_tooltip(lang::tr(english, "Borne l’écart au dessin d’origine\u00a0: à 0, la correction est entière.",
                           "Limits the departure from the original drawing: at 0 the correction is complete."));
    ImGui::SameLine(0.f, theme::item_spacing.x);
    common::mono_label(p, percent);
    return changed;
}

// Harmonize, Balance handles and the curve-to-line joins, then the note.
void curvature_buttons(const CurvatureContext& c, CurvatureActions& a) {
    const theme::Palette& p = *c.palette;
    // The buttons only raise flags; curvature_section carries out the work once drawing is over.
    // The label takes the count for the selection, or for the whole layer when nothing is
    // selected.
    if (common::accent_button(p, side::harmonize_label(c.english, c.kinks)).clicked) a.harmonize = true;
    ImGui::Dummy(ImVec2(0.f, 4.f));
    if (hover_text(common::palette_button(
                       p, lang::tr(c.english, "Équilibrer les poignées (Tunni)", "Balance handles (Tunni)")),
                   lang::tr(c.english,
                            "Même proportion pour les deux poignées de chaque segment\u00a0: la ligne de Tunni "
                            "devient parallèle à la corde.",
                            "The same proportion for both handles of each segment: the Tunni line becomes "
                            "parallel to the chord."))
            .clicked)
        a.balance_handles = true;
    if (hover_text(common::palette_button(p, side::line_curve_label(c.english, c.joins)),
                   lang::tr(c.english, "La courbe naît avec une courbure nulle là où commence la droite.",
                            "The curve starts with zero curvature where the line begins."))
            .clicked)
        a.smooth_joins = true;
    ImGui::Dummy(ImVec2(0.f, 4.f));
    common::paragraph(
        p, lang::tr(c.english,
                    "Une étape d’annulation par geste. Les nœuds étoile restent vivants\u00a0; Harmoniser agit "
                    "une fois, sur la sélection ou sur tout le calque.",
                    "One undo step per action. Star nodes stay live; Harmonize acts once, on the selection or "
                    "on the whole layer."));
}

}  // namespace

// ---- Background image ----

static ImageActions background_image_body(const ImageContext& c) {
    const theme::Palette& p = *c.palette;
    ImageActions a;
    common::section_title(p, lang::tr(c.english, "Image de fond", "Background image"));
    // The values start from the image and the fields then edit them in place. A field left alone
    // thus returns its current value, which the caller relies on when it writes all three back.
    a.x = c.x;
    a.top = c.top;
    // Shown as a percentage: a scale of 0.25 reads 25. The caller divides by 100 again.
    a.percent = c.scale * 100.0;
    const float row = ImGui::GetContentRegionAvail().x;
    // Rounded down so that two halves and the gap never exceed the row: 247 pixels with a gap of 6
    // give 120.5, hence 120 each.
    const float half = std::floor((row - theme::item_spacing.x) / 2.f);
    // `width` covers the label, the gap and the field together. With 120 pixels, a label column of
    // 56 and a gap of 6, the field gets 58; it never goes below 24, even if the row then
    // overflows.
    auto labelled_drag = [&](std::string_view label, const char* id, double& value, float speed, float width,
                             const char* format = "%.0f", double min = 0.0, double max = 0.0) {
        common::field_label(p, label, label_column);
        ImGui::SameLine(0.f, theme::item_spacing.x);
        return common::drag_value(label, id, value, speed, format, min, max,
                                  std::max(width - label_column - theme::item_spacing.x, 24.f));
    };
    // The response order is X, top, scale. `value` is taken by reference, so the drag writes
    // straight into `a`.
    a.fields[0] = labelled_drag("X", "##image-x", a.x, 1.f, half);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    a.fields[1] = labelled_drag(lang::tr(c.english, "Haut", "Top"), "##image-top", a.top, 1.f, half);
    // The limits are the same as those of the clamp in background_image_section, so the two should
    // change together. The doubled % prints a single sign.
    a.fields[2] = labelled_drag(lang::tr(c.english, "Échelle", "Scale"), "##image-scale", a.percent, 0.5f, row,
                                lang::tr(c.english, "%.0f\u00a0%%", "%.0f%%"), 1.0, 5000.0);
    common::tinted_label(p, fmt::format("{} × {} px · {}", c.width, c.height,
                                        lang::tr(c.english, "affichée derrière le dessin, jamais exportée",
                                                 "shown behind the drawing, never exported")));
    // The three buttons set flags that are true only on the frame of the click.
    a.fit_cap_height = common::palette_button(p, lang::tr(c.english, "Capitales", "Cap height")).clicked;
    ImGui::SameLine(0.f, theme::item_spacing.x);
    a.trace = common::palette_button(p, lang::tr(c.english, "Vectoriser…", "Trace…")).clicked;
    ImGui::SameLine(0.f, theme::item_spacing.x);
    a.remove = common::palette_button(p, lang::tr(c.english, "Retirer", "Remove")).clicked;
    return a;
}

// ---- Guides ----

static GuidesActions guides_body(const GuidesContext& c) {
    const theme::Palette& p = *c.palette;
    GuidesActions a;
    auto rows = [&](const std::vector<model::Guide>& list, std::uint8_t kind) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Both lists are numbered from 0, so the kind is added to the ID to keep their rows
            // apart: global guide 3 gets 100003 and local guide 3 gets 3. This holds while there
            // are fewer than 100000 local guides.
            ImGui::PushID(static_cast<int>(kind * 100000 + i));
            // The index counts within its own list, so the kind must match too, or a global and a
            // local guide would both look selected.
            const bool selected = c.selected_kind == kind && c.selected_index == i;
            if (common::list_row(p, selected, side::guide_row_text(list[i]),
                                 side::guide_row_secondary(c.english, kind == 1, list[i].locked))
                    .clicked)
                a.select = std::pair{kind, i};
            ImGui::PopID();
        }
    };
    // Kind 1 is global and 0 is local. The pair goes back in `select`, and guides_section builds
    // its guide reference from it.
    rows(*c.global, 1);
    rows(*c.local, 0);
    a.add_horizontal = common::palette_button(p, "+ Horizontal").clicked;
    ImGui::SameLine(0.f, theme::item_spacing.x);
    a.add_vertical = common::palette_button(p, "+ Vertical").clicked;
    ImGui::SameLine(0.f, theme::item_spacing.x);
    // The label says what the click will do, not the present state, so it reads Hide while the
    // guides are shown.
    a.toggle_shown = common::palette_button(
                         p, c.shown ? lang::tr(c.english, "Masquer", "Hide") : lang::tr(c.english, "Afficher", "Show"))
                         .clicked;
    common::paragraph(
        p, lang::tr(c.english,
                    fmt::format("Glissez depuis une règle pour poser un repère\u00a0; {}glisser\u00a0: repère "
                                "global. Double-cliquez un repère pour le régler.",
                                common::mac_shortcut("Alt+")),
                    fmt::format("Drag from a ruler to add a guide; {}drag: global guide. Double-click a "
                                "guide to adjust it.",
                                common::mac_shortcut("Alt+"))));
    return a;
}

// ---- Kerning ----

static KerningActions kerning_body(const KerningContext& c) {
    const theme::Palette& p = *c.palette;
    KerningActions a;
    for (const KernPair& pair : c.pairs) {
        // Starts from the pair's present value, which the drag then edits in place.
        KernField field{{}, pair.value};
        const std::string text = fmt::format("{} · {}", pair.left, pair.right);
        ImGui::PushID(text.c_str());
        ImFont* mono = theme::font(Family::Monospace, 11.f);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // Reserves the label's room in the layout, since text put on the draw list takes none by
        // itself. The name is cut to 68 of the 70 pixels, and centred by starting (22 - 11) / 2 =
        // 5.5 pixels down.
        ImGui::Dummy(ImVec2(70.f, 22.f));
        const std::string shown = side::fit_to_width(mono, 11.f, text, 68.f);
        ImGui::GetWindowDrawList()->AddText(mono, 11.f, ImVec2(at.x, at.y + (22.f - 11.f) / 2.f), p.u32(theme::Text),
                                            shown.c_str());
        ImGui::SameLine(0.f, theme::item_spacing.x);
        field.field = common::drag_value(text, "##kern", field.value, 1.f, "%.0f");
        ImGui::PopID();
        // One field is added per pair, even if untouched: kerning_section finds the pair of a
        // field by its index alone.
        a.fields.push_back(field);
    }
    if (!c.pairs.empty()) {
        common::paragraph(
            p, lang::tr(c.english,
                        fmt::format("Outil Texte\u00a0: {} crènent la paire au curseur.",
                                    common::mac_shortcut("Alt+flèches")),
                        fmt::format("Text tool: {} kern the pair at the caret.", common::mac_shortcut("Alt+arrows"))));
    } else {
        // No neighbour on either side means no pair, so the section explains how to get one
        // instead of staying blank.
        common::paragraph(p,
                          lang::tr(c.english, "Placez le glyphe entre d’autres (outil Texte) pour créner ses paires.",
                                   "Put the glyph between others (Text tool) to kern its pairs."));
    }
    return a;
}

// ---- Interpolation ----

static InterpolationActions interpolation_body(const InterpolationContext& c) {
    const theme::Palette& p = *c.palette;
    // An issue is a ready sentence and is shown as a warning; its absence is what counts as
    // compatible.
    if (c.issue) {
        common::note_label(p[theme::Warning], *c.issue);
    } else {
        common::note_label(p[theme::SecondaryText],
                           lang::tr(c.english, "Compatible entre tous les masters.", "Compatible across all masters."));
    }
    common::mono_label(p, common::contour_node_counts(c.english, c.contours, c.nodes));
    const std::string label =
        lang::tr(c.english, "Copier ce calque vers les autres masters", "Copy this layer to the other masters");
    const common::Response r = hover_text(
        common::palette_button(p, label),
        lang::tr(c.english, "Point de départ compatible\u00a0: il reste à ajuster les graisses dans chaque master.",
                 "Compatible starting point: weights still have to be adjusted in each master."));
    // The click is the only thing to report; copying is left to interpolation_section.
    return InterpolationActions{r.clicked};
}

// ---- Curvature ----

static CurvatureActions curvature_body(const CurvatureContext& c) {
    const theme::Palette& p = *c.palette;
    CurvatureActions a;
    // The controls work on this copy, as the context is constant. It goes back to the caller only
    // if something changed.
    CurvatureSettings s = c.settings;
    bool changed = false;
    // A value from the settings file outside the slider's range is brought back at once.
    const float clamped = std::clamp(s.comb_scale, 0.2f, 5.f);
    // The second test separates numbers that can be clamped from those that can't: 9 becomes 5 and
    // 0 becomes 0.2, whereas an infinite value or NaN falls back to 1. This has to be done before
    // the slider is drawn.
    if (clamped != s.comb_scale || !std::isfinite(s.comb_scale)) {
        s.comb_scale = std::isfinite(s.comb_scale) ? clamped : 1.f;
        changed = true;
    }
    changed |= comb_settings(c.english, p, s);
    ImGui::Dummy(ImVec2(0.f, 4.f));
    // The summary covers the whole layer, whatever is selected; the selection only shows in the
    // title and buttons below.
    common::paragraph(p, c.jumps ? side::curvature_summary(c.english, c.all_kinks, c.all_joins) : side::curvature_summary(c.english, 0, 0));
    ImGui::Dummy(ImVec2(0.f, 6.f));
    common::strong_label(p, c.on_selection ? lang::tr(c.english, "Harmoniser la sélection", "Harmonize the selection")
                                           : lang::tr(c.english, "Harmoniser le glyphe", "Harmonize the glyph"));
    changed |= harmonize_settings(c.english, p, s);
    // Left empty on a frame without changes, which is what keeps curvature_section from saving the
    // settings each time.
    if (changed) a.settings = s;
    curvature_buttons(c, a);
    return a;
}

// ---- Path actions ----

static std::optional<std::uint8_t> path_actions_body(bool english, const theme::Palette& p) {
    // Stays empty until a button is clicked. The numbers set below are the cases of the switch in
    // path_actions, so a new button needs a case there before its default, which merges.
    std::optional<std::uint8_t> clicked;
    if (hover_text(common::palette_button(p, lang::tr(english, "Corriger le sens", "Fix direction")),
                   common::mac_shortcut("Ctrl+Shift+R"))
            .clicked)
        clicked = 0;
    ImGui::SameLine(0.f, theme::item_spacing.x);
    if (common::palette_button(p, lang::tr(english, "Extrêmes", "Extremes")).clicked) clicked = 1;
    ImGui::SameLine(0.f, theme::item_spacing.x);
    if (hover_text(common::accent_button(p, lang::tr(english, "Fusionner", "Merge")),
                   common::mac_shortcut("Ctrl+Shift+O"))
            .clicked)
        clicked = 2;
    return clicked;
}

// The body runs inside the section's frame, and its result comes out through the captured `a`, as
// the frame's callback returns nothing. The other drawing functions below follow the same pattern.
ImageActions draw_background_image(const ImageContext& c) {
    ImageActions a;
    section_frame([&] { a = background_image_body(c); });
    return a;
}

GuidesActions draw_guides(const GuidesContext& c) {
    GuidesActions a;
    section_frame([&] { a = guides_body(c); });
    return a;
}

// Returns as many fields as the context has pairs, so the list is empty when the glyph has no
// neighbour.
KerningActions draw_kerning(const KerningContext& c) {
    KerningActions a;
    section_frame([&] { a = kerning_body(c); });
    return a;
}

InterpolationActions draw_interpolation(const InterpolationContext& c) {
    InterpolationActions a;
    section_frame([&] { a = interpolation_body(c); });
    return a;
}

// Only reports what was asked for: neither the settings nor the drawing is changed here.
CurvatureActions draw_curvature(const CurvatureContext& c) {
    CurvatureActions a;
    section_frame([&] { a = curvature_body(c); });
    return a;
}

// The space above sets the buttons apart from the section before, as they have no header of their
// own.
std::optional<std::uint8_t> draw_path_actions(bool english, const theme::Palette& p) {
    ImGui::Dummy(ImVec2(0.f, 6.f));
    std::optional<std::uint8_t> clicked;
    section_frame([&] { clicked = path_actions_body(english, p); });
    return clicked;
}

bool curvature_header(bool english, const theme::Palette& p, InspectorLayout& layout, bool show_comb) {
    // Until the section has a state of its own, it opens if the comb is shown. After that first
    // frame the stored state wins, so switching the comb on or off later neither opens nor closes
    // it.
    if (!layout.curvature_open) layout.curvature_open = show_comb;
    // The header works on a plain bool, so the optional is unpacked here and written back right
    // after.
    bool open = *layout.curvature_open;
    const bool shown = header(p, lang::tr(english, "Courbure", "Curvature"), open);
    layout.curvature_open = open;
    return shown;
}

// Takes the place of the whole properties stack when no glyph is open.
void no_active_glyph_note(bool english, const theme::Palette& p) {
    section_frame([&] {
        common::paragraph(p,
                          lang::tr(english,
                                   "Aucun glyphe actif\u00a0: ouvrez-en un depuis la vue Fonte, ou tapez du texte "
                                   "avec l’outil Texte.",
                                   "No active glyph: open one from the Font view, or type text with the Text tool."));
    });
}

void no_target_note(bool english, const theme::Palette& p) {
    section_frame([&] {
        common::tinted_label(p, lang::tr(english, "Aucun glyphe sélectionné\u00a0: cliquez une case de la grille.",
                                         "No glyph selected: click a cell in the grid."));
    });
}

}  // namespace quillery::ui::inspector
