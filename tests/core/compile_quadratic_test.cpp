// Cubic to quadratic conversion: every spline stays within the tolerance of its cubic, and the
// splines of several masters keep the same number of points.
#include <gtest/gtest.h>

#include <cmath>

#include "core/compile/compile.h"

namespace quillery {
namespace {

using geom::Point;

Point cubic_at(const compile::Cubic& c, double t) {
    double u = 1 - t;
    return c[0] * (u * u * u) + c[1] * (3 * u * u * t) + c[2] * (3 * u * t * t) + c[3] * (t * t * t);
}

// The spline's points with the implied on-curve points between consecutive off-curve points.
std::vector<Point> spline_samples(const std::vector<Point>& s, int per_piece) {
    std::vector<Point> out;
    Point start = s[0];
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        Point ctrl = s[i];
        Point end = i + 2 < s.size() ? (s[i] + s[i + 1]) * 0.5 : s.back();
        for (int k = 0; k <= per_piece; ++k) {
            double t = static_cast<double>(k) / per_piece, u = 1 - t;
            out.push_back(start * (u * u) + ctrl * (2 * u * t) + end * (t * t));
        }
        start = end;
    }
    return out;
}

double distance_to(const std::vector<Point>& poly, Point p) {
    double best = INFINITY;
    for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
        Point a = poly[i], b = poly[i + 1], ab = b - a;
        double len = geom::dot(ab, ab);
        double t = len > 0 ? std::clamp(geom::dot(p - a, ab) / len, 0.0, 1.0) : 0.0;
        best = std::min(best, geom::distance(p, a + ab * t));
    }
    return best;
}

// Largest distance both ways between the cubic and the spline, sampled densely.
double deviation(const compile::Cubic& c, const std::vector<Point>& s) {
    std::vector<Point> cubic;
    for (int k = 0; k <= 4000; ++k) cubic.push_back(cubic_at(c, k / 4000.0));
    auto quad = spline_samples(s, 400);
    double worst = 0;
    for (Point p : cubic) worst = std::max(worst, distance_to(quad, p));
    for (std::size_t i = 0; i < quad.size(); i += 7) worst = std::max(worst, distance_to(cubic, quad[i]));
    return worst;
}

TEST(CompileQuadratic, EveryShapeStaysWithinTheTolerance) {
    const double k = 0.5522847498 * 500;
    struct Case {
        const char* name;
        compile::Cubic cubic;
        std::size_t max_points;  // a bound that a sensible conversion keeps below
    };
    const Case cases[] = {
        {"quarter circle", {{{500, 0}, {500, k}, {k, 500}, {0, 500}}}, 6},
        {"S-curve", {{{0, 0}, {600, 0}, {-100, 700}, {500, 700}}}, 12},
        {"collinear handles", {{{0, 0}, {100, 100}, {200, 200}, {300, 300}}}, 4},
        {"zero-length handles", {{{0, 0}, {0, 0}, {400, 300}, {400, 300}}}, 12},
        {"one zero-length handle", {{{0, 0}, {0, 0}, {300, 400}, {400, 0}}}, 10},
        {"cusp", {{{0, 0}, {400, 400}, {0, 400}, {400, 0}}}, 20},
        {"long flat curve", {{{0, 0}, {3000, 6}, {7000, -6}, {10000, 0}}}, 12},
        {"tiny curve", {{{10, 10}, {10.2, 10.5}, {10.4, 10.5}, {10.6, 10}}}, 4},
    };
    for (const auto& c : cases) {
        auto r = compile::curves_to_quadratic(std::span<const compile::Cubic>(&c.cubic, 1), 1.0);
        ASSERT_TRUE(r.has_value()) << c.name;
        const auto& s = r->front();
        EXPECT_EQ(s.front(), c.cubic[0]) << c.name;
        EXPECT_EQ(s.back(), c.cubic[3]) << c.name;
        EXPECT_LE(s.size(), c.max_points) << c.name;
        EXPECT_LE(deviation(c.cubic, s), 1.0 + 1e-6) << c.name;
    }
}

TEST(CompileQuadratic, MastersShareOnePieceCount) {
    // A light master converts with one quadratic, a bold one with its wilder curve needs more:
    // both come back with the bold master's count, each within tolerance.
    const compile::Cubic masters[] = {{{{0, 0}, {100, 100}, {200, 100}, {300, 0}}},
                                      {{{0, 0}, {700, 300}, {-300, 600}, {500, 700}}}};
    auto r = compile::curves_to_quadratic(masters, 1.0);
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->size(), 2u);
    EXPECT_GT((*r)[1].size(), 3u);
    EXPECT_EQ((*r)[0].size(), (*r)[1].size());
    for (int i = 0; i < 2; ++i) EXPECT_LE(deviation(masters[i], (*r)[static_cast<std::size_t>(i)]), 1.0 + 1e-6) << i;
}

TEST(CompileQuadratic, NonFiniteCurvesFindNoSpline) {
    const compile::Cubic bad[] = {{{{0, 0}, {NAN, 0}, {1, 1}, {2, 0}}}, {{{0, 0}, {1e300, -1e300}, {-1e300, 1e300}, {2, 0}}}};
    for (const auto& c : bad) EXPECT_FALSE(compile::curves_to_quadratic(std::span<const compile::Cubic>(&c, 1), 1.0).has_value());
}

}  // namespace
}  // namespace quillery
