// Cubic curves to quadratic splines. Each cubic is cut into n equal pieces in t; each piece is
// replaced by one quadratic whose control point lies between the pieces' extrapolated control
// points, so that consecutive quadratics meet smoothly at implied on-curve points. The error is
// measured as the distance between the cubic and the quadratic raised to a cubic, checked by
// subdivision of their difference.
#include <cmath>

#include "core/compile/compile.h"

namespace quillery::compile {

namespace {

using geom::Point;

constexpr int MAX_PIECES = 100;

double norm(Point p) { return std::hypot(p.x, p.y); }

// Whether the cubic (p0..p3), a difference of two curves, stays within the tolerance of 0.
bool fits_inside(Point p0, Point p1, Point p2, Point p3, double tolerance, int depth = 0) {
    if (norm(p2) <= tolerance && norm(p1) <= tolerance) return true;
    Point mid = (p0 + 3.0 * (p1 + p2) + p3) * 0.125;
    if (!(norm(mid) <= tolerance)) return false;
    // Degenerate input (huge or non-finite values) must not recurse without end.
    if (depth > 40) return false;
    Point deriv3 = (p3 + p2 - p1 - p0) * 0.125;
    return fits_inside(p0, (p0 + p1) * 0.5, mid - deriv3, mid, tolerance, depth + 1) &&
           fits_inside(mid, mid + deriv3, (p2 + p3) * 0.5, p3, tolerance, depth + 1);
}

// The intersection of the lines a→b and c→d, none when they are parallel.
std::optional<Point> intersect(Point a, Point b, Point c, Point d) {
    Point ab = b - a;
    Point cd = d - c;
    Point p{-ab.y, ab.x};
    double den = geom::dot(p, cd);
    if (den == 0.0) return std::nullopt;
    double h = geom::dot(p, a - c) / den;
    if (!std::isfinite(h)) return std::nullopt;
    return c + cd * h;
}

std::optional<std::vector<Point>> single_quadratic(const Cubic& c, double tolerance) {
    auto q1 = intersect(c[0], c[1], c[2], c[3]);
    if (!q1) return std::nullopt;
    Point c1 = c[0] + (*q1 - c[0]) * (2.0 / 3.0);
    Point c2 = c[3] + (*q1 - c[3]) * (2.0 / 3.0);
    if (!fits_inside({0, 0}, c1 - c[1], c2 - c[2], {0, 0}, tolerance)) return std::nullopt;
    return std::vector<Point>{c[0], *q1, c[3]};
}

// The cubic's n pieces of equal length in t. The arithmetic is fontmake's converter's, term for
// term and in its order (halves and thirds written out, dividing by 3 where it divides), so that
// a coordinate exactly on a half unit stays there and is rounded as fontmake's is.
Point over(Point p, double d) { return {p.x / d, p.y / d}; }

std::array<Cubic, 2> halves(const Cubic& c) {
    const Point mid = (c[0] + 3.0 * (c[1] + c[2]) + c[3]) * 0.125;
    const Point deriv3 = (c[3] + c[2] - c[1] - c[0]) * 0.125;
    return {Cubic{c[0], (c[0] + c[1]) * 0.5, mid - deriv3, mid}, Cubic{mid, mid + deriv3, (c[2] + c[3]) * 0.5, c[3]}};
}

std::array<Cubic, 3> thirds(const Cubic& c) {
    const double by27 = 1.0 / 27.0;
    const Point mid1 = (8.0 * c[0] + 12.0 * c[1] + 6.0 * c[2] + c[3]) * by27;
    const Point deriv1 = (c[3] + 3.0 * c[2] - 4.0 * c[0]) * by27;
    const Point mid2 = (c[0] + 6.0 * c[1] + 12.0 * c[2] + 8.0 * c[3]) * by27;
    const Point deriv2 = (4.0 * c[3] - 3.0 * c[1] - c[0]) * by27;
    return {Cubic{c[0], over(2.0 * c[0] + c[1], 3.0), mid1 - deriv1, mid1}, Cubic{mid1, mid1 + deriv1, mid2 - deriv2, mid2},
            Cubic{mid2, mid2 + deriv2, over(c[2] + 2.0 * c[3], 3.0), c[3]}};
}

std::vector<Cubic> pieces(const Cubic& c, int n) {
    if (n == 2) {
        const auto h = halves(c);
        return {h.begin(), h.end()};
    }
    if (n == 3) {
        const auto t = thirds(c);
        return {t.begin(), t.end()};
    }
    if (n == 4 || n == 6) {
        std::vector<Cubic> out;
        for (const Cubic& half : halves(c)) {
            if (n == 4) {
                const auto h = halves(half);
                out.insert(out.end(), h.begin(), h.end());
            } else {
                const auto t = thirds(half);
                out.insert(out.end(), t.begin(), t.end());
            }
        }
        return out;
    }
    // The polynomial form, each piece's coefficients from it.
    const Point cc = (c[1] - c[0]) * 3.0;
    const Point b = (c[2] - c[1]) * 3.0 - cc;
    const Point d = c[0];
    const Point a = c[3] - d - cc - b;
    const double dt = 1.0 / n;
    const double dt2 = dt * dt;
    const double dt3 = dt * dt2;
    std::vector<Cubic> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t1 = i * dt;
        const double t1_2 = t1 * t1;
        const Point a1 = a * dt3;
        const Point b1 = (3.0 * a * t1 + b) * dt2;
        const Point c1 = (2.0 * b * t1 + cc + 3.0 * a * t1_2) * dt;
        const Point d1 = a * t1 * t1_2 + b * t1_2 + cc * t1 + d;
        const Point p1 = over(c1, 3.0) + d1;
        const Point p2 = over(b1 + c1, 3.0) + p1;
        const Point p3 = a1 + d1 + c1 + b1;
        out.push_back({d1, p1, p2, p3});
    }
    return out;
}

Point approx_control(double t, const Cubic& c) {
    Point p1 = c[0] + (c[1] - c[0]) * 1.5;
    Point p2 = c[3] + (c[2] - c[3]) * 1.5;
    return p1 + (p2 - p1) * t;
}

std::optional<std::vector<Point>> spline(const Cubic& cubic, int n, double tolerance) {
    if (n == 1) return single_quadratic(cubic, tolerance);
    std::vector<Point> out;
    out.reserve(static_cast<std::size_t>(n) + 2);
    const std::vector<Cubic> split = pieces(cubic, n);
    Cubic next = split[0];
    Point next_q1 = approx_control(0.0, next);
    Point q2 = cubic[0];
    Point d1{0, 0};
    out.push_back(cubic[0]);
    out.push_back(next_q1);
    for (int i = 1; i <= n; ++i) {
        Cubic cur = next;
        Point q0 = q2;
        Point q1 = next_q1;
        if (i < n) {
            next = split[static_cast<std::size_t>(i)];
            next_q1 = approx_control(static_cast<double>(i) / (n - 1), next);
            out.push_back(next_q1);
            q2 = (q1 + next_q1) * 0.5;
        } else {
            q2 = cur[3];
        }
        Point d0 = d1;
        d1 = q2 - cur[3];
        if (!(norm(d1) <= tolerance) ||
            !fits_inside(d0, q0 + (q1 - q0) * (2.0 / 3.0) - cur[1], q2 + (q1 - q2) * (2.0 / 3.0) - cur[2], d1,
                         tolerance))
            return std::nullopt;
    }
    out.push_back(cubic[3]);
    return out;
}

}  // namespace

std::optional<std::vector<std::vector<Point>>> curves_to_quadratic(std::span<const Cubic> curves, double max_error) {
    std::vector<std::vector<Point>> out(curves.size());
    if (curves.empty()) return out;
    // Raise the piece count until every master fits with the same count; a master that fitted
    // with fewer pieces is converted again with the final count.
    std::size_t i = 0, last = 0;
    int n = 1;
    while (true) {
        auto s = spline(curves[i], n, max_error);
        if (!s) {
            if (n == MAX_PIECES) return std::nullopt;
            ++n;
            last = i;
            continue;
        }
        out[i] = std::move(*s);
        i = (i + 1) % curves.size();
        if (i == last) return out;
    }
}

}  // namespace quillery::compile
