// The constrained cubic fit: its ends and end directions are fixed, so every check is on the
// handle lengths it chooses and on how close the curve comes to the points it was given.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "core/curvature/curvature.h"

namespace quillery::curvature {
namespace {

using geom::CubicBez;
using geom::Point;

double worst_distance(const CubicBez& c, const std::vector<Point>& pts) {
    double worst = 0;
    for (Point p : pts) worst = std::fmax(worst, std::sqrt(geom::nearest(c, p, 1e-9).distance_sq));
    return worst;
}

TEST(CurvatureFit, TwoPointsGiveThirdOfChordHandles) {
    const std::vector<Point> pts{{0, 0}, {90, 0}};
    const CubicBez c = fit_cubic_tangents(pts, {0, 1}, {0, -1});
    EXPECT_EQ(c.p0, (Point{0, 0}));
    EXPECT_EQ(c.p3, (Point{90, 0}));
    EXPECT_NEAR(c.p1.x, 0, 1e-12);
    EXPECT_NEAR(c.p1.y, 30, 1e-12);
    EXPECT_NEAR(c.p2.x, 90, 1e-12);
    EXPECT_NEAR(c.p2.y, 30, 1e-12);
}

TEST(CurvatureFit, RecoversTheCubicItSampled) {
    // Unit tangents of the original at both ends: the points lie on a cubic of the family the fit
    // searches, and four rounds of fitting and re-parameterising come close to it.
    const CubicBez orig{{0, 0}, {0, 120}, {60, 200}, {200, 200}};
    std::vector<Point> pts;
    for (int i = 0; i <= 20; ++i) pts.push_back(geom::eval(orig, i / 20.0));
    const Point t0{0, 1};
    const Point t1{1, 0};
    const CubicBez c = fit_cubic_tangents(pts, t0, t1);
    EXPECT_NEAR(geom::distance(c.p1, c.p0), 120, 12);
    EXPECT_NEAR(geom::distance(c.p3, c.p2), 140, 14);
    EXPECT_LT(worst_distance(c, pts), 0.5);
    // Better than the starting guess of a third of the chord.
    const double chord = geom::distance(orig.p0, orig.p3);
    const CubicBez third{orig.p0, orig.p0 + chord / 3 * t0, orig.p3 - chord / 3 * t1, orig.p3};
    EXPECT_LT(worst_distance(c, pts), worst_distance(third, pts) / 4);
}

TEST(CurvatureFit, QuarterCircleStaysClose) {
    const double r = 500;
    std::vector<Point> pts;
    for (int i = 0; i <= 30; ++i) {
        const double a = std::numbers::pi / 2 * i / 30.0;
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    const CubicBez c = fit_cubic_tangents(pts, {0, 1}, {-1, 0});
    // The best cubic quarter circle strays by about 0.03 % of the radius.
    EXPECT_LT(worst_distance(c, pts), 0.002 * r);
    EXPECT_NEAR(geom::distance(c.p0, c.p1), 0.5523 * r, 0.01 * r);
}

TEST(CurvatureFit, DegenerateInputsStayFinite) {
    struct Case {
        const char* name;
        std::vector<Point> pts;
        Point t0, t1;
    };
    const std::vector<Case> cases{
        {"one point", {{5, 5}}, {1, 0}, {1, 0}},
        {"all points equal", {{5, 5}, {5, 5}, {5, 5}}, {1, 0}, {0, 1}},
        {"parallel tangents on a straight run", {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, {1, 0}, {1, 0}},
        {"tangents pointing away", {{0, 0}, {10, 5}, {20, 0}}, {-1, 0}, {-1, 0}},
    };
    for (const Case& cs : cases) {
        const CubicBez c = fit_cubic_tangents(cs.pts, cs.t0, cs.t1);
        for (Point p : {c.p0, c.p1, c.p2, c.p3}) EXPECT_TRUE(geom::is_finite(p)) << cs.name;
        EXPECT_EQ(c.p0, cs.pts.front()) << cs.name;
        EXPECT_EQ(c.p3, cs.pts.back()) << cs.name;
        // Handles always point along the given directions, never against them.
        EXPECT_GE(geom::dot(c.p1 - c.p0, cs.t0), 0) << cs.name;
        EXPECT_GE(geom::dot(c.p3 - c.p2, cs.t1), 0) << cs.name;
    }
}

TEST(CurvatureFit, RejectsTooShortHandlesAndKeepsTheThird) {
    // A tiny bump around a long chord: least squares would want near-zero or negative handles;
    // the fit keeps a third of the chord then.
    const std::vector<Point> pts{{0, 0}, {50, -10}, {100, 0}};
    const CubicBez c = fit_cubic_tangents(pts, {0, 1}, {0, -1});
    EXPECT_NEAR(c.p1.y, 100.0 / 3.0, 1e-9);
    EXPECT_NEAR(c.p2.y, 100.0 / 3.0, 1e-9);
}

}  // namespace
}  // namespace quillery::curvature
