/*
 * Tests both directions of the sfnt container: cff::parse_sfnt turns bytes into a version and a
 * list of tables, and cff::build_sfnt writes such a list back as a font. The reading tests
 * assemble fonts by hand from a header, then one directory record per table, then the data, so
 * that a count, offset or length can be made wrong on purpose. The building tests look up the
 * written fields at their byte positions. The last test joins the two, first on a small generated
 * font and then on a real one.
 */
#include <gtest/gtest.h>

#include "core/cff/cff.h"
#include "core/files/files.h"
#include "support/font_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using cff::Bytes;
using test::be16;
using test::be32;

// Twelve bytes: version, table count and three search fields left at zero. The reading tests
// expect fonts with these zeros to parse, so the reader must not insist on the search fields.
Bytes header(int num_tables) {
    Bytes b;
    be32(b, 0x00010000);
    be16(b, num_tables);
    for (int i = 0; i < 3; ++i) be16(b, 0);
    return b;
}

// Appends one 16-byte directory record with a checksum of zero. The tag is copied as it is and
// must be four bytes long; the offset counts from the start of the font.
void record(Bytes& b, const std::string& tag, std::uint32_t offset, std::uint32_t length) {
    b.insert(b.end(), tag.begin(), tag.end());
    be32(b, 0);
    be32(b, offset);
    be32(b, length);
}

TEST(SfntRead, Errors) {
    struct Case {
        const char* name;
        Bytes font;
        const char* error;
    };
    // Header and record take 28 bytes. A table of 5 bytes at offset 28 would end at 33, one more
    // than the 32 bytes given.
    Bytes one_past = header(1);
    record(one_past, "abcd", 28, 5);
    one_past.resize(32);
    // The end of this table does not fit in 32 bits, so a check that adds offset and length in
    // that width would compare a wrapped value.
    Bytes overflowing = header(1);
    record(overflowing, "abcd", 0xFFFFFFFF, 0xFFFFFFFF);
    Bytes bad_tag = header(1);
    // 0xC3 opens a two-byte sequence that "(" does not continue, and 0xFF does not occur in UTF-8.
    // Each of the two shows up as U+FFFD in the expected message.
    record(bad_tag, std::string("a\xC3(\xFF", 4), 100, 1);
    Bytes second_record_cut = header(2);
    record(second_record_cut, "abcd", 0, 0);
    // Fifteen of the sixteen bytes of the second record. The first record is whole and describes
    // an empty table, so only the cut can cause the error.
    second_record_cut.resize(second_record_cut.size() + 15);
    const std::vector<Case> cases = {
        {"empty", {}, "fonte trop courte"},
        {"eleven bytes", Bytes(11, 0), "fonte trop courte"},
        {"one table, no record", header(1), "répertoire des tables tronqué"},
        {"second record one byte short", second_record_cut, "répertoire des tables tronqué"},
        {"table one byte past the end", one_past, "table abcd hors du fichier"},
        {"offset plus length past 2^32", overflowing, "table abcd hors du fichier"},
        {"tag that is not UTF-8", bad_tag, "table a\xEF\xBF\xBD(\xEF\xBF\xBD hors du fichier"},
    };
    for (const auto& c : cases) {
        const auto parsed = cff::parse_sfnt(c.font);
        ASSERT_FALSE(parsed) << c.name;
        // Texts without an English form: the same in both languages.
        EXPECT_EQ(parsed.error(), (lang::Text{c.error, c.error})) << c.name;
    }
}

TEST(SfntRead, KeepsDirectoryOrderDuplicatesAndVersion) {
    // Three records put the data at 12 + 3 * 16 = 60, which is where the offsets below begin.
    Bytes font = header(3);
    font[0] = 'O', font[1] = 'T', font[2] = 'T', font[3] = 'O';
    record(font, "zzzz", 60, 2);
    record(font, "aaaa", 62, 1);
    record(font, "zzzz", 60, 0);
    font.insert(font.end(), {7, 8, 9});
    const auto parsed = cff::parse_sfnt(font);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->sfnt_version, cff::tag_number(cff::make_tag("OTTO")));
    ASSERT_EQ(parsed->tables.size(), 3u);
    EXPECT_EQ(parsed->tables[0].tag, cff::make_tag("zzzz"));
    EXPECT_EQ(parsed->tables[0].bytes, (Bytes{7, 8}));
    EXPECT_EQ(parsed->tables[1].bytes, (Bytes{9}));
    EXPECT_TRUE(parsed->tables[2].bytes.empty());

    // With a count of zero, the twelve header bytes alone are a valid font.
    const auto empty = cff::parse_sfnt(header(0));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->tables.empty());
}

TEST(SfntBuild, SearchFieldsFollowTheTableCount) {
    struct Case {
        int tables, search_range, entry_selector, range_shift;
    };
    // The search range is 16 times the largest power of two not above the count, the selector is
    // that power's exponent, and the shift is the rest of the directory. For 5 tables: 4 * 16 =
    // 64, exponent 2, and 80 - 64 = 16.
    for (const Case c : {Case{1, 16, 0, 0}, Case{2, 32, 1, 0}, Case{5, 64, 2, 16}, Case{16, 256, 4, 0}, Case{17, 256, 4, 16}}) {
        std::vector<cff::SfntTable> tables;
        for (int i = 0; i < c.tables; ++i) tables.push_back(test::sfnt_table(std::string("t") + char('A' + i) + "xx", {1}));
        const Bytes font = cff::build_sfnt(0x00010000, tables);
        EXPECT_EQ(test::rd16(font, 4), c.tables);
        EXPECT_EQ(test::rd16(font, 6), c.search_range) << c.tables;
        EXPECT_EQ(test::rd16(font, 8), c.entry_selector) << c.tables;
        EXPECT_EQ(test::rd16(font, 10), c.range_shift) << c.tables;
    }
}

TEST(SfntBuild, SortsByTagBytesStablyAndPadsEachTable) {
    const Bytes font = cff::build_sfnt(0x00010000, {test::sfnt_table("cmap", {1, 2, 3, 4, 5}), test::sfnt_table("OS/2", {6}),
                                                    test::sfnt_table("GSUB", {7, 7}), test::sfnt_table("CFF ", {}), test::sfnt_table("GSUB", {8})});
    // Tags sort by byte value, which puts capitals before small letters, so "cmap" comes after
    // "OS/2".
    const std::vector<std::string> order = {"CFF ", "GSUB", "GSUB", "OS/2", "cmap"};
    const std::vector<std::uint32_t> lengths = {0, 2, 1, 1, 5};
    // Table data begins after the header and five records, at byte 92.
    std::uint32_t expected_offset = 12 + 16 * 5;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t r = 12 + 16 * i;
        EXPECT_EQ(std::string(font.begin() + static_cast<long>(r), font.begin() + static_cast<long>(r) + 4), order[i]);
        EXPECT_EQ(test::rd32(font, r + 8), expected_offset) << order[i];
        EXPECT_EQ(test::rd32(font, r + 12), lengths[i]) << order[i];
        // Rounds up to a multiple of four: a length of 5 takes 8 bytes, while an empty table takes
        // none and shares its offset with the next one.
        expected_offset += (lengths[i] + 3) / 4 * 4;
    }
    EXPECT_EQ(font[12 + 16 * 5], 7);  // the first GSUB keeps its place before the second
    EXPECT_EQ(font.size(), expected_offset);
    // The 5-byte cmap is the last table: 3 zero bytes close the font.
    EXPECT_EQ(Bytes(font.end() - 8, font.end()), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
}

TEST(SfntBuild, ChecksumsAndHeadAdjustment) {
    Bytes head(54, 0);
    head[8] = 0xDE, head[9] = 0xAD, head[10] = 0xBE, head[11] = 0xEF;  // stale adjustment
    head[12] = 0x5F, head[13] = 0x0F, head[14] = 0x3C, head[15] = 0xF5;
    const Bytes font = cff::build_sfnt(0x00010000, {test::sfnt_table("head", head), test::sfnt_table("abcd", {0x01, 0x02, 0x03, 0x04, 0x05})});
    // Records: "abcd" first, then "head".
    EXPECT_EQ(test::rd32(font, 12 + 4), 0x01020304u + 0x05000000u);
    // The second record starts at 28. The word at bytes 12 to 15 is the only other one in the
    // table that is not zero, so the checksum equals it once the stale adjustment is left out.
    EXPECT_EQ(test::rd32(font, 28 + 4), 0x5F0F3CF5u);  // the adjustment counts as zero
    // OpenType defines the adjustment in head so that the whole file sums to this constant, which
    // also covers the header, the directory and the padding.
    EXPECT_EQ(cff::table_checksum(font), 0xB1B0AFBAu);

    // No head table: nothing is adjusted, and a head too short for the field is left alone.
    const Bytes short_head = cff::build_sfnt(1, {test::sfnt_table("head", {1, 2, 3})});
    EXPECT_EQ(Bytes(short_head.end() - 4, short_head.end()), (Bytes{1, 2, 3, 0}));
}

TEST(SfntBuild, ReadingAndBuildingAgainGivesTheSameBytes) {
    std::vector<cff::SfntTable> tables;
    for (const auto& t : test::tiny_font_tables(test::sample_glyphs(), true)) tables.push_back(test::sfnt_table(t.tag, t.bytes));
    const Bytes first = cff::build_sfnt(0x00010000, tables);
    const auto parsed = cff::parse_sfnt(first);
    ASSERT_TRUE(parsed) << parsed.error();
    // Comparing all bytes works because the first build already sorted and padded the tables, so a
    // second build has nothing left to move.
    EXPECT_EQ(cff::build_sfnt(parsed->sfnt_version, parsed->tables), first);

    // A real font: every table comes back with its bytes, whatever the original order.
    const auto otf = files::read_bytes(test::corpus_dir() / "source-sans" / "SourceSans3-Regular.otf");
    ASSERT_TRUE(otf);
    const auto original = cff::parse_sfnt(Bytes(otf->begin(), otf->end()));
    ASSERT_TRUE(original) << original.error();
    const auto rebuilt = cff::parse_sfnt(cff::build_sfnt(original->sfnt_version, original->tables));
    ASSERT_TRUE(rebuilt);
    ASSERT_EQ(rebuilt->tables.size(), original->tables.size());
    for (const auto& t : original->tables) {
        // Looked up by tag, since building sorts the tables and a position in the original need
        // not be the same afterwards.
        const auto it = std::find_if(rebuilt->tables.begin(), rebuilt->tables.end(),
                                     [&](const cff::SfntTable& r) { return r.tag == t.tag; });
        ASSERT_NE(it, rebuilt->tables.end()) << cff::tag_text(t.tag);
        // The build writes a new checksum adjustment into head, so its bytes may differ from the
        // original's.
        if (t.tag != cff::make_tag("head")) {
            EXPECT_EQ(it->bytes, t.bytes) << cff::tag_text(t.tag);
        }
    }
}

}  // namespace
}  // namespace quillery
