// Colours of palettes and colour layers, and their text forms.
#pragma once

#include <optional>
#include <string_view>

#include "core/model/model.h"

namespace quillery::color {

// "#rrggbb", "#rrggbbaa" or "#rgb" (each digit doubled, alpha 255), either letter case.
// Surrounding white space and any number of leading "#" are ignored.
std::optional<model::Rgba> parse_hex(std::string_view text);

}  // namespace quillery::color
