// Colours of palettes and colour layers, and their text forms.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/model.h"

namespace quillery::color {

// "#rrggbb", "#rrggbbaa" or "#rgb" (each digit doubled, alpha 255), either letter case.
// Surrounding white space and any number of leading "#" are ignored.
std::optional<model::Rgba> parse_hex(std::string_view text);

// The palettes of a font binary's CPAL table (the first font of a collection), colours as red,
// green, blue, alpha; a palette whose records do not fit is left out. Empty when there are none.
std::vector<std::vector<model::Rgba>> read_palettes(std::span<const std::uint8_t> font);

// The COLR version 0 layers of one glyph: (layer glyph, palette index) in paint order. Nothing
// when the glyph has no version 0 record or its layers do not all fit (never part of a list).
std::optional<std::vector<std::pair<std::uint32_t, std::uint16_t>>> read_layers_v0(std::span<const std::uint8_t> font,
                                                                                   std::uint32_t glyph);

}  // namespace quillery::color
