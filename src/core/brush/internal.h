// Small helpers shared by the brush's files.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/brush/brush.h"
#include "core/model/declarations.h"

namespace quillery::brush::detail {

// The larger or smaller of two numbers, the other one when one is not a number.
inline double nmax(double a, double b) { return geom::nan_max(a, b); }
inline double nmin(double a, double b) { return geom::nan_min(a, b); }
// NaN goes to the lower bound.
inline double clamp(double v, double lo, double hi) {
    if (!(v >= lo)) return lo;
    if (v > hi) return hi;
    return v;
}

// Axial angles: the short way from a to b modulo 180, in −90..90.
inline double axial_turn(double a, double b) {
    double h = std::fmod(b - a + 90.0, 180.0);
    if (h < 0) h += 180.0;
    return h - 90.0;
}
inline double axial_norm(double a) {
    double r = std::fmod(a, 180.0);
    if (r < 0) r += 180.0;
    return r;
}

// Stamps along one stroke at most: a stroke longer than this many steps (a file holding
// absurd coordinates) is stamped more sparsely instead of taking unbounded time and memory.
// The union of the stamps' hulls grows faster than their number when they line up across
// the sweep (a straight upright stroke a million units long took 34 s at 10,000 stamps, a
// third of a second at 1,000); 1,000 steps are 5 to 50 em of stroke, as the brush's width.
constexpr double MAX_STAMPS = 1000.0;
// The step for a polyline `length` long: `step`, raised so that it gives at most MAX_STAMPS.
inline double bounded_step(double step, double length) {
    return length / step > MAX_STAMPS ? length / MAX_STAMPS : step;
}
double polyline_length(const std::vector<StrokeSample>& samples);

inline bool env_set(const char* name) { return std::getenv(name) != nullptr; }

// Arc length of one model segment: the chord for a line, within `accuracy` for curves.
double segment_length(const model::Segment& s, double accuracy);
geom::PathSeg to_pathseg(const model::Segment& s);
// The pressure at a node: its `w`, 1 when absent or not finite.
double knot_pressure(const model::Node& n);

// Path helpers.
BezPath polygon_path(const std::vector<Point>& pts);
std::size_t on_curve_count(const model::Contour& c);

// The guarded boolean operation, through `facility` when one is given (non-zero fill).
std::optional<std::vector<BezPath>> boolean(const BezPath& a, const BezPath& b, geom::BoolOp op,
                                            const edit::BooleanFacility* facility);
std::vector<model::Contour> silhouette_with(const BezPath& polygons, bool allow_optimised_fit,
                                            const std::vector<CapCut>& cuts, double step, double thin,
                                            const edit::BooleanFacility* facility);

}  // namespace quillery::brush::detail
