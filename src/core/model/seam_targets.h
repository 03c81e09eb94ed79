// Keeping the contour targets of a layer's seams in step with its contour list, for every
// operation that removes, replaces or inserts contours (the seam module's sewing, the brush's
// merged strokes).
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "core/model/declarations.h"

namespace quillery::seam {

// Seams name their target contours by position, so every edit that removes, replaces or
// inserts contours calls this once, after the layer's contour list has its new form.
// `moved` has one entry per contour of the former list: its index in the new list, or
// none when it is gone. A contour replaced by another (a union, a merged stroke, a joined
// path) maps to its replacement. A seam whose target is gone without replacement is
// dropped, and its id cleared from the nodes unless another seam record still bears it.
// A target that named no contour before keeps naming none.
void renumber_targets(model::Layer& layer, std::span<const std::optional<std::size_t>> moved);

}  // namespace quillery::seam
