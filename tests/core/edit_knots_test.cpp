// Knot form, node selections, moving nodes, handles, smooth and star nodes, inserting and deleting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/edit/edit.h"
#include "core/model_test_util.h"
#include "support/outline_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using edit::Knot;
using edit::NodeSelection;
using geom::Point;
using model::NodeKind;
using test::contour;
using test::layer_of;
using test::positions;
using test::curve;
using test::move;
using test::off;
using test::on;
using test::square;

std::vector<NodeKind> kinds(const model::Contour& c) {
    std::vector<NodeKind> out;
    for (const auto& n : c.nodes) out.push_back(n.kind);
    return out;
}

// An open S-like run: line, cubic, line.
model::Contour mixed_open() {
    // By index: 0 move, 1 line, 2 and 3 handles, 4 the end of the cubic, 5 line. The flags set
    // below sit on the on-curve node 4 and on the handle 2.
    auto c = contour({move(0, 0), on(100, 0), off(150, 0), off(200, 50), curve(200, 100), on(200, 200)}, false);
    c.nodes[4].smooth = true;
    c.nodes[4].w = 12;
    c.nodes[2].star = true;  // flags of handles are not carried
    return c;
}

TEST(EditKnots, RoundTripKeepsPositionsAndFlags) {
    auto c = mixed_open();
    // A knot list has no place for the ink, and from_knots receives nothing but the knots and the
    // closed flag, so the ink is lost on the way back. A caller that wants to keep it has to carry
    // it over.
    c.ink = brush::Brush{};
    const auto back = edit::from_knots(edit::to_knots(c), c.closed);
    EXPECT_EQ(positions(back), positions(c));
    EXPECT_EQ(kinds(back), kinds(c));
    EXPECT_TRUE(back.nodes[4].smooth);
    EXPECT_EQ(back.nodes[4].w, 12);
    EXPECT_FALSE(back.nodes[2].star);
    EXPECT_FALSE(back.ink.has_value());
}

TEST(EditKnots, ClosedContourStartingWithHandlesComesBackRotated) {
    // Handles of the closing segment stand first.
    const auto c = contour({off(0, 50), off(50, 100), curve(100, 100), on(100, 0), on(0, 0)});
    // The knots start at the first on-curve node, here (100, 100). The two leading handles belong
    // to the segment from (0, 0) into that node, so they are written last. The node keeps the kind
    // Curve because that closing segment is a cubic.
    const auto back = edit::from_knots(edit::to_knots(c), true);
    EXPECT_THAT(kinds(back), testing::ElementsAre(NodeKind::Curve, NodeKind::Line, NodeKind::Line, NodeKind::Off,
                                                  NodeKind::Off));
    EXPECT_EQ(back.nodes[0].pos(), (Point{100, 100}));
    EXPECT_EQ(back.nodes[3].pos(), (Point{0, 50}));
    EXPECT_EQ(back.nodes[4].pos(), (Point{50, 100}));
}

TEST(EditKnots, SegmentsWithOneOrThreeHandles) {
    // A segment with a single handle is not a cubic, so the knots carry no handle for it and it
    // comes back as a straight line.
    const auto quad = contour({move(0, 0), off(50, 50), on(100, 0)}, false);
    EXPECT_THAT(kinds(edit::from_knots(edit::to_knots(quad), false)),
                testing::ElementsAre(NodeKind::Move, NodeKind::Line));
    const auto three = contour({move(0, 0), off(10, 10), off(20, 20), off(30, 30), curve(40, 0)}, false);
    // With three handles the first goes to the start knot and the last to the end knot; the middle
    // one, (20, 20), is lost.
    const auto k = edit::to_knots(three);
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[0].handle_out, (Point{10, 10}));
    EXPECT_EQ(k[1].handle_in, (Point{30, 30}));
}

TEST(EditKnots, FromKnotsEdgeCases) {
    Knot a{.x = 0, .y = 0}, b{.x = 100, .y = 0};
    // One handle is enough to make the segment a cubic. The missing control is placed on its own
    // knot, which gives four nodes: (0, 0), (30, 30), (100, 0), (100, 0).
    a.handle_out = Point{30, 30};
    const auto c = edit::from_knots({a, b}, false);
    ASSERT_EQ(c.nodes.size(), 4u);
    EXPECT_EQ(c.nodes[2].pos(), (Point{100, 0}));  // second control on its knot
    EXPECT_TRUE(edit::from_knots({}, true).nodes.empty());
    Knot lone{.x = 5, .y = 5};
    lone.handle_in = Point{1, 1};
    lone.handle_out = Point{9, 9};
    // A single closed knot has no segment to carry its handles, so both are dropped and one Line
    // node remains.
    const auto one = edit::from_knots({lone}, true);
    ASSERT_EQ(one.nodes.size(), 1u);
    EXPECT_EQ(one.nodes[0].kind, NodeKind::Line);
    // Off-curve first node on an open contour: no segments, all curves become lines.
    const auto lead = contour({off(0, 0), on(10, 0), off(20, 0), off(30, 0), curve(40, 0), off(50, 0)}, false);
    EXPECT_THAT(kinds(edit::from_knots(edit::to_knots(lead), false)),
                testing::ElementsAre(NodeKind::Move, NodeKind::Line));
    // With no on-curve node there is nothing to hang a handle on, so the list is empty.
    EXPECT_TRUE(edit::to_knots(contour({off(0, 0), off(1, 1)})).empty());
}

TEST(EditKnots, CloseRunNeedsThreeKnots) {
    const auto knots = edit::to_knots(square(0, 0, 100));
    // From 0 to 1 is a run of two knots and from 2 to 2 a run of one; both are refused.
    EXPECT_FALSE(edit::close_run(knots, 0, 1));
    EXPECT_FALSE(edit::close_run(knots, 2, 2));
    // A run whose end comes before its start goes on across the seam: 3 to 1 takes the knots 3, 0
    // and 1.
    const auto wrap = edit::close_run(knots, 3, 1);
    ASSERT_TRUE(wrap);
    EXPECT_EQ(wrap->nodes.size(), 3u);
    EXPECT_EQ(wrap->nodes[0].pos(), (Point{0, 100}));
}

TEST(EditKnots, MaskSelectionBoundsAndNearestSegment) {
    const auto l = layer_of({square(0, 0, 100)});
    // An empty selection stands for the whole contour here. Entries are pairs of contour and node
    // index.
    EXPECT_THAT(edit::knot_mask(l.contours[0], 0, {}), testing::Each(true));
    EXPECT_THAT(edit::knot_mask(l.contours[0], 0, {{0, 2}}), testing::ElementsAre(false, false, true, false));
    // A selection whose entries all point at missing contours or nodes gives no box. It is not
    // taken for the empty selection, which gives the box of the whole layer two lines down.
    EXPECT_FALSE(edit::selection_bounds(l, {{3, 0}, {0, 9}}));
    EXPECT_EQ(*edit::selection_bounds(l, {{0, 2}}), (geom::Rect{100, 100, 100, 100}));
    EXPECT_EQ(*edit::selection_bounds(l, {}), (geom::Rect{0, 0, 100, 100}));
    const auto hit = edit::nearest_segment(l, {50, -10});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->segment, 0u);
    EXPECT_DOUBLE_EQ(hit->t, 0.5);
    EXPECT_DOUBLE_EQ(hit->distance, 10);
    // A single node forms no segment, so there is nothing to be near to.
    EXPECT_FALSE(edit::nearest_segment(layer_of({contour({on(0, 0)})}), {0, 0}));
}

// ---- Moving nodes ----

// A smooth node at (100, 0) between two cubics.
model::Layer smooth_between_curves() {
    // The anchor is node 3, its incoming handle node 2 at (70, 0) and its outgoing handle node 4
    // at (130, 0). Both handles are 30 long, which the tests below compute with.
    auto c = contour({move(0, 0), off(30, 0), off(70, 0), curve(100, 0), off(130, 0), off(170, 0), curve(200, 0)},
                     false);
    c.nodes[3].smooth = true;
    return layer_of({c});
}

TEST(EditMove, DraggedHandleSwingsTheOppositeOne) {
    auto l = smooth_between_curves();
    edit::move_nodes(l, {{0, 4}}, 0, 30);  // (130, 0) → (130, 30)
    // The dragged handle now points from the anchor along (30, 30). The opposite one turns to the
    // reverse direction but keeps its own length of 30, so it lies 30 / √2 ≈ 21.2 to the left of
    // the anchor and as far below.
    const Point opp = l.contours[0].nodes[2].pos();
    EXPECT_NEAR(std::hypot(opp.x - 100, opp.y), 30, 1e-9);
    EXPECT_NEAR(opp.x - 100, -30 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(opp.y, -30 / std::sqrt(2.0), 1e-9);
    // A corner leaves the other handle alone.
    auto corner = smooth_between_curves();
    corner.contours[0].nodes[3].smooth = false;
    edit::move_nodes(corner, {{0, 4}}, 0, 30);
    EXPECT_EQ(corner.contours[0].nodes[2].pos(), (Point{70, 0}));
}

TEST(EditMove, HandleNextToStraightSegmentSlidesOnItsContinuation) {
    auto c = contour({move(0, 0), on(100, 0), off(130, 0), off(170, 50), curve(200, 50)}, false);
    c.nodes[1].smooth = true;
    auto l = layer_of({c});
    // The drag would take the handle to (140, 20). The node is smooth and a line enters it along
    // x, so the point is projected onto the line's continuation and ends at (140, 0).
    edit::move_nodes(l, {{0, 2}}, 10, 20);
    EXPECT_EQ(l.contours[0].nodes[2].pos(), (Point{140, 0}));
    // The drag would reach (40, 0), on the side the line comes from. The handle stops at the node
    // instead of turning back over the line.
    edit::move_nodes(l, {{0, 2}}, -100, 0);  // behind the node
    EXPECT_EQ(l.contours[0].nodes[2].pos(), (Point{100, 0}));
}

TEST(EditMove, AnchorWithHandlesMovesRigidly) {
    auto l = smooth_between_curves();
    // The incoming handle, node 2, is not selected but goes along with its anchor. The selected
    // node 4 moves once, to (135, 5), and not a second time as a companion of the anchor.
    edit::move_nodes(l, {{0, 3}, {0, 4}}, 5, 5);
    EXPECT_EQ(l.contours[0].nodes[2].pos(), (Point{75, 5}));
    EXPECT_EQ(l.contours[0].nodes[3].pos(), (Point{105, 5}));
    EXPECT_EQ(l.contours[0].nodes[4].pos(), (Point{135, 5}));
    auto both = smooth_between_curves();
    // With both handles selected each goes where it is dragged and neither swings the other; the
    // anchor stays.
    edit::move_nodes(both, {{0, 2}, {0, 4}}, 0, 10);
    EXPECT_EQ(both.contours[0].nodes[3].pos(), (Point{100, 0}));
    EXPECT_EQ(both.contours[0].nodes[2].pos(), (Point{70, 10}));
}

TEST(EditMove, SmoothNeighbourAcrossLineTurnsItsFarHandle) {
    // Node 1 moves; node 2 is smooth with a far handle at (200, 0) continuing the line.
    auto c = contour({move(0, 0), on(50, 0), on(100, 0), off(200, 0), off(250, 50), curve(300, 50)}, false);
    c.nodes[2].smooth = true;
    auto l = layer_of({c});
    // The line now runs from (50, -50) to (100, 0), in the direction (1, 1). The far handle turns
    // onto its continuation and keeps its length of 100, so it rises by 100 / √2 ≈ 70.7.
    edit::move_nodes(l, {{0, 1}}, 0, -50);
    const Point f = l.contours[0].nodes[3].pos();
    EXPECT_NEAR(std::hypot(f.x - 100, f.y), 100, 1e-9);
    EXPECT_NEAR(f.y, 100 / std::sqrt(2.0), 1e-9);
    // An end node of an open contour never turns a neighbour.
    auto end = layer_of({c});
    edit::move_nodes(end, {{0, 0}}, 0, -50);
    EXPECT_EQ(end.contours[0].nodes[3].pos(), (Point{200, 0}));
}

TEST(EditMove, AlignAndDistribute) {
    auto l = layer_of({contour({move(0, 0), on(5, 10), on(20, 20), on(100, 30)}, false)});
    // One node has nothing to line up with, so the count of moved nodes is 0.
    EXPECT_EQ(edit::align_nodes(l, {{0, 1}}, 0), 0u);
    // The entry for the missing contour 5 is ignored. The middle of x = 0 and x = 5 is 2.5, and
    // both nodes move there after rounding.
    EXPECT_EQ(edit::align_nodes(l, {{0, 0}, {0, 1}, {5, 0}}, 1), 2u);
    EXPECT_EQ(l.contours[0].nodes[0].x, 3);  // 2.5 away from zero
    EXPECT_EQ(l.contours[0].nodes[1].x, 3);
    // Both nodes already stand at the middle, so nothing is counted.
    EXPECT_EQ(edit::align_nodes(l, {{0, 0}, {0, 1}}, 1), 0u);
    // The nodes are at y = 0 and y = 10. Node 0 already lies on the bottom, so only node 1 is
    // counted.
    EXPECT_EQ(edit::align_nodes(l, {{0, 0}, {0, 1}}, 200), 1u);  // above 5 acts as bottom
    EXPECT_EQ(l.contours[0].nodes[1].y, 0);

    auto d = layer_of({contour({move(0, 0), on(10, 0), on(20, 0), on(100, 0)}, false)});
    // The outer nodes stay and the inner ones are spread evenly between them: 100 / 3 = 33.3
    // rounds to 33 and 66.7 to 67.
    EXPECT_EQ(edit::distribute_nodes(d, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, true), 2u);
    EXPECT_EQ(d.contours[0].nodes[1].x, 33);
    EXPECT_EQ(d.contours[0].nodes[2].x, 67);
    // Two nodes have none between them to spread.
    EXPECT_EQ(edit::distribute_nodes(d, {{0, 0}, {0, 1}}, true), 0u);
}

TEST(EditMove, NudgeScalesCurvesTowardsTheMovedKnot) {
    // Curve from (0,0) to (100,100) with handles (0,50) and (50,100): the end moves right by 100.
    auto l = layer_of({contour({move(0, 0), off(0, 50), off(50, 100), curve(100, 100)}, false)});
    // The width of the curve goes from 100 to 200, a factor of 2. Each handle keeps its place
    // relative to its own knot, scaled: the second was 50 left of the end and is now 100 left of
    // it, at x = 100, while the first has no x offset to scale.
    edit::nudge(l, {{0, 3}}, 100, 0);
    EXPECT_THAT(positions(l.contours[0]),
                testing::ElementsAre(Point{0, 0}, Point{0, 50}, Point{100, 100}, Point{200, 100}));
    // Carrying the end past the start on x: factor 0 puts both handles level with their knots.
    auto past = layer_of({contour({move(0, 0), off(20, 50), off(80, 100), curve(100, 100)}, false)});
    // The end goes to x = -50, which would be a factor of -0.5. It is held at 0 instead, so the
    // handles don't flip: the first takes the x of the start, 0, and the second the x of the end,
    // -50.
    edit::nudge(past, {{0, 3}}, -150, 0);
    EXPECT_EQ(past.contours[0].nodes[1].x, 0);
    EXPECT_EQ(past.contours[0].nodes[2].x, -50);
    // No horizontal extent: only the vertical factor applies.
    auto flat = layer_of({contour({move(0, 0), off(10, 50), off(-10, 100), curve(0, 100)}, false)});
    // Start and end share x = 0, so a horizontal factor would divide by zero. The handles keep
    // their x offsets of 10 and -10, and the second follows its knot to -5. The height doubles, so
    // the first handle rises from 50 to 100.
    edit::nudge(flat, {{0, 3}}, 5, 100);
    EXPECT_THAT(positions(flat.contours[0]),
                testing::ElementsAre(Point{0, 0}, Point{10, 100}, Point{-5, 200}, Point{5, 200}));
    auto same = flat;
    // An empty selection does nothing here, unlike in the functions where it stands for all nodes.
    edit::nudge(flat, {}, 5, 5);
    // Node 1 is a handle and contour 7 does not exist. Only on-curve nodes are nudged, so the
    // layer stays as it was.
    edit::nudge(flat, {{0, 1}, {7, 0}}, 5, 5);
    EXPECT_EQ(flat, same);
}

TEST(EditMove, NudgeRoundsTouchedContours) {
    auto l = layer_of({contour({move(0.3, 0), on(10.4, 0.6), on(20, 0)}, false)});
    edit::nudge(l, {{0, 0}}, 0.25, 0);
    // Rounding takes in the whole contour, not just the node that moved: 0.3 + 0.25 becomes 1, and
    // the unselected (10.4, 0.6) becomes (10, 1).
    for (const auto& n : l.contours[0].nodes) {
        EXPECT_EQ(n.x, std::round(n.x));
        EXPECT_EQ(n.y, std::round(n.y));
    }
}

// ---- Handles, extremes and segments ----

TEST(EditHandles, RetractStraightensTheSegmentsAtTheNode) {
    auto three = contour({move(0, 0), off(10, 10), off(40, 10), curve(50, 0), off(60, -10), off(90, -10),
                          curve(100, 0)},
                         false);
    auto l = layer_of({three});
    // Node 3 joins the two cubics, so both lose their handles and just the three knots are left.
    EXPECT_EQ(edit::retract_handles(l, {{0, 3}}), 1u);
    EXPECT_THAT(kinds(l.contours[0]), testing::ElementsAre(NodeKind::Move, NodeKind::Line, NodeKind::Line));
    auto first = layer_of({three});
    // The first node touches one segment. That one becomes a line and the other cubic stays: move,
    // line, two handles and curve, five nodes.
    EXPECT_EQ(edit::retract_handles(first, {{0, 0}}), 1u);
    EXPECT_EQ(first.contours[0].nodes.size(), 5u);
    auto handle_only = layer_of({contour({off(0, 50), move(0, 0), off(10, 10), off(40, 10), curve(50, 0)}, false)});
    // Node 2 is a handle, and selecting it retracts nothing, so the count is 0.
    EXPECT_EQ(edit::retract_handles(handle_only, {{0, 2}}), 0u);
    // Rewritten through the knot form: an open contour led by a handle has no segments.
    EXPECT_THAT(kinds(handle_only.contours[0]), testing::ElementsAre(NodeKind::Move, NodeKind::Line));
}

TEST(EditHandles, RepairCollapsedHandles) {
    // The first handle lies on its own knot, which leaves the curve without a direction there. It
    // is moved a third of the way from the knot to the other handle: (100, 30) / 3 = (33.3, 10).
    auto c = contour({move(0, 0), off(0, 0), off(100, 30), curve(100, 0)}, false);
    EXPECT_TRUE(edit::repair_handles(c));
    EXPECT_NEAR(c.nodes[1].x, 100.0 / 3, 1e-9);
    EXPECT_NEAR(c.nodes[1].y, 10, 1e-9);
    // Handles 0.5 and 0.2 from their knots count as collapsed too. With both gone there is no
    // handle to aim at, so they go to a third and two thirds of the chord, 30 and 60 on a length
    // of 90.
    auto both = contour({move(0, 0), off(0.5, 0), off(90, 0.2), curve(90, 0)}, false);
    EXPECT_TRUE(edit::repair_handles(both));
    EXPECT_NEAR(both.nodes[1].x, 30, 1e-9);
    EXPECT_NEAR(both.nodes[2].x, 60, 1e-9);
    auto lines = square(0, 0, 10);
    EXPECT_FALSE(edit::repair_handles(lines));
}

TEST(EditHandles, ToggleSegmentTwice) {
    auto c = square(0, 0, 90);
    // The line turns into a cubic with its handles at the thirds, (30, 0) and (60, 0), so the
    // shape is unchanged and two nodes are added. The second toggle removes them again.
    edit::toggle_segment(c, 0);
    EXPECT_EQ(c.nodes.size(), 6u);
    EXPECT_EQ(c.nodes[1].pos(), (Point{30, 0}));
    edit::toggle_segment(c, 0);
    EXPECT_EQ(c, square(0, 0, 90));
    // A segment index out of range changes nothing.
    edit::toggle_segment(c, 9);
    EXPECT_EQ(c, square(0, 0, 90));
}

TEST(EditHandles, ExtremesOnCircles) {
    auto l = layer_of({edit::ellipse(0, 0, 200, 200)});
    edit::add_extremes(l);
    // An ellipse is four cubics of three nodes each, with its knots at the extremes already, so
    // nothing is added.
    EXPECT_EQ(l.contours[0].nodes.size(), 12u);
    model::Layer turned = layer_of({edit::ellipse(-100, -100, 100, 100)});
    turned.transform_all(geom::Affine::rotate(std::numbers::pi / 4), true);
    const auto before = geom::bbox(turned.outline());
    edit::add_extremes(turned);
    // Turned by 45 degrees, the knots lie on the diagonals and each of the four cubics has an
    // extreme at its middle. A split adds one knot and two handles: 12 + 4 * 3 = 24.
    EXPECT_EQ(turned.contours[0].nodes.size(), 24u);
    const auto after = geom::bbox(turned.outline());
    EXPECT_NEAR(after.x0, before.x0, 1e-6);
    EXPECT_NEAR(after.y1, before.y1, 1e-6);
    for (std::size_t i = 0; i < turned.contours[0].nodes.size(); ++i) {
        const auto& n = turned.contours[0].nodes[i];
        if (n.kind == NodeKind::Off) continue;
        // Every on-curve node sits on the circle.
        EXPECT_NEAR(std::hypot(n.x, n.y), 100, 0.2);
    }
}

TEST(EditHandles, ExtremeTooNearTheEndIsNotAdded) {
    // x is extreme at t = 1/203, y at t = 0.5: only the latter is added.
    auto l = layer_of({contour({move(0, 0), off(-1, 100), off(100, 100), curve(100, 0)}, false)});
    // Checks the premise by itself: the x differences of the controls are -1, 101 and 0, so x
    // turns where -(1 - t) + 202t = 0, at t = 1/203. Without it the test could pass because the
    // curve had a single extreme.
    const auto ex = geom::extrema(geom::CubicBez{{0, 0}, {-1, 100}, {100, 100}, {100, 0}});
    ASSERT_EQ(ex.count, 2);
    ASSERT_NEAR(ex.t[0], 1.0 / 203, 1e-9);
    edit::add_extremes(l);
    ASSERT_EQ(l.contours[0].nodes.size(), 7u);
    // The one split is at t = 0.5, where y = 3/8 * 100 + 3/8 * 100 = 75.
    EXPECT_NEAR(l.contours[0].nodes[3].y, 75, 1e-9);
}

TEST(EditHandles, TangentNodes) {
    auto quarter = [] { return layer_of({contour({move(100, 0), off(100, 55), off(55, 100), curve(0, 100)}, false)}); };
    auto l = quarter();
    // An empty list of angles asks for no nodes.
    edit::add_tangent_nodes(l, {});
    EXPECT_EQ(l.contours[0].nodes.size(), 4u);
    // The arc runs from (100, 0) to (0, 100), and its tangent passes through 135 degrees halfway.
    // The controls mirror each other across the diagonal, so x equals y at the new node.
    edit::add_tangent_nodes(l, {135});
    ASSERT_EQ(l.contours[0].nodes.size(), 7u);
    EXPECT_NEAR(l.contours[0].nodes[3].x, l.contours[0].nodes[3].y, 1e-9);  // the 45° point of the arc
    // The tangent is at 0 degrees at the start and passes 5 degrees near the middle, but the whole
    // curve turns by only about 11 degrees, and no node is added.
    auto gentle = layer_of({contour({move(0, 0), off(30, 0), off(70, 3), curve(100, 9)}, false)});
    edit::add_tangent_nodes(gentle, {0, 5});
    EXPECT_EQ(gentle.contours[0].nodes.size(), 4u);
}

// ---- Smooth and star ----

TEST(EditSmooth, ToggleSmoothAlignsHandlesBetweenCurves) {
    auto c = contour({move(0, 0), off(30, 30), off(70, 30), curve(100, 0), off(130, 30), off(170, 30),
                      curve(200, 0)},
                     false);
    auto l = layer_of({c});
    // The handles stand at (-30, 30) and (30, 30) from the node, so the common tangent is
    // horizontal. Both are turned onto it with their length of √1800 ≈ 42.4 kept, which puts the
    // incoming one at x ≈ 57.6.
    edit::toggle_smooth(l, {{0, 3}});
    EXPECT_TRUE(l.contours[0].nodes[3].smooth);
    const Point a = l.contours[0].nodes[2].pos(), b = l.contours[0].nodes[4].pos();
    EXPECT_NEAR(a.y, 0, 1e-9);
    EXPECT_NEAR(b.y, 0, 1e-9);
    EXPECT_NEAR(a.x, 100 - std::hypot(30, 30), 1e-9);
    const auto once = l;
    // Toggling back clears the flag but leaves the handles where the first toggle put them.
    // Setting the flag by hand therefore gives the same layer as before.
    edit::toggle_smooth(l, {{0, 3}});
    EXPECT_FALSE(l.contours[0].nodes[3].smooth);
    l.contours[0].nodes[3].smooth = true;
    EXPECT_EQ(l, once);
    // Between a line and a curve only the flag changes.
    auto mixed = layer_of({contour({move(0, 0), on(100, 0), off(130, 30), off(170, 30), curve(200, 0)}, false)});
    const auto before = positions(mixed.contours[0]);
    edit::toggle_smooth(mixed, {{0, 1}});
    EXPECT_TRUE(mixed.contours[0].nodes[1].smooth);
    EXPECT_EQ(positions(mixed.contours[0]), before);
}

TEST(EditSmooth, StarNodes) {
    auto lines = layer_of({contour({move(0, 0), on(100, 0), on(200, 0)}, false)});
    // A node without handles cannot be a star node: the flag stays off and the count is 0.
    EXPECT_EQ(edit::toggle_star(lines, {{0, 1}}), 0u);
    EXPECT_FALSE(lines.contours[0].nodes[1].star);
    // Far controls on opposite sides of the tangent: curvature-continuous handles exist.
    auto c = contour({move(0, 0), off(0, 40), off(80, 100), curve(100, 100), off(120, 100), off(200, 40),
                      curve(200, 0)},
                     false);
    auto l = layer_of({c});
    // Both far controls are 60 away from the tangent, so the curvatures already agree with equal
    // handles of 20. Setting the star also makes the node smooth.
    EXPECT_EQ(edit::toggle_star(l, {{0, 3}}), 1u);
    EXPECT_TRUE(l.contours[0].nodes[3].smooth);
    EXPECT_TRUE(l.contours[0].nodes[3].star);
    EXPECT_EQ(edit::solve_star_nodes(l.contours[0]), 0u);  // already solved within 1e-4
    EXPECT_EQ(edit::toggle_star(l, {{0, 3}}), 1u);
    EXPECT_FALSE(l.contours[0].nodes[3].star);
}

TEST(EditSmooth, StarRatioIsCappedAtFive) {
    struct Case {
        double far;
        double ratio;
    };
    // The curvature at an end of a cubic goes with the distance of the far control from the
    // tangent divided by the square of the handle length. For equal curvature the lengths must
    // relate as the square root of those distances: √4 = 2 and √25 = 5, while √100 = 10 is held at
    // 5.
    for (const auto& tc : {Case{25, 5}, Case{100, 5}, Case{4, 2}}) {
        // Tangent along x at (100, 0); incoming far control 1 below, outgoing far control `far` above.
        auto c = contour({move(0, 0), off(50, -1), off(90, 0), curve(100, 0), off(110, 0), off(150, -tc.far),
                          curve(200, 0)},
                         false);
        c.nodes[3].star = true;
        c.nodes[3].smooth = true;
        EXPECT_EQ(edit::solve_star_nodes(c), 1u);
        // The tangent is horizontal, so the lengths can be read from x alone. Their sum stays 20:
        // a ratio of 2 splits it into 6.67 and 13.33.
        const double lin = 100 - c.nodes[2].x, lout = c.nodes[4].x - 100;
        EXPECT_NEAR(lout / lin, tc.ratio, 1e-9) << tc.far;
        EXPECT_NEAR(lin + lout, 20, 1e-9);
    }
    // Far controls on opposite sides of the tangent: an inflection has no solution.
    auto same = contour({move(0, 0), off(50, -10), off(90, 0), curve(100, 0), off(110, 0), off(150, 10),
                         curve(200, 0)},
                        false);
    same.nodes[3].star = true;
    // The far controls are at y = -10 and y = 10, so the curvature has opposite signs on the two
    // sides of the node and no lengths can make it equal.
    EXPECT_EQ(edit::solve_star_nodes(same), 0u);
}

TEST(EditSmooth, SmoothNodesOnAStraightCorner) {
    auto l = layer_of({contour({on(0, 0), on(90, 0), on(90, 90)})});
    // Each new handle is a third of its segment long: 90 / 3 = 30. Along the direction (1, 1) that
    // is 21.2 in x and in y, rounded to 21, which gives the two positions below.
    EXPECT_EQ(edit::smooth_nodes(l, {{0, 1}}), 1u);
    const auto k = edit::to_knots(l.contours[0]);
    ASSERT_EQ(k.size(), 3u);
    // Direction from previous to next knot: (90, 90) − (0, 0).
    EXPECT_EQ(*k[1].handle_in, (Point{69, -21}));
    EXPECT_EQ(*k[1].handle_out, (Point{111, 21}));
    // Both segments at the node turn from lines into cubics, so the neighbouring knots get a
    // handle on the side facing it.
    EXPECT_TRUE(k[0].handle_out.has_value());
    EXPECT_TRUE(k[2].handle_in.has_value());
    // In the node list the segment's two handles now come first, so the selected node has moved
    // from index 1 to 3.
    EXPECT_TRUE(l.contours[0].nodes[3].smooth);
}

TEST(EditSmooth, SmoothNodesSkipsEndsAndDegenerateKnots) {
    auto open = layer_of({contour({move(0, 0), on(50, 50), on(100, 0)}, false)});
    // The end nodes of an open contour lack a neighbour on one side, so there is no direction from
    // previous to next.
    EXPECT_EQ(edit::smooth_nodes(open, {{0, 0}, {0, 2}}), 0u);
    auto back = layer_of({contour({move(0, 0), on(50, 50), on(0, 0)}, false)});
    // The previous and next knots are both at (0, 0); the direction between them has no length,
    // and the node is left alone.
    EXPECT_EQ(edit::smooth_nodes(back, {{0, 1}}), 0u);
}

// ---- Inserting, deleting, merging, offsetting ----

TEST(EditInsert, InsertPointOnSegments) {
    struct Case {
        double t;
        double x;
    };
    // A split is kept away from the ends: t is held between 0.02 and 0.98, so on a line of 100 the
    // new node lands at 2 or 98 and doesn't fall on a knot.
    for (const auto& tc : {Case{0, 2}, Case{1, 98}, Case{0.5, 50}}) {
        auto c = contour({on(0, 0), on(100, 0), on(100, 100)});
        const auto i = edit::insert_point(c, 0, tc.t);
        ASSERT_EQ(i, 1u);
        EXPECT_DOUBLE_EQ(c.nodes[1].x, tc.x);
    }
    auto q = contour({move(0, 0), off(50, 50), on(100, 0)}, false);
    // A segment with a single handle is refused, and so is a segment index that doesn't exist.
    EXPECT_FALSE(edit::insert_point(q, 0, 0.5));
    EXPECT_FALSE(edit::insert_point(q, 3, 0.5));
    auto cubic = contour({move(0, 0), off(0, 50), off(50, 100), curve(100, 100)}, false);
    const auto before = geom::bbox(cubic.path());
    const auto i = edit::insert_point(cubic, 0, 0.3);
    // The cubic becomes two cubics with the same shape. The result is the index of the new node in
    // the node list, after the two handles of the first half. That node is smooth because both
    // halves share its tangent.
    ASSERT_EQ(i, 3u);
    EXPECT_TRUE(cubic.nodes[3].smooth);
    EXPECT_EQ(cubic.nodes.size(), 7u);
    const auto after = geom::bbox(cubic.path());
    EXPECT_NEAR(after.x1, before.x1, 1e-9);
    EXPECT_NEAR(geom::signed_area(cubic.path()), geom::signed_area(
        contour({move(0, 0), off(0, 50), off(50, 100), curve(100, 100)}, false).path()), 1e-6);
}

TEST(EditInsert, DeleteNodes) {
    auto tri = layer_of({contour({on(0, 0), on(100, 0), on(50, 80)})});
    // Two knots without handles would enclose nothing, so the whole contour goes.
    edit::delete_nodes(tri, {{0, 1}});
    EXPECT_TRUE(tri.contours.empty());
    auto sq = layer_of({square(0, 0, 100), square(200, 0, 10)});
    edit::delete_nodes(sq, {{0, 1}});
    ASSERT_EQ(sq.contours.size(), 2u);
    EXPECT_EQ(sq.contours[0].nodes.size(), 3u);
    // The contour that was not selected must come through exactly as it was.
    EXPECT_EQ(sq.contours[1], square(200, 0, 10));
    // Deleting one handle straightens the whole segment.
    auto h = layer_of({contour({move(0, 0), off(0, 50), off(50, 100), curve(100, 100)}, false)});
    edit::delete_nodes(h, {{0, 2}});
    EXPECT_THAT(kinds(h.contours[0]), testing::ElementsAre(NodeKind::Move, NodeKind::Line));
    // Two knots left: kept only while one of them still has a handle.
    auto two_lines = layer_of({contour({on(0, 0), on(100, 0), on(100, 100)})});
    edit::delete_nodes(two_lines, {{0, 2}});
    EXPECT_TRUE(two_lines.contours.empty());
    auto two_curved =
        layer_of({contour({on(0, 0), off(30, -30), off(70, -30), curve(100, 0), on(100, 100)})});
    // The cubic between the first two knots survives, so the two remaining knots still enclose an
    // area and the contour stays, closed.
    edit::delete_nodes(two_curved, {{0, 4}});
    ASSERT_EQ(two_curved.contours.size(), 1u);
    EXPECT_TRUE(two_curved.contours[0].closed);
}

TEST(EditInsert, MergeCloseNodes) {
    auto c = contour({on(0, 0), on(1, 0), on(100, 0), on(100, 100)});
    const auto orig = c;
    // A distance of 0 switches merging off and leaves even the node list untouched.
    EXPECT_EQ(edit::merge_close_nodes(c, 0), 0u);
    EXPECT_EQ(c, orig);
    EXPECT_EQ(edit::merge_close_nodes(c, 1), 0u);  // exactly the distance apart
    EXPECT_EQ(edit::merge_close_nodes(c, 1.5), 1u);
    EXPECT_EQ(c.nodes.size(), 3u);
    auto tight = contour({on(0, 0), on(0.1, 0), on(0.2, 0), on(0.3, 0)});
    // All four lie well within 10 of each other, yet only two are merged: a closed contour keeps
    // at least two knots. An open one, below, may shrink to a single knot.
    EXPECT_EQ(edit::merge_close_nodes(tight, 10), 2u);
    EXPECT_EQ(tight.nodes.size(), 2u);
    auto open = contour({move(0, 0), on(0.1, 0), on(0.2, 0)}, false);
    EXPECT_EQ(edit::merge_close_nodes(open, 10), 2u);
    EXPECT_EQ(open.nodes.size(), 1u);
}

TEST(EditInsert, MergeCloseNodesAcrossTheSeamAndAlongLongRuns) {
    // The last knot absorbs the first one it nearly touches; the contour then starts at the next.
    auto ring = contour({on(0, 0), on(100, 0), on(100, 100), on(0, 100), on(0, 0.5)});
    EXPECT_EQ(edit::merge_close_nodes(ring, 1), 1u);
    ASSERT_EQ(ring.nodes.size(), 4u);
    EXPECT_EQ(ring.nodes.front().pos(), (geom::Point{100, 0}));
    EXPECT_EQ(ring.nodes.back().pos(), (geom::Point{0, 0.5}));

    // A long run of near knots (a dense trace) collapses into its first knot, whatever its length.
    struct Case {
        bool closed;
        std::size_t run;
        std::size_t left;
    };
    for (const Case& k : {Case{true, 10, 4}, Case{true, 200000, 4}, Case{false, 200000, 4}}) {
        model::Contour c;
        c.closed = k.closed;
        c.nodes.push_back(on(0, 0));
        // Whatever the run length, these points spread from just above 0 to 0.1, so all are within
        // 0.5 of the first knot. The next knot is 100 away and is not drawn in.
        for (std::size_t i = 1; i <= k.run; ++i) c.nodes.push_back(on(100.0 * static_cast<double>(i) / static_cast<double>(k.run) * 0.001, 0));
        c.nodes.push_back(on(100, 0));
        c.nodes.push_back(on(100, 100));
        c.nodes.push_back(on(0, 100));
        SCOPED_TRACE(k.run);
        // Each point of the run is merged once. At 200000 points, work that grew with the square
        // of the run would take some 40 billion steps, so the length also tests the running time.
        EXPECT_EQ(edit::merge_close_nodes(c, 0.5), k.run);
        ASSERT_EQ(c.nodes.size(), k.left);
        EXPECT_EQ(c.nodes.front().pos(), (geom::Point{0, 0}));
    }
}

TEST(EditInsert, OffsetNodesGrowsSquaresEitherWay) {
    // Outward has to follow from the direction the contour runs in, so reversing the nodes must
    // give the same larger square and not a smaller one.
    for (bool clockwise : {false, true}) {
        auto sq = square(0, 0, 100);
        if (clockwise) sq.reverse();
        auto l = layer_of({sq});
        EXPECT_EQ(edit::offset_nodes(l, 10, 10), 1u);
        const auto box = geom::bbox(l.contours[0].path());
        EXPECT_EQ(box, (geom::Rect{-10, -10, 110, 110})) << clockwise;
    }
    auto flat = layer_of({square(0, 0, 100)});
    // The two distances are separate: with 10 and 0 the vertical edges move out and the horizontal
    // ones stay.
    edit::offset_nodes(flat, 10, 0);
    EXPECT_EQ(geom::bbox(flat.contours[0].path()), (geom::Rect{-10, 0, 110, 100}));
    auto dot = layer_of({contour({move(5, 5), on(5, 5)}, false)});
    // Both nodes are at one point, so the segment has no direction to offset across, and they stay
    // in place.
    edit::offset_nodes(dot, 10, 10);
    EXPECT_EQ(dot.contours[0].nodes[1].pos(), (Point{5, 5}));
}

TEST(EditInsert, InterpolateWithBackground) {
    auto l = layer_of({contour({on(0, 0), off(10, 10), off(20, 10), curve(30, 0)})});
    l.background = {contour({curve(10, 0), off(20, 20), off(30, 20), on(41, 0)})};
    // Nodes are paired by index: halfway from 0 to 10 is 5, and from 30 to 41 is 35.5, rounded to
    // 36. Kinds come from the layer, so node 0 remains a Line although its partner is a Curve.
    EXPECT_EQ(edit::interpolate_with_background(l, 0.5), 1u);
    EXPECT_EQ(l.contours[0].nodes[0].pos(), (Point{5, 0}));
    EXPECT_EQ(l.contours[0].nodes[3].pos(), (Point{36, 0}));  // 35.5 away from zero
    EXPECT_EQ(l.contours[0].nodes[0].kind, NodeKind::Line);
    l.background[0].nodes.push_back(on(0, 0));
    // The background contour now has five nodes against four, so they can't be paired and nothing
    // is counted.
    EXPECT_EQ(edit::interpolate_with_background(l, 0.5), 0u);
}

TEST(EditInsert, CorpusGlyphsKeepTheirShapeThroughKnotsAndExtremes) {
    for (char32_t ch : {U'a', U'g', U'S', U'@'}) {
        const auto cs = test::glyph_contours(test::corpus_dir() / "source-sans" / "SourceSans3-Regular.otf", ch);
        ASSERT_TRUE(cs) << static_cast<unsigned>(ch);
        model::Layer l;
        l.contours = *cs;
        const double area = geom::signed_area(l.outline());
        // Through the knot form the drawing is the same.
        model::Layer round_trip;
        for (const auto& c : l.contours) round_trip.contours.push_back(edit::from_knots(edit::to_knots(c), c.closed));
        EXPECT_NEAR(geom::signed_area(round_trip.outline()), area, 1e-6);
        // Adding extremes and tangent points keeps the drawing.
        auto ex = l;
        edit::add_extremes(ex);
        edit::add_tangent_nodes(ex, {45, 135});
        // The allowance grows with the area of the glyph, since rounding errors in the sum do too;
        // the fixed part covers an area near zero.
        EXPECT_NEAR(geom::signed_area(ex.outline()), area, std::fabs(area) * 1e-9 + 1e-6);
        const auto b0 = geom::bbox(l.outline()), b1 = geom::bbox(ex.outline());
        EXPECT_NEAR(b0.x0, b1.x0, 1e-6);
        EXPECT_NEAR(b0.y1, b1.y1, 1e-6);
        // Offsetting outward keeps every contour and grows the ink.
        auto bold = l;
        EXPECT_EQ(edit::offset_nodes(bold, 10, 10), bold.contours.size());
        EXPECT_GT(std::fabs(geom::signed_area(bold.outline())), 0.0);
        // Smoothing every node and deleting nothing keep the contour count.
        auto sm = l;
        // The empty selection stands for all nodes here.
        edit::smooth_nodes(sm, {});
        EXPECT_EQ(sm.contours.size(), l.contours.size());
    }
}

}  // namespace
}  // namespace quillery
