// Open and rounded corners, shapes and transforms, directions and tidying, arranging and joining.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/edit/edit.h"
#include "core/model/glyph.h"
#include "core/model_test_util.h"
#include "support/outline_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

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

// ---- Open corners ----

TEST(EditOpenCorners, SquareCornerBecomesALoop) {
    // The edge arriving at (100, 0) runs on by 30 to (130, 0), and the leaving edge starts 30
    // before the corner, at (100, -30). The two edges now cross at the old corner, and one node
    // has become two.
    auto l = layer_of({square(0, 0, 100)});
    EXPECT_EQ(edit::open_corners(l, {{0, 1}}, 30), 1u);
    EXPECT_THAT(positions(l.contours[0]),
                testing::ElementsAre(Point{0, 0}, Point{130, 0}, Point{100, -30}, Point{100, 100}, Point{0, 100}));
    // A negative length shortens both edges instead, to (70, 0) and (100, 30), which cuts the
    // corner off.
    auto neg = layer_of({square(0, 0, 100)});
    edit::open_corners(neg, {{0, 1}}, -30);
    EXPECT_EQ(neg.contours[0].nodes[1].pos(), (Point{70, 0}));
    EXPECT_EQ(neg.contours[0].nodes[2].pos(), (Point{100, 30}));
}

TEST(EditOpenCorners, CornersLeftAlone) {
    auto smooth = square(0, 0, 100);
    smooth.nodes[1].smooth = true;
    // The edge turns by about 1.1 degrees at node 1 (a rise of 1 over 50), too little to count as
    // a corner.
    const auto straight = contour({on(0, 0), on(50, 0), on(100, 1), on(100, 100)});
    const auto open = contour({move(0, 0), on(100, 0), on(100, 100)}, false);
    struct Case {
        model::Contour c;
        NodeSelection sel;
    };
    // Handles alone: a ring led by handles is not even rewritten.
    const auto handles = contour({off(0, 50), off(50, 100), curve(100, 100), on(100, 0), on(0, 0)});
    // None of these may be opened: a smooth node, an almost straight one, the two ends of an open
    // contour, an empty selection, and handles. An empty selection means nothing here, while for
    // rounding corners it means every corner.
    for (const auto& tc : {Case{smooth, {{0, 1}}}, Case{straight, {{0, 1}}}, Case{open, {{0, 0}, {0, 2}}},
                           Case{square(0, 0, 10), {}}, Case{handles, {{0, 0}, {0, 1}}}}) {
        auto l = layer_of({tc.c});
        EXPECT_EQ(edit::open_corners(l, tc.sel, 30), 0u);
        EXPECT_EQ(l.contours[0], tc.c);
    }
}

TEST(EditOpenCorners, CurvedCornerKeepsBothCurves) {
    // The selected node 3 is the corner where the two curves meet; nodes 1, 2, 4 and 5 are their
    // handles.
    auto c = contour({move(0, 0), off(30, 20), off(70, 20), curve(100, 0), off(120, 30), off(120, 70),
                      curve(100, 100)},
                     false);
    auto l = layer_of({c});
    EXPECT_EQ(edit::open_corners(l, {{0, 3}}, 30), 1u);
    const auto k = edit::to_knots(l.contours[0]);
    // Three knots become six: the corner splits into the end of the first curve and the start of
    // the second, with the two loop points between them. Each half keeps the handle on its curve's
    // side and has none towards the loop, so the loop's edges are straight.
    ASSERT_EQ(k.size(), 6u);
    EXPECT_EQ(k[1].pos(), (Point{100, 0}));
    EXPECT_EQ(k[4].pos(), (Point{100, 0}));
    EXPECT_TRUE(k[1].handle_in && !k[1].handle_out);
    EXPECT_TRUE(k[4].handle_out && !k[4].handle_in);
}

// ---- Shapes and transforms ----

TEST(EditShapes, Polygons) {
    struct Case {
        unsigned sides;
        bool star;
        std::size_t count;
    };
    // The number of sides is held between 3 and 64. A star has an inner node after every outer
    // one, so five points give ten nodes.
    for (const auto& tc : {Case{0, false, 3}, Case{1, false, 3}, Case{2, false, 3}, Case{3, false, 3},
                           Case{100, false, 64}, Case{5, true, 10}}) {
        EXPECT_EQ(edit::polygon(tc.sides, tc.star, 0, 0, 100, 0.5).nodes.size(), tc.count) << tc.sides;
    }
    // The first node is at the top and the others follow counter-clockwise. The second is at 150
    // degrees: 100 * cos = -86.6, rounded to -87, and 100 * sin = 50.
    const auto hex = edit::polygon(6, false, 0, 0, 100, 1);
    EXPECT_EQ(hex.nodes[0].pos(), (Point{0, 100}));
    EXPECT_EQ(hex.nodes[1].pos(), (Point{-87, 50}));
    EXPECT_TRUE(hex.closed);
    // The inner ratio 0.01 is raised to 0.05. Node 1 is at 126 degrees, where radius 5 gives
    // (-2.9, 4.0); a radius of 1 would have rounded to (-1, 1).
    const auto star = edit::polygon(5, true, 0, 0, 100, 0.01);
    EXPECT_EQ(star.nodes[1].pos(), (Point{-3, 4}));  // inner radius 5
}

TEST(EditShapes, TransformSelectionCarriesHandles) {
    auto c = contour({move(0, 0), off(30, 0), off(70, 0), curve(100, 0), off(130, 0), off(170, 0), curve(200, 0)},
                     false);
    c.nodes[3].smooth = true;
    auto l = layer_of({c});
    // Moving the on-curve node 3 takes along the handles on both sides of it, 2 and 4, but not
    // handle 1, which belongs to the first node.
    edit::transform(l, {{0, 3}}, geom::Affine::translate(0, 10), true);
    EXPECT_EQ(l.contours[0].nodes[2].y, 10);
    EXPECT_EQ(l.contours[0].nodes[4].y, 10);
    EXPECT_EQ(l.contours[0].nodes[1].y, 0);
    // A handle selected on its own moves alone and leaves its on-curve node in place.
    edit::transform(l, {{0, 1}}, geom::Affine::translate(0, 10), true);
    EXPECT_EQ(l.contours[0].nodes[1].y, 10);
    EXPECT_EQ(l.contours[0].nodes[0].y, 0);
}

TEST(EditShapes, TransformMovesTheImageOnlyWhenAllIsSelectedAndItFollows) {
    // The image gets a transform when every node is selected and the flag is set. With one node of
    // four selected it must stay without one, whatever the flag says.
    for (bool follows : {true, false}) {
        auto l = layer_of({square(0, 0, 10)});
        l.image = scan::ScanImage{};
        edit::transform(l, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, geom::Affine::translate(5, 0), follows);
        EXPECT_EQ(l.image->xform.has_value(), follows);
        auto part = layer_of({square(0, 0, 10)});
        part.image = scan::ScanImage{};
        edit::transform(part, {{0, 0}}, geom::Affine::translate(5, 0), follows);
        EXPECT_FALSE(part.image->xform.has_value());
    }
}

TEST(EditShapes, TransformCopiesRotate) {
    auto l = layer_of({square(10, 0, 10)});
    // Index 5 does not exist and is skipped. The rotation adds up from copy to copy, so the corner
    // (10, 0) goes to (0, 10), (-10, 0) and (0, -10), and the new contours follow the existing
    // one.
    const auto added = edit::transform_copies(l, {0, 5}, geom::Affine::rotate(std::numbers::pi / 2), 3);
    EXPECT_THAT(added, testing::ElementsAre(1, 2, 3));
    EXPECT_EQ(l.contours[1].nodes[0].pos(), (Point{0, 10}));
    EXPECT_EQ(l.contours[2].nodes[0].pos(), (Point{-10, 0}));
    EXPECT_EQ(l.contours[3].nodes[0].pos(), (Point{0, -10}));
    // With no valid contour, or with zero copies, nothing is added; the four contours counted
    // below are those from the first call.
    EXPECT_TRUE(edit::transform_copies(l, {9}, geom::Affine{}, 3).empty());
    EXPECT_TRUE(edit::transform_copies(l, {0}, geom::Affine{}, 0).empty());
    EXPECT_EQ(l.contours.size(), 4u);
}

TEST(EditShapes, WarpStyles) {
    auto base = [] {
        // The extra node at (50, 0) shows what a warp does halfway along, where the corners alone
        // would show nothing.
        return layer_of({contour({on(0, 0), on(50, 0), on(100, 0), on(100, 100), on(0, 100)})});
    };
    auto big = base(), one = base();
    // A strength of 5 is cut down to 1, so both layers must come out equal.
    EXPECT_TRUE(edit::warp(big, {}, edit::WarpStyle::Arc, 5));
    EXPECT_TRUE(edit::warp(one, {}, edit::WarpStyle::Arc, 1));
    EXPECT_EQ(big, one);
    EXPECT_EQ(one.contours[0].nodes[1].y, 50);  // the middle rises by H/2
    auto wave = base();
    // The wave leaves x = 0, 50 and 100 where they are, and the nodes have no other x values, so
    // nothing appears to move even at full strength.
    edit::warp(wave, {}, edit::WarpStyle::Wave, 1);
    EXPECT_EQ(positions(wave.contours[0]), positions(base().contours[0]));
    auto flag = base();
    // The flag moves the two ends in opposite directions: at strength 0.5 and a height of 100, the
    // left goes down by 25 and the right goes up by 25.
    edit::warp(flag, {}, edit::WarpStyle::Flag, 0.5);
    EXPECT_EQ(flag.contours[0].nodes[0].y, -25);
    EXPECT_EQ(flag.contours[0].nodes[2].y, 25);
    auto line = base();
    // The three selected nodes lie on y = 0, so their box has no height to bend. Both operations
    // refuse and leave the layer as it was.
    EXPECT_FALSE(edit::warp(line, {{0, 0}, {0, 1}, {0, 2}}, edit::WarpStyle::Bulge, 1));
    EXPECT_FALSE(edit::envelope(line, {{0, 0}, {0, 1}, {0, 2}}, {}));
    EXPECT_EQ(line, base());
}

TEST(EditShapes, EnvelopeWithoutOffsetsOnlyRounds) {
    auto l = layer_of({contour({on(0.4, 0), on(100, 0.6), on(50.7, 100)})});
    EXPECT_TRUE(edit::envelope(l, {}, {}));
    EXPECT_THAT(positions(l.contours[0]), testing::ElementsAre(Point{0, 0}, Point{100, 1}, Point{51, 100}));
    auto shear = layer_of({square(0, 0, 100)});
    // The offsets are x, y pairs for the four corners of the box. The last two corners move 20 to
    // the right and carry the top right node along in full.
    EXPECT_TRUE(edit::envelope(shear, {}, {0, 0, 0, 0, 20, 0, 20, 0}));
    EXPECT_EQ(shear.contours[0].nodes[2].pos(), (Point{120, 100}));
}

// ---- Directions, tidying, decomposition ----

TEST(EditTidy, DirectionsFollowNesting) {
    auto outer = square(0, 0, 300), hole = square(50, 50, 200), inner = square(100, 100, 100);
    outer.reverse();
    // The contours are given from the inside out, with the outer one and the hole running the
    // wrong way. The result is ordered by size, 90,000, 40,000 and 10,000 square units, and the
    // sign alternates with the depth.
    auto l = layer_of({inner, hole, outer});
    edit::correct_directions(l);
    ASSERT_EQ(l.contours.size(), 3u);
    EXPECT_GT(l.contours[0].area(), 0);
    EXPECT_LT(l.contours[1].area(), 0);
    EXPECT_GT(l.contours[2].area(), 0);
    EXPECT_DOUBLE_EQ(std::fabs(l.contours[0].area()), 90000);
    // Separate contours keep their direction, larger first; open ones are sorted too and never reversed.
    // A line through the origin has no area: it sorts last.
    auto cross = contour({move(-50, -50), on(500, 500)}, false);
    auto sep = layer_of({square(0, 0, 10), cross, square(100, 0, 20), square(-10, -10, 300)});
    sep.contours[3].reverse();
    edit::correct_directions(sep);
    EXPECT_DOUBLE_EQ(sep.contours[0].area(), 90000);
    EXPECT_DOUBLE_EQ(sep.contours[1].area(), -400);  // inside the big one: holes
    EXPECT_DOUBLE_EQ(sep.contours[2].area(), -100);
    EXPECT_EQ(sep.contours[3], cross);
    // Neither square lies in the other, so both stay positive and just the order changes: 400
    // before 100.
    auto apart = layer_of({square(0, 0, 10), square(100, 0, 20)});
    edit::correct_directions(apart);
    EXPECT_DOUBLE_EQ(apart.contours[0].area(), 400);
    EXPECT_DOUBLE_EQ(apart.contours[1].area(), 100);
}

// Whole units can leave a contour's nodes where its nesting is hard to read, and that reading
// must not depend on where the contour starts or which way it runs, or every correction turns it
// again. A diamond counter whose corner pokes 0.26 below the outline that holds it; a triangle
// outside everything whose three corners lie on the edges of three pieces pressed against it
// (shards cut along one line and moved apart by less than a unit).
TEST(EditTidy, DirectionsReadTheSameFromEveryStart) {
    struct Case {
        const char* what;
        std::vector<model::Contour> around;
        std::vector<Point> corners;
        bool hole;
    };
    const std::vector<Case> cases{
        {"counter poking out", {square(0, 0, 300)}, {{150, -0.26}, {180, 30}, {150, 60}, {120, 30}}, true},
        {"pressed triangle",
         {edit::rect(-50, -40, 50, 0), edit::rect(50, -40, 150, 0), edit::rect(0, 80, 100, 120)},
         {{0, 0}, {100, 0}, {50, 80}},
         false},
    };
    for (const auto& tc : cases) {
        const auto& corners = tc.corners;
        // Each case runs from every corner and in both directions: eight runs for the diamond and
        // six for the triangle.
        for (std::size_t start = 0; start < corners.size(); ++start) {
            for (const bool reversed : {false, true}) {
                model::Contour piece;
                piece.closed = true;
                for (std::size_t k = 0; k < corners.size(); ++k) {
                    const Point p = corners[(start + k) % corners.size()];
                    piece.nodes.push_back(on(p.x, p.y));
                }
                if (reversed) piece.reverse();
                auto contours = tc.around;
                contours.push_back(piece);
                model::Layer l;
                l.contours = contours;
                edit::correct_directions(l);
                ASSERT_EQ(l.contours.size(), contours.size());
                // The correction sorts by size, so the piece has to be looked up again. The node
                // count alone would confuse the diamond with the square around it; the first node
                // settles it, since any corner may be first after a rotation or reversal.
                const auto at = std::ranges::find_if(l.contours, [&](const model::Contour& c) {
                    return c.nodes.size() == corners.size() && std::ranges::find(corners, c.nodes[0].pos()) != corners.end();
                });
                ASSERT_NE(at, l.contours.end()) << tc.what;
                EXPECT_EQ(at->area() < 0, tc.hole) << tc.what << " " << start << " " << reversed;
                for (const auto& c : l.contours) {
                    if (&c != &*at) {
                        EXPECT_GT(c.area(), 0) << tc.what << " " << start << " " << reversed;
                    }
                }
                // A second pass over a corrected layer must change neither order, direction nor
                // starting node.
                const auto once = l.contours;
                edit::correct_directions(l);
                EXPECT_EQ(l.contours, once) << tc.what << " " << start << " " << reversed;
            }
        }
    }
}

// A band 50 units tall whose lower edge is a zigzag of `teeth` teeth, one unit wide and three
// tall (curved ones, 2.25 tall, when `curved`), raised by `dy`: with 2,000 teeth each spans too
// many of the outline's bands to be listed in them.
model::Contour zigzag_band(int teeth, bool curved, double dy) {
    // The contour runs rightwards along the teeth and back along the top, so its area is positive.
    // The teeth point up into the body, which puts the space under a tooth outside. With 2,000
    // teeth it has 4,003 nodes, or 6,003 when curved. The handles 3 units up lift the curve by
    // three quarters of that, 2.25.
    model::Contour c;
    c.closed = true;
    c.nodes.push_back(on(0, dy));
    for (int i = 0; i < teeth; ++i) {
        if (curved) {
            c.nodes.push_back(off(i + 0.2, dy + 3));
            c.nodes.push_back(off(i + 0.8, dy + 3));
            c.nodes.push_back(curve(i + 1, dy));
        } else {
            c.nodes.push_back(on(i + 0.5, dy + 3));
            c.nodes.push_back(on(i + 1, dy));
        }
    }
    c.nodes.push_back(on(teeth, dy + 50));
    c.nodes.push_back(on(0, dy + 50));
    return c;
}

// Contours laid in the box of a zigzag whose teeth all span its height: a counter in its body,
// a triangle under one of its teeth (outside it), and a copy of it ten teeth shorter raised by
// one unit, whose nodes are nearly all inside the first (a hole) while the first's are nearly
// all outside the copy. Both edges, straight and curved; every nesting reads as the shapes say.
TEST(EditTidy, DirectionsAmongTallTeeth) {
    for (const bool curved : {false, true}) {
        SCOPED_TRACE(curved ? "curved teeth" : "straight teeth");
        const model::Contour band = zigzag_band(2000, curved, 0);
        // It spans x from 1000.25 to 1010.25 and y from 20 to 30, well above the teeth and below
        // the top edge at 50.
        const model::Contour counter = square(1000.25, 20, 10);
        // The tooth over x = 700.5 peaks at 3, or 2.25 when curved, so this triangle, which ends
        // at y = 1, fits beneath it.
        const model::Contour under = contour({on(700.4, 0.5), on(700.6, 0.5), on(700.5, 1)});
        auto l = layer_of({counter, band, under});
        // After these two reversals the counter already runs as a hole should, and just the band
        // is wrong. A misread nesting of the counter or the triangle would turn a contour that was
        // right.
        l.contours[0].reverse();
        l.contours[1].reverse();
        edit::correct_directions(l);
        ASSERT_EQ(l.contours.size(), 3u);
        EXPECT_GT(l.contours[0].area(), 0);  // the band, largest
        EXPECT_LT(l.contours[1].area(), 0);  // the counter
        EXPECT_GT(l.contours[2].area(), 0);  // the triangle
        // The triangle has 0.05 square units against the counter's 100, so it sorts last; its
        // three nodes confirm that the last check looked at the right contour.
        EXPECT_EQ(l.contours[2].nodes.size(), 3u);

        // The copy reaches up to y = 51, so its two top nodes stick out of the first band even
        // though nearly all its others lie inside. Reading the nesting from a single node could
        // therefore give either answer. Both start with the wrong direction.
        auto copies = layer_of({zigzag_band(2000, curved, 0), zigzag_band(1990, curved, 1)});
        copies.contours[0].reverse();
        edit::correct_directions(copies);
        ASSERT_EQ(copies.contours.size(), 2u);
        EXPECT_GT(copies.contours[0].area(), 0);
        EXPECT_LT(copies.contours[1].area(), 0);
        EXPECT_EQ(std::ranges::min(copies.contours[1].nodes, {}, &model::Node::y).y, 1);  // the raised copy
        const auto once = copies.contours;
        edit::correct_directions(copies);
        EXPECT_EQ(copies.contours, once);
    }
}

TEST(EditTidy, TidyStraightensAndRemoves) {
    struct Case {
        double off_chord;
        bool stays_curve;
    };
    // The limit lies between the two rows: handles 0.7 away from the chord make the segment a line
    // and are dropped, while at 0.8 all four nodes stay.
    for (const auto& tc : {Case{0.7, false}, Case{0.8, true}}) {
        auto c = contour({move(0, 0), off(30, tc.off_chord), off(70, tc.off_chord), curve(100, 0)}, false);
        edit::tidy_contour_with(c, false);
        EXPECT_EQ(c.nodes.size() == 4, tc.stays_curve) << tc.off_chord;
    }
    // The first handle points away from the segment's end, to x = -30. The flag decides what
    // happens to it: without it the curve is kept, with it the handle is pulled in.
    auto back = contour({move(0, 0), off(-30, 5), off(70, 20), curve(100, 0)}, false);
    auto kept = back;
    edit::tidy_contour_with(kept, false);
    EXPECT_EQ(kept.nodes.size(), 4u);
    edit::tidy_contour_with(back, true);
    EXPECT_EQ(back.nodes[1].pos(), (Point{0, 0}));  // the backward handle now lies on its knot

    // The node at (1, 0) is one unit from its neighbour and lies on the line to the next node. The
    // return value counts the nodes removed.
    auto tri = contour({on(0, 0), on(1, 0), on(100, 0), on(50, 80)});
    EXPECT_EQ(edit::tidy_contour_with(tri, false), 1u);
    EXPECT_EQ(tri.nodes.size(), 3u);
    // These two nodes are just as close, but removing one would leave a closed contour with a
    // single node, so both stay.
    auto two = contour({on(0, 0), on(0.5, 0)});
    EXPECT_EQ(edit::tidy_contour_with(two, false), 0u);
    // The middle node is 0.3 off the line between its neighbours, near enough to count as lying on
    // it.
    auto poly = contour({move(0, 0), on(50, 0.3), on(100, 0)}, false);
    EXPECT_EQ(edit::tidy_contour_with(poly, false), 1u);
    auto ends = contour({move(0, 0), on(0.5, 0), on(1, 0)}, false);
    EXPECT_EQ(edit::tidy_contour_with(ends, false), 1u);
    EXPECT_THAT(positions(ends), testing::ElementsAre(Point{0, 0}, Point{1, 0}));  // the ends stay
    auto side = contour({on(0, 0), on(50, 0), on(100, 0), on(100, 100), on(0, 100)});
    EXPECT_EQ(edit::tidy_contour_with(side, false), 1u);
    EXPECT_EQ(side.nodes.size(), 4u);
}

TEST(EditTidy, DecomposeFlattensNestedComponents) {
    model::Font font;
    const std::string m = font.masters[0].id;
    test::add(font, "dot").layers[m].contours = {square(0, 0, 10)};
    auto& mid = test::add(font, "mid").layers[m];
    mid.components = {model::Component{"dot", geom::Affine::scale(2, 2), false}};
    test::add(font, "ghost");
    font.glyphs[*font.glyph_index("ghost")].layers.clear();
    model::Layer l;
    l.components = {model::Component{"mid", geom::Affine::translate(100, 0), false},
                    model::Component{"ghost", geom::Affine{}, false},
                    model::Component{"nothing", geom::Affine{}, false}};
    // Transforms are combined from the inside out: the square of 10 is first doubled and then
    // moved by 100, giving 100 to 120. In the other order it would start at 200. A glyph without
    // layers and a name without a glyph add nothing, but their components go too.
    edit::decompose(font, l, m);
    EXPECT_TRUE(l.components.empty());
    ASSERT_EQ(l.contours.size(), 1u);
    EXPECT_EQ(geom::bbox(l.contours[0].path()), (geom::Rect{100, 0, 120, 20}));
}

TEST(EditTidy, DropSliverContours) {
    // The triangle's third point is 0.001 off the line of the other two, which leaves 0.05 square
    // units. The single node has no area at all, while the unit square is small but real and must
    // stay.
    std::vector<model::Contour> cs = {square(0, 0, 10), contour({on(0, 0), on(100, 0), on(200, 0.001)}),
                                      contour({on(0, 0)}), square(5, 5, 1)};
    edit::drop_sliver_contours(cs);
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(cs[1], square(5, 5, 1));
}

TEST(EditTidy, DropDegenerateContours) {
    // The last two handles belong to the segment that closes the contour, back to the first node.
    // With two on-curve nodes the lens encloses an area and is kept.
    const auto lens = contour({on(0, 0, NodeKind::Curve), off(10, 10), off(20, 10), on(30, 0, NodeKind::Curve),
                               off(20, -10), off(10, -10)});
    const auto dot = contour({on(7, 7)}, false);
    // Closed with one on-curve node, handles only (open and closed), no nodes: all removed.
    std::vector<model::Contour> cs = {contour({on(0, 0), off(5, 5), off(10, 0)}), dot, contour({off(1, 1)}, false),
                                      lens, contour({off(1, 1), off(2, 2)}), contour({}, false)};
    edit::drop_degenerate_contours(cs);
    EXPECT_EQ(cs, (std::vector<model::Contour>{dot, lens}));
}

// ---- Rounded corners ----

TEST(EditRound, SquareWithRadius20) {
    auto l = layer_of({square(0, 0, 100)});
    // An empty selection rounds every corner, and each corner becomes two knots, one where the arc
    // starts and one where it ends.
    EXPECT_EQ(edit::round_corners(l, {}, 20), 4u);
    const auto k = edit::to_knots(l.contours[0]);
    ASSERT_EQ(k.size(), 8u);
    // This is the usual handle length for a quarter circle, about 0.5523 * 20 = 11.05, rounded to
    // a tenth of a unit.
    const double h = std::round(4.0 / 3.0 * std::tan(std::numbers::pi / 8) * 20 * 10) / 10;
    // Without this flag the test would pass if no knot lay at (80, 0), since the checks on the
    // handle would never run.
    bool found = false;
    for (const auto& kn : k) {
        EXPECT_TRUE(kn.smooth);
        if (kn.pos() == Point{80, 0}) {
            found = true;
            ASSERT_TRUE(kn.handle_out);
            EXPECT_DOUBLE_EQ(kn.handle_out->x, 80 + h);
        }
    }
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(h, 11.0);
}

TEST(EditRound, TrimIsLimitedAndTinyCornersStay) {
    auto l = layer_of({square(0, 0, 100)});
    // A radius of 80 does not fit twice on a side of 100, so the cut stops at the middle of each
    // side and neighbouring arcs meet at 50.
    EXPECT_EQ(edit::round_corners(l, {}, 80), 4u);
    const auto k = edit::to_knots(l.contours[0]);
    for (const auto& kn : k)
        for (double v : {kn.x, kn.y}) EXPECT_TRUE(v == 0 || v == 100 || v == 50) << v;
    // A side of 1 allows a cut of at most half a unit, which is too little to round, so the
    // contour must stay exactly as it was.
    auto tiny = layer_of({square(0, 0, 1)});
    EXPECT_EQ(edit::round_corners(tiny, {}, 5), 0u);
    EXPECT_EQ(tiny.contours[0], square(0, 0, 1));
    EXPECT_EQ(edit::round_corners(tiny, {}, 0), 0u);
    EXPECT_EQ(edit::round_corners(tiny, {}, -3), 0u);
}

TEST(EditRound, SelectionSmoothAndOpenEnds) {
    auto sm = square(0, 0, 100);
    sm.nodes[0].smooth = true;
    auto l = layer_of({sm, square(200, 0, 100)});
    // Two nodes are selected, but node 0 is smooth and not a corner, so one is rounded. The second
    // contour has no selected node and is left alone.
    EXPECT_EQ(edit::round_corners(l, {{0, 0}, {0, 2}}, 10), 1u);
    EXPECT_EQ(l.contours[1], square(200, 0, 100));
    auto poly = layer_of({contour({move(0, 0), on(100, 0), on(100, 100)}, false)});
    // The ends of an open contour are not corners: the middle node becomes two knots and both ends
    // keep their place.
    EXPECT_EQ(edit::round_corners(poly, {}, 10), 1u);
    const auto k = edit::to_knots(poly.contours[0]);
    ASSERT_EQ(k.size(), 4u);
    EXPECT_EQ(k.front().pos(), (Point{0, 0}));
    EXPECT_EQ(k.back().pos(), (Point{100, 100}));
    // A contour that is rounded has its x values brought to tenths of a unit; one that is not
    // touched keeps its finer coordinates.
    auto odd = layer_of({contour({on(0, 0), on(100.33, 0), on(50, 80.17)}), square(500.123, 0, 100)});
    edit::round_corners(odd, {{0, 1}}, 10);
    for (const auto& n : odd.contours[0].nodes) EXPECT_NEAR(n.x * 10, std::round(n.x * 10), 1e-9);
    EXPECT_EQ(odd.contours[1].nodes[0].x, 500.123);
}

// ---- Arranging, joining, breaking ----

TEST(EditArrange, AlignAndDistributeContours) {
    auto l = layer_of({square(0, 0, 10)});
    // The result counts the contours that moved. Aligned to its own box, a lone contour is already
    // in place; a given box moves it once, and the repeated call finds nothing to do.
    EXPECT_EQ(edit::align_contours(l, {0}, 0), 0u);
    EXPECT_EQ(edit::align_contours(l, {0}, 0, geom::Rect{5, 0, 100, 100}), 1u);
    EXPECT_EQ(edit::align_contours(l, {0}, 0, geom::Rect{5, 0, 100, 100}), 0u);
    auto d = layer_of({square(0, 0, 10), square(15, 0, 10), square(100, 0, 10)});
    // The boxes span 110 units and fill 30 of them, so the two gaps are 40 each and the middle
    // square starts at 10 + 40 = 50. The outer two stay and are not counted.
    EXPECT_EQ(edit::distribute_contours(d, {0, 1, 2}, true), 1u);
    EXPECT_EQ(d.contours[1].nodes[0].x, 50);
    auto two = layer_of({square(0, 0, 10), square(15, 0, 10)});
    // Index 7 does not exist, and the two squares that remain have none between them to move.
    EXPECT_EQ(edit::distribute_contours(two, {0, 1, 7}, true), 0u);
    auto dup = layer_of({square(0, 0, 10)});
    EXPECT_THAT(edit::duplicate_contours(dup, {0, 3}, 20, 20), testing::ElementsAre(1));
    EXPECT_EQ(dup.contours[1].nodes[0].pos(), (Point{20, 20}));
}

TEST(EditArrange, JoinTouchingStrokes) {
    auto l = layer_of({contour({move(0, 0), on(100, 0)}, false), contour({move(103, 0), on(200, 50)}, false)});
    // The ends are 3 apart, within the distance of 5, and meet halfway at 101.5, which rounds to
    // 102. One node takes the place of both.
    EXPECT_EQ(edit::join_touching(l, 5), 1u);
    ASSERT_EQ(l.contours.size(), 1u);
    EXPECT_THAT(positions(l.contours[0]), testing::ElementsAre(Point{0, 0}, Point{102, 0}, Point{200, 50}));
    // When both ends belong to the same contour, the last node moves onto the first and the
    // contour stays open. The ends then coincide, so a second call has nothing left to join.
    auto self = layer_of({contour({move(0, 0), on(100, 0), on(100, 100), on(3, 0)}, false)});
    EXPECT_EQ(edit::join_touching(self, 5), 1u);
    EXPECT_EQ(self.contours[0].nodes[3].pos(), (Point{0, 0}));
    EXPECT_FALSE(self.contours[0].closed);
    EXPECT_EQ(edit::join_touching(self, 5), 0u);
}

TEST(EditArrange, JoinEndsReversesAsNeeded) {
    auto a = contour({move(0, 0), on(100, 0)}, false), b = contour({move(200, 0), on(300, 0)}, false);
    auto l = layer_of({a, b});
    // Each end is given as contour and node. The end of the first meets the start of the second,
    // so both keep their direction.
    EXPECT_TRUE(edit::join_ends(l, {0, 1}, {1, 0}));
    EXPECT_THAT(positions(l.contours[0]),
                testing::ElementsAre(Point{0, 0}, Point{100, 0}, Point{200, 0}, Point{300, 0}));
    auto r = layer_of({a, b});
    // Here a start is joined to an end. Each contour is turned round, so that the first finishes
    // at (0, 0) and the second begins at (300, 0).
    EXPECT_TRUE(edit::join_ends(r, {0, 0}, {1, 1}));
    EXPECT_THAT(positions(r.contours[0]),
                testing::ElementsAre(Point{100, 0}, Point{0, 0}, Point{300, 0}, Point{200, 0}));
    auto same = layer_of({contour({move(0, 0), on(100, 0), on(100, 100)}, false)});
    // An end cannot be joined to itself, but the two ends of one contour close it. After that it
    // has no ends, and the same call is refused.
    EXPECT_FALSE(edit::join_ends(same, {0, 0}, {0, 0}));
    EXPECT_TRUE(edit::join_ends(same, {0, 0}, {0, 2}));
    EXPECT_TRUE(same.contours[0].closed);
    EXPECT_FALSE(edit::join_ends(same, {0, 0}, {0, 2}));
}

TEST(EditArrange, ReconnectCutCorner) {
    auto l = layer_of({contour({on(0, 0), on(100, 0), on(100, 80), on(80, 100), on(0, 100)})});
    // The edges on either side of the cut are extended until they meet: x = 100 upwards and y =
    // 100 to the right, at (100, 100). That point replaces both nodes, which may be given in
    // either order. Nodes 0 and 2 of the resulting square are opposite corners and are refused.
    EXPECT_TRUE(edit::reconnect_nodes(l, {0, 3}, {0, 2}));
    EXPECT_THAT(positions(l.contours[0]),
                testing::ElementsAre(Point{0, 0}, Point{100, 0}, Point{100, 100}, Point{0, 100}));
    EXPECT_FALSE(edit::reconnect_nodes(l, {0, 0}, {0, 2}));
}

TEST(EditArrange, BreakAndMergeDropped) {
    auto l = layer_of({square(0, 0, 100)});
    // Breaking a closed contour opens it and doubles the node, which becomes both first and last.
    // Breaking the open contour in its middle then splits it in two, and the node is doubled
    // again: three nodes each.
    edit::break_at(l, 0, 2);
    ASSERT_EQ(l.contours[0].nodes.size(), 5u);
    EXPECT_FALSE(l.contours[0].closed);
    EXPECT_EQ(l.contours[0].nodes.front().pos(), l.contours[0].nodes.back().pos());
    edit::break_at(l, 0, 2);
    ASSERT_EQ(l.contours.size(), 2u);
    EXPECT_EQ(l.contours[0].nodes.size(), 3u);
    EXPECT_EQ(l.contours[1].nodes.size(), 3u);

    auto m = layer_of({contour({on(0, 0), on(100, 0), on(102, 0), on(50, 80)})});
    // The dropped node is 2 units from its neighbour, within the distance of 4, and the two become
    // one.
    EXPECT_EQ(edit::merge_dropped(m, {{0, 2}}, 4), 1u);
    EXPECT_EQ(m.contours[0].nodes.size(), 3u);
    // The neighbour may lie across the closing segment: the last node (2, 0) merges with the
    // first. Merging stops at two nodes, so the pair below is left alone although it is just as
    // close.
    auto tri = layer_of({contour({on(0, 0), on(100, 0), on(2, 0)})});
    EXPECT_EQ(edit::merge_dropped(tri, {{0, 2}}, 4), 1u);
    auto pair = layer_of({contour({on(0, 0), on(2, 0)})});
    EXPECT_EQ(edit::merge_dropped(pair, {{0, 1}}, 4), 0u);
}

TEST(EditArrange, SnapEnd) {
    auto l = layer_of({contour({move(0, 0), on(100, 0)}, false), contour({move(108, 0), on(200, 0)}, false)});
    // The distance is inclusive: the other end is exactly 8 away and is found at 8 but not at 7.9.
    // The moved end's own position is not a target, as the last check shows.
    EXPECT_EQ(edit::snap_end(l, 0, 1, {100, 0}, 8), (Point{108, 0}));
    EXPECT_FALSE(edit::snap_end(l, 0, 1, {100, 0}, 7.9));
    EXPECT_FALSE(edit::snap_end(l, 0, 0, {0, 0}, 1));
}

TEST(EditArrange, CorpusGlyphRoundsAndTidies) {
    const auto cs = test::glyph_contours(test::corpus_dir() / "source-sans" / "SourceSans3-Bold.otf", U'E');
    ASSERT_TRUE(cs);
    model::Layer l;
    l.contours = *cs;
    // The absolute value keeps the comparisons independent of the direction in which the font
    // draws its outlines.
    const double area = std::fabs(geom::signed_area(l.outline()));
    auto rounded = l;
    EXPECT_EQ(edit::round_corners(rounded, {}, 10), 12u);  // every corner of the E
    // Rounding takes area away at the eight outward corners and adds it at the four inward ones,
    // so the letter must lose some overall.
    EXPECT_LT(std::fabs(geom::signed_area(rounded.outline())), area);
    auto tidy = l;
    for (auto& c : tidy.contours) edit::tidy_contour_with(c, true);
    // The letter consists of straight edges without spare nodes, so tidying may not change its
    // area.
    EXPECT_NEAR(std::fabs(geom::signed_area(tidy.outline())), area, 1e-6);
    auto dirs = l;
    for (auto& c : dirs.contours) c.reverse();
    edit::correct_directions(dirs);
    EXPECT_GT(geom::signed_area(dirs.outline()), 0);
}

}  // namespace
}  // namespace quillery
