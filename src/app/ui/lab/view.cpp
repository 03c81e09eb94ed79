// The Lab's module view laid out in its window (the style column and the grid editor) and the
// side panel's tabs in their margin.
#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/lab/gen.h"
#include "app/ui/lab/lab.h"

namespace quillery::ui::lab {

// The whole rectangle of the current window, in screen coordinates and without regard to padding
// or cursor; call it between that window's Begin and End.
ViewArea view_area() {
    ViewArea area;
    area.min = ImGui::GetWindowPos();
    area.size = ImGui::GetWindowSize();
    return area;
}

// Runs the style panel in a scrolling child at the left edge. If the child is not visible the
// panel is skipped and the default actions mean no change.
StyleActions style_column(const StyleInput& in, const ViewArea& area) {
    StyleActions actions;
    ImGui::SetCursorScreenPos(area.min);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14.f, 0.f));
    // A child without a border ignores the window padding unless this flag is set.
    if (ImGui::BeginChild("##lab-style", ImVec2(ViewArea::column, area.size.y), false,
                          ImGuiWindowFlags_AlwaysUseWindowPadding)) {
        ImGui::Dummy(ImVec2(0, 8));
        actions = module_style_panel(in);
        ImGui::Dummy(ImVec2(0, 12));
    }
    // Needed whatever BeginChild returned, unlike the end of a combo.
    ImGui::EndChild();
    ImGui::PopStyleVar();
    const ImVec2 a(area.min.x + ViewArea::column, area.min.y);
    // Drawn after EndChild, so it goes to the outer window and is not clipped by the column.
    ImGui::GetWindowDrawList()->AddLine(a, ImVec2(a.x, a.y + area.size.y), in.palette->u32(theme::Border));
    return actions;
}

int preview_tab(const SectionInput& in) {
    ImGui::Indent(14.f);
    const int step = module_preview_section(in);
    ImGui::Unindent(14.f);
    return step;
}

void before_after_tab(const BeforeAfterInput& in) {
    ImGui::Indent(14.f);
    before_after(in);
    ImGui::Unindent(14.f);
}

// The heading's count is passed separately from the tiles and need not equal their number.
std::optional<std::size_t> glyphs_tab(const TilesInput& in, std::size_t with_cells) {
    ImGui::Indent(14.f);
    common::tinted_label(*in.palette, fmt::format("{} {}", with_cells, lang::tr(in.english, "glyphe(s) en modules", "module glyph(s)")));
    ImGui::Dummy(ImVec2(0, 4));
    const std::optional<std::size_t> picked = module_glyph_grid(in);
    ImGui::Unindent(14.f);
    return picked;
}

}  // namespace quillery::ui::lab
