// Tangent, curvature, comb and jumps measured on small contours built by hand, with the
// thresholds of the jump test checked on both sides.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/curvature/curvature.h"
#include "model_test_util.h"

namespace quillery::curvature {
namespace {

using test::contour;
using test::curve;
using test::off;
using test::on;

model::Segment cubic(Point a, Point b, Point c, Point d) {
    model::Segment s;
    s.kind = model::Segment::Kind::Cubic;
    s.p0 = a;
    s.p1 = b;
    s.p2 = c;
    s.p3 = d;
    return s;
}

model::Segment line(Point a, Point b) {
    model::Segment s;
    s.p0 = a;
    s.p1 = b;
    return s;
}

// A counter-clockwise circle of radius 100 from four cubics.
model::Contour curvature_measures_circle() {
    const double h = 55.23;
    return contour({curve(100, 0), off(100, h), off(h, 100), curve(0, 100), off(-h, 100), off(-100, h),
                    curve(-100, 0), off(-100, -h), off(-h, -100), curve(0, -100), off(h, -100), off(100, -h)});
}

TEST(CurvatureMeasures, RetractedHandleIsMeasuredJustInside) {
    const model::Segment s = cubic({0, 0}, {0, 0}, {50, 100}, {100, 100});
    const Derivatives d = derivatives(s, 0.001);
    const Vec2 want = d.first * (1.0 / geom::length(d.first));
    const Vec2 got = tangent(s, 0.0);
    EXPECT_NEAR(got.x, want.x, 1e-12);
    EXPECT_NEAR(got.y, want.y, 1e-12);
    const double k = geom::cross(d.first, d.second) / std::pow(geom::length(d.first), 3);
    EXPECT_NEAR(curvature(s, 0.0), k, 1e-12);
}

TEST(CurvatureMeasures, DegenerateAndStraightSegments) {
    const model::Segment dot = cubic({5, 5}, {5, 5}, {5, 5}, {5, 5});
    EXPECT_EQ(tangent(dot, 0.3), (Vec2{1, 0}));
    EXPECT_EQ(curvature(dot, 0.3), 0.0);
    const model::Segment l = line({0, 0}, {30, 40});
    for (double t : {-1.0, 0.0, 0.4, 1.0, 2.0}) {
        const Vec2 tg = tangent(l, t);
        EXPECT_NEAR(tg.x, 0.6, 1e-12);
        EXPECT_NEAR(tg.y, 0.8, 1e-12);
        EXPECT_EQ(curvature(l, t), 0.0);
    }
}

TEST(CurvatureMeasures, SignFollowsTheTurningDirection) {
    model::Contour c = curvature_measures_circle();
    const std::vector<std::vector<CombSample>> ccw = comb(c, 8);
    c.reverse();
    const std::vector<std::vector<CombSample>> cw = comb(c, 8);
    ASSERT_EQ(ccw.size(), 4u);
    ASSERT_EQ(cw.size(), 4u);
    std::vector<double> a, b;
    for (const auto& seg : ccw)
        for (const CombSample& s : seg) a.push_back(s.k);
    for (const auto& seg : cw)
        for (const CombSample& s : seg) b.push_back(s.k);
    ASSERT_EQ(a.size(), b.size());
    for (double k : a) EXPECT_NEAR(k, 0.01, 0.0003);
    // The reversed contour visits the same points backwards: the same values, negated.
    std::vector<double> rb(b.rbegin(), b.rend());
    std::sort(a.begin(), a.end());
    for (double& k : rb) k = -k;
    std::sort(rb.begin(), rb.end());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], rb[i], 1e-12);
    // The normal of a counter-clockwise circle points at the centre.
    const CombSample& first = ccw[0][0];
    EXPECT_EQ(first.x, 100);
    EXPECT_NEAR(first.nx, -1, 1e-12);
    EXPECT_NEAR(first.ny, 0, 1e-12);
}

TEST(CurvatureMeasures, CombSampleCounts) {
    for (std::size_t n : {0u, 1u, 2u}) {
        const auto teeth = comb(curvature_measures_circle(), n);
        ASSERT_EQ(teeth.size(), 4u);
        for (const auto& seg : teeth) EXPECT_EQ(seg.size(), 3u) << n;
        EXPECT_NEAR(teeth[0][1].x, 100 * std::cos(M_PI / 4), 0.3);
    }
    EXPECT_EQ(comb(curvature_measures_circle(), 24)[0].size(), 25u);
    EXPECT_TRUE(comb(test::square(0, 0, 100), 24).empty());
}

// An open contour: a line from (−100, 0) to (0, 0), then a cubic leaving along +x whose
// curvature at its start is y2 / 15000.
model::Contour line_into_curve(double y2) {
    return contour({on(-100, 0), on(0, 0), off(100, 0), off(200, y2), curve(300, 100)}, false);
}

// Two cubics meeting tangentially at (0, 0) heading along +x, with curvatures y1/15000 before
// and y2/15000 after the join.
model::Contour two_curves(double y1, double y2) {
    return contour({curve(-300, 150), off(-200, y1), off(-100, 0), curve(0, 0), off(100, 0), off(200, y2),
                    curve(300, 300)},
                   false);
}

TEST(CurvatureMeasures, JumpThresholds) {
    struct Case {
        const char* name;
        model::Contour c;
        bool jump;
        bool line;
    };
    const std::vector<Case> cases{
        {"line into curve of curvature 0.001", line_into_curve(15), true, true},
        {"ratio 0.24 stays quiet", two_curves(150, 114), false, false},
        {"ratio 0.26 is a jump", two_curves(150, 111), true, false},
        {"both sides nearly straight", two_curves(5, 0.5), false, false},
        {"inflection with equal magnitudes", two_curves(150, -150), true, false},
    };
    for (const Case& cs : cases) {
        const std::vector<CurvatureJump> js = contour_jumps(cs.c, 7);
        // The two ends of an open contour never yield a jump.
        for (const CurvatureJump& j : js) EXPECT_TRUE(j.node != 0 && j.node + 1 != cs.c.nodes.size()) << cs.name;
        ASSERT_EQ(js.size(), cs.jump ? 1u : 0u) << cs.name;
        if (!cs.jump) continue;
        EXPECT_EQ(js[0].contour, 7u) << cs.name;
        EXPECT_EQ(js[0].x, 0) << cs.name;
        EXPECT_EQ(js[0].line, cs.line) << cs.name;
    }
    const CurvatureJump j = contour_jumps(line_into_curve(15), 0)[0];
    EXPECT_EQ(j.k_in, 0);
    EXPECT_NEAR(j.k_out, 0.001, 1e-12);
}

TEST(CurvatureMeasures, CornersNeverJump) {
    // Two curves meeting at a right angle with very different curvatures.
    const model::Contour c = contour({curve(-300, 150), off(-200, 150), off(-100, 0), curve(0, 0), off(0, 100),
                                      off(5, 200), curve(300, 300)},
                                     false);
    EXPECT_TRUE(contour_jumps(c, 0).empty());
    // Layer-wide: contour after contour, with their indices.
    model::Layer layer;
    layer.contours = {curvature_measures_circle(), two_curves(150, 100), c, two_curves(150, 50)};
    const std::vector<CurvatureJump> all = jumps(layer);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].contour, 1u);
    EXPECT_EQ(all[1].contour, 3u);
}

}  // namespace
}  // namespace quillery::curvature
