// Ink measurement: polygons, cuts, thickness, corners, stroke ends and comparisons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/edit/edit.h"
#include "core/ink/ink.h"
#include "support/outline_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using geom::BezPath;
using geom::Point;
using ink::Span;

BezPath poly_path(std::initializer_list<Point> pts, bool close = true) {
    BezPath p;
    bool first = true;
    for (Point q : pts) {
        if (first) p.move_to(q);
        else p.line_to(q);
        first = false;
    }
    if (close) p.close_path();
    return p;
}

// Counter-clockwise unless `cw`.
BezPath ink_rect(double x0, double y0, double x1, double y1, bool cw = false) {
    if (cw) return poly_path({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
    return poly_path({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

BezPath both(BezPath a, const BezPath& b) {
    a.append(b);
    return a;
}

TEST(InkPolygons, DropsRepeatsAndTinyPolygons) {
    // A repeated closing point goes; a triangle squeezed below 0.000001 goes; an open line is no polygon.
    BezPath p = poly_path({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    p.append(poly_path({{50, 50}, {50.0000001, 50}, {50, 50.0000001}}));
    p.append(poly_path({{0, 100}, {100, 100}}, false));
    const auto polys = ink::polygons(p);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0], (ink::Polygon{{0, 0}, {10, 0}, {10, 10}}));
}

TEST(InkPolygons, FlattensCurvesWithinATenth) {
    const auto circle = edit::ellipse(-100, -100, 100, 100).path();
    const auto polys = ink::polygons(circle);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_GT(polys[0].size(), 20u);
    for (std::size_t i = 0; i < polys[0].size(); ++i) {
        const Point a = polys[0][i];
        const Point b = polys[0][(i + 1) % polys[0].size()];
        const Point mid = geom::lerp(a, b, 0.5);
        // The cubic circle is within 0.03 of a true one; the chord sags by at most the tolerance.
        EXPECT_NEAR(geom::length(a), 100.0, 0.05);
        EXPECT_LT(100.0 - geom::length(mid), 0.1 + 0.05);
    }
}

TEST(InkResample, EveryThreeUnitsAlongThePerimeter) {
    // A 30 × 30 square: perimeter 120, 40 points, the last one not repeating the first.
    const auto pts = ink::resample_polygon({{0, 0}, {30, 0}, {30, 30}, {0, 30}});
    ASSERT_EQ(pts.size(), 40u);
    EXPECT_EQ(pts[0], (Point{0, 0}));
    EXPECT_EQ(pts[10], (Point{30, 0}));
    for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_NEAR(std::abs(pts[i].x - pts[i - 1].x) + std::abs(pts[i].y - pts[i - 1].y), 3.0, 1e-9);
    // Leftover distance carries over a corner: 4 + 4 sides give points at 3 and then 1 past the corner.
    const auto odd = ink::resample_polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    ASSERT_GE(odd.size(), 3u);
    EXPECT_NEAR(odd[1].x, 3.0, 1e-12);
    EXPECT_NEAR(odd[2].x, 4.0, 1e-12);
    EXPECT_NEAR(odd[2].y, 2.0, 1e-12);
}

TEST(InkCut, SpansFollowTheNonZeroRule) {
    struct Row {
        const char* name;
        BezPath path;
        bool vertical;
        double pos;
        std::vector<Span> want;
    };
    const std::vector<Row> rows = {
        {"one square", ink_rect(0, 0, 100, 100), false, 50, {{0, 100}}},
        {"vertical cut gives y", ink_rect(0, 20, 100, 80), true, 50, {{20, 80}}},
        {"outside", ink_rect(0, 0, 100, 100), false, 150, {}},
        {"same direction overlap: one span", both(ink_rect(0, 0, 100, 100), ink_rect(50, 0, 150, 100)), false, 50, {{0, 150}}},
        {"opposite directions: the overlap is outside",
         both(ink_rect(0, 0, 100, 100), ink_rect(50, 0, 150, 100, true)),
         false,
         50,
         {{0, 50}, {100, 150}}},
        {"open line has no ink", poly_path({{0, 0}, {100, 100}}, false), false, 50, {}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ink::cut(r.path, r.vertical, r.pos), r.want) << r.name;
    }
}

TEST(InkThickness, ThinnestChordThroughThePoint) {
    // A horizontal bar 50 high.
    const auto bar = ink_rect(0, 0, 400, 50);
    const auto t = ink::thickness(bar, {200, 25});
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->value, 50.0, 1e-9);
    EXPECT_NEAR(t->angle, 90.0, 1e-9);
    EXPECT_NEAR(t->a.y, 0.0, 1e-9);
    EXPECT_NEAR(t->b.y, 50.0, 1e-9);
    // On the border the point still lies in its span.
    const auto edge = ink::thickness(bar, {200, 0});
    ASSERT_TRUE(edge);
    EXPECT_NEAR(edge->value, 50.0, 1e-9);
    // A diagonal bar 30 thick: the refinement finds the angle between the coarse steps.
    const auto diag = geom::transform(ink_rect(-300, -15, 300, 15), geom::Affine::rotate(31.3 * M_PI / 180.0));
    const auto d = ink::thickness(diag, {0, 0});
    ASSERT_TRUE(d);
    EXPECT_NEAR(d->value, 30.0, 0.01);
    EXPECT_NEAR(d->angle, 121.3, 0.051);
    EXPECT_FALSE(ink::thickness(bar, {500, 25}));
    EXPECT_FALSE(ink::thickness(poly_path({{0, 0}, {100, 0}}, false), {50, 0}));
}

TEST(InkCorners, SquareHasFourRightCornersCircleNone) {
    const auto sq = ink::corners(ink_rect(0, 0, 300, 300), 30);
    ASSERT_EQ(sq.size(), 4u);
    const std::vector<Point> where = {{0, 0}, {300, 0}, {300, 300}, {0, 300}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sq[i].pos, where[i]) << i;
        EXPECT_NEAR(sq[i].angle, 90.0, 1.0) << i;
        EXPECT_EQ(sq[i].c, 0u);
        EXPECT_DOUBLE_EQ(sq[i].perimeter, 1200.0);
        EXPECT_NEAR(sq[i].arc, 300.0 * double(i), 3.0) << i;
    }
    EXPECT_NEAR(sq[1].dir_in.x, 1.0, 1e-9);
    EXPECT_NEAR(sq[1].dir_out.y, 1.0, 1e-9);
    EXPECT_TRUE(ink::corners(edit::ellipse(0, 0, 400, 400).path(), 20).empty());
    // Above the turn of every corner, none.
    EXPECT_TRUE(ink::corners(ink_rect(0, 0, 300, 300), 120).empty());
    // Polygon index counts every polygon; a perimeter of 33 or less has no corners at all.
    const auto two = ink::corners(both(ink_rect(0, 0, 8, 8), ink_rect(100, 0, 200, 100)), 30);
    ASSERT_EQ(two.size(), 4u);
    EXPECT_EQ(two[0].c, 1u);
    EXPECT_TRUE(ink::corners(ink_rect(0, 0, 8, 8.5), 10).empty());
}

TEST(InkCorners, CloseCornersReportedOnce) {
    // A step 9 units high: two right-angle turns 3 resampled points apart give one corner.
    const auto p = poly_path({{0, 0}, {200, 0}, {200, 100}, {109, 100}, {109, 109}, {0, 109}});
    const auto ks = ink::corners(p, 30);
    std::size_t at_step = 0;
    for (const auto& k : ks) {
        if (k.pos == Point{109, 100} || k.pos == Point{109, 109}) ++at_step;
    }
    EXPECT_EQ(at_step, 1u);
    // A step 30 units high keeps both.
    const auto tall = ink::corners(poly_path({{0, 0}, {200, 0}, {200, 100}, {109, 100}, {109, 130}, {0, 130}}), 30);
    EXPECT_EQ(tall.size(), 6u);
}

TEST(InkStrokeEnd, SquareEndOfARectangularStroke) {
    // A vertical stem 40 wide and 400 long: its two ends are 40 wide and square.
    const auto stem = ink_rect(100, 0, 140, 400);
    const auto e = ink::stroke_end(stem, {120, 395});
    ASSERT_TRUE(e);
    EXPECT_NEAR(e->width, 40.0, 1e-9);
    EXPECT_NEAR(e->skew, 0.0, 0.5);
    EXPECT_NEAR(e->angle, 0.0, 1e-9);
    EXPECT_NEAR(e->a.y, 400.0, 1e-9);
    EXPECT_NEAR(e->b.y, 400.0, 1e-9);
    const auto low = ink::stroke_end(stem, {120, 0});
    ASSERT_TRUE(low);
    EXPECT_NEAR(low->a.y, 0.0, 1e-9);
    // A slanted cut: the end is no longer square.
    const auto slanted = poly_path({{100, 0}, {140, 0}, {140, 420}, {100, 400}});
    const auto s = ink::stroke_end(slanted, {120, 410});
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->skew, std::atan2(20.0, 40.0) * 180.0 / M_PI, 1.0);
    EXPECT_FALSE(ink::stroke_end(edit::ellipse(0, 0, 400, 400).path(), {0, 0}));
}

TEST(InkCompare, SelfShiftedAndDisjoint) {
    const auto o = ink_rect(0, 0, 100, 200);
    const auto self = ink::compare(o, o);
    ASSERT_TRUE(self);
    EXPECT_DOUBLE_EQ(self->score, 1.0);
    EXPECT_DOUBLE_EQ(self->uncovered_a, 0.0);
    EXPECT_DOUBLE_EQ(self->uncovered_b, 0.0);
    EXPECT_DOUBLE_EQ(self->dx, 0.0);
    EXPECT_DOUBLE_EQ(self->dy, 0.0);
    // The same shape shifted: found again with its shift.
    const auto moved = ink::compare(o, ink_rect(37, 10, 137, 210));
    ASSERT_TRUE(moved);
    EXPECT_DOUBLE_EQ(moved->score, 1.0);
    EXPECT_DOUBLE_EQ(moved->dx, 37.0);
    EXPECT_DOUBLE_EQ(moved->dy, 10.0);
    // Half the width: the narrow ink is covered, half of the wide one is not.
    const auto half = ink::compare(ink_rect(0, 0, 50, 200), o);
    ASSERT_TRUE(half);
    EXPECT_NEAR(half->score, 0.5, 1e-9);
    EXPECT_NEAR(half->uncovered_a, 0.0, 1e-9);
    EXPECT_NEAR(half->uncovered_b, 50.0, 1e-9);
    EXPECT_FALSE(ink::compare(o, poly_path({{0, 0}, {10, 10}}, false)));
    EXPECT_FALSE(ink::compare(BezPath{}, o));
}

TEST(InkCompare, RestrictedToRectangles) {
    // Two different glyph-like shapes whose left halves agree.
    const auto a = both(ink_rect(0, 0, 40, 200), ink_rect(100, 0, 140, 200));
    const auto b = both(ink_rect(0, 0, 40, 200), ink_rect(60, 0, 100, 100));
    const auto whole = ink::compare(a, b);
    ASSERT_TRUE(whole);
    EXPECT_LT(whole->score, 0.9);
    const auto left = ink::compare_in(a, b, {-10, -10, 50, 210}, {-10, -10, 50, 210});
    ASSERT_TRUE(left);
    EXPECT_DOUBLE_EQ(left->score, 1.0);
    EXPECT_FALSE(ink::compare_in(a, b, {500, 500, 600, 600}, {-10, -10, 50, 210}));
}

TEST(InkCorpus, RealGlyphsMeasure) {
    const auto file = test::corpus_dir() / "source-sans" / "SourceSans3-Regular.otf";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus font missing";
    const auto l = test::glyph_contours(file, U'l');
    ASSERT_TRUE(l);
    BezPath path;
    for (const auto& c : *l) c.append_to(path);
    const auto box = geom::bbox(path);
    const auto t = ink::thickness(path, {box.center().x, 300});
    ASSERT_TRUE(t);
    // The stem of l is about as thick as its ink is wide at that height.
    const auto spans = ink::cut(path, false, 300);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_NEAR(t->value, spans[0].end - spans[0].start, 1.0);
    EXPECT_LT(std::min(t->angle, 180.0 - t->angle), 2.0);
    const auto o = test::glyph_contours(file, U'o');
    ASSERT_TRUE(o);
    BezPath opath;
    for (const auto& c : *o) c.append_to(opath);
    const auto self = ink::compare(opath, opath);
    ASSERT_TRUE(self);
    EXPECT_DOUBLE_EQ(self->score, 1.0);
    const auto lo = ink::compare(path, opath);
    ASSERT_TRUE(lo);
    EXPECT_LT(lo->score, 0.6);
}

}  // namespace
}  // namespace quillery
