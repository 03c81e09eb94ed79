// The precise tracing engine of the vectoriser: one closed pixel outline becomes a closed path of
// cubic curves and sharp corners, by way of its longest straight runs, the optimal polygon over
// them, vertices adjusted within their pixel, and a curve or a corner at each vertex.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/geom/geom.h"

namespace quillery::precise {

using geom::Point;

// Running totals over the outline's points taken twice in a row (2n points), so that sums over any
// run of consecutive points, wrapping or not, cost two lookups.
struct PrefixSums {
    std::size_t n = 0;
    std::vector<Point> points;  // the doubled point list
    std::vector<double> x, y, xx, xy, yy;  // 2n + 1 totals each, beginning with 0
};
PrefixSums prefix_sums(std::span<const Point> points);

struct RangeSums {
    double count = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
};
// Sums over the points a … b (both included) of the cyclic outline; a may lie in the second copy.
RangeSums range_sums(const PrefixSums& sums, std::size_t a, std::size_t b);

// Vertex positions in the doubled sequence, ascending, with the number of segments and the sum of
// squared distances of the points from their segments.
struct Polygon {
    std::vector<std::size_t> vertices;
    std::size_t segments = 0;
    double penalty = 0.0;
};
// The polygon with fewest segments (then least penalty) from start `s` round to s + n whose
// segments never exceed the straight run lengths `lon`.
std::optional<Polygon> best_polygon(std::span<const std::size_t> lon, const PrefixSums& sums, std::size_t s);

// A line n·p = c with a unit normal n.
struct EdgeLine {
    Point normal;
    double c = 0.0;
};
// The point within half a pixel of `vertex` that best lies on both lines (a small pull towards
// the vertex keeps the solve well posed).
Point adjust_vertex(const EdgeLine& first, const EdgeLine& second, Point vertex);

// How round the corner at `vertex` is, between the midpoints of its edges to `prev` and `next`:
// 0 when the vertex lies within the pixel-sized band of the line through those midpoints, larger
// as it stands out; infinite when the two midpoints coincide.
double vertex_alpha(Point prev, Point vertex, Point next);

// The closed path of one pixel outline (points in outline order, snapped to whole pixels). A
// vertex whose smoothness α exceeds `alphamax` stays a sharp corner. None for fewer than 4 points
// or when no polygon of at least 3 vertices fits.
std::optional<geom::BezPath> fit_loop(std::span<const Point> points, double alphamax);

}  // namespace quillery::precise
