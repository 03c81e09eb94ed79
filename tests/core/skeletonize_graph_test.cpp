// The raster side of skeletonising on small hand-made masks: outline masks, thinning and the
// skeleton graph (spurs, pairing, loops, lone pixels), and the strokes walked from it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/layer.h"
#include "core/skeletonize/skeletonize.h"

namespace quillery {
namespace {

using geom::BezPath;
using geom::Point;
using skeletonize::SkeletonParams;

// A blob from rows of text: '#' is ink.
scan::Blob blob(const std::vector<std::string>& rows) {
    scan::Blob b;
    b.x1 = rows.empty() ? 0 : rows[0].size();
    b.y1 = rows.size();
    for (const auto& r : rows)
        for (char ch : r) {
            b.mask.push_back(ch == '#' ? 1 : 0);
            b.count += ch == '#';
        }
    return b;
}

// A filled rectangle blob of w × h with ink from (x0, y0) to (x1, y1) exclusive.
std::vector<std::string> canvas(std::size_t w, std::size_t h) { return std::vector<std::string>(h, std::string(w, '.')); }
void fill(std::vector<std::string>& c, std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1) {
    for (std::size_t y = y0; y < y1; ++y)
        for (std::size_t x = x0; x < x1; ++x) c[y][x] = '#';
}

SkeletonParams params(unsigned close = 0, unsigned smooth = 0) {
    SkeletonParams p;
    p.close = close;
    p.smooth = smooth;
    return p;
}

BezPath skeletonize_graph_rect(double x0, double y0, double x1, double y1, bool ccw = true) {
    BezPath p;
    p.move_to({x0, y0});
    if (ccw) {
        p.line_to({x1, y0});
        p.line_to({x1, y1});
        p.line_to({x0, y1});
    } else {
        p.line_to({x0, y1});
        p.line_to({x1, y1});
        p.line_to({x1, y0});
    }
    p.close_path();
    return p;
}

std::size_t ones(const std::vector<std::uint8_t>& m) {
    std::size_t n = 0;
    for (auto v : m) n += v;
    return n;
}

std::vector<double> rows(double first, std::size_t n) {
    std::vector<double> ys;
    for (std::size_t i = 0; i < n; ++i) ys.push_back(first + static_cast<double>(i));
    return ys;
}

TEST(SkeletonizeMask, SamplesPixelCentresUnderTheNonzeroRule) {
    // The square (0, 0)–(10, 10) at one pixel per unit.
    EXPECT_EQ(ones(skeletonize::scanline_mask(skeletonize_graph_rect(0, 0, 10, 10), 10, rows(0.5, 10), 0, 1)), 100u);
    const auto wide = skeletonize::scanline_mask(skeletonize_graph_rect(0, 0, 10, 10), 12, rows(0.5, 10), 0, 1);
    EXPECT_EQ(ones(wide), 100u);
    EXPECT_EQ(wide[10], 0);
    EXPECT_EQ(wide[11], 0);
    // A centre on the left edge is inside, one on the right edge is outside.
    const auto edge = skeletonize::scanline_mask(skeletonize_graph_rect(0.5, 0, 2.5, 1), 4, {0.5}, 0, 1);
    EXPECT_EQ(edge, (std::vector<std::uint8_t>{1, 1, 0, 0}));
    // Holes: drawn the other way they stay empty, the same way they fill (nonzero rule).
    BezPath holed = skeletonize_graph_rect(0, 0, 10, 10);
    holed.append(skeletonize_graph_rect(3, 3, 7, 7, false));
    EXPECT_EQ(ones(skeletonize::scanline_mask(holed, 10, rows(0.5, 10), 0, 1)), 84u);
    BezPath filled = skeletonize_graph_rect(0, 0, 10, 10);
    filled.append(skeletonize_graph_rect(3, 3, 7, 7, true));
    EXPECT_EQ(ones(skeletonize::scanline_mask(filled, 10, rows(0.5, 10), 0, 1)), 100u);
    // Two squares overlapping, same direction: their union, no hole.
    BezPath two = skeletonize_graph_rect(0, 0, 6, 10);
    two.append(skeletonize_graph_rect(4, 0, 10, 10));
    EXPECT_EQ(ones(skeletonize::scanline_mask(two, 10, rows(0.5, 10), 0, 1)), 100u);
    // An open subpath fills as if closed; crossings outside the grid are clipped to it.
    BezPath open;
    open.move_to({0, 0});
    open.line_to({10, 0});
    open.line_to({10, 10});
    open.line_to({0, 10});
    EXPECT_EQ(ones(skeletonize::scanline_mask(open, 10, rows(0.5, 10), 0, 1)), 100u);
    EXPECT_EQ(ones(skeletonize::scanline_mask(skeletonize_graph_rect(-50, 0, 50, 10), 10, rows(0.5, 10), 0, 1)), 100u);
    EXPECT_TRUE(skeletonize::scanline_mask(skeletonize_graph_rect(0, 0, 10, 10), 0, rows(0.5, 10), 0, 1).empty());
}

TEST(SkeletonizeMask, OverlapIsIntersectionOverUnion) {
    const BezPath empty;
    const BezPath a = skeletonize_graph_rect(0, 0, 100, 100);
    EXPECT_DOUBLE_EQ(skeletonize::overlap(empty, empty), 1.0);
    EXPECT_DOUBLE_EQ(skeletonize::overlap(a, a), 1.0);
    EXPECT_DOUBLE_EQ(skeletonize::overlap(a, empty), 0.0);
    EXPECT_NEAR(skeletonize::overlap(a, skeletonize_graph_rect(0, 0, 100, 50)), 0.5, 0.02);
    // A huge shape is measured on about a million pixels, not allocated at its size.
    EXPECT_DOUBLE_EQ(skeletonize::overlap(skeletonize_graph_rect(0, 0, 1e7, 1e7), skeletonize_graph_rect(0, 0, 1e7, 1e7)), 1.0);
}

TEST(SkeletonizeGraph, StraightLineIsOneEdgeBetweenTwoEnds) {
    auto c = canvas(14, 5);
    fill(c, 2, 2, 12, 3);
    const auto g = skeletonize::build_graph(blob(c), params());
    ASSERT_EQ(g.nodes.size(), 2u);
    EXPECT_TRUE(g.nodes[0].is_end);
    EXPECT_TRUE(g.nodes[1].is_end);
    ASSERT_EQ(g.edges.size(), 1u);
    EXPECT_EQ(g.edges[0].path.size(), 10u);
    EXPECT_TRUE(g.edges[0].active);
    EXPECT_FALSE(g.next[0].has_value());
    EXPECT_FALSE(g.next[1].has_value());
}

TEST(SkeletonizeGraph, PlusPairsOppositeArmsAndCapsTheCrossing) {
    auto c = canvas(31, 31);
    fill(c, 2, 14, 29, 17);  // horizontal bar, 3 thick
    fill(c, 14, 2, 17, 29);  // vertical bar
    const auto g = skeletonize::build_graph(blob(c), params());
    std::size_t junctions = 0, active = 0;
    for (const auto& n : g.nodes) junctions += n.is_junction;
    for (const auto& e : g.edges) active += e.active;
    EXPECT_EQ(junctions, 1u);
    EXPECT_EQ(active, 4u);
    // Every arm continues into the opposite one: its continuation runs the other way.
    for (std::size_t e = 0; e < g.edges.size(); ++e) {
        if (!g.edges[e].active) continue;
        const bool at_a = g.nodes[g.edges[e].a].is_junction;
        const auto& next = g.next[2 * e + (at_a ? 0 : 1)];
        ASSERT_TRUE(next.has_value());
        const auto& o = g.edges[next->edge];
        const auto p = at_a ? g.edges[e].path.back() : g.edges[e].path.front();
        const auto q = next->forward ? o.path.back() : o.path.front();
        // The far ends of paired arms lie on one line through the centre.
        EXPECT_TRUE(p.first == q.first || p.second == q.second);
    }
    const auto strokes = skeletonize::strokes(blob(c), params());
    ASSERT_EQ(strokes.size(), 2u);
    for (const auto& s : strokes) {
        EXPECT_FALSE(s.closed);
        // The crossing's radii are no wider than the arms'.
        for (double r : s.radii) EXPECT_LE(r, 2.0);
    }
}

TEST(SkeletonizeGraph, TeeGivesBarAndStem) {
    auto c = canvas(33, 30);
    fill(c, 2, 2, 31, 6);    // bar
    fill(c, 15, 6, 19, 28);  // stem
    const auto strokes = skeletonize::strokes(blob(c), params());
    ASSERT_EQ(strokes.size(), 2u);
    // One is horizontal, one vertical.
    auto extent = [](const skeletonize::PixelStroke& s) {
        geom::Rect r;
        for (auto p : s.points) r = r.union_point(p);
        return r;
    };
    const auto a = extent(strokes[0]), b = extent(strokes[1]);
    const bool first_is_bar = a.width() > a.height();
    EXPECT_NE(first_is_bar, b.width() > b.height());
    const auto& bar = first_is_bar ? a : b;
    EXPECT_GT(bar.width(), 24.0);
}

TEST(SkeletonizeGraph, RingIsOneClosedLoop) {
    // A one-pixel loop whose pixels all have two neighbours: no node until the loop scan
    // makes one, and its edge ends on its first pixel.
    const std::vector<std::string> diamond = {".......", "...#...", "..#.#..", ".#...#.", "..#.#..", "...#...", "......."};
    const auto g = skeletonize::build_graph(blob(diamond), params());
    ASSERT_EQ(g.nodes.size(), 1u);
    EXPECT_FALSE(g.nodes[0].is_end);
    EXPECT_FALSE(g.nodes[0].is_junction);
    ASSERT_EQ(g.edges.size(), 1u);
    EXPECT_EQ(g.edges[0].a, g.edges[0].b);
    EXPECT_EQ(g.edges[0].path.size(), 9u);
    EXPECT_EQ(g.edges[0].path.front(), g.edges[0].path.back());
    // A round ring thins with small staircase knots; they pair away and the ring stays one
    // closed stroke. Its walk ends in the knot where it began; smoothing closes it exactly.
    auto c = canvas(30, 30);
    for (std::size_t y = 0; y < 30; ++y)
        for (std::size_t x = 0; x < 30; ++x) {
            const double d = std::hypot(x - 14.5, y - 14.5);
            if (d <= 12.5 && d >= 8.0) c[y][x] = '#';
        }
    for (unsigned smooth : {0u, 2u}) {
        const auto strokes = skeletonize::strokes(blob(c), params(0, smooth));
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_TRUE(strokes[0].closed);
        if (smooth > 0) {
            EXPECT_EQ(strokes[0].points.front().x, strokes[0].points.back().x);
            EXPECT_EQ(strokes[0].points.front().y, strokes[0].points.back().y);
        } else {
            EXPECT_LE(geom::distance(strokes[0].points.front(), strokes[0].points.back()), 1.5);
        }
    }
}

TEST(SkeletonizeGraph, DotsFromLonePixelsAndVanishedInk) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        double radius;  // expected radius, < 0: only that it is a dot
    };
    const std::vector<Case> cases = {
        {"lone pixel", {".....", ".....", "..#..", ".....", "....."}, -1},
        {"2 x 2 square", {"....", ".##.", ".##.", "...."}, std::sqrt(4.0 / 3.141592653589793)},
        {"disc", {"...........", "....###....", "..#######..", "..#######..", ".#########.", ".#########.",
                  ".#########.", "..#######..", "..#######..", "....###....", "..........."},
         -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto strokes = skeletonize::strokes(blob(k.rows), params());
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_TRUE(strokes[0].dot);
        if (k.radius > 0) { EXPECT_NEAR(strokes[0].radii[0], k.radius, 1e-9); }
    }
}

TEST(SkeletonizeGraph, SpursArePrunedUnlessTheyPointAway) {
    // A long bar with a two-pixel bump on its top: thinning leaves a short spur at a junction.
    auto c = canvas(40, 12);
    fill(c, 2, 4, 38, 9);
    fill(c, 19, 3, 21, 4);
    const auto strokes = skeletonize::strokes(blob(c), params());
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_FALSE(strokes[0].dot);
}

TEST(SkeletonizeGraph, DiagonalRunsTwoPixelsThickStayALine) {
    // Along a diagonal two pixels thick each pixel has only the two of the other row beside
    // it; thinning must keep one of the rows, not both or neither.
    for (const bool rising : {true, false}) {
        SCOPED_TRACE(rising ? "/" : "\\");
        auto c = canvas(16, 14);
        for (std::size_t i = 0; i < 10; ++i) {
            const std::size_t x = rising ? 11 - i : 2 + i;
            fill(c, x, 2 + i, x + 2, 3 + i);
        }
        const auto g = skeletonize::build_graph(blob(c), params());
        std::size_t active = 0, longest = 0;
        for (const auto& e : g.edges)
            if (e.active) {
                ++active;
                longest = std::max(longest, e.path.size());
            }
        EXPECT_EQ(active, 1u);
        EXPECT_GE(longest, 9u);
        const auto strokes = skeletonize::strokes(blob(c), params());
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_FALSE(strokes[0].dot);
    }
}

TEST(SkeletonizeGraph, ClosingFillsSmallGapsOnly) {
    auto c = canvas(40, 10);
    fill(c, 2, 2, 18, 8);
    fill(c, 22, 2, 38, 8);  // a gap of 4 pixels
    const auto closed = skeletonize::build_graph(blob(c), params(2));
    const auto open = skeletonize::build_graph(blob(c), params(0));
    auto row_full = [](const skeletonize::Mask& m, std::size_t y, std::size_t x0, std::size_t x1) {
        for (std::size_t x = x0; x < x1; ++x)
            if (!m.at(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y))) return false;
        return true;
    };
    // Blob pixels (18..21, 5) sit at (18 + m, 5 + m) in the padded mask.
    EXPECT_TRUE(row_full(closed.solid, 5 + closed.margin, 18 + closed.margin, 22 + closed.margin));
    EXPECT_FALSE(row_full(open.solid, 5 + open.margin, 18 + open.margin, 22 + open.margin));
    EXPECT_EQ(skeletonize::strokes(blob(c), params(2)).size(), 1u);
    EXPECT_EQ(skeletonize::strokes(blob(c), params(0)).size(), 2u);
}

TEST(SkeletonizeGraph, RadiusIsTheRingDistanceLessTheEdgeMargin) {
    skeletonize::Mask m;
    m.width = m.height = 11;
    m.data.assign(121, 1);
    // Centre of an 11 × 11 block: the nearest outside pixel is 6 rings away.
    EXPECT_DOUBLE_EQ(skeletonize::radius_at(m, 5, 5, 10), 6.0 - 0.5);
    // Nothing within the limit: the limit itself.
    EXPECT_DOUBLE_EQ(skeletonize::radius_at(m, 5, 5, 3), 3.0);
    m.data[5 + 11 * 6] = 0;
    EXPECT_DOUBLE_EQ(skeletonize::radius_at(m, 5, 5, 10), 0.5);
}

TEST(SkeletonizeGraph, DebugAsciiMarksEndsLinesAndInk) {
    auto c = canvas(9, 3);
    fill(c, 1, 1, 8, 2);
    const std::string text = skeletonize::debug_ascii(blob(c), params());
    // Margin 2 on every side: 13 columns, 7 rows; the line in row 3.
    EXPECT_EQ(text.size(), 7u * 14u);  // 13 columns and a line feed
    EXPECT_EQ(text.substr(3 * 14, 14), "   o#####o   \n");
}

TEST(SkeletonizeStrokes, EndsReachTheInkAndStubsGoBesideRealStrokes) {
    // A 5-pixel-thick horizontal bar: thinning shortens the line, the end adjustment brings
    // its ends back out to about the ink's ends.
    auto c = canvas(44, 9);
    fill(c, 2, 2, 42, 7);
    const auto s = skeletonize::strokes(blob(c), params());
    ASSERT_EQ(s.size(), 1u);
    double xmin = 1e9, xmax = -1e9;
    for (auto p : s[0].points) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
    }
    EXPECT_NEAR(xmin, 2.0 + 2.5, 1.6);
    EXPECT_NEAR(xmax, 41.0 - 2.5, 1.6);
    // A tiny mark beside it is dropped as a stub only because a real stroke remains.
    auto d = c;
    fill(d, 2, 0, 4, 1);
    const auto with_mark = skeletonize::strokes(blob(d), params());
    for (const auto& k : with_mark) EXPECT_FALSE(k.dot && k.points[0].y < 1.5);
}

TEST(SkeletonizeStrokes, OutlineStrokesRefuseEmptyAndHugeRasters) {
    const SkeletonParams p;
    EXPECT_FALSE(skeletonize::outline_strokes(geom::Rect{0, 0, 10, 10}, BezPath{}, p, 1.0).has_value());
    // A box far beyond the pixel limit is refused before anything is rasterised.
    const BezPath huge = skeletonize_graph_rect(0, 0, 1e6, 1e6);
    EXPECT_FALSE(skeletonize::outline_strokes(geom::bbox(huge), huge, p, 1.0).has_value());
    EXPECT_FALSE(skeletonize::outline_strokes(geom::bbox(huge), huge, p, 1e300).has_value());
    // A bar of 20 units at 1 pixel per unit: one stroke about 20 wide, in font units.
    const BezPath bar = skeletonize_graph_rect(0, 0, 200, 20);
    const auto s = skeletonize::outline_strokes(geom::bbox(bar), bar, p, 1.0);
    ASSERT_TRUE(s.has_value());
    ASSERT_EQ(s->size(), 1u);
    const auto& k = (*s)[0];
    EXPECT_DOUBLE_EQ(k.pixel, 1.0);
    EXPECT_NEAR(k.widths[k.widths.size() / 2], 20.0, 2.0);
    EXPECT_NEAR(k.points[k.points.size() / 2].y, 10.0, 1.0);
}

TEST(SkeletonizeStrokes, BothBarsOfAnXBecomeStrokes) {
    // A bold × (two bars about 88 units wide crossing at the middle of a 470-unit square) at
    // the scales and pixel phases where one bar thinned away to nothing.
    const std::vector<Point> corners = {{300, 223}, {473, 51},  {535, 113}, {362, 286}, {535, 458}, {473, 520},
                                        {300, 348}, {128, 520}, {66, 458},  {238, 286}, {66, 113},  {128, 51}};
    BezPath cross;
    cross.move_to(corners[0]);
    for (std::size_t i = 1; i < corners.size(); ++i) cross.line_to(corners[i]);
    cross.close_path();
    const auto params = skeletonize::preset(skeletonize::Mode::Editable);
    for (const double scale : {0.1, 0.14, 0.16, 0.18, 0.21, 0.24, 0.3})
        for (const double phase : {0.0, 0.25, 0.5, 0.75}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", phase " << phase);
            // The raster starts at the box: a wider box moves the pixel centres over the drawing.
            geom::Rect box = geom::bbox(cross);
            box.x0 -= phase / scale;
            box.y1 += phase / (2 * scale);
            const auto s = skeletonize::outline_strokes(box, cross, params, scale);
            ASSERT_TRUE(s.has_value());
            std::size_t rising = 0, falling = 0;
            for (const auto& k : *s) {
                ASSERT_FALSE(k.dot);
                const Point d = k.points.back() - k.points.front();
                // Each stroke runs corner to corner, through the crossing.
                EXPECT_GT(std::fabs(d.x), 300.0);
                EXPECT_GT(std::fabs(d.y), 300.0);
                (d.x * d.y > 0 ? rising : falling) += 1;
            }
            EXPECT_EQ(rising, 1u);
            EXPECT_EQ(falling, 1u);
        }
}

}  // namespace
}  // namespace quillery
