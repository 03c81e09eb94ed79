// Private to the geom module: the inverse of the arc length when the caller already holds the
// curve's whole length, as a curve sampled many times does.
#pragma once

#include "core/geom/geom.h"

namespace quillery::geom::detail {

// The accuracy `inv_arc_length` works to: at least 1e-12.
double arc_accuracy(double accuracy);
// `inv_arc_length(c, target, accuracy)` for an `accuracy` already passed through `arc_accuracy`
// and `total` = `arc_length(c, accuracy / 4)`; the very same parameter, without measuring the
// whole curve again.
double inv_arc_length_of(const CubicBez& c, double target, double accuracy, double total);

}  // namespace quillery::geom::detail
