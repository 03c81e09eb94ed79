// Curve to line, balance and node sliding: the join shapes that are touched, left or skipped,
// and the drawing kept by a slide.
#include <cmath>
#include <numbers>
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

// A line from (−100, 0) to J = (0, 0), then a cubic J, H1, H2, (100, 100).
model::Contour line_then_curve(Point h1, Point h2) {
    // Node indices the tests rely on: 0 is the far end of the line, 1 is J, 2 is H1, 3 is H2 and 4
    // is the curve's end Q. The contour is open, so J is the only place where the line meets the
    // cubic.
    return contour({on(-100, 0), on(0, 0), off(h1.x, h1.y), off(h2.x, h2.y), curve(100, 100)}, false);
}

model::Layer layer_of(model::Contour c) {
    model::Layer l;
    l.contours.push_back(std::move(c));
    return l;
}

// Curvature at the node's end of an adjoining cubic, read at t = 0 when the cubic leaves the node
// and at t = 1 when it arrives. Lines are passed over, so at a line-to-curve join the value comes
// from the curve side in either direction. If no cubic touches the node the result is NAN, which
// fails any EXPECT_NEAR.
double start_curvature(const model::Contour& c, std::size_t node) {
    for (const model::Segment& s : c.segments())
        if (s.start == node && s.kind == model::Segment::Kind::Cubic) return curvature(s, 0.0);
        else if (s.end == node && s.kind == model::Segment::Kind::Cubic) return curvature(s, 1.0);
    return NAN;
}

TEST(CurvatureCurveToLine, Joins) {
    struct Case {
        const char* name;
        model::Contour c;
        CurveToLineCount want;
        double near_len;  // expected near handle length when smoothed
    };
    // With H2 = (80, 30) the far handle line from Q meets y = 0 at s = 100 − 20/0.7 ≈ 71.43.
    const double s = 100 - 20 * (100.0 / 70.0);
    // With s ≈ 71.43 the expected near lengths are 40 when kept, 0.4·s ≈ 28.57 for a retracted
    // handle and 0.6·s ≈ 42.86 for one reaching beyond s. For H2 = (95, 80) the far handle drops
    // 20 of the 100 units down to y = 0, so it would have to grow 100/20 = 5 times; that join is
    // counted in the second field and left alone. Corners and joins already in line count in
    // neither field.
    std::vector<Case> cases{
        {"near handle kept", line_then_curve({40, 0}, {80, 30}), {1, 0}, 40},
        {"retracted near handle", line_then_curve({0, 0}, {80, 30}), {1, 0}, 0.4 * s},
        {"near handle past the meeting point", line_then_curve({90, 0}, {80, 30}), {1, 0}, 0.6 * s},
        {"far handle would grow five times", line_then_curve({40, 0}, {95, 80}), {0, 1}, 0},
        {"corner", line_then_curve({40, 10}, {80, 30}), {0, 0}, 0},
        {"far handle already on the line", line_then_curve({40, 0}, {80, 0.0005}), {0, 0}, 0},
    };
    // The same joins traced the other way: the line now follows the curve.
    const std::size_t forward = cases.size();
    // The bound was taken before the loop because the vector grows inside it. Each case is copied
    // first, so reversing leaves the forward one as it was.
    for (std::size_t i = 0; i < forward; ++i) {
        Case r = cases[i];
        r.c.reverse();
        cases.push_back(r);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& cs = cases[i];
        const std::string name = std::string(cs.name) + (i >= forward ? " (reversed)" : "");
        model::Layer l = layer_of(cs.c);
        EXPECT_EQ(curve_to_line(l, {}), cs.want) << name;
        // Joins that are not smoothed must leave the contour exactly equal to the input, even when
        // they are counted in the second field.
        if (cs.want.smoothed == 0) {
            EXPECT_EQ(l.contours[0], cs.c) << name;
            continue;
        }
        const model::Contour& c = l.contours[0];
        // Reversing five nodes maps index i to 4 − i: J moves from 1 to 3 and H2 from 3 to 1,
        // while H1 is the middle node and stays at 2.
        const std::size_t j = i >= forward ? 3 : 1;
        const std::size_t h1 = i >= forward ? 2 : 2;
        const std::size_t h2 = i >= forward ? 1 : 3;
        EXPECT_NEAR(c.nodes[h2].x, s, 1e-9) << name;
        EXPECT_NEAR(c.nodes[h2].y, 0, 1e-9) << name;
        EXPECT_NEAR(c.nodes[h1].x, cs.near_len, 1e-9) << name;
        EXPECT_NEAR(c.nodes[h1].y, 0, 1e-9) << name;
        // With J, H1 and H2 all on y = 0 the cross product of the first two handle legs vanishes,
        // so the curve leaves the line with zero curvature.
        EXPECT_NEAR(start_curvature(c, j), 0, 1e-12) << name;
    }
}

TEST(CurvatureCurveToLine, SelectionLimitsTheJoins) {
    model::Layer l = layer_of(line_then_curve({40, 0}, {80, 30}));
    const model::Layer before = l;
    // Selection entries are pairs of contour and node index. Selecting the line's far end and the
    // near handle does not select the join; only node 1, J itself, does.
    EXPECT_EQ(curve_to_line(l, {{0, 0}, {0, 2}}), (CurveToLineCount{}));
    EXPECT_EQ(l, before);
    EXPECT_EQ(curve_to_line(l, {{0, 1}}), (CurveToLineCount{1, 0}));
}

// Each ratio is a handle's length as a share of the distance from its end to T, here 100 on both
// sides. Ratios 0.4 and 0.6 put the handles at (0, 40) and (40, 100).
model::Contour tunni_seg(double r1, double r2) {
    // p0 = (0, 0), p3 = (100, 100), T = (0, 100).
    return contour({on(0, 0), off(0, 100 * r1), off(100 - 100 * r2, 100), curve(100, 100)}, false);
}

TEST(CurvatureBalance, Segments) {
    struct Case {
        const char* name;
        double r1, r2;
        NodeSelection sel;
        std::size_t want;
    };
    // Balancing sets both ratios to their mean, so 0.4 and 0.6 become 0.5 each. A difference of
    // 0.004 is too small to be changed or counted, and one selected handle is enough to include
    // the segment.
    const std::vector<Case> cases{
        {"0.4 and 0.6", 0.4, 0.6, {}, 1},
        {"0.500 and 0.504", 0.5, 0.504, {}, 0},
        {"one handle selected", 0.4, 0.6, {{0, 2}}, 1},
        {"other contour selected", 0.4, 0.6, {{1, 2}}, 0},
    };
    for (const Case& cs : cases) {
        model::Layer l = layer_of(tunni_seg(cs.r1, cs.r2));
        EXPECT_EQ(balance(l, cs.sel), cs.want) << cs.name;
        const auto r = tunni_ratios(l.contours[0], 0);
        ASSERT_TRUE(r) << cs.name;
        if (cs.want) {
            EXPECT_NEAR(r->r1, (cs.r1 + cs.r2) / 2, 1e-12) << cs.name;
            EXPECT_NEAR(r->r2, (cs.r1 + cs.r2) / 2, 1e-12) << cs.name;
        } else {
            EXPECT_EQ(l.contours[0], tunni_seg(cs.r1, cs.r2)) << cs.name;
        }
    }
}

// On-curve nodes sit at indices 0, 3, 6 and 9, and the last cubic wraps from 9 back to 0. The
// slide tests use node 3, at the top, with neighbours 0 and 6.
model::Contour circle(double r = 100) {
    const double h = 0.5523 * r;
    return contour({curve(r, 0), off(r, h), off(h, r), curve(0, r), off(-h, r), off(-r, h), curve(-r, 0),
                    off(-r, -h), off(-h, -r), curve(0, -r), off(h, -r), off(r, -h)});
}

// Largest distance of the contour's drawing from the circle of radius r round the origin.
double off_circle(const model::Contour& c, double r) {
    // Samples 33 points per segment and takes the absolute error, so straying inside the circle
    // counts as much as straying outside.
    double worst = 0;
    for (const geom::PathSeg& s : geom::segments(c.path()))
        for (int i = 0; i <= 32; ++i) worst = std::fmax(worst, std::fabs(geom::length(geom::eval(s, i / 32.0)) - r));
    return worst;
}

TEST(CurvatureSlide, KeepsTheDrawing) {
    for (double d : {30.0, -45.0, 1e6, -1e6}) {
        model::Contour c = circle();
        ASSERT_TRUE(slide_node(c, 3, d)) << d;
        // The node stays on the circle and the drawing stays within the cubic circle's own error.
        EXPECT_NEAR(geom::length(c.nodes[3].pos()), 100, 0.05) << d;
        // One cubic then spans up to 171°, which a cubic follows only to about 1 %.
        EXPECT_LT(off_circle(c, 100), std::fabs(d) > 100 ? 1.5 : 0.6) << d;
        EXPECT_EQ(c.nodes[3].kind, model::NodeKind::Curve);
        // Neighbouring on-curve nodes never move.
        EXPECT_EQ(c.nodes[0].pos(), (Point{100, 0}));
        EXPECT_EQ(c.nodes[6].pos(), (Point{-100, 0}));
    }
    // A huge slide stops at nine tenths of the quarter: the node's angle is 90° + 0.9·90°.
    model::Contour c = circle();
    // A positive distance moves the node along the contour's direction, here from 90° towards node
    // 6 at 180°.
    ASSERT_TRUE(slide_node(c, 3, 1e6));
    const double angle = std::atan2(c.nodes[3].y, c.nodes[3].x) * 180 / std::numbers::pi;
    EXPECT_NEAR(angle, 171, 0.5);
}

TEST(CurvatureSlide, RefusedShapes) {
    model::Contour corner = circle();
    corner.nodes[4] = off(-55.23, 140);  // outgoing handle turned up: a corner at node 3
    model::Contour next_to_line = contour({on(100, 0), on(0, 100), off(-55, 100), off(-100, 55), curve(-100, 0)});
    // The tangents at node 2 are both horizontal, so the join is smooth and the quadratic arriving
    // from node 0 is what rules the slide out.
    model::Contour next_to_quad =
        contour({curve(100, 0), off(100, 100), curve(0, 100), off(-55, 100), off(-100, 55), curve(-100, 0)});
    // One on-curve node and two handles: the same cubic both leaves and reaches node 0, so there
    // is no separate neighbour on either side.
    model::Contour single = contour({curve(0, 0), off(100, 100), off(-100, 100)});
    struct Case {
        const char* name;
        model::Contour c;
        std::size_t node;
        double d;
    };
    const std::vector<Case> cases{
        {"zero distance", circle(), 3, 0.0},
        {"not a number", circle(), 3, NAN},
        {"off-curve node", circle(), 4, 10},
        {"past the contour", circle(), 40, 10},
        {"corner", corner, 3, 10},
        {"next to a line", next_to_line, 1, 10},
        {"next to a quadratic", next_to_quad, 2, 10},
        {"single cubic returning to its node", single, 0, 10},
    };
    for (const Case& cs : cases) {
        model::Contour c = cs.c;
        // A refusal has to return false and also leave every node as it was, which the comparison
        // with the untouched case checks.
        EXPECT_FALSE(slide_node(c, cs.node, cs.d)) << cs.name;
        EXPECT_EQ(c, cs.c) << cs.name;
    }
}

TEST(CurvatureSlide, TwoCubicClosedContour) {
    const model::Contour lens = contour({curve(0, 0), off(0, 55), off(45, 100), curve(100, 100), off(155, 100),
                                         off(200, 55), curve(200, 0), off(200, -55), off(155, -100),
                                         curve(100, -100), off(45, -100), off(0, -55)});
    // Both cubics run between nodes 0 and 3, so the previous and the next on-curve neighbour are
    // the same node. This must still slide, unlike the single cubic that returns to its own node.
    model::Contour two = contour({curve(-100, 0), off(-100, 138), off(100, 138), curve(100, 0), off(100, -138),
                                  off(-100, -138)});
    for (std::size_t node : {0u, 3u}) {
        model::Contour c = two;
        EXPECT_TRUE(slide_node(c, node, 20)) << node;
    }
    model::Contour l = lens;
    EXPECT_TRUE(slide_node(l, 3, -20));
}

}  // namespace
}  // namespace quillery::curvature
