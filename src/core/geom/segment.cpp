/*
 * Computes on single points, boxes and line, quadratic or cubic segments. The PathSeg overloads
 * use a short formula where the kind has one and otherwise pass the curve on as a cubic; raising a
 * quadratic keeps its parameter, so results need no mapping back. Extrema, nearest points and line
 * crossings are reduced to polynomials for roots_in. Arc lengths rest on gauss16, refined by
 * arc_length_rec and inverted by newton_inv_arc. For repeated inversions on one curve, arc_table
 * is built first and then passed to inv_arc_length_in with that same curve.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geom/geom.h"
#include "core/geom/arc.h"
#include "core/geom/poly.h"

namespace quillery::geom {

using detail::roots_in;

// Plain square roots: font coordinates are far from the range where hypot's care pays.
double length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
double distance(Point a, Point b) { return length(a - b); }
bool is_finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The matrix maps x to a·x + c·y + e and y to b·x + d·y + f, so a quarter turn takes (1,0) to
// (0,1).
Affine Affine::rotate(double radians) {
    double s = std::sin(radians), c = std::cos(radians);
    return {c, s, -s, c, 0, 0};
}

std::optional<Affine> Affine::inverse() const {
    double det = determinant();
    // A NaN or infinite determinant is refused like zero, so a returned inverse never comes from
    // dividing by one of these.
    if (det == 0.0 || !std::isfinite(det)) return std::nullopt;
    double inv = 1.0 / det;
    Affine r{d * inv, -b * inv, -c * inv, a * inv, 0, 0};
    // The old translation is undone after the linear part is inverted: scaling by 2 and adding 10
    // gives r.a = 0.5 and r.e = -5, which takes 30 back to 10.
    r.e = -(r.a * e + r.c * f);
    r.f = -(r.b * e + r.d * f);
    return r;
}

// The corners may come in any order. fmin and fmax pass over a NaN when the other value is a
// number, so a NaN coordinate may leave no trace in the box.
Rect Rect::from_points(Point a, Point b) {
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y)};
}

Rect Rect::union_with(const Rect& o) const {
    // An empty box must not enter the minimum and maximum, or its placeholder coordinates would
    // stretch the result.
    if (o.is_empty()) return *this;
    if (is_empty()) return o;
    return {std::fmin(x0, o.x0), std::fmin(y0, o.y0), std::fmax(x1, o.x1), std::fmax(y1, o.y1)};
}

Rect Rect::union_point(Point p) const {
    if (is_empty()) return {p.x, p.y, p.x, p.y};
    return {std::fmin(x0, p.x), std::fmin(y0, p.y), std::fmax(x1, p.x), std::fmax(y1, p.y)};
}

// Files the index of each non-empty box under the cells it touches, or once in wide_ when it is
// not finite or covers too many cells. A lookup must therefore consider wide_ besides the cells.
BoxGrid::BoxGrid(const std::vector<Rect>& boxes, const Rect& area, double margin) : area_(area) {
    // An infinity or NaN in one coordinate survives the sum, so a single test covers all four.
    auto finite = [](const Rect& b) { return std::isfinite(b.x0 + b.x1 + b.y0 + b.y1); };
    const auto count = static_cast<std::size_t>(
        std::count_if(boxes.begin(), boxes.end(), [&](const Rect& b) { return !finite(b) || !b.is_empty(); }));
    if (count == 0) return;
    const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    // Aims at about one cell per box: 10 boxes give a side of 4 and so 16 cells. The cap holds the
    // grid to about a million cells.
    cols_ = rows_ = std::clamp<std::size_t>(side, 1, 1024);
    cell_w_ = (area.x1 - area.x0) / static_cast<double>(cols_);
    cell_h_ = (area.y1 - area.y0) / static_cast<double>(rows_);
    // An area with no extent, or a NaN or infinite one, gives no usable cell size, so that axis
    // falls back to a single column or row.
    if (!(cell_w_ > 0.0) || !std::isfinite(cell_w_)) cols_ = 1;
    if (!(cell_h_ > 0.0) || !std::isfinite(cell_h_)) rows_ = 1;
    cells_.assign(cols_ * rows_, {});
    constexpr std::size_t max_cells = 64;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const Rect& b = boxes[k];
        const auto index = static_cast<std::uint32_t>(k);
        // Tested before is_empty, so that a box with NaN coordinates is kept whatever its
        // comparisons say.
        if (!finite(b)) {
            wide_.push_back(index);
            continue;
        }
        if (b.is_empty()) continue;
        // The margin widens the box on each side, so a box ending just short of a cell border is
        // filed beyond it too.
        const std::size_t c0 = col(b.x0 - margin), c1 = col(b.x1 + margin);
        const std::size_t r0 = row(b.y0 - margin), r1 = row(b.y1 + margin);
        // Limits a box to 64 entries: one over 8 by 8 cells is filed in the cells, one over 9 by 8
        // goes to wide_.
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > max_cells) {
            wide_.push_back(index);
            continue;
        }
        for (std::size_t r = r0; r <= r1; ++r)
            for (std::size_t c = c0; c <= c1; ++c) cells_[r * cols_ + c].push_back(index);
    }
}

// ---------------------------------------------------------------------------------------------

CubicBez PathSeg::to_cubic() const {
    switch (kind) {
        // Control points at the thirds make the cubic move at constant speed, so its point at t is
        // the line's point at t.
        case Kind::Line: return {p[0], lerp(p[0], p[1], 1.0 / 3.0), lerp(p[0], p[1], 2.0 / 3.0), p[1]};
        // Degree elevation gives the same curve at the same t: x values 0, 30, 0 become 0, 20, 20,
        // 0, and both reach 15 at t = 0.5.
        case Kind::Quad: return {p[0], lerp(p[0], p[1], 2.0 / 3.0), lerp(p[2], p[1], 2.0 / 3.0), p[2]};
        case Kind::Cubic: break;
    }
    return {p[0], p[1], p[2], p[3]};
}

// The point at t on the result is the point at 1 - t on the original.
PathSeg PathSeg::reversed() const {
    switch (kind) {
        case Kind::Line: return Line{p[1], p[0]};
        case Kind::Quad: return QuadBez{p[2], p[1], p[0]};
        case Kind::Cubic: break;
    }
    return CubicBez{p[3], p[2], p[1], p[0]};
}

// Compares by representation and exactly: a line and a cubic tracing it are unequal, and only the
// points the kind uses count.
bool operator==(const PathSeg& a, const PathSeg& b) {
    if (a.kind != b.kind) return false;
    int n = a.kind == PathSeg::Kind::Line ? 2 : a.kind == PathSeg::Kind::Quad ? 3 : 4;
    for (int i = 0; i < n; ++i)
        if (!(a.p[i] == b.p[i])) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Evaluation

Point eval(const CubicBez& c, double t) {
    double mt = 1.0 - t;
    // The weights always add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8. Nothing limits t,
    // and values outside [0, 1] extrapolate.
    double a = mt * mt * mt, b = 3 * mt * mt * t, cc = 3 * mt * t * t, d = t * t * t;
    return {a * c.p0.x + b * c.p1.x + cc * c.p2.x + d * c.p3.x, a * c.p0.y + b * c.p1.y + cc * c.p2.y + d * c.p3.y};
}

// Zero at t = 0 when p1 coincides with p0, and likewise at the other end, so code dividing by the
// speed has to allow for it.
Vec2 deriv(const CubicBez& c, double t) {
    double mt = 1.0 - t;
    Vec2 d0 = c.p1 - c.p0, d1 = c.p2 - c.p1, d2 = c.p3 - c.p2;
    return (d0 * (mt * mt) + d1 * (2 * mt * t) + d2 * (t * t)) * 3.0;
}

Vec2 deriv2(const CubicBez& c, double t) {
    Vec2 a = c.p2 - c.p1 * 2.0 + c.p0;
    Vec2 b = c.p3 - c.p2 * 2.0 + c.p1;
    return (a * (1.0 - t) + b * t) * 6.0;
}

Point eval(const PathSeg& s, double t) {
    switch (s.kind) {
        case PathSeg::Kind::Line: return lerp(s.p[0], s.p[1], t);
        case PathSeg::Kind::Quad: {
            double mt = 1.0 - t;
            return s.p[0] * (mt * mt) + s.p[1] * (2 * mt * t) + s.p[2] * (t * t);
        }
        case PathSeg::Kind::Cubic: break;
    }
    return eval(CubicBez{s.p[0], s.p[1], s.p[2], s.p[3]}, t);
}

Vec2 deriv(const PathSeg& s, double t) {
    switch (s.kind) {
        case PathSeg::Kind::Line: return s.p[1] - s.p[0];
        case PathSeg::Kind::Quad: return ((s.p[1] - s.p[0]) * (1.0 - t) + (s.p[2] - s.p[1]) * t) * 2.0;
        case PathSeg::Kind::Cubic: break;
    }
    return deriv(CubicBez{s.p[0], s.p[1], s.p[2], s.p[3]}, t);
}

Vec2 deriv2(const PathSeg& s, double t) {
    switch (s.kind) {
        case PathSeg::Kind::Line: return {0, 0};
        case PathSeg::Kind::Quad: return (s.p[2] - s.p[1] * 2.0 + s.p[0]) * 2.0;
        case PathSeg::Kind::Cubic: break;
    }
    return deriv2(CubicBez{s.p[0], s.p[1], s.p[2], s.p[3]}, t);
}

// ---------------------------------------------------------------------------------------------
// Extrema and boxes

namespace {

// Roots in (0, 1) of the derivative of one coordinate of a cubic.
int coordinate_extrema(double p0, double p1, double p2, double p3, double* out) {
    double d0 = p1 - p0, d1 = p2 - p1, d2 = p3 - p2;
    // The derivative's common factor 3 is left out, as it does not move the roots. Values 0, 10,
    // 10, 0 give {10, -20, 0}, which roots_in treats as linear, with its root at 0.5.
    double c[3] = {d0, 2 * (d1 - d0), d0 - 2 * d1 + d2};
    double roots[2];
    int n = roots_in(c, 2, 0.0, 1.0, roots);
    int m = 0;
    // Roots at exactly 0 or 1 are dropped because callers add the ends themselves; in winding they
    // would make empty pieces.
    for (int i = 0; i < n; ++i)
        if (roots[i] > 0.0 && roots[i] < 1.0) out[m++] = roots[i];
    return m;
}

// Merges the parameters of both axes in ascending order. Only exact duplicates are removed, so two
// nearly equal ones both stay.
Extrema collect(const double* xs, int nx, const double* ys, int ny) {
    Extrema e;
    double all[4];
    int n = 0;
    for (int i = 0; i < nx; ++i) all[n++] = xs[i];
    for (int i = 0; i < ny; ++i) all[n++] = ys[i];
    std::sort(all, all + n);
    for (int i = 0; i < n; ++i)
        if (e.count == 0 || all[i] != e.t[e.count - 1]) e.t[e.count++] = all[i];
    return e;
}

}  // namespace

Extrema extrema(const CubicBez& c) {
    double xs[2], ys[2];
    int nx = coordinate_extrema(c.p0.x, c.p1.x, c.p2.x, c.p3.x, xs);
    int ny = coordinate_extrema(c.p0.y, c.p1.y, c.p2.y, c.p3.y, ys);
    return collect(xs, nx, ys, ny);
}

Extrema extrema(const PathSeg& s) {
    switch (s.kind) {
        case PathSeg::Kind::Line: return {};
        case PathSeg::Kind::Quad: {
            double xs[1], ys[1];
            int nx = 0, ny = 0;
            // The derivative is zero at (p0 - p1) / (p0 - 2·p1 + p2): x values 0, 30, 20 give -30
            // / -40 = 0.75. A zero denominator means the coordinate changes linearly and has no
            // turning point inside.
            double dx = s.p[0].x - 2 * s.p[1].x + s.p[2].x, dy = s.p[0].y - 2 * s.p[1].y + s.p[2].y;
            if (dx != 0.0) {
                double t = (s.p[0].x - s.p[1].x) / dx;
                if (t > 0.0 && t < 1.0) xs[nx++] = t;
            }
            if (dy != 0.0) {
                double t = (s.p[0].y - s.p[1].y) / dy;
                if (t > 0.0 && t < 1.0) ys[ny++] = t;
            }
            return collect(xs, nx, ys, ny);
        }
        case PathSeg::Kind::Cubic: break;
    }
    return extrema(CubicBez{s.p[0], s.p[1], s.p[2], s.p[3]});
}

Rect bbox(const CubicBez& c) {
    Rect r = Rect::from_points(c.p0, c.p3);
    // The hull of the control points bounds the curve: nothing to solve when it adds nothing.
    if (r.contains(c.p1) && r.contains(c.p2)) return r;
    // Between neighbouring extrema both coordinates are monotone, so the ends and these points
    // bound the whole curve.
    for (double t : extrema(c)) r = r.union_point(eval(c, t));
    return r;
}

Rect bbox(const PathSeg& s) {
    Rect r = Rect::from_points(s.start(), s.end());
    if (s.kind == PathSeg::Kind::Line) return r;
    for (double t : extrema(s)) r = r.union_point(eval(s, t));
    return r;
}

// ---------------------------------------------------------------------------------------------
// Area

double signed_area(const PathSeg& s) {
    // Half the integral of x·dy - y·dx along the segment, the area swept as seen from the origin.
    // It depends on position until the segments of a closed contour are added up.
    switch (s.kind) {
        case PathSeg::Kind::Line: return 0.5 * cross(s.p[0], s.p[1]);
        case PathSeg::Kind::Quad: {
            const Point &p0 = s.p[0], &p1 = s.p[1], &p2 = s.p[2];
            // With p1 midway between the ends the three terms come to 3 · cross(p0, p2), and
            // dividing by 6 leaves the line's half.
            return (2.0 * cross(p0, p1) + 2.0 * cross(p1, p2) + cross(p0, p2)) / 6.0;
        }
        case PathSeg::Kind::Cubic: break;
    }
    const Point &p0 = s.p[0], &p1 = s.p[1], &p2 = s.p[2], &p3 = s.p[3];
    // The same integral expanded for a cubic; being a polynomial in the coordinates, it needs no
    // accuracy argument.
    return (p0.x * (6.0 * p1.y + 3.0 * p2.y + p3.y) +
            3.0 * (p1.x * (-2.0 * p0.y + p2.y + p3.y) - p2.x * (p0.y + p1.y - 2.0 * p3.y)) -
            p3.x * (p0.y + 3.0 * p1.y + 6.0 * p2.y)) *
           (1.0 / 20.0);
}

// ---------------------------------------------------------------------------------------------
// Splitting

std::pair<CubicBez, CubicBez> split(const CubicBez& c, double t) {
    // De Casteljau's construction: the intermediate points are the control points of the halves.
    // Both halves take the same m, so they join without a gap.
    Point a = lerp(c.p0, c.p1, t), b = lerp(c.p1, c.p2, t), cc = lerp(c.p2, c.p3, t);
    Point d = lerp(a, b, t), e = lerp(b, cc, t);
    Point m = lerp(d, e, t);
    return {{c.p0, a, d, m}, {m, e, cc, c.p3}};
}

std::pair<PathSeg, PathSeg> split(const PathSeg& s, double t) {
    switch (s.kind) {
        case PathSeg::Kind::Line: {
            Point m = lerp(s.p[0], s.p[1], t);
            return {Line{s.p[0], m}, Line{m, s.p[1]}};
        }
        case PathSeg::Kind::Quad: {
            Point a = lerp(s.p[0], s.p[1], t), b = lerp(s.p[1], s.p[2], t);
            Point m = lerp(a, b, t);
            return {QuadBez{s.p[0], a, m}, QuadBez{m, b, s.p[2]}};
        }
        case PathSeg::Kind::Cubic: break;
    }
    auto [l, r] = split(CubicBez{s.p[0], s.p[1], s.p[2], s.p[3]}, t);
    return {l, r};
}

namespace {

// The blossom of a cubic at (u, v, w): the control points of the part between t0 and t1 are its
// values at (t0,t0,t0), (t0,t0,t1), (t0,t1,t1) and (t1,t1,t1).
Point blossom(const CubicBez& c, double u, double v, double w) {
    // Each level of interpolation takes its own parameter; with u = v = w this is the ordinary
    // point on the curve.
    Point a = lerp(c.p0, c.p1, u), b = lerp(c.p1, c.p2, u), cc = lerp(c.p2, c.p3, u);
    Point d = lerp(a, b, v), e = lerp(b, cc, v);
    return lerp(d, e, w);
}

Point endpoint_at(const CubicBez& c, double t) {
    // Taking the stored ends at exactly 0 and 1 keeps a piece joined to the curve's neighbours
    // without rounding.
    if (t == 0.0) return c.p0;
    if (t == 1.0) return c.p3;
    return eval(c, t);
}

}  // namespace

// For evenly spaced x values 0, 10, 20, 30, the part from 0.5 to 1 gets 15, 20, 25, 30. If t0 is
// greater than t1, the piece runs backwards.
CubicBez subsegment(const CubicBez& c, double t0, double t1) {
    return {endpoint_at(c, t0), blossom(c, t0, t0, t1), blossom(c, t0, t1, t1), endpoint_at(c, t1)};
}

PathSeg subsegment(const PathSeg& s, double t0, double t1) {
    // Applies to lines and quadratics the rule endpoint_at has for cubics.
    auto at = [&](double t) { return t == 0.0 ? s.start() : t == 1.0 ? s.end() : eval(s, t); };
    switch (s.kind) {
        case PathSeg::Kind::Line: return Line{at(t0), at(t1)};
        case PathSeg::Kind::Quad: {
            // Blossom of the quadratic at (t0, t1).
            Point a = lerp(s.p[0], s.p[1], t0), b = lerp(s.p[1], s.p[2], t0);
            return QuadBez{at(t0), lerp(a, b, t1), at(t1)};
        }
        case PathSeg::Kind::Cubic: break;
    }
    return subsegment(CubicBez{s.p[0], s.p[1], s.p[2], s.p[3]}, t0, t1);
}

// ---------------------------------------------------------------------------------------------
// Nearest point

namespace {

// Power-basis coefficients of a cubic: B(t) = a·t³ + b·t² + c·t + d.
struct PowerCubic {
    Vec2 a, b, c, d;
};

PowerCubic power(const CubicBez& q) {
    return {q.p3 - q.p0 + (q.p1 - q.p2) * 3.0, (q.p0 - q.p1 * 2.0 + q.p2) * 3.0, (q.p1 - q.p0) * 3.0, q.p0};
}

}  // namespace

Nearest nearest(const CubicBez& cb, Point p, double accuracy) {
    (void)accuracy;  // the roots are found to full precision, finer than any accuracy asked
    PowerCubic pc = power(cb);
    // Subtracting p here makes the polynomial B(t) - p, so p needs no terms of its own in the
    // coefficients.
    Vec2 a = pc.a, b = pc.b, c = pc.c, d = pc.d - p;
    // f(t) = (B(t) − p) · B'(t), with B'(t) = 3a·t² + 2b·t + c: a quintic whose roots are the
    // parameters of every point where the distance is stationary.
    double coeffs[6] = {
        dot(d, c),
        dot(c, c) + 2 * dot(d, b),
        3 * dot(c, b) + 3 * dot(d, a),
        2 * dot(b, b) + 4 * dot(c, a),
        5 * dot(b, a),
        3 * dot(a, a),
    };
    // The ends are candidates in their own right, since the distance can be least there without
    // being stationary. Comparisons are strict, so a tie keeps the candidate tried first.
    Nearest best{0.0, length_sq(cb.p0 - p)};
    double d1 = length_sq(cb.p3 - p);
    if (d1 < best.distance_sq) best = {1.0, d1};
    double roots[5];
    int n = roots_in(coeffs, 5, 0.0, 1.0, roots);
    for (int i = 0; i < n; ++i) {
        double dd = length_sq(eval(cb, roots[i]) - p);
        if (dd < best.distance_sq) best = {roots[i], dd};
    }
    return best;
}

Nearest nearest(const PathSeg& s, Point p, double accuracy) {
    if (s.kind == PathSeg::Kind::Line) {
        Vec2 d = s.p[1] - s.p[0];
        double len2 = length_sq(d);
        // Projects p onto the line and clamps: for (0,0) to (10,0) and p = (13,4), t goes from 1.3
        // to 1 and the squared distance is 25. A line of no length uses its start.
        double t = len2 > 0.0 ? dot(p - s.p[0], d) / len2 : 0.0;
        t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
        // NaN fails both comparisons of the clamp, so it has to be caught separately.
        if (std::isnan(t)) t = 0.0;
        return {t, length_sq(lerp(s.p[0], s.p[1], t) - p)};
    }
    return nearest(s.to_cubic(), p, accuracy);
}

// ---------------------------------------------------------------------------------------------
// Arc length

namespace {

// 16-point Gauss–Legendre nodes and weights on [-1, 1]: exact for polynomials of degree 31.
constexpr double GL16_X[8] = {0.0950125098376374, 0.2816035507792589, 0.4580167776572274, 0.6178762444026438,
                              0.7554044083550030, 0.8656312023878318, 0.9445750230732326, 0.9894009349916499};
// Only the positive nodes are stored, as the rule is symmetric. These eight weights add up to 1
// and, used on both sides, to 2, the width of [-1, 1].
constexpr double GL16_W[8] = {0.1894506104550685, 0.1826034150449236, 0.1691565193950025, 0.1495959888165767,
                              0.1246289712555339, 0.0951585116824928, 0.0622535239386479, 0.0271524594117541};

double speed(const CubicBez& c, double t) { return length(deriv(c, t)); }

double gauss16(const CubicBez& c, double t0, double t1) {
    // h and m carry the nodes from [-1, 1] to [t0, t1]: for 0.5 to 1 they are 0.25 and 0.75. The
    // speed is the root of a polynomial, so the result is in general an approximation.
    double h = 0.5 * (t1 - t0), m = 0.5 * (t0 + t1), sum = 0.0;
    for (int i = 0; i < 8; ++i) sum += GL16_W[i] * (speed(c, m - h * GL16_X[i]) + speed(c, m + h * GL16_X[i]));
    return sum * h;
}

// The whole interval against its two halves: near a cusp the speed has a kink that a single
// rule cannot see, but the halves then disagree with the whole and the interval is divided.
double arc_length_rec(const CubicBez& c, double t0, double t1, double whole, double accuracy, int depth) {
    double m = 0.5 * (t0 + t1);
    double left = gauss16(c, t0, m), right = gauss16(c, m, t1);
    double halves = left + right;
    // Without the finite test, NaN would never satisfy the comparison and both halves would divide
    // down to depth 30.
    if (std::fabs(halves - whole) <= accuracy || depth >= 30 || !std::isfinite(halves)) return halves;
    // Each half gets half the allowance, so the parts together stay within the caller's. Its
    // length is handed down as `whole`, so no interval is measured twice.
    return arc_length_rec(c, t0, m, left, accuracy * 0.5, depth + 1) +
           arc_length_rec(c, m, t1, right, accuracy * 0.5, depth + 1);
}

double arc_length_between(const CubicBez& c, double t0, double t1, double accuracy) {
    return arc_length_rec(c, t0, t1, gauss16(c, t0, t1), accuracy, 0);
}

// NaN fails the comparison and gives the floor as well; zero would ask for an agreement rounding
// may never allow.
double sanitize_accuracy(double accuracy) { return accuracy > 1e-12 ? accuracy : 1e-12; }

}  // namespace

double arc_length(const CubicBez& c, double accuracy) {
    return arc_length_between(c, 0.0, 1.0, sanitize_accuracy(accuracy));
}

double arc_length(const PathSeg& s, double accuracy) {
    if (s.kind == PathSeg::Kind::Line) return distance(s.p[0], s.p[1]);
    return arc_length(s.to_cubic(), accuracy);
}

// Offers the same floor to callers of the functions taking a table or a total, which use their
// accuracy as passed.
double detail::arc_accuracy(double accuracy) { return sanitize_accuracy(accuracy); }

double inv_arc_length(const CubicBez& c, double target, double accuracy) {
    accuracy = sanitize_accuracy(accuracy);
    if (!(target > 0.0)) return 0.0;
    // The total is measured to a quarter of the accuracy, leaving room for Newton to stop within
    // half of it.
    return detail::inv_arc_length_of(c, target, accuracy, arc_length(c, accuracy * 0.25));
}

namespace {

// Newton on L(t) − target from t, whose length from the start is len_t, bracketed by [lo, hi]:
// each step measures only the piece between the last parameter and the next (`measure(a, b)`),
// so the work stays proportional to the steps taken.
template <typename Measure>
double newton_inv_arc(const CubicBez& c, double target, double accuracy, double lo, double hi, double t, double len_t,
                      Measure&& measure) {
    for (int iter = 0; iter < 64; ++iter) {
        const double err = len_t - target;
        if (std::fabs(err) <= accuracy * 0.5) return t;
        // The length grows with t, so the sign of the error tells which side the answer lies on,
        // and the bracket keeps holding it.
        if (err > 0) hi = t;
        else lo = t;
        const double sp = speed(c, t);
        // The speed is the derivative of the length. At constant speed 100 with target 30, t = 0.5
        // has length 50 and steps to 0.5 - 20/100 = 0.3. Where the speed is zero, as at a cusp,
        // the step halves the bracket.
        double next = sp > 0.0 ? t - err / sp : 0.5 * (lo + hi);
        // Also replaces a NaN step, since NaN fails both comparisons.
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        // The measured piece is always passed with its lower end first; the sign carries the
        // direction of the step.
        len_t += next > t ? measure(t, next) : -measure(next, t);
        t = next;
        if (hi - lo < 1e-15) break;
    }
    return t;
}

}  // namespace

// `total` must be the length of this same curve: targets at or past it give 1, and the first guess
// target / total is already right where the speed is constant.
double detail::inv_arc_length_of(const CubicBez& c, double target, double accuracy, double total) {
    if (!(target > 0.0)) return 0.0;
    if (target >= total) return 1.0;
    const double t = target / total;
    return newton_inv_arc(c, target, accuracy, 0.0, 1.0, t, arc_length_between(c, 0.0, t, accuracy * 0.25),
                          [&](double a, double b) { return arc_length_between(c, a, b, accuracy * 0.25); });
}

detail::ArcTable detail::arc_table(const CubicBez& c, double accuracy) {
    ArcTable table;
    // The steps share a quarter of the accuracy equally, so the running sums stay within it.
    const double step_accuracy = accuracy * 0.25 / ARC_STEPS;
    for (int j = 0; j < ARC_STEPS; ++j) {
        const double t0 = double(j) / ARC_STEPS, t1 = double(j + 1) / ARC_STEPS, m = 0.5 * (t0 + t1);
        const double whole = gauss16(c, t0, t1), left = gauss16(c, t0, m), right = gauss16(c, m, t1);
        // Records that one rule over the step agrees with its two halves; inv_arc_length_in relies
        // on this to measure parts of the step with a single rule.
        table.smooth[j] = std::fabs(left + right - whole) <= step_accuracy;
        const double length = table.smooth[j] ? left + right : arc_length_rec(c, t0, t1, whole, step_accuracy, 0);
        table.lengths[j + 1] = table.lengths[j] + length;
    }
    // Speeds belong to the ends of the steps, so there is one more of them than there are steps.
    for (int j = 0; j <= ARC_STEPS; ++j) table.speeds[j] = speed(c, double(j) / ARC_STEPS);
    return table;
}

double detail::inv_arc_length_in(const CubicBez& c, double target, double accuracy, const ArcTable& table) {
    if (!(target > 0.0)) return 0.0;
    if (target >= table.lengths[ARC_STEPS]) return 1.0;
    // Finds the step with lengths[j] <= target < lengths[j + 1]. With lengths 0, 10, 25 and target
    // 10, the first larger entry is at index 2, so j = 1 and the search starts at that step's
    // beginning.
    int j = static_cast<int>(std::upper_bound(table.lengths.begin(), table.lengths.end(), target) - table.lengths.begin()) - 1;
    // If the lengths are NaN, no entry compares larger and the search runs off the end; the clamp
    // keeps j on an existing step.
    j = std::clamp(j, 0, ARC_STEPS - 1);
    // Newton on L(t) − target, bracketed by the step; its start interpolated within the step.
    double lo = double(j) / ARC_STEPS, hi = double(j + 1) / ARC_STEPS;
    const double span = table.lengths[j + 1] - table.lengths[j];
    const double u = span > 0.0 ? std::clamp((target - table.lengths[j]) / span, 0.0, 1.0) : 0.0;
    double t = lo + (hi - lo) * u;
    // The slopes divide by both speeds, so a step with a standstill at either end keeps the linear
    // start.
    if (table.smooth[j] && table.speeds[j] > 0.0 && table.speeds[j + 1] > 0.0) {
        // On a smooth step the parameter as a function of the length is close to the cubic that
        // meets the step's ends with the slopes 1 / speed there.
        const double m0 = span / table.speeds[j], m1 = span / table.speeds[j + 1];
        const double u2 = u * u, u3 = u2 * u;
        // Hermite interpolation that gives lo at u = 0 and hi at u = 1. At constant speed m0 and
        // m1 both equal hi - lo, and it reduces to the linear start.
        const double guess = (2 * u3 - 3 * u2 + 1) * lo + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * hi + (u3 - u2) * m1;
        // An overshooting or NaN guess is dropped, because Newton needs a start inside the
        // bracket.
        if (guess > lo && guess < hi) t = guess;
    }
    const auto measure = [&](double a, double b) {
        return table.smooth[j] ? gauss16(c, a, b) : arc_length_between(c, a, b, accuracy * 0.25);
    };
    // The length at t is the table's length up to lo plus the part beyond it, so nothing before
    // this step is measured again.
    return newton_inv_arc(c, target, accuracy, lo, hi, t, table.lengths[j] + measure(lo, t), measure);
}

double inv_arc_length(const PathSeg& s, double target, double accuracy) {
    if (s.kind == PathSeg::Kind::Line) {
        double len = distance(s.p[0], s.p[1]);
        // A line has constant speed, so a plain ratio is enough; the length test avoids dividing
        // by zero.
        if (!(target > 0.0) || len == 0.0) return 0.0;
        return target >= len ? 1.0 : target / len;
    }
    return inv_arc_length(s.to_cubic(), target, accuracy);
}

// ---------------------------------------------------------------------------------------------
// Line intersection

std::vector<LineIntersection> intersect_line(const PathSeg& s, const Line& line) {
    std::vector<LineIntersection> out;
    Vec2 d = line.p1 - line.p0;
    double len2 = length_sq(d);
    // A line with no length, or with a NaN one, has no direction to measure against and gives no
    // crossings.
    if (!(len2 > 0.0)) return out;
    // Parameters on the line are accepted with a little slack and then clamped, so that a curve
    // ending exactly on the line's end is not lost to rounding.
    constexpr double SLACK = 1e-9;
    auto line_param = [&](Point q) { return dot(q - line.p0, d) / len2; };
    auto push = [&](double st) {
        st = st < 0.0 ? 0.0 : st > 1.0 ? 1.0 : st;
        // The line's parameter is taken from the point at the clamped st, so the two values
        // reported describe the same place.
        double lt = line_param(eval(s, st));
        if (lt >= -SLACK && lt <= 1.0 + SLACK) out.push_back({lt < 0 ? 0 : lt > 1 ? 1 : lt, st});
    };
    if (s.kind == PathSeg::Kind::Line) {
        Vec2 e = s.p[1] - s.p[0];
        double den = cross(e, d);
        if (den == 0.0) return out;  // parallel or collinear
        // Solves the two line equations by cross products. For (0,0) to (10,0) against (5,-5) to
        // (5,5), den is 100 and both numerators are 50, so the parameters are 0.5 and 0.5.
        double st = cross(line.p0 - s.p[0], d) / den;
        double lt = cross(line.p0 - s.p[0], e) / den;
        if (st >= -SLACK && st <= 1.0 + SLACK && lt >= -SLACK && lt <= 1.0 + SLACK)
            out.push_back({lt < 0 ? 0 : lt > 1 ? 1 : lt, st < 0 ? 0 : st > 1 ? 1 : st});
        return out;
    }
    // Signed distance of the curve from the line's carrier (scaled by |d|) as a cubic in t.
    PowerCubic pc = power(s.to_cubic());
    // Crossing each coefficient with d leaves only the offset across the line. If the curve lies
    // exactly along it, all four are zero and roots_in reports nothing, as with collinear lines.
    double c[4] = {cross(pc.d - line.p0, d), cross(pc.c, d), cross(pc.b, d), cross(pc.a, d)};
    double roots[3];
    // The range gets the same slack, so a root just outside an end is kept, and push clamps it.
    int n = roots_in(c, 3, -SLACK, 1.0 + SLACK, roots);
    for (int i = 0; i < n; ++i) push(roots[i]);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Winding

namespace {

// The crossing of the ray y = p.y, x > p.x with a piece of the segment that is monotone in y
// between t0 and t1; half-open so that the lower end counts and the upper one does not.
int monotone_winding(const PathSeg& s, double t0, double t1, Point y0p, Point y1p, Point p) {
    double ya = y0p.y, yb = y1p.y;
    if (ya == yb) return 0;
    int dir = yb > ya ? 1 : -1;
    double lo = std::fmin(ya, yb), hi = std::fmax(ya, yb);
    // Two rising pieces meeting at y = 10 count once for p.y = 10: the lower excludes its upper
    // end, the upper includes its lower one. Counting both would double the crossing.
    if (!(p.y >= lo && p.y < hi)) return 0;
    // Decide from the x extent of the piece where possible, solving only when it straddles p.
    double xmin = std::fmin(y0p.x, y1p.x), xmax = std::fmax(y0p.x, y1p.x);
    if (s.kind != PathSeg::Kind::Line) {
        // These are the control points of the whole segment, so the extent may be wider than the
        // piece but never misses part of it.
        for (int i = 1; i < (s.kind == PathSeg::Kind::Quad ? 2 : 3); ++i) {
            xmin = std::fmin(xmin, s.p[i].x);
            xmax = std::fmax(xmax, s.p[i].x);
        }
    }
    // The piece spans p.y and lies wholly to the right, so it must cross the ray wherever its root
    // is.
    if (p.x < xmin) return dir;
    if (p.x >= xmax) return 0;
    // The parameter where the piece reaches p.y, by Newton steps kept inside a shrinking
    // bracket (the piece is monotone in y, so the bracket always holds the one root).
    double a = t0, b = t1;
    // Starts as if y changed linearly along the piece; ya and yb differ here, so the division is
    // defined.
    double t = t0 + (t1 - t0) * (p.y - ya) / (yb - ya);
    for (int i = 0; i < 100; ++i) {
        Point q = eval(s, t);
        double f = q.y - p.y;
        if (f == 0.0) break;
        // Below p.y on a rising piece, or above it on a falling one, the root is still ahead, so
        // the lower bound moves up.
        if ((f < 0.0) == (dir > 0)) a = t;
        else b = t;
        double dy = deriv(s, t).y;
        double next = dy != 0.0 ? t - f / dy : 0.5 * (a + b);
        if (!(next > a && next < b)) next = 0.5 * (a + b);
        if (std::fabs(next - t) < 1e-15 || b - a < 1e-15) {
            t = next;
            break;
        }
        t = next;
    }
    double x = eval(s, t).x;
    // A crossing exactly at p.x does not count, in line with the `p.x >= xmax` test above.
    return x > p.x ? dir : 0;
}

}  // namespace

// Counts crossings of the ray going right from p: +1 where y increases along the segment, -1 where
// it decreases. Adding the results over a closed contour gives its winding number around p.
int winding(const PathSeg& s, Point p) {
    if (s.kind == PathSeg::Kind::Line) {
        Point a = s.p[0], b = s.p[1];
        if (a.y == b.y) return 0;
        int dir = b.y > a.y ? 1 : -1;
        if (!(p.y >= std::fmin(a.y, b.y) && p.y < std::fmax(a.y, b.y))) return 0;
        // For (0,0) to (10,10) and p = (2,5), x is 5, to the right of p, so the result is 1.
        double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        return x > p.x ? dir : 0;
    }
    int n = s.kind == PathSeg::Kind::Quad ? 3 : 4;
    double ymin = s.p[0].y, ymax = s.p[0].y, xmax = s.p[0].x;
    for (int i = 1; i < n; ++i) {
        ymin = std::fmin(ymin, s.p[i].y);
        ymax = std::fmax(ymax, s.p[i].y);
        xmax = std::fmax(xmax, s.p[i].x);
    }
    // The curve stays within the extent of its control points, so these tests reject distant
    // points without solving anything.
    if (p.y < ymin || p.y > ymax || p.x >= xmax) return 0;
    // Wholly to the right of p (with room for the rounding of points evaluated on the curve),
    // every monotone piece below counts its direction where it spans p.y, half-open: their sum
    // telescopes to the ends' sides of p.y alone.
    double xmin = s.p[0].x;
    for (int i = 1; i < n; ++i) xmin = xmin < s.p[i].x ? xmin : s.p[i].x;
    if (p.x < xmin - 1e-12 * (std::fabs(xmin) + std::fabs(xmax))) {
        const double y0 = s.p[0].y, y1 = s.p[n - 1].y;
        // With p.y = 5, ends at y = 0 and 10 give 1 - 0 = 1, the opposite direction gives -1, and
        // two ends on the same side cancel to 0.
        return (y0 <= p.y ? 1 : 0) - (y1 <= p.y ? 1 : 0);
    }
    // Split at the y extrema into monotone pieces.
    double ts[4];
    int nt = 0;
    ts[nt++] = 0.0;
    if (s.kind == PathSeg::Kind::Quad) {
        double dy = s.p[0].y - 2 * s.p[1].y + s.p[2].y;
        if (dy != 0.0) {
            double t = (s.p[0].y - s.p[1].y) / dy;
            if (t > 0.0 && t < 1.0) ts[nt++] = t;
        }
    } else {
        double ys[2];
        // The parameters come back ascending and strictly inside (0, 1), so `ts` stays sorted and
        // its four places suffice.
        int ny = coordinate_extrema(s.p[0].y, s.p[1].y, s.p[2].y, s.p[3].y, ys);
        for (int i = 0; i < ny; ++i) ts[nt++] = ys[i];
    }
    ts[nt++] = 1.0;
    int w = 0;
    Point prev = s.start();
    for (int i = 0; i + 1 < nt; ++i) {
        // Neighbouring pieces share the same computed point and the last one ends on the stored
        // end. The half-open tests on both sides of a joint thus see the same y and cannot skip or
        // double a crossing there.
        Point next = i + 2 == nt ? s.end() : eval(s, ts[i + 1]);
        w += monotone_winding(s, ts[i], ts[i + 1], prev, next, p);
        prev = next;
    }
    return w;
}

}  // namespace quillery::geom
