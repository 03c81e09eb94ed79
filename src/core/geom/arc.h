// Private to the geom module: the inverse of the arc length when the caller already holds the
// curve's whole length, as a curve sampled many times does.
#pragma once

#include <array>

#include "core/geom/geom.h"

namespace quillery::geom::detail {

// The accuracy `inv_arc_length` works to: at least 1e-12.
double arc_accuracy(double accuracy);
// `inv_arc_length(c, target, accuracy)` for an `accuracy` already passed through `arc_accuracy`
// and `total` = `arc_length(c, accuracy / 4)`; the very same parameter, without measuring the
// whole curve again.
double inv_arc_length_of(const CubicBez& c, double target, double accuracy, double total);

// The lengths of a cubic from t = 0 to t = j / ARC_STEPS for j = 0 … ARC_STEPS, each step measured
// to `accuracy` (already passed through `arc_accuracy`).
constexpr int ARC_STEPS = 8;
struct ArcTable {
    std::array<double, ARC_STEPS + 1> lengths{};
    // Steps on which one 16-point rule already measures the whole step to the accuracy (it agrees
    // with the rules of the two halves): a smooth speed, measured by one rule in any part.
    std::array<bool, ARC_STEPS> smooth{};
    std::array<double, ARC_STEPS + 1> speeds{};  // at the ends of the steps
};
ArcTable arc_table(const CubicBez& c, double accuracy);
// The parameter where the length from t = 0 reaches `target`, to within `accuracy` as
// `inv_arc_length_of` finds it, its search started in the step of `table` that holds the target:
// it measures a short piece instead of the curve from its start.
double inv_arc_length_in(const CubicBez& c, double target, double accuracy, const ArcTable& table);

}  // namespace quillery::geom::detail
