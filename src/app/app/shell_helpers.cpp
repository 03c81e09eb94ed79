// Small steps shared by commands (a glyph's layer for a master, compatible masters, the
// first word of a name, a location with one axis changed) and the size of an image drawn on
// the physical pixel grid.
#include <cmath>

#include "app/app/app.h"
#include "app/app/lookups.h"
#include "core/model/glyph.h"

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

std::pair<float, float> image_points(std::uint32_t width, std::uint32_t height, std::uint32_t scale,
                                     float pixels_per_point) {
    const float p = pixels_per_point > 0.f && std::isfinite(pixels_per_point) ? pixels_per_point : 1.f;
    return {static_cast<float>(scale) * static_cast<float>(width) / p,
            static_cast<float>(scale) * static_cast<float>(height) / p};
}

}  // namespace quillery::app
