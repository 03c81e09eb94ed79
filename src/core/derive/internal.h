// The derivation frame shared by the weight, width and italic masters.
#pragma once

#include <functional>
#include <string_view>

#include "core/derive/derive.h"

namespace quillery::automate::detail {

// Finds the source, places the new master on `tag` at `value` (the source standing at
// `source_coord`), refuses an occupied place, adds the axis and the master, then runs
// `per_layer` on each glyph's new layer under the progress rules, and reindexes.
MasterResult derive_master(model::Font& font, std::string_view source_id, std::string_view name,
                           std::string_view tag, std::string_view axis_name, double source_coord, double value,
                           const std::function<void(model::Layer&)>& per_layer, progress::Progress& progress);

// The source's coordinate on the tag, `fallback` when the master or the entry is missing.
double coordinate(const model::Font& font, std::string_view master_id, std::string_view tag, double fallback);

// NaN-aware: the larger value, `b` when `a` is not a number.
inline double max_of(double a, double b) { return a != a || b > a ? b : a; }

}  // namespace quillery::automate::detail
