// Fitting traced points, the guarded simplification, handle fitting and the reductions of runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/edit/edit.h"
#include "core/model_test_util.h"
#include "core/scan/scan.h"
#include "support/outline_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using edit::NodeSelection;
using geom::Point;
using model::NodeKind;
using test::contour;
using test::curve;
using test::layer_of;
using test::move;
using test::off;
using test::on;

std::size_t on_curve(const model::Contour& c) {
    std::size_t n = 0;
    for (const auto& node : c.nodes) n += model::is_on_curve(node.kind) ? 1 : 0;
    return n;
}

bool edit_fit_whole_units(const model::Contour& c) {
    for (const auto& n : c.nodes) {
        if (n.x != std::round(n.x) || n.y != std::round(n.y)) return false;
    }
    return true;
}

// Largest distance from the points to the contour's outline.
double farthest(const std::vector<Point>& pts, const model::Contour& c) {
    const auto segs = geom::segments(c.path());
    double worst = 0.0;
    for (const Point p : pts) {
        double best = std::numeric_limits<double>::infinity();
        for (const auto& s : segs) best = std::min(best, geom::nearest(s, p, 1e-6).distance_sq);
        worst = std::max(worst, std::sqrt(best));
    }
    return worst;
}

std::vector<Point> circle_trace(double r, int n, double wobble = 0.0) {
    std::vector<Point> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        const double rr = r + wobble * std::sin(7.0 * a);
        out.push_back({300 + rr * std::cos(a), 300 + rr * std::sin(a)});
    }
    return out;
}

// Points every `step` units along the polyline through `corners`.
std::vector<Point> sampled(const std::vector<Point>& corners, double step) {
    std::vector<Point> out;
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        const double len = geom::distance(corners[i], corners[i + 1]);
        const int n = std::max(1, int(len / step));
        for (int k = 0; k < n; ++k) out.push_back(geom::lerp(corners[i], corners[i + 1], double(k) / n));
    }
    out.push_back(corners.back());
    return out;
}

// Unit directions into and out of on-curve node i of an open or closed contour (handles first).
std::pair<Point, Point> directions(const model::Contour& c, std::size_t i) {
    const std::size_t n = c.nodes.size();
    const Point p = c.nodes[i].pos();
    const Point before = c.nodes[(i + n - 1) % n].pos();
    const Point after = c.nodes[(i + 1) % n].pos();
    auto unit = [](Point v) { return v * (1.0 / geom::length(v)); };
    return {unit(p - before), unit(after - p)};
}

TEST(FitTrace, TooLittleGivesNothing) {
    EXPECT_FALSE(edit::fit_trace({}, false, false, 2));
    EXPECT_FALSE(edit::fit_trace({{5, 5}}, false, false, 2));
    // A closed trace whose reduction keeps only 2 points.
    EXPECT_FALSE(edit::fit_trace({{0, 0}, {100, 0}, {0, 0.1}, {0, 0}}, true, true, 2));
    EXPECT_FALSE(edit::fit_trace({{0, 0}, {100, 0}}, true, false, 2));
    // Two points closer than the merge distance end as one node.
    EXPECT_FALSE(edit::fit_trace({{0, 0}, {1, 1}}, false, false, 2));
}

TEST(FitTrace, TwoPointsGiveOneStraightSegmentOnWholeUnits) {
    const auto c = edit::fit_trace({{0.4, 0.6}, {100.5, -2.5}}, false, false, 2.5);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->closed);
    ASSERT_EQ(c->nodes.size(), 2u);
    EXPECT_EQ(c->nodes[0].pos(), (Point{0, 1}));
    EXPECT_EQ(c->nodes[1].pos(), (Point{101, -3}));
    EXPECT_EQ(c->nodes[1].kind, NodeKind::Line);
    EXPECT_FALSE(c->ink);
}

TEST(FitTrace, ClosingPointsDroppedUnlessCurvesAreKept) {
    // A square traced back toward its start: the last two points lie within 12 of it.
    const std::vector<Point> trace = sampled({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 10}, {5, 5}}, 4);
    const auto plain = edit::fit_trace(trace, true, false, 2);
    ASSERT_TRUE(plain);
    EXPECT_EQ(on_curve(*plain), 4u);
    EXPECT_TRUE(edit_fit_whole_units(*plain));
    const auto keep = edit::fit_trace(trace, true, true, 2);
    ASSERT_TRUE(keep);
    EXPECT_GT(on_curve(*keep), 4u);
}

TEST(FitTrace, ToleranceBelowHalfActsAsHalf) {
    const auto trace = circle_trace(200, 300, 3);
    const auto half = edit::fit_trace(trace, true, false, 0.5);
    ASSERT_TRUE(half);
    for (double t : {0.1, 0.0, -4.0, std::nan("")}) {
        const auto c = edit::fit_trace(trace, true, false, t);
        ASSERT_TRUE(c) << t;
        EXPECT_EQ(*c, *half) << t;
    }
}

TEST(FitTrace, CircleFitsWithinToleranceAndStartsOnCurve) {
    for (double tol : {1.0, 2.5, 8.0}) {
        const auto trace = circle_trace(200, 400, 1.5);
        const auto c = edit::fit_trace(trace, true, false, tol);
        ASSERT_TRUE(c) << tol;
        EXPECT_TRUE(c->closed);
        EXPECT_TRUE(model::is_on_curve(c->nodes[0].kind)) << tol;
        EXPECT_LT(c->nodes.size(), trace.size() / 10) << tol;
        // The reduction and the fit each stay within the tolerance; rounding adds under a unit.
        EXPECT_LE(farthest(trace, *c), 1.5 * tol + 1.0) << tol;
        // A closed trace with no sharp turn keeps no corner.
        for (std::size_t i = 0; i < c->nodes.size(); ++i) {
            if (!model::is_on_curve(c->nodes[i].kind)) continue;
            const auto [din, dout] = directions(*c, i);
            EXPECT_GT(geom::dot(din, dout), std::cos(31.0 * std::numbers::pi / 180.0)) << tol << " node " << i;
        }
    }
}

TEST(FitTrace, SharpTurnsStayCornersGentleJoinsBecomeSmooth) {
    // A V: a 90° turn at its tip.
    const auto v = edit::fit_trace(sampled({{0, 0}, {100, 100}, {200, 0}}, 2), false, false, 2);
    ASSERT_TRUE(v);
    bool tip = false;
    for (const auto& n : v->nodes) {
        if (n.pos() == Point{100, 100}) {
            tip = true;
            EXPECT_FALSE(n.smooth);
        }
    }
    EXPECT_TRUE(tip);
    // A hairpin (a turn of about 174°) is a corner too, although its cross product is small
    // beside its dot product.
    const auto pin = edit::fit_trace(sampled({{0, 0}, {200, 0}, {0, 20}}, 2), false, false, 2);
    ASSERT_TRUE(pin);
    bool turn = false;
    for (const auto& n : pin->nodes) {
        if (n.pos() == Point{200, 0}) {
            turn = true;
            EXPECT_FALSE(n.smooth);
        }
    }
    EXPECT_TRUE(turn);
    EXPECT_LE(farthest(sampled({{0, 0}, {200, 0}, {0, 20}}, 2), *pin), 3.0);
    // An S-curve with a bump: no interior knot bends by less than 30° and stays a corner.
    std::vector<Point> s;
    for (int i = 0; i <= 400; ++i) s.push_back({double(i), 80.0 * std::sin(i * std::numbers::pi / 200.0)});
    for (int i = 1; i <= 100; ++i) s.push_back({400.0 + i, 0.2 * i});
    const auto c = edit::fit_trace(s, false, false, 1);
    ASSERT_TRUE(c);
    EXPECT_LE(farthest(s, *c), 2.5);
    for (std::size_t i = 1; i + 1 < c->nodes.size(); ++i) {
        if (!model::is_on_curve(c->nodes[i].kind)) continue;
        const auto [din, dout] = directions(*c, i);
        if (geom::dot(din, dout) > std::cos(29.0 * std::numbers::pi / 180.0)) {
            EXPECT_TRUE(c->nodes[i].smooth) << i;
        }
    }
}

TEST(FitTrace, KeptCurvesComeBackWhereTheFitDrewALine) {
    // A shallow arc, 8 units high over 200: at tolerance 20 the kernel draws it straight.
    std::vector<Point> arc;
    for (int i = 0; i <= 200; i += 2) arc.push_back({double(i), 8.0 * std::sin(i * std::numbers::pi / 200.0)});
    const auto plain = edit::fit_trace(arc, false, false, 20);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->nodes.size(), 2u);
    const auto kept = edit::fit_trace(arc, false, true, 20);
    ASSERT_TRUE(kept);
    ASSERT_EQ(on_curve(*kept), 2u);
    ASSERT_EQ(kept->nodes.size(), 4u);
    EXPECT_EQ(kept->nodes[1].kind, NodeKind::Off);
    EXPECT_TRUE(edit_fit_whole_units(*kept));
    // The reduction strays up to a unit, the fit and the rounding add a little.
    EXPECT_LE(farthest(arc, *kept), 2.5);
    // Points within a unit of the chord leave the segment straight.
    std::vector<Point> flat;
    for (int i = 0; i <= 200; i += 2) flat.push_back({double(i), 0.9 * std::sin(i * std::numbers::pi / 200.0)});
    const auto straight = edit::fit_trace(flat, false, true, 20);
    ASSERT_TRUE(straight);
    EXPECT_EQ(straight->nodes.size(), 2u);
}

TEST(FitTrace, FailureOfTheKernelIsCountedAndGivesNothing) {
    // A non-finite point makes the kernel refuse at both levels.
    const auto before = edit::SIMPLIFY_FAILURES;
    geom::BezPath bad;
    bad.move_to({0, 0});
    bad.line_to({std::nan(""), 5});
    bad.line_to({10, 10});
    EXPECT_FALSE(edit::safe_simplify(bad, 1.0, 0.6));
    EXPECT_EQ(edit::SIMPLIFY_FAILURES, before + 1);
    EXPECT_FALSE(edit::SWEEP_GUARD);
    EXPECT_FALSE(edit::fit_trace({{std::nan(""), 0}, {50, 5}, {100, 0}}, false, false, 2));
    EXPECT_EQ(edit::SIMPLIFY_FAILURES, before + 2);
    // A success counts nothing and puts the guard back as it was.
    edit::SWEEP_GUARD = true;
    geom::BezPath ok;
    ok.move_to({0, 0});
    ok.line_to({10, 0});
    EXPECT_TRUE(edit::safe_simplify(ok, 1.0, 0.6));
    EXPECT_TRUE(edit::SWEEP_GUARD);
    edit::SWEEP_GUARD = false;
    EXPECT_EQ(edit::SIMPLIFY_FAILURES, before + 2);
}

// One curved segment from (0, 0) to (100, 100) whose handle lines meet at (100, 0).
model::Contour corner_curve(Point h1, Point h2) {
    return contour({move(0, 0), off(h1.x, h1.y), off(h2.x, h2.y), curve(100, 100)}, false);
}

TEST(FitCurves, HandlesTowardTheMeetingPoint) {
    struct Row {
        const char* name;
        Point h1, h2;
        double ratio;
        std::size_t count;
        Point want1, want2;
    };
    const std::vector<Row> rows = {
        {"ratio 1 meets", {10, 0}, {100, 90}, 1.0, 1, {100, 0}, {100, 0}},
        {"ratio 0.25", {10, 0}, {100, 90}, 0.25, 1, {25, 0}, {100, 75}},
        {"rounded", {10, 0}, {100, 90}, 0.333, 1, {33, 0}, {100, 67}},
        {"parallel handles", {10, 0}, {90, 100}, 1.0, 0, {10, 0}, {90, 100}},
        {"pointing away", {-10, 0}, {100, 110}, 1.0, 0, {-10, 0}, {100, 110}},
        {"zero handle", {0, 0}, {100, 90}, 1.0, 0, {0, 0}, {100, 90}},
    };
    for (const auto& r : rows) {
        auto l = layer_of({corner_curve(r.h1, r.h2)});
        EXPECT_EQ(edit::fit_curves(l, {}, r.ratio), r.count) << r.name;
        EXPECT_EQ(l.contours[0].nodes[1].pos(), r.want1) << r.name;
        EXPECT_EQ(l.contours[0].nodes[2].pos(), r.want2) << r.name;
    }
}

TEST(FitCurves, SelectionAndUntouchedContours) {
    // Two closed contours; the second one's segments are all straight.
    auto drop = contour({on(0, 0), off(50.3, 0), off(100, 50), curve(100, 100), off(50, 100), off(0, 50)});
    drop.nodes[3].kind = NodeKind::Curve;
    drop.nodes[0].kind = NodeKind::Curve;
    auto sq = test::square(200.5, 0, 100);
    sq.nodes[1].smooth = true;
    auto l = layer_of({drop, sq});
    const auto before = l;
    // Selecting nothing of the first contour's knots (only a handle) touches nothing.
    EXPECT_EQ(edit::fit_curves(l, {{0, 1}}, 1.0), 0u);
    EXPECT_EQ(l, before);
    // Selecting knot 3 makes both of its segments eligible.
    EXPECT_EQ(edit::fit_curves(l, {{0, 3}}, 1.0), 2u);
    EXPECT_EQ(l.contours[0].nodes[1].pos(), (Point{100, 0}));
    EXPECT_EQ(l.contours[0].nodes[4].pos(), (Point{0, 100}));
    // The contour with nothing reshaped keeps its half units and flags.
    EXPECT_EQ(l.contours[1], sq);
    // An empty selection takes every eligible segment of the layer.
    auto all = before;
    EXPECT_EQ(edit::fit_curves(all, {}, 1.0), 2u);
    EXPECT_EQ(all.contours[1], sq);
}

TEST(ScanReduce, RunsAndRings) {
    EXPECT_TRUE(scan::simplify_ring({}, 1).empty());
    const std::vector<Point> tri = {{0, 0}, {1, 0}, {0, 1}};
    EXPECT_EQ(scan::simplify_ring(tri, 5), tri);
    // A square ring with points along its sides keeps its four corners, from the first point.
    const std::vector<Point> ring = {{0, 0}, {50, 0}, {100, 0}, {100, 50}, {100, 100}, {50, 100}, {0, 100}, {0, 50}};
    EXPECT_EQ(scan::simplify_ring(ring, 1), (std::vector<Point>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    // Rotated to start mid-side, that point stays first.
    const std::vector<Point> mid = {{50, 0}, {100, 0}, {100, 50}, {100, 100}, {50, 100}, {0, 100}, {0, 50}, {0, 0}};
    EXPECT_EQ(scan::simplify_ring(mid, 1), (std::vector<Point>{{50, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}));
    // An open run keeps its ends and the points farther than the tolerance.
    EXPECT_EQ(scan::simplify_polyline({{0, 0}, {50, 0.5}, {100, 0}, {100, 100}}, 1),
              (std::vector<Point>{{0, 0}, {100, 0}, {100, 100}}));
    EXPECT_EQ(scan::simplify_polyline({{0, 0}, {50, 1.5}, {100, 0}}, 1),
              (std::vector<Point>{{0, 0}, {50, 1.5}, {100, 0}}));
    // A run that comes back onto its start is measured from the start.
    EXPECT_EQ(scan::simplify_polyline({{0, 0}, {40, 0}, {0, 0}}, 1), (std::vector<Point>{{0, 0}, {40, 0}, {0, 0}}));
    EXPECT_EQ(scan::simplify_polyline({{3, 3}}, 1), (std::vector<Point>{{3, 3}}));
}

TEST(FitTrace, RealGlyphOutlinesRefit) {
    const auto file = test::corpus_dir() / "source-sans" / "SourceSans3-Regular.otf";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus font missing";
    for (char32_t ch : {U'a', U'g', U'S', U'&'}) {
        const auto cs = test::glyph_contours(file, ch);
        ASSERT_TRUE(cs);
        for (const auto& c : *cs) {
            const auto flat = geom::flatten(c.path(), 0.5);
            std::vector<Point> pts;
            for (const auto& el : flat.elements) {
                if (el.kind != geom::PathEl::Kind::ClosePath) pts.push_back(el.p[0]);
            }
            const auto fitted = edit::fit_trace(pts, true, false, 2);
            ASSERT_TRUE(fitted) << char(ch);
            EXPECT_TRUE(model::is_on_curve(fitted->nodes[0].kind));
            // Closing points near the start are dropped, so the tail of the outline may be cut short.
            EXPECT_LE(farthest(pts, *fitted), 14.0) << char(ch);
        }
    }
}

}  // namespace
}  // namespace quillery
