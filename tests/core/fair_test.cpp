// Fairing of contour runs, the distance between drawings, the Smooth tool and simplification.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "core/edit/edit.h"
#include "core/fair/fair.h"
#include "core/model_test_util.h"
#include "support/outline_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using edit::Knot;
using geom::Point;
using model::NodeKind;
using test::contour;
using test::curve;
using test::layer_of;
using test::move;
using test::off;
using test::on;

Knot knot(double x, double y, bool smooth = false) {
    Knot k;
    k.x = x;
    k.y = y;
    k.smooth = smooth;
    return k;
}

std::size_t fair_on_curve(const model::Contour& c) {
    std::size_t n = 0;
    for (const auto& node : c.nodes) n += model::is_on_curve(node.kind) ? 1 : 0;
    return n;
}

bool whole(double v) { return v == std::round(v); }
bool whole(Point p) { return whole(p.x) && whole(p.y); }

// A closed polygon of `n` line nodes around (300, 300), its radius wobbling `wobble` units.
model::Contour fair_polygon(int n, double r, double wobble = 0.0) {
    model::Contour c;
    c.closed = true;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        const double rr = r + wobble * std::sin(9.0 * a);
        c.nodes.push_back(on(300 + rr * std::cos(a), 300 + rr * std::sin(a)));
    }
    return c;
}

geom::BezPath path_of(const std::vector<Knot>& knots, bool closed) { return edit::from_knots(knots, closed).path(); }

TEST(FairDeviation, IdenticalEmptyAndShifted) {
    const auto sq = test::square(0, 0, 100).path();
    EXPECT_EQ(fair::deviation(sq, sq), 0.0);
    EXPECT_EQ(fair::deviation(sq, geom::BezPath{}), 1.7976931348623157e308);
    EXPECT_EQ(fair::deviation(geom::BezPath{}, sq), std::numeric_limits<double>::max());
    EXPECT_NEAR(fair::deviation(sq, test::square(3, 0, 100).path()), 3.0, 1e-9);
    // The corner of the large square farthest from the small one decides, both ways round.
    const auto small = test::square(0, 0, 50).path();
    EXPECT_NEAR(fair::deviation(sq, small), 50.0 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(fair::deviation(small, sq), 50.0 * std::sqrt(2.0), 1e-9);
}

TEST(FairRefitRun, InvalidRunsGiveNothing) {
    const std::vector<Knot> three = {knot(0, 0), knot(100, 0), knot(100, 100)};
    EXPECT_FALSE(fair::refit_run(three, false, 0, 0, 0, 1, 40));
    EXPECT_FALSE(fair::refit_run({knot(0, 0)}, true, 0, 1, 0, 1, 40));
    EXPECT_FALSE(fair::refit_run(three, false, 0, 3, 0, 1, 40));
    EXPECT_FALSE(fair::refit_run(three, false, 1, 2, 0, 1, 40));
    EXPECT_FALSE(fair::refit_run(three, true, 0, 4, 0, 1, 40));
    EXPECT_TRUE(fair::refit_run(three, true, 0, 3, 0, 1, 40));
}

TEST(FairRefitRun, CornersKeptUnlessSmoothOrNearAnOpenEnd) {
    // A square of sharp line knots comes back as itself.
    const auto sq = edit::to_knots(test::square(0, 0, 100));
    const auto same = fair::refit_run(sq, true, 0, 4, 0, 20, 40);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, sq);
    // Marked smooth, no knot is a corner however sharp: the ring is fitted round.
    auto soft = sq;
    for (auto& k : soft) k.smooth = true;
    const auto round = fair::refit_run(soft, true, 0, 4, 0, 20, 40);
    ASSERT_TRUE(round);
    EXPECT_GT(fair::deviation(path_of(*round, true), path_of(sq, true)), 1.0);
    // A sharp knot 1 unit from an open end (reach 4) is no corner; 50 units in, it is.
    const std::vector<Knot> near = {knot(0, 0), knot(1, 0), knot(1, 100)};
    const auto a = fair::refit_run(near, false, 0, 2, 0, 2, 40);
    ASSERT_TRUE(a);
    for (const auto& k : *a) EXPECT_NE(k.pos(), (Point{1, 0}));
    const std::vector<Knot> far = {knot(0, 0), knot(50, 0), knot(50, 100)};
    const auto b = fair::refit_run(far, false, 0, 2, 0, 2, 40);
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, far);
}

TEST(FairRefitRun, FitFollowsTheSamplesWithinTolerance) {
    for (double d : {0.5, 1.0, 3.0}) {
        const auto c = fair_polygon(120, 200, 6);
        const auto knots = edit::to_knots(c);
        const auto out = fair::refit_run(knots, true, 0, knots.size(), 0, d, 40);
        ASSERT_TRUE(out) << d;
        EXPECT_LT(out->size(), knots.size()) << d;
        // Rounding of knots and handles adds under a unit to the fit's own tolerance.
        EXPECT_LE(fair::deviation(path_of(*out, true), c.path()), 1.5 * std::max(d, 0.25) + 1.0) << d;
        for (const auto& k : *out) {
            EXPECT_TRUE(whole(k.pos())) << d;
            EXPECT_TRUE(!k.handle_in || whole(*k.handle_in)) << d;
            EXPECT_TRUE(!k.handle_out || whole(*k.handle_out)) << d;
        }
    }
}

TEST(FairRefitRun, JoinKnotsCarryRoundedWidthsAndAngles) {
    // An open S curve whose end knots carry a width and a stroke angle.
    std::vector<Knot> ks = {knot(0, 0), knot(300, 0)};
    ks[0].handle_out = Point{100, 300};
    ks[1].handle_in = Point{200, -300};
    ks[0].w = 10.123;
    ks[1].w = 20.456;
    ks[0].a = 10;
    ks[1].a = 170;
    const auto out = fair::refit_run(ks, false, 0, 1, 0, 0.3, 40);
    ASSERT_TRUE(out);
    ASSERT_GT(out->size(), 2u);
    EXPECT_EQ(out->front().w, 10.123);
    EXPECT_EQ(out->back().w, 20.456);
    for (std::size_t i = 1; i + 1 < out->size(); ++i) {
        const Knot& k = (*out)[i];
        EXPECT_TRUE(k.smooth);
        EXPECT_FALSE(k.star);
        EXPECT_TRUE(whole(k.pos()));
        ASSERT_TRUE(k.w && k.a);
        EXPECT_DOUBLE_EQ(*k.w, std::round(*k.w * 100) / 100);
        EXPECT_GT(*k.w, 10.0);
        EXPECT_LT(*k.w, 20.5);
        EXPECT_DOUBLE_EQ(*k.a, std::round(*k.a * 10) / 10);
        // 10° to 170° the short way round passes through 0°, not 90°.
        EXPECT_TRUE(*k.a <= 10.0 || *k.a >= 170.0) << *k.a;
    }
}

TEST(FairRefitRun, NearlyStraightCubicsBecomeLines) {
    // An open run of two straight segments: its ends keep their fields; smooth survives only
    // on a knot with a cap.
    std::vector<Knot> ks = {knot(0, 0, true), knot(100, 0.2, true), knot(200, 0, true)};
    ks[0].cap = 1.0;
    const auto out = fair::refit_run(ks, false, 0, 2, 0, 1, 40);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 2u);
    EXPECT_FALSE((*out)[0].handle_out);
    EXPECT_FALSE((*out)[1].handle_in);
    EXPECT_TRUE((*out)[0].smooth);
    EXPECT_FALSE((*out)[1].smooth);
}

TEST(FairRefitRun, PartialRunsKeepTheRest) {
    // Refit segments 1..2 of an open run of five knots: knots 0 and 4 stay as they are.
    const std::vector<Knot> ks = {knot(0, 0), knot(100, 0), knot(200, 3, false), knot(300, 0), knot(300, 100)};
    const auto out = fair::refit_run(ks, false, 1, 2, 0, 1, 40);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->front(), ks[0]);
    EXPECT_EQ(out->back(), ks[4]);
    // On a closed ring the result begins at the run's first knot.
    const auto ring = edit::to_knots(fair_polygon(12, 100));
    const auto part = fair::refit_run(ring, true, 5, 3, 0, 1, 40);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->front().pos(), ring[5].pos());
    EXPECT_EQ(part->back(), ring[4]);
}

TEST(FairSmoothSpan, RefusalsAndUntouched) {
    auto c = fair_polygon(40, 150, 5);
    const auto before = c;
    EXPECT_FALSE(edit::smooth_span(c, {}, 10, 1));
    EXPECT_FALSE(edit::smooth_span(c, {{300, 450}}, 0, 1));
    EXPECT_FALSE(edit::smooth_span(c, {{300, 450}}, -3, 1));
    EXPECT_FALSE(edit::smooth_span(c, {{1000, 1000}, {1100, 1000}}, 10, 1));
    EXPECT_EQ(c, before);
    auto lone = contour({move(0, 0)}, false);
    EXPECT_FALSE(edit::smooth_span(lone, {{0, 0}}, 10, 1));
}

TEST(FairSmoothSpan, BrushedStretchIsFairedAndTheRestStays) {
    auto c = fair_polygon(60, 150, 4);
    c.ink = model::Brush{};
    const auto before = c;
    // The pointer brushes along the top of the ring only.
    const std::vector<Point> stroke = {{250, 450}, {300, 455}, {350, 450}};
    ASSERT_TRUE(edit::smooth_span(c, stroke, 20, 1));
    EXPECT_NE(c, before);
    EXPECT_TRUE(c.ink);
    EXPECT_TRUE(c.closed);
    // Nodes far from the stroke are where they were.
    for (const auto& n : before.nodes) {
        if (n.y > 300) continue;
        bool kept = false;
        for (const auto& m : c.nodes) kept = kept || m.pos() == n.pos();
        EXPECT_TRUE(kept) << n.x << "," << n.y;
    }
    EXPECT_LT(fair::deviation(c.path(), before.path()), 12.0);
}

TEST(FairSmoothSpan, EveryTouchedSegmentFairsTheWholeRing) {
    auto c = fair_polygon(16, 30, 3);
    const auto before = c;
    ASSERT_TRUE(edit::smooth_span(c, {{300, 300}}, 100, 0.5));
    EXPECT_TRUE(c.closed);
    EXPECT_NE(c, before);
    EXPECT_LT(fair::deviation(c.path(), before.path()), 10.0);
}

TEST(Simplify, CountsAndSelection) {
    auto dense = fair_polygon(200, 150, 0);
    auto lone = contour({move(10, 10)}, false);
    auto sq = test::square(500, 0, 100);
    auto l = layer_of({dense, lone, sq});
    const auto counts = edit::simplify_with(l, {}, false, 2);
    EXPECT_EQ(counts, (edit::SimplifyCounts{1, 1, 0}));
    ASSERT_EQ(l.contours.size(), 3u);
    // The simplified ring is within the limit and much leaner.
    const auto& ring = l.contours[0];
    EXPECT_LT(ring.nodes.size(), 40u);
    EXPECT_LE(fair::deviation(ring.path(), dense.path()), 1.5 * 2 + 1);
    // A selection of the square alone: already minimal.
    auto l2 = layer_of({dense, sq});
    EXPECT_EQ(edit::simplify_with(l2, {1}, false, 2), (edit::SimplifyCounts{0, 1, 0}));
    EXPECT_EQ(l2.contours[1], sq);
    EXPECT_EQ(l2.contours[0], dense);
    // Out-of-range indices choose nothing.
    EXPECT_EQ(edit::simplify_with(l2, {7}, false, 2), (edit::SimplifyCounts{}));
}

// An oval of four curves at the scale a stroke offset out of bounds leaves (2e18 units): its
// outline flattened to a tenth of a unit would hold about 10^5 points a curve, so it is refused
// at once and left as it is, while the ordinary contours of the same layer are simplified.
TEST(Simplify, ContoursAboveThePointBoundAreRefusedAndLeftAsTheyAre) {
    using test::curve;
    using test::off;
    using test::on;
    const double r = 1e18;
    const double k = 0.5523 * r;
    const auto oval = [&](double scale) {
        const double s = scale, q = k * scale / r;
        return test::contour({curve(s, 0), off(s, q), off(q, s), curve(0, s), off(-q, s), off(-s, q), curve(-s, 0),
                              off(-s, -q), off(-q, -s), curve(0, -s), off(q, -s), off(s, -q)});
    };
    const auto huge = oval(r);
    auto dense = fair_polygon(200, 150, 0);
    auto l = layer_of({huge, dense, huge});
    const auto counts = edit::simplify_with(l, {}, false, 2);
    EXPECT_EQ(counts, (edit::SimplifyCounts{1, 0, 0, 2}));
    // Left as they were, but for the direction and place in the layer that the correction at
    // the end gives them.
    const auto points = [](const model::Contour& c) {
        std::multiset<std::pair<double, double>> out;
        for (const auto& n : c.nodes) out.emplace(n.x, n.y);
        return out;
    };
    ASSERT_EQ(l.contours.size(), 3u);
    std::size_t kept = 0;
    for (const auto& c : l.contours) {
        if (points(c) == points(huge)) ++kept;
        else EXPECT_LT(c.nodes.size(), 40u);
    }
    EXPECT_EQ(kept, 2u);
    // The same oval at a glyph's scale is within the bound.
    auto small = layer_of({oval(300)});
    EXPECT_EQ(edit::simplify_with(small, {}, false, 2).refused, 0u);
}

// Straight contours flatten to a point a corner whatever their size, but their fairing samples
// them every half unit: one of the stamps a brush leaves at 10^18 units would be fitted from
// two million samples for minutes. Such a contour is refused before its fairing, counted with
// the contours above the point bound, and refit_run gives none for it.
TEST(Simplify, ContoursAboveTheSampleBoundAreRefusedBeforeTheirFairing) {
    const auto rect = [](double w, double h) { return contour({on(0, 0), on(w, 0), on(w, h), on(0, h)}); };
    struct Case {
        const char* name;
        model::Contour contour;
        bool refused;
    };
    const Case cases[] = {
        {"a square of 10^18 units", rect(1e18, 1e18), true},
        {"a stamp 2·10^18 units long and 20 wide", rect(2e18, 20), true},
        {"a square of 150,000 units", rect(150000, 150000), true},
        {"a square of 32,767 units", rect(32767, 32767), false},
        {"a glyph's square", rect(600, 700), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = layer_of({c.contour});
        EXPECT_EQ(edit::simplify_with(l, {}, true, 3).refused, c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(l.contours.front().nodes, c.contour.nodes);
            EXPECT_FALSE(fair::refit_run(edit::to_knots(c.contour), true, 0, 4, 0, 2.4, 40));
            EXPECT_FALSE(fair::within_fit_samples(edit::to_knots(c.contour), true, 0, 2.4));
        } else {
            EXPECT_TRUE(fair::within_fit_samples(edit::to_knots(c.contour), true, 0, 2.4));
        }
    }
}

TEST(Simplify, LineOnlyContourTakesCurvesAndDirectionsAreCorrectedOnlyOnChange) {
    // A clockwise 24-gon of line nodes: replaced by curves, and turned counter-clockwise.
    auto poly = fair_polygon(24, 200);
    poly.reverse();
    ASSERT_LT(poly.area(), 0);
    auto l = layer_of({poly});
    EXPECT_EQ(edit::simplify_with(l, {}, false, 10), (edit::SimplifyCounts{1, 0, 0}));
    const auto& c = l.contours[0];
    EXPECT_LT(fair_on_curve(c), 24u);
    EXPECT_GT(c.area(), 0);
    // A clockwise square that cannot get leaner is left clockwise.
    auto sq = test::square(0, 0, 100);
    sq.reverse();
    auto l2 = layer_of({sq});
    const auto before = l2;
    EXPECT_EQ(edit::simplify_with(l2, {}, false, 2), (edit::SimplifyCounts{0, 1, 0}));
    EXPECT_EQ(l2, before);
}

TEST(Simplify, BrokenContoursAreLeftAlone) {
    // A node that is not a number, or so far out that lengths overflow: no candidate comes
    // out, and the contour stays as it was.
    for (double x : {std::nan(""), std::numeric_limits<double>::infinity(), 1e308}) {
        auto c = test::square(0, 0, 100);
        c.nodes[2].x = x;
        auto l = layer_of({c});
        const auto counts = edit::simplify_with(l, {}, false, 2);
        EXPECT_EQ(counts.skipped + counts.unchanged, 1u) << x;
        EXPECT_EQ(counts.simplified, 0u) << x;
        EXPECT_EQ(l.contours[0].nodes.size(), 4u) << x;
    }
}

TEST(Simplify, RealGlyphsStayCloseAndGetNoHeavier) {
    const auto file = test::corpus_dir() / "source-sans" / "SourceSans3-Regular.otf";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus font missing";
    for (char32_t ch : {U'a', U'e', U'g', U'S', U'&', U'@'}) {
        const auto cs = test::glyph_contours(file, ch);
        ASSERT_TRUE(cs);
        model::Layer l;
        l.contours = *cs;
        const auto before = l;
        for (double tol : {2.0, 6.0}) {
            l = before;
            const auto counts = edit::simplify_with(l, {}, false, tol);
            EXPECT_EQ(counts.simplified + counts.unchanged + counts.skipped, before.contours.size());
            ASSERT_EQ(l.contours.size(), before.contours.size());
            std::size_t nodes_before = 0, nodes_after = 0;
            for (const auto& c : before.contours) nodes_before += c.nodes.size();
            for (const auto& c : l.contours) nodes_after += c.nodes.size();
            EXPECT_LE(nodes_after, nodes_before) << char(ch) << " " << tol;
            // Each contour of the result lies within the limit of one of the originals.
            for (const auto& c : l.contours) {
                double best = std::numeric_limits<double>::infinity();
                for (const auto& o : before.contours) best = std::min(best, fair::deviation(c.path(), o.path()));
                EXPECT_LE(best, 1.5 * tol + 1.0) << char(ch) << " " << tol;
            }
        }
    }
}

}  // namespace
}  // namespace quillery
