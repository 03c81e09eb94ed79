// Two-dimensional Bézier geometry: points, affine transforms, segments and paths, in font units
// (64-bit floats, y up). Small copyable values and free functions; the boolean operation on paths
// wraps lib2geom behind one call.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/lang/lang.h"

namespace quillery::geom {

// ---------------------------------------------------------------------------------------------
// Points and transforms

struct Point {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const Point&, const Point&) = default;
};

using Vec2 = Point;

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator-(Point a) { return {-a.x, -a.y}; }
inline Point operator*(Point a, double s) { return {a.x * s, a.y * s}; }
inline Point operator*(double s, Point a) { return {a.x * s, a.y * s}; }
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
inline Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
double length(Vec2 v);
inline double length_sq(Vec2 v) { return v.x * v.x + v.y * v.y; }

// NaN-aware bounds: a NaN operand gives way to the other one (two NaN give NaN).
inline double nan_max(double a, double b) {
    if (a != a) return b;
    if (b != b) return a;
    return a > b ? a : b;
}
inline double nan_min(double a, double b) {
    if (a != a) return b;
    if (b != b) return a;
    return a < b ? a : b;
}
double distance(Point a, Point b);
bool is_finite(Point p);

// Six numbers (a, b, c, d, e, f) mapping (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct Affine {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

    static Affine identity() { return {}; }
    static Affine translate(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise by `radians` about the origin (y up).
    static Affine rotate(double radians);

    Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // The transform that applies `other` first, then this one.
    Affine operator*(const Affine& other) const {
        return {a * other.a + c * other.b, b * other.a + d * other.b, a * other.c + c * other.d,
                b * other.c + d * other.d, a * other.e + c * other.f + e, b * other.e + d * other.f + f};
    }
    double determinant() const { return a * d - b * c; }
    // The inverse transform; none when the determinant is 0 or not finite.
    std::optional<Affine> inverse() const;

    friend bool operator==(const Affine&, const Affine&) = default;
};

// An axis-aligned box. A default box is empty (x0 > x1) and is the identity of `union_with`.
struct Rect {
    double x0 = 1.0, y0 = 1.0, x1 = 0.0, y1 = 0.0;

    static Rect from_points(Point a, Point b);
    bool is_empty() const { return !(x0 <= x1 && y0 <= y1); }
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    Point center() const { return {(x0 + x1) * 0.5, (y0 + y1) * 0.5}; }
    Rect union_with(const Rect& other) const;
    Rect union_point(Point p) const;
    bool contains(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Boxes in a grid of cells, so that a point is tested against the few items whose box, grown by
// `margin`, may hold it rather than against every item. Cells are sized for about one item
// each over `area`; a box covering more than 64 cells, or with a coordinate that is not finite,
// is listed once, apart, and handed for every point. A finite empty box is never handed.
// `visit` hands the candidates in their index order and stops when its callable returns false;
// a point outside `area` gets only the boxes listed apart.
class BoxGrid {
public:
    BoxGrid(const std::vector<Rect>& boxes, const Rect& area, double margin);

    // The cell of `count` cells of `size` from `origin` that holds `v`; values before the first
    // cell or past the last (and NaN) fall in the nearest end cell.
    static std::size_t slot(double v, double origin, double size, std::size_t count) {
        if (count <= 1) return 0;
        const double k = (v - origin) / size;
        if (!(k >= 1.0)) return 0;
        return static_cast<std::size_t>(k < static_cast<double>(count - 1) ? k : static_cast<double>(count - 1));
    }

    template <typename F>
    void visit(Point p, F&& f) const {
        const std::vector<std::uint32_t>* cell = nullptr;
        if (!cells_.empty() && area_.contains(p)) cell = &cells_[row(p.y) * cols_ + col(p.x)];
        std::size_t a = 0, b = 0;
        const std::size_t na = cell ? cell->size() : 0, nb = wide_.size();
        while (a < na || b < nb) {
            const bool from_cell = b == nb || (a < na && (*cell)[a] < wide_[b]);
            if (!f(static_cast<std::size_t>(from_cell ? (*cell)[a++] : wide_[b++]))) return;
        }
    }

private:
    Rect area_;
    std::size_t cols_ = 1, rows_ = 1;
    double cell_w_ = 0.0, cell_h_ = 0.0;
    std::vector<std::vector<std::uint32_t>> cells_;
    std::vector<std::uint32_t> wide_;

    std::size_t col(double x) const { return slot(x, area_.x0, cell_w_, cols_); }
    std::size_t row(double y) const { return slot(y, area_.y0, cell_h_, rows_); }
};

// ---------------------------------------------------------------------------------------------
// Segments

struct Line {
    Point p0, p1;
};

struct QuadBez {
    Point p0, p1, p2;
};

struct CubicBez {
    Point p0, p1, p2, p3;
};

// One piece of a path. `p` holds 2 (line), 3 (quadratic) or 4 (cubic) points, start first.
struct PathSeg {
    enum class Kind : unsigned char { Line, Quad, Cubic };
    Kind kind = Kind::Line;
    Point p[4] = {};

    PathSeg() = default;
    PathSeg(const Line& l) : kind(Kind::Line), p{l.p0, l.p1, {}, {}} {}
    PathSeg(const QuadBez& q) : kind(Kind::Quad), p{q.p0, q.p1, q.p2, {}} {}
    PathSeg(const CubicBez& c) : kind(Kind::Cubic), p{c.p0, c.p1, c.p2, c.p3} {}

    Point start() const { return p[0]; }
    Point end() const { return p[kind == Kind::Line ? 1 : kind == Kind::Quad ? 2 : 3]; }
    // The same curve as a cubic, with the same parametrisation (exact degree elevation).
    CubicBez to_cubic() const;
    PathSeg reversed() const;

    friend bool operator==(const PathSeg& a, const PathSeg& b);
};

// Position, first and second derivative with respect to the parameter t in [0, 1].
Point eval(const CubicBez& c, double t);
Point eval(const PathSeg& s, double t);
Vec2 deriv(const CubicBez& c, double t);
Vec2 deriv(const PathSeg& s, double t);
Vec2 deriv2(const CubicBez& c, double t);
Vec2 deriv2(const PathSeg& s, double t);

// Parameters strictly inside (0, 1) where x or y of the curve is extreme, ascending, without
// repeats. At most 4 for a cubic (2 in x, 2 in y), 2 for a quadratic, none for a line.
struct Extrema {
    double t[4] = {};
    int count = 0;
    const double* begin() const { return t; }
    const double* end() const { return t + count; }
};
Extrema extrema(const CubicBez& c);
Extrema extrema(const PathSeg& s);

// The exact bounding box of the curve (its end points and its extrema).
Rect bbox(const CubicBez& c);
Rect bbox(const PathSeg& s);

// ½ ∫ (x dy − y dx) along the segment, exact: summed over a closed loop it is the loop's signed
// area, positive counter-clockwise with y up.
double signed_area(const PathSeg& s);

// de Casteljau split at t, and the exact part of the curve between t0 and t1 (t1 < t0 gives the
// part traced backwards). Endpoints at t = 0 and t = 1 are reproduced exactly.
std::pair<CubicBez, CubicBez> split(const CubicBez& c, double t);
std::pair<PathSeg, PathSeg> split(const PathSeg& s, double t);
CubicBez subsegment(const CubicBez& c, double t0, double t1);
PathSeg subsegment(const PathSeg& s, double t0, double t1);

// The point of the curve nearest to `p`: its parameter and squared distance. `accuracy` bounds
// the error of t (values <= 0 are taken as 1e-12).
struct Nearest {
    double t = 0.0;
    double distance_sq = 0.0;
};
Nearest nearest(const CubicBez& c, Point p, double accuracy);
Nearest nearest(const PathSeg& s, Point p, double accuracy);

// Arc length within `accuracy` (font units), and its inverse: the parameter where the length
// from t = 0 reaches `length` (0 for lengths <= 0, 1 beyond the whole length).
double arc_length(const CubicBez& c, double accuracy);
double arc_length(const PathSeg& s, double accuracy);
double inv_arc_length(const CubicBez& c, double length, double accuracy);
double inv_arc_length(const PathSeg& s, double length, double accuracy);

// Crossings of a segment with the line segment `line`: `segment_t` on the segment, `line_t` on
// the line, both in [0, 1], ordered by `segment_t`. A line segment lying along `line` gives none.
struct LineIntersection {
    double line_t = 0.0;
    double segment_t = 0.0;
};
std::vector<LineIntersection> intersect_line(const PathSeg& s, const Line& line);

// Winding contribution of one segment at `p` (a ray towards +x, half-open in y so that joined
// segments never count a crossing twice): +1 per upward crossing, −1 per downward one.
int winding(const PathSeg& s, Point p);

// ---------------------------------------------------------------------------------------------
// Paths

// One element of a path. `p` holds the points the element uses: MoveTo and LineTo
// one, QuadTo two (control, end), CubicTo three (control 1, control 2, end), ClosePath none.
struct PathEl {
    enum class Kind : unsigned char { MoveTo, LineTo, QuadTo, CubicTo, ClosePath };
    Kind kind = Kind::MoveTo;
    Point p[3] = {};

    static PathEl move_to(Point a) { return {Kind::MoveTo, {a, {}, {}}}; }
    static PathEl line_to(Point a) { return {Kind::LineTo, {a, {}, {}}}; }
    static PathEl quad_to(Point c, Point a) { return {Kind::QuadTo, {c, a, {}}}; }
    static PathEl cubic_to(Point c1, Point c2, Point a) { return {Kind::CubicTo, {c1, c2, a}}; }
    static PathEl close_path() { return {Kind::ClosePath, {}}; }

    friend bool operator==(const PathEl&, const PathEl&) = default;
};

// A path: subpaths, each beginning with a MoveTo and optionally ended by a ClosePath.
struct BezPath {
    std::vector<PathEl> elements;

    void move_to(Point p) { elements.push_back(PathEl::move_to(p)); }
    void line_to(Point p) { elements.push_back(PathEl::line_to(p)); }
    void quad_to(Point c, Point p) { elements.push_back(PathEl::quad_to(c, p)); }
    void curve_to(Point c1, Point c2, Point p) { elements.push_back(PathEl::cubic_to(c1, c2, p)); }
    void close_path() { elements.push_back(PathEl::close_path()); }
    void append(const BezPath& other) { elements.insert(elements.end(), other.elements.begin(), other.elements.end()); }
    void push_seg(const PathSeg& s);  // a LineTo, QuadTo or CubicTo to the segment's end
    bool empty() const { return elements.empty(); }

    friend bool operator==(const BezPath&, const BezPath&) = default;
};

// Walks a path's segments in order. A ClosePath gives the straight segment back to the
// subpath's start when the last point differs from it; an open subpath gets no closing segment.
// Drawing elements before any MoveTo start from (0, 0).
class SegmentIter {
public:
    explicit SegmentIter(const BezPath& path) : path_(&path) {}
    bool next(PathSeg& out);
    // Index in the path of the element that produced the last segment.
    size_t element_index() const { return index_ - 1; }

private:
    const BezPath* path_;
    size_t index_ = 0;
    Point start_{};
    Point last_{};
};
std::vector<PathSeg> segments(const BezPath& path);

// The exact bounding box of every point the path draws (MoveTo points included).
Rect bbox(const BezPath& path);
// Sum of the segments' signed areas: closed subpaths are closed by their ClosePath, open ones
// are not (their value then depends on the origin).
double signed_area(const BezPath& path);
// Total arc length of the segments, within `accuracy`.
double perimeter(const BezPath& path, double accuracy);

// Winding number at `p`, every subpath taken as filled, so an open subpath counts as closed by a
// straight line back to its start. Positive inside counter-clockwise loops.
enum class FillRule : std::uint8_t { EvenOdd = 0, NonZero = 1 };
int winding(const BezPath& path, Point p);
bool contains(const BezPath& path, Point p, FillRule rule);

BezPath transform(const BezPath& path, const Affine& m);
void transform_in_place(BezPath& path, const Affine& m);
// The same drawing traced backwards, subpath by subpath (closed ones stay closed).
BezPath reverse(const BezPath& path);
bool is_finite(const BezPath& path);

// Flattening: every QuadTo and CubicTo is replaced by LineTo elements whose points lie on the
// curve, the last exactly at its end, so that no point of the curve is farther than `tolerance`
// from the polyline; MoveTo, LineTo and ClosePath pass through unchanged.
BezPath flatten(const BezPath& path, double tolerance);
void flatten_into(const BezPath& path, double tolerance, BezPath& out);
// Number of equal parameter steps that flattens a curve within `tolerance` (at least 1).
int flatten_steps(const PathSeg& s, double tolerance);


// ---------------------------------------------------------------------------------------------
// Fitting and simplification

// A curve to be fitted with cubics: position and derivative at a parameter in [0, 1].
class CurveSource {
public:
    virtual ~CurveSource() = default;
    virtual Point point(double t) const = 0;
    virtual Vec2 deriv(double t) const = 0;
    // Parameters inside (t0, t1) that the error measure must visit besides its even samples
    // (the vertices of a polyline, for instance), appended to `out`. None by default.
    virtual void breaks(double t0, double t1, std::vector<double>& out) const;
};

// Subdivide: one cubic per parameter range when it stays within the accuracy, else the range is
// split at its middle. Optimize: each cubic reaches as far along the source as the accuracy
// allows, which gives fewer cubics for more work.
enum class FitLevel : std::uint8_t { Subdivide, Optimize };

// A MoveTo and CubicTo elements from the source's start to its end, each cubic within `accuracy`
// (font units) of the source. None when the accuracy is not a positive number or the source
// gives non-finite points.
// A set `cancel` flag (polled between cubic fits) abandons the fit: none.
std::optional<BezPath> fit_to_bezpath(const CurveSource& source, double accuracy, FitLevel level,
                                      const std::atomic<bool>* cancel = nullptr);

struct SimplifyOptions {
    // A join is a corner when |cross| > angle_threshold · |dot| of its unit directions; every turn
    // of more than 90° is a corner whatever the threshold, so that a hairpin is never smoothed.
    double angle_threshold = 1e-3;
    FitLevel level = FitLevel::Subdivide;
    // When set, polled during the fitting: the simplification gives up (none) once it is true.
    const std::atomic<bool>* cancel = nullptr;
    // Above 0: the points of curved input are placed along it to within this fraction of the
    // accuracy (its length inverted that coarsely); 0 places them to 1e-9 · (1 + segment length).
    double arc_fraction = 0.0;
    // The tracer's quicker fit, within the accuracy as the other but its curves ending elsewhere:
    // a curve's end known to 1/128 of its reach, a fit's rounds stopped once it is within the
    // accuracy or plainly beyond it, and (with `arc_fraction`) the points placed along smooth
    // curved input without a search.
    bool quick = false;
};

// Re-draws every subpath with as few curves as the accuracy allows: runs between corners become
// cubics (or a line where the run is straight within the accuracy), corners stay where they are,
// subpaths keep their closing. The result holds MoveTo, LineTo, CubicTo and ClosePath elements.
// None when the accuracy is not a positive number or the path has a non-finite point.
std::optional<BezPath> simplify(const BezPath& path, double accuracy, const SimplifyOptions& options);


// ---------------------------------------------------------------------------------------------
// Stroking

enum class Join : std::uint8_t { Bevel, Miter, Round };
enum class Cap : std::uint8_t { Butt, Square, Round };

struct StrokeStyle {
    double width = 1.0;
    Join join = Join::Round;
    // Longest mitre, in half-widths, before a mitre join falls back to a bevel.
    double miter_limit = 4.0;
    Cap start_cap = Cap::Round;
    Cap end_cap = Cap::Round;
};

// The closed outline of the band swept by the path under `style`, curves approximated within
// `tolerance`: an open subpath gives one closed contour around it (caps at both ends), a closed
// one gives its two sides as two closed contours of opposite direction. Filled with the non-zero
// rule the contours cover the band; they may overlap each other where the path turns sharply.
// A width that is not a positive number gives an empty path.
BezPath stroke(const BezPath& path, const StrokeStyle& style, double tolerance);


// ---------------------------------------------------------------------------------------------
// Boolean operations

enum class BoolOp : std::uint8_t { Union = 0, Intersection = 1, Difference = 2, Xor = 3 };

// How the combination is computed. `Sweep` (our own code) splits every edge of both operands at
// every crossing and keeps the pieces that have the result's inside on exactly one side. `Graph`
// resolves each operand alone with the sweep and hands the two to lib2geom's path intersection
// graph; `GraphThenSweep` falls back to the sweep when the graph fails. The sweep is the default:
// on real outlines the graph fails wherever edges of the two operands lie on each other, and on
// tangled shapes it can return a wrong region without any error (see the corpus test and
// bench/geom_bench.cpp).
enum class BoolEngine : std::uint8_t { Graph, Sweep, GraphThenSweep };

// Why a boolean operation failed, in both languages.
using BoolFailure = lang::Text;

// The region inside `a` and/or `b` (each read under `rule`, every subpath taken as closed)
// combined by `op`, as closed contours with their curves kept: outer boundaries counter-clockwise,
// holes clockwise, no two contours crossing. Self-overlaps of each operand are resolved first,
// so a union with an empty path removes the overlaps of the other. An empty list is a success
// (two disjoint shapes intersected). Fails, with a message, on non-finite coordinates, on
// geometry the engine cannot resolve, or when lib2geom throws.
std::expected<std::vector<BezPath>, BoolFailure> boolean_op(const BezPath& a, const BezPath& b, FillRule rule,
                                                            BoolOp op,
                                                            BoolEngine engine = BoolEngine::Sweep);

}  // namespace quillery::geom
