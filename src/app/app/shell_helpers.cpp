// Small steps shared by commands (a glyph's layer for a master, compatible masters, the
// first word of a name, a location with one axis changed) and two drawing pieces (a small
// label, an image on the physical pixel grid).
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app/app.h"
#include "app/app/lookups.h"
#include "app/ui/common/common.h"

namespace quillery::app {

std::optional<std::pair<std::size_t, model::Layer>> current_master_layer(const model::Font& font,
                                                                        std::string_view master_id,
                                                                        std::size_t glyph_index) {
    const model::Glyph& glyph = font.glyphs.at(glyph_index);
    auto it = glyph.layers.find(master_id);
    if (it == glyph.layers.end()) return std::nullopt;
    return std::pair{glyph_index, it->second};
}

bool same_first_word(std::string_view excluded, std::string_view word, std::string_view candidate) {
    if (candidate == excluded) return false;
    return candidate.substr(0, candidate.find(' ')) == word;
}

bool compatible_master(std::string_view current_master, const model::Font& font, std::size_t glyph_index,
                       const model::Layer& reference, const std::vector<std::size_t>& contours,
                       std::string_view candidate) {
    if (candidate == current_master || glyph_index >= font.glyphs.size()) return false;
    const model::Glyph& glyph = font.glyphs[glyph_index];
    auto it = glyph.layers.find(candidate);
    if (it == glyph.layers.end()) return false;
    const model::Layer& other = it->second;
    if (other.contours.size() != reference.contours.size()) return false;
    for (std::size_t c : contours) {
        if (c >= other.contours.size()) return false;
        const model::Contour& a = other.contours[c];
        const model::Contour& b = reference.contours[c];
        if (a.nodes.size() != b.nodes.size() || a.closed != b.closed) return false;
    }
    return true;
}

AxisLocation location_with(const AxisLocation& location, std::string_view axis, float value) {
    AxisLocation out = location;
    for (auto& [name, v] : out) {
        if (name == axis) {
            v = value;
            break;
        }
    }
    return out;
}

ui::common::Response small_label(theme::Rgba colour, std::string_view text) {
    ui::common::styled_label(ui::common::StyledText{text, colour, theme::Family::Proportional, 11.5f});
    ui::common::Response r;
    r.id = ImGui::GetItemID();
    r.min = ImGui::GetItemRectMin();
    r.max = ImGui::GetItemRectMax();
    r.hovered = ImGui::IsItemHovered();
    return r;
}

std::pair<float, float> image_points(std::uint32_t width, std::uint32_t height, std::uint32_t scale,
                                     float pixels_per_point) {
    const float p = pixels_per_point > 0.f && std::isfinite(pixels_per_point) ? pixels_per_point : 1.f;
    return {static_cast<float>(scale) * static_cast<float>(width) / p,
            static_cast<float>(scale) * static_cast<float>(height) / p};
}

ui::common::Response image_at_width(ImTextureID texture, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t scale, theme::Rgba tint) {
    const float p0 = ImGui::GetIO().DisplayFramebufferScale.x;
    const float p = p0 > 0.f && std::isfinite(p0) ? p0 : 1.f;
    const auto [w, h] = image_points(width, height, scale, p);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(w + 1.f / p, h + 1.f / p));
    ui::common::Response r;
    r.id = ImGui::GetItemID();
    r.min = ImGui::GetItemRectMin();
    r.max = ImGui::GetItemRectMax();
    r.hovered = ImGui::IsItemHovered();
    // Halves away from zero, so that the corner lands on a whole physical pixel.
    const ImVec2 corner(std::round(at.x * p) / p, std::round(at.y * p) / p);
    ImGui::GetWindowDrawList()->AddImage(texture, corner, ImVec2(corner.x + w, corner.y + h), ImVec2(0.f, 0.f),
                                         ImVec2(1.f, 1.f), tint.u32());
    return r;
}

}  // namespace quillery::app
