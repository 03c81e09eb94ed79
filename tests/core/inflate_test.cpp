// Raster inflation: the raster tools against SciPy, the Inflate model on small masks, and the
// whole outline round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "core/inflate/inflate.h"
#include "core/model/layer.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using inflate::InflateModel;
using Mask = std::vector<std::uint8_t>;

// A mask from rows of '#' (ink) and '.'.
struct InflatePicture {
    std::size_t w = 0, h = 0;
    Mask mask;
};
InflatePicture picture(std::initializer_list<const char*> rows) {
    InflatePicture p;
    for (const char* row : rows) {
        p.w = std::strlen(row);
        for (const char* c = row; *c; ++c) p.mask.push_back(*c == '#' ? 1 : 0);
        ++p.h;
    }
    return p;
}

// A W × H mask with the discs and bars drawn in.
struct Canvas {
    std::size_t w, h;
    Mask mask;
    Canvas(std::size_t width, std::size_t height) : w(width), h(height), mask(width * height, 0) {}
    Canvas& disc(double cx, double cy, double r, std::uint8_t v = 1) {
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x)
                if (std::hypot(double(x) - cx, double(y) - cy) <= r) mask[y * w + x] = v;
        return *this;
    }
    Canvas& bar(std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1, std::uint8_t v = 1) {
        for (std::size_t y = y0; y < y1; ++y)
            for (std::size_t x = x0; x < x1; ++x) mask[y * w + x] = v;
        return *this;
    }
    std::size_t ink() const { return std::size_t(std::count(mask.begin(), mask.end(), 1)); }
};

InflateModel zero_model() {
    InflateModel m;
    m.amount = m.tip = m.lip = m.fusion = m.pressure = m.tension = m.flare = m.elasticity = m.softness = 0;
    m.round_ends = m.entry = m.calm = 0;
    return m;
}

model::Contour inflate_rect(double x0, double y0, double x1, double y1, bool closed = true) {
    model::Contour c;
    c.closed = closed;
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) c.nodes.push_back({x, y, model::NodeKind::Line});
    return c;
}

geom::Rect box_of(const std::vector<model::Contour>& cs) {
    geom::BezPath p;
    for (const auto& c : cs) c.append_to(p);
    return geom::bbox(p);
}

// ---- Raster tools ----

TEST(InflateTools, DistanceTransformCases) {
    const auto empty = inflate::distance_transform(4, 3, Mask(12, 0));
    for (double d : empty.distance) EXPECT_TRUE(std::isinf(d));

    // Two set pixels, (0, 0) and (4, 0): the middle column ties; the row pass keeps the one
    // whose parabola is lowest there, the earlier column on a tie.
    const auto two = picture({"#...#", ".....", "....."});
    const auto d = inflate::distance_transform(two.w, two.h, two.mask);
    EXPECT_EQ(d.distance[0], 0);
    EXPECT_EQ(d.distance[2], 2);
    EXPECT_EQ(d.nearest[2], 0u);
    EXPECT_EQ(d.nearest[3], 4u);
    EXPECT_DOUBLE_EQ(d.distance[2 * 5 + 1], std::sqrt(5.0));
    EXPECT_EQ(d.nearest[2 * 5 + 1], 0u);
    // A column with two set pixels at the same distance: the one above wins.
    const auto column = picture({"#", ".", "#"});
    EXPECT_EQ(inflate::distance_transform(1, 3, column.mask).nearest[1], 0u);
}

TEST(InflateTools, BackgroundLabelsAreFourConnected) {
    // The diagonal line touches itself only at corners: the two sides stay apart.
    const auto diagonal = picture({"#...", ".#..", "..#.", "...#"});
    const auto l = inflate::label_background(4, 4, diagonal.mask);
    EXPECT_EQ(l.count, 2u);
    EXPECT_EQ(l.labels[1], 1u);
    EXPECT_EQ(l.labels[4], 2u);
    EXPECT_EQ(l.labels[0], 0u);
    // A gap of one pixel joins them.
    auto open = diagonal;
    open.mask[5] = 0;
    EXPECT_EQ(inflate::label_background(4, 4, open.mask).count, 1u);
    // The two outer columns meet only on the last row, below the closed middle one: they are one
    // component, labelled first, and the middle one comes second.
    const auto cup = picture({".#.#.", ".#.#.", ".###.", "....."});
    const auto c = inflate::label_background(5, 4, cup.mask);
    EXPECT_EQ(c.count, 2u);
    EXPECT_EQ(c.labels[0], 1u);
    EXPECT_EQ(c.labels[4], 1u);
    EXPECT_EQ(c.labels[2], 2u);
    EXPECT_EQ(c.labels[5 + 2], 2u);
}

// On random masks the labels agree with a plain flood fill from each unlabelled pixel in
// row-major order, and the distances with the nearest set pixel found by looking at them all.
TEST(InflateTools, LabelsAndDistancesOnRandomMasks) {
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffff;
    };
    for (int round = 0; round < 40; ++round) {
        const std::size_t w = 1 + next() % 23, h = 1 + next() % 19;
        const unsigned density = 5 + next() % 90;
        Mask m(w * h);
        for (auto& v : m) v = next() % 100 < density ? 1 : 0;

        std::vector<std::uint32_t> expected(w * h, 0);
        std::uint32_t count = 0;
        for (std::size_t start = 0; start < w * h; ++start) {
            if (m[start] || expected[start]) continue;
            expected[start] = ++count;
            std::vector<std::size_t> stack{start};
            while (!stack.empty()) {
                const std::size_t p = stack.back();
                stack.pop_back();
                const std::size_t x = p % w, y = p / w;
                for (const std::size_t q : {x > 0 ? p - 1 : p, x + 1 < w ? p + 1 : p, y > 0 ? p - w : p, y + 1 < h ? p + w : p})
                    if (!m[q] && !expected[q]) {
                        expected[q] = count;
                        stack.push_back(q);
                    }
            }
        }
        const auto labels = inflate::label_background(w, h, m);
        EXPECT_EQ(labels.count, count) << round;
        EXPECT_EQ(labels.labels, expected) << round;

        const auto field = inflate::distance_transform(w, h, m);
        auto apart = [w](std::size_t a, std::size_t b) {
            const double dx = double(a % w) - double(b % w), dy = double(a / w) - double(b / w);
            return std::sqrt(dx * dx + dy * dy);
        };
        for (std::size_t p = 0; p < w * h; ++p) {
            double best = std::numeric_limits<double>::infinity();
            for (std::size_t q = 0; q < w * h; ++q)
                if (m[q]) best = std::min(best, apart(p, q));
            ASSERT_EQ(field.distance[p], best) << round << " " << p;
            if (std::isfinite(best)) {
                const std::size_t n = field.nearest[p];
                ASSERT_TRUE(m[n]) << round << " " << p;
                EXPECT_EQ(apart(p, n), best) << round << " " << p;
            }
        }
    }
}

TEST(InflateTools, SkeletonGraphBranches) {
    struct Case {
        const char* what;
        InflatePicture pic;
        std::size_t branches;
    };
    const Case cases[] = {
        {"isolated pixel", picture({"...", ".#.", "..."}), 1},
        {"line", picture({".....", ".###.", "....."}), 1},
        {"closed ring", picture({".....", "..#..", ".#.#.", "..#..", "....."}), 0},
        {"T", picture({"#####", "..#..", "..#..", "..#.."}), 3},
    };
    for (const auto& k : cases) {
        const auto g = inflate::skeleton_graph(k.pic.w, k.pic.h, k.pic.mask);
        EXPECT_EQ(g.branches.size(), k.branches) << k.what;
    }
    // The line lists both its ends, from the first node found to the other.
    const auto line = inflate::skeleton_graph(5, 3, cases[1].pic.mask);
    EXPECT_EQ(line.branches[0].pixels, (std::vector<std::uint32_t>{6, 7, 8}));
    EXPECT_EQ(line.branches[0].first, 6u);
    EXPECT_EQ(line.branches[0].second, 8u);
    // The T: no branch lists its junction pixel (2, 0).
    const auto t = inflate::skeleton_graph(5, 4, cases[3].pic.mask);
    EXPECT_GE(t.degree[2], 3);
    for (const auto& b : t.branches)
        for (auto p : b.pixels) EXPECT_NE(p, 2u);
    // An end right beside a junction gives a branch of that end alone.
    const auto stub = picture({"###", ".#.", "..."});
    const auto sg = inflate::skeleton_graph(3, 3, stub.mask);
    bool alone = false;
    for (const auto& b : sg.branches) alone |= b.pixels.size() == 1 && b.second.has_value();
    EXPECT_TRUE(alone);
}

TEST(InflateTools, SmoothOnOutline) {
    const std::vector<inflate::OutlinePoint> pts{{0, 0}, {1, 0}, {9, 9}};
    const auto v = inflate::smooth_on_outline(10, 10, pts, {1, 3, 7}, 1);
    EXPECT_DOUBLE_EQ(v[0], 2);
    EXPECT_DOUBLE_EQ(v[1], 2);
    EXPECT_DOUBLE_EQ(v[2], 7) << "alone in its window";
    EXPECT_DOUBLE_EQ(inflate::smooth_on_outline(10, 10, pts, {1, 3, 7}, 20)[2], 11.0 / 3);
}

// ---- The model on masks ----

TEST(InflateMask, ZeroModelChangesNothing) {
    Canvas c(60, 50);
    c.disc(20, 25, 9).bar(35, 10, 42, 40);
    EXPECT_EQ(inflate::inflate_mask(c.w, c.h, c.mask, zero_model()), c.mask);
}

TEST(InflateMask, GrowsAndKeepsHoles) {
    // A ring with a counter: the swelling grows outwards, the counter stays open and one piece.
    Canvas c(140, 140);
    c.disc(70, 70, 30).disc(70, 70, 14, 0);
    InflateModel m;  // the defaults
    const auto out = inflate::inflate_mask(c.w, c.h, c.mask, m);
    std::size_t ink = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        ink += out[i];
        if (c.mask[i]) {
            EXPECT_EQ(out[i], 1) << "the drawing stays ink";
        }
    }
    EXPECT_GT(ink, c.ink() * 13 / 10);
    const auto labels = inflate::label_background(c.w, c.h, out);
    EXPECT_EQ(labels.count, 2u) << "outside and the counter";
    EXPECT_EQ(out[70 * 140 + 70], 0);
}

TEST(InflateMask, SoftnessNeverFillsACounter) {
    // A thin ring whose small counter a wide blur would fill.
    Canvas c(100, 100);
    c.disc(50, 50, 12).disc(50, 50, 5, 0);
    InflateModel m = zero_model();
    m.softness = 40;
    const auto out = inflate::inflate_mask(c.w, c.h, c.mask, m);
    EXPECT_EQ(out[50 * 100 + 50], 0);
    EXPECT_EQ(inflate::label_background(c.w, c.h, out).count, 2u);
}

TEST(InflateMask, CounterSplitKeepsItsLargerPiece) {
    // A long counter pinched by two bumps: a swelling that closes the pinch leaves two pieces,
    // of which only the larger stays open.
    Canvas c(120, 80);
    c.bar(10, 10, 110, 70).bar(20, 30, 100, 50, 0).bar(38, 30, 42, 36).bar(38, 44, 42, 50);
    InflateModel m = zero_model();
    m.amount = 10;  // 5 pixels: the 8-pixel gap between the bumps closes
    const auto out = inflate::inflate_mask(c.w, c.h, c.mask, m);
    const auto labels = inflate::label_background(c.w, c.h, out);
    EXPECT_EQ(labels.count, 2u);
    EXPECT_EQ(out[40 * 120 + 70], 0) << "the larger piece stays open";
    EXPECT_EQ(out[40 * 120 + 29], 1) << "the smaller piece is filled";
}

TEST(InflateMask, RoundEndsTrimOnlyStrokeEnds) {
    // A single dot has no branch of 8 pixels: round ends change nothing.
    Canvas dot(60, 60);
    dot.disc(30, 30, 6);
    InflateModel m = zero_model();
    m.amount = 16;
    const auto square_ends = inflate::inflate_mask(dot.w, dot.h, dot.mask, m);
    m.round_ends = 1;
    EXPECT_EQ(inflate::inflate_mask(dot.w, dot.h, dot.mask, m), square_ends);

    // A long bar: round ends take ink off the swollen ends, never off the drawing.
    Canvas bar(120, 50);
    bar.bar(20, 20, 100, 30);
    m.round_ends = 0;
    const auto square_bar = inflate::inflate_mask(bar.w, bar.h, bar.mask, m);
    m.round_ends = 1;
    const auto round_bar = inflate::inflate_mask(bar.w, bar.h, bar.mask, m);
    std::size_t a = 0, b = 0;
    for (std::size_t i = 0; i < bar.mask.size(); ++i) {
        a += square_bar[i];
        b += round_bar[i];
        if (bar.mask[i]) {
            EXPECT_EQ(round_bar[i], 1);
        }
    }
    EXPECT_LT(b, a);
}

TEST(InflateMask, CreasesWhereSwellingsMeet) {
    // Two bars side by side: their swellings meet in the gap. A crease keeps a slit there;
    // with a fusion wider than the gap they merge.
    Canvas c(120, 100);
    c.bar(20, 20, 50, 80).bar(70, 20, 100, 80);
    InflateModel m = zero_model();
    m.amount = 30;  // 15 pixels each: more than half the 20-pixel gap
    m.tip = 4;
    m.lip = 4;
    const auto creased = inflate::inflate_mask(c.w, c.h, c.mask, m);
    EXPECT_EQ(creased[50 * 120 + 60], 0) << "a slit in the middle of the gap";
    EXPECT_EQ(creased[50 * 120 + 55], 1);
    m.fusion = 40;
    const auto fused = inflate::inflate_mask(c.w, c.h, c.mask, m);
    EXPECT_EQ(fused[50 * 120 + 60], 1);
}

// ---- The outline ----

TEST(InflateOutline, InputComesBackWhenItCannotRun) {
    const auto open = inflate_rect(0, 0, 100, 100, false);
    const auto closed = inflate_rect(0, 0, 100, 100);
    struct Case {
        const char* what;
        std::vector<model::Contour> input;
    };
    const Case cases[] = {
        {"open contours only", {open, inflate_rect(200, 0, 300, 50, false)}},
        {"a hairline under half a pixel", {inflate_rect(0, 0, 300, 0.4)}},
        {"a raster over 16,000,000 pixels", {inflate_rect(0, 0, 8000, 8002)}},
        {"nothing", {}},
    };
    for (const auto& k : cases) EXPECT_EQ(inflate::inflate(k.input, zero_model()), k.input) << k.what;
    // Closed and open together: the traced closed shape alone.
    const auto mixed = inflate::inflate({closed, open}, zero_model());
    ASSERT_FALSE(mixed.empty());
    for (const auto& c : mixed) EXPECT_TRUE(c.closed);
}

TEST(InflateOutline, ZeroModelTracesTheShapeInPlace) {
    const std::vector<model::Contour> in{inflate_rect(100, -50, 300, 250)};
    const auto out = inflate::inflate(in, zero_model());
    ASSERT_EQ(out.size(), 1u);
    const auto b = box_of(out);
    EXPECT_NEAR(b.x0, 100, 2.5);
    EXPECT_NEAR(b.x1, 300, 2.5);
    EXPECT_NEAR(b.y0, -50, 2.5);
    EXPECT_NEAR(b.y1, 250, 2.5);
    // The defaults swell it.
    const auto swollen = box_of(inflate::inflate(in, InflateModel{}));
    EXPECT_LT(swollen.x0, 90);
    EXPECT_GT(swollen.y1, 260);
}

// ---- Peers ----

bool have_scipy() { return test::run_program({"/usr/bin/python3", "-c", "import scipy"}).status == 0; }
std::string peers_script() { return (std::filesystem::path(QUILLERY_SOURCE_DIR) / "tests/support/liquid_peers.py").string(); }

template <class T>
std::vector<T> read_array(const std::filesystem::path& path) {
    const std::string bytes = test::read_file(path);
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

TEST(InflatePeers, DistanceAndLabelsEqualScipy) {
    if (!have_scipy()) GTEST_SKIP() << "scipy missing";
    std::mt19937 rng(7);
    const std::size_t w = 173, h = 121;
    Canvas c(w, h);
    std::uniform_real_distribution<double> ux(0, double(w)), uy(0, double(h)), ur(1, 9);
    for (int i = 0; i < 40; ++i) c.disc(ux(rng), uy(rng), ur(rng));
    for (int i = 0; i < 300; ++i) c.mask[std::size_t(ux(rng)) + std::size_t(uy(rng)) * w] = 1;
    for (double x : {20.0, 60.0, 130.0}) c.disc(x, 100, 8).disc(x, 100, 4, 0);  // rings with counters
    c.bar(0, 60, w, 61, 0);  // an empty row and column
    c.bar(90, 0, 91, h, 0);
    test::TempDir dir;
    test::write_file(dir / "mask.bin", std::string(c.mask.begin(), c.mask.end()));
    for (const char* what : {"edt", "label"}) {
        const auto r = test::run_program({"/usr/bin/python3", peers_script(), what, std::to_string(w), std::to_string(h),
                                          (dir / "mask.bin").string(), (dir / (std::string(what) + ".bin")).string()});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const auto ours = inflate::distance_transform(w, h, c.mask);
    const auto theirs = read_array<double>(dir / "edt.bin");
    ASSERT_EQ(theirs.size(), w * h);
    for (std::size_t i = 0; i < w * h; ++i) {
        ASSERT_NEAR(ours.distance[i], theirs[i], 1e-12) << i;
        // The nearest pixel is set and at that distance.
        const auto n = ours.nearest[i];
        ASSERT_EQ(c.mask[n], 1);
        ASSERT_NEAR(std::hypot(double(n % w) - double(i % w), double(n / w) - double(i / w)), theirs[i], 1e-12);
    }
    const auto labels = inflate::label_background(w, h, c.mask);
    const auto their_labels = read_array<std::int32_t>(dir / "label.bin");
    ASSERT_EQ(their_labels.size(), w * h);
    std::map<std::uint32_t, std::int32_t> to_theirs;
    std::map<std::int32_t, std::uint32_t> to_ours;
    for (std::size_t i = 0; i < w * h; ++i) {
        ASSERT_EQ(labels.labels[i] == 0, their_labels[i] == 0) << i;
        if (!labels.labels[i]) continue;
        const auto [a, fresh_a] = to_theirs.emplace(labels.labels[i], their_labels[i]);
        const auto [b, fresh_b] = to_ours.emplace(their_labels[i], labels.labels[i]);
        ASSERT_EQ(a->second, their_labels[i]) << "one of our components is one of theirs";
        ASSERT_EQ(b->second, labels.labels[i]);
    }
    EXPECT_EQ(to_theirs.size(), labels.count);
    EXPECT_GT(labels.count, 3u);
}

}  // namespace
}  // namespace quillery
