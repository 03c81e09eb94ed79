// Two-dimensional Bézier geometry: points, affine transforms and paths, in font units
// (64-bit floats, y up). Small copyable values and free functions.
#pragma once

#include <vector>

namespace quillery::geom {

struct Point {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const Point&, const Point&) = default;
};

using Vec2 = Point;

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, double s) { return {a.x * s, a.y * s}; }
inline Point operator*(double s, Point a) { return {a.x * s, a.y * s}; }
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
inline Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Six numbers (a, b, c, d, e, f) mapping (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct Affine {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

    static Affine identity() { return {}; }
    static Affine translate(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

    Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // The transform that applies `other` first, then this one.
    Affine operator*(const Affine& other) const {
        return {a * other.a + c * other.b, b * other.a + d * other.b, a * other.c + c * other.d,
                b * other.c + d * other.d, a * other.e + c * other.f + e, b * other.e + d * other.f + f};
    }
    double determinant() const { return a * d - b * c; }

    friend bool operator==(const Affine&, const Affine&) = default;
};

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
    bool empty() const { return elements.empty(); }

    friend bool operator==(const BezPath&, const BezPath&) = default;
};

}  // namespace quillery::geom
