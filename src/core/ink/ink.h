// Ink measurement: the area that the closed outlines of a drawing fill (non-zero rule), cut by
// lines, probed for its thinnest stroke, its corners and its square stroke ends, and compared
// with another ink. Pure functions of their arguments; nothing is stored.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/geom/geom.h"

namespace quillery::ink {

using geom::BezPath;
using geom::Point;
using geom::Vec2;

// Implicitly closed; no two consecutive points within 0.000001 of each other; 3 points or more.
using Polygon = std::vector<Point>;

// An interval of positions along a line where the line is inside the ink; start < end.
struct Span {
    double start = 0.0;
    double end = 0.0;
    friend bool operator==(const Span&, const Span&) = default;
};

// The closed polygons of a path, curves flattened within 0.1 unit, in subpath order.
std::vector<Polygon> polygons(const BezPath& path);
// Points every 3.0 units along the perimeter (closing edge included), from the first point.
std::vector<Point> resample_polygon(const std::vector<Point>& points);
// The spans of ink along the line through `origin` with unit direction `dir`, as positions
// along `dir` measured from `origin`, in ascending order.
std::vector<Span> line_spans(const std::vector<Polygon>& polys, Point origin, Vec2 dir);

// A vertical line at x = position (spans in y) or a horizontal one at y = position (spans in x).
std::vector<Span> cut(const BezPath& path, bool vertical, double position);

struct Thickness {
    Point a, b;          // where the thinnest chord through the point leaves the ink
    double value = 0.0;  // the chord's length
    double angle = 0.0;  // its direction in degrees, 0 <= angle < 180
};
// None when the point lies outside the ink in every direction.
std::optional<Thickness> thickness(const BezPath& path, Point p);

struct Corner {
    Point pos;
    Vec2 dir_in;
    Vec2 dir_out;
    std::size_t c = 0;       // polygon index, every polygon of the path counted
    double angle = 0.0;      // turn in degrees
    double arc = 0.0;        // distance along the perimeter from the polygon's first point
    double perimeter = 0.0;  // resampled points × 3.0
};
std::vector<Corner> corners(const BezPath& path, double min_angle_deg);

struct StrokeEnd {
    Point a, b;
    double width = 0.0;
    double angle = 0.0;  // direction from a to b in degrees, 0 <= angle < 180
    double skew = 0.0;   // departure in degrees from an end square to the stroke
};
// The stroke end nearest to the point; none when the outline has no end.
std::optional<StrokeEnd> stroke_end(const BezPath& path, Point p);

struct Comparison {
    double score = 0.0;        // intersection area over union area, 0 … 1
    double uncovered_a = 0.0;  // percent of the first ink not covered by the second
    double uncovered_b = 0.0;  // percent of the second ink not covered by the first
    double dx = 0.0;           // shift that moves the first ink onto the second
    double dy = 0.0;
};
// None when either ink has no area.
std::optional<Comparison> compare(const BezPath& a, const BezPath& b);
// Each ink restricted to its own rectangle first (x0, y0, x1, y1).
std::optional<Comparison> compare_in(const BezPath& a, const BezPath& b, const geom::Rect& rect_a,
                                     const geom::Rect& rect_b);

}  // namespace quillery::ink
