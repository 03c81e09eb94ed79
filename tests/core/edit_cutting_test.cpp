// The shape builder, the knife and the eraser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/edit/edit.h"
#include "core/model_test_util.h"
#include "support/outline_support.h"

namespace quillery {
namespace {

using geom::Point;
using geom::Rect;
using test::box_of;
using test::contour;
using test::layer_of;
using test::move;
using test::net_area;
using test::on;
using test::positions;
using test::square;


// Two circles of radius 100 whose centres are 100 apart, and the lens they share.
const double circle_area = std::numbers::pi * 100 * 100;
// The usual lens formula, 2r² acos(d / 2r) - d sqrt(4r² - d²) / 2, with r = d = 100: 20944 - 8660,
// about 12284 square units.
const double lens_area = 2 * 100 * 100 * std::acos(0.5) - 100 * std::sqrt(4 * 100 * 100 - 100 * 100) / 2;

// The square sits between the circles in the list, though far from both, so the tests below also
// pin where results land: ahead of the square, in the first circle's place.
model::Layer two_circles_and_a_square() {
    return layer_of({edit::ellipse(0, 0, 200, 200), square(1000, 0, 50), edit::ellipse(100, 0, 300, 200)});
}

// ---- Shape builder ----

TEST(EditShapeBuilder, ClicksThatChangeNothing) {
    // Runs through (0, 0), so the click in its row lands right on the line and still finds nothing
    // to fill.
    const auto open = contour({move(-100, -100), on(400, 400)}, false);
    struct Row {
        model::Layer layer;
        bool carve;
        Point at;
        const char* why;
    };
    const auto circles = two_circles_and_a_square();
    // The single-contour row merges and does not carve: one contour has nothing to join, whereas
    // carving there would remove it. The sliver spans x from 99.996 to 100, and the click at
    // 99.998 is in its middle.
    const Row rows[] = {
        {circles, false, {600, 600}, "outside every contour"},
        {circles, true, {600, 600}, "outside every contour, carving"},
        {layer_of({open}), false, {0, 0}, "on an open contour only"},
        {circles, false, {20, 100}, "inside a single contour"},
        // Two squares sharing a strip of 0.4 square units: the shared cell is dropped as degenerate.
        {layer_of({square(0, 0, 100), square(99.996, 0, 100)}), true, {99.998, 50}, "a sliver for a cell"},
    };
    for (const Row& r : rows) {
        auto l = r.layer;
        EXPECT_FALSE(edit::shape_builder(l, r.carve, r.at.x, r.at.y)) << r.why;
        // A false result must also mean an untouched layer, compared with the row's own copy.
        EXPECT_EQ(l, r.layer) << r.why;
    }
}

TEST(EditShapeBuilder, MergingAndCarving) {
    auto merged = two_circles_and_a_square();
    ASSERT_TRUE(edit::shape_builder(merged, false, 150, 100));
    ASSERT_EQ(merged.contours.size(), 2u);
    // The union counts the lens once: 62832 - 12284, about 50548. The margin of 30 is under 0.1%
    // of that.
    EXPECT_NEAR(merged.contours[0].area(), 2 * circle_area - lens_area, 30);
    EXPECT_EQ(merged.contours[1], square(1000, 0, 50));

    auto carved = two_circles_and_a_square();
    ASSERT_TRUE(edit::shape_builder(carved, true, 150, 100));
    ASSERT_EQ(carved.contours.size(), 3u);
    // Carving out the lens leaves two crescents of about 31416 - 12284 = 19132 each, as separate
    // contours.
    EXPECT_NEAR(carved.contours[0].area(), circle_area - lens_area, 30);
    EXPECT_NEAR(carved.contours[1].area(), circle_area - lens_area, 30);
    EXPECT_EQ(carved.contours[2], square(1000, 0, 50));
    // The lens itself is gone: its centre is covered by nothing.
    for (const auto& c : carved.contours) EXPECT_EQ(geom::winding(c.path(), {150, 100}), 0);

    // Inside one contour only, carving deletes that whole contour, and the loop checks that the
    // square went and not a circle.
    auto single = two_circles_and_a_square();
    ASSERT_TRUE(edit::shape_builder(single, true, 1025, 25));
    EXPECT_EQ(single.contours.size(), 2u);
    for (const auto& c : single.contours) EXPECT_NE(c, square(1000, 0, 50));
}

// ---- Knife ----

TEST(EditKnife, LinesThatCutNothing) {
    struct Row {
        Point a, b;
        const char* why;
    };
    const Row rows[] = {
        {{50, 50}, {50, 50.0000001}, "shorter than a millionth"},
        {{50, 50}, {200, 50}, "starts inside: one crossing"},
        {{-50, 50}, {50, 50}, "ends inside"},
        {{0, 50}, {200, 50}, "the node at its start is no crossing"},
        {{-50, 150}, {150, 150}, "passes above"},
    };
    // The square has an extra node at (0, 50), where one row's line starts. The open contour lies
    // along y = 50, on top of most of the lines, and must neither be cut nor supply a missing
    // crossing.
    const auto base = layer_of({contour({on(0, 0), on(100, 0), on(100, 100), on(0, 100), on(0, 50)}),
                                contour({move(-10, 50), on(300, 50)}, false)});
    for (const Row& r : rows) {
        auto l = base;
        EXPECT_EQ(edit::knife(l, r.a.x, r.a.y, r.b.x, r.b.y), 0u) << r.why;
        EXPECT_EQ(l, base) << r.why;
    }
}

TEST(EditKnife, SquareCutAcrossItsMiddle) {
    auto l = layer_of({square(0, 0, 100)});
    // The result counts cuts, not pieces: one cut turns one contour into two.
    EXPECT_EQ(edit::knife(l, -20, 50, 120, 50), 1u);
    ASSERT_EQ(l.contours.size(), 2u);
    std::vector<Rect> boxes{box_of(l.contours[0]), box_of(l.contours[1])};
    EXPECT_THAT(boxes, testing::UnorderedElementsAre(Rect{0, 0, 100, 50}, Rect{0, 50, 100, 100}));
    for (const auto& c : l.contours) {
        // Two old corners and the two crossings. The positive area in the next check shows that
        // both halves keep the square's direction.
        EXPECT_EQ(c.nodes.size(), 4u);
        EXPECT_GT(c.area(), 0);
        EXPECT_THAT(positions(c), testing::IsSupersetOf({Point{0, 50}, Point{100, 50}}));
        for (const auto& n : c.nodes) EXPECT_EQ(n.kind, model::NodeKind::Line);
    }
}

TEST(EditKnife, CrossingNearANodeUsesIt) {
    // The line meets the left side at (0, 50), only 0.8 from the node at (0, 50.8). Both pieces
    // take that node as their corner, so the cut runs slightly aslant to (100, 50) and no edge 0.8
    // long is left behind.
    auto l = layer_of({contour({on(0, 0), on(100, 0), on(100, 100), on(0, 100), on(0, 50.8)})});
    EXPECT_EQ(edit::knife(l, -20, 50, 120, 50), 1u);
    ASSERT_EQ(l.contours.size(), 2u);
    for (const auto& c : l.contours) {
        EXPECT_THAT(positions(c), testing::Contains(Point{0, 50.8}));
        EXPECT_THAT(positions(c), testing::Not(testing::Contains(Point{0, 50})));
    }
}

TEST(EditKnife, ThroughTheCounterOfAnO) {
    // A round O: each contour is judged by its own winding, so the counter is cut too.
    auto l = layer_of({edit::ellipse(0, 0, 300, 400), edit::ellipse(80, 80, 220, 320)});
    // Reversed, the inner ellipse has negative area, so the net area is that of the ring.
    l.contours[1].reverse();
    const double before = net_area(l);
    // One cut for each contour, and the pieces follow the order of their sources: outer halves
    // first, then counter halves.
    EXPECT_EQ(edit::knife(l, -50, 210, 350, 210), 2u);
    ASSERT_EQ(l.contours.size(), 4u);
    EXPECT_NEAR(net_area(l), before, 1.0);
    // Each half of the outer shape holds the matching half of the counter, as a hole.
    EXPECT_GT(l.contours[0].area(), 0);
    EXPECT_GT(l.contours[1].area(), 0);
    EXPECT_LT(l.contours[2].area(), 0);
    EXPECT_LT(l.contours[3].area(), 0);
}

TEST(EditKnife, PiecesAreCutAgainByTheSameLine) {
    // A U: the line crosses both arms, so the first cut leaves a piece that the line still
    // crosses.
    const auto u = contour({on(0, 0), on(300, 0), on(300, 300), on(200, 300), on(200, 100), on(100, 100),
                            on(100, 300), on(0, 300)});
    auto l = layer_of({u});
    // The line crosses at x = 0, 100, 200 and 300. Each cut uses two crossings and adds one
    // contour, so two cuts give three pieces: the tops of both arms and the base.
    EXPECT_EQ(edit::knife(l, -50, 200, 350, 200), 2u);
    ASSERT_EQ(l.contours.size(), 3u);
    // 90000 - 20000 for the notch is 70000, shared out as 10000 for each arm top and 50000 for the
    // base.
    EXPECT_NEAR(net_area(l), u.area(), 1e-6);
    EXPECT_EQ(box_of(l.contours[0]), (Rect{0, 0, 300, 200}));
}

// ---- Eraser ----

TEST(EditErase, BandAcrossAStemAndADot) {
    auto stem = layer_of({edit::rect(0, 0, 100, 700)});
    // The radius is half the band's width, so y from 280 to 320 goes. The stroke overhangs the
    // stem by 50 on each side, more than the radius, which keeps the shape of its ends out of the
    // result.
    ASSERT_TRUE(edit::erase(stem, {{-50, 300}, {150, 300}}, 20));
    ASSERT_EQ(stem.contours.size(), 2u);
    EXPECT_EQ(box_of(stem.contours[0]), (Rect{0, 320, 100, 700}));
    EXPECT_EQ(box_of(stem.contours[1]), (Rect{0, 0, 100, 280}));

    auto block = layer_of({square(0, 0, 100)});
    // A single point erases a disc. Lying wholly inside the square, it becomes a second contour
    // that counts as a hole, 20 wide for a radius of 10.
    ASSERT_TRUE(edit::erase(block, {{50, 50}}, 10));
    ASSERT_EQ(block.contours.size(), 2u);
    // The hole's handles rounded to whole units (6 for 5.52) make it about 8 square units larger.
    EXPECT_NEAR(net_area(block), 10000 - std::numbers::pi * 100 - 8, 3);
    EXPECT_NEAR(box_of(block.contours[1]).width(), 20, 1);
}

TEST(EditErase, NothingToRubOut) {
    // The point (50, 0) used with it lies on this line, so the row shows that open contours are
    // passed over even when hit.
    const auto open = layer_of({contour({move(0, 0), on(100, 0)}, false)});
    const auto closed = layer_of({square(0, 0, 100)});
    struct Row {
        model::Layer layer;
        std::vector<Point> points;
        double radius;
        const char* why;
    };
    const Row rows[] = {
        {open, {{50, 0}}, 10, "only open contours"},
        {closed, {}, 10, "no points"},
        {closed, {{50, 50}}, 0, "no radius"},
        {model::Layer{}, {{50, 50}}, 10, "no contours"},
    };
    for (const Row& r : rows) {
        auto l = r.layer;
        EXPECT_FALSE(edit::erase(l, r.points, r.radius)) << r.why;
        EXPECT_EQ(l, r.layer) << r.why;
    }
}

}  // namespace
}  // namespace quillery
