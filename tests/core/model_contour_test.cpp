// Contours as segments and paths, direction, smooth detection, layer transforms.
#include <cmath>
#include <limits>
#include <numbers>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/layer.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using model::Contour;
using model::NodeKind;
using model::PathEl;
using model::Point;
using model::Segment;
using namespace test;
using K = PathEl::Kind;

std::vector<K> kinds(const model::BezPath& p) {
    std::vector<K> out;
    for (const auto& e : p.elements) out.push_back(e.kind);
    return out;
}

std::vector<NodeKind> node_kinds(const Contour& c) {
    std::vector<NodeKind> out;
    for (const auto& n : c.nodes) out.push_back(n.kind);
    return out;
}

TEST(Contours, ClosedSquare) {
    const Contour c = square(0, 0, 10);
    const auto segs = c.segments();
    ASSERT_EQ(segs.size(), 4u);
    EXPECT_EQ(segs[3].start, 3u);
    EXPECT_EQ(segs[3].end, 0u);
    EXPECT_EQ(segs[3].kind, Segment::Kind::Line);
    const auto p = c.path();
    EXPECT_EQ(kinds(p), (std::vector<K>{K::MoveTo, K::LineTo, K::LineTo, K::LineTo, K::LineTo, K::ClosePath}));
    EXPECT_EQ(p.elements[4].p[0], (Point{0, 0}));
    EXPECT_DOUBLE_EQ(c.area(), 100);
    Contour cw = c;
    cw.reverse();
    EXPECT_DOUBLE_EQ(cw.area(), -100);
}

TEST(Contours, LeadingHandlesBelongToTheLastSegment) {
    const Contour c = contour({off(0, 10), off(0, 20), curve(10, 30), on(20, 30), on(20, 0)});
    const auto segs = c.segments();
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].start, 2u);
    EXPECT_EQ(segs.back().kind, Segment::Kind::Cubic);
    EXPECT_EQ(segs.back().end, 2u);
    EXPECT_EQ(segs.back().offs, (std::vector<std::size_t>{0, 1}));
    const auto p = c.path();
    EXPECT_EQ(p.elements[0].p[0], (Point{10, 30}));
    EXPECT_EQ(p.elements[3].kind, K::CubicTo);
    EXPECT_EQ(p.elements[3].p[0], (Point{0, 10}));
    EXPECT_EQ(p.elements[3].p[2], (Point{10, 30}));
}

TEST(Contours, OpenContourEdges) {
    const Contour starts_off = contour({off(0, 0), on(1, 1), on(2, 2)}, false);
    EXPECT_TRUE(starts_off.segments().empty());
    EXPECT_TRUE(starts_off.path().empty());
    const Contour ends_off = contour({move(0, 0), on(10, 0), off(20, 0), off(30, 0)}, false);
    ASSERT_EQ(ends_off.segments().size(), 1u);
    EXPECT_EQ(kinds(ends_off.path()), (std::vector<K>{K::MoveTo, K::LineTo}));
    EXPECT_TRUE(Contour{}.segments().empty());
    EXPECT_TRUE(contour({off(0, 0), off(1, 1)}).path().empty());
    EXPECT_TRUE(contour({on(5, 5)}).segments().empty()) << "a lone node makes no segment";
    EXPECT_EQ(kinds(contour({on(5, 5)}).path()), (std::vector<K>{K::MoveTo, K::ClosePath}));
}

TEST(Contours, QuadraticAndManyHandles) {
    const Contour q = contour({move(0, 0), off(5, 10), on(10, 0)}, false);
    const auto segs = q.segments();
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_EQ(segs[0].kind, Segment::Kind::Quad);
    EXPECT_EQ(q.path().elements[1].kind, K::QuadTo);
    const Contour many = contour({move(0, 0), off(1, 1), off(2, 2), off(3, 3), curve(4, 0)}, false);
    const auto s = many.segments();
    EXPECT_EQ(s[0].kind, Segment::Kind::Cubic);
    EXPECT_EQ(s[0].p1, (Point{1, 1}));
    EXPECT_EQ(s[0].p2, (Point{3, 3}));
    EXPECT_EQ(s[0].offs.size(), 3u);
}

TEST(Contours, AreaOfCurvesIsExact) {
    // A circle of radius 100 drawn with the usual four cubics.
    const double k = 0.5522847498 * 100;
    const Contour circle = contour({curve(100, 0), off(100, k), off(k, 100), curve(0, 100), off(-k, 100),
                                    off(-100, k), curve(-100, 0), off(-100, -k), off(-k, -100), curve(0, -100),
                                    off(k, -100), off(100, -k)});
    EXPECT_NEAR(circle.area(), std::numbers::pi * 100 * 100, 0.0005 * std::numbers::pi * 100 * 100);
    // A parabolic arc closes two thirds of its control triangle, whether drawn as a
    // quadratic or as the same curve raised to a cubic.
    const Contour quad = contour({on(0, 0), off(5, 10), on(10, 0)});
    EXPECT_DOUBLE_EQ(quad.area(), -(2.0 / 3.0) * 50);
    const Contour raised = contour({on(0, 0), off(10.0 / 3, 20.0 / 3), off(20.0 / 3, 20.0 / 3), curve(10, 0)});
    EXPECT_NEAR(raised.area(), -(2.0 / 3.0) * 50, 1e-12);
    // An open contour takes no closing edge, so its value depends on the origin.
    const Contour open = contour({move(0, 0), on(10, 0), on(10, 10)}, false);
    EXPECT_DOUBLE_EQ(open.area(), 50);
    const Contour moved = contour({move(0, 5), on(10, 5), on(10, 15)}, false);
    EXPECT_NE(moved.area(), open.area());
}

TEST(Contours, FromPathElements) {
    model::BezPath p;
    p.move_to({0, 0});
    p.line_to({10, 0});
    p.quad_to({10, 30}, {0, 30});
    p.line_to({0, 0});
    p.close_path();
    p.line_to({99, 99});  // after a close and before a move-to: ignored
    p.move_to({50, 50});
    p.curve_to({60, 50}, {70, 60}, {50, 50});
    p.close_path();
    p.move_to({1, 1});
    p.line_to({2, 2});
    const auto cs = Contour::from_path_elements(p.elements);
    ASSERT_EQ(cs.size(), 3u);
    EXPECT_TRUE(cs[0].closed);
    EXPECT_EQ(node_kinds(cs[0]),
              (std::vector<NodeKind>{NodeKind::Line, NodeKind::Line, NodeKind::Off, NodeKind::Off, NodeKind::Curve}));
    EXPECT_DOUBLE_EQ(cs[0].nodes[2].y, 20);  // two thirds towards (10, 30) from (10, 0)
    EXPECT_DOUBLE_EQ(cs[0].nodes[3].x, 10.0 * 2 / 3);
    EXPECT_DOUBLE_EQ(cs[0].nodes[3].y, 30);
    EXPECT_EQ(cs[1].nodes.front().kind, NodeKind::Curve) << "closed by a cubic to its start";
    EXPECT_EQ(cs[1].nodes.size(), 3u);
    EXPECT_FALSE(cs[2].closed);
    EXPECT_EQ(cs[2].nodes.front().kind, NodeKind::Move);

    model::BezPath lone;
    lone.move_to({3, 3});
    lone.close_path();
    const auto one = Contour::from_path_elements(lone.elements);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].nodes[0].kind, NodeKind::Move);

    model::BezPath no_move;
    no_move.line_to({1, 1});
    no_move.close_path();
    EXPECT_TRUE(Contour::from_path_elements(no_move.elements).empty());
}

TEST(Contours, PathRoundTripKeepsTheDrawing) {
    const Contour c = contour({curve(0, 0), off(0, 50), off(50, 100), curve(100, 100), on(100, 0)});
    const auto back = Contour::from_path_elements(c.path().elements);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].path(), c.path());
}

TEST(Contours, ReverseClosedAndOpen) {
    const Contour closed = contour({on(0, 0), off(1, 1), off(2, 2), curve(3, 0)});
    Contour r = closed;
    r.reverse();
    EXPECT_EQ(node_kinds(r), (std::vector<NodeKind>{NodeKind::Line, NodeKind::Off, NodeKind::Off, NodeKind::Curve}));
    EXPECT_EQ(r.nodes[0].pos(), (Point{3, 0}));
    EXPECT_EQ(r.nodes[1].pos(), (Point{2, 2}));
    EXPECT_EQ(r.nodes[3].pos(), (Point{0, 0}));
    r.reverse();
    EXPECT_EQ(r, closed);

    Contour open = contour({move(0, 0), on(1, 0), off(2, 1), off(3, 1), curve(4, 0)}, false);
    open.nodes[1].w = 12;
    open.reverse();
    EXPECT_EQ(node_kinds(open), (std::vector<NodeKind>{NodeKind::Move, NodeKind::Off, NodeKind::Off,
                                                       NodeKind::Curve, NodeKind::Line}));
    EXPECT_EQ(open.nodes[0].pos(), (Point{4, 0}));
    EXPECT_EQ(open.nodes[3].pos(), (Point{1, 0}));
    EXPECT_EQ(open.nodes[3].w, 12) << "other fields travel with the node";

    // Handles after the last on-curve node: the turned contour starts at that node, the nodes
    // before it follow backwards, then the handles.
    const Contour trailing = contour({curve(0, 0), on(4, 0), off(5, 2), off(1, 3)});
    Contour t = trailing;
    t.reverse();
    EXPECT_EQ(node_kinds(t), (std::vector<NodeKind>{NodeKind::Curve, NodeKind::Line, NodeKind::Off, NodeKind::Off}));
    EXPECT_EQ(t.nodes[0].pos(), (Point{4, 0}));
    EXPECT_EQ(t.nodes[1].pos(), (Point{0, 0}));
    EXPECT_EQ(t.nodes[2].pos(), (Point{1, 3}));
    EXPECT_EQ(t.nodes[3].pos(), (Point{5, 2}));
    EXPECT_NEAR(t.area(), -trailing.area(), 1e-9);
    t.reverse();
    EXPECT_EQ(t, trailing);

    Contour handles_only = contour({off(0, 0), off(1, 1)});
    handles_only.reverse();
    EXPECT_EQ(handles_only.nodes[0].pos(), (Point{1, 1}));
}

TEST(Contours, DetectSmoothByAngle) {
    auto handle_at = [](double degrees) {
        const double rad = degrees * std::numbers::pi / 180;
        Contour c = contour({move(-100, 0), off(-10, 0), on(0, 0), off(10 * std::cos(rad), 10 * std::sin(rad)),
                             curve(100, 50)},
                            false);
        c.nodes[2].smooth = true;
        c.detect_smooth();
        return c.nodes[2].smooth;
    };
    EXPECT_TRUE(handle_at(0));    // exactly opposite
    EXPECT_TRUE(handle_at(1));    // 179° between them
    EXPECT_FALSE(handle_at(2));   // 178°
    EXPECT_FALSE(handle_at(90));

    // Two on-curve neighbours keep the flag; a zero-length handle leaves it alone.
    Contour lines = contour({on(0, 0), on(10, 0), on(20, 0)}, false);
    lines.nodes[1].smooth = true;
    lines.detect_smooth();
    EXPECT_TRUE(lines.nodes[1].smooth);
    Contour zero = contour({move(-10, 0), off(0, 0), on(0, 0), on(10, 5)}, false);
    zero.nodes[2].smooth = true;
    zero.detect_smooth();
    EXPECT_TRUE(zero.nodes[2].smooth);
}

TEST(Layers, TransformsAndBackdrop) {
    model::Layer l;
    l.width = 500;
    l.contours = {square(0, 0, 10)};
    l.background = {square(0, 0, 10)};
    l.components = {component("a", 5, 0)};
    l.anchors = {{"top", 1, 2}};
    l.guides = {{1, 1, 0, false}};
    l.image = scan::ScanImage{};
    l.scan_xform = model::Affine::identity();
    const model::Affine t = model::Affine::translate(100, 0);

    model::Layer a = l;
    a.transform_all(t, false);
    EXPECT_EQ(a.contours[0].nodes[0].pos(), (Point{100, 0}));
    EXPECT_EQ(a.components[0].xform.e, 105);
    EXPECT_EQ(a.anchors[0].x, 101);
    EXPECT_EQ(a.background, l.background);
    EXPECT_EQ(a.guides, l.guides);
    EXPECT_EQ(a.width, 500);
    EXPECT_EQ(a.image, l.image) << "the placed image stays when it does not follow";
    EXPECT_EQ(a.scan_xform, l.scan_xform);

    model::Layer b = l;
    b.transform_all(t, true);
    ASSERT_TRUE(b.image->xform);
    EXPECT_EQ(b.image->xform->e, 100);
    EXPECT_EQ(b.scan_xform->e, 100);
    b.transform_backdrop(model::Affine::translate(-100, 0));
    EXPECT_FALSE(b.image->xform) << "back at the identity: stored as absent";
    model::Layer c;
    c.transform_backdrop(t);
    EXPECT_FALSE(c.scan_xform) << "an absent scan transform stays absent";
}

// The one rounding of coordinates: halves away from zero, no negative zero in a saved file,
// 0.49999999999999994 (the double below one half) down, tenths as the nearest tenth, and
// values that are not numbers left for the repair.
TEST(Layers, RoundingCoordinates) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double in;
        double whole;
        double tenths;
    };
    const Case cases[] = {
        {0.5, 1, 0.5},           {-0.5, -1, -0.5},        {2.5, 3, 2.5},     {-0.4, 0, -0.4},
        {0.49999999999999994, 0, 0.5}, {2.25, 2, 2.3},    {-2.25, -2, -2.3}, {-0.04, 0, 0},
        {inf, inf, inf}, {-inf, -inf, -inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        model::Layer l;
        l.contours = {contour({on(c.in, -c.in)})};
        l.anchors = {{"top", c.in, c.in}};
        l.width = c.in;
        model::Layer tenths = l;
        tenths.round_nodes(10);
        EXPECT_EQ(tenths.contours[0].nodes[0].x, c.tenths);
        EXPECT_EQ(tenths.contours[0].nodes[0].y, -c.tenths);
        EXPECT_EQ(tenths.anchors[0].x, c.in) << "only the nodes";
        l.round_coordinates();
        for (const double v : {l.contours[0].nodes[0].x, l.anchors[0].x, l.anchors[0].y, l.width}) {
            EXPECT_EQ(v, c.whole);
            EXPECT_FALSE(v == 0 && std::signbit(v)) << "a negative zero";
        }
        EXPECT_EQ(l.contours[0].nodes[0].y, -c.whole);
        if (tenths.contours[0].nodes[0].x == 0) {
            EXPECT_FALSE(std::signbit(tenths.contours[0].nodes[0].x));
        }
    }
    model::Layer l;
    l.contours = {contour({on(nan, 1.4)})};
    l.round_coordinates();
    EXPECT_TRUE(std::isnan(l.contours[0].nodes[0].x));
    EXPECT_EQ(l.contours[0].nodes[0].y, 1);
}

}  // namespace
}  // namespace quillery
