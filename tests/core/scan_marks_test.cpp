// Ink marks of a sheet: the threshold, the pieces of ink, the rules that join them to their sign,
// the lines they are read in, and the selections over them; checked against OpenCV and
// scikit-image on rendered text.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "core/model/layer.h"
#include "core/scan/scan.h"
#include "support/test_support.h"

namespace quillery::scan {
namespace {

struct Box {
    std::uint64_t x0, y0, x1, y1;
};

// A white sheet with black rectangles.
Specimen sheet(std::uint64_t w, std::uint64_t h, const std::vector<Box>& boxes) {
    Specimen s{std::vector<std::uint8_t>(w * h, 255), w, h, false};
    for (const Box& b : boxes)
        for (auto y = b.y0; y < b.y1; ++y)
            for (auto x = b.x0; x < b.x1; ++x) s.pixels[y * w + x] = 0;
    return s;
}

Blob mark(std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1) {
    Blob b;
    b.x0 = x0, b.y0 = y0, b.x1 = x1, b.y1 = y1;
    b.mask.assign((x1 - x0) * (y1 - y0), 1);
    b.count = b.mask.size();
    return b;
}

bool holds(const Blob& b, const Box& r) { return b.x0 <= r.x0 && b.y0 <= r.y0 && b.x1 >= r.x1 && b.y1 >= r.y1; }

TEST(ScanMarks, OtsuAndTheInkSide) {
    Specimen flat{std::vector<std::uint8_t>(100, 77), 10, 10, false};
    EXPECT_EQ(flat.otsu(), 128);
    Specimen two{std::vector<std::uint8_t>(100, 200), 10, 10, false};
    for (int i = 0; i < 30; ++i) two.pixels[i] = 40;
    const std::uint8_t t = two.otsu();
    EXPECT_EQ(t, 40);  // the first level of the best split
    // Pixels equal to the threshold are ink on a light sheet and ground on a dark one.
    EXPECT_EQ(two.blobs(t).size(), 1u);
    EXPECT_EQ(two.blobs(t)[0].count, 30u);
    Specimen dark = two;
    dark.dark = true;
    const auto light_ink = dark.blobs(t);
    ASSERT_EQ(light_ink.size(), 1u);
    EXPECT_EQ(light_ink[0].count, 70u);
    const Specimen white{std::vector<std::uint8_t>(100, 255), 10, 10, false};
    EXPECT_TRUE(white.blobs(128).empty());
}

TEST(ScanMarks, LoadAndDarkGround) {
    GreyImage small{7, 20, std::vector<std::uint8_t>(140, 0)};
    EXPECT_EQ(Specimen::load(*encode_grey_png(small)).error(), "image trop petite");
    GreyImage ok{8, 8, std::vector<std::uint8_t>(64, 109)};
    EXPECT_TRUE(Specimen::load(*encode_grey_png(ok))->dark);
    ok.pixels.assign(64, 110);
    EXPECT_FALSE(Specimen::load(*encode_grey_png(ok))->dark);
}

TEST(ScanMarks, ThicknessAndMerge) {
    const Blob square = mark(0, 0, 10, 10);
    EXPECT_DOUBLE_EQ(square.thickness(), 5.0);  // 2 · 100 / 40
    Blob a = mark(0, 0, 2, 2), b = mark(5, 3, 6, 5);
    a.line = 4, b.line = 9;
    const Blob m = Blob::merge(a, b);
    EXPECT_EQ(std::tie(m.x0, m.y0, m.x1, m.y1, m.count, m.line), std::tie(a.x0, a.y0, b.x1, b.y1, m.count, a.line));
    EXPECT_EQ(m.count, 6u);
    EXPECT_EQ(m.mask[0 * 6 + 1], 1);
    EXPECT_EQ(m.mask[3 * 6 + 5], 1);
    EXPECT_EQ(m.mask[3 * 6 + 4], 0);
}

// Each rule of the joining, on the smallest sheet that shows it: the marks that must hold the
// pieces, and the number of marks.
TEST(ScanMarks, JoiningRules) {
    const std::vector<Box> row_of_20 = {{100, 60, 110, 80}, {120, 60, 130, 80}, {140, 60, 150, 80}, {160, 60, 170, 80}, {180, 60, 190, 80}};
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        std::vector<Box> together;  // all inside one mark
        std::size_t marks;
    };
    auto with_row = [&](std::vector<Box> b) {
        b.insert(b.end(), row_of_20.begin(), row_of_20.end());
        return b;
    };
    const std::vector<Case> cases{
        // An i: a dot under 55 % of the median height, 5 px over a 40 px stem (≤ 0.35·m).
        {"dot of an i", {{20, 30, 30, 70}, {22, 22, 28, 25}}, {{20, 22, 30, 70}}, 1},
        // An accent 15 px high over a 40 px letter, taller than 0.55·m = 11 px: the strong fit.
        {"accent, strong fit", with_row({{20, 50, 50, 90}, {25, 25, 45, 40}}), {{20, 25, 50, 90}}, 6},
        // The same accent 13 px above: more than 0.8 of its height, so it stays apart.
        {"accent too far", with_row({{20, 50, 50, 90}, {25, 22, 45, 37}}), {}, 7},
        // Pieces touching at one corner pixel are one piece.
        {"diagonal touch", {{10, 10, 20, 30}, {20, 30, 30, 50}}, {{10, 10, 30, 50}}, 1},
        // Two tiny dots 2 px apart on a line of 40 px letters join; 3 px apart they stay two.
        {"dots 2 px apart", {{10, 10, 30, 50}, {40, 10, 60, 50}, {70, 10, 90, 50}, {100, 40, 106, 46}, {108, 40, 114, 46}},
         {{100, 40, 114, 46}}, 4},
        {"dots 3 px apart", {{10, 10, 30, 50}, {40, 10, 60, 50}, {70, 10, 90, 50}, {100, 40, 106, 46}, {109, 40, 115, 46}},
         {}, 5},
        // Dots 4 px wide beside 40 px letters are specks (8 · 4 < 40).
        {"specks", {{10, 10, 30, 50}, {40, 10, 60, 50}, {70, 10, 90, 50}, {100, 40, 104, 44}, {106, 40, 110, 44}}, {}, 3},
        // A colon: two small square marks stacked within 1.2 of their height.
        {"colon", {{10, 10, 30, 50}, {40, 10, 60, 50}, {70, 10, 90, 50}, {100, 22, 106, 28}, {100, 36, 106, 42}},
         {{100, 22, 106, 42}}, 4},
        // A quotation mark: two twin tall strokes side by side.
        {"twin strokes", {{10, 10, 30, 50}, {40, 10, 60, 50}, {70, 10, 90, 50}, {100, 10, 103, 20}, {104, 10, 107, 20}},
         {{100, 10, 107, 20}}, 4},
    };
    for (const Case& c : cases) {
        const auto marks = sheet(220, 120, c.boxes).blobs(128);
        EXPECT_EQ(marks.size(), c.marks) << c.name;
        for (const Box& r : c.together)
            EXPECT_TRUE(std::any_of(marks.begin(), marks.end(), [&](const Blob& b) { return holds(b, r); })) << c.name;
    }
}

TEST(ScanMarks, SpecksGoByTheMedianHeight) {
    // A 1 × 1 speck beside 40 px letters is dropped (8 < 40); beside 8 px marks it stays.
    const auto tall = sheet(100, 60, {{10, 10, 20, 50}, {30, 10, 40, 50}, {60, 30, 61, 31}}).blobs(128);
    EXPECT_EQ(tall.size(), 2u);
    const auto low = sheet(100, 60, {{10, 10, 14, 18}, {30, 10, 34, 18}, {60, 40, 61, 41}}).blobs(128);
    EXPECT_EQ(low.size(), 3u);
}

TEST(ScanLines, ColumnsBandsAndLines) {
    // Two columns of two lines; the blank strip between them (60 px) is wider than 2.5 median
    // heights and than the strip between the lines.
    std::vector<Blob> marks;
    for (std::uint64_t col : {0u, 160u})
        for (std::uint64_t row : {0u, 30u})
            for (std::uint64_t k = 0; k < 4; ++k) marks.push_back(mark(col + 25 * k, row, col + 25 * k + 20, row + 20));
    const Grouping g = reading_order(marks);
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(marks[g[0][0]].x0, 0u);
    EXPECT_EQ(marks[g[1][0]].x0, 0u);
    EXPECT_EQ(marks[g[1][0]].y0, 30u);
    EXPECT_EQ(marks[g[2][0]].x0, 160u);
    // A 40 px column gap (2 median heights) is ignored: bands first, each line across the page.
    std::vector<Blob> narrow;
    for (std::uint64_t col : {0u, 135u})
        for (std::uint64_t row : {0u, 30u})
            for (std::uint64_t k = 0; k < 4; ++k) narrow.push_back(mark(col + 25 * k, row, col + 25 * k + 20, row + 20));
    const Grouping n = reading_order(narrow);
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].size(), 8u);

    // Ten times the line's median height may join it; more opens a line of its own.
    for (auto [tall, lines] : {std::pair{100u, 1u}, {101u, 2u}}) {
        std::vector<Blob> m{mark(0, 50, 10, 60), mark(20, 50, 30, 60), mark(40, 0, 50, tall)};
        EXPECT_EQ(lines_of(m, {0, 1, 2}).size(), lines) << tall;
    }
    // An overlap of exactly half the lower height (rounded up) joins; one pixel less does not.
    for (auto [top, lines] : {std::pair{10u, 1u}, {11u, 2u}}) {
        std::vector<Blob> m{mark(0, 0, 10, 21), mark(20, top, 30, top + 21)};
        EXPECT_EQ(lines_of(m, {0, 1}).size(), lines) << top;
    }
    EXPECT_EQ(gaps({{0, 5}, {3, 8}, {10, 12}, {20, 21}}), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{8, 2}, {12, 8}}));
    std::vector<Blob> scrambled{mark(20, 0, 30, 10), mark(0, 30, 10, 40), mark(0, 0, 10, 10)};
    relines(scrambled);
    EXPECT_EQ(std::vector<std::uint64_t>({scrambled[0].x0, scrambled[0].line, scrambled[1].x0, scrambled[2].line}),
              (std::vector<std::uint64_t>{0, 0, 20, 1}));
}

TEST(ScanLines, Selections) {
    // Letters 40 high and 5 thick; a dot 8 high, 3 thick; a comma 14 high, 4 thick.
    std::vector<Blob> marks;
    for (std::uint64_t k = 0; k < 5; ++k) {
        Blob b = mark(20 * k, 0, 20 * k + 10, 40);
        for (std::uint64_t y = 0; y < 40; ++y)
            for (std::uint64_t x = 5; x < 10; ++x) b.mask[y * 10 + x] = 0;  // a 5 px wide stroke
        b.count = 200;
        marks.push_back(b);
    }
    Blob dot = mark(100, 30, 102, 38);  // 8 high; 2 · 16 / 20 = 1.6 thick
    Blob comma = mark(110, 30, 114, 44);  // 14 high; 2 · 56 / 36 ≈ 3.1 thick
    marks.push_back(dot);
    marks.push_back(comma);
    const std::vector<bool> kept(marks.size(), true);
    const auto small = small_marks(marks, kept, 70);
    EXPECT_EQ(small, (std::vector<bool>{false, false, false, false, false, true, false}));
    EXPECT_EQ(small_marks(marks, {true, true}, 70), std::vector<bool>(marks.size(), false));
    EXPECT_EQ(small_marks(marks, kept, 0), std::vector<bool>(marks.size(), false));

    const auto a = in_rect(marks, {0, 0}, {25, 20});
    EXPECT_EQ(a, in_rect(marks, {25, 20}, {0, 0}));
    EXPECT_EQ(a, (std::vector<bool>{true, true, false, false, false, false, false}));  // centre (25, 20) on the edge

    std::vector<Blob> fresh{mark(0, 0, 5, 5), mark(300, 300, 310, 310)};
    EXPECT_EQ(carry_selection(marks, kept, fresh), (std::vector<bool>{true, true}));
    std::vector<bool> some(marks.size(), false);
    some[0] = true;
    EXPECT_EQ(carry_selection(marks, some, fresh), (std::vector<bool>{true, false}));
}

// Rendered text: the pieces before joining are OpenCV's 8-connected components, and the
// threshold lies near scikit-image's Otsu.
TEST(ScanMarks, ComponentsMatchOpenCvOnRenderedText) {
    if (!std::filesystem::exists("/usr/bin/hb-view") ||
        test::run_program({"/usr/bin/python3", "-c", "import cv2, skimage, PIL"}).status != 0)
        GTEST_SKIP() << "hb-view, OpenCV or scikit-image missing";
    test::TempDir dir;
    const std::string font = (test::corpus_dir() / "source-sans" / "SourceSans3-Regular.otf").string();
    const auto png = dir / "line.png";
    auto r = test::run_program({"/usr/bin/hb-view", "--font-size=90", "--margin=20", "-O", "png", "-o", png.string(),
                                font, "Où ïl fàît «jôli» : ça, 12;"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = test::read_file(png);
    auto s = Specimen::load(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(s) << s.error();
    const std::uint8_t t = s->otsu();
    const std::string peers = std::string(QUILLERY_SOURCE_DIR) + "/tests/support/scan_peers.py";
    r = test::run_program({"/usr/bin/python3", peers, "otsu", png.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NEAR(t, std::stoi(r.out), 3);
    r = test::run_program({"/usr/bin/python3", peers, "components", png.string(), std::to_string(t)});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::array<std::uint64_t, 5>> want;
    std::istringstream in(r.out);
    for (std::array<std::uint64_t, 5> row; in >> row[0] >> row[1] >> row[2] >> row[3] >> row[4];) want.push_back(row);
    std::vector<std::array<std::uint64_t, 5>> got;
    for (const Blob& b : s->components(t)) got.push_back({b.x0, b.y0, b.width(), b.height(), b.count});
    std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) { return std::tie(a[1], a[0]) < std::tie(b[1], b[0]); });
    EXPECT_GT(want.size(), 20u);
    EXPECT_EQ(got, want);
    // Joined, the marks are the signs: the dots and accents sit with their letters.
    const auto marks = s->blobs(t);
    EXPECT_LT(marks.size(), want.size());
    for (const Blob& b : marks) EXPECT_EQ(b.line, 0u);
}

}  // namespace
}  // namespace quillery::scan
