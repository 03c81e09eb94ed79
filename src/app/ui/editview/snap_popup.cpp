// The snapping popup of the tool options: the snapping switches of the settings, the grid row,
// whole-unit coordinates and the range line.
#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/settings/settings.h"
#include "app/ui/common/common.h"
#include "app/ui/editview/editview.h"

namespace quillery::ui::editview {

namespace {

// The toolkit's check box, listed with the frame's widgets; true when it changed.
bool check(std::string_view label, bool& value, std::string_view hover = {}) {
    const std::string text(label);
    const bool changed = ImGui::Checkbox(text.c_str(), &value);
    common::record_last_item(common::Role::Toggle, label, true, false, true);
    if (common::Element* e = common::registry().latest()) e->selected = value;
    if (!hover.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(hover).c_str());
    return changed;
}

}  // namespace

void grid_step_row(bool english, bool& changed, bool& snap_grid, double& grid_step) {
    changed |= check(lang::tr(english, "Grille, pas", "Grid, step"), snap_grid);
    ImGui::SameLine();
    // A value already outside the range is brought back into it.
    double step = std::isfinite(grid_step) ? std::min(std::max(grid_step, 1.0), 500.0) : 10.0;
    if (step != grid_step) {
        grid_step = step;
        changed = true;
    }
    ImGui::SetNextItemWidth(80.f);
    if (ImGui::DragScalar("##grid-step", ImGuiDataType_Double, &step, 1.f, nullptr, nullptr, "%.0f u")) {
        step = std::min(std::max(step, 1.0), 500.0);
        if (step != grid_step) {
            grid_step = step;
            changed = true;
        }
    }
    const std::string_view tip = lang::tr(english, "Pas de la grille", "Grid step");
    common::record_last_item(common::Role::TextField, tip, true, true, true);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(tip).c_str());
}

void snap_popup(bool english, bool& changed, settings::Settings& s) {
    ImGui::Dummy(ImVec2(240.f, 0.f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 6.f));
    ImGui::PushTextWrapPos(-1.f);
    changed |= check(lang::tr(english, "Métriques (hauteurs, approches, chasse)", "Metrics (heights, sidebearings, width)"),
                     s.snap_metrics);
    changed |= check(lang::tr(english, "Repères", "Guides"), s.snap_guides);
    changed |= check(lang::tr(english, "Nœuds et poignées (alignements x, y)", "Nodes and handles (x, y alignments)"),
                     s.snap_nodes);
    changed |= check(lang::tr(english, "Suivre l’angle d’italique", "Follow the italic angle"), s.snap_italic,
                     expand_key_placeholders(lang::tr(english,
                         "Dans un master penché (Infos › Masters › angle d’italique) : les alignements verticaux et "
                         "les approches suivent la pente, {shift} contraint à la pente au lieu de la verticale, et la "
                         "règle de gauche tire des repères penchés.",
                         "In a slanted master (Info › Masters › italic angle): vertical alignments and sidebearings "
                         "follow the slant, {shift} constrains to the slant instead of vertical, and the left ruler "
                         "pulls slanted guides.")));
    grid_step_row(english, changed, s.snap_grid, s.grid_step);
    changed |= check(lang::tr(english, "Dessiner la grille", "Draw the grid"), s.show_grid);
    ImGui::Dummy(ImVec2(0.f, 6.f));
    ImGui::Separator();
    changed |= check(lang::tr(english, "Coordonnées entières", "Whole-unit coordinates"), s.int_coords,
                     lang::tr(english, "Activé : un point glissé tombe sur une unité entière, et la grille des unités se dessine "
                                       "dès 6 px par unité. Désactivé : les nœuds gardent une décimale (l’export TrueType "
                                       "arrondit toujours).",
                              "On: a dragged point lands on a whole unit, and the unit grid shows from 6 px per unit. "
                              "Off: nodes keep one decimal (TrueType export always rounds)."));
    ImGui::Dummy(ImVec2(0.f, 6.f));
    ImGui::Separator();
    common::tinted_label(theme::current_palette(),
                         expand_key_placeholders(lang::tr(english,
                             "Portée : 6 px d’écran · {ctrl} tenu : sans aimant ni arrondi à l’unité · {shift} : 0, 45, 90°",
                             "Range: 6 screen px · hold {ctrl}: no snapping, no whole-unit rounding · {shift}: 0, 45, 90°")));
    ImGui::PopTextWrapPos();
    ImGui::PopStyleVar();
}

}  // namespace quillery::ui::editview
