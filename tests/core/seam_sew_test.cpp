// Sewing: the layer each operation leaves, the refusals that leave it untouched, the contour
// targets that follow a weld or a join, and the shapes drawn for seams.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/layer.h"
#include "core/seam/seam.h"

namespace quillery {
namespace {

using model::Contour;
using model::Layer;
using model::Node;
using model::NodeKind;
using seam::Continuity;
using seam::Seam;
using seam::SeamKind;
using seam::SewError;

Node seam_sew_on(double x, double y, NodeKind kind = NodeKind::Line) {
    Node n;
    n.x = x;
    n.y = y;
    n.kind = kind;
    return n;
}
Node seam_sew_off(double x, double y) { return seam_sew_on(x, y, NodeKind::Off); }

Contour path(std::vector<Node> nodes) {
    Contour c;
    nodes.front().kind = NodeKind::Move;
    c.nodes = std::move(nodes);
    return c;
}

Contour seam_sew_square(double x, double y, double size) {
    Contour c;
    c.closed = true;
    c.nodes = {seam_sew_on(x, y), seam_sew_on(x + size, y), seam_sew_on(x + size, y + size), seam_sew_on(x, y + size)};
    return c;
}

const seam::Params ANGLE{Continuity::Angle, 0.5, 0.0, true};
const seam::Params TANGENT{Continuity::Tangent, 0.5, 0.0, true};

Seam tangent_seam(std::uint32_t id, std::uint64_t target) {
    Seam s;
    s.id = id;
    s.kind = SeamKind::Tangent;
    s.params = ANGLE;
    s.target = target;
    return s;
}

std::vector<std::pair<double, double>> points(const Contour& c) {
    std::vector<std::pair<double, double>> out;
    for (const auto& n : c.nodes) out.emplace_back(n.x, n.y);
    return out;
}

TEST(SeamBridge, JoinsTwoPathsWithHandlesAtThirds) {
    Layer l;
    l.contours = {path({seam_sew_on(0, 0), seam_sew_on(100, 0)}), seam_sew_square(500, 500, 50), path({seam_sew_on(400, 0), seam_sew_on(500, 0)})};
    l.contours[1].nodes[0].seam = 4;
    l.seams.push_back(tangent_seam(4, 2));  // rests on B, which the join removes
    const auto got = seam::sew_bridge(l, 0, 1, 2, 0, 9, ANGLE);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (seam::NodeAt{0, 1}));
    ASSERT_EQ(l.contours.size(), 2u);
    const Contour& j = l.contours[0];
    EXPECT_FALSE(j.closed);
    EXPECT_EQ(points(j), (std::vector<std::pair<double, double>>{{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}, {500, 0}}));
    EXPECT_EQ(j.nodes[2].kind, NodeKind::Off);
    EXPECT_EQ(j.nodes[3].kind, NodeKind::Off);
    EXPECT_EQ(j.nodes[4].kind, NodeKind::Curve);
    EXPECT_EQ(j.nodes[1].seam, 9u);
    EXPECT_FALSE(j.nodes[1].smooth) << "Angle asks for no tangent join";
    ASSERT_EQ(l.seams.size(), 2u);
    EXPECT_EQ(l.seams[0].target, 0u) << "the tangent seam now rests on the joined path";
    EXPECT_EQ(l.seams[1].id, 9u);
    EXPECT_EQ(l.seams[1].kind, SeamKind::Bridge);
    EXPECT_TRUE(l.seams[1].cache.has_value());
}

TEST(SeamBridge, ChosenEndsDecideTheDirections) {
    struct Case {
        std::size_t end_a, end_b;
        std::vector<double> xs;  // x of the joined path's nodes
        std::size_t joined;
    };
    // A runs 0 → 100 and sits at index 1; B runs 400 → 500 at index 0.
    const std::vector<Case> cases{
        {1, 0, {0, 100, 200, 300, 400, 500}, 0},
        {0, 0, {100, 0, 133.33, 266.67, 400, 500}, 0},
        {1, 1, {0, 100, 233.33, 366.67, 500, 400}, 0},
        {0, 1, {100, 0, 166.67, 333.33, 500, 400}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.end_a << " " << c.end_b);
        Layer l;
        l.contours = {path({seam_sew_on(400, 0), seam_sew_on(500, 0)}), path({seam_sew_on(0, 0), seam_sew_on(100, 0)})};
        const auto got = seam::sew_bridge(l, 1, c.end_a, 0, c.end_b, 1, ANGLE);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->contour, c.joined) << "B stood before A";
        ASSERT_EQ(l.contours.size(), 1u);
        ASSERT_EQ(l.contours[0].nodes.size(), c.xs.size());
        for (std::size_t i = 0; i < c.xs.size(); ++i) EXPECT_NEAR(l.contours[0].nodes[i].x, c.xs[i], 0.01) << i;
    }
}

TEST(SeamBridge, TwoEndsOfOnePathCloseIt) {
    Layer l;
    l.contours = {path({seam_sew_on(0, 0), seam_sew_on(100, 100), seam_sew_on(200, 0)})};
    const auto got = seam::sew_bridge(l, 0, 0, 0, 2, 3, ANGLE);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (seam::NodeAt{0, 2}));
    const Contour& c = l.contours[0];
    EXPECT_TRUE(c.closed);
    const std::vector<std::pair<double, double>> want{{0, 0}, {100, 100}, {200, 0}, {400.0 / 3, 0}, {200.0 / 3, 0}};
    ASSERT_EQ(c.nodes.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(c.nodes[i].x, want[i].first, 1e-9) << i;
        EXPECT_NEAR(c.nodes[i].y, want[i].second, 1e-9) << i;
    }
    EXPECT_EQ(c.nodes[0].kind, NodeKind::Curve);
    EXPECT_EQ(c.nodes[2].seam, 3u);
}

TEST(SeamSew, RefusalsLeaveTheLayerAsItWas) {
    Layer base;
    base.contours = {path({seam_sew_on(0, 0), seam_sew_on(50, 50), seam_sew_on(100, 0)}), seam_sew_square(300, 0, 100),
                     path({seam_sew_on(0, 300), seam_sew_off(30, 330), seam_sew_off(60, 330), seam_sew_on(100, 300, NodeKind::Curve)}),
                     seam_sew_square(0, 600, 50), Contour{}};
    using Op = std::function<std::optional<SewError>(Layer&)>;
    auto bridge = [](std::size_t a, std::size_t na, std::size_t b, std::size_t nb) -> Op {
        return [=](Layer& l) -> std::optional<SewError> {
            auto r = seam::sew_bridge(l, a, na, b, nb, 1, ANGLE);
            return r ? std::nullopt : std::optional(r.error());
        };
    };
    auto tangent = [](std::size_t c, std::size_t n, std::size_t t) -> Op {
        return [=](Layer& l) -> std::optional<SewError> {
            auto r = seam::sew_tangent(l, c, n, t, 1, TANGENT);
            return r ? std::nullopt : std::optional(r.error());
        };
    };
    auto edge = [](std::size_t a, std::size_t b) -> Op {
        return [=](Layer& l) -> std::optional<SewError> {
            auto r = seam::sew_edge(l, a, b, 1, ANGLE, 20);
            return r ? std::nullopt : std::optional(r.error());
        };
    };
    struct Case {
        const char* what;
        Op op;
        SewError::Code want;
    };
    const std::vector<Case> cases{
        {"bridge: the same end twice", bridge(0, 0, 0, 0), SewError::SameEnd},
        {"bridge: a middle node", bridge(0, 1, 2, 0), SewError::NotOpenEnds},
        {"bridge: a closed contour", bridge(0, 2, 1, 0), SewError::NotOpenEnds},
        {"bridge: no such contour", bridge(0, 2, 9, 0), SewError::NotOpenEnds},
        {"bridge: no such node", bridge(0, 2, 2, 9), SewError::NotOpenEnds},
        {"bridge: an empty contour", bridge(0, 2, 4, 0), SewError::NotOpenEnds},
        {"tangent: its own contour", tangent(0, 0, 0), SewError::SameContour},
        {"tangent: no such target", tangent(0, 0, 7), SewError::SameContour},
        {"tangent: an off-curve node", tangent(2, 1, 1), SewError::NotOnCurve},
        {"tangent: no such node", tangent(0, 5, 1), SewError::NotOnCurve},
        {"tangent: a target with nothing to rest on", tangent(0, 0, 4), SewError::Unsolved},
        {"edge: one contour twice", edge(1, 1), SewError::SameContour},
        {"edge: an open contour", edge(0, 1), SewError::NotClosed},
        {"edge: no such contour", edge(1, 8), SewError::NotClosed},
        {"edge: two squares apart", edge(1, 3), SewError::NoContact},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Layer l = base;
        const auto got = c.op(l);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->code, c.want);
        EXPECT_EQ(l, base);
        EXPECT_TRUE(l.seams.empty());
    }
}

// Two 100-unit squares overlapping by half: their union has two corners neither had.
Layer overlapping() {
    Layer l;
    l.contours = {path({seam_sew_on(-300, 0), seam_sew_on(-200, 0)}), seam_sew_square(0, 0, 100), seam_sew_square(50, 50, 100), seam_sew_square(400, 400, 20)};
    l.contours[0].nodes[1].seam = 2;
    l.seams = {tangent_seam(2, 1)};  // rests on the first square
    l.seams.push_back(tangent_seam(3, 3));
    l.contours[0].nodes[0].seam = 3;
    return l;
}

TEST(SeamEdge, WeldFilletsEachNewCornerWithABridge) {
    Layer l = overlapping();
    const auto ids = seam::sew_edge(l, 1, 2, 40, TANGENT, 20);
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(*ids, (std::vector<std::uint32_t>{40, 41}));
    ASSERT_EQ(l.contours.size(), 3u) << "the union replaces both, after the others";
    const Contour& weld = l.contours[2];
    EXPECT_TRUE(weld.closed);
    for (std::uint32_t id : *ids) {
        SCOPED_TRACE(id);
        std::optional<std::size_t> at;
        for (std::size_t i = 0; i < weld.nodes.size(); ++i)
            if (weld.nodes[i].seam == id) at = i;
        ASSERT_TRUE(at.has_value());
        const std::size_t n = weld.nodes.size();
        EXPECT_TRUE(weld.nodes[*at].smooth);
        EXPECT_EQ(weld.nodes[(*at + 1) % n].kind, NodeKind::Off);
        EXPECT_EQ(weld.nodes[(*at + 2) % n].kind, NodeKind::Off);
        EXPECT_TRUE(model::is_on_curve(weld.nodes[(*at + 3) % n].kind));
        EXPECT_TRUE(weld.nodes[(*at + 3) % n].smooth);
    }
    // Tangent seams follow: one that rested on a welded square rests on the weld, the
    // others keep their contour under its new number.
    ASSERT_EQ(l.seams.size(), 4u);
    EXPECT_EQ(l.seams[0].target, 2u);
    EXPECT_EQ(l.seams[1].target, 1u);
    EXPECT_EQ(l.seams[2].kind, SeamKind::Bridge);
    EXPECT_EQ(l.seams[3].kind, SeamKind::Bridge);

    Layer sharp = overlapping();
    const auto none = seam::sew_edge(sharp, 1, 2, 40, ANGLE, 0);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(sharp.contours.size(), 3u);
    EXPECT_EQ(sharp.seams.size(), 2u);
}

TEST(SeamEdge, IdsNeverWrapRound) {
    Layer l = overlapping();
    const Layer before = l;
    const auto got = seam::sew_edge(l, 1, 2, std::numeric_limits<std::uint32_t>::max(), ANGLE, 20);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().code, SewError::Unsolved);
    EXPECT_EQ(l, before);
    Layer one = overlapping();
    EXPECT_TRUE(seam::sew_edge(one, 1, 2, std::numeric_limits<std::uint32_t>::max() - 1, ANGLE, 20).has_value());
}

TEST(SeamSpiro, ConversionReplacesAnEarlierSpiroAndRefusesQuadratics) {
    Layer l;
    Contour curve;
    curve.closed = true;
    curve.nodes = {seam_sew_on(0, 0, NodeKind::Curve), seam_sew_off(50, -30), seam_sew_off(100, -30), seam_sew_on(150, 0, NodeKind::Curve),
                   seam_sew_off(150, 100), seam_sew_off(0, 100)};
    curve.nodes[0].smooth = curve.nodes[3].smooth = true;
    l.contours = {curve, path({seam_sew_on(0, 300), seam_sew_off(50, 350), seam_sew_on(100, 300, NodeKind::Curve)})};
    ASSERT_TRUE(seam::make_spiro(l, 0, 5));
    ASSERT_TRUE(seam::make_spiro(l, 0, 6));
    ASSERT_EQ(l.seams.size(), 1u);
    EXPECT_EQ(l.seams[0].id, 6u);
    EXPECT_EQ(l.seams[0].kind, SeamKind::Spiro);
    EXPECT_EQ(l.seams[0].params, (seam::Params{Continuity::Curvature, 0.45, 0.2, true}));
    EXPECT_EQ(l.contours[0].nodes[0].seam, 6u);

    const Layer before = l;
    EXPECT_FALSE(seam::make_spiro(l, 1, 7)) << "a quadratic segment";
    EXPECT_FALSE(seam::make_spiro(l, 2, 7)) << "no such contour";
    EXPECT_EQ(l, before);
}

TEST(SeamUnsew, ClearsEveryMarkAndKeepsTheDrawing) {
    Layer l;
    l.contours = {path({seam_sew_on(0, 0), seam_sew_on(100, 0)}), path({seam_sew_on(400, 0), seam_sew_on(500, 0)})};
    ASSERT_TRUE(seam::sew_bridge(l, 0, 1, 1, 0, 2, TANGENT).has_value());
    l.contours[0].nodes[0].seam = 2;  // a stray mark of the same id
    const auto drawing = points(l.contours[0]);
    EXPECT_TRUE(seam::unsew(l, 2));
    EXPECT_TRUE(l.seams.empty());
    for (const auto& n : l.contours[0].nodes) EXPECT_FALSE(n.seam);
    EXPECT_EQ(points(l.contours[0]), drawing);
    EXPECT_FALSE(seam::unsew(l, 2));
}

TEST(SeamShape, WhatTheEditorDraws) {
    Layer l;
    l.contours = {path({seam_sew_on(0, 0), seam_sew_on(100, 0)}), path({seam_sew_on(400, 0), seam_sew_on(500, 0)}),
                  path({seam_sew_on(0, 200), seam_sew_off(0, 260), seam_sew_on(100, 300, NodeKind::Curve)}), path({seam_sew_on(0, 500), seam_sew_on(100, 500)})};
    ASSERT_TRUE(seam::sew_bridge(l, 0, 1, 1, 0, 1, ANGLE).has_value());
    const seam::SeamShape bridge = seam::shape(l, l.seams[0]);
    ASSERT_EQ(bridge.kind, seam::SeamShape::Kind::Bridge);
    EXPECT_EQ(bridge.p[0], (geom::Point{100, 0}));
    EXPECT_EQ(bridge.p[3], (geom::Point{400, 0}));

    // Tangent directions: towards a following handle, from a preceding one, else (1, 0).
    struct Case {
        std::size_t contour, node;
        geom::Vec2 want;
    };
    const double d = std::hypot(100.0, 40.0);
    for (const Case& c : {Case{1, 0, {0, 1}}, Case{1, 2, {100 / d, 40 / d}}, Case{2, 1, {1, 0}}}) {
        Layer t = l;
        t.contours[c.contour].nodes[c.node].seam = 8;
        t.seams.push_back(tangent_seam(8, 0));
        const seam::SeamShape s = seam::shape(t, t.seams.back());
        ASSERT_EQ(s.kind, seam::SeamShape::Kind::Tangent);
        EXPECT_NEAR(s.direction.x, c.want.x, 1e-12);
        EXPECT_NEAR(s.direction.y, c.want.y, 1e-12);
    }

    Seam gone = tangent_seam(99, 0);
    EXPECT_EQ(seam::shape(l, gone).kind, seam::SeamShape::Kind::None);
    Seam spiro;
    spiro.id = 1;
    spiro.kind = SeamKind::Spiro;
    EXPECT_EQ(seam::shape(l, spiro).kind, seam::SeamShape::Kind::None);
}

TEST(SeamShape, ABridgeIsDrawnAlongEveryPiece) {
    const seam::Params curvature{Continuity::Curvature, 0.5, 0.0, true};
    // One curve in two strokes bending the same way, its middle cut out and sewn in two pieces.
    Layer sewn;
    sewn.contours = {path({seam_sew_on(200, -200), seam_sew_off(310, -200), seam_sew_off(400, -110), seam_sew_on(400, 0)}),
                     path({seam_sew_on(0, 400), seam_sew_off(-110, 400), seam_sew_off(-200, 310), seam_sew_on(-200, 200)})};
    const auto got = seam::sew_bridge_parts(sewn, 0, 3, 1, 0, 1, curvature, std::uint8_t{2});
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->parts, 2);
    ASSERT_EQ(sewn.contours.size(), 1u);

    // A closed contour whose two-piece bridge wraps past its last node onto its first.
    Layer ring;
    Contour c;
    c.closed = true;
    c.nodes = {seam_sew_on(0, 0, NodeKind::Curve), seam_sew_on(100, 0), seam_sew_off(140, 0), seam_sew_off(180, 40), seam_sew_on(200, 100, NodeKind::Curve),
               seam_sew_off(180, 160), seam_sew_off(60, 60)};
    c.nodes[1].seam = 5;
    ring.contours = {c};
    Seam wrap;
    wrap.id = 5;
    wrap.parts = 2;
    ring.seams = {wrap};

    const auto nodes_from = [](const Layer& l, std::size_t first, std::size_t count) {
        const auto& ns = l.contours[0].nodes;
        std::vector<geom::Point> out;
        for (std::size_t k = 0; k < count; ++k) out.push_back(ns[(first + k) % ns.size()].pos());
        return out;
    };
    const std::size_t at = got->at.node;
    struct Case {
        const char* what;
        std::function<void(Layer&)> change;
        const Layer& layer;
        std::vector<geom::Point> want;  // empty: no shape
    };
    const Case cases[] = {
        {"two pieces sewn: seam node, middle node, far end", [](Layer&) {}, sewn, nodes_from(sewn, at, 7)},
        {"a stored count that is not 2 draws one piece", [](Layer& l) { l.seams[0].parts = 255; }, sewn,
         nodes_from(sewn, at, 4)},
        {"a second piece cut short by the open end is left out",
         [&](Layer& l) { l.contours[0].nodes.resize(at + 5); }, sewn, nodes_from(sewn, at, 4)},
        {"not even one whole piece", [&](Layer& l) { l.contours[0].nodes.resize(at + 3); }, sewn, {}},
        {"wrapping round a closed contour", [](Layer&) {}, ring, nodes_from(ring, 1, 7)},
    };
    for (const Case& k : cases) {
        Layer l = k.layer;
        k.change(l);
        const seam::SeamShape shape = seam::shape(l, l.seams[0]);
        if (k.want.empty()) {
            EXPECT_EQ(shape.kind, seam::SeamShape::Kind::None) << k.what;
            continue;
        }
        ASSERT_EQ(shape.kind, seam::SeamShape::Kind::Bridge) << k.what;
        EXPECT_EQ(shape.p, k.want) << k.what;
    }
    // The pieces meet on an on-curve node and the last ends on the second stroke's first node.
    const seam::SeamShape both = seam::shape(sewn, sewn.seams[0]);
    ASSERT_EQ(both.p.size(), 7u);
    EXPECT_EQ(both.p.front(), (geom::Point{400, 0}));
    EXPECT_EQ(both.p.back(), (geom::Point{0, 400}));
    EXPECT_NE(sewn.contours[0].nodes[at + 3].kind, NodeKind::Off);
}

}  // namespace
}  // namespace quillery
