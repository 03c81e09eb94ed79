// Helpers shared by the files of the generative engine.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/edit/edit.h"
#include "core/generative/generative.h"
#include "core/model/layer.h"

namespace quillery::generative::detail {

using geom::nan_max;
using geom::nan_min;
// The lower bound first, then the upper one.
inline double clamp_lo_hi(double v, double lo, double hi) { return nan_min(nan_max(v, lo), hi); }

inline std::int64_t saturating_i64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}
// ⌈v⌉ as an unsigned count: negative or NaN gives 0, huge values saturate.
inline std::uint64_t ceil_count(double v) {
    if (!(v > 0.0)) return 0;
    const double c = std::ceil(v);
    if (c >= 1.8446744073709552e19) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(c);
}

// Boolean operation of two lists with the non-zero rule; empty on failure.
std::vector<model::Contour> op(const std::vector<model::Contour>& a, const std::vector<model::Contour>& b,
                               geom::BoolOp o);
inline std::vector<model::Contour> unite(const std::vector<model::Contour>& a) { return op(a, {}, geom::BoolOp::Union); }
inline std::vector<model::Contour> intersect(const std::vector<model::Contour>& a,
                                             const std::vector<model::Contour>& b) {
    return op(a, b, geom::BoolOp::Intersection);
}
inline std::vector<model::Contour> subtract(const std::vector<model::Contour>& a,
                                            const std::vector<model::Contour>& b) {
    return op(a, b, geom::BoolOp::Difference);
}
// A closed contour of Line nodes through the points.
model::Contour polygon(const std::vector<geom::Point>& points);

// What every style reads: the prepared outline, its path and bounds, and the clamped P and T.
struct Prepared {
    std::vector<model::Contour> u;
    geom::BezPath path;
    geom::Rect box;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, w = 0, h = 0;
    geom::Point centre;
    double p = 2.0;
    double t = 0.0;
};

std::vector<model::Contour> bands_style(const Prepared& s, const GenParams& q);
std::vector<model::Contour> cells_style(const Prepared& s, const GenParams& q);
std::vector<model::Contour> offsets_style(const Prepared& s, const GenParams& q);
std::vector<model::Contour> distort_style(const Prepared& s, const GenParams& q);

}  // namespace quillery::generative::detail
