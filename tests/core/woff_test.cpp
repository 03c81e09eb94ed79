#include <gtest/gtest.h>
#include <zlib.h>

#include "core/cff/cff.h"
#include "core/lang/lang.h"
#include "core/woff/woff.h"
#include "support/font_support.h"

namespace quillery {
namespace {

using cff::Bytes;
using test::be16;
using test::be32;
using test::rd16;
using test::rd32;

Bytes tiny_font() {
    std::vector<cff::SfntTable> tables;
    for (const auto& t : test::tiny_font_tables(test::sample_glyphs(), true)) tables.push_back(test::sfnt_table(t.tag, t.bytes));
    return cff::build_sfnt(0x00010000, tables);
}

Bytes zlib(const Bytes& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

// A WOFF file by hand: entries (tag, stored bytes, origLength) after a 44-byte header.
struct HandEntry {
    std::string tag;
    Bytes stored;
    std::uint32_t orig_length;
};
Bytes hand_woff(const std::vector<HandEntry>& entries, std::uint32_t meta_offset = 0, const Bytes& trailer = {}) {
    Bytes out = {'w', 'O', 'F', 'F'};
    be32(out, 0x00010000);
    be32(out, 0);
    be16(out, static_cast<int>(entries.size()));
    be16(out, 0);
    be32(out, 0);
    be16(out, 1);
    be16(out, 0);
    be32(out, meta_offset);
    be32(out, static_cast<std::uint32_t>(trailer.size()));
    be32(out, static_cast<std::uint32_t>(trailer.size()));
    be32(out, 0);
    be32(out, 0);
    std::uint32_t offset = static_cast<std::uint32_t>(44 + 20 * entries.size());
    for (const auto& e : entries) {
        out.insert(out.end(), e.tag.begin(), e.tag.end());
        be32(out, offset);
        be32(out, static_cast<std::uint32_t>(e.stored.size()));
        be32(out, e.orig_length);
        be32(out, 0);
        offset += static_cast<std::uint32_t>((e.stored.size() + 3) / 4 * 4);
    }
    for (const auto& e : entries) {
        out.insert(out.end(), e.stored.begin(), e.stored.end());
        while (out.size() % 4) out.push_back(0);
    }
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

TEST(Woff1Pack, HeaderDirectoryAndStoredForms) {
    const Bytes compressible(400, 'a');
    const Bytes five = {0x9C, 0x31, 0x07, 0xE2, 0x55};
    const Bytes font = cff::build_sfnt(0x4F54544F, {test::sfnt_table("zzzz", compressible), test::sfnt_table("abcd", five), test::sfnt_table("EMPT", {})});
    const auto woff = woff::woff1(font);
    ASSERT_TRUE(woff) << woff::text(woff.error(), false);
    const Bytes& w = *woff;
    EXPECT_EQ(Bytes(w.begin(), w.begin() + 4), (Bytes{'w', 'O', 'F', 'F'}));
    EXPECT_EQ(rd32(w, 4), 0x4F54544Fu);
    EXPECT_EQ(rd32(w, 8), w.size());
    EXPECT_EQ(w.size() % 4, 0u);
    EXPECT_EQ(rd16(w, 12), 3);
    EXPECT_EQ(rd32(w, 16), 12u + 16 * 3 + 400 + 8 + 0);
    EXPECT_EQ(rd16(w, 20), 1);
    EXPECT_EQ(rd16(w, 22), 0);
    for (std::size_t at = 24; at < 44; at += 4) EXPECT_EQ(rd32(w, at), 0u) << at;

    // Directory in tag order: EMPT, abcd, zzzz.
    const auto entry = [&](int i, int field) { return rd32(w, 44 + 20 * static_cast<std::size_t>(i) + 4 * static_cast<std::size_t>(field)); };
    EXPECT_EQ(std::string(w.begin() + 44, w.begin() + 48), "EMPT");
    EXPECT_EQ(entry(0, 1), 44u + 60);  // first data right after the directory
    EXPECT_EQ(entry(0, 2), 0u);       // empty table: 0 bytes, its zlib stream would be longer
    EXPECT_EQ(entry(0, 3), 0u);
    EXPECT_EQ(entry(1, 1), 104u);  // the 5-byte table stays as is and takes 8 bytes
    EXPECT_EQ(entry(1, 2), 5u);
    EXPECT_EQ(entry(1, 3), 5u);
    EXPECT_EQ(entry(1, 4), 0x9C3107E2u + 0x55000000u);
    EXPECT_EQ(Bytes(w.begin() + 104, w.begin() + 112), (Bytes{0x9C, 0x31, 0x07, 0xE2, 0x55, 0, 0, 0}));
    EXPECT_EQ(entry(2, 1), 112u);
    EXPECT_LT(entry(2, 2), 400u);  // compressed
    EXPECT_EQ(entry(2, 3), 400u);
}

TEST(Woff1Pack, HeadChecksumIncludesItsAdjustmentBytes) {
    const Bytes font = tiny_font();
    const auto parsed = cff::parse_sfnt(font);
    const auto woff = woff::woff1(font);
    ASSERT_TRUE(woff);
    for (std::size_t i = 0; i < parsed->tables.size(); ++i) {
        const std::size_t e = 44 + 20 * i;
        if (!std::equal(woff->begin() + static_cast<long>(e), woff->begin() + static_cast<long>(e) + 4, "head")) continue;
        const auto& head = *std::find_if(parsed->tables.begin(), parsed->tables.end(),
                                         [](const cff::SfntTable& t) { return t.tag == cff::make_tag("head"); });
        EXPECT_EQ(rd32(*woff, e + 16), cff::table_checksum(head.bytes));
        EXPECT_NE(rd32(head.bytes, 8), 0u);  // the adjustment build_sfnt wrote, summed with the rest
    }
}

TEST(Woff1, UnpackingWhatWasPackedGivesTheSameBytes) {
    for (const Bytes& font : {tiny_font(), cff::build_sfnt(0x4F54544F, {test::sfnt_table("CFF ", Bytes(3000, 7)), test::sfnt_table("x", {})})}) {
        const auto woff = woff::woff1(font);
        ASSERT_TRUE(woff) << woff::text(woff.error(), false);
        const auto back = woff::unwoff1(*woff);
        ASSERT_TRUE(back) << woff::text(back.error(), false);
        EXPECT_EQ(*back, font);
    }
}

TEST(Woff1Pack, PassesOnTheSfntReadersError) {
    const auto woff = woff::woff1(Bytes(5, 0));
    ASSERT_FALSE(woff);
    EXPECT_EQ(woff::text(woff.error(), false), "fonte trop courte");
    EXPECT_EQ(woff::text(woff.error(), true), "fonte trop courte");  // no English form
}

TEST(Woff1Unpack, Errors) {
    const Bytes text(100, 'a');
    const Bytes deflated = zlib(text);
    Bytes cut_stream(deflated.begin(), deflated.end() - 6);
    Bytes past_end = hand_woff({{"abcd", {1, 2, 3, 4}, 4}});
    past_end[44 + 8 + 3] = 5;  // compLength 5 from a 4-byte table at the end of the file
    Bytes huge_offset = hand_woff({{"abcd", {1, 2, 3, 4}, 4}});
    for (int i = 4; i < 12; ++i) huge_offset[44 + static_cast<std::size_t>(i)] = 0xFF;  // offset and compLength
    Bytes exactly_44 = hand_woff({});
    exactly_44[13] = 1;
    struct Case {
        const char* name;
        Bytes file;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"43 bytes", Bytes(43, 0), "pas un fichier WOFF"},
        {"wrong signature", [] { Bytes b = hand_woff({}); b[3] = '2'; return b; }(), "pas un fichier WOFF"},
        {"44 bytes declaring one table", exactly_44, "répertoire WOFF tronqué"},
        {"table past the end", past_end, "table WOFF hors du fichier"},
        {"offset and length past 2^32", huge_offset, "table WOFF hors du fichier"},
        {"stream longer than origLength", hand_woff({{"abcd", deflated, 99}}), "table WOFF plus longue que son origLength"},
        {"stream cut short", hand_woff({{"abcd", cut_stream, 100}}), "flux zlib incomplet"},
        {"announced size past the unpacking limit", hand_woff({{"abcd", deflated, 300u << 20}}), "fonte WOFF trop grande"},
        {"not a zlib stream", hand_woff({{"abcd", {0x78, 0x9C, 0xFF, 0xFF, 0xFF}, 100}}), "invalid block type"},
        {"bad zlib header", hand_woff({{"abcd", {0x12, 0x34, 0x56}, 100}}), "incorrect header check"},
    };
    for (const auto& c : cases) {
        const auto font = woff::unwoff1(c.file);
        ASSERT_FALSE(font) << c.name;
        EXPECT_EQ(woff::text(font.error(), false), c.error) << c.name;
    }
}

TEST(Woff1Unpack, AcceptedForms) {
    const Bytes text(100, 'a');
    // A stream that ends exactly at origLength; one that ends before it (its bytes are the table);
    // a stored table whose compLength is larger than origLength; a metadata block after the data.
    const auto unpacked = woff::unwoff1(hand_woff({{"aaaa", zlib(text), 100},
                                                    {"bbbb", zlib(Bytes(10, 'b')), 50},
                                                    {"cccc", {1, 2, 3}, 2}},
                                                   200, {0x78, 0x9C, 1, 2, 3, 4}));
    ASSERT_TRUE(unpacked) << woff::text(unpacked.error(), false);
    const auto parsed = cff::parse_sfnt(*unpacked);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->tables.size(), 3u);
    EXPECT_EQ(parsed->tables[0].bytes, text);
    EXPECT_EQ(parsed->tables[1].bytes, Bytes(10, 'b'));
    EXPECT_EQ(parsed->tables[2].bytes, (Bytes{1, 2, 3}));
}

TEST(Woff1Unpack, AStreamBombStopsAtOrigLength) {
    // 8 MiB of zeros packs into about 8 KiB; announced as 10,000 bytes it is refused there.
    const Bytes bomb = zlib(Bytes(8u << 20, 0));
    ASSERT_LT(bomb.size(), 10000u);
    const auto font = woff::unwoff1(hand_woff({{"abcd", bomb, 10000}}));
    ASSERT_FALSE(font);
    EXPECT_EQ(woff::text(font.error(), false), "table WOFF plus longue que son origLength");
}

TEST(WoffMessages, TextsInBothLanguages) {
    struct Case {
        woff::Error error;
        const char* fr;
        const char* en;
    };
    const std::vector<Case> cases = {
        {{woff::Fault::not_woff}, "pas un fichier WOFF", "not a WOFF file"},
        {{woff::Fault::woff2_collection}, "collection WOFF2 (plusieurs fontes) : non lue",
         "WOFF2 collection (several fonts): not read"},
        {{woff::Fault::base128_too_long}, "UIntBase128 trop long", "UIntBase128 too long"},
        {{woff::Fault::unknown_transform, "glyf", 2}, "table glyf en transformation 2 inconnue",
         "table glyf uses unknown WOFF2 transform 2"},
        // A tag may itself hold spaces, and braces in a detail are not format fields.
        {{woff::Fault::unknown_transform, "cvt ", 1}, "table cvt  en transformation 1 inconnue",
         "table cvt  uses unknown WOFF2 transform 1"},
        {{woff::Fault::hhea_missing}, "hhea absente", "hhea missing"},
        // The words of the libraries and of the sfnt reader are passed on as they are.
        {{woff::Fault::library, "incorrect header check"}, "incorrect header check", "incorrect header check"},
        {{woff::Fault::sfnt, "fonte trop courte {}"}, "fonte trop courte {}", "fonte trop courte {}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(woff::text(c.error, false), c.fr);
        EXPECT_EQ(woff::text(c.error, true), c.en);
    }
}

}  // namespace
}  // namespace quillery
