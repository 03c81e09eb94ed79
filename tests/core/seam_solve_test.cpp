// Solving seams. The joints are measured independently of the solvers, with the curvature
// module's derivatives: an Angle bridge only joins, a Tangent one keeps the direction across
// both ends, a matched Curvature one the curvature too; a solved spiro has no curvature jump;
// and a second solve of unchanged inputs changes nothing, nor does a solve from the record
// alone (its memo cleared, as after reading the project file).
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/curvature/curvature.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "core/seam/internal.h"
#include "core/seam/seam.h"

namespace quillery {
namespace {

using geom::Point;
using geom::Vec2;
using model::Contour;
using model::Layer;
using model::Node;
using model::NodeKind;
using seam::Continuity;
using seam::Seam;
using seam::SeamKind;

Node seam_solve_on(double x, double y, NodeKind kind = NodeKind::Curve) {
    Node n;
    n.x = x;
    n.y = y;
    n.kind = kind;
    return n;
}
Node seam_solve_off(double x, double y) { return seam_solve_on(x, y, NodeKind::Off); }

Seam bridge_seam(std::uint32_t id, Continuity c, double tension = 0.5, double ease = 0.0, std::uint8_t parts = 1) {
    Seam s;
    s.id = id;
    s.kind = SeamKind::Bridge;
    s.params = {c, tension, ease, true};
    s.parts = parts;
    return s;
}

// An open path: an incoming curve `in` (start, two handles), the bridge from S (0, 0) to E
// (300, 0) with placeholder handles, then an outgoing curve `out` (two handles, end). Without
// `in` or `out` the path starts at S or ends at E.
struct BridgePath {
    std::optional<std::array<Point, 3>> in;
    std::optional<std::array<Point, 3>> out;
};
Layer bridge_layer(const BridgePath& b, Continuity c, double tension = 0.5, double ease = 0.0) {
    Contour k;
    if (b.in) k.nodes = {seam_solve_on((*b.in)[0].x, (*b.in)[0].y, NodeKind::Move), seam_solve_off((*b.in)[1].x, (*b.in)[1].y),
                         seam_solve_off((*b.in)[2].x, (*b.in)[2].y)};
    k.nodes.push_back(seam_solve_on(0, 0, b.in ? NodeKind::Curve : NodeKind::Move));
    k.nodes.back().seam = 1;
    k.nodes.push_back(seam_solve_off(80, 40));
    k.nodes.push_back(seam_solve_off(220, 40));
    k.nodes.push_back(seam_solve_on(300, 0));
    if (b.out)
        for (std::size_t i = 0; i < 3; ++i) k.nodes.push_back(i < 2 ? seam_solve_off((*b.out)[i].x, (*b.out)[i].y) : seam_solve_on((*b.out)[i].x, (*b.out)[i].y));
    Layer l;
    l.contours.push_back(k);
    l.seams.push_back(bridge_seam(1, c, tension, ease));
    return l;
}

double signed_curvature(const curvature::Derivatives& d) {
    const double len = geom::length(d.first);
    return geom::cross(d.first, d.second) / (len * len * len);
}

// The turn (degrees) and the curvature gap (times the chord) across each on-curve node that
// joins two segments of the contour.
struct Join {
    std::size_t node;
    double degrees;
    double k_gap;
};
std::vector<Join> joins(const Contour& c, double chord) {
    std::vector<Join> out;
    const auto segs = c.segments();
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const std::size_t j = i + 1 < segs.size() ? i + 1 : 0;
        if (j == 0 && !c.closed) break;
        const auto a = curvature::derivatives(segs[i], 1.0);
        const auto b = curvature::derivatives(segs[j], 0.0);
        const double turn = std::atan2(geom::cross(a.first, b.first), geom::dot(a.first, b.first));
        out.push_back({segs[i].end, std::fabs(turn) * 180 / std::numbers::pi,
                       chord * std::fabs(signed_curvature(a) - signed_curvature(b))});
    }
    return out;
}

// ---- Bridge ----

TEST(SeamBridgeSolve, AngleDrawsStraightThirdsOrSixths) {
    Layer l = bridge_layer({}, Continuity::Angle);
    ASSERT_TRUE(seam::solve_seam(l, 1, false));
    const auto& n = l.contours[0].nodes;
    EXPECT_EQ(n[1].pos(), (Point{100, 0}));
    EXPECT_EQ(n[2].pos(), (Point{200, 0}));
    EXPECT_FALSE(n[0].smooth);
    EXPECT_FALSE(n[3].smooth);

    Contour two;
    two.nodes = {seam_solve_on(0, 0, NodeKind::Move), seam_solve_off(1, 1), seam_solve_off(2, 2), seam_solve_on(3, 3), seam_solve_off(4, 4), seam_solve_off(5, 5), seam_solve_on(600, 0)};
    two.nodes[0].seam = 1;
    Layer t;
    t.contours.push_back(two);
    t.seams.push_back(bridge_seam(1, Continuity::Angle, 0.5, 0.0, 2));
    ASSERT_TRUE(seam::solve_seam(t, 1, false));
    for (std::size_t i = 1; i < 6; ++i) EXPECT_NEAR(t.contours[0].nodes[i].x, 100.0 * i, 1e-9) << i;
}

TEST(SeamBridgeSolve, HobbyLengths) {
    const Vec2 u{1, 0};
    struct Case {
        const char* what;
        double tension;
        double want;  // each handle, over the chord
    };
    // Straight ends along the chord: ρ = 2 / (1 + 0.618… + 0.381…) = 1, so each handle is
    // L / (3 τ) with τ = 0.6 + 0.9 · tension, the tension held in 0..1.
    const std::vector<Case> cases{
        {"tension 0.5", 0.5, 1 / 3.15}, {"tension 0", 0.0, 1 / 1.8},  {"tension 1", 1.0, 1 / 4.5},
        {"above 1 is 1", 7.0, 1 / 4.5}, {"below 0 is 0", -3.0, 1 / 1.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [a, b] = seam::detail::hobby_lengths(u, u, u, 315, c.tension);
        EXPECT_NEAR(a, 315 * c.want, 1e-9);
        EXPECT_NEAR(b, 315 * c.want, 1e-9);
    }
    // Over every pair of end angles the handles stay within 0.05 L and 1.5 L; sharp turns
    // reach the upper limit.
    double lo = 1e9, hi = 0;
    for (int i = -179; i <= 179; i += 2)
        for (int j = -179; j <= 179; j += 2) {
            const double a = i * std::numbers::pi / 180, b = j * std::numbers::pi / 180;
            const auto [x, y] = seam::detail::hobby_lengths(u, {std::cos(a), std::sin(a)}, {std::cos(b), std::sin(b)}, 100, 0.5);
            lo = std::fmin(lo, std::fmin(x, y));
            hi = std::fmax(hi, std::fmax(x, y));
        }
    EXPECT_GE(lo, 5.0);
    EXPECT_DOUBLE_EQ(hi, 150.0);
}

TEST(SeamBridgeSolve, TangentKeepsTheDirectionAtBothEnds) {
    Layer l = bridge_layer({std::array<Point, 3>{Point{-200, 100}, Point{-150, 20}, Point{-60, -10}},
                            std::array<Point, 3>{Point{380, 30}, Point{420, 120}, Point{430, 250}}},
                           Continuity::Tangent);
    ASSERT_TRUE(seam::solve_seam(l, 1, false));
    const auto j = joins(l.contours[0], 300);
    ASSERT_EQ(j.size(), 2u);
    for (const auto& join : j) EXPECT_LE(join.degrees, 0.1) << "node " << join.node;
    EXPECT_TRUE(l.contours[0].nodes[3].smooth);
    EXPECT_TRUE(l.contours[0].nodes[6].smooth);
    EXPECT_TRUE(l.seams[0].cache->second);
    // Straight neighbours along the chord: ρ = 1, so both handles are L / 3.15.
    Layer straight = bridge_layer({std::array<Point, 3>{Point{-90, 0}, Point{-60, 0}, Point{-30, 0}},
                                   std::array<Point, 3>{Point{330, 0}, Point{360, 0}, Point{390, 0}}},
                                  Continuity::Tangent);
    ASSERT_TRUE(seam::solve_seam(straight, 1, false));
    EXPECT_NEAR(straight.contours[0].nodes[4].x, 300 / 3.15, 1e-9);
    EXPECT_NEAR(straight.contours[0].nodes[5].x, 300 - 300 / 3.15, 1e-9);
}

TEST(SeamBridgeSolve, MatchedCurvatureKeepsTheCurvature) {
    struct Case {
        const char* what;
        BridgePath path;
    };
    const std::vector<Case> cases{
        {"straight neighbours on the chord",
         {std::array<Point, 3>{Point{-90, 0}, Point{-60, 0}, Point{-30, 0}},
          std::array<Point, 3>{Point{330, 0}, Point{360, 0}, Point{390, 0}}}},
        {"a gentle arch",
         {std::array<Point, 3>{Point{-150, -120}, Point{-100, -60}, Point{-40, -20}},
          std::array<Point, 3>{Point{340, -20}, Point{400, -60}, Point{450, -120}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Layer l = bridge_layer(c.path, Continuity::Curvature);
        ASSERT_TRUE(seam::solve_seam(l, 1, false));
        ASSERT_TRUE(l.seams[0].cache->second) << "matched";
        for (const auto& join : joins(l.contours[0], 300)) {
            EXPECT_LE(join.degrees, 0.1) << "node " << join.node;
            EXPECT_LE(join.k_gap, 1e-3) << "node " << join.node;
        }
    }
}

// Neighbours bending in opposite senses: no one-piece bridge of sane handles matches both,
// and the incoming side can still be harmonised.
BridgePath unmatchable() {
    return {std::array<Point, 3>{Point{-60, -100}, Point{-40, -40}, Point{-20, -10}},
            std::array<Point, 3>{Point{300, 40}, Point{320, 60}, Point{340, 60}}};
}

TEST(SeamBridgeSolve, UnmatchedCurvatureFallsBackOnHarmonisingOnlyWhenForced) {
    Layer plain = bridge_layer(unmatchable(), Continuity::Curvature, 0.5, 0.5);
    ASSERT_TRUE(seam::solve_seam(plain, 1, false));
    EXPECT_FALSE(plain.seams[0].cache->second);
    EXPECT_NE(plain.seams[0].cache->first, 0u);

    Layer forced = bridge_layer(unmatchable(), Continuity::Curvature, 0.5, 0.5);
    ASSERT_TRUE(seam::solve_seam(forced, 1, true));
    EXPECT_EQ(forced.seams[0].cache, (seam::detail::Cache{0, false}));
    EXPECT_NE(forced, plain) << "the ends were harmonised";

    // The next unforced solve (the touch after any edit) finds no fingerprint to match and
    // computes the bridge's own handles again without the fallback; the neighbour's handle
    // that harmonising moved stays where it went, and the bridge is fitted to it.
    const auto& f = forced.contours[0].nodes;
    const auto& p = plain.contours[0].nodes;
    ASSERT_NE(f[2].pos(), p[2].pos()) << "harmonising moved the incoming curve's handle";
    Layer next = forced;
    ASSERT_TRUE(seam::solve_seam(next, 1, false));
    const auto& n = next.contours[0].nodes;
    EXPECT_EQ(n[2].pos(), f[2].pos());
    EXPECT_NE(next.seams[0].cache->first, 0u);
    EXPECT_FALSE(next.seams[0].cache->second);
    Layer again = next;
    ASSERT_TRUE(seam::solve_seam(again, 1, false));
    EXPECT_EQ(again, next) << "settled from then on";

    Layer no_ease = bridge_layer(unmatchable(), Continuity::Curvature, 0.5, 0.0);
    ASSERT_TRUE(seam::solve_seam(no_ease, 1, true));
    EXPECT_EQ(no_ease.contours, plain.contours) << "ease 0 switches the fallback off";
}

TEST(SeamBridgeSolve, SecondSolveHitsTheFingerprint) {
    for (Continuity c : {Continuity::Angle, Continuity::Tangent, Continuity::Curvature}) {
        Layer l = bridge_layer(unmatchable(), c);
        ASSERT_TRUE(seam::solve_seam(l, 1, false));
        const Layer first = l;
        const auto cache = l.seams[0].cache;
        // A handle moved by hand stays where it was dropped while the ends are unchanged.
        l.contours[0].nodes[4].x += 7;
        Layer moved = l;
        ASSERT_TRUE(seam::solve_seam(l, 1, false));
        EXPECT_EQ(l, moved);
        EXPECT_EQ(l.seams[0].cache, cache);
        // Moving the seam node solves again.
        l.contours[0].nodes[3].x += 1;
        ASSERT_TRUE(seam::solve_seam(l, 1, false));
        EXPECT_NE(l.seams[0].cache, cache);
        (void)first;
    }
}

// The largest distance a node moved between two layers; infinite when the nodes differ in
// number or kind.
double largest_move(const Layer& a, const Layer& b) {
    if (a.contours.size() != b.contours.size()) return std::numeric_limits<double>::infinity();
    double most = 0.0;
    for (std::size_t c = 0; c < a.contours.size(); ++c) {
        const auto& x = a.contours[c].nodes;
        const auto& y = b.contours[c].nodes;
        if (x.size() != y.size()) return std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (x[i].kind != y[i].kind || x[i].smooth != y[i].smooth) return std::numeric_limits<double>::infinity();
            most = std::fmax(most, geom::distance(x[i].pos(), y[i].pos()));
        }
    }
    return most;
}

Contour open_path(std::vector<Node> nodes) {
    nodes.front().kind = NodeKind::Move;
    Contour c;
    c.nodes = std::move(nodes);
    return c;
}

// Two open strokes, the first one's last node sewn to the second one's first node as seam 1.
Layer sewn_strokes(Contour a, Contour b, Continuity c, std::uint8_t parts) {
    Layer l;
    l.contours = {std::move(a), std::move(b)};
    const std::size_t last = l.contours[0].nodes.size() - 1;
    const auto got = seam::sew_bridge_parts(l, 0, last, 1, 0, 1, {c, 0.5, 0.0, true}, parts);
    EXPECT_EQ(got.has_value() ? got->parts : 0, parts);
    return l;
}

// A bridge is solved from its record and the curves around it: solving it again once its
// memo is gone (after reading the file, in another session) must find the same nodes, or
// every opening of a font would reshape its bridges a little more.
TEST(SeamBridgeSolve, SolvingAgainFromTheRecordAloneChangesNothing) {
    struct Case {
        const char* what;
        std::function<Layer()> make;
        bool matched;  // the continuity reached, or the fallback shape
    };
    const auto round_arc = [](Continuity c) {
        return sewn_strokes(open_path({seam_solve_on(200, -200), seam_solve_off(310, -200), seam_solve_off(400, -110), seam_solve_on(400, 0)}),
                            open_path({seam_solve_on(0, 400), seam_solve_off(-110, 400), seam_solve_off(-200, 310), seam_solve_on(-200, 200)}), c, 2);
    };
    const std::vector<Case> cases{
        {"one piece, Tangent, between opposite bends",
         [] { return bridge_layer(unmatchable(), Continuity::Tangent); }, true},
        {"one piece, Curvature, a gentle arch",
         [] {
             return bridge_layer({std::array<Point, 3>{Point{-150, -120}, Point{-100, -60}, Point{-40, -20}},
                                  std::array<Point, 3>{Point{340, -20}, Point{400, -60}, Point{450, -120}}},
                                 Continuity::Curvature);
         },
         true},
        {"one piece, Curvature, unmatched", [] { return bridge_layer(unmatchable(), Continuity::Curvature); }, false},
        {"two pieces, Tangent, a round arc", [&] { return round_arc(Continuity::Tangent); }, true},
        {"two pieces, Curvature, a round arc", [&] { return round_arc(Continuity::Curvature); }, true},
        {"two pieces, Curvature, an arc opening from radius 100 to 200",
         [] {
             return sewn_strokes(open_path({seam_solve_on(0, -100), seam_solve_off(55, -100), seam_solve_off(100, -55), seam_solve_on(100, 0)}),
                                 open_path({seam_solve_on(-60, 160), seam_solve_off(-170, 160), seam_solve_off(-260, 70), seam_solve_on(-260, -40)}),
                                 Continuity::Curvature, 2);
         },
         true},
        {"two pieces, Curvature, an arc from radius 100 to 300 too short to open that far",
         [] {
             return sewn_strokes(open_path({seam_solve_on(0, -100), seam_solve_off(55, -100), seam_solve_off(100, -55), seam_solve_on(100, 0)}),
                                 open_path({seam_solve_on(-50, 350), seam_solve_off(-215, 350), seam_solve_off(-350, 215), seam_solve_on(-350, 50)}),
                                 Continuity::Curvature, 2);
         },
         false},
        {"two pieces, Curvature, an S between opposite bends",
         [] {
             return sewn_strokes(open_path({seam_solve_on(-200, -100), seam_solve_off(-120, -100), seam_solve_off(-50, -60), seam_solve_on(0, 0)}),
                                 open_path({seam_solve_on(300, 100), seam_solve_off(350, 160), seam_solve_off(420, 200), seam_solve_on(500, 200)}),
                                 Continuity::Curvature, 2);
         },
         false},
        {"two pieces, Curvature, three quarters round a closed contour",
         [] {
             Contour c;
             c.closed = true;
             // A line into the seam node, the bridge over the top, a curve out of its end.
             c.nodes = {seam_solve_on(-100, 100), seam_solve_off(-100, 40), seam_solve_off(-60, 0), seam_solve_on(0, 0), seam_solve_on(100, 0),
                        seam_solve_off(140, 0),   seam_solve_off(180, 40), seam_solve_on(200, 100), seam_solve_off(180, 160), seam_solve_off(60, 160)};
             c.nodes[4].seam = 1;
             Layer l;
             l.contours = {c};
             l.seams = {bridge_seam(1, Continuity::Curvature, 0.5, 0.0, 2)};
             return l;
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Layer solved = k.make();
        ASSERT_EQ(solved.seams.size(), 1u);
        const std::uint32_t id = solved.seams[0].id;
        // As the side panel does after an edit of the parameters: a forced solve.
        ASSERT_TRUE(seam::solve_seam(solved, id, true));
        ASSERT_TRUE(solved.seams[0].cache.has_value());
        EXPECT_EQ(solved.seams[0].cache->second, k.matched);

        // The memo cleared, then solved again, unforced and forced, twice over.
        Layer again = solved;
        for (bool force : {false, true, false}) {
            again.seams[0].cache.reset();
            ASSERT_TRUE(seam::solve_seam(again, id, force));
            EXPECT_EQ(largest_move(again, solved), 0.0) << (force ? "forced" : "unforced");
        }

        // The end node dragged away and back: the bridge it had, not one shaped by the detour.
        const auto mark = seam::detail::find_mark(solved, id);
        ASSERT_TRUE(mark.has_value());
        const auto& nodes = solved.contours[mark->contour].nodes;
        const std::size_t pieces = seam::detail::pieces(solved.seams[0].parts);
        const std::size_t end = (mark->node + 3 * pieces) % nodes.size();
        Layer detour = solved;
        detour.contours[mark->contour].nodes[end].x += 40;
        detour.contours[mark->contour].nodes[end].y -= 25;
        ASSERT_TRUE(seam::solve_seam(detour, id, false));
        EXPECT_GT(largest_move(detour, solved), 0.0) << "the bridge followed its end";
        detour.contours[mark->contour].nodes[end] = nodes[end];
        ASSERT_TRUE(seam::solve_seam(detour, id, false));
        EXPECT_EQ(largest_move(detour, solved), 0.0) << "back where it was";

        // Saved, read back (no memo) and every live seam solved, as the first edit after
        // opening does: the file the font would be saved to is the same text.
        model::Font font;
        auto glyph = model::Glyph::make("a", 'a');
        glyph.layers.emplace(font.masters.front().id, solved);
        font.add_glyph(std::move(glyph));
        font.reindex();
        const auto text = project::to_json(font);
        ASSERT_TRUE(text.has_value());
        auto back = project::from_json(*text);
        ASSERT_TRUE(back.has_value()) << back.error();
        model::Layer& read = back->glyph("a")->layers.at(font.masters.front().id);
        ASSERT_EQ(read.seams.size(), 1u);
        EXPECT_FALSE(read.seams[0].cache.has_value());
        EXPECT_EQ(seam::solve_all(read, true), 1u);
        EXPECT_EQ(largest_move(read, solved), 0.0);
        const auto resaved = project::to_json(*back);
        ASSERT_TRUE(resaved.has_value());
        EXPECT_TRUE(*resaved == *text) << "the saved text changed";
    }
}

TEST(SeamBridgeSolve, BrokenOrDegenerateBridges) {
    // S and E at one place: nothing moves and the answer is (0, matched).
    Contour k;
    k.nodes = {seam_solve_on(5, 5, NodeKind::Move), seam_solve_off(50, 50), seam_solve_off(60, 60), seam_solve_on(5, 5)};
    k.nodes[0].seam = 1;
    Layer same;
    same.contours.push_back(k);
    same.seams.push_back(bridge_seam(1, Continuity::Tangent));
    const Layer before = same;
    ASSERT_TRUE(seam::solve_seam(same, 1, false));
    EXPECT_EQ(same.contours, before.contours);
    EXPECT_EQ(same.seams[0].cache, (seam::detail::Cache{0, true}));

    // The seam node is the last node of an open path: the bridge runs past the end.
    Layer past = bridge_layer({}, Continuity::Tangent);
    past.contours[0].nodes[0].seam.reset();
    past.contours[0].nodes[3].seam = 1;
    EXPECT_FALSE(seam::solve_seam(past, 1, false));
    EXPECT_TRUE(past.seams.empty());
    EXPECT_FALSE(past.contours[0].nodes[3].seam);

    // Stored pieces other than 2 are one piece; 2 on a one-piece bridge breaks it.
    for (std::uint8_t parts : {0, 1, 3, 255}) {
        Layer l = bridge_layer({}, Continuity::Angle);
        l.seams[0].parts = parts;
        EXPECT_TRUE(seam::solve_seam(l, 1, false)) << int(parts);
        EXPECT_EQ(l.contours[0].nodes[1].pos(), (Point{100, 0}));
    }
    Layer two = bridge_layer({}, Continuity::Angle);
    two.seams[0].parts = 2;
    EXPECT_FALSE(seam::solve_seam(two, 1, false));
}

TEST(SeamSolve, TheFirstRecordOfAnIdIsTheOneSolved) {
    Layer l = bridge_layer({}, Continuity::Angle);
    Seam other = bridge_seam(1, Continuity::Tangent, 1.0);
    l.seams.push_back(other);
    ASSERT_TRUE(seam::solve_seam(l, 1, false));
    ASSERT_EQ(l.seams.size(), 2u);
    EXPECT_TRUE(l.seams[0].cache.has_value());
    EXPECT_FALSE(l.seams[1].cache.has_value());
    EXPECT_EQ(l.contours[0].nodes[1].pos(), (Point{100, 0})) << "solved as Angle";
    EXPECT_EQ(seam::solve_all(l, false), 2u);
}

TEST(SeamSolve, SeamsWithoutNodesAreDroppedAndNotCounted) {
    Layer l = bridge_layer({}, Continuity::Angle);
    l.seams.push_back(bridge_seam(2, Continuity::Angle));  // no node carries 2
    Seam still = bridge_seam(3, Continuity::Angle);
    still.params.live = false;
    l.seams.push_back(still);
    EXPECT_EQ(seam::solve_all(l, true), 1u);
    ASSERT_EQ(l.seams.size(), 2u) << "the seam of nobody is gone, the one not live was not looked at";
    EXPECT_EQ(l.seams[1].id, 3u);
    EXPECT_FALSE(seam::solve_seam(l, 42, false));
    EXPECT_EQ(seam::solve_all(l, false), 1u);
    EXPECT_EQ(l.seams.size(), 1u);
}

// ---- Two-piece fit ----

// A quarter circle of radius 200 in two pieces: constant curvature, the fit's easiest case.
seam::detail::FitContext quarter() {
    seam::detail::FitContext c;
    c.p0 = {200, 0};
    c.p3 = {0, 200};
    c.t0 = {0, 1};
    c.t1 = {-1, 0};
    c.k0 = c.k1 = 1.0 / 200;
    c.L = geom::distance(c.p0, c.p3);
    return c;
}

TEST(SeamTwoPieceFit, ResidualsAndAcceptance) {
    const auto ctx = quarter();
    const double h = 4.0 / 3 * std::tan(std::numbers::pi / 16) * 200;  // handle of an eighth of a circle
    const double s = std::sqrt(0.5);
    const seam::detail::FitStart start{{200 * s, 200 * s}, {-s, s}, h, h, h, h};
    const std::array<double, 7> x0{200 * s, 200 * s, std::atan2(s, -s), std::log(h), std::log(h), std::log(h), std::log(h)};
    const auto r = seam::detail::fit_residuals(ctx, x0, x0);
    static_assert(std::tuple_size_v<decltype(r)> == 27);
    for (std::size_t i = 20; i < 27; ++i) EXPECT_EQ(r[i], 0.0) << "no pull at the start itself";
    for (std::size_t i = 0; i < 3; ++i) EXPECT_LT(std::fabs(r[i] / 40), 0.01) << "a cubic circle nearly matches";

    const auto fit = seam::detail::fit_two_pieces(ctx, start);
    ASSERT_TRUE(fit.has_value());
    EXPECT_LT(geom::distance(fit->m, start.m), 0.01 * ctx.L);
    EXPECT_NEAR(fit->a1, h, 0.01 * ctx.L);

    // Ends bending the other way than the chord allows: no sane pair of pieces matches.
    auto wrong = ctx;
    wrong.k0 = wrong.k1 = -1.0 / 20;
    EXPECT_FALSE(seam::detail::fit_two_pieces(wrong, start).has_value());
}

TEST(SeamBridgeParts, AutomaticChoosesTwoPiecesOnlyWhenOneCannotMatch) {
    const seam::Params curvature{Continuity::Curvature, 0.5, 0.0, true};
    // One curve in two strokes bending the same way, its middle cut out.
    auto arc = [] {
        Layer l;
        Contour a, b;
        a.nodes = {seam_solve_on(200, -200, NodeKind::Move), seam_solve_off(310, -200), seam_solve_off(400, -110), seam_solve_on(400, 0)};
        b.nodes = {seam_solve_on(0, 400, NodeKind::Move), seam_solve_off(-110, 400), seam_solve_off(-200, 310), seam_solve_on(-200, 200)};
        l.contours = {a, b};
        return l;
    };
    Layer l = arc();
    const auto got = seam::sew_bridge_parts(l, 0, 3, 1, 0, 1, curvature, std::nullopt);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->parts, l.seams[0].parts);
    Layer imposed = arc();
    const auto two = seam::sew_bridge_parts(imposed, 0, 3, 1, 0, 1, curvature, std::uint8_t{2});
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(two->parts, 2);
    EXPECT_EQ(imposed.seams[0].parts, 2);
    EXPECT_EQ(imposed.contours[0].nodes.size(), 4u + 5u + 4u);
    Layer one = arc();
    const auto single = seam::sew_bridge_parts(one, 0, 3, 1, 0, 1, curvature, std::uint8_t{1});
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(single->parts, 1);
    EXPECT_EQ(one.contours[0].nodes.size(), 4u + 2u + 4u);
}

// ---- Tangent ----

// A node with two handles above a horizontal line (contour 1) or a circle-like target.
Layer tangent_layer(Continuity c, Contour target) {
    Contour k;
    k.nodes = {seam_solve_on(-100, 80, NodeKind::Move), seam_solve_off(-60, 90), seam_solve_off(-20, 70), seam_solve_on(0, 50), seam_solve_off(30, 20), seam_solve_off(70, 60),
               seam_solve_on(100, 80)};
    k.nodes[3].seam = 1;
    Layer l;
    l.contours = {k, target};
    Seam s;
    s.id = 1;
    s.kind = SeamKind::Tangent;
    s.params = {c, 0.5, 0.2, true};
    s.target = 1;
    l.seams.push_back(s);
    return l;
}

Contour line_target() {
    Contour t;
    t.nodes = {seam_solve_on(-200, 0, NodeKind::Move), seam_solve_on(200, 0, NodeKind::Line)};
    return t;
}

TEST(SeamTangentSolve, RestsTheNodeAndTurnsItsHandles) {
    // Angle: moved onto the target, handles shifted with it, not turned.
    Layer angle = tangent_layer(Continuity::Angle, line_target());
    ASSERT_TRUE(seam::solve_seam(angle, 1, false));
    const auto& a = angle.contours[0].nodes;
    EXPECT_EQ(a[3].pos(), (Point{0, 0}));
    EXPECT_EQ(a[2].pos(), (Point{-20, 20}));
    EXPECT_EQ(a[4].pos(), (Point{30, -30}));

    // Tangent and Curvature on a straight target: on the line, lengths kept, smooth.
    for (Continuity c : {Continuity::Tangent, Continuity::Curvature}) {
        Layer l = tangent_layer(c, line_target());
        ASSERT_TRUE(seam::solve_seam(l, 1, false));
        const auto& n = l.contours[0].nodes;
        EXPECT_EQ(n[3].pos(), (Point{0, 0}));
        EXPECT_NEAR(n[4].y, 0, 1e-12);
        EXPECT_NEAR(n[2].y, 0, 1e-12);
        EXPECT_NEAR(n[4].x, std::hypot(30, 30), 1e-9) << "the next handle pointed right";
        EXPECT_NEAR(n[2].x, -std::hypot(20, 20), 1e-9);
        EXPECT_TRUE(n[3].smooth);
    }

    // A handle shorter than 1 unit comes back 1 unit long.
    Layer tiny = tangent_layer(Continuity::Tangent, line_target());
    tiny.contours[0].nodes[4] = seam_solve_off(0.2, 49.9);
    ASSERT_TRUE(seam::solve_seam(tiny, 1, false));
    EXPECT_NEAR(geom::distance(tiny.contours[0].nodes[4].pos(), tiny.contours[0].nodes[3].pos()), 1.0, 1e-9);

    // No handles: only moved.
    Layer bare;
    Contour k;
    k.nodes = {seam_solve_on(-50, 50, NodeKind::Move), seam_solve_on(0, 30, NodeKind::Line), seam_solve_on(50, 50, NodeKind::Line)};
    k.nodes[1].seam = 1;
    bare = tangent_layer(Continuity::Curvature, line_target());
    bare.contours[0] = k;
    ASSERT_TRUE(seam::solve_seam(bare, 1, false));
    EXPECT_EQ(bare.contours[0].nodes[1].pos(), (Point{0, 0}));
    EXPECT_EQ(bare.contours[0].nodes[0].pos(), (Point{-50, 50}));
    EXPECT_FALSE(bare.contours[0].nodes[1].smooth);
}

TEST(SeamTangentSolve, CurvatureMatchesACurvedTarget) {
    // The target: a cubic arch; the node's next handle is sized to its curvature.
    // The node's next curve bends the same way as the arch, down.
    Contour arch;
    arch.nodes = {seam_solve_on(-200, 0, NodeKind::Move), seam_solve_off(-100, 60), seam_solve_off(100, 60), seam_solve_on(200, 0)};
    Layer l = tangent_layer(Continuity::Curvature, arch);
    l.contours[0].nodes[5] = seam_solve_off(70, 0);
    ASSERT_TRUE(seam::solve_seam(l, 1, false));
    const model::Contour& c = l.contours[0];
    const auto segs = c.segments();
    const auto target = l.contours[1].segments()[0];
    const auto near = geom::nearest(geom::CubicBez{target.p0, target.p1, target.p2, target.p3}, c.nodes[3].pos(), 1e-9);
    EXPECT_LT(near.distance_sq, 1e-12);
    const double k_target = curvature::curvature(target, near.t);
    const double k_after = signed_curvature(curvature::derivatives(segs[1], 0.0));
    const double turn = std::atan2(geom::cross(curvature::tangent(target, near.t), curvature::tangent(segs[1], 0.0)),
                                   geom::dot(curvature::tangent(target, near.t), curvature::tangent(segs[1], 0.0)));
    EXPECT_LE(std::fabs(turn) * 180 / std::numbers::pi, 0.1);
    EXPECT_NEAR(k_after, k_target, 1e-3 * std::fabs(k_target) + 1e-9);
}

TEST(SeamTangentSolve, EarlierSegmentWinsATieAndBadTargetsDrop) {
    // A node straight above the corner of a V: both arms are as near; the first wins.
    Contour v;
    v.nodes = {seam_solve_on(-100, 100, NodeKind::Move), seam_solve_on(0, 0, NodeKind::Line), seam_solve_on(100, 100, NodeKind::Line)};
    Layer l = tangent_layer(Continuity::Tangent, v);
    l.contours[0].nodes[3] = seam_solve_on(0, -50);
    l.contours[0].nodes[3].seam = 1;
    ASSERT_TRUE(seam::solve_seam(l, 1, false));
    const auto& n = l.contours[0].nodes;
    EXPECT_EQ(n[3].pos(), (Point{0, 0}));
    EXPECT_NEAR(n[4].x - n[3].x, -(n[4].y - n[3].y), 1e-9) << "along the first arm, (1, -1)";

    struct Case {
        const char* what;
        std::optional<std::uint64_t> target;
    };
    for (const Case& c : {Case{"no target", std::nullopt}, Case{"its own contour", 0}, Case{"past the end", 2}}) {
        SCOPED_TRACE(c.what);
        Layer bad = tangent_layer(Continuity::Tangent, line_target());
        bad.seams[0].target = c.target;
        EXPECT_FALSE(seam::solve_seam(bad, 1, false));
        EXPECT_TRUE(bad.seams.empty());
        EXPECT_FALSE(bad.contours[0].nodes[3].seam);
    }
}

// ---- Spiro ----

Contour closed_four() {
    Contour c;
    c.closed = true;
    c.nodes = {seam_solve_on(0, 0), seam_solve_off(50, -20), seam_solve_off(150, -20), seam_solve_on(200, 0), seam_solve_off(260, 50), seam_solve_off(260, 150), seam_solve_on(200, 200),
               seam_solve_off(130, 260), seam_solve_off(70, 260), seam_solve_on(0, 200), seam_solve_off(-80, 150), seam_solve_off(-60, 50)};
    for (auto& n : c.nodes)
        if (n.kind != NodeKind::Off) n.smooth = true;
    return c;
}

TEST(SeamSpiroSolve, ClosedRunHasNoCurvatureJump) {
    Layer l;
    l.contours.push_back(closed_four());
    ASSERT_TRUE(seam::make_spiro(l, 0, 1));
    EXPECT_TRUE(curvature::contour_jumps(l.contours[0], 0).empty());
    for (const auto& j : joins(l.contours[0], 200)) {
        EXPECT_LE(j.degrees, 0.1);
        EXPECT_LE(j.k_gap, 1e-3);
    }
    // Unchanged on-curve nodes: nothing moves, not even a handle dragged by hand.
    l.contours[0].nodes[1].y -= 9;
    const Layer dragged = l;
    ASSERT_TRUE(seam::solve_seam(l, 1, false));
    EXPECT_EQ(l, dragged);
    // An on-curve node moved: the run's handles follow and the jumps stay away.
    l.contours[0].nodes[6].x += 40;
    ASSERT_TRUE(seam::solve_seam(l, 1, false));
    EXPECT_NE(l.contours[0].nodes[1].y, dragged.contours[0].nodes[1].y);
    EXPECT_TRUE(curvature::contour_jumps(l.contours[0], 0).empty());
}

TEST(SeamSpiroSolve, OpenRunsCornersAndLines) {
    // Three curves, smooth inside, free ends: the second derivative vanishes at both ends.
    Contour open;
    open.nodes = {seam_solve_on(0, 0, NodeKind::Move), seam_solve_off(1, 1), seam_solve_off(2, 2), seam_solve_on(100, 80), seam_solve_off(3, 3), seam_solve_off(4, 4), seam_solve_on(200, 0),
                  seam_solve_off(5, 5), seam_solve_off(6, 6), seam_solve_on(300, 60)};
    open.nodes[3].smooth = open.nodes[6].smooth = true;
    Layer l;
    l.contours.push_back(open);
    ASSERT_TRUE(seam::make_spiro(l, 0, 1));
    const auto segs = l.contours[0].segments();
    EXPECT_LT(geom::length(curvature::derivatives(segs.front(), 0).second), 1e-9);
    EXPECT_LT(geom::length(curvature::derivatives(segs.back(), 1).second), 1e-9);
    for (const auto& j : joins(l.contours[0], 300)) {
        EXPECT_LE(j.degrees, 0.1);
        EXPECT_LE(j.k_gap, 1e-3);
    }

    // A line, then two curves through a smooth node, then a corner, then one more curve.
    Contour mixed;
    mixed.nodes = {seam_solve_on(-100, 0, NodeKind::Move), seam_solve_on(0, 0, NodeKind::Line), seam_solve_off(1, 1), seam_solve_off(2, 2), seam_solve_on(100, 100),
                   seam_solve_off(3, 3), seam_solve_off(4, 4), seam_solve_on(200, 0), seam_solve_off(5, 5), seam_solve_off(6, 6), seam_solve_on(300, 50)};
    mixed.nodes[1].smooth = true;
    mixed.nodes[4].smooth = true;
    mixed.nodes[7].smooth = false;  // a corner between curves
    Layer m;
    m.contours.push_back(mixed);
    ASSERT_TRUE(seam::make_spiro(m, 0, 1));
    const auto ms = m.contours[0].segments();
    const Vec2 leave = curvature::tangent(ms[1], 0);
    EXPECT_NEAR(leave.x, 1, 1e-9) << "the curve leaves along the line";
    EXPECT_NEAR(leave.y, 0, 1e-9);
    const auto j = joins(m.contours[0], 300);
    ASSERT_EQ(j.size(), 3u);
    EXPECT_LE(j[1].degrees, 0.1) << "smooth node inside the first run";
    EXPECT_LE(j[1].k_gap, 1e-3);
    EXPECT_GT(j[2].degrees, 1.0) << "the corner stays a corner";
    // The last run is one curve with free ends: a straight third of its chord on each side.
    EXPECT_NEAR(m.contours[0].nodes[8].x, 200 + 100.0 / 3, 1e-9);
    EXPECT_NEAR(m.contours[0].nodes[8].y, 50.0 / 3, 1e-9);
}

TEST(SeamSpiroSolve, DegenerateInputs) {
    // Two coincident on-curve nodes: the spacing floor keeps every number finite.
    Contour twin;
    twin.nodes = {seam_solve_on(0, 0, NodeKind::Move), seam_solve_off(1, 1), seam_solve_off(2, 2), seam_solve_on(50, 50), seam_solve_off(3, 3), seam_solve_off(4, 4), seam_solve_on(50, 50),
                  seam_solve_off(5, 5), seam_solve_off(6, 6), seam_solve_on(100, 0)};
    twin.nodes[3].smooth = twin.nodes[6].smooth = true;
    Layer l;
    l.contours.push_back(twin);
    ASSERT_TRUE(seam::make_spiro(l, 0, 1));
    for (const auto& n : l.contours[0].nodes) EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y));

    // A quadratic segment appearing later: the spiro is dropped.
    l.contours[0].nodes.erase(l.contours[0].nodes.begin() + 1);
    EXPECT_FALSE(seam::solve_seam(l, 1, false));
    EXPECT_TRUE(l.seams.empty());
    EXPECT_FALSE(l.contours[0].nodes[0].seam);
}

}  // namespace
}  // namespace quillery
