// The hinted raster: layout numbers, image sizes, right-to-left lines, agreement with
// FreeType's own rendering unhinted, and whole-pixel placement once hinted by ttfautohint.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <filesystem>

#include "core/compile/compile.h"
#include "core/demo/demo.h"
#include "core/hint/hint.h"
#include "core/model/font.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

TEST(HintRaster, Layout) {
    struct Case {
        float size, ppem;
        int margin, line_advance;
    };
    const Case cases[] = {{20, 20, 20, 26}, {4, 4, 4, 6}, {2, 4, 4, 6}, {200, 96, 96, 125}, {12.5f, 12.5f, 13, 16}};
    for (const auto& c : cases) {
        auto l = hint::raster_layout(c.size);
        EXPECT_EQ(l.ppem, c.ppem) << c.size;
        EXPECT_EQ(l.margin, c.margin) << c.size;
        EXPECT_EQ(l.line_advance, c.line_advance) << c.size;
    }
}

const compile::Bytes& demo_ttf() {
    static const compile::Bytes bytes = [] {
        model::Font font = demo::font();
        auto ttf = compile::compile_master(font, font.masters.front().id);
        EXPECT_TRUE(ttf) << ttf.error();
        return ttf ? *ttf : compile::Bytes{};
    }();
    return bytes;
}

const compile::Bytes& mulish_ttf() {
    static const compile::Bytes bytes = [] {
        auto mulish = ufo::import_designspace((test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace").string());
        EXPECT_TRUE(mulish);
        if (!mulish) return compile::Bytes{};
        auto ttf = compile::compile_master(*mulish, mulish->masters.back().id);  // Black: stems over a pixel wide
        EXPECT_TRUE(ttf) << ttf.error();
        return ttf ? *ttf : compile::Bytes{};
    }();
    return bytes;
}

std::vector<sfnt::ShapedGlyph> shaped(const compile::Bytes& font, std::string_view text) {
    auto compiled = sfnt::Compiled::create(font);
    EXPECT_TRUE(compiled);
    return compiled ? compiled->shape_in(text, {}, {}) : std::vector<sfnt::ShapedGlyph>{};
}

// hhea ascender and descender in pixels, as FreeType reads them.
std::pair<double, double> ascent_descent(const compile::Bytes& font, double ppem) {
    auto compiled = sfnt::Compiled::create(font);
    auto [asc, desc] = compiled->vertical_metrics();
    const double s = ppem / compiled->units_per_em();
    return {asc * s, desc * s};
}

TEST(HintRaster, EmptyAndFailures) {
    ASSERT_FALSE(demo_ttf().empty());
    auto empty = hint::render_lines_dir(demo_ttf(), {}, {}, 20, 0, {}, false);
    ASSERT_TRUE(empty) << empty.error();
    auto [asc, desc] = ascent_descent(demo_ttf(), 20);
    EXPECT_EQ(empty->width, 20u);
    EXPECT_EQ(empty->height, static_cast<unsigned>(40 + std::ceil(asc) - std::floor(desc)));
    for (float v : empty->coverage) ASSERT_EQ(v, 0.0f);
    const std::vector<std::uint8_t> junk(100, 7);
    EXPECT_FALSE(hint::render_lines_dir(junk, {}, {}, 20, 0, {}, false));
}

// The columns of a row band that carry ink: (first, last).
std::pair<int, int> ink_columns(const hint::LinesRaster& r, unsigned y0, unsigned y1) {
    int first = -1, last = -1;
    for (unsigned y = y0; y < y1 && y < r.height; ++y)
        for (unsigned x = 0; x < r.width; ++x)
            if (r.coverage[y * r.width + x] > 0.01f) {
                if (first < 0 || static_cast<int>(x) < first) first = static_cast<int>(x);
                last = std::max(last, static_cast<int>(x));
            }
    return {first, last};
}

TEST(HintRaster, RightToLeftLineEndsAtTheWidestLine) {
    auto wide = shaped(demo_ttf(), "nnnnnn");
    auto narrow = shaped(demo_ttf(), "nn");
    ASSERT_FALSE(wide.empty());
    const float px = 20;
    auto plain = hint::render_lines_dir(demo_ttf(), {wide, narrow}, {}, px, 0, {}, false);
    // The flag list shorter than the lines: the missing flag reads as false.
    auto flagged = hint::render_lines_dir(demo_ttf(), {wide, narrow, narrow}, {false, true}, px, 0, {}, false);
    ASSERT_TRUE(plain && flagged);
    const auto layout = hint::raster_layout(px);
    const unsigned L = static_cast<unsigned>(layout.line_advance);
    const unsigned asc = static_cast<unsigned>(std::ceil(ascent_descent(demo_ttf(), px).first));
    auto row_band = [&](unsigned k) { return std::pair<unsigned, unsigned>{k * L + layout.margin, k * L + layout.margin + asc}; };
    auto [w0, w1] = ink_columns(*plain, row_band(0).first, row_band(0).second);
    auto [n0, n1] = ink_columns(*plain, row_band(1).first, row_band(1).second);
    auto [r0, r1] = ink_columns(*flagged, row_band(1).first, row_band(1).second);
    auto [t0, t1] = ink_columns(*flagged, row_band(2).first, row_band(2).second);
    EXPECT_EQ(r1, w1);  // same right edge as the widest line (both end with the same glyph)
    EXPECT_EQ(r1 - r0, n1 - n0);
    EXPECT_EQ(t0, n0);  // third line: no flag, left aligned
}

// FreeType's own rendering of one glyph, unhinted, placed at the same whole-pixel origin.
TEST(HintRaster, UnhintedAgreesWithFreeType) {
    const auto& font = mulish_ttf();
    ASSERT_FALSE(font.empty());
    const float px = 40;
    auto line = shaped(font, "a");
    ASSERT_EQ(line.size(), 1u);
    auto ours = hint::render_lines_dir(font, {line}, {}, px, 0, {}, false);
    ASSERT_TRUE(ours);
    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Memory_Face(lib, font.data(), static_cast<FT_Long>(font.size()), 0, &face), 0);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(px * 64), 72, 72);
    ASSERT_EQ(FT_Load_Glyph(face, line[0].glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER), 0);
    const FT_Bitmap& bm = face->glyph->bitmap;
    const auto layout = hint::raster_layout(px);
    auto [asc, desc] = ascent_descent(font, px);
    const int ox = layout.margin, oy = layout.margin + static_cast<int>(std::ceil(asc));
    std::vector<float> theirs(ours->coverage.size(), 0.0f);
    for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned c = 0; c < bm.width; ++c) {
            const int x = ox + face->glyph->bitmap_left + static_cast<int>(c), y = oy - face->glyph->bitmap_top + static_cast<int>(r);
            if (x >= 0 && y >= 0 && x < static_cast<int>(ours->width) && y < static_cast<int>(ours->height))
                theirs[static_cast<std::size_t>(y) * ours->width + x] = bm.buffer[r * bm.pitch + c] / 255.0f;
        }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    double total = 0, worst = 0, ink = 0;
    std::size_t inked = 0;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        const double d = std::abs(theirs[i] - ours->coverage[i]);
        worst = std::max(worst, d);
        if (theirs[i] > 0 || ours->coverage[i] > 0) total += d, ++inked;
        ink += theirs[i];
    }
    ASSERT_GT(ink, 50.0);
    // Four sub-scanlines per row bound the vertical error of an edge to an eighth of a pixel;
    // averaged over the inked pixels the two renderings agree within 0.05.
    EXPECT_LT(total / static_cast<double>(inked), 0.05);
    EXPECT_LT(worst, 0.16);
}

// The darkest pixel of the first and of the last row that carry ink: near 1 when the glyph's
// top and bottom edges fall on pixel boundaries, grey when they cut through a row.
std::pair<float, float> edge_rows(const hint::LinesRaster& r) {
    std::vector<float> best(r.height, 0.0f);
    for (unsigned y = 0; y < r.height; ++y)
        for (unsigned x = 0; x < r.width; ++x) best[y] = std::max(best[y], r.coverage[y * r.width + x]);
    int first = -1, last = -1;
    for (unsigned y = 0; y < r.height; ++y)
        if (best[y] > 0.02f) {
            if (first < 0) first = static_cast<int>(y);
            last = static_cast<int>(y);
        }
    if (first < 0) return {0, 0};
    return {best[static_cast<std::size_t>(first)], best[static_cast<std::size_t>(last)]};
}

TEST(HintRaster, AutohintedMulishSitsOnWholePixels) {
    if (!fs::exists("/usr/bin/ttfautohint")) GTEST_SKIP() << "ttfautohint missing";
    const auto& font = mulish_ttf();
    ASSERT_FALSE(font.empty());
    auto hinted_font = hint::ttfautohint_with(font, {});
    ASSERT_TRUE(hinted_font) << hinted_font.error();
    const float px = 12;
    auto line = shaped(*hinted_font, "x");
    ASSERT_EQ(line.size(), 1u);
    auto hinted = hint::render_lines_dir(*hinted_font, {line}, {}, px, 0, {}, true);
    auto plain = hint::render_lines_dir(*hinted_font, {line}, {}, px, 0, {}, false);
    ASSERT_TRUE(hinted && plain);
    const auto [hinted_top, hinted_bottom] = edge_rows(*hinted);
    const auto [plain_top, plain_bottom] = edge_rows(*plain);
    EXPECT_GT(hinted_top, 0.9f);
    EXPECT_GT(hinted_bottom, 0.9f);
    EXPECT_LT(std::min(plain_top, plain_bottom), 0.9f);

    // Two x in a row, kept apart by tracking: hinted, the second is the first moved by a whole
    // number of pixels.
    auto two = shaped(*hinted_font, "xx");
    auto pair = hint::render_lines_dir(*hinted_font, {two}, {}, px, 500, {}, true);
    ASSERT_TRUE(pair);
    const auto [a0, a1] = ink_columns(*pair, 0, pair->height);
    const auto [b0, b1] = ink_columns(*hinted, 0, hinted->height);
    const int glyph_width = b1 - b0 + 1;
    const int shift = (a1 - a0 + 1) - glyph_width;
    ASSERT_GT(shift, 0);
    bool same = true;
    for (unsigned y = 0; y < pair->height; ++y)
        for (int x = b0; x <= b1; ++x)
            if (std::abs(pair->coverage[y * pair->width + x + shift] - hinted->coverage[y * hinted->width + x]) > 1e-5f) same = false;
    EXPECT_TRUE(same);
}

}  // namespace
}  // namespace quillery
