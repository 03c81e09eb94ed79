// The CFF writer's bytes: operands, reals, INDEX offset sizes, string identifiers, the Top and
// Private DICTs, charstrings, and the conversion of a TrueType font's tables.
#include <gtest/gtest.h>

#include "core/cff/cff.h"
#include "support/font_support.h"

namespace quillery {
namespace {

using cff::Bytes;
using cff::PathElement;

Bytes dict(std::int32_t v) {
    Bytes out;
    cff::dict_number(out, v);
    return out;
}
Bytes charstring_operand(std::int32_t v) {
    Bytes out;
    cff::charstring_number(out, v);
    return out;
}

TEST(CffWriter, OperandForms) {
    struct Case {
        std::int32_t v;
        Bytes in_dict, in_charstring;
    };
    const Case cases[] = {
        {0, {0x8B}, {0x8B}},
        {107, {0xF6}, {0xF6}},
        {-107, {0x20}, {0x20}},
        {108, {0xF7, 0x00}, {0xF7, 0x00}},
        {1131, {0xFA, 0xFF}, {0xFA, 0xFF}},
        {-108, {0xFB, 0x00}, {0xFB, 0x00}},
        {-1131, {0xFE, 0xFF}, {0xFE, 0xFF}},
        {1132, {0x1C, 0x04, 0x6C}, {0x1C, 0x04, 0x6C}},
        {-32768, {0x1C, 0x80, 0x00}, {0x1C, 0x80, 0x00}},
        {40000, {0x1D, 0x00, 0x00, 0x9C, 0x40}, {0x1C, 0x7F, 0xFF}},
        {-40000, {0x1D, 0xFF, 0xFF, 0x63, 0xC0}, {0x1C, 0x80, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(dict(c.v), c.in_dict);
        EXPECT_EQ(charstring_operand(c.v), c.in_charstring);
    }
}

TEST(CffWriter, RealOperands) {
    struct Case {
        double v;
        Bytes bytes;
    };
    const Case cases[] = {
        {1.0 / 2048, {0x1e, 0x0a, 0x00, 0x04, 0x88, 0x28, 0x12, 0x5f}},
        {0.0, {0x1e, 0x0f}},
        {-2.5, {0x1e, 0xe2, 0xa5, 0xff}},
        {0.001, {0x1e, 0x0a, 0x00, 0x1f}},
    };
    for (const auto& c : cases) {
        Bytes out;
        cff::dict_real(out, c.v);
        EXPECT_EQ(out, c.bytes) << c.v;
    }
}

TEST(CffWriter, IndexOffsetSizes) {
    EXPECT_EQ(cff::write_index({}), (Bytes{0, 0}));
    EXPECT_EQ(cff::write_index({{7, 8}, {}}), (Bytes{0, 2, 1, 1, 3, 3, 7, 8}));
    // The last offset is the data length + 1: 255 fits in one byte, 256 does not.
    Bytes i254 = cff::write_index({Bytes(254, 0xAA)});
    EXPECT_EQ(i254[2], 1);
    EXPECT_EQ(i254.size(), 2 + 1 + 2 + 254u);
    Bytes i255 = cff::write_index({Bytes(100, 1), Bytes(155, 2)});
    EXPECT_EQ(i255[2], 2);
    EXPECT_EQ((Bytes{i255.begin() + 3, i255.begin() + 9}), (Bytes{0, 1, 0, 101, 1, 0}));
    EXPECT_EQ(cff::write_index({Bytes(70000, 0)})[2], 3);
}

TEST(CffWriter, StringIdentifiers) {
    std::vector<std::string> custom;
    EXPECT_EQ(cff::string_id(".notdef", custom), 0);
    EXPECT_EQ(cff::string_id("space", custom), 1);
    EXPECT_EQ(cff::string_id("A", custom), 34);
    EXPECT_EQ(cff::string_id("Regular", custom), 388);
    EXPECT_EQ(cff::string_id("Semibold", custom), 390);
    EXPECT_TRUE(custom.empty());
    EXPECT_EQ(cff::string_id("1.0", custom), 391);
    EXPECT_EQ(cff::string_id("Quill", custom), 392);
    EXPECT_EQ(cff::string_id("1.0", custom), 391);
    EXPECT_EQ(custom, (std::vector<std::string>{"1.0", "Quill"}));
}

TEST(CffWriter, TopDictFontMatrixOnlyAwayFrom1000) {
    const cff::TopDictSids sids{391, 392, 392, 388};
    const cff::BBox box{-10, -200, 900, 800};
    const Bytes at1000 = cff::top_dict(sids, box, 1000, 1, 2, 3, 4);
    const Bytes at2048 = cff::top_dict(sids, box, 2048, 1, 2, 3, 4);
    const Bytes matrix = {0x1e, 0x0a, 0x00, 0x04, 0x88, 0x28, 0x12, 0x5f, 0x1e, 0x0f, 0x1e, 0x0f,
                          0x1e, 0x0a, 0x00, 0x04, 0x88, 0x28, 0x12, 0x5f, 0x1e, 0x0f, 0x1e, 0x0f, 0x0c, 0x07};
    ASSERT_EQ(at2048.size(), at1000.size() + matrix.size());
    EXPECT_TRUE(std::search(at2048.begin(), at2048.end(), matrix.begin(), matrix.end()) != at2048.end());
    EXPECT_TRUE(std::search(at1000.begin(), at1000.end(), matrix.begin(), matrix.end() - 2) == at1000.end());
    // The offsets keep the 5-byte form whatever their size: the length never depends on them.
    EXPECT_EQ(cff::top_dict(sids, box, 1000, 0, 0, 0, 0).size(), at1000.size());
    const Bytes tail = {29, 0, 0, 0, 1, 15, 29, 0, 0, 0, 2, 17, 29, 0, 0, 0, 4, 29, 0, 0, 0, 3, 18};
    EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), at1000.rbegin()));
}

TEST(CffWriter, PrivateDict) {
    EXPECT_EQ(cff::private_dict(nullptr, 500, 500), (Bytes{0xF8, 0x88, 20, 0xF8, 0x88, 21}));
    cff::PsFontHints h;
    h.blue_values = {{-10, 0}, {500, 510}};
    h.other_blues = {{-210, -200}};
    h.std_hw = 80;
    h.stem_snap_h = {80};      // one value: not written
    h.stem_snap_v = {90, 100};
    const Bytes expected = {0x81, 0x95, 0xF8, 0x88, 0x95, 6,  // -10 10, 500 10
                            0xFB, 0x66, 0x95, 7,              // -210 10
                            0xDB, 10,                         // 80
                            0xE5, 0x95, 12, 13,               // 90 10
                            0x8B, 20, 0x8B, 21};
    EXPECT_EQ(cff::private_dict(&h, 0, 0), expected);
}

cff::GlyphStems fixed_stems(const cff::Path&) { return {{{0, 80}, {200, 50}}, {{10, 100}}}; }

TEST(CffWriter, Charstrings) {
    using E = PathElement;
    std::vector<cff::GlyphOutline> glyphs = {
        {".notdef", {}},
        // A line that rounds onto the current point writes nothing; a move is always written.
        // Halves round upwards: (10.5, -10.5) is (11, -10).
        {"a", {{E::move_to, {{0.4, -0.4}}}, {E::line_to, {{0.3, 0.2}}}, {E::line_to, {{10.5, -10.5}}}, {E::close, {}}}},
        // A curve back to the start, closed: the next move is relative to that start.
        {"b",
         {{E::move_to, {{10, 10}}}, {E::curve_to, {{20, 10}, {30, 20}, {10, 10}}}, {E::close, {}}, {E::move_to, {{15, 10}}}}},
        // A quadratic becomes a cubic from the rounded current point and the unrounded points.
        {"c", {{E::move_to, {{0, 0}}}, {E::quad_to, {{30, 30}, {60.2, 0}}}}},
    };
    const std::vector<std::uint16_t> advances = {500, 500, 600, 500};
    auto cs = cff::charstrings(glyphs, advances, 500, 500, std::nullopt);
    ASSERT_EQ(cs.size(), 4u);
    EXPECT_EQ(cs[0], (Bytes{14}));
    EXPECT_EQ(cs[1], (Bytes{0x8B, 0x8B, 21, 0x96, 0x81, 5, 14}));
    // width 100, rmoveto 10 10, rrcurveto 10 0 10 10 -20 -10, rmoveto 5 0
    EXPECT_EQ(cs[2], (Bytes{0xEF, 0x95, 0x95, 21, 0x95, 0x8B, 0x95, 0x95, 0x77, 0x81, 8, 0x90, 0x8B, 21, 14}));
    // c1 = (20, 20), c2 = 60.2 + 2/3·(30 − 60.2) = 40.066… → 40, 20; end 60, 0.
    EXPECT_EQ(cs[3], (Bytes{0x8B, 0x8B, 21, 0x9F, 0x9F, 0x9F, 0x8B, 0x9F, 0x77, 8, 14}));

    // With hints: stems as deltas from the previous stem's end, before the path.
    const cff::Hints hints{{}, &fixed_stems};
    auto hinted = cff::charstrings({{".notdef", {}}}, advances, 500, 500, hints);
    EXPECT_EQ(hinted[0], (Bytes{0x8B, 0xDB, 0xF7, 0x0C, 0xBD, 1, 0x95, 0xEF, 3, 14}));
}

// A compiled TrueType font in tables: its extra tables go through, outline tables go.
TEST(CffWriter, ConversionOfTables) {
    auto table = [](const char* tag, Bytes bytes) { return test::sfnt_table(tag, std::move(bytes)); };
    Bytes head(54, 0);
    head[50] = 0, head[51] = 1;
    Bytes hhea(36, 0);
    hhea[35] = 1;  // one long metric
    Bytes post(32 + 10, 7);
    auto ttf = cff::build_sfnt(0x00010000, {table("head", head), table("hhea", hhea), table("hmtx", {0x01, 0xF4, 0, 0, 0, 0}),
                                            table("maxp", {0, 1, 0, 0, 0, 2, 9, 9}), table("post", post),
                                            table("DSIG", {1, 2, 3}), table("gasp", {0, 1}), table("glyf", {0}),
                                            table("loca", {0, 0}), table("cvt ", {0, 0}), table("name", {5})});
    std::vector<cff::GlyphOutline> glyphs = {{".notdef", {}}, {"space", {}}};
    auto otf = cff::otf_from_ttf(ttf, glyphs, "Quill-R", "Quill", "Quill", 1000, std::nullopt);
    ASSERT_TRUE(otf) << otf.error();
    auto read = cff::parse_sfnt(*otf);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sfnt_version, 0x4F54544Fu);
    std::vector<std::string> tags;
    for (const auto& t : read->tables) tags.push_back(cff::tag_text(t.tag));
    EXPECT_EQ(tags, (std::vector<std::string>{"CFF ", "DSIG", "head", "hhea", "hmtx", "maxp", "name", "post"}));
    auto get = [&](const char* tag) {
        for (const auto& t : read->tables)
            if (cff::tag_text(t.tag) == tag) return t.bytes;
        return Bytes{};
    };
    EXPECT_EQ(get("DSIG"), (Bytes{1, 2, 3}));
    EXPECT_EQ(get("maxp"), (Bytes{0, 0, 0x50, 0, 0, 2}));
    EXPECT_EQ(get("head")[51], 0);
    Bytes post_out = get("post");
    ASSERT_EQ(post_out.size(), 32u);
    EXPECT_EQ((Bytes{post_out.begin(), post_out.begin() + 5}), (Bytes{0, 3, 0, 0, 7}));
    // Both glyphs repeat the one long metric: no width operand, Private DICT holds the widths only.
    const Bytes cff = get("CFF ");
    EXPECT_EQ((Bytes{cff.end() - 8, cff.end()}), (Bytes{14, 14, 0xF8, 0x88, 20, 0xF8, 0x88, 21}));
    // A full name equal to the family is stored once: the String INDEX holds "1.0" and "Quill".
    const Bytes strings = cff::write_index({{'1', '.', '0'}, {'Q', 'u', 'i', 'l', 'l'}});
    EXPECT_TRUE(std::search(cff.begin(), cff.end(), strings.begin(), strings.end()) != cff.end());

    struct Failure {
        std::vector<cff::SfntTable> tables;
        std::size_t outlines;
        std::string text;  // without an English form: the same in both languages
    };
    const Failure failures[] = {
        {{table("hmtx", {}), table("maxp", {0, 0, 0, 0, 0, 2})}, 2, "hhea absente"},
        {{table("hhea", hhea), table("maxp", {0, 0, 0, 0, 0, 2})}, 2, "hmtx absente"},
        {{table("hhea", hhea), table("hmtx", {})}, 2, "maxp absente"},
        {{table("hhea", hhea), table("hmtx", {0, 0, 0, 0}), table("maxp", {0, 0, 0, 0, 0, 2})}, 3,
         "2 glyphes dans la fonte compilée, 3 tracés fournis"},
        {{table("hhea", hhea), table("hmtx", {0, 0, 0, 0}), table("maxp", {0, 0, 0, 0, 0})}, 2, "maxp trop courte"},
        {{table("hhea", Bytes(35, 0)), table("hmtx", {0, 0, 0, 0}), table("maxp", {0, 0, 0, 0, 0, 2})}, 2, "hhea trop courte"},
        {{table("hhea", hhea), table("hmtx", {0, 0, 0}), table("maxp", {0, 0, 0, 0, 0, 2})}, 2, "hmtx trop courte"},
    };
    for (const auto& f : failures) {
        auto result = cff::otf_from_ttf(cff::build_sfnt(0x00010000, f.tables), std::vector<cff::GlyphOutline>(f.outlines), "P", "F", "F",
                                        1000, std::nullopt);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), (lang::Text{f.text, f.text}));
    }
    EXPECT_EQ(cff::otf_from_ttf(Bytes(5, 0), glyphs, "P", "F", "F", 1000, std::nullopt).error(),
              (lang::Text{"fonte trop courte", "fonte trop courte"}));
}

TEST(CffWriter, FontBoundingBox) {
    using E = PathElement;
    // The curve's extreme, not its control point, sets the top; NaN never wins.
    std::vector<cff::GlyphOutline> glyphs = {
        {"a", {{E::move_to, {{0.5, 0}}}, {E::curve_to, {{0.5, 100}, {99.5, 100}, {99.5, 0}}}}},
        {"b", {}},
        {"c", {{E::move_to, {{std::nan(""), -3.5}}}}},
    };
    EXPECT_EQ(cff::font_bbox(glyphs), (cff::BBox{0, -4, 100, 75}));
    EXPECT_EQ(cff::font_bbox({{"b", {}}}), cff::BBox{});
}

}  // namespace
}  // namespace quillery
