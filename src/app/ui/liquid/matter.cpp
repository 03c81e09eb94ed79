// The Liquid view's side panel: the matter of the current master, the pressure and drawing
// settings, the masters with their matter, and how it works.
#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/liquid/liquid.h"
#include "core/model/font.h"

namespace quillery::ui::liquid {

// The field key alone picks the unit, so a key not listed here, such as pressure_curve, falls
// through to two plain decimals. Rounding affects the text only: a step of 7.4 reads "7 u" while
// the stored value stays 7.4.
std::string matter_value(std::string_view field, double v) {
    // These are stored as fractions and shown as percentages: a wobble of 0.35 reads "35 %".
    if (field == "mass" || field == "wobble" || field == "smooth" || field == "pressure_min" || field == "spacing")
        return fmt::format("{:.0f} %", v * 100);
    if (field == "melt" || field == "step") return fmt::format("{:.0f} u", v);
    // The sign is forced because it carries the direction: 0.5 reads "+0.50" and pulls the surface
    // in, -0.5 reads "-0.50" and swells it.
    if (field == "tension") return fmt::format("{:+.2f}", v);
    return fmt::format("{:.2f}", v);
}

namespace {

// One slider line of a table. The row owns nothing: the texts are views and the value is a
// pointer, so all of them must stay alive until grid returns.
struct Row {
    // The field is a fixed key, never translated, because both the slider's ID and the format
    // chosen by matter_value derive from it. Renaming one means updating matter_value too.
    std::string_view field, label, tip;
    double* value;
    // Bounds are in stored units, not displayed ones: 0.02 to 1.0 for pressure_min reads 2 % to
    // 100 %. They are doubles because the slider reads them through untyped pointers as the same
    // type as the value.
    double lo, hi;
};

// Draws one slider per row and writes edits straight through the row's pointer. The results
// accumulate: changed is only ever set to true, so one flag and one MatterActions can serve
// several tables in a frame.
void grid(const char* id, const std::vector<Row>& rows, MatterActions& a, bool& changed) {
    // ImGui wants EndTable only after a BeginTable that returned true, so a table that is not
    // drawn leaves here with no edits reported.
    if (!ImGui::BeginTable(id, 3, ImGuiTableFlags_SizingFixedFit)) return;
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, 90.f);
    ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthFixed, 50.f);
    for (const Row& r : rows) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(std::string(r.label).c_str());
        ImGui::TableNextColumn();
        // A negative width makes the slider fill the stretching middle column, up to one pixel
        // from its right edge.
        ImGui::SetNextItemWidth(-1.f);
        const std::string slider = fmt::format("##liquid-{}", r.field);
        // Taken under the same ID stack as the slider below, so it equals the ID ImGui gives that
        // slider. Pushing an ID between the two would break the match.
        const ImGuiID sid = ImGui::GetID(slider.c_str());
        // The empty format keeps the number off the slider, since the third column prints it. The
        // call returns true only in frames where the value moved, so holding a slider still
        // reports no field.
        if (ImGui::SliderScalar(slider.c_str(), ImGuiDataType_Double, r.value, &r.lo, &r.hi, "")) {
            changed = true;
            a.field = sid;
        }
        common::record_last_item(common::Role::TextField, r.label, false, true, true);
        // Refers to the last item submitted, so it has to stay ahead of the next column's text. It
        // also fires when a slider is released without any change, so field_done can arrive with
        // no style.
        if (ImGui::IsItemDeactivated()) a.field_done = sid;
        // The text goes through "%s" because a tip can contain a percent sign, as the pressure_min
        // one does, and would otherwise be parsed as a format.
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(r.tip).c_str());
        ImGui::TableNextColumn();
        // Read after the slider has run, so the number already follows this frame's drag.
        ImGui::TextUnformatted(matter_value(r.field, *r.value).c_str());
    }
    ImGui::EndTable();
}

// Wraps the text at the right edge of the content area, which is what a wrap position of 0 means
// to ImGui. The end pointer is passed because a view need not be null-terminated.
void paragraph(std::string_view text, float size) {
    ImGui::PushFont(theme::font(theme::Family::Proportional, size));
    ImGui::PushTextWrapPos(0.f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
}

// The notes under the panel: how the matter is made and how the tool is used.
void how_it_works(const theme::Palette& P, bool english) {
    ImGui::Dummy(ImVec2(0.f, 12.f));
    common::section_title(P, lang::tr(english, "Comment ça marche", "How it works"));
    paragraph(lang::tr(english, "Chaque trait est une chaîne de nœuds à rayon propre. La matière est la distance à ces traits, fondue par un "
                                "minimum doux : deux traits plus proches que la Fusion se rejoignent en goutte. La Tension rentre ou gonfle la "
                                "surface, l'Ondulation fait trembler le bord. La surface est relevée au Pas choisi, lissée, puis rejouée en "
                                "courbes avec des nœuds aux extrêmes.",
                       "Each stroke is a chain of nodes with their own radius. The matter is the distance to these strokes, blended "
                       "by a smooth minimum: two strokes closer than Melt merge into a drop. Tension pulls the surface in or swells "
                       "it, Wobble makes the edge tremble. The surface is traced at the chosen Step, smoothed, then fitted with "
                       "curves and nodes at the extremes."),
              ImGui::GetFontSize());
    paragraph(lang::tr(english, "Tracer : glisser pose un trait, un clic une goutte. Déplacer : clic choisit un nœud, Maj+clic en ajoute un, "
                                "double-clic prend tout le trait, glisser dans le vide cerne une sélection ; glisser déplace la sélection, les "
                                "flèches la décalent, Alt+molette change ses rayons, Suppr la retire ; J joint deux traits par leurs bouts, K "
                                "coupe au nœud, I insère entre deux nœuds, S lisse. Les traits restent dans le glyphe pour y revenir.",
                       "Draw: drag lays a stroke, a click a drop. Move: click picks a node, Shift+click adds one, double-click takes "
                       "the whole stroke, dragging in empty space draws a marquee; dragging moves the selection, arrows nudge it, "
                       "Alt+wheel changes its radii, Delete removes it; J joins two strokes by their ends, K cuts at the node, I "
                       "inserts between two nodes, S smooths. The strokes stay in the glyph to come back to."),
              12.5f);
}

}  // namespace

MatterActions matter_panel(const MatterInput& in) {
    MatterActions a;
    const theme::Palette& P = *in.palette;
    const bool english = in.english;
    // Every control edits this copy; the input stays untouched and the caller learns of edits only
    // through the returned actions.
    model::LiquidStyle s = in.style;
    bool changed = false;
    common::section_title(P, lang::tr(english, "Matière", "Matter"));
    grid("##liquid-matter",
         {{"mass", lang::tr(english, "Masse", "Mass"), lang::tr(english, "Facteur sur tous les rayons", "Factor on every radius"), &s.mass, 0.2, 3.0},
          {"melt", lang::tr(english, "Fusion", "Melt"),
           lang::tr(english, "Deux traits plus proches que cela se rejoignent en goutte", "Two strokes closer than this merge into a drop"),
           &s.melt, 0.0, 200.0},
          {"tension", lang::tr(english, "Tension", "Tension"),
           lang::tr(english, "Positive, la surface rentre ; négative, elle gonfle", "Positive pulls the surface in; negative swells it"),
           &s.tension, -1.0, 1.0},
          {"wobble", lang::tr(english, "Ondulation", "Wobble"), lang::tr(english, "Fait trembler le bord", "Makes the edge tremble"), &s.wobble, 0.0, 1.0},
          {"smooth", lang::tr(english, "Lissage", "Smoothing"),
           lang::tr(english, "Lisse la surface relevée avant les courbes", "Smooths the traced surface before fitting curves"), &s.smooth,
           0.0, 1.0},
          {"step", lang::tr(english, "Pas", "Step"),
           lang::tr(english, "Finesse du relevé : plus petit, plus fidèle, plus lent", "Sampling step: smaller is finer and slower"), &s.step,
           2.0, 20.0}},
         a, changed);
    // The chip is drawn with the value from before the click, so its new state appears in the next
    // frame.
    if (common::chip(P, lang::tr(english, "Miroir", "Mirror"), s.mirror).clicked) {
        s.mirror = !s.mirror;
        changed = true;
        a.field = 0;
    }
    ImGui::SameLine();
    if (common::palette_button(P, lang::tr(english, "Réglages par défaut", "Default settings")).clicked) {
        // The radius has no control in this panel, so it is carried across the reset. Everything
        // else in the style returns to its default, including the mirror and the pressure
        // settings: with a radius of 75 and a mass of 1.4, only the 75 survives.
        const double radius = s.radius;
        s = model::LiquidStyle{};
        s.radius = radius;
        changed = true;
        a.field = 0;
    }
    common::section_title(P, lang::tr(english, "Pression et tracé", "Pressure and drawing"));
    // These rows point into the same copy, so after a click on the defaults button they already
    // show the reset values in that frame, while the table above was drawn with the old ones.
    grid("##liquid-pressure",
         {{"pressure_min", lang::tr(english, "Effleurement", "Light touch"),
           lang::tr(english, "Rayon d'un trait à peine appuyé, en part du rayon réglé (100 % : pression sans effet)",
                    "Radius of a barely pressed stroke, as a share of the set radius (100 %: pressure has no effect)"),
           &s.pressure_min, 0.02, 1.0},
          {"pressure_curve", lang::tr(english, "Courbe", "Curve"),
           lang::tr(english, "Moins de 1 : le trait s'épaissit vite ; plus de 1 : il faut appuyer pour l'épaissir, les traits fins sont plus "
                             "faciles",
                    "Below 1: the stroke thickens quickly; above 1: you must press to thicken it, thin strokes are easier"),
           &s.pressure_curve, 0.3, 3.0},
          {"spacing", lang::tr(english, "Écart des nœuds", "Node spacing"),
           lang::tr(english, "Distance entre deux nœuds d'un trait, en part de son rayon : plus petit, la pression et le geste sont suivis de "
                             "plus près (plus de nœuds)",
                    "Distance between two nodes of a stroke, as a share of its radius: smaller follows pressure and gesture more "
                    "closely (more nodes)"),
           &s.spacing, 0.1, 1.0}},
         a, changed);
    // Set once all controls have run, and always as a whole style rather than a difference. In a
    // frame without edits it stays empty.
    if (changed) a.style = s;

    common::section_title(P, "Masters");
    // Filled from the current master during the loop and used for the button's wording; it stays
    // false if no master is marked current.
    bool own = false;
    for (const MatterMaster& m : in.masters) {
        if (m.current) {
            common::strong_label(P, m.name);
            own = m.own;
        } else {
            common::tinted_label(P, m.name);
        }
        // Figures come from the input, not the edited copy, so a drag shows here only once the
        // caller passes updated masters. A mass of 1.25 with a melt of 40 reads "125 % · 40 u",
        // and the suffix marks a master without its own matter.
        common::mono_label(P, fmt::format("{:.0f} % · {:.0f} u{}", m.mass * 100, m.melt, m.own ? "" : " · commun"));
    }
    // With a single master there is nothing to share matter with, so neither the button nor its
    // explanation appears.
    if (in.masters.size() >= 2) {
        // Only the click is reported; switching ownership is left to the caller.
        a.toggle_own = common::palette_button(P, own ? lang::tr(english, "Revenir à la matière commune", "Back to the shared matter")
                                                     : lang::tr(english, "Matière propre à ce master", "Own matter for this master"))
                           .clicked;
        paragraph(lang::tr(english, "Les traits sont les mêmes dans chaque master ; seule la matière change. « Appliquer » pose la silhouette "
                                    "dans le master affiché, avec sa matière. Pour une fonte variable, les silhouettes doivent garder le même "
                                    "nombre de nœuds : la barre d'état et le panneau Masters signalent les écarts.",
                           "The strokes are the same in every master; only the matter changes. Apply writes the outline into the "
                           "shown master, with its matter. For a variable font the outlines must keep the same node count: the "
                           "status bar and the Masters panel report any mismatch."),
                  12.5f);
    }
    how_it_works(P, english);
    return a;
}

}  // namespace quillery::ui::liquid
