// Small helpers shared by the skeletoniser's files.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/model/declarations.h"
#include "core/skeletonize/skeletonize.h"

namespace quillery::skeletonize::detail {

// The larger or smaller of two numbers, the other one when one is not a number.
inline double nmax(double a, double b) { return geom::nan_max(a, b); }
inline double nmin(double a, double b) { return geom::nan_min(a, b); }
// NaN goes to the lower bound; the bounds are never swapped.
inline double clamp(double v, double lo, double hi) {
    if (!(v >= lo)) return lo;
    if (v > hi) return hi;
    return v;
}
// Halves away from zero (std::round's rule); NaN stays NaN.
inline double round_half(double v) { return std::round(v); }
// A rounded pixel index: halves away from zero, saturating, NaN as 0.
inline std::int64_t round_index(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r >= 9.0e18) return std::numeric_limits<std::int64_t>::max() / 2;
    if (r <= -9.0e18) return std::numeric_limits<std::int64_t>::min() / 2;
    return static_cast<std::int64_t>(r);
}
// Rounded to `decimals` places, halves away from zero.
inline double round_to(double v, double scale) { return std::round(v * scale) / scale; }

// The eight neighbour offsets in scan order: rows y − 1, y, y + 1, columns x − 1, x, x + 1.
inline constexpr int SCAN_DX[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
inline constexpr int SCAN_DY[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// The outline of a scratch layer holding only `contours` (inked when `ink` is given).
BezPath contours_outline(const std::vector<model::Contour>& contours, const std::optional<Brush>& ink);

}  // namespace quillery::skeletonize::detail
