// Overlap removal, boolean operations on contours and the clean-up of their results; offset
// and outline stroke.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/edit/edit.h"
#include "core/model_test_util.h"
#include "support/outline_support.h"

namespace quillery {
namespace {

using geom::BezPath;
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


// Four quarter circles of radius 10 with their handles rounded to whole units (6 for 5.52)
// bulge by about 8 square units.
constexpr double ROUNDED_ARCS = 12.0;

bool whole_units(const model::Contour& c) {
    for (const auto& n : c.nodes)
        if (n.x != std::round(n.x) || n.y != std::round(n.y)) return false;
    return true;
}

model::Contour edit_booleans_rect(double x0, double y0, double x1, double y1) { return edit::rect(x0, y0, x1, y1); }

// ---- Overlap removal ----

TEST(EditRemoveOverlap, TwoSquaresBecomeOneWholeUnitContourOpenOnesStay) {
    const auto open = contour({move(0, 300), on(50, 320)}, false);
    auto l = layer_of({square(0, 0, 100), open, square(50.3, 40.6, 100)});
    ASSERT_TRUE(edit::remove_overlap(l));
    ASSERT_EQ(l.contours.size(), 2u);
    const auto& merged = l.contours[0];
    EXPECT_TRUE(merged.closed);
    EXPECT_TRUE(whole_units(merged));
    EXPECT_EQ(merged.nodes.size(), 8u);
    // The second square's corner (50.3, 40.6) lies inside the first square, so the outlines cross
    // at (100, 40.6) and (50.3, 100), which round to these two points. Three corners of each
    // square and the two crossings make up the eight nodes.
    EXPECT_THAT(positions(merged), testing::IsSupersetOf({Point{100, 41}, Point{50, 100}}));
    EXPECT_GT(merged.area(), 0);
    // The squares share 49.7 by 59.4 units, so the exact union is about 17,047.8. With nodes on
    // whole units it becomes 20,000 - 50 * 59 = 17,050; the tolerance leaves room for such shifts.
    EXPECT_NEAR(merged.area(), 10000 + 10000 - 49.7 * 59.4, 100);
    EXPECT_EQ(l.contours[1], open);
}

TEST(EditRemoveOverlap, NothingToDoOrFailure) {
    model::Layer empty;
    EXPECT_TRUE(edit::remove_overlap(empty));
    EXPECT_TRUE(empty.contours.empty());

    const auto only_open = layer_of({contour({move(0, 0), on(100, 0), on(100, 100)}, false)});
    auto l = only_open;
    EXPECT_TRUE(edit::remove_overlap(l));
    EXPECT_EQ(l, only_open);

    // One coordinate that is not a number must fail the whole operation, even though the other
    // square is sound and lies apart from this one.
    auto bad = square(0, 0, 100);
    bad.nodes[2].x = std::numeric_limits<double>::quiet_NaN();
    const auto broken = layer_of({square(200, 0, 50), bad});
    auto b = broken;
    // The counter outlives a single call, so the test measures the difference from a reading taken
    // just before instead of expecting a fixed value.
    const auto before = edit::SWEEP_FAILURES;
    EXPECT_FALSE(edit::remove_overlap(b));
    EXPECT_EQ(edit::SWEEP_FAILURES, before + 1);
    ASSERT_EQ(b.contours.size(), broken.contours.size());
    // NaN is unequal to itself, so comparing the contour that holds it would fail even if nothing
    // had changed. The number of contours and the sound contour are compared instead.
    EXPECT_EQ(b.contours[0], broken.contours[0]);
}

TEST(EditRemoveOverlap, SliversAndContoursWithoutTwoNodesVanish) {
    // A triangle of 0.4 square units, a hair-thin bar that rounds flat, and a loop of one node.
    const auto tiny = contour({on(500, 500), on(501, 500), on(500, 500.8)});
    const auto hair = edit_booleans_rect(300, 10.2, 400, 10.204);
    // This loop encloses 0.15 * 60 * 60 = 540 square units, so it is not its size that removes it:
    // both on-curve points lie at (700, 0), which leaves one distinct node.
    const auto one_node = contour({on(700, 0), test::off(760, 0), test::off(760, 60), test::curve(700, 0)});
    auto l = layer_of({tiny, square(0, 0, 100), hair, one_node});
    ASSERT_TRUE(edit::remove_overlap(l));
    ASSERT_EQ(l.contours.size(), 1u);
    EXPECT_EQ(box_of(l.contours[0]), (Rect{0, 0, 100, 100}));
}

TEST(EditTidySweepResult, CoincidentKnotsMergeKeepingTheOuterHandles) {
    // Two on-curve points that round to (100, 60), joined by a line; the first is reached by a
    // curve and the second leaves by one.
    BezPath p;
    p.move_to({0, 0});
    p.line_to({100, 0});
    p.curve_to({140, 10}, {140, 40}, {100.2, 60});
    p.line_to({100.4, 60.3});
    p.curve_to({90, 90}, {60, 100}, {0, 100});
    p.line_to({0.3, 0.2});  // rounds onto the first point: the ring closes on it
    p.close_path();
    const auto out = edit::tidy_sweep_result({p});
    ASSERT_EQ(out.size(), 1u);
    const auto knots = edit::to_knots(out[0]);
    // Six on-curve points go in. The pair near (100, 60) merges and the last point falls onto the
    // first, which leaves (0, 0), (100, 0), (100, 60) and (0, 100).
    ASSERT_EQ(knots.size(), 4u);
    // Four is one past the last index and stands for "not found"; the assertion after the loop
    // stops the test before it is used to index the knots.
    std::size_t joined = 4;
    for (std::size_t k = 0; k < knots.size(); ++k)
        if (knots[k].pos() == Point{100, 60}) joined = k;
    ASSERT_LT(joined, 4u);
    EXPECT_EQ(knots[joined].handle_in, (Point{140, 40}));
    EXPECT_EQ(knots[joined].handle_out, (Point{90, 90}));
    EXPECT_EQ(std::count_if(knots.begin(), knots.end(), [](const edit::Knot& k) { return k.pos() == Point{0, 0}; }),
              1);
}

// ---- Boolean operations ----

TEST(EditBoolean, OperationsOnTwoOverlappingSquares) {
    struct Row {
        edit::BooleanOp op;
        double area;
        std::size_t contours;
    };
    // Each square has 10,000 square units and they share 50 * 50 = 2,500. That gives 20,000 -
    // 2,500 for the union, 10,000 - 2,500 for the difference and 20,000 - 2 * 2,500 for the
    // exclusive or. A contour count of 0 switches that check off.
    const Row rows[] = {
        {edit::BooleanOp::Union, 17500, 1},
        {edit::BooleanOp::Subtract, 7500, 1},
        {edit::BooleanOp::Intersect, 2500, 1},
        {edit::BooleanOp::ExclusiveOr, 15000, 0},  // how the touching pieces are chained is free
    };
    const auto open = contour({move(0, 300), on(50, 320)}, false);
    for (const Row& r : rows) {
        auto l = layer_of({square(0, 0, 100), square(50, 50, 100), open});
        ASSERT_TRUE(edit::boolean(l, {1}, r.op)) << int(r.op);
        EXPECT_NEAR(net_area(l), r.area, 1e-6) << int(r.op);
        // The extra one is the open contour, which takes no part in the operation but stays in the
        // layer.
        if (r.contours > 0) {
            EXPECT_EQ(l.contours.size(), r.contours + 1) << int(r.op);
        }
        // The direction correction orders the contours by size, the open one among them.
        EXPECT_EQ(std::count(l.contours.begin(), l.contours.end(), open), 1);
        for (const auto& c : l.contours) EXPECT_TRUE(whole_units(c));
    }
}

TEST(EditBoolean, SubtractingAnInnerSquareLeavesAHole) {
    auto l = layer_of({square(0, 0, 300), square(100, 100, 100)});
    // The chosen contours are what is taken away and the other closed ones are what it is taken
    // from. The other way round, the small square minus the large one would leave nothing.
    ASSERT_TRUE(edit::boolean(l, {1}, edit::BooleanOp::Subtract));
    ASSERT_EQ(l.contours.size(), 2u);
    EXPECT_NEAR(l.contours[0].area(), 90000, 1e-6);
    EXPECT_NEAR(l.contours[1].area(), -10000, 1e-6);
}

// The operation needs a closed contour on both sides, chosen and not chosen. Each row leaves one
// side empty: the base has two closed contours at 0 and 1, an open one at 2 and nothing at 7.
TEST(EditBoolean, RefusalsLeaveTheLayerAlone) {
    const auto open = contour({move(0, 300), on(50, 320)}, false);
    const auto base = layer_of({square(0, 0, 100), square(50, 50, 100), open});
    struct Row {
        std::set<std::size_t> chosen;
        const char* why;
    };
    for (const Row& r : {Row{{0, 1}, "every closed contour chosen"}, Row{{}, "nothing chosen"},
                         Row{{2, 7}, "only an open contour and a missing index"}}) {
        auto l = base;
        EXPECT_FALSE(edit::boolean(l, r.chosen, edit::BooleanOp::Union)) << r.why;
        EXPECT_EQ(l, base) << r.why;
    }
}

TEST(EditBoolean, IntersectingDisjointShapesLeavesOnlyOpenContours) {
    const auto open = contour({move(0, 300), on(50, 320)}, false);
    auto l = layer_of({square(0, 0, 100), open, square(500, 0, 100)});
    // An empty result is a success, not a refusal: the call returns true and both squares go,
    // chosen or not.
    ASSERT_TRUE(edit::boolean(l, {2}, edit::BooleanOp::Intersect));
    ASSERT_EQ(l.contours.size(), 1u);
    EXPECT_EQ(l.contours[0], open);
}

TEST(EditBoolean, ContourListsAndUnionPath) {
    // The second list is subtracted from the first: 0 to 100 loses everything from 50 on.
    const auto r = edit::boolean_contours({square(0, 0, 100)}, {square(50, 0, 100)}, geom::BoolOp::Difference);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ(box_of((*r)[0]), (Rect{0, 0, 50, 100}));

    // The first two squares share the edge x = 100, which must vanish from the union, and the
    // small one lies wholly inside the first and must add nothing. Hence one contour of 2 * 10,000
    // square units.
    const auto path = edit::union_path({square(0, 0, 100), square(100, 0, 100), square(40, 40, 20)});
    ASSERT_TRUE(path);
    EXPECT_EQ(model::Contour::from_path_elements(path->elements).size(), 1u);
    EXPECT_NEAR(geom::signed_area(*path), 20000, 1e-6);
}

// ---- Offset ----

struct OffsetRow {
    const char* name;
    edit::OffsetMode mode;
    bool round;
    double dx, dy;
    Rect box;
    double area;
    std::size_t contours;
};

TEST(EditOffset, SquareGrowsShrinksAndStrokes) {
    // A mitred offset of 10 adds a 10 by 10 square at each corner, and a round one a quarter disc
    // of radius 10. The difference over four corners is 400 - 100 * pi, about 85.8 square units.
    constexpr double quarter_circles = 100.0 * (4.0 - std::numbers::pi);
    const OffsetRow rows[] = {
        {"outward, mitred", edit::OffsetMode::Outward, false, 10, 10, {-10, -10, 110, 110}, 14400, 1},
        {"outward, round", edit::OffsetMode::Outward, true, 10, 10, {-10, -10, 110, 110}, 14400 - quarter_circles, 1},
        {"inward", edit::OffsetMode::Inward, false, 10, 10, {10, 10, 90, 90}, 6400, 1},
        {"outward, 20 by 10", edit::OffsetMode::Outward, false, 20, 10, {-20, -10, 120, 110}, 140 * 120, 1},
        {"negative distances", edit::OffsetMode::Outward, false, -20, -10, {-20, -10, 120, 110}, 140 * 120, 1},
        {"stroke", edit::OffsetMode::Stroke, false, 10, 10, {-10, -10, 110, 110}, 14400 - 6400, 2},
        {"unknown mode strokes", edit::OffsetMode(7), false, 10, 10, {-10, -10, 110, 110}, 14400 - 6400, 2},
    };
    for (const OffsetRow& r : rows) {
        auto l = layer_of({square(0, 0, 100)});
        // An empty selection stands for every contour of the layer.
        ASSERT_TRUE(edit::offset(l, {}, r.mode, r.round, r.dx, r.dy)) << r.name;
        ASSERT_EQ(l.contours.size(), r.contours) << r.name;
        // For a stroke the first contour is the outer edge, 120 units wide; the second is the hole
        // of 80 by 80, which net_area subtracts: 14,400 - 6,400 = 8,000.
        const Rect b = box_of(l.contours[0]);
        EXPECT_NEAR(b.x0, r.box.x0, 0.5) << r.name;
        EXPECT_NEAR(b.y0, r.box.y0, 0.5) << r.name;
        EXPECT_NEAR(b.x1, r.box.x1, 0.5) << r.name;
        EXPECT_NEAR(b.y1, r.box.y1, 0.5) << r.name;
        EXPECT_NEAR(net_area(l), r.area, r.round ? ROUNDED_ARCS : 1e-6) << r.name;
        // A mitred offset of a square is again a rectangle, so knots left over along its sides
        // would show up here.
        if (!r.round) {
            EXPECT_EQ(edit::to_knots(l.contours[0]).size(), 4u) << r.name;
        }
    }
}

TEST(EditOffset, SmallAndSignedDistancesActAsTheirFloorOrSize) {
    const auto shape = layer_of({edit::ellipse(0, 0, 301, 203)});
    struct Pair {
        double dx_a, dy_a, dx_b, dy_b;
    };
    // Both calls of a pair must agree exactly, node for node. Distances of 0 and NaN act as 0.25,
    // and -30 acts as 30; each axis is treated on its own.
    for (const Pair& p : {Pair{0, 12, 0.25, 12}, Pair{12, 0, 12, 0.25}, Pair{-30, 12, 30, 12},
                          Pair{std::numeric_limits<double>::quiet_NaN(), 7, 0.25, 7}}) {
        auto a = shape, b = shape;
        ASSERT_TRUE(edit::offset(a, {}, edit::OffsetMode::Outward, true, p.dx_a, p.dy_a));
        ASSERT_TRUE(edit::offset(b, {}, edit::OffsetMode::Outward, true, p.dx_b, p.dy_b));
        EXPECT_EQ(a, b) << p.dx_a << ", " << p.dy_a;
    }
}

TEST(EditOffset, StrokingAnOpenContourGivesItEnds) {
    const auto line = contour({move(0, 0), on(100, 0)}, false);
    struct Row {
        bool round;
        double area;
    };
    // Square ends lengthen the line by 10 on each side, giving 120 * 20. Round ends add two half
    // discs of radius 10 to 100 * 20 instead, about 2,314 in total. Both reach x = -10.
    for (const Row& r : {Row{false, 120 * 20}, Row{true, 100 * 20 + std::numbers::pi * 100}}) {
        auto l = layer_of({line});
        ASSERT_TRUE(edit::offset(l, {}, edit::OffsetMode::Stroke, r.round, 10, 10));
        ASSERT_EQ(l.contours.size(), 1u);
        EXPECT_TRUE(l.contours[0].closed);
        EXPECT_NEAR(box_of(l.contours[0]).x0, -10, 0.5);
        EXPECT_NEAR(box_of(l.contours[0]).y1, 10, 0.5);
        EXPECT_NEAR(net_area(l), r.area, r.round ? ROUNDED_ARCS : 1e-6) << r.round;
    }
}

TEST(EditOffset, ChosenContoursOnly) {
    const auto open = contour({move(0, 0), on(100, 0)}, false);
    const auto other = square(500, 0, 100);
    // Inward on open contours alone: no bodies, so the chosen contours go and the rest stays.
    auto l = layer_of({open, other});
    ASSERT_TRUE(edit::offset(l, {0}, edit::OffsetMode::Inward, false, 10, 10));
    ASSERT_EQ(l.contours.size(), 1u);
    EXPECT_EQ(positions(l.contours[0]), positions(other));

    auto two = layer_of({square(0, 0, 100), other});
    ASSERT_TRUE(edit::offset(two, {0}, edit::OffsetMode::Outward, false, 10, 10));
    ASSERT_EQ(two.contours.size(), 2u);
    EXPECT_EQ(box_of(two.contours[0]), (Rect{-10, -10, 110, 110}));
    EXPECT_EQ(two.contours[1], other);

    const auto base = layer_of({square(0, 0, 100)});
    // Refused without a change: an index past the only contour, and an empty selection in a layer
    // that has no contours to stand for.
    for (const auto& [chosen, layer] : {std::pair{std::set<std::size_t>{3}, base}, std::pair{std::set<std::size_t>{}, model::Layer{}}}) {
        auto c = layer;
        EXPECT_FALSE(edit::offset(c, chosen, edit::OffsetMode::Outward, false, 10, 10));
        EXPECT_EQ(c, layer);
    }
    // Infinity is refused, whereas NaN is replaced by the smallest distance.
    auto inf = base;
    EXPECT_FALSE(edit::offset(inf, {}, edit::OffsetMode::Outward, false, std::numeric_limits<double>::infinity(), 1));
    EXPECT_EQ(inf, base);
}

TEST(EditStrokeOutline, DotsAndStrokes) {
    // A single point gives a disc. The second argument is the distance to each side of the path,
    // so 10 makes it 20 units wide.
    const auto dot = edit::stroke_outline({{50, 50}}, 10);
    ASSERT_EQ(dot.size(), 1u);
    EXPECT_TRUE(dot[0].closed);
    const Rect b = box_of(dot[0]);
    EXPECT_NEAR(b.width(), 20, 0.1);
    EXPECT_NEAR(b.height(), 20, 0.1);
    EXPECT_NEAR(std::fabs(dot[0].area()), std::numbers::pi * 100, 2);

    // No width, no points and a width that is not a number each give an empty list.
    EXPECT_TRUE(edit::stroke_outline({{50, 50}}, 0).empty());
    EXPECT_TRUE(edit::stroke_outline({}, 10).empty());
    EXPECT_TRUE(edit::stroke_outline({{0, 0}, {10, 0}}, std::numeric_limits<double>::quiet_NaN()).empty());

    const auto band = edit::stroke_outline({{0, 0}, {100, 0}, {100, 100}}, 5);
    ASSERT_FALSE(band.empty());
    for (const auto& c : band) EXPECT_TRUE(c.closed);
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

TEST(EditCorrectDirections, ContoursThatTouchKeepTheirOwnNesting) {
    // Two halves of a square cut along y = 50, each starting on the cut, which is the other's
    // edge too; and a square whose first node sits on the edge of a square beside it.
    using test::contour;
    using test::on;
    // The first contour is reversed below and the third is already listed clockwise, so both have
    // to be turned. If a node on a neighbour's edge counted as inside it, that piece would be
    // taken for a hole and come out negative.
    auto l = test::layer_of({contour({on(100, 50), on(0, 50), on(0, 0), on(100, 0)}),
                             contour({on(0, 50), on(100, 50), on(100, 100), on(0, 100)}),
                             contour({on(300, 40), on(300, 0), on(200, 0), on(200, 100), on(300, 100)}),
                             contour({on(300, 20), on(400, 20), on(400, 80), on(300, 80)})});
    l.contours[0].reverse();
    edit::correct_directions(l);
    for (const auto& c : l.contours) EXPECT_GT(c.area(), 0);
}

}  // namespace
}  // namespace quillery
