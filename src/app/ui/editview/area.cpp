// The Edit view's area in the window: the tool rail beside the canvas or the Liquid tool's
// panes, and the options bar's row of the zoom group and the tool's options.
#include <imgui.h>

#include "app/ui/common/common.h"
#include "app/ui/editview/editview.h"
#include "app/ui/editview/zoom.h"

namespace quillery::ui::editview {

void options_row(EditView& view, const CanvasContext& context) {
    zoom_group(view, context);
    ImGui::SameLine();
    common::divider(*context.palette);
    ImGui::SameLine();
    tool_options(view, context);
}

AreaActions view_area(EditView& view, const AreaContext& area) {
    AreaActions actions;
    const CanvasContext& context = *area.canvas;
    // The rail: one button per tool, the gaps of the style between them.
    const float rail_width = 30.f + 2.f * ImGui::GetStyle().WindowPadding.x;
    if (!view.board_mode) {
        ImGui::BeginChild("##tool-rail", ImVec2(rail_width, 0.f), false, ImGuiWindowFlags_NoScrollbar);
        tool_rail(view, context);
        ImGui::EndChild();
        ImGui::SameLine();
    }
    ImGui::BeginGroup();
    // The Liquid tool hands the options bar and the area to the Liquid view.
    const bool liquid = view.tool == Tool::Liquid && !view.board_mode;
    // The tool options are drawn in the options bar above the view.
    if (liquid) {
        ImGui::BeginChild("##liquid-side", ImVec2(300.f, 0.f), false);
        if (area.liquid_side) area.liquid_side();
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("##liquid-area", ImVec2(0.f, 0.f), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        if (area.liquid_area) area.liquid_area();
        ImGui::EndChild();
        actions.leave_liquid = !context.keyboard_taken && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
    } else {
        actions.layer_changed = canvas(view, context).layer_changed;
    }
    ImGui::EndGroup();
    return actions;
}

}  // namespace quillery::ui::editview
