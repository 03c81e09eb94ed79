// Boolean operations: known areas, fill rules, coincident edges and a raster check of the result.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "core/geom/geom.h"
#include "core/geom/internal.h"
#include "support/shape_support.h"

namespace quillery::geom {
namespace {

using test::circle;
using test::rect;

BezPath operator+(BezPath a, const BezPath& b) { return test::concat(std::move(a), b); }

double total_area(const std::vector<BezPath>& contours) {
    double s = 0;
    for (const BezPath& c : contours) s += signed_area(c);
    return s;
}

bool in_op(bool a, bool b, BoolOp op) {
    switch (op) {
        case BoolOp::Union: return a || b;
        case BoolOp::Intersection: return a && b;
        case BoolOp::Difference: return a && !b;
        case BoolOp::Xor: return a != b;
    }
    return false;
}

// Share of grid cells (cell centres) where the result's non-zero fill disagrees with the
// operation applied to the operands' fills.
double raster_mismatch(const BezPath& a, const BezPath& b, FillRule rule, BoolOp op, const std::vector<BezPath>& result) {
    BezPath r;
    for (const BezPath& c : result) r.append(c);
    Rect box = bbox(a).union_with(bbox(b));
    // Two grid sizes and an odd offset keep cell centres off the straight edges of the tests.
    int nx = 80, ny = 87, bad = 0;
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            Point p{box.x0 + (i + 0.4321) * box.width() / nx, box.y0 + (j + 0.5678) * box.height() / ny};
            bool want = in_op(contains(a, p, rule), contains(b, p, rule), op);
            if (contains(r, p, FillRule::NonZero) != want) ++bad;
        }
    }
    return double(bad) / (nx * ny);
}

TEST(GeomBoolean, OverlappingSquaresEveryOpEveryEngine) {
    BezPath a = rect(0, 0, 100, 100), b = rect(50, 50, 150, 150);
    struct Row {
        BoolOp op;
        double area;
        size_t contours;
    } rows[] = {
        {BoolOp::Union, 17500, 1},
        {BoolOp::Intersection, 2500, 1},
        {BoolOp::Difference, 7500, 1},
        {BoolOp::Xor, 15000, 2},
    };
    for (BoolEngine engine : {BoolEngine::Graph, BoolEngine::Sweep, BoolEngine::GraphThenSweep}) {
        for (const Row& row : rows) {
            auto r = boolean_op(a, b, FillRule::NonZero, row.op, engine);
            ASSERT_TRUE(r) << int(row.op) << " " << int(engine) << ": " << r.error().detail;
            EXPECT_NEAR(total_area(*r), row.area, 1e-6) << int(row.op) << " " << int(engine);
            EXPECT_EQ(r->size(), row.contours) << int(row.op) << " " << int(engine);
            for (const BezPath& c : *r) EXPECT_EQ(c.elements.back().kind, PathEl::Kind::ClosePath);
            EXPECT_EQ(raster_mismatch(a, b, FillRule::NonZero, row.op, *r), 0.0);
        }
    }
}

TEST(GeomBoolean, FillRulesAndSelfOverlaps) {
    BezPath nested = rect(0, 0, 100, 100) + rect(25, 25, 75, 75);  // same direction
    BezPath holed = rect(0, 0, 100, 100) + rect(25, 25, 75, 75, false);
    BezPath overlapping = rect(0, 0, 100, 100) + rect(50, 50, 150, 150);
    BezPath figure_eight;  // one contour crossing itself: its two lobes wind in opposite senses
    figure_eight.move_to({0, 0});
    figure_eight.line_to({100, 100});
    figure_eight.line_to({100, 0});
    figure_eight.line_to({0, 100});
    figure_eight.close_path();
    struct Row {
        const char* name;
        BezPath path;
        FillRule rule;
        double area;
        size_t contours;
    } rows[] = {
        {"nested, non-zero", nested, FillRule::NonZero, 10000, 1},
        {"nested, even-odd", nested, FillRule::EvenOdd, 7500, 2},
        {"holed, non-zero", holed, FillRule::NonZero, 7500, 2},
        {"overlapping, non-zero", overlapping, FillRule::NonZero, 17500, 1},
        {"overlapping, even-odd", overlapping, FillRule::EvenOdd, 15000, 2},
        {"figure eight", figure_eight, FillRule::NonZero, 5000, 2},
        {"open subpath filled as closed", [] {
             BezPath p;
             p.move_to({0, 0});
             p.line_to({10, 0});
             p.line_to({10, 10});
             return p;
         }(), FillRule::NonZero, 50, 1},
    };
    for (const Row& row : rows) {
        for (BoolEngine engine : {BoolEngine::Graph, BoolEngine::Sweep}) {
            auto r = boolean_op(row.path, BezPath{}, row.rule, BoolOp::Union, engine);
            ASSERT_TRUE(r) << row.name;
            EXPECT_NEAR(total_area(*r), row.area, 1e-6) << row.name;
            EXPECT_EQ(r->size(), row.contours) << row.name;
            EXPECT_EQ(raster_mismatch(row.path, BezPath{}, row.rule, BoolOp::Union, *r), 0.0) << row.name;
            // Outer boundaries run counter-clockwise, holes clockwise: the sum is the area.
            for (const BezPath& c : *r) EXPECT_NE(signed_area(c), 0.0);
        }
    }
}

TEST(GeomBoolean, CoincidentEdgesAndCurves) {
    // Squares sharing an edge, and a shape unioned with its own copy: edges lie on each other.
    BezPath left = rect(0, 0, 100, 100), right = rect(100, 0, 200, 100), glyph = circle({0, 0}, 100) + rect(-20, -150, 20, 150);
    // A baseline drawn as a flat curve, lying along the other operand's straight baseline.
    BezPath flat;
    flat.move_to({0, 0});
    flat.curve_to({30, 0}, {70, 0}, {100, 0});
    flat.line_to({100, 100});
    flat.line_to({0, 100});
    flat.close_path();
    struct Row {
        const char* name;
        BezPath a, b;
        BoolOp op;
    } rows[] = {
        {"shared edge union", left, right, BoolOp::Union},
        {"shared edge intersection", left, right, BoolOp::Intersection},
        {"shared partial edge", left, rect(100, 50, 200, 150), BoolOp::Union},
        {"same square", left, left, BoolOp::Union},
        {"same curves", glyph, glyph, BoolOp::Union},
        {"curves minus themselves", glyph, glyph, BoolOp::Difference},
        {"two circles", circle({0, 0}, 100), circle({60, 30}, 80), BoolOp::Union},
        {"two circles xor", circle({0, 0}, 100), circle({60, 30}, 80), BoolOp::Xor},
        {"circle minus bar", circle({0, 0}, 100), rect(-20, -150, 20, 150), BoolOp::Difference},
        {"flat curve along a line", flat, rect(50, 0, 150, 100), BoolOp::Union},
        {"flat curve along a line, xor", flat, rect(50, 0, 150, 60), BoolOp::Xor},
    };
    for (const Row& row : rows) {
        for (BoolEngine engine : {BoolEngine::Sweep, BoolEngine::GraphThenSweep}) {
            auto r = boolean_op(row.a, row.b, FillRule::NonZero, row.op, engine);
            ASSERT_TRUE(r) << row.name << " " << int(engine) << ": " << r.error().detail;
            EXPECT_LT(raster_mismatch(row.a, row.b, FillRule::NonZero, row.op, *r), 1e-3) << row.name << " " << int(engine);
        }
    }
    auto u = boolean_op(left, right, FillRule::NonZero, BoolOp::Union, BoolEngine::Sweep);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->size(), 1u);
    EXPECT_NEAR(total_area(*u), 20000, 1e-9);
    auto same = boolean_op(glyph, glyph, FillRule::NonZero, BoolOp::Union, BoolEngine::Sweep);
    ASSERT_TRUE(same);
    auto self = boolean_op(glyph, BezPath{}, FillRule::NonZero, BoolOp::Union, BoolEngine::Sweep);
    ASSERT_TRUE(self);
    EXPECT_NEAR(total_area(*same), total_area(*self), 1e-6);
    // Curves come out as curves.
    bool has_cubic = false;
    for (const BezPath& c : *same)
        for (const PathEl& el : c.elements) has_cubic = has_cubic || el.kind == PathEl::Kind::CubicTo;
    EXPECT_TRUE(has_cubic);
}

TEST(GeomBoolean, EmptyDisjointAndInvalid) {
    BezPath a = rect(0, 0, 10, 10), b = rect(20, 20, 30, 30);
    auto inter = boolean_op(a, b, FillRule::NonZero, BoolOp::Intersection);
    ASSERT_TRUE(inter);
    EXPECT_TRUE(inter->empty());
    auto uni = boolean_op(a, b, FillRule::NonZero, BoolOp::Union);
    ASSERT_TRUE(uni);
    EXPECT_EQ(uni->size(), 2u);
    auto nothing = boolean_op(BezPath{}, BezPath{}, FillRule::NonZero, BoolOp::Union);
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->empty());
    auto diff = boolean_op(BezPath{}, a, FillRule::NonZero, BoolOp::Difference);
    ASSERT_TRUE(diff);
    EXPECT_TRUE(diff->empty());
    BezPath bad = rect(0, 0, std::nan(""), 10);
    for (BoolEngine engine : {BoolEngine::Graph, BoolEngine::Sweep, BoolEngine::GraphThenSweep}) {
        auto r = boolean_op(bad, a, FillRule::NonZero, BoolOp::Union, engine);
        ASSERT_FALSE(r);
        EXPECT_FALSE(r.error().detail.empty());
        EXPECT_FALSE(r.error().detail_fr.empty());
        EXPECT_FALSE(boolean_op(a, rect(0, 0, INFINITY, 1), FillRule::EvenOdd, BoolOp::Xor, engine));
    }
}

// A brush stroke's stamp hulls along a straight line: k long thin boxes, each overlapping the
// next, united with nothing. Along a column every box shares one span of x, where a search
// sweeping along x alone tested every pair of segments (about 2k tests per segment); the work
// per segment must stay about the same whatever the stroke's length and direction.
TEST(GeomBoolean, WorkPerSegmentStaysFlatAlongAStroke) {
    for (bool column : {true, false}) {
        for (int k : {125, 500, 2000}) {
            BezPath hulls;
            for (int i = 0; i < k; ++i) {
                const double a = 100.0 * i, b = a + 150.0;
                hulls.append(column ? rect(0, a, 20, b) : rect(a, 0, b, 20));
            }
            auto r = boolean_op(hulls, BezPath{}, FillRule::NonZero, BoolOp::Union);
            ASSERT_TRUE(r) << r.error().detail;
            ASSERT_EQ(r->size(), 1u) << "column " << column << ", " << k << " boxes";
            EXPECT_NEAR(total_area(*r), 20.0 * (100.0 * (k - 1) + 150.0), 1e-6 * k);
            const SweepWork work = last_sweep_work();
            EXPECT_EQ(work.segments, 4u * k);
            EXPECT_LE(work.box_tests, 60 * work.segments) << "column " << column << ", " << k << " boxes";
            EXPECT_LE(work.point_tests, 60 * work.segments) << "column " << column << ", " << k << " boxes";
            // Each side of each piece reads a winding number: along a row the ray to the right
            // met every box beyond the point (about 4k per reading).
            EXPECT_LE(work.winding_tests, 2000 * work.segments) << "column " << column << ", " << k << " boxes";
        }
    }
}

// The crossings of two curves that the sweep cuts at, against the crossings of the two curves
// drawn as fine polylines, on random pairs of cubics and quadratics. Pairs that cross at grazing
// angles, where a polyline may miss or double a crossing, are left out of the count.
TEST(GeomBoolean, CurveCrossingsMatchFinePolylines) {
    std::mt19937 rng(61);
    std::uniform_real_distribution<double> coord(0, 100);
    auto random_seg = [&](bool quad) {
        Point p[4];
        for (Point& q : p) q = {coord(rng), coord(rng)};
        return quad ? PathSeg(QuadBez{p[0], p[1], p[2]}) : PathSeg(CubicBez{p[0], p[1], p[2], p[3]});
    };
    constexpr int STEPS = 1000;
    int compared = 0, crossings = 0;
    std::vector<detail::CurveCrossing> found;
    for (int k = 0; k < 200; ++k) {
        const PathSeg a = random_seg(k % 4 == 0), b = random_seg(k % 3 == 0);
        ASSERT_TRUE(detail::curve_crossings(a, b, 1e-6, 1e-5, found)) << k;
        bool grazing = false;
        for (const auto& x : found) {
            EXPECT_LE(distance(eval(a, x.ta), x.p), 1e-9) << k;
            EXPECT_LE(distance(eval(b, x.tb), x.p), 1e-9) << k;
            const Vec2 da = deriv(a, x.ta), db = deriv(b, x.tb);
            if (std::fabs(cross(da, db)) < 0.05 * length(da) * length(db)) grazing = true;
        }
        std::vector<Point> pa(STEPS + 1), pb(STEPS + 1);
        for (int i = 0; i <= STEPS; ++i) {
            pa[i] = eval(a, double(i) / STEPS);
            pb[i] = eval(b, double(i) / STEPS);
        }
        std::vector<Point> fine;
        for (int i = 0; i < STEPS; ++i)
            for (int j = 0; j < STEPS; ++j) {
                const Vec2 da = pa[i + 1] - pa[i], db = pb[j + 1] - pb[j], d = pb[j] - pa[i];
                const double den = cross(da, db);
                if (den == 0) continue;
                const double u = cross(d, db) / den, v = cross(d, da) / den;
                if (u >= 0 && u < 1 && v >= 0 && v < 1) fine.push_back(pa[i] + da * u);
            }
        if (grazing) continue;
        ++compared;
        crossings += int(found.size());
        ASSERT_EQ(found.size(), fine.size()) << k;
        for (const Point& q : fine) {
            double best = 1e9;
            for (const auto& x : found) best = std::fmin(best, distance(q, x.p));
            EXPECT_LE(best, 0.05) << k;
        }
    }
    std::printf("%d pairs compared, %d crossings\n", compared, crossings);
    EXPECT_GE(compared, 150);
    EXPECT_GE(crossings, 100);

    // A curve cut in two: its halves meet only at their shared end, which is left out.
    const PathSeg whole = CubicBez{{0, 0}, {30, 80}, {70, 80}, {100, 0}};
    const auto [left, right] = split(whole, 0.5);
    ASSERT_TRUE(detail::curve_crossings(left, right, 1e-6, 1e-5, found));
    for (const auto& x : found) EXPECT_TRUE(x.ta >= 1 - 1e-5 && x.tb <= 1e-5) << x.ta << " " << x.tb;
    // A curve against itself moved by far less than any tolerance: the search gives up, or
    // what it reports lies on both curves.
    const PathSeg moved = CubicBez{{0, 1e-9}, {30, 80 + 1e-9}, {70, 80 + 1e-9}, {100, 1e-9}};
    if (detail::curve_crossings(whole, moved, 1e-6, 1e-5, found)) {
        for (const auto& x : found) EXPECT_LE(distance(eval(whole, x.ta), eval(moved, x.tb)), 1e-6);
    }
}

// The sweep's own count of a segment's winding number, which tells most crossings' sides from a
// bracket instead of solving for them, against winding itself: points on the curve, beside it at
// every scale down to the rounding of its coordinates, on the rows of its control points and of
// its turns in y, and anywhere in its box, on curves with lattice and with general coordinates.
TEST(GeomBoolean, SweepWindingCountsAsWinding) {
    std::mt19937 rng(83);
    std::uniform_real_distribution<double> coord(-500, 500), unit(0, 1);
    std::uniform_int_distribution<int> lattice(-4, 4);
    int compared = 0;
    for (int k = 0; k < 400; ++k) {
        Point c[4];
        for (Point& q : c) q = k % 2 ? Point{coord(rng), coord(rng)} : Point{lattice(rng) * 64.0, lattice(rng) * 64.0};
        const PathSeg s = k % 5 == 0   ? PathSeg(Line{c[0], c[1]})
                          : k % 5 == 1 ? PathSeg(QuadBez{c[0], c[1], c[2]})
                                       : PathSeg(CubicBez{c[0], c[1], c[2], c[3]});
        std::vector<Point> probes;
        for (int i = 0; i <= 16; ++i) {
            const double t = i / 16.0;
            const Point m = eval(s, t);
            Vec2 d = deriv(s, t);
            const double l = length(d);
            probes.push_back(m);
            if (!(l > 0)) continue;
            d = d * (1 / l);
            for (double e = 100; e > 1e-13; e *= 0.1) {
                probes.push_back(m + Vec2{-d.y, d.x} * e);
                probes.push_back(m - Vec2{-d.y, d.x} * e);
            }
        }
        const Rect box = bbox(s);
        std::vector<double> rows;
        for (const Point& q : s.p) rows.push_back(q.y);
        for (double t : extrema(s)) rows.push_back(eval(s, t).y);
        for (double y : rows)
            for (int i = 0; i <= 8; ++i) probes.push_back({box.x0 + (box.x1 - box.x0) * i / 8.0, y});
        for (int i = 0; i < 64; ++i) probes.push_back({box.x0 + box.width() * unit(rng), box.y0 + box.height() * unit(rng)});
        for (const Point& p : probes) {
            ASSERT_EQ(detail::sweep_winding(s, p), winding(s, p)) << k << " at " << p.x << ", " << p.y;
            ++compared;
        }
    }
    EXPECT_GE(compared, 100000);
}

// Squares turned about one centre all cross each other: their crossings grow as the square of
// their number, and past the stated bound the operation is refused with a message in the
// caller's language rather than run for minutes.
TEST(GeomBoolean, PileOfCrossingSquaresIsRefusedAboveTheBound) {
    auto pile = [](int k) {
        BezPath p;
        for (int i = 0; i < k; ++i) {
            const double t = 1.5707963267948966 * i / k, c = std::cos(t) * 100, s = std::sin(t) * 100;
            p.move_to({c, s});
            p.line_to({-s, c});
            p.line_to({-c, -s});
            p.line_to({s, -c});
            p.close_path();
        }
        return p;
    };
    auto small = boolean_op(pile(20), BezPath{}, FillRule::NonZero, BoolOp::Union);
    ASSERT_TRUE(small) << small.error().detail;
    EXPECT_EQ(small->size(), 1u);
    const BezPath big = pile(1000);
    auto r = boolean_op(big, BezPath{}, FillRule::NonZero, BoolOp::Union);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().detail, "boolean operation too complex: over 1600000 pairs of nearby segments");
    EXPECT_EQ(r.error().detail_fr, "opération booléenne trop complexe : plus de 1600000 paires de segments proches");
    EXPECT_LE(last_sweep_work().box_tests + last_sweep_work().point_tests, 1'600'000u + 3 * 4000u);
}

}  // namespace
}  // namespace quillery::geom

namespace quillery::geom {
namespace {

// Random shapes full of self-crossings: every operation under both fill rules must agree with
// the operands' fills point by point whenever it succeeds. On general positions it must always
// succeed; on a coarse lattice, where edges meet at vertices, run along each other and curves
// touch lines tangentially, a few failures are allowed (an honest failure, which the guarded
// retry of the callers answers by snapping and shifting), but no wrong answer.
TEST(GeomBoolean, RandomTangledShapes) {
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> lattice(0, 8);
    std::uniform_real_distribution<double> anywhere(0, 100);
    std::uniform_int_distribution<int> kind(0, 3);
    for (bool on_lattice : {false, true}) {
        auto coord = [&]() { return on_lattice ? lattice(rng) * 12.5 : anywhere(rng); };
        auto random_shape = [&]() {
            BezPath p;
            for (int sub = 0; sub < 2; ++sub) {
                p.move_to({coord(), coord()});
                for (int i = 0; i < 5; ++i) {
                    Point e{coord(), coord()};
                    if (kind(rng) == 0) {
                        Point c1{coord(), coord()}, c2{coord(), coord()};
                        p.curve_to(c1, c2, e);
                    } else {
                        p.line_to(e);
                    }
                }
                p.close_path();
            }
            return p;
        };
        int failures = 0, cases = 0;
        double worst = 0;
        for (int k = 0; k < 30; ++k) {
            BezPath a = random_shape(), b = random_shape();
            for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
                for (BoolOp op : {BoolOp::Union, BoolOp::Intersection, BoolOp::Difference, BoolOp::Xor}) {
                    ++cases;
                    auto r = boolean_op(a, b, rule, op);
                    if (!r) {
                        ++failures;
                        continue;
                    }
                    worst = std::fmax(worst, raster_mismatch(a, b, rule, op, *r));
                }
            }
        }
        std::printf("random tangled shapes%s: %d failures of %d; worst grid mismatch %.5f\n",
                    on_lattice ? " on a lattice" : "", failures, cases, worst);
        EXPECT_LE(failures, on_lattice ? cases / 40 : 0);
        EXPECT_LT(worst, 1e-3);
    }
}

}  // namespace
}  // namespace quillery::geom
