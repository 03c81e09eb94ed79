// The precise tracing engine on pixel outlines made here: rectangles whose corners must stay
// sharp or turn round by the corner threshold, a disc whose curves must follow its edge, and the
// snapping of the input.
#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The search as first written: every end m looks back over the longest run at every reached j.
std::optional<Polygon> full_search(const std::vector<std::size_t>& lon, const PrefixSums& sums, std::size_t s) {
    const std::size_t n = sums.n, L = *std::max_element(lon.begin(), lon.end());
    const std::size_t none = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> count(n + 1, none), pred(n + 1, none);
    std::vector<double> pen(n + 1, 0.0);
    count[0] = 0;
    const auto point = [&](std::size_t i) { return sums.points[i % (2 * n)]; };
    if (L == 0) return std::nullopt;
    for (std::size_t m = s + 1; m <= s + n; ++m) {
        const std::size_t lowest = std::max(m > L ? m - L : 0, s);
        for (std::size_t j = m - 1; j + 1 > lowest; --j) {
            if (count[j - s] == none || lon[j % n] < m - j || (j == s && m == s + n)) continue;
            const Point D = point(m) - point(j);
            double e = 0;
            if (geom::length(D) >= 1e-9) {
                const Point u{-D.y / geom::length(D), D.x / geom::length(D)};
                const RangeSums r = range_sums(sums, j, m);
                const Point N = point(j);
                e = std::fmax(0.0, u.x * u.x * (r.sxx - 2 * N.x * r.sx + r.count * N.x * N.x) +
                                       2 * u.x * u.y * (r.sxy - N.y * r.sx - N.x * r.sy + r.count * N.x * N.y) +
                                       u.y * u.y * (r.syy - 2 * N.y * r.sy + r.count * N.y * N.y));
            }
            const std::size_t c = count[j - s] + 1;
            if (c < count[m - s] || (c == count[m - s] && pen[j - s] + e < pen[m - s])) {
                count[m - s] = c;
                pen[m - s] = pen[j - s] + e;
                pred[m - s] = j;
            }
        }
    }
    if (count[n] == none) return std::nullopt;
    Polygon poly{{}, count[n], pen[n]};
    for (std::size_t at = pred[n]; at != s; at = pred[at - s]) poly.vertices.insert(poly.vertices.begin(), at);
    poly.vertices.insert(poly.vertices.begin(), s);
    return poly;
}

// The search keeps only the points that lie on some polygon of the fewest segments; it must
// find the very polygon, penalty and ties of the search over every point, for any runs.
TEST(Precise, BestPolygonEqualsTheFullSearch) {
    std::uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<std::vector<Point>> outlines{rectangle(20, 10), disc(9.5), disc(23)};
    for (int k = 0; k < 6; ++k) {
        std::set<std::pair<int, int>> px;
        for (int i = 0; i < 14; ++i)
            for (int j = 0; j < 14; ++j)
                if (std::hypot(i - 6.5, j - 6.5) < 6.5 && next() % 7 != 0) px.insert({i, j});
        // Whatever the walk from the first pixel's corner goes round: any points serve here.
        outlines.push_back(boundary(px));
    }
    int compared = 0;
    for (const std::vector<Point>& pts : outlines) {
        const PrefixSums sums = prefix_sums(pts);
        const std::size_t n = pts.size();
        for (int trial = 0; trial < 12; ++trial) {
            std::vector<std::size_t> lon(n);
            const std::size_t most = trial % 3 == 0 ? n : 2 + next() % 12;
            for (std::size_t& l : lon) l = next() % (most + 1);
            const std::size_t s = next() % n;
            const auto want = full_search(lon, sums, s);
            const auto got = best_polygon(lon, sums, s);
            ASSERT_EQ(got.has_value(), want.has_value()) << "outline of " << n << ", trial " << trial;
            if (!want) continue;
            ++compared;
            EXPECT_EQ(got->vertices, want->vertices) << "outline of " << n << ", trial " << trial;
            EXPECT_EQ(got->segments, want->segments);
            EXPECT_EQ(got->penalty, want->penalty);
        }
    }
    EXPECT_GT(compared, 20);
}

}  // namespace
}  // namespace quillery::precise
