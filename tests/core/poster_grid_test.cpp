// The page grid of posters: rows, columns, baselines, snapping, guides; item labels, resizing and
// the outlines of shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/poster/poster.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using poster::PageRect;
using poster::PathElement;
using poster::Poster;

// Returned by value, so a test can change its grid or margins without touching the page another
// test starts from.
Poster page() { return Poster{}; }  // A4, 15 mm margins, 6 columns, 14 pt baselines

// The margin box of this page is 15..195 × 15..282. A count of 0 means different things on the two
// axes: no rows gives an empty list, while no columns gives the whole box as a single rectangle.
TEST(PosterGrid, RowsAndColumns) {
    Poster p = page();
    p.grid.rows = 0;
    EXPECT_TRUE(poster::rows(p).empty());
    p.grid.rows = 2;
    p.grid.row_gutter = 5;
    // (282 − 15 − 5) / 2 = 131
    EXPECT_EQ(poster::rows(p), (std::vector<PageRect>{{15, 15, 195, 146}, {15, 151, 195, 282}}));
    p.grid.columns = 0;
    EXPECT_EQ(poster::columns(p), (std::vector<PageRect>{{15, 15, 195, 282}}));
    p.grid.columns = 6;
    const auto cols = poster::columns(p);
    ASSERT_EQ(cols.size(), 6u);
    // Six columns with five 5 mm gutters are (180 − 25) / 6 = 25.83 mm wide, which does not divide
    // evenly, so the edges are compared with a tolerance.
    EXPECT_NEAR(cols[5].x1, 195, 1e-9);
    EXPECT_NEAR(cols[1].x0 - cols[0].x1, 5, 1e-9);
}

TEST(PosterGrid, Baselines) {
    struct Case {
        const char* what;
        double baseline, margin_bottom, ask;
        std::optional<double> expected;
    };
    // 14 pt is about 4.939 mm. The top margin itself is not a baseline: the first lies one step
    // below it, at about 19.94 mm.
    const double step = 14 * poster::MM_PER_PT;
    const Case cases[] = {
        {"no grid", 0, 15, 0, std::nullopt},
        {"negative step", -3, 15, 0, std::nullopt},
        {"step taller than the box", 2000, 15, 0, std::nullopt},
        {"first below the top margin", 14, 15, 0, 15 + step},
        {"below every baseline", 14, 15, 290, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Poster p = page();
        p.grid.baseline = c.baseline;
        p.margins[2] = c.margin_bottom;
        const auto got = poster::baseline_at_or_after(p, c.ask);
        if (!c.expected) {
            EXPECT_FALSE(got);
        } else {
            // ASSERT leaves the test here, so an empty result is not dereferenced on the next
            // line.
            ASSERT_TRUE(got);
            EXPECT_NEAR(*got, *c.expected, 1e-12);
        }
    }
    // A baseline 0.0000005 mm below the bottom edge still counts.
    Poster p = page();
    // Index 18 is the nineteenth baseline, 15 + 19 × 4.939 ≈ 108.84 mm, because index 0 is already
    // one step down.
    const double b18 = poster::baselines(p)[18];
    Poster q = page();
    // Puts the bottom of the margin box just above that baseline. The next one is nearly 5 mm
    // lower, so b18 must be the last in the list, and at its exact value rather than pulled up to
    // the edge.
    q.margins[2] = 297 - (b18 - 0.0000005);
    EXPECT_EQ(poster::baselines(q).back(), b18);
    // Asking just below a baseline gives that baseline.
    const double b = poster::baselines(p)[3];
    // Without this allowance, a position off by a rounding error would jump a whole step, to the
    // next baseline.
    EXPECT_EQ(poster::baseline_at_or_after(p, b + 0.0000005), b);
    EXPECT_EQ(poster::baseline_at_or_after(p, b), b);
}

TEST(PosterGrid, Snapping) {
    struct Case {
        const char* what;
        bool vertical;
        double at, tolerance;
        std::optional<double> expected;
    };
    Poster p = page();
    p.grid.rows = 0;
    const double first_base = 15 + 14 * poster::MM_PER_PT;
    // The column case lies 0.33 mm from the second column's left edge, 15 + 25.83 + 5 = 45.83.
    // With tolerance −1 even a distance of 0, right on the page edge, is out of reach.
    const Case cases[] = {
        // 7.5 is as far from the page edge 0 as from the margin 15: the earlier candidate wins.
        {"tie goes to the page edge", false, 7.5, 10, 0.0},
        {"nearer margin replaces the edge", false, 14, 20, 15.0},
        {"column edge", false, 45.5, 1, 15 + (180 - 25) / 6.0 + 5},
        {"nothing in reach", false, 100, 0.1, std::nullopt},
        {"negative tolerance never snaps", false, 0, -1, std::nullopt},
        {"page bottom", true, 296, 2, 297.0},
        {"baseline", true, first_base + 0.3, 0.5, first_base},
        {"no rows: a row edge is not a candidate", true, 146, 0.5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = c.vertical ? poster::snap_y(p, c.at, c.tolerance) : poster::snap_x(p, c.at, c.tolerance);
        // Both sides must agree on having a value before the next line dereferences them.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) { EXPECT_NEAR(*got, *c.expected, 1e-9); }
    }
    // With two rows the first ends at 146, so the position that found nothing above now has a
    // candidate. The nearest baselines, about 143.4 and 148.4, are too far away to interfere.
    p.grid.rows = 2;
    EXPECT_EQ(poster::snap_y(p, 146.2, 0.5), 146.0);
}

TEST(PosterGrid, GuidePath) {
    Poster p = page();
    p.grid.columns = 2;
    p.grid.baseline = 0;
    p.grid.rows = 3;  // rows are never guides
    const poster::Path g = poster::guide_path(p);
    ASSERT_EQ(g.size(), 15u);  // margin box and two columns, five elements each
    EXPECT_EQ(g[0].kind, PathElement::move_to);
    EXPECT_EQ(g[4].kind, PathElement::close);
    // Elements 0 to 4 are the margin box and 5 to 9 the first column, so g[7] is that column's
    // corner at its right edge: 15 + 87.5 = 102.5.
    EXPECT_EQ(g[7].p[0].x, 15 + (180 - 5) / 2.0);
    p.grid.baseline = 14;
    const auto n = poster::baselines(p).size();
    // Each baseline adds a move_to and a line_to, with no close, and the last one ends at the
    // right margin.
    EXPECT_EQ(poster::guide_path(p).size(), 15 + 2 * n);
    EXPECT_EQ(poster::guide_path(p).back().kind, PathElement::line_to);
    EXPECT_EQ(poster::guide_path(p).back().p[0].x, 195);
}

// A file may hold any count or step: the lists stop at a bound instead of hanging the views.
TEST(PosterGrid, AbsurdGridsStayBounded) {
    Poster p = page();
    p.grid.columns = std::uint64_t{1} << 62;
    p.grid.rows = std::uint64_t{1} << 62;
    p.grid.baseline = 1e-12;
    EXPECT_EQ(poster::columns(p).size(), 10'000u);
    EXPECT_EQ(poster::rows(p).size(), 10'000u);
    EXPECT_EQ(poster::baselines(p).size(), 100'000u);
    poster::ShapeItem huge;
    huge.kind = poster::ShapeKind::Ellipse;
    huge.w = 1e300;
    // The arc count grows with the sixth root of the radius, which would still be about 10^50
    // here. It is capped at 1024 arcs, plus the opening move_to.
    EXPECT_EQ(poster::shape_path(poster::Item{huge})->size(), 1025u);
}

TEST(PosterItems, Labels) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // A label is the first line of the text, trimmed and cut to 24 characters. An empty first line
    // gives "Text" even when later lines have words. The é case shows that characters are counted,
    // not UTF-8 bytes, and the last case that Unicode spaces are trimmed too.
    const Case cases[] = {
        {"\nsecond line", "Text"},
        {"", "Text"},
        {"  Word  \r", "Word"},
        {"  Word  \r\nnext", "Word"},
        {"abcdefghijklmnopqrstuvwxyzABCD", "abcdefghijklmnopqrstuvwx"},
        {"éééééééééééééééééééééééééééé", "éééééééééééééééééééééééé"},
        {"\u00A0\u2003 x", "x"},
    };
    for (const auto& c : cases) {
        poster::TextFrame f;
        f.text = c.text;
        EXPECT_EQ(poster::label(poster::Item{f}), c.expected) << c.text;
    }
    const std::pair<poster::ShapeKind, const char*> shapes[] = {
        {poster::ShapeKind::Rect, "Rectangle"}, {poster::ShapeKind::Ellipse, "Ellipse"},
        {poster::ShapeKind::Line, "Filet"}, {poster::ShapeKind::Path, "Tracé"}};
    for (auto [kind, name] : shapes) {
        poster::ShapeItem s;
        s.kind = kind;
        EXPECT_EQ(poster::label(poster::Item{s}), name);
    }
}

TEST(PosterItems, SetRect) {
    poster::Item a{poster::TextFrame{}}, b{poster::TextFrame{}};
    poster::set_rect(a, {10, 20, 50, 80});
    // The same rectangle with its corners swapped, as when a handle is dragged past the opposite
    // one: the corners are put in order before the size is taken.
    poster::set_rect(b, {50, 80, 10, 20});
    EXPECT_EQ(a, b);
    const auto& t = std::get<poster::TextFrame>(a);
    EXPECT_EQ((std::array{t.x, t.y, t.w, t.h}), (std::array{10.0, 20.0, 40.0, 60.0}));

    poster::Item tiny{poster::TextFrame{}};
    // A collapsed rectangle gets a minimum size of 1 on both axes.
    poster::set_rect(tiny, {5, 5, 5, 5});
    EXPECT_EQ(std::get<poster::TextFrame>(tiny).w, 1);
    EXPECT_EQ(std::get<poster::TextFrame>(tiny).h, 1);

    poster::Item nan{poster::TextFrame{}};
    // A NaN coordinate gives way to the other one on its axis, as with std::fmin, so the left edge
    // becomes 7.
    poster::set_rect(nan, {NAN, 2, 7, 9});
    EXPECT_EQ(std::get<poster::TextFrame>(nan).x, 7);

    // A free path is stretched with its rectangle…
    poster::ShapeItem s;
    s.kind = poster::ShapeKind::Path;
    s.x = 10, s.y = 10, s.w = 20, s.h = 10;
    s.path = {test::contour({test::on(10, 10), test::on(30, 10), test::on(30, 20)})};
    poster::Item path{s};
    // The old box 10..30 × 10..20 becomes 0..40 × 0..40, a scale of 2 in x and 4 in y. The node
    // (30, 20) therefore lands at ((30 − 10) × 2, (20 − 10) × 4) = (40, 40).
    poster::set_rect(path, {0, 0, 40, 40});
    const auto& moved = std::get<poster::ShapeItem>(path).path[0].nodes;
    EXPECT_EQ(moved[1].x, 40);
    EXPECT_EQ(moved[2].y, 40);
    // …but one of width 0 keeps its contours while its rectangle changes; a line keeps h = 0.
    s.w = 0;
    // The scale is new size over old size, which has no value for a width of 0.
    poster::Item flat{s};
    poster::set_rect(flat, {0, 0, 40, 40});
    EXPECT_EQ(std::get<poster::ShapeItem>(flat).path, s.path);
    EXPECT_EQ(std::get<poster::ShapeItem>(flat).w, 40);
    poster::ShapeItem line;
    line.kind = poster::ShapeKind::Line;
    poster::Item l{line};
    // The minimum size does not apply here, otherwise a horizontal line would become slanted.
    poster::set_rect(l, {0, 5, 30, 5});
    EXPECT_EQ(std::get<poster::ShapeItem>(l).h, 0);
}

TEST(PosterItems, ShapePaths) {
    EXPECT_FALSE(poster::shape_path(poster::Item{poster::TextFrame{}}));
    poster::ShapeItem s;
    s.x = 1, s.y = 2, s.w = 3, s.h = 4;
    s.kind = poster::ShapeKind::Rect;
    const poster::Path rect = *poster::shape_path(poster::Item{s});
    ASSERT_EQ(rect.size(), 5u);
    // The third element is the corner opposite the origin, (1 + 3, 2 + 4).
    EXPECT_EQ(rect[2].p[0], (sfnt::Point{4, 6}));
    s.kind = poster::ShapeKind::Line;
    const poster::Path line = *poster::shape_path(poster::Item{s});
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[1].p[0], (sfnt::Point{4, 6}));

    struct Case {
        double w, h;
        std::size_t arcs;
        sfnt::Point start;
    };
    // (1.1163 × r / 0.05)^(1/6): 4 arcs up to r ≈ 183 mm, 6 at r = 1000.
    const Case cases[] = {{40, 20, 4, {40, 10}}, {20, 40, 4, {10, 40}}, {2000, 100, 6, {2000, 50}}, {0, 0, 4, {0, 0}}};
    for (const auto& c : cases) {
        poster::ShapeItem e;
        e.kind = poster::ShapeKind::Ellipse;
        e.x = 0, e.y = 0, e.w = c.w, e.h = c.h;
        const poster::Path el = *poster::shape_path(poster::Item{e});
        // One move_to and one curve per arc. There is no close element, so the last curve itself
        // has to come back to the start.
        ASSERT_EQ(el.size(), c.arcs + 1) << c.w;
        EXPECT_NEAR(el[0].p[0].x, c.start.x, 1e-9);
        EXPECT_NEAR(el[0].p[0].y, c.start.y, 1e-9);
        EXPECT_NEAR(el.back().p[2].x, c.start.x, 1e-9);
        EXPECT_NEAR(el.back().p[2].y, c.start.y, 1e-9);
        if (c.w > c.h) { EXPECT_GT(el[1].p[2].y, c.start.y); }  // clockwise on the page: down first
        // From the bottom of a tall ellipse, clockwise leads to the left.
        if (c.w < c.h) { EXPECT_LT(el[1].p[2].x, c.start.x); }
    }
    // The quarter arc's middle lies on the circle within the usual 0.03 %.
    poster::ShapeItem circle;
    circle.kind = poster::ShapeKind::Ellipse;
    circle.w = circle.h = 100;
    const poster::Path c = *poster::shape_path(poster::Item{circle});
    const auto& arc = c[1];
    const sfnt::Point p0 = c[0].p[0];
    // A cubic Bézier curve at t = 1/2 is (p0 + 3 p1 + 3 p2 + p3) / 8. The allowed error is 0.015
    // mm on a radius of 50.
    const double mx = (p0.x + 3 * arc.p[0].x + 3 * arc.p[1].x + arc.p[2].x) / 8;
    const double my = (p0.y + 3 * arc.p[0].y + 3 * arc.p[1].y + arc.p[2].y) / 8;
    EXPECT_NEAR(std::hypot(mx - 50, my - 50), 50, 50 * 3e-4);

    s.kind = poster::ShapeKind::Path;
    s.path = {test::square(0, 0, 10)};
    const poster::Path sq = *poster::shape_path(poster::Item{s});
    EXPECT_EQ(sq.front().kind, PathElement::move_to);
    EXPECT_EQ(sq.back().kind, PathElement::close);
}

}  // namespace
}  // namespace quillery
