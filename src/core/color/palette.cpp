// Palette edits that keep every palette as long as the first and the glyphs' colour indices
// pointing at the colours they meant.
#include <array>

#include <fmt/format.h>

#include "core/color/color.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::color {

namespace {

// Green, amber, blue, red, violet, cyan: each new colour differs from the one before.
constexpr std::array<model::Rgba, 6> NEW_COLOURS = {{
    {0x4A, 0xDE, 0x80, 0xFF},
    {0xE0, 0xA3, 0x3A, 0xFF},
    {0x5B, 0x9C, 0xF0, 0xFF},
    {0xF0, 0x6B, 0x6B, 0xFF},
    {0xB4, 0x8C, 0xF0, 0xFF},
    {0x3A, 0xC8, 0xC8, 0xFF},
}};

}  // namespace

model::Rgba new_colour(std::size_t count) { return NEW_COLOURS[count % NEW_COLOURS.size()]; }

void add_colour(model::Font& font) {
    if (font.palettes.empty()) font.palettes.emplace_back();
    const model::Rgba colour = new_colour(font.palettes.front().size());
    for (auto& palette : font.palettes) palette.push_back(colour);
}

void remove_colour(model::Font& font, std::uint16_t index) {
    for (auto& palette : font.palettes)
        if (index < palette.size()) palette.erase(palette.begin() + index);
    for (auto& glyph : font.glyphs)
        for (auto& layer : glyph.color_layers) {
            if (layer.color == TEXT_COLOR) continue;
            if (layer.color == index) layer.color = TEXT_COLOR;
            else if (layer.color > index) --layer.color;
        }
}

std::string hex_text(const model::Rgba& colour) {
    std::string text = fmt::format("#{:02x}{:02x}{:02x}", colour[0], colour[1], colour[2]);
    if (colour[3] != 0xFF) text += fmt::format("{:02x}", colour[3]);
    return text;
}

}  // namespace quillery::color
