// The geometry kernel checked against independent answers: closed forms where they exist,
// dense sampling of the curves otherwise.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "core/geom/geom.h"
#include "support/shape_support.h"

namespace quillery::geom {
namespace {

using test::circle;
using test::concat;
using test::KAPPA;
using test::rect;

constexpr double GeomPI = std::numbers::pi;
// Area of the polygon through dense samples of every segment: an estimate that shares no code
// with the exact area.
double sampled_area(const BezPath& path, int per_segment = 4000) {
    // Shoelace sum: each chord adds half the cross product of its ends, so counter-clockwise loops
    // count positive and clockwise ones negative. No chord is added between the end of an open
    // subpath and its start.
    double sum = 0;
    for (const PathSeg& s : segments(path))
        for (int i = 0; i < per_segment; ++i)
            sum += 0.5 * cross(eval(s, double(i) / per_segment), eval(s, double(i + 1) / per_segment));
    return sum;
}

// Grows an empty box by n + 1 points of the curve, both ends included. Since the samples lie on
// the curve, the result can fall short of the true box but exceeds it by rounding at most.
Rect sampled_bbox(const PathSeg& s, int n = 20000) {
    Rect r;
    for (int i = 0; i <= n; ++i) r = r.union_point(eval(s, double(i) / n));
    return r;
}

// Sums chords between t0 and t1. A chord is never longer than its arc, so the estimate approaches
// the true length from below, and callers need a small allowance on top of the accuracy they test.
double sampled_length(const PathSeg& s, double t0 = 0, double t1 = 1, int n = 200000) {
    double len = 0;
    Point prev = eval(s, t0);
    for (int i = 1; i <= n; ++i) {
        Point q = eval(s, t0 + (t1 - t0) * i / n);
        len += distance(prev, q);
        prev = q;
    }
    return len;
}

// Returns count random curves followed by five fixed awkward ones, so callers get count + 5. The
// seed makes a run repeatable, and the braces in the loop fix the order of the draws from left to
// right.
std::vector<CubicBez> random_cubics(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-500, 500);
    std::vector<CubicBez> out;
    for (int i = 0; i < count; ++i) out.push_back({{u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}});
    // Shapes that trouble naive code: a cusp, a loop, a line as a cubic, a point, coincident handles.
    out.push_back({{0, 0}, {100, 100}, {0, 100}, {100, 0}});
    out.push_back({{0, 0}, {200, 100}, {-100, 100}, {100, 0}});
    out.push_back({{0, 0}, {10, 10}, {20, 20}, {30, 30}});
    out.push_back({{5, 5}, {5, 5}, {5, 5}, {5, 5}});
    // Each handle sits on its own end point, so the derivative is zero at t = 0 and t = 1,
    // although the curve itself has length.
    out.push_back({{0, 0}, {0, 0}, {100, 50}, {100, 50}});
    return out;
}

TEST(GeomArea, KnownShapes) {
    // The cubic circle does not have area π r² exactly, so the sampled value serves as the
    // reference for the circle rows below. With 16000 chords around the circle the relative
    // sampling error is about (2π / 16000)² / 6, or 2.6e-8, far under the 1e-6 those rows allow.
    double circle_area = sampled_area(circle({0, 0}, 100));
    EXPECT_NEAR(circle_area, GeomPI * 100 * 100, GeomPI * 100 * 100 * 3e-4);  // the cubic circle is close to π r²
    struct Row {
        const char* name;
        BezPath path;
        double area;
    } rows[] = {
        {"square ccw", rect(0, 0, 100, 100), 10000},
        {"square cw", rect(0, 0, 100, 100, false), -10000},
        {"square with hole", concat(rect(0, 0, 100, 100), rect(25, 25, 75, 75, false)), 10000 - 2500},
        {"circle", circle({0, 0}, 100), circle_area},
        {"circle off origin, cw", circle({300, -40}, 100, false), -circle_area},
        {"ellipse", transform(circle({0, 0}, 100), Affine::scale(2, 0.5)), circle_area},
        {"empty", BezPath{}, 0},
        // An open subpath is not closed: its value is the sum over its own segments alone.
        {"open L shape", [] {
             // The first segment runs along the x axis and adds 0; the second adds (10 · 10 - 0 ·
             // 10) / 2 = 50. The missing closing line would pass through the origin and add
             // nothing.
             BezPath p;
             p.move_to({0, 0});
             p.line_to({10, 0});
             p.line_to({10, 10});
             return p;
         }(), 50},
        {"open L shape moved", [] {
             // The same shape moved by 5 gives 15 · 10 / 2 = 75, because the value of an open path
             // depends on where the origin is. Here a closing line would have added (15 · 0 - 10 ·
             // 5) / 2 = -25 and brought it back to 50.
             BezPath p;
             p.move_to({5, 0});
             p.line_to({15, 0});
             p.line_to({15, 10});
             return p;
         }(), 75},
    };
    // The relative part scales with the area, to 0.01 for the square; the absolute part keeps the
    // limit above zero for the empty path.
    for (const Row& row : rows) EXPECT_NEAR(signed_area(row.path), row.area, 1e-6 * std::fabs(row.area) + 1e-9) << row.name;
}

TEST(GeomArea, QuadraticAndCubicFormsAgree) {
    for (const CubicBez& c : random_cubics(50, 7)) {
        // Raising a quadratic to a cubic leaves the curve unchanged, so both area formulas must
        // give the same value up to rounding.
        QuadBez q{c.p0, c.p1, c.p3};
        EXPECT_NEAR(signed_area(PathSeg(q)), signed_area(PathSeg(PathSeg(q).to_cubic())), 1e-6);
        BezPath closed;
        closed.move_to(c.p0);
        closed.curve_to(c.p1, c.p2, c.p3);
        closed.close_path();
        // The chord error falls with the square of the sample count, so 20000 samples are 25 times
        // closer than the default 4000. That matters here because the limit is absolute whatever
        // the size of the curve.
        EXPECT_NEAR(signed_area(closed), sampled_area(closed, 20000), 1e-2);
    }
}

TEST(GeomBbox, ExactThroughExtrema) {
    for (const CubicBez& c : random_cubics(200, 11)) {
        Rect exact = bbox(c), sampled = sampled_bbox(c);
        // The sampled box lies inside the exact one and comes within the sampling error of it.
        EXPECT_LE(exact.x0, sampled.x0 + 1e-9);
        EXPECT_GE(exact.x1, sampled.x1 - 1e-9);
        EXPECT_LE(exact.y0, sampled.y0 + 1e-9);
        EXPECT_GE(exact.y1, sampled.y1 - 1e-9);
        // An interior extremum lies at most 2.5e-5 in t from a sample. With coordinates within
        // ±500 the second derivative is at most 6 · 2000 = 12000, so the sampled box misses by
        // about 12000 · (2.5e-5)² / 2 = 4e-6, far below the limit.
        EXPECT_NEAR(exact.x0, sampled.x0, 1e-3);
        EXPECT_NEAR(exact.x1, sampled.x1, 1e-3);
        EXPECT_NEAR(exact.y0, sampled.y0, 1e-3);
        EXPECT_NEAR(exact.y1, sampled.y1, 1e-3);
        EXPECT_EQ(bbox(PathSeg(c)), exact);
    }
    // A circle turned by 30°: its box comes from interior extrema, not from the end points.
    Rect r = bbox(transform(circle({0, 0}, 100), Affine::rotate(GeomPI / 6)));
    Rect s;
    for (const PathSeg& seg : segments(transform(circle({0, 0}, 100), Affine::rotate(GeomPI / 6)))) s = s.union_with(sampled_bbox(seg));
    EXPECT_NEAR(r.x0, s.x0, 1e-6);
    EXPECT_NEAR(r.y1, s.y1, 1e-6);
    EXPECT_GT(r.x1, 100.0);  // the cubic circle bulges slightly past the true one between its nodes
    EXPECT_TRUE(bbox(BezPath{}).is_empty());
    // A lone MoveTo has no segments, yet its box is the point itself with zero size, which is
    // distinct from the empty box of an empty path.
    BezPath dot;
    dot.move_to({3, 4});
    EXPECT_EQ(bbox(dot), (Rect{3, 4, 3, 4}));
}

TEST(GeomExtrema, SortedInsideAndStationary) {
    for (const CubicBez& c : random_cubics(200, 5)) {
        Extrema e = extrema(c);
        for (int i = 0; i < e.count; ++i) {
            EXPECT_GT(e.t[i], 0.0);
            EXPECT_LT(e.t[i], 1.0);
            // The order is strict, so a parameter at which both axes turn is listed once. The cusp
            // from random_cubics is such a case: x' is proportional to (1 - 2t)² and y' to 1 - 2t,
            // and both vanish at 0.5.
            if (i > 0) {
                EXPECT_LT(e.t[i - 1], e.t[i]);
            }
            // An extremum belongs to one axis, so only the smaller derivative component has to
            // vanish. The limit follows the length of the control polygon, and the added 1e-12
            // keeps it positive when all control points coincide.
            Vec2 d = deriv(c, e.t[i]);
            double scale = length(c.p1 - c.p0) + length(c.p2 - c.p1) + length(c.p3 - c.p2);
            EXPECT_LT(std::fmin(std::fabs(d.x), std::fabs(d.y)), 1e-9 * scale + 1e-12);
        }
    }
    // Here x' is 600 t (1 - t), zero only at the ends, which do not count as extrema; y' is 300 (1
    // - 2t), zero at 0.5. One parameter remains.
    Extrema e = extrema(CubicBez{{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    ASSERT_EQ(e.count, 1);
    EXPECT_DOUBLE_EQ(e.t[0], 0.5);
    EXPECT_EQ(extrema(PathSeg(Line{{0, 0}, {5, 5}})).count, 0);
}

TEST(GeomSplit, PiecesTraceTheSameCurve) {
    for (const CubicBez& c : random_cubics(50, 3)) {
        // The outer ends and the shared joint are compared exactly, not within a tolerance: a
        // rounding gap at the joint would break a path rebuilt from the pieces.
        auto [l, r] = split(c, 0.3);
        EXPECT_EQ(l.p0, c.p0);
        EXPECT_EQ(r.p3, c.p3);
        EXPECT_EQ(l.p3, r.p0);
        CubicBez mid = subsegment(c, 0.2, 0.7);
        // Giving the larger parameter first yields the same stretch run backwards, which is why it
        // is evaluated at 1 - u below. At u = 0.25 both pieces must land on c at 0.2 + 0.5 · 0.25
        // = 0.325.
        CubicBez back = subsegment(c, 0.7, 0.2);
        for (double u : {0.0, 0.25, 0.5, 1.0}) {
            Point a = eval(l, u), b = eval(c, 0.3 * u);
            EXPECT_NEAR(a.x, b.x, 1e-9);
            EXPECT_NEAR(a.y, b.y, 1e-9);
            Point m = eval(mid, u), n = eval(c, 0.2 + 0.5 * u), k = eval(back, 1 - u);
            EXPECT_NEAR(m.x, n.x, 1e-9);
            EXPECT_NEAR(m.y, n.y, 1e-9);
            EXPECT_NEAR(k.x, n.x, 1e-9);
            EXPECT_NEAR(k.y, n.y, 1e-9);
        }
        CubicBez whole = subsegment(c, 0, 1);
        EXPECT_EQ(whole.p0, c.p0);
        EXPECT_EQ(whole.p3, c.p3);
        QuadBez q{c.p0, c.p1, c.p2};
        // A piece of a quadratic stays a quadratic. Its middle lies at 0.1 + 0.5 · 0.5 = 0.35 on
        // the whole curve.
        PathSeg qs = subsegment(PathSeg(q), 0.1, 0.6);
        ASSERT_EQ(qs.kind, PathSeg::Kind::Quad);
        Point a = eval(qs, 0.5), b = eval(PathSeg(q), 0.35);
        EXPECT_NEAR(a.x, b.x, 1e-9);
        EXPECT_NEAR(a.y, b.y, 1e-9);
    }
}

TEST(GeomNearest, MatchesDenseSampling) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(-600, 600);
    for (const CubicBez& c : random_cubics(100, 9)) {
        for (int k = 0; k < 5; ++k) {
            Point p{u(rng), u(rng)};
            Nearest n = nearest(c, p, 1e-9);
            double best = 1e300;
            for (int i = 0; i <= 20000; ++i) best = std::fmin(best, length_sq(eval(c, i / 20000.0) - p));
            // Any sample is an upper bound on the smallest distance, so the result may not exceed
            // the best one. The next two lines cover the other direction: the distance may not be
            // too small, and it must belong to the t that is returned with it.
            EXPECT_LE(n.distance_sq, best + 1e-9);
            EXPECT_NEAR(std::sqrt(n.distance_sq), std::sqrt(best), 1e-3);
            EXPECT_NEAR(n.distance_sq, length_sq(eval(c, n.t) - p), 1e-6);
            // Quadratics go through the same route.
            QuadBez q{c.p0, c.p1, c.p3};
            Nearest nq = nearest(PathSeg(q), p, 1e-9);
            double bq = 1e300;
            for (int i = 0; i <= 20000; ++i) bq = std::fmin(bq, length_sq(eval(PathSeg(q), i / 20000.0) - p));
            EXPECT_LE(nq.distance_sq, bq + 1e-9);
        }
    }
    // A point on the curve, a point beyond an end, a line.
    CubicBez c{{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    EXPECT_NEAR(nearest(c, eval(c, 0.37), 1e-9).t, 0.37, 1e-7);
    // The closest point is the start of the curve, and the parameter must be exactly 0, not a
    // value slightly inside or outside the range.
    EXPECT_EQ(nearest(c, {-50, -50}, 1e-9).t, 0.0);
    Nearest nl = nearest(PathSeg(Line{{0, 0}, {10, 0}}), {4, 3}, 1e-9);
    EXPECT_DOUBLE_EQ(nl.t, 0.4);
    EXPECT_DOUBLE_EQ(nl.distance_sq, 9.0);
}

TEST(GeomArcLength, MatchesFineSamplingAndInverts) {
    // A quarter of the cubic circle: within 3e-4 of π r / 2.
    CubicBez quarter{{100, 0}, {100, 100 * KAPPA}, {100 * KAPPA, 100}, {0, 100}};
    EXPECT_NEAR(arc_length(quarter, 1e-9), GeomPI * 50, GeomPI * 50 * 3e-4);
    for (const CubicBez& c : random_cubics(60, 13)) {
        for (double accuracy : {1e-2, 1e-6}) {
            double len = arc_length(c, accuracy);
            // The accuracy asked for bounds the error of arc_length; the share of len allows for
            // the chords of sampled_length.
            EXPECT_NEAR(len, sampled_length(c), accuracy + 1e-6 * len) << accuracy;
        }
        double total = arc_length(c, 1e-9);
        for (double frac : {0.1, 0.5, 0.9}) {
            double t = inv_arc_length(c, total * frac, 1e-6);
            // The inverse is judged by measuring the piece from 0 to t, not by comparing t, since
            // t is poorly determined where the curve barely moves, and not at all for the curve
            // that is a single point.
            EXPECT_NEAR(arc_length(subsegment(c, 0, t), 1e-9), total * frac, 1e-5) << frac;
        }
        EXPECT_EQ(inv_arc_length(c, -1, 1e-6), 0.0);
        // Lengths outside the curve clamp to its ends. The added 1 puts the target past the end
        // even for the single point, whose total is 0.
        EXPECT_EQ(inv_arc_length(c, total * 2 + 1, 1e-6), 1.0);
    }
    // A line has a closed form, so even an accuracy as coarse as 1 must give exactly 5, and half
    // that length must give t = 0.5.
    EXPECT_DOUBLE_EQ(arc_length(PathSeg(Line{{0, 0}, {3, 4}}), 1), 5.0);
    EXPECT_DOUBLE_EQ(inv_arc_length(PathSeg(Line{{0, 0}, {3, 4}}), 2.5, 1), 0.5);
    EXPECT_NEAR(perimeter(rect(0, 0, 30, 40), 1e-9), 140, 1e-12);
    double per = perimeter(circle({0, 0}, 100), 1e-3);
    // The accuracy passed to perimeter covers the whole path: the four arcs together may be off by
    // 1e-3, not each of them.
    EXPECT_NEAR(per, 4 * arc_length(quarter, 1e-12), 1e-3);
    EXPECT_NEAR(per, 2 * GeomPI * 100, 2 * GeomPI * 100 * 3e-4);
}

// Largest distance from the true curve to the polyline that flattens it.
double flattening_error(const PathSeg& s, const BezPath& flat) {
    // Expects a polyline of MoveTo and LineTo elements only, whose first point is where each one
    // ends. With fewer than two points no chord is measured, best stays at 1e300, and the result
    // exceeds any tolerance in use.
    std::vector<Point> pts;
    for (const PathEl& el : flat.elements) pts.push_back(el.p[0]);
    double worst = 0;
    for (int i = 0; i <= 4000; ++i) {
        Point q = eval(s, i / 4000.0);
        double best = 1e300;
        for (size_t k = 0; k + 1 < pts.size(); ++k) best = std::fmin(best, nearest(PathSeg(Line{pts[k], pts[k + 1]}), q, 0).distance_sq);
        worst = std::fmax(worst, std::sqrt(best));
    }
    return worst;
}

TEST(GeomFlatten, WithinToleranceAndEndsExactly) {
    for (const CubicBez& c : random_cubics(30, 17)) {
        for (double tol : {1.0, 0.1, 0.02}) {
            BezPath p;
            p.move_to(c.p0);
            p.curve_to(c.p1, c.p2, c.p3);
            BezPath flat = flatten(p, tol);
            // Even the curve that is a single point must give a MoveTo and a LineTo. Stopping here
            // also keeps front and back from being called on an empty list.
            ASSERT_GE(flat.elements.size(), 2u);
            EXPECT_EQ(flat.elements.front(), PathEl::move_to(c.p0));
            EXPECT_EQ(flat.elements.back(), PathEl::line_to(c.p3));
            for (size_t i = 1; i < flat.elements.size(); ++i) EXPECT_EQ(flat.elements[i].kind, PathEl::Kind::LineTo);
            EXPECT_LE(flattening_error(PathSeg(c), flat), tol) << tol;
        }
    }
    BezPath mixed;
    mixed.move_to({0, 0});
    mixed.line_to({10, 0});
    mixed.quad_to({20, 10}, {10, 20});
    mixed.close_path();
    // Straight parts and the close pass through as they are; only the quadratic is replaced, and
    // its last LineTo must end exactly on the curve's end, just before the close.
    BezPath flat = flatten(mixed, 0.1);
    EXPECT_EQ(flat.elements[0], mixed.elements[0]);
    EXPECT_EQ(flat.elements[1], mixed.elements[1]);
    EXPECT_EQ(flat.elements.back(), PathEl::close_path());
    EXPECT_EQ(flat.elements[flat.elements.size() - 2], PathEl::line_to({10, 20}));
    EXPECT_TRUE(flatten(BezPath{}, 0.1).empty());
    // A tolerance that is not a positive number still gives a bounded polyline.
    BezPath curve;
    curve.move_to({0, 0});
    curve.curve_to({0, 100}, {100, 100}, {100, 0});
    // NaN fails every ordered comparison, so it can take a different branch from 0 and -1 and
    // needs its own run.
    for (double tol : {0.0, -1.0, std::nan("")}) {
        BezPath f = flatten(curve, tol);
        EXPECT_LE(f.elements.size(), 100002u);
        EXPECT_EQ(f.elements.back(), PathEl::line_to({100, 0}));
    }
}

TEST(GeomWinding, TableOfPoints) {
    // The outer square winds +1 and the clockwise inner one -1, so the hole sums to 0. In the
    // doubled path both squares wind +1 and their overlap sums to 2, which the non-zero rule fills
    // and the even-odd rule leaves out.
    BezPath holed = concat(rect(0, 0, 100, 100), rect(25, 25, 75, 75, false));
    BezPath doubled = concat(rect(0, 0, 100, 100), rect(50, 50, 150, 150));
    BezPath round = circle({0, 0}, 100);
    BezPath open;  // filled as if closed by a straight line
    open.move_to({0, 0});
    open.line_to({100, 0});
    open.line_to({100, 100});
    struct Row {
        const char* name;
        const BezPath* path;
        Point p;
        int winding;
    } rows[] = {
        {"solid part", &holed, {10, 10}, 1},
        {"hole", &holed, {50, 50}, 0},
        {"outside", &holed, {150, 50}, 0},
        {"ray through a vertex", &holed, {-10, 25}, 0},
        {"on the level of a corner, inside", &holed, {10, 25}, 1},
        {"overlap counts twice", &doubled, {75, 75}, 2},
        {"single cover", &doubled, {125, 125}, 1},
        {"circle centre", &round, {0, 0}, 1},
        {"circle near edge inside", &round, {99.9, 0.5}, 1},
        {"circle near edge outside", &round, {70.8, 70.8}, 0},
        {"at the level of the top tangent", &round, {0, 100}, 0},
        {"open subpath", &open, {90, 10}, 1},
        {"open subpath, beyond its chord", &open, {10, 90}, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(winding(*row.path, row.p), row.winding) << row.name;
        EXPECT_EQ(contains(*row.path, row.p, FillRule::NonZero), row.winding != 0) << row.name;
        EXPECT_EQ(contains(*row.path, row.p, FillRule::EvenOdd), (row.winding & 1) != 0) << row.name;
    }
    EXPECT_EQ(winding(circle({0, 0}, 100, false), {0, 0}), -1);
    // Every point of a grid across a cw/ccw pair of circles agrees with the distance test.
    BezPath ring = concat(circle({0, 0}, 100), circle({0, 0}, 50, false));
    // The steps reach 60 · 2.03 = 121.8 and 60 · 2.01 = 120.6, so the grid extends past the outer
    // circle on all sides.
    for (int i = -60; i <= 60; ++i) {
        for (int j = -60; j <= 60; ++j) {
            Point p{i * 2.03, j * 2.01};
            double r = length(p);
            // The outlines are cubic approximations, so close to either radius the distance test
            // and the real outline may disagree; those points are left out.
            if (std::fabs(r - 100) < 0.1 || std::fabs(r - 50) < 0.1) continue;
            EXPECT_EQ(winding(ring, p), (r < 100 && r > 50) ? 1 : 0) << p.x << "," << p.y;
        }
    }
}

TEST(GeomIntersectLine, BothParametersLandOnTheCrossing) {
    // An S curve crossed three times by a horizontal line.
    PathSeg s = CubicBez{{0, -10}, {100, 200}, {0, -200}, {100, 10}};
    auto hits = intersect_line(s, Line{{-10, 0.5}, {110, 0.5}});
    ASSERT_EQ(hits.size(), 3u);
    for (size_t i = 0; i < hits.size(); ++i) {
        Point a = eval(s, hits[i].segment_t), b = lerp(Point{-10, 0.5}, Point{110, 0.5}, hits[i].line_t);
        EXPECT_NEAR(a.x, b.x, 1e-9);
        EXPECT_NEAR(a.y, b.y, 1e-9);
        if (i > 0) {
            EXPECT_LT(hits[i - 1].segment_t, hits[i].segment_t);
        }
    }
    // On this curve x' is 300 (1 - 2t)², never negative, so the first hit by parameter is also the
    // leftmost. A line ending 1e-3 beyond it must report that hit alone: crossings past the end of
    // the line do not count.
    double first_x = eval(s, hits[0].segment_t).x;
    EXPECT_EQ(intersect_line(s, Line{{-10, 0.5}, {first_x + 1e-3, 0.5}}).size(), 1u);  // a short line segment
    auto ll = intersect_line(PathSeg(Line{{0, 0}, {10, 10}}), Line{{0, 10}, {10, 0}});
    ASSERT_EQ(ll.size(), 1u);
    EXPECT_DOUBLE_EQ(ll[0].segment_t, 0.5);
    EXPECT_DOUBLE_EQ(ll[0].line_t, 0.5);
    EXPECT_TRUE(intersect_line(PathSeg(Line{{0, 0}, {10, 0}}), Line{{0, 1}, {10, 1}}).empty());
    // A crossing exactly at the end of the curve.
    auto end = intersect_line(PathSeg(QuadBez{{0, 0}, {5, 10}, {10, 0}}), Line{{10, -5}, {10, 5}});
    ASSERT_EQ(end.size(), 1u);
    EXPECT_DOUBLE_EQ(end[0].segment_t, 1.0);
    EXPECT_DOUBLE_EQ(end[0].line_t, 0.5);
}

TEST(GeomPath, SegmentsTransformReverse) {
    BezPath p;
    p.line_to({5, 0});  // before any MoveTo: starts at the origin
    p.move_to({0, 0});
    p.line_to({10, 0});
    p.quad_to({10, 10}, {0, 10});
    p.close_path();
    p.move_to({20, 20});
    p.curve_to({30, 20}, {30, 30}, {20, 30});
    auto segs = segments(p);
    // The five are the line from the origin, the line to (10, 0), the quadratic, the closing line
    // and the cubic. A MoveTo adds no segment.
    ASSERT_EQ(segs.size(), 5u);
    EXPECT_EQ(segs[0], PathSeg(Line{{0, 0}, {5, 0}}));
    EXPECT_EQ(segs[3], PathSeg(Line{{0, 10}, {0, 0}}));  // the closing line
    EXPECT_EQ(segs[4].kind, PathSeg::Kind::Cubic);

    Affine m = Affine::translate(7, -3) * Affine::rotate(0.7) * Affine::scale(2, 3);
    BezPath shape = concat(circle({10, 20}, 30), rect(0, 0, 5, 5));
    // Rotation and translation keep the area, so the determinant is that of the scale, 2 · 3 = 6.
    // This needs closed loops: moving an open path would change its value.
    EXPECT_NEAR(signed_area(transform(shape, m)), signed_area(shape) * m.determinant(), 1e-7);
    // The determinant is 6, so the inverse exists and may be dereferenced. A scale by 0 on one
    // axis flattens the plane and has none, as tested below.
    Affine inv = *m.inverse();
    BezPath back = transform(transform(shape, m), inv);
    for (size_t i = 0; i < shape.elements.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(distance(back.elements[i].p[k], shape.elements[i].p[k]), 0, 1e-9);
    EXPECT_FALSE(Affine::scale(0, 1).inverse());

    EXPECT_NEAR(signed_area(reverse(shape)), -signed_area(shape), 1e-9);
    EXPECT_EQ(reverse(reverse(shape)), shape);
    BezPath open;
    open.move_to({0, 0});
    open.line_to({1, 0});
    open.curve_to({2, 0}, {2, 1}, {3, 1});
    // The old end becomes the MoveTo, the segments come in reverse order, each one ends where it
    // used to start, and the two handles of the cubic swap places.
    BezPath rev = reverse(open);
    ASSERT_EQ(rev.elements.size(), 3u);
    EXPECT_EQ(rev.elements[0], PathEl::move_to({3, 1}));
    EXPECT_EQ(rev.elements[1], PathEl::cubic_to({2, 1}, {2, 0}, {1, 0}));
    EXPECT_EQ(rev.elements[2], PathEl::line_to({0, 0}));
}

}  // namespace
// The grid may hand more boxes than hold a point, never fewer: every box grown by the margin
// that holds the point is handed, once, in index order; empty boxes never are. Boxes of every
// size (tiny, wide, degenerate, not finite) over an area that holds some of them only.
TEST(GeomBoxGrid, HandsEveryBoxHoldingThePointInOrder) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(-50.0, 1050.0), size(0.0, 40.0), wide(0.0, 900.0);
    std::vector<Rect> boxes;
    for (int k = 0; k < 400; ++k) {
        const double x = pos(rng), y = pos(rng);
        // Most boxes are at most 40 wide and high; every 17th may be up to 900 wide and every 23rd
        // up to 900 high, so some span much of the area. Corners from -50 to 1050 put some boxes
        // partly or wholly outside it.
        const double w = k % 17 == 0 ? wide(rng) : size(rng), h = k % 23 == 0 ? wide(rng) : size(rng);
        boxes.push_back({x, y, x + w, y + h});
    }
    boxes.push_back({});                                        // empty
    boxes.push_back({500, 500, 500, 500});                       // a point
    boxes.push_back({NAN, 0, 10, 10});                           // not finite
    boxes.push_back({0, 0, std::numeric_limits<double>::infinity(), 10});
    const double margin = 2.5;
    const BoxGrid grid(boxes, {0, 0, 1000, 1000}, margin);
    std::uniform_real_distribution<double> probe(-100.0, 1100.0);
    // The second point lies exactly on the grown edge of the point box, 500 + 2.5, and so must
    // count as held. The others are two corners of the area and a point outside it.
    std::vector<Point> points{{500, 500}, {500 + margin, 500}, {0, 0}, {1000, 1000}, {-1, 1001}};
    for (int i = 0; i < 3000; ++i) points.push_back({probe(rng), probe(rng)});
    for (const Point p : points) {
        std::vector<std::size_t> handed;
        grid.visit(p, [&](std::size_t k) {
            handed.push_back(k);
            return true;
        });
        // Sorted and without equal neighbours means strictly increasing: no box is handed twice.
        // The binary search below also relies on this order.
        ASSERT_TRUE(std::is_sorted(handed.begin(), handed.end()));
        ASSERT_EQ(std::adjacent_find(handed.begin(), handed.end()), handed.end());
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            const Rect& b = boxes[k];
            // A NaN or an infinity in any coordinate makes the sum non-finite, since opposite
            // infinities add up to NaN. Such boxes must be handed for every point, even one
            // outside the area.
            const bool finite = std::isfinite(b.x0 + b.x1 + b.y0 + b.y1);
            const bool listed = std::binary_search(handed.begin(), handed.end(), k);
            if (!finite) {
                EXPECT_TRUE(listed) << k;
            } else if (b.is_empty()) {
                EXPECT_FALSE(listed) << k;
            } else if (p.x >= b.x0 - margin && p.x <= b.x1 + margin && p.y >= b.y0 - margin && p.y <= b.y1 + margin &&
                       p.x >= 0 && p.x <= 1000 && p.y >= 0 && p.y <= 1000) {
                // Only a missing box is an error; a box handed without holding the point passes
                // unnoticed. For points outside the area no finite box is required.
                EXPECT_TRUE(listed) << "box " << k << " at (" << p.x << ", " << p.y << ")";
            }
        }
    }
    // A visit stops as soon as its callable says so.
    int calls = 0;
    // At least three boxes are handed at this point: the point box and the two that are not
    // finite. The callable answers true once and then false, so a visit that ignored the answer
    // would count past 2.
    grid.visit({500, 500}, [&](std::size_t) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
}

}  // namespace quillery::geom
