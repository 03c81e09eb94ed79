#include <gtest/gtest.h>

#include "core/woff/woff.h"
#include "support/font_support.h"

namespace quillery {
namespace {

using cff::Bytes;
using test::be16;
using test::be32;
using test::rd16;
using test::rd32;
using test::rds16;

enum { n_contour, n_points, flag, woff2_glyf_glyph, composite, bbox, instruction };

// A transformed glyf written stream by stream.
struct Transformed {
    int num_glyphs = 0;
    std::array<Bytes, 7> s;
    std::vector<int> explicit_boxes;  // glyphs whose bbox bit is set
    std::vector<int> overlapping;     // glyphs whose overlap bit is set; empty: no bitmap
    int bitmap_shortfall = 0;         // bytes taken off the bbox bitmap

    Bytes bytes() const {
        Bytes bitmap(4 * static_cast<std::size_t>((num_glyphs + 31) / 32), 0);
        for (int g : explicit_boxes) bitmap[static_cast<std::size_t>(g / 8)] |= static_cast<std::uint8_t>(0x80 >> (g % 8));
        bitmap.resize(bitmap.size() - static_cast<std::size_t>(bitmap_shortfall));
        Bytes out;
        be16(out, 0);
        be16(out, overlapping.empty() ? 0 : 1);
        be16(out, num_glyphs);
        be16(out, 0);
        for (int i = 0; i < 7; ++i) be32(out, static_cast<std::uint32_t>(s[static_cast<std::size_t>(i)].size() + (i == bbox ? bitmap.size() : 0)));
        for (int i = 0; i < 7; ++i) {
            if (i == bbox) out.insert(out.end(), bitmap.begin(), bitmap.end());
            out.insert(out.end(), s[static_cast<std::size_t>(i)].begin(), s[static_cast<std::size_t>(i)].end());
        }
        if (!overlapping.empty()) {
            Bytes overlap((static_cast<std::size_t>(num_glyphs) + 7) / 8, 0);
            for (int g : overlapping) overlap[static_cast<std::size_t>(g / 8)] |= static_cast<std::uint8_t>(0x80 >> (g % 8));
            out.insert(out.end(), overlap.begin(), overlap.end());
        }
        return out;
    }
    // A simple glyph of one contour whose points are given as (flag, triplet bytes).
    Transformed& simple(const std::vector<std::pair<std::uint8_t, Bytes>>& points, const Bytes& instructions = {}) {
        ++num_glyphs;
        be16(s[n_contour], 1);
        woff::write_255_uint16(s[n_points], static_cast<std::uint16_t>(points.size()));
        for (const auto& [f, b] : points) {
            s[flag].push_back(f);
            s[woff2_glyf_glyph].insert(s[woff2_glyf_glyph].end(), b.begin(), b.end());
        }
        woff::write_255_uint16(s[woff2_glyf_glyph], static_cast<std::uint16_t>(instructions.size()));
        s[instruction].insert(s[instruction].end(), instructions.begin(), instructions.end());
        return *this;
    }
    Transformed& empty() {
        ++num_glyphs;
        be16(s[n_contour], 0);
        return *this;
    }
};

TEST(Woff2Glyf, NoGlyphsAndOnlyEmptyGlyphs) {
    const auto none = woff::reconstruct_glyf(Transformed{}.bytes());
    ASSERT_TRUE(none) << woff::text(none.error(), false);
    EXPECT_TRUE(none->glyf.empty());
    EXPECT_EQ(none->loca, (Bytes{0, 0, 0, 0}));

    const auto empties = woff::reconstruct_glyf(Transformed{}.empty().empty().empty().bytes());
    ASSERT_TRUE(empties);
    EXPECT_TRUE(empties->glyf.empty());
    EXPECT_EQ(empties->loca, Bytes(16, 0));
    EXPECT_EQ(empties->x_min, (std::vector<std::int16_t>{0, 0, 0}));
}

TEST(Woff2Glyf, ThreePointGlyphWithByteAndWordDeltas) {
    // dx = 255, then -255, then 256; dy = 0 throughout. A second glyph follows.
    Transformed t;
    t.simple({{11, {0xFF}}, {10, {0xFF}}, {13, {0x00}}}).simple({{1, {0x05}}});
    const auto r = woff::reconstruct_glyf(t.bytes());
    ASSERT_TRUE(r) << woff::text(r.error(), false);
    const Bytes first = {0x00, 0x01,                                      // one contour
                         0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // box 0, 0, 256, 0
                         0x00, 0x02, 0x00, 0x00,                          // endPts, no instructions
                         0x33, 0x23, 0x21,                                // flags: +byte, -byte, word
                         0xFF, 0xFF, 0x01, 0x00,                          // x
                         0x00, 0x00, 0x00};                               // padding to 24
    ASSERT_GE(r->glyf.size(), first.size());
    EXPECT_EQ(Bytes(r->glyf.begin(), r->glyf.begin() + 24), first);
    EXPECT_EQ(rd32(r->loca, 4), 24u);
    EXPECT_EQ(rd32(r->loca, 8), r->glyf.size());
    EXPECT_EQ(r->glyf.size() % 4, 0u);
    EXPECT_EQ(r->x_min, (std::vector<std::int16_t>{0, 0}));
}

TEST(Woff2Glyf, TripletTable) {
    struct Case {
        std::uint8_t flag;
        Bytes bytes;
        int dx, dy;
    };
    const std::vector<Case> cases = {
        {0, {5}, 0, -5},
        {1, {5}, 0, 5},
        {9, {0xFF}, 0, 1279},
        {11, {7}, 7, 0},
        {18, {0}, -1024, 0},
        {20, {0x00}, -1, -1},
        {83, {0xFF}, 64, 64},
        {113, {3, 4}, 516, -261},
        {123, {0x12, 0x34, 0x56}, 291, 1110},
        {124, {0x12, 0x34, 0x56, 0x78}, -4660, -22136},
        {0x81, {5}, 0, 5},  // off the curve
    };
    for (const auto& c : cases) {
        const auto r = woff::reconstruct_glyf(Transformed{}.simple({{c.flag, c.bytes}}).bytes());
        ASSERT_TRUE(r) << int(c.flag) << ": " << woff::text(r.error(), false);
        // One point: the computed box is the point itself.
        EXPECT_EQ(rds16(r->glyf, 2), c.dx) << int(c.flag);
        EXPECT_EQ(rds16(r->glyf, 4), c.dy) << int(c.flag);
        EXPECT_EQ(rds16(r->glyf, 6), c.dx) << int(c.flag);
        EXPECT_EQ(rds16(r->glyf, 8), c.dy) << int(c.flag);
        EXPECT_EQ(r->glyf[14] & 1, c.flag & 0x80 ? 0 : 1) << int(c.flag);
        EXPECT_EQ(r->x_min[0], c.dx);
    }
}

TEST(Woff2Glyf, CompositeTakesItsBoxWhateverItsBit) {
    Transformed t;
    t.num_glyphs = 2;
    be16(t.s[n_contour], -3);  // any negative count is a composite, written back as -1
    t.s[bbox] = {0xFF, 0x9C, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03,   // composite box, xMin -100
                 0x00, 0x07, 0x00, 0x08, 0x00, 0x09, 0x00, 0x0A};  // explicit box of glyph 1
    t.explicit_boxes = {1};
    // One component: WE_HAVE_INSTRUCTIONS | WE_HAVE_A_TWO_BY_TWO, byte arguments.
    t.s[composite] = {0x01, 0x80, 0x00, 0x01, 0x05, 0x06, 1, 2, 3, 4, 5, 6, 7, 8};
    woff::write_255_uint16(t.s[woff2_glyf_glyph], 2);  // the composite's instructions
    t.s[instruction] = {0xAA, 0xBB};
    be16(t.s[n_contour], 1);
    woff::write_255_uint16(t.s[n_points], 1);
    t.s[flag].push_back(1);
    t.s[woff2_glyf_glyph].push_back(9);
    woff::write_255_uint16(t.s[woff2_glyf_glyph], 0);
    const auto r = woff::reconstruct_glyf(t.bytes());
    ASSERT_TRUE(r) << woff::text(r.error(), false);
    const Bytes first = {0xFF, 0xFF, 0xFF, 0x9C, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x01, 0x80, 0x00, 0x01, 0x05,
                         0x06, 1, 2, 3, 4, 5, 6, 7, 8, 0x00, 0x02, 0xAA, 0xBB};
    EXPECT_EQ(Bytes(r->glyf.begin(), r->glyf.begin() + 28), first);
    EXPECT_EQ(rd32(r->loca, 4), 28u);
    EXPECT_EQ(Bytes(r->glyf.begin() + 30, r->glyf.begin() + 38), Bytes(t.s[bbox].begin() + 8, t.s[bbox].end()));
    EXPECT_EQ(r->x_min, (std::vector<std::int16_t>{-100, 7}));
}

TEST(Woff2Glyf, OverlapBitAndInstructions) {
    Bytes instructions(300);
    for (std::size_t i = 0; i < instructions.size(); ++i) instructions[i] = static_cast<std::uint8_t>(i);
    Transformed t;
    t.simple({{1, {5}}, {1, {5}}}).simple({{1, {5}}}, instructions);
    t.overlapping = {0};
    const auto r = woff::reconstruct_glyf(t.bytes());
    ASSERT_TRUE(r) << woff::text(r.error(), false);
    EXPECT_EQ(r->glyf[14], 0x01 | 0x40 | 0x10 | 0x04 | 0x20);  // overlap on the first point only
    EXPECT_EQ(r->glyf[15], 0x01 | 0x10 | 0x04 | 0x20);
    const std::size_t second = rd32(r->loca, 4);
    EXPECT_EQ(rd16(r->glyf, second + 12), 300);
    EXPECT_EQ(Bytes(r->glyf.begin() + static_cast<long>(second) + 14, r->glyf.begin() + static_cast<long>(second) + 314), instructions);
    EXPECT_EQ(r->glyf[second + 314], 0x01 | 0x10 | 0x04 | 0x20);  // no overlap bit: glyph 1 is not in the bitmap
}

TEST(Woff2Glyf, Errors) {
    struct Case {
        const char* name;
        Bytes data;
        const char* error;
    };
    const auto with = [](auto change) {
        Transformed t;
        t.simple({{11, {0xFF}}, {10, {0xFF}}});
        change(t);
        return t.bytes();
    };
    const auto cut = [](Bytes b, std::size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    const Transformed good = [] { Transformed t; t.simple({{11, {0xFF}}}); return t; }();
    Transformed overlap_cut = good;
    overlap_cut.overlapping = {0};
    Bytes huge_glyph;
    {
        Transformed t;
        t.num_glyphs = 1;
        be16(t.s[n_contour], 2);
        woff::write_255_uint16(t.s[n_points], 65535);
        woff::write_255_uint16(t.s[n_points], 1);
        t.s[flag].assign(70000, 0);
        huge_glyph = t.bytes();
    }
    const std::vector<Case> cases = {
        {"35 bytes", Bytes(35, 0), "table glyf WOFF2 tronquée"},
        {"streams past the end", cut(good.bytes(), 1), "table glyf WOFF2 tronquée"},
        {"overlap bitmap missing", cut(overlap_cut.bytes(), 1), "table glyf WOFF2 tronquée"},
        {"bbox stream shorter than its bitmap", with([](Transformed& t) { t.bitmap_shortfall = 1; }), "boîtes WOFF2 tronquées"},
        {"contour count missing", with([](Transformed& t) { t.num_glyphs = 2; }), "table glyf WOFF2 tronquée"},
        {"point count missing", with([](Transformed& t) { t.s[n_points].clear(); }), "flux WOFF2 tronqué"},
        {"flag missing", with([](Transformed& t) { t.s[flag].pop_back(); }), "table glyf WOFF2 tronquée"},
        {"instruction length missing", with([](Transformed& t) { t.s[woff2_glyf_glyph] = {0xFF, 0xFF}; }), "flux WOFF2 tronqué"},
        {"triplet bytes missing", with([](Transformed& t) { t.s[flag][1] = 124; t.s[woff2_glyf_glyph] = {0xFF, 0x01, 0x02}; }),
         "table glyf WOFF2 tronquée"},
        {"instructions missing", with([](Transformed& t) { t.s[woff2_glyf_glyph].back() = 3; }), "table glyf WOFF2 tronquée"},
        {"explicit box missing", with([](Transformed& t) { t.explicit_boxes = {0}; }), "table glyf WOFF2 tronquée"},
        {"more points than a glyph holds", huge_glyph, "table glyf WOFF2 invalide"},
        {"composite box missing", [] { Transformed t; t.num_glyphs = 1; be16(t.s[n_contour], -1); return t.bytes(); }(),
         "table glyf WOFF2 tronquée"},
        {"composite record cut", [] { Transformed t; t.num_glyphs = 1; be16(t.s[n_contour], -1); t.s[bbox].assign(8, 0);
                                      t.s[composite] = {0x00, 0x01, 0x00, 0x01, 0x00}; return t.bytes(); }(),
         "table glyf WOFF2 tronquée"},
        {"composite instruction length missing",
         [] { Transformed t; t.num_glyphs = 1; be16(t.s[n_contour], -1); t.s[bbox].assign(8, 0);
              t.s[composite] = {0x01, 0x00, 0x00, 0x01, 0x00, 0x00}; return t.bytes(); }(),
         "flux WOFF2 tronqué"},
    };
    for (const auto& c : cases) {
        const auto r = woff::reconstruct_glyf(c.data);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(woff::text(r.error(), false), c.error) << c.name;
    }
}

TEST(Woff2Hmtx, Reconstruction) {
    struct Case {
        const char* name;
        Bytes data;
        int metrics, glyphs;
        std::vector<std::int16_t> x_min;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {"all bearings stored", {0x00, 0x01, 0xF4, 0xFF, 0xFE, 0x00, 0x07}, 1, 2, {}, {0x01, 0xF4, 0xFF, 0xFE, 0x00, 0x07}},
        {"flags 3, no xMin list", {0x03, 0x01, 0xF4, 0x02, 0x58}, 2, 3, {}, {0x01, 0xF4, 0, 0, 0x02, 0x58, 0, 0, 0, 0}},
        {"flags 1 from xMin, beyond the list 0", {0x01, 0x00, 0x0A, 0x00, 0x0B, 0x00, 0x05}, 2, 3, {-3},
         {0x00, 0x0A, 0xFF, 0xFD, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x05}},
        {"flags 2 from xMin", {0x02, 0x00, 0x0A, 0x00, 0x04}, 1, 2, {9, -2}, {0x00, 0x0A, 0x00, 0x04, 0xFF, 0xFE}},
        {"more metrics than glyphs", {0x00, 0x00, 0x0A, 0x00, 0x0B, 0x00, 0x01, 0x00, 0x02}, 2, 1, {}, {0x00, 0x0A, 0x00, 0x01}},
        {"reserved flag bits", {0xFC, 0x00, 0x0A, 0x00, 0x01}, 1, 1, {}, {0x00, 0x0A, 0x00, 0x01}},
    };
    for (const auto& c : cases) {
        const auto r = woff::reconstruct_hmtx(c.data, static_cast<std::uint16_t>(c.metrics), static_cast<std::uint16_t>(c.glyphs), c.x_min);
        ASSERT_TRUE(r) << c.name << ": " << woff::text(r.error(), false);
        EXPECT_EQ(*r, c.expected) << c.name;
    }
    for (const Bytes& bad : std::vector<Bytes>{{}, {0x00, 0x01}, {0x00, 0x01, 0xF4, 0x00}}) {
        const auto r = woff::reconstruct_hmtx(bad, 1, 2, {});
        ASSERT_FALSE(r);
        EXPECT_EQ(woff::text(r.error(), false), "table glyf WOFF2 tronquée");
    }
}

}  // namespace
}  // namespace quillery
