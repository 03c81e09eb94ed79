// Helpers the inspector's sections share (not part of the module's interface).
#pragma once

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/theme/theme.h"
#include "app/ui/common/common.h"
#include "core/model/font.h"

namespace quillery::ui::inspector {

// The width of the labels before a section's fields.
inline constexpr float label_column = 56.f;

// A value rounded to a whole number, half away from zero, never a negative zero.
inline double round_away(double v) { return std::round(v) + 0.0; }

inline theme::Rgba as_theme(const model::Rgba& c) { return theme::Rgba{c[0], c[1], c[2], c[3]}; }

inline void hover_tooltip(std::string_view text, bool disabled = false) {
    if (ImGui::IsItemHovered(disabled ? ImGuiHoveredFlags_AllowWhenDisabled : 0))
        ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

inline void swatch_here(const theme::Palette& p, std::optional<theme::Rgba> colour, ImVec2 size) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    common::colour_swatch(ImGui::GetWindowDrawList(), at, ImVec2(at.x + size.x, at.y + size.y), colour, p);
}

inline std::vector<model::Rgba> first_palette(const model::Font& font) {
    return font.palettes.empty() ? std::vector<model::Rgba>{} : font.palettes.front();
}

// A frame with a fill, a 1-pixel border and rounded corners, painted behind `body` once it is laid out.
template <class F>
void framed_group(const theme::Palette& p, theme::PaletteIndex fill, theme::PaletteIndex border, ImVec2 margin,
                  F&& body) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // A splitter of its own, so that a frame may sit inside another.
    ImDrawListSplitter splitter;
    splitter.Split(painter, 2);
    splitter.SetCurrentChannel(painter, 1);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy(ImVec2(0.f, margin.y));
    ImGui::Indent(margin.x);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float work = window->WorkRect.Max.x;
    const float content = window->ContentRegionRect.Max.x;
    window->WorkRect.Max.x = start.x + width - margin.x;
    window->ContentRegionRect.Max.x = start.x + width - margin.x;
    ImGui::BeginGroup();
    body();
    ImGui::EndGroup();
    window->WorkRect.Max.x = work;
    window->ContentRegionRect.Max.x = content;
    ImGui::Unindent(margin.x);
    ImGui::Dummy(ImVec2(0.f, margin.y));
    const ImVec2 end(start.x + width, ImGui::GetItemRectMax().y);
    splitter.SetCurrentChannel(painter, 0);
    painter->AddRectFilled(start, end, p.u32(fill), 3.f);
    painter->AddRect(start, end, p.u32(border), 3.f, 0, 1.f);
    splitter.Merge(painter);
}

}  // namespace quillery::ui::inspector
