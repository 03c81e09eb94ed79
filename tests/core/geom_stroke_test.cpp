// Stroking checked as a set: with round joins and caps the stroke of a path is exactly the set of
// points within half the width of it, which a grid of points and the nearest-point search measure.
#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "core/geom/geom.h"

namespace quillery::geom {
namespace {

double geom_stroke_distance_to_path(const BezPath& path, Point p) {
    double best = 1e300;
    for (const PathSeg& s : segments(path)) best = std::fmin(best, nearest(s, p, 1e-9).distance_sq);
    return std::sqrt(best);
}

// Counts grid points where the stroke's non-zero fill disagrees with the distance rule, leaving
// out a margin around the band's edge where the tolerance is allowed to decide either way.
int disagreements(const BezPath& path, double half, double margin, double step) {
    BezPath st = stroke(path, {half * 2, Join::Round, 4, Cap::Round, Cap::Round}, margin / 4);
    Rect box = bbox(path);
    int bad = 0;
    for (double x = box.x0 - half - 2; x <= box.x1 + half + 2; x += step) {
        for (double y = box.y0 - half - 2; y <= box.y1 + half + 2; y += step) {
            double d = geom_stroke_distance_to_path(path, {x, y});
            if (std::fabs(d - half) < margin) continue;
            bool inside = contains(st, {x, y}, FillRule::NonZero);
            if (inside != (d < half)) ++bad;
        }
    }
    return bad;
}

TEST(GeomStroke, LineWithEachCap) {
    BezPath line;
    line.move_to({0, 0});
    line.line_to({100, 0});
    struct Row {
        Cap cap;
        Rect box;
        double area;
    } rows[] = {
        {Cap::Butt, {0, -10, 100, 10}, 2000},
        {Cap::Square, {-10, -10, 110, 10}, 2400},
        {Cap::Round, {-10, -10, 110, 10}, 2000 + std::numbers::pi * 100},
    };
    for (const Row& row : rows) {
        BezPath s = stroke(line, {20, Join::Miter, 8, row.cap, row.cap}, 0.1);
        Rect b = bbox(s);
        EXPECT_NEAR(b.x0, row.box.x0, 1e-9);
        EXPECT_NEAR(b.y0, row.box.y0, 1e-9);
        EXPECT_NEAR(b.x1, row.box.x1, 1e-9);
        EXPECT_NEAR(b.y1, row.box.y1, 1e-9);
        EXPECT_NEAR(signed_area(s), row.area, row.area * 1e-3);  // one counter-clockwise contour
        EXPECT_EQ(s.elements.back().kind, PathEl::Kind::ClosePath);
    }
    EXPECT_TRUE(stroke(line, {0, Join::Round, 4, Cap::Round, Cap::Round}, 0.1).empty());
    EXPECT_TRUE(stroke(line, {std::nan(""), Join::Round, 4, Cap::Round, Cap::Round}, 0.1).empty());
}

TEST(GeomStroke, ClosedSquareWithMitreAndRoundJoins) {
    BezPath sq;
    sq.move_to({0, 0});
    sq.line_to({100, 0});
    sq.line_to({100, 100});
    sq.line_to({0, 100});
    sq.close_path();
    BezPath mitre = stroke(sq, {20, Join::Miter, 8, Cap::Square, Cap::Square}, 0.1);
    Rect b = bbox(mitre);
    EXPECT_EQ(b, (Rect{-10, -10, 110, 110}));
    BezPath bevel = stroke(sq, {20, Join::Miter, 1.2, Cap::Square, Cap::Square}, 0.1);  // 1.414 > 1.2
    EXPECT_FALSE(contains(bevel, {-9, -9}, FillRule::NonZero));
    EXPECT_TRUE(contains(mitre, {-9, -9}, FillRule::NonZero));
    BezPath round = stroke(sq, {20, Join::Round, 4, Cap::Round, Cap::Round}, 0.1);
    struct Row {
        Point p;
        bool in_mitre, in_round;
    } rows[] = {
        {{50, 50}, false, false},   {{50, 5}, true, true},     {{50, -5}, true, true},   {{50, -11}, false, false},
        {{-8, -8}, true, false},    {{-5, -5}, true, true},    {{105, 105}, true, true}, {{15, 15}, false, false},
        {{9, 9}, true, true},       {{95, 50}, true, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(contains(mitre, row.p, FillRule::NonZero), row.in_mitre) << row.p.x << "," << row.p.y;
        EXPECT_EQ(contains(round, row.p, FillRule::NonZero), row.in_round) << row.p.x << "," << row.p.y;
    }
    // Two contours of opposite direction.
    int moves = 0;
    for (const PathEl& el : round.elements) moves += el.kind == PathEl::Kind::MoveTo;
    EXPECT_EQ(moves, 2);
}

TEST(GeomStroke, RoundStrokeIsTheBandOfPoints) {
    BezPath zigzag;
    zigzag.move_to({0, 0});
    zigzag.line_to({40, 60});
    zigzag.line_to({80, 0});
    zigzag.line_to({85, 70});
    zigzag.quad_to({120, 90}, {140, 20});
    EXPECT_EQ(disagreements(zigzag, 12, 0.3, 1.7), 0);

    BezPath curve;  // an S, a tight bend whose radius is below the half-width, and a closed loop
    curve.move_to({0, 0});
    curve.curve_to({100, 150}, {0, -150}, {100, 0});
    curve.curve_to({140, 0}, {140, 30}, {100, 30});
    EXPECT_EQ(disagreements(curve, 15, 0.3, 1.9), 0);

    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 200);
    for (int k = 0; k < 6; ++k) {
        BezPath p;
        p.move_to({u(rng), u(rng)});
        p.curve_to({u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)});
        if (k % 2) p.close_path();
        EXPECT_EQ(disagreements(p, 10, 0.3, 3.1), 0) << k;
    }
}

}  // namespace
}  // namespace quillery::geom
