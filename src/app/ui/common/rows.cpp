// The inspector's padded row: a frame that only keeps its margins, holding items that wrap onto
// further lines when the panel is too narrow.
#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/common/common.h"

namespace quillery::ui::common {

WrapRow::WrapRow(ImVec2 origin, float right, float height, ImVec2 spacing)
    : left_(origin.x), right_(right), height_(height), spacing_(spacing), x_(origin.x), line_top_(origin.y),
      line_height_(height) {}

ImVec2 WrapRow::place(ImVec2 size) {
    if (!line_empty_ && x_ + size.x > right_) {
        line_top_ += line_height_ + spacing_.y;
        line_height_ = height_;
        x_ = left_;
    }
    line_height_ = std::max(line_height_, size.y);
    const ImVec2 at(x_, line_top_ + (line_height_ - size.y) / 2.f);
    x_ += size.x + spacing_.x;
    line_empty_ = false;
    return at;
}

void WrapRow::next(ImVec2 size) { ImGui::SetCursorScreenPos(place(size)); }

// The panels lay out left to right only, so the row never runs the other way.
void side_section(std::int8_t margin, const std::function<void(WrapRow&)>& content) {
    const float m = static_cast<float>(margin);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The toolkit reads an indent of 0 as its default indent.
    if (margin != 0) ImGui::Indent(m);
    const float work = window->WorkRect.Max.x;
    const float region = window->ContentRegionRect.Max.x;
    window->WorkRect.Max.x -= m;
    window->ContentRegionRect.Max.x -= m;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    WrapRow row(origin, origin.x + ImGui::GetContentRegionAvail().x, ImGui::GetFrameHeight(), ImGui::GetStyle().ItemSpacing);
    content(row);
    window->WorkRect.Max.x = work;
    window->ContentRegionRect.Max.x = region;
    if (margin != 0) ImGui::Unindent(m);
    // The frame ends 12 points below its last line, or below an item the content laid out on
    // its own after the row.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(after.x, std::max(row.bottom(), after.y - ImGui::GetStyle().ItemSpacing.y)));
    ImGui::Dummy(ImVec2(0.f, 12.f));
}

void framed(float x, float top, float bottom, const std::function<void()>& body) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::Dummy(ImVec2(0.f, top));
    ImGui::Indent(x);
    const float work = window->WorkRect.Max.x;
    const float content = window->ContentRegionRect.Max.x;
    window->WorkRect.Max.x -= x;
    window->ContentRegionRect.Max.x -= x;
    body();
    window->WorkRect.Max.x = work;
    window->ContentRegionRect.Max.x = content;
    ImGui::Unindent(x);
    ImGui::Dummy(ImVec2(0.f, bottom));
}

void section_frame(const std::function<void()>& body) { framed(10.f, 8.f, 8.f, body); }

}  // namespace quillery::ui::common
