// Automations that derive metrics and glyph sets from the drawing.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "core/model/model.h"

namespace quillery::automate {

// The leftmost and rightmost crossings of the path with the horizontal line at height y.
std::optional<std::pair<double, double>> extent_at_height(std::span<const geom::PathEl> path, double y);

// The side bearings, whole units, that automatic spacing proposes for the glyph in the master;
// none when the glyph has nothing to measure there or the master does not exist.
std::optional<std::pair<double, double>> spacing_for(const model::Font& font, const model::Glyph& glyph,
                                                     std::string_view master_id, const SpacingParams& params);

}  // namespace quillery::automate
