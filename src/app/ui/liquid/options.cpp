// The Liquid tool's options bar: the two apply buttons, the mode chips, the node operations
// in Move mode, the radius of the next nodes, mirror and melting into the drawing.
#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/liquid/liquid.h"

namespace quillery::ui::liquid {

namespace {

// The tooltip is asked for with AllowWhenDisabled, since a greyed button would otherwise show
// none. The click is masked with enabled as well, so a disabled button reports false whatever
// palette_button returns. The tip is copied into a std::string because a string_view need not end
// in a null byte, which %s requires.
bool button(const theme::Palette& p, std::string_view label, bool enabled, std::string_view tip) {
    ImGui::BeginDisabled(!enabled);
    const bool clicked = common::palette_button(p, label).clicked;
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", std::string(tip).c_str());
    return clicked && enabled;
}

}  // namespace

// Changes nothing itself: it draws from the input and returns what was clicked or dragged in this
// frame, which options_frame then carries out. The optional results stay empty unless their
// control was used. Each item query has to come before the next control is submitted, because
// ImGui answers it for the last item.
OptionsActions options_bar(const OptionsInput& in) {
    OptionsActions a;
    const theme::Palette& P = *in.palette;
    const bool english = in.english;
    a.apply = button(P, lang::tr(english, "Appliquer au glyphe", "Apply to glyph"), in.glyph && in.has_strokes,
                     lang::tr(english, "Pose la silhouette dans le calque du master ; les traits restent",
                              "Writes the outline into the master layer; the strokes stay"));
    ImGui::SameLine();
    a.apply_all = button(P, fmt::format("{} {} {}", lang::tr(english, "Appliquer aux", "Apply to all"), in.drawn, lang::tr(english, "dessinés", "drawn")),
                         in.drawn > 0, lang::tr(english, "Appliquer aux", "Apply to all"));
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::TextUnformatted(std::string(lang::tr(english, "Liquide", "Liquid")).c_str());
    ImGui::SameLine();
    common::divider(P);
    ImGui::SameLine();
    if (common::chip(P, lang::tr(english, "Tracer", "Draw"), in.mode == Mode::Draw).clicked) a.mode = Mode::Draw;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("D");
    ImGui::SameLine();
    if (common::chip(P, lang::tr(english, "Déplacer", "Move"), in.mode == Mode::Move).clicked) a.mode = Mode::Move;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("V");
    // The node operations need strokes to work on, so they appear with a glyph in Move mode and
    // are absent, not greyed, otherwise.
    if (in.mode == Mode::Move && in.glyph) {
        ImGui::SameLine();
        common::divider(P);
        ImGui::SameLine();
        ImGui::TextUnformatted(fmt::format("{} {}", in.selected, lang::tr(english, "nœud(s)", "node(s)")).c_str());
        struct Op {
            std::string_view label, key, help;
            // Points into the returned actions, so the loop below can store each button's click in
            // its own flag without a branch per operation.
            bool* hit;
        };
        const Op ops[] = {
            {lang::tr(english, "Joindre", "Join"), "J",
             lang::tr(english, "Relie deux traits par leurs bouts sélectionnés (un bout de chaque)",
                      "Connects two strokes by their selected ends (one end of each)"),
             &a.join},
            {lang::tr(english, "Couper", "Cut"), "K",
             lang::tr(english, "Coupe le trait en deux à chaque nœud intérieur sélectionné", "Cuts the stroke in two at every selected inner node"),
             &a.cut},
            {lang::tr(english, "Insérer", "Insert"), "I",
             lang::tr(english, "Ajoute un nœud au milieu de chaque segment dont les deux bouts sont sélectionnés",
                      "Adds a node in the middle of every segment whose both ends are selected"),
             &a.insert},
            {lang::tr(english, "Lisser", "Smooth"), "S",
             lang::tr(english, "Rapproche chaque nœud sélectionné de la moyenne de ses voisins",
                      "Moves every selected node towards the average of its neighbours"),
             &a.smooth},
        };
        for (const Op& op : ops) {
            ImGui::SameLine();
            *op.hit = button(P, op.label, in.selected > 0, fmt::format("{} ({})", op.help, op.key));
        }
        ImGui::SameLine();
        a.remove = button(P, lang::tr(english, "Supprimer", "Delete"), in.selected > 0,
                          lang::tr(english, "Retire les nœuds sélectionnés (Suppr)", "Removes the selected nodes (Delete)"));
    }
    ImGui::SameLine();
    common::divider(P);
    ImGui::SameLine();
    ImGui::TextUnformatted(std::string(lang::tr(english, "Rayon", "Radius")).c_str());
    ImGui::SameLine();
    // The field edits a copy, so the caller's value stays as it was and the new one travels back
    // in a.radius. AlwaysClamp holds typed numbers to the limits as well as dragged ones: typing
    // 900 gives 400, and 0 gives 1.
    double radius = in.radius;
    const double lo = 1, hi = 400;
    ImGui::SetNextItemWidth(70.f);
    const bool changed = common::drag_scalar("##liquid-radius", ImGuiDataType_Double, &radius, 1.f, &lo, &hi, "%.0f u",
                                           ImGuiSliderFlags_AlwaysClamp);
    // Hashed from the field's own label in the same ID scope, so it stays equal from frame to
    // frame. options_frame compares it with session.undo_field to tell whether a change continues
    // the drag already recorded.
    a.radius_field = ImGui::GetID("##liquid-radius");
    common::record_last_item(common::Role::TextField, lang::tr(english, "Rayon", "Radius"), false, true, true);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(lang::tr(english, "Rayon des prochains nœuds", "Radius of the next nodes")).c_str());
    // Passing on a value equal to the old one would open an undo step for nothing, so a reported
    // change and a different number are both required.
    if (changed && radius != in.radius) a.radius = radius;
    // Reported apart from the radius, because the frame in which the field is let go may bring no
    // new value.
    a.radius_done = ImGui::IsItemDeactivated();
    ImGui::SameLine();
    // A click asks for a flip; the chip's lit state comes from in.mirror and follows once
    // options_frame has changed the style.
    a.mirror = common::chip(P, lang::tr(english, "Miroir", "Mirror"), in.mirror).clicked;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(lang::tr(english, "Les traits se reflètent autour du milieu de la chasse",
                                                     "Strokes mirror around the middle of the width")).c_str());
    if (in.glyph && in.melt_shown) {
        ImGui::SameLine();
        a.melt = common::chip(P, lang::tr(english, "Fondre dans le dessin", "Melt into drawing"), in.melt).clicked;
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", std::string(lang::tr(english, "Les traits se fondent dans le dessin d'origine du glyphe (relevé au premier trait) : "
                                                                  "la Fusion fait le congé, le reste du dessin ne bouge pas. Éteint : les traits seuls "
                                                                  "font la silhouette et « Appliquer » remplace le dessin.",
                                                         "Strokes melt into the glyph's original drawing (taken at the first stroke): Melt "
                                                         "makes the fillet, the rest of the drawing stays. Off: the strokes alone make the "
                                                         "outline and Apply replaces the drawing.")).c_str());
    }
    ImGui::EndGroup();
    return a;
}

}  // namespace quillery::ui::liquid
