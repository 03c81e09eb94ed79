// Tunni points, ratios and handle dragging on the quarter-circle-like segment of the examples,
// with the shapes that have no Tunni point.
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

// Nodes 0 and 3 are the ends and 1 and 2 the handles. With h1 on x = 0 and h2 on y = 100 the
// handle lines cross at T = (0, 100), 100 away from both ends.
model::Contour seg(Point h1, Point h2, bool closed = false) {
    return contour({on(0, 0), off(h1.x, h1.y), off(h2.x, h2.y), curve(100, 100)}, closed);
}

void expect_point(Point got, Point want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

TEST(CurvatureTunni, RatiosAndHandle) {
    const model::Contour c = seg({0, 50}, {50, 100});
    const auto r = tunni_ratios(c, 0);
    ASSERT_TRUE(r);
    expect_point(r->t, {0, 100}, "T");
    EXPECT_NEAR(r->r1, 0.5, 1e-12);
    EXPECT_NEAR(r->r2, 0.5, 1e-12);
    // For these handles the result is the midpoint between (0, 50) and (50, 100).
    expect_point(*tunni_handle(c, 0), {25, 75}, "handle");
}

TEST(CurvatureTunni, Dragging) {
    struct Case {
        const char* name;
        Point h1, h2;
        Point pointer;
        double r1, r2;
    };
    // The axis runs from M = (50, 50) to T = (0, 100); t = 0.6 lies at (20, 80).
    const std::vector<Case> cases{
        {"both to 0.75", {0, 50}, {50, 100}, {12.5, 87.5}, 0.75, 0.75},
        {"difference kept", {0, 30}, {30, 100}, {20, 80}, 0.4, 0.8},
        {"far beyond T", {0, 50}, {50, 100}, {-500, 600}, 1.5, 1.5},
        {"past M", {0, 50}, {50, 100}, {400, -300}, 0.02, 0.02},
    };
    for (const Case& cs : cases) {
        model::Contour c = seg(cs.h1, cs.h2);
        ASSERT_TRUE(drag_tunni(c, 0, cs.pointer.x, cs.pointer.y)) << cs.name;
        const auto r = tunni_ratios(c, 0);
        ASSERT_TRUE(r) << cs.name;
        EXPECT_NEAR(r->r1, cs.r1, 1e-9) << cs.name;
        EXPECT_NEAR(r->r2, cs.r2, 1e-9) << cs.name;
        EXPECT_EQ(c.nodes[0].pos(), (Point{0, 0})) << cs.name;
        EXPECT_EQ(c.nodes[3].pos(), (Point{100, 100})) << cs.name;
    }
    model::Contour c = seg({0, 50}, {50, 100});
    ASSERT_TRUE(drag_tunni(c, 0, 12.5, 87.5));
    // A ratio of 0.75 puts each handle 75 units from its own end: up from (0, 0) and left from
    // (100, 100).
    expect_point(c.nodes[1].pos(), {0, 75}, "first handle");
    expect_point(c.nodes[2].pos(), {25, 100}, "second handle");
}

TEST(CurvatureTunni, ShapesWithoutTunniPoint) {
    struct Case {
        const char* name;
        model::Contour c;
        std::size_t a;
    };
    // T must lie ahead of both handles. In the second case the lines do cross at (0, 100), but the
    // first handle points down, away from it. A retracted handle has no direction, and lines and
    // quadratics lack the two handles needed.
    const std::vector<Case> cases{
        {"parallel handles", seg({0, 50}, {100, 50}), 0},
        {"lines meet behind the start", seg({0, -50}, {50, 100}), 0},
        {"retracted handle", seg({0, 0}, {50, 100}), 0},
        {"quadratic", contour({on(0, 0), off(0, 100), curve(100, 100)}, false), 0},
        {"line", contour({on(0, 0), on(100, 100)}, false), 0},
        {"open contour: last node starts nothing", seg({0, 50}, {50, 100}), 3},
        {"index past the contour", seg({0, 50}, {50, 100}), 9},
    };
    for (const Case& cs : cases) {
        EXPECT_FALSE(tunni_ratios(cs.c, cs.a)) << cs.name;
        EXPECT_FALSE(tunni_handle(cs.c, cs.a)) << cs.name;
        model::Contour c = cs.c;
        // The ratios passed here are ordinary ones, so a false result comes from the shape or
        // index alone.
        EXPECT_FALSE(set_tunni(c, cs.a, 0.5, 0.5)) << cs.name;
        EXPECT_FALSE(drag_tunni(c, cs.a, 10, 10)) << cs.name;
        EXPECT_EQ(c, cs.c) << cs.name;
    }
}

TEST(CurvatureTunni, ClosedContourWrapsAndNonNumbersChangeNothing) {
    // The segment starting at the last on-curve node (index 3) runs through nodes 4, 5 and 0.
    const model::Contour c = contour({on(100, 100), on(100, 0), on(50, -50), on(0, 0), off(0, 50), off(50, 100)});
    // The cubic is (0, 0), (0, 50), (50, 100), (100, 100), the same as in the first test, so T
    // must not depend on where the contour's node list begins.
    const auto r = tunni_ratios(c, 3);
    ASSERT_TRUE(r);
    expect_point(r->t, {0, 100}, "T");
    model::Contour d = c;
    // Both calls work on the same copy, so the single comparison after them covers a pointer and a
    // ratio that are not numbers.
    EXPECT_FALSE(drag_tunni(d, 3, std::nan(""), 0));
    EXPECT_FALSE(set_tunni(d, 3, std::nan(""), 0.5));
    EXPECT_EQ(d, c);
}

}  // namespace
}  // namespace quillery::curvature
