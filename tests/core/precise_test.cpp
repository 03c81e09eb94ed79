// The precise tracing engine on pixel outlines made here: rectangles whose corners must stay
// sharp or turn round by the corner threshold, a disc whose curves must follow its edge, and the
// snapping of the input.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "core/precise/precise.h"

namespace quillery::precise {
namespace {

using geom::BezPath;
using geom::PathEl;

// The counter-clockwise pixel boundary of a simply connected set of pixels.
std::vector<Point> boundary(const std::set<std::pair<int, int>>& px) {
    std::map<std::pair<int, int>, std::pair<int, int>> next;
    auto filled = [&](int i, int j) { return px.contains({i, j}); };
    for (auto [i, j] : px) {
        if (!filled(i, j - 1)) next[{i, j}] = {i + 1, j};
        if (!filled(i + 1, j)) next[{i + 1, j}] = {i + 1, j + 1};
        if (!filled(i, j + 1)) next[{i + 1, j + 1}] = {i, j + 1};
        if (!filled(i - 1, j)) next[{i, j + 1}] = {i, j};
    }
    std::vector<Point> out;
    const auto start = next.begin()->first;
    auto at = start;
    do {
        out.push_back({static_cast<double>(at.first), static_cast<double>(at.second)});
        at = next.at(at);
    } while (at != start && out.size() <= next.size());
    return out;
}

std::vector<Point> rectangle(int w, int h) {
    std::set<std::pair<int, int>> px;
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j) px.insert({i, j});
    return boundary(px);
}

std::vector<Point> disc(double r) {
    std::set<std::pair<int, int>> px;
    const int n = static_cast<int>(std::ceil(r)) + 1;
    for (int i = -n; i <= n; ++i)
        for (int j = -n; j <= n; ++j)
            if (std::hypot(i + 0.5, j + 0.5) <= r) px.insert({i, j});
    return boundary(px);
}

int count(const BezPath& p, PathEl::Kind k) {
    int n = 0;
    for (const PathEl& e : p.elements) n += e.kind == k;
    return n;
}

TEST(Precise, TooFewPointsOrTooSmall) {
    const std::vector<Point> three{{0, 0}, {1, 0}, {1, 1}};
    EXPECT_FALSE(fit_loop(three, 1.0));
    // One pixel: every straight run is 2 long and the best polygon has only 2 vertices.
    EXPECT_FALSE(fit_loop(rectangle(1, 1), 1.0));
}

TEST(Precise, RectangleCornersFollowTheThreshold) {
    struct Case {
        const char* name;
        int w, h;
        double alphamax;
        int lines, cubics;
    };
    // α ≈ 1.298 for the corners of the 100 × 60 rectangle and ≈ 0.978 for those of 10 × 6.
    const std::vector<Case> cases{
        {"large, threshold 1: sharp", 100, 60, 1.0, 8, 0},
        {"large, threshold 4/3: round", 100, 60, 4.0 / 3.0, 0, 4},
        {"small, threshold 1: round", 10, 6, 1.0, 0, 4},
        {"threshold 0: every positive α is sharp", 10, 6, 0.0, 8, 0},
    };
    for (const Case& cs : cases) {
        const auto path = fit_loop(rectangle(cs.w, cs.h), cs.alphamax);
        ASSERT_TRUE(path) << cs.name;
        EXPECT_EQ(path->elements.front().kind, PathEl::Kind::MoveTo) << cs.name;
        EXPECT_EQ(path->elements.back().kind, PathEl::Kind::ClosePath) << cs.name;
        EXPECT_EQ(count(*path, PathEl::Kind::LineTo), cs.lines) << cs.name;
        EXPECT_EQ(count(*path, PathEl::Kind::CubicTo), cs.cubics) << cs.name;
        const geom::Rect box = geom::bbox(*path);
        EXPECT_NEAR(box.x0, 0, 0.51) << cs.name;
        EXPECT_NEAR(box.y0, 0, 0.51) << cs.name;
        EXPECT_NEAR(box.x1, cs.w, 0.51) << cs.name;
        EXPECT_NEAR(box.y1, cs.h, 0.51) << cs.name;
    }
}

TEST(Precise, DiscBecomesSmoothCurves) {
    const double r = 40;
    const auto path = fit_loop(disc(r), 1.0);
    ASSERT_TRUE(path);
    EXPECT_GT(count(*path, PathEl::Kind::CubicTo), 4);
    EXPECT_EQ(count(*path, PathEl::Kind::LineTo), 0);
    for (const geom::PathSeg& s : geom::segments(*path))
        for (int i = 0; i <= 8; ++i) EXPECT_NEAR(geom::length(geom::eval(s, i / 8.0)), r, 1.0);
    EXPECT_GT(geom::signed_area(*path), 0);
}

TEST(Precise, InputIsSnappedHalvesAwayFromZero) {
    std::vector<Point> base = rectangle(12, 7);
    for (Point& p : base) p.x -= 6;  // x runs from −6 to 6
    // Every point at x = from is given as x = given instead; snapping must undo it.
    auto replaced = [&](double from, double given) {
        std::vector<Point> v = base;
        for (Point& p : v)
            if (p.x == from) p.x = given;
        return v;
    };
    struct Case {
        double from, given;
    };
    const auto want = fit_loop(base, 1.0);
    ASSERT_TRUE(want);
    for (const Case cs : {Case{3, 2.5}, Case{-3, -2.5}, Case{1, 1.4999999999999998}, Case{0, 0.4}}) {
        const auto got = fit_loop(replaced(cs.from, cs.given), 1.0);
        ASSERT_TRUE(got) << cs.given;
        EXPECT_EQ(*got, *want) << cs.given;
    }
    // Not-a-number coordinates count as 0 instead of poisoning the sums.
    EXPECT_EQ(fit_loop(replaced(0, std::nan("")), 1.0), want);
}

TEST(Precise, VertexAlpha) {
    struct Case {
        const char* name;
        Point prev, vertex, next;
        double want;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases{
        {"large right angle", {0, 60}, {0, 0}, {100, 0}, (1 - 0.6859943405700353 / 25.724787771376324) / 0.75},
        {"small right angle", {0, 6}, {0, 0}, {10, 0}, (1 - 0.6859943405700353 / 2.5724787771376324) / 0.75},
        {"straight through", {-10, 0}, {0, 0}, {10, 0}, 0},
        {"within the band", {-10, 0}, {0, 0.3}, {10, 0}, 0},
        {"edge midpoints coincide", {0, 0}, {10, 0}, {0, 0}, inf},
    };
    for (const Case& cs : cases) {
        const double a = vertex_alpha(cs.prev, cs.vertex, cs.next);
        if (std::isinf(cs.want)) {
            EXPECT_TRUE(std::isinf(a)) << cs.name;
        } else {
            EXPECT_NEAR(a, cs.want, 1e-12) << cs.name;
        }
    }
    EXPECT_NEAR(vertex_alpha({0, 60}, {0, 0}, {100, 0}), 1.298, 0.001);
    EXPECT_NEAR(vertex_alpha({0, 6}, {0, 0}, {10, 0}), 0.978, 0.001);
}

TEST(Precise, RangeSumsWrap) {
    const std::vector<Point> pts{{1, 2}, {3, 5}, {7, 11}, {13, 17}};
    const PrefixSums s = prefix_sums(pts);
    const RangeSums r = range_sums(s, 3, 5);  // points 3, 0, 1
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.sx, 13 + 1 + 3);
    EXPECT_EQ(r.sy, 17 + 2 + 5);
    EXPECT_EQ(r.sxx, 169 + 1 + 9);
    EXPECT_EQ(r.sxy, 13 * 17 + 2 + 15);
    EXPECT_EQ(r.syy, 289 + 4 + 25);
    const RangeSums again = range_sums(s, 7, 9);  // the same run named in the second copy
    EXPECT_EQ(again.sx, r.sx);
}

TEST(Precise, AdjustVertexStaysInItsPixel) {
    // Lines x = 0.2 and y = −0.1 cross inside the pixel of (0, 0).
    const EdgeLine vertical{{1, 0}, 0.2}, horizontal{{0, 1}, -0.1};
    const Point in = adjust_vertex(vertical, horizontal, {0, 0});
    EXPECT_NEAR(in.x, 0.2, 1e-3);
    EXPECT_NEAR(in.y, -0.1, 1e-3);
    // Crossing at (3, 0): the best point on the border of the pixel is its right side.
    const Point out = adjust_vertex({{1, 0}, 3.0}, horizontal, {0, 0});
    EXPECT_NEAR(out.x, 0.5, 1e-9);
    EXPECT_NEAR(out.y, -0.1, 1e-3);
    // Parallel lines give a singular solve; the vertex keeps the best of its candidates.
    const Point par = adjust_vertex(vertical, vertical, {0, 0});
    EXPECT_LE(std::fabs(par.x), 0.5);
    EXPECT_LE(std::fabs(par.y), 0.5);
}

TEST(Precise, BestPolygonOfRectangle) {
    const std::vector<Point> pts = rectangle(20, 10);
    const PrefixSums s = prefix_sums(pts);
    // Every side is straight: runs reach at most across one side plus the corner.
    std::vector<std::size_t> lon(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) lon[i] = 30;
    const auto poly = best_polygon(lon, s, 0);
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->vertices.front(), 0u);
    EXPECT_EQ(poly->vertices.size(), poly->segments);
    EXPECT_TRUE(std::is_sorted(poly->vertices.begin(), poly->vertices.end()));
    // Runs too short to close the loop: nothing.
    std::vector<std::size_t> tiny(pts.size(), 0);
    EXPECT_FALSE(best_polygon(tiny, s, 0));
}

}  // namespace
}  // namespace quillery::precise
