// The compiled font and its reader on small fonts made here and on DejaVu Sans.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/assets/assets.h"
#include "core/fea/fea.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/poster/poster.h"
#include "core/sfnt/sfnt.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using sfnt::Bytes;
using sfnt::Compiled;
using sfnt::FeatureSetting;
using sfnt::PathElement;
using sfnt::ShapedGlyph;
using sfnt::VariationSetting;

// An absent file surfaces as empty bytes, so tests that need this system font fail at their first
// assertion instead of being skipped.
const char* const sfnt_compiled_dejavu_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A failed read becomes empty bytes. Callers either assert on that or hand the bytes to
// Compiled::create, which refuses them at the sfnt header.
Bytes sfnt_compiled_read_bytes(const std::filesystem::path& path) {
    auto bytes = files::read_bytes(path);
    if (!bytes) return {};
    return Bytes(bytes->begin(), bytes->end());
}

Bytes dejavu() { return sfnt_compiled_read_bytes(sfnt_compiled_dejavu_path); }

// The font with its tables changed: `edit` may drop, shorten or add tables.
template <class Edit>
Bytes rebuilt(const Bytes& font, Edit edit) {
    // A font that does not parse gives empty bytes, so a test expecting a particular table fault
    // would report the sfnt header error instead.
    auto parsed = cff::parse_sfnt(font);
    if (!parsed) return {};
    edit(parsed->tables);
    // Writing the font again can move its tables, so expected byte positions must be read from the
    // rebuilt bytes and not from the input font.
    return cff::build_sfnt(parsed->sfnt_version, std::move(parsed->tables));
}

// The array type takes four characters and the closing null, so a tag literal of another length
// does not compile. An absent tag leaves the tables unchanged.
void drop(std::vector<cff::SfntTable>& tables, const char (&tag)[5]) {
    std::erase_if(tables, [&](const cff::SfntTable& t) { return t.tag == cff::make_tag(tag); });
}

// A collection of the fonts: the ttcf header, then each font with its table offsets moved.
Bytes collection(const std::vector<Bytes>& fonts) {
    Bytes out;
    cff::put_u32(out, 0x74746366);
    cff::put_u32(out, 0x00010000);
    cff::put_u32(out, static_cast<std::uint32_t>(fonts.size()));
    // The first font begins after the 12-byte header and one 4-byte offset for each font: with two
    // fonts that is byte 20.
    std::size_t at = 12 + 4 * fonts.size();
    for (const Bytes& f : fonts) {
        cff::put_u32(out, static_cast<std::uint32_t>(at));
        // Rounds the size up to a multiple of four, so 10 bytes take 12. This must agree with the
        // padding added after each font below, or the offsets already written would point at the
        // wrong bytes.
        at += (f.size() + 3) / 4 * 4;
    }
    for (const Bytes& f : fonts) {
        // Taken before the font is appended, this equals the offset written for it above, since
        // the header and every padded font end on a multiple of four.
        const std::size_t base = out.size();
        out.insert(out.end(), f.begin(), f.end());
        cff::pad4(out);
        // The count comes from byte 4, which the bad-header font leaves intact, so that font can
        // pass through here too.
        const std::size_t count = cff::get_u16(f, 4);
        for (std::size_t i = 0; i < count; ++i) {
            // A directory record has 16 bytes: tag, checksum, offset, length. The offset field is
            // therefore 8 bytes into it, after the font's own 12-byte header.
            const std::size_t record = base + 12 + 16 * i + 8;
            // Table offsets in a collection count from the start of the whole file. A table at
            // byte 300 of a font placed at byte 20 must be recorded at 320.
            cff::set_u32(out, record, cff::get_u32(out, record) + static_cast<std::uint32_t>(base));
        }
    }
    return out;
}

// The byte offset of a table, read from the font's directory; and the first table of the
// directory that does not fit in `size` bytes.
std::uint32_t table_offset(const Bytes& font, std::string_view tag) {
    for (std::size_t i = 0; i < cff::get_u16(font, 4); ++i) {
        const std::size_t record = 12 + 16 * i;
        // The tag is compared as four raw bytes, so a shorter or longer `tag` finds nothing.
        if (std::string_view(reinterpret_cast<const char*>(font.data()) + record, 4) == tag)
            return cff::get_u32(font, record + 8);
    }
    // Zero can stand for an absent table because the sfnt header occupies byte 0.
    return 0;
}
// Goes in directory order, not in order of position in the file, because the expected error names
// the first record that does not fit. Returns an empty string when all of them fit.
std::string first_table_past(const Bytes& font, std::size_t size) {
    for (std::size_t i = 0; i < cff::get_u16(font, 4); ++i) {
        const std::size_t record = 12 + 16 * i;
        // The sum is made in 64 bits: an offset of 0xFFFFFFF0 with length 0x20 would wrap to 0x10
        // in 32 bits and seem to fit.
        if (std::uint64_t{cff::get_u32(font, record + 8)} + cff::get_u32(font, record + 12) > size)
            return std::string(reinterpret_cast<const char*>(font.data()) + record, 4);
    }
    return {};
}

// Gives one comparable string for a line. Glyph 5 of cluster 0 with no offset and an advance of
// 600 becomes "5=0@0,0+600 ". Offsets and advances are cut to whole numbers, so differences in
// their fractions do not show.
std::string glyph_text(const std::vector<ShapedGlyph>& glyphs) {
    std::string out;
    for (const ShapedGlyph& g : glyphs)
        out += std::to_string(g.glyph) + "=" + std::to_string(g.cluster) + "@" + std::to_string(int(g.x_offset)) + "," +
               std::to_string(int(g.y_offset)) + "+" + std::to_string(int(g.x_advance)) + " ";
    return out;
}

// Compiles DejaVu Sans once for the whole suite. The tests receive it only as a const reference,
// so none of them can leave it changed for the next.
class SfntCompiled : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto compiled = Compiled::create(dejavu());
        ASSERT_TRUE(compiled.has_value()) << compiled.error();
        font_ = new std::shared_ptr<const Compiled>(std::make_shared<const Compiled>(std::move(*compiled)));
    }
    static void TearDownTestSuite() {
        // Deleting a null pointer does nothing, so this also holds when set-up stopped before
        // creating the font.
        delete font_;
        font_ = nullptr;
    }
    static const Compiled& font() { return **font_; }
    static std::shared_ptr<const Compiled>* font_;
};
std::shared_ptr<const Compiled>* SfntCompiled::font_ = nullptr;

// Breaks one structure at a time and checks the exact message, first in English and then in
// French, so a change to the wording or to the order of the checks shows up here.
TEST(SfntReader, ErrorTexts) {
    const Bytes font = dejavu();
    ASSERT_FALSE(font.empty());
    Bytes bad_header = font;
    bad_header[0] = 'w', bad_header[1] = 'O', bad_header[2] = 'F', bad_header[3] = 'F';
    // Twenty bytes hold the 12-byte header whole, but the first directory record would need to run
    // to byte 28.
    Bytes cut_directory(font.begin(), font.begin() + 20);
    Bytes table_past_end = font;
    // Cutting the file in half keeps the header and directory readable, so the fault found is a
    // table's extent and not the directory.
    table_past_end.resize(font.size() / 2);
    // Only the 12-byte header is written, with a font count of zero.
    Bytes empty_collection = collection({});
    const Bytes short_maxp = rebuilt(font, [](auto& tables) {
        // The glyph count occupies bytes 4 and 5 of maxp, so five bytes are one too few to read
        // it.
        for (auto& t : tables)
            if (t.tag == cff::make_tag("maxp")) t.bytes.resize(5);
    });
    const Bytes short_head = rebuilt(font, [](auto& tables) {
        // A head table has 54 bytes, so this one is a single byte short.
        for (auto& t : tables)
            if (t.tag == cff::make_tag("head")) t.bytes.resize(53);
    });
    // A table's directory offset flipped past the end of the file.
    Bytes flipped_offset = font;
    // Byte 68 is the highest byte of the fourth record's offset. Flipping its top bit moves the
    // offset by 2^31, far beyond the end of this file, while the tag and length stay as they were.
    flipped_offset[12 + 16 * 3 + 8] ^= 0x80;
    // The directory is read from the whole font but measured against the halved size, which gives
    // the table the reader should name.
    const std::string past_end_tag = first_table_past(font, table_past_end.size());
    ASSERT_FALSE(past_end_tag.empty());
    // Where reading stopped: the structure that does not fit and the byte it begins at.
    const struct {
        const char* name;
        Bytes bytes;
        std::string error;
    } cases[] = {
        {"empty bytes", {}, "An offset was out of bounds (sfnt header, byte 0)"},
        {"three bytes", {0, 1, 0}, "An offset was out of bounds (sfnt header, byte 0)"},
        {"bad header", bad_header, "Invalid sfnt version 0x774f4646"},
        {"directory cut short", cut_directory, "An offset was out of bounds (table directory, byte 12)"},
        {"a table past the end", table_past_end,
         fmt::format("An offset was out of bounds (table {}, byte {})", past_end_tag, table_offset(font, past_end_tag))},
        {"a flipped table offset", flipped_offset,
         fmt::format("An offset was out of bounds (table {}, byte {})",
                     std::string(reinterpret_cast<const char*>(font.data()) + 12 + 16 * 3, 4),
                     cff::get_u32(flipped_offset, 12 + 16 * 3 + 8))},
        {"collection without fonts", empty_collection, "An offset was out of bounds (collection header, byte 0)"},
        {"collection of a bad font", collection({bad_header}), "Invalid sfnt version 0x774f4646"},
        {"no head", rebuilt(font, [](auto& t) { drop(t, "head"); }), "the head table is missing"},
        {"no maxp", rebuilt(font, [](auto& t) { drop(t, "maxp"); }), "the maxp table is missing"},
        {"5-byte maxp", short_maxp,
         fmt::format("An offset was out of bounds (table maxp, byte {})", table_offset(short_maxp, "maxp"))},
        {"53-byte head", short_head,
         fmt::format("An offset was out of bounds (table head, byte {})", table_offset(short_head, "head"))},
    };
    for (const auto& c : cases) {
        auto compiled = Compiled::create(c.bytes);
        // Must stop the test on failure, since the next line reads the error, which exists only
        // when compiling failed.
        ASSERT_FALSE(compiled.has_value()) << c.name;
        EXPECT_EQ(compiled.error().detail, c.error) << c.name;
    }
    // The same faults come worded in French too.
    const struct {
        const char* name;
        Bytes bytes;
        std::string error;
    } french_cases[] = {
        {"empty bytes", {}, "Un décalage sort des limites (en-tête sfnt, octet 0)"},
        {"bad header", bad_header, "Version sfnt invalide 0x774f4646 : ni TrueType, ni OpenType"},
        {"directory cut short", cut_directory, "Un décalage sort des limites (répertoire des tables, octet 12)"},
        {"collection without fonts", empty_collection, "Un décalage sort des limites (en-tête de collection, octet 0)"},
        {"no maxp", rebuilt(font, [](auto& t) { drop(t, "maxp"); }), "la table maxp manque"},
        {"5-byte maxp", short_maxp,
         fmt::format("Un décalage sort des limites (table maxp, octet {})", table_offset(short_maxp, "maxp"))},
    };
    for (const auto& c : french_cases) {
        auto compiled = Compiled::create(c.bytes);
        ASSERT_FALSE(compiled.has_value()) << c.name;
        // Both languages are carried by the same error value, so no language setting has to be
        // switched before this check.
        EXPECT_EQ(compiled.error().detail_fr, c.error) << c.name;
    }
}

// Covers the second stage of compiling: the reader accepts the font, then the shaping engine
// refuses it.
TEST(SfntReader, ShapingDataNotBuildable) {
    // A version 1.0 maxp cut to 6 bytes is long enough for us, not for HarfBuzz.
    const Bytes font = rebuilt(dejavu(), [](auto& tables) {
        // Six bytes just reach the end of the glyph count, whereas the 5-byte table in ErrorTexts
        // is already refused by the reader.
        for (auto& t : tables)
            if (t.tag == cff::make_tag("maxp")) t.bytes.resize(6);
    });
    auto compiled = Compiled::create(font);
    ASSERT_FALSE(compiled.has_value());
    // Comparing the whole Text checks the English and French wording together.
    EXPECT_EQ(compiled.error(), (lang::Text{"font unreadable by the shaping engine", "fonte illisible par le moteur de shaping"}));
}

TEST(SfntReader, CollectionOpensItsFirstFace) {
    const Bytes first = dejavu();
    const Bytes second = sfnt_compiled_read_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    ASSERT_FALSE(second.empty());
    auto alone = Compiled::create(first);
    auto both = Compiled::create(collection({first, second}));
    ASSERT_TRUE(alone && both) << (both ? "" : both.error().detail);
    // Names, an outline and shaped text are compared with the font opened alone, so table offsets
    // that were not taken from the start of the collection would show in at least one of them.
    EXPECT_EQ(both->glyph_names(), alone->glyph_names());
    EXPECT_EQ(both->outline(36), alone->outline(36));
    const std::vector<FeatureSetting> none;
    EXPECT_EQ(both->shape_in("Wave", none, {}), alone->shape_in("Wave", none, {}));
    // With the order swapped the answer becomes the other family, which shows that position
    // decides and not something particular to the first font.
    EXPECT_EQ(sfnt::name_string(collection({second, first}), 4), "DejaVu Sans Mono");
}

TEST_F(SfntCompiled, ReadsItsTables) {
    EXPECT_EQ(font().units_per_em(), 2048);
    // Each glyph has a name entry, which lets other tests use the length of this list as the first
    // glyph number out of range.
    EXPECT_EQ(font().glyph_names().size(), font().reader().glyph_count());
    EXPECT_EQ(font().glyph_names()[0], ".notdef");
    EXPECT_TRUE(font().axes().empty());
    EXPECT_FALSE(font().has_colr());
    // The feature tags are expected in sorted order.
    EXPECT_TRUE(std::is_sorted(font().features().begin(), font().features().end()));
    for (const char* tag : {"kern", "liga", "mark", "init", "ccmp"})
        EXPECT_NE(std::find(font().features().begin(), font().features().end(), tag), font().features().end()) << tag;
    // Ascent comes first and descent second, with descent negative below the baseline.
    EXPECT_EQ(font().vertical_metrics(), (std::pair<double, double>{1901, -483}));
}

TEST_F(SfntCompiled, ShortOrMissingHheaFallsBackToTheEm) {
    // Zero stands for no table at all; 35 is one byte less than a full 36-byte hhea.
    for (const std::size_t keep : {std::size_t{0}, std::size_t{35}}) {
        const Bytes bytes = rebuilt(dejavu(), [&](auto& tables) {
            for (auto& t : tables)
                if (t.tag == cff::make_tag("hhea")) t.bytes.resize(keep);
            // Shortening to zero bytes would leave an empty table in the directory, so the absent
            // case has to remove the record as well.
            if (keep == 0) drop(tables, "hhea");
        });
        auto compiled = Compiled::create(bytes);
        ASSERT_TRUE(compiled.has_value()) << compiled.error();
        // The fallback is 0.8 of the em above the baseline and 0.2 below: 1638.4 and -409.6 for
        // 2048 units. Unlike head or maxp, a missing hhea does not stop the font from compiling.
        EXPECT_EQ(compiled->vertical_metrics(), (std::pair<double, double>{0.8 * 2048, -0.2 * 2048})) << keep;
    }
}

// Checks which settings reach the shaper. Features that the script itself applies per letter are
// dropped when on but passed when off; malformed tags are dropped; short tags are padded with
// spaces, so "ss1" becomes "ss1 ". Repeated tags keep their order and are not merged.
TEST(SfntFeatures, Conversion) {
    using sfnt::ShaperFeature;
    const auto tag = [](const char (&t)[5]) { return cff::tag_number(cff::make_tag(t)); };
    const struct {
        const char* name;
        std::vector<FeatureSetting> settings;
        std::vector<ShaperFeature> want;
    } cases[] = {
        {"init on is dropped", {{"init", true}}, {}},
        {"init off is passed", {{"init", false}}, {{tag("init"), 0}}},
        {"liga and calt off", {{"liga", false}, {"calt", false}}, {{tag("liga"), 0}, {tag("calt"), 0}}},
        {"rvrn is passed as set", {{"rvrn", true}, {"rvrn", false}}, {{tag("rvrn"), 1}, {tag("rvrn"), 0}}},
        {"space then a character", {{"a bc", true}}, {}},
        {"five letters", {{"smcps", true}}, {}},
        {"empty", {{"", true}}, {}},
        {"three letters are padded", {{"ss1", true}}, {{tag("ss1 "), 1}}},
        {"leading space", {{" abc", true}}, {}},
        {"control character", {{"ab\x01", true}}, {}},
        {"every script-driven tag on",
         {{"medi", true}, {"fina", true}, {"isol", true}, {"med2", true}, {"fin2", true}, {"fin3", true},
          {"ltra", true}, {"ltrm", true}, {"rtla", true}, {"rtlm", true}, {"rphf", true}, {"pref", true},
          {"blwf", true}, {"abvf", true}, {"half", true}, {"pstf", true}, {"cfar", true}, {"vatu", true},
          {"cjct", true}, {"ljmo", true}, {"vjmo", true}, {"tjmo", true}, {"kern", true}},
         {{tag("kern"), 1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(sfnt::shaper_features(c.settings), c.want) << c.name;
}

TEST_F(SfntCompiled, EmptyText) {
    // Without any letters to judge by, Auto resolves to left to right; an explicit Rtl is kept
    // even for an empty line.
    for (const auto& [dir, rtl] : {std::pair{bidi::Dir::Auto, false}, {bidi::Dir::Ltr, false}, {bidi::Dir::Rtl, true}}) {
        const sfnt::ShapedLine line = font().shape_line("", {}, {}, std::nullopt, dir);
        EXPECT_TRUE(line.glyphs.empty());
        EXPECT_EQ(line.rtl, rtl);
    }
    EXPECT_TRUE(font().shape_in("", {}, {}).empty());
}

TEST_F(SfntCompiled, HebrewWordInsideALatinSentence) {
    const std::string text = "ab \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D cd";  // ab שלום cd
    const sfnt::ShapedLine line = font().shape_line(text, {}, {}, std::nullopt, bidi::Dir::Auto);
    EXPECT_FALSE(line.rtl);
    std::vector<std::uint32_t> clusters;
    // Clusters are byte offsets into the UTF-8 text, so each two-byte Hebrew letter advances them
    // by two.
    for (const ShapedGlyph& g : line.glyphs) clusters.push_back(g.cluster);
    // The Hebrew letters at bytes 3, 5, 7, 9 come reversed between the Latin runs.
    EXPECT_EQ(clusters, (std::vector<std::uint32_t>{0, 1, 2, 9, 7, 5, 3, 11, 12, 13}));
    const auto& reader = font().reader();
    // Glyph 3 is the leftmost Hebrew glyph and so the last letter of the word, the final mem from
    // byte 9. Glyph 6 is its first letter, the shin from byte 3.
    EXPECT_EQ(line.glyphs[3].glyph, reader.glyph_of(0x05DD));
    EXPECT_EQ(line.glyphs[6].glyph, reader.glyph_of(0x05E9));
}

TEST_F(SfntCompiled, ArabicDigitsFormALeftToRightArabicRun) {
    // "سنة ١٢٣": the digits stay in logical order and, shaped as Arabic, take the Arabic-Indic forms.
    const std::string text = "\xD8\xB3\xD9\x86\xD8\xA9 \xD9\xA1\xD9\xA2\xD9\xA3";
    const sfnt::ShapedLine line = font().shape_line(text, {}, {}, std::nullopt, bidi::Dir::Auto);
    EXPECT_TRUE(line.rtl);
    // Guards the three indexed reads below.
    ASSERT_GE(line.glyphs.size(), 3u);
    // The three letters take bytes 0 to 5 and the space byte 6, so the digits start at 7, 9 and
    // 11. In a right-to-left line the end of the text stands at the left, which puts the digits
    // first among the glyphs.
    EXPECT_EQ(line.glyphs[0].cluster, 7u);
    EXPECT_EQ(line.glyphs[1].cluster, 9u);
    EXPECT_EQ(line.glyphs[2].cluster, 11u);
}

TEST_F(SfntCompiled, LigaturesSwitchOff) {
    const std::vector<FeatureSetting> off = {{"liga", false}, {"calt", false}};
    // One glyph for three letters shows the ligature is on by default; with the features off, each
    // letter has its own glyph again.
    EXPECT_EQ(font().shape_in("ffi", {}, {}).size(), 1u);
    EXPECT_EQ(font().shape_in("ffi", off, {}).size(), 3u);
    // init switched on would start every Arabic letter's initial form; it is dropped.
    const std::string beh = "\xD8\xA8";
    EXPECT_EQ(font().shape_in(beh, std::vector<FeatureSetting>{{"init", true}}, {}), font().shape_in(beh, {}, {}));
}

TEST_F(SfntCompiled, Outlines) {
    // Glyph numbers run from 0 to the count less one, so the count itself is the first invalid
    // number. It gives an empty path and not an error.
    EXPECT_TRUE(font().outline(static_cast<std::uint32_t>(font().glyph_names().size())).empty());
    EXPECT_TRUE(font().outline(0xFFFFFFFF).empty());
    const sfnt::Path o = font().outline(font().reader().glyph_of(U'o'));
    // The letter has an outer and an inner contour, each begun by one move.
    EXPECT_EQ(std::count_if(o.begin(), o.end(), [](const PathElement& e) { return e.kind == PathElement::move_to; }), 2);
    EXPECT_TRUE(std::any_of(o.begin(), o.end(), [](const PathElement& e) { return e.kind == PathElement::quad_to; }));
    EXPECT_EQ(o.back().kind, PathElement::close);
    // A static font ignores variations.
    EXPECT_EQ(font().outline(font().reader().glyph_of(U'o'), std::vector<VariationSetting>{{"wght", 900}}), o);
}

TEST_F(SfntCompiled, SharedBetweenThreads) {
    const std::vector<std::string> texts = {"Quillery ffi", "ab \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D cd",
                                            "\xD8\xB3\xD9\x86\xD8\xA9 \xD9\xA1\xD9\xA2 2026", "Vi\xE1\xBB\x87t"};
    // Uses the one font of the suite from every caller and returns all results as text, so a whole
    // run can be compared with another.
    const auto work = [&] {
        std::vector<std::string> out;
        for (int repeat = 0; repeat < 20; ++repeat) {
            for (const std::string& t : texts)
                out.push_back(glyph_text(font().shape_line(t, {}, {}, std::nullopt, bidi::Dir::Auto).glyphs));
            // Samples 58 glyphs, 0 to 399 in steps of 7, keeping only the number of path elements
            // of each.
            for (std::uint32_t g = 0; g < 400; g += 7) out.push_back(std::to_string(font().outline(g).size()));
        }
        return out;
    };
    // One run on a single thread, made before the others start, supplies the expected result.
    const std::vector<std::string> serial = work();
    // Sized in advance so that each thread writes its own element and the vector never moves while
    // they run.
    std::vector<std::vector<std::string>> results(8);
    std::vector<std::thread> threads;
    for (auto& r : results) threads.emplace_back([&] { r = work(); });
    // All threads must be joined before the results are read, and before the vectors they refer to
    // go away.
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, serial);
}

// The reader at a location agrees with what shaping at that location gives, and with fvar.
TEST(SfntReader, VariableFontAtALocation) {
    auto compiled = Compiled::create(sfnt_compiled_read_bytes(test::corpus_dir() / "source-sans" / "SourceSans3VF-Upright.ttf"));
    ASSERT_TRUE(compiled.has_value()) << compiled.error();
    const sfnt::Reader& reader = compiled->reader();
    ASSERT_EQ(compiled->axes().size(), 1u);
    EXPECT_EQ(compiled->axes()[0], (sfnt::CompiledAxis{"wght", 200, 200, 900}));
    // Mixes a value below the axis, an axis the font lacks, a malformed tag and a repeated tag, so
    // one call covers all four rules.
    const std::vector<VariationSetting> bold = {{"wght", 100}, {"wdth", 50}, {"wg ht", 300}, {"wght", 900}};
    const sfnt::Coords at = reader.normalize(bold);
    EXPECT_EQ(at, (sfnt::Coords{16384}));  // the later wght wins; unknown and malformed tags ignored
    // The axis starts at 200, which is also its default, so 100 is raised to 200 and normalizes to
    // 0.
    EXPECT_EQ(reader.normalize(std::vector<VariationSetting>{{"wght", 100}}), (sfnt::Coords{0}));  // clamped
    // Half way in user units is 0.543 after avar (fontTools: 8896.5 in 2.14), not 0.5.
    const sfnt::Coords half = reader.normalize(std::vector<VariationSetting>{{"wght", 550}});
    ASSERT_EQ(half.size(), 1u);
    // The coordinate is a whole number and 8896.5 is not, so the neighbours on both sides are
    // accepted.
    EXPECT_NEAR(half[0], 8896.5, 1);
    // No settings give an empty list, not a list of zeros; callers can tell "no location" from "at
    // the default".
    EXPECT_TRUE(reader.normalize({}).empty());
    const std::uint32_t o = reader.glyph_of(U'o');
    const auto shaped = compiled->shape_in("o", {}, bold);
    ASSERT_EQ(shaped.size(), 1u);
    // The shaper gets the settings in user units and the reader gets normalized coordinates. Equal
    // advances show that both arrive at the same place on the axis.
    EXPECT_EQ(reader.advance(o, at), shaped[0].x_advance);
    EXPECT_GT(reader.advance(o, at), reader.advance(o));
    EXPECT_EQ(compiled->outline(o, bold), reader.outline(o, at));
    EXPECT_NE(reader.outline(o, at), reader.outline(o));
    // The normalized coordinate 16384 is turned back into user units, here the axis maximum.
    // Without a location the default of 200 is returned.
    EXPECT_FLOAT_EQ(reader.style_value("wght", at), 900);
    EXPECT_FLOAT_EQ(reader.style_value("wght"), 200);
    const auto x_height = reader.metric(sfnt::Metric::x_height);
    ASSERT_TRUE(x_height.has_value());
    const auto os2 = reader.directory().table(cff::make_tag("OS/2"));
    // The x-height field occupies bytes 86 and 87, so 88 bytes are needed before reading it.
    ASSERT_TRUE(os2 && os2->size() >= 88);
    // The field is signed, so the unsigned read must be cast: 0xFFFE means -2, not 65534.
    EXPECT_EQ(*x_height, static_cast<std::int16_t>(cff::get_u16(*os2, 86)));
    EXPECT_EQ(reader.metric(sfnt::Metric::typo_ascender), static_cast<std::int16_t>(cff::get_u16(*os2, 68)));
}

TEST(SfntDefault, BuiltOnceForAllThreads) {
    std::vector<const Compiled*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the vector already has its full size, so the
    // references stay valid.
    for (auto& s : seen) threads.emplace_back([&s] { s = sfnt::default_compiled().get(); });
    for (auto& t : threads) t.join();
    ASSERT_NE(seen[0], nullptr);
    // Equal addresses show that callers racing for the first use all receive the same object.
    for (const Compiled* s : seen) EXPECT_EQ(s, seen[0]);
    const auto fallback = sfnt::default_compiled();
    EXPECT_EQ(fallback->bytes().size(), assets::find("DejaVuSans.ttf").size());
    for (const sfnt::Tag& table : {cff::make_tag("GDEF"), cff::make_tag("GPOS"), cff::make_tag("GSUB")})
        EXPECT_TRUE(fallback->reader().directory().table(table)) << cff::tag_text(table);
}

// Two decimals at most, with trailing zeros removed. 0.125 is an exact tie and goes to the even
// digit, 0.12; -0.004 rounds to zero but keeps its sign; values beyond the 64-bit integer range
// stop at its limits.
TEST(SfntNames, NumberText) {
    const std::pair<double, const char*> cases[] = {
        {400.0, "400"}, {0.5, "0.5"},    {2.25, "2.25"},   {-0.004, "-0"},   {699.9999999, "700"}, {2.5, "2.5"},
        {1.10, "1.1"},  {-12.0, "-12"},  {0.125, "0.12"},  {100.101, "100.1"}, {1e30, "9223372036854775807"},
        {-1e30, "-9223372036854775808"}, {10.001, "10"},
    };
    for (const auto& [value, want] : cases) EXPECT_EQ(sfnt::number_text(value), want) << value;
}

TEST(SfntNames, NameText) {
    const Bytes font = dejavu();
    auto ref = sfnt::FontRef::open(font);
    ASSERT_TRUE(ref.has_value());
    EXPECT_EQ(sfnt::name_text(*ref, 1), "DejaVu Sans");
    // For a missing name name_text gives an empty string, while name_string gives no value at all.
    EXPECT_EQ(sfnt::name_text(*ref, 999), "");
    EXPECT_EQ(sfnt::name_string(font, 999), std::nullopt);
    EXPECT_EQ(sfnt::name_string(Bytes{}, 1), std::nullopt);
    // A name table too short for its records has none.
    const Bytes cut = rebuilt(font, [](auto& tables) {
        // Twenty bytes hold the 6-byte header and a single 12-byte record, while the count in the
        // header still promises more.
        for (auto& t : tables)
            if (t.tag == cff::make_tag("name")) t.bytes.resize(20);
    });
    EXPECT_EQ(sfnt::name_string(cut, 1), std::nullopt);
}

TEST(SfntNames, NameRecordsChosenAndDecoded) {
    // Records: (1,0,0) Mac Roman "Caf\x8E", (3,1,0x40C) "French", (3,1,0x809) "en-GB", for IDs 1, 2, 3.
    const auto name_table = [](const std::vector<std::tuple<int, int, int, int, Bytes>>& records) {
        Bytes head, storage;
        cff::put_u16(head, 0);
        cff::put_u16(head, static_cast<std::uint16_t>(records.size()));
        // The text storage starts after the 6-byte header and all 12-byte records: with eight
        // records, at byte 102.
        cff::put_u16(head, static_cast<std::uint16_t>(6 + 12 * records.size()));
        for (const auto& [platform, encoding, language, id, text] : records) {
            // The last value is the text's offset within the storage. It is the storage size
            // before this text is appended, so the append has to come afterwards.
            for (int v : {platform, encoding, language, id, static_cast<int>(text.size()), static_cast<int>(storage.size())})
                cff::put_u16(head, static_cast<std::uint16_t>(v));
            storage.insert(storage.end(), text.begin(), text.end());
        }
        head.insert(head.end(), storage.begin(), storage.end());
        return head;
    };
    const auto utf16 = [](std::u16string_view s) {
        Bytes b;
        // Writes UTF-16 units as they come, so a character beyond U+FFFF goes in as its two
        // surrogates: U+1F600 becomes D83D DE00.
        for (char16_t c : s) cff::put_u16(b, c);
        return b;
    };
    const Bytes table = name_table({
        {1, 0, 0, 1, Bytes{'C', 'a', 'f', 0x8E}},
        {3, 1, 0x40C, 1, utf16(u"Fran\u00E7ais")},
        {3, 1, 0x40C, 2, utf16(u"Premier")},
        {3, 1, 0x809, 2, utf16(u"British")},
        {3, 1, 0x409, 2, utf16(u"American \U0001F600")},
        {3, 1, 0x40C, 3, utf16(u"Seul")},
        {3, 2, 0x409, 3, Bytes{0x82, 0xA0}},  // Shift-JIS: not read
        {3, 1, 0x409, 4, Bytes{0xD8, 0x00, 0x00, 0x41}},  // a lone surrogate
    });
    const Bytes font = rebuilt(dejavu(), [&](auto& tables) {
        for (auto& t : tables)
            if (t.tag == cff::make_tag("name")) t.bytes = table;
    });
    // ID 1 has a Mac Roman record and a French Windows one, and the Mac Roman one wins; its byte
    // 0x8E decodes to é.
    EXPECT_EQ(sfnt::name_string(font, 1), "Caf\xC3\xA9");
    // American English is chosen over British and French although its record comes last, and the
    // surrogate pair is joined into one four-byte UTF-8 character.
    EXPECT_EQ(sfnt::name_string(font, 2), "American \xF0\x9F\x98\x80");
    // With no English text that can be read, the French record serves, and the Shift-JIS record is
    // passed over.
    EXPECT_EQ(sfnt::name_string(font, 3), "Seul");
    // The lone surrogate becomes U+FFFD and reading goes on with the A. The literal is split
    // because A is a hex digit and would otherwise be taken into the \xBD escape.
    EXPECT_EQ(sfnt::name_string(font, 4), "\xEF\xBF\xBD" "A");
}

// The resolver holds a single text under the import name, so an include of any other file must end
// in a diagnostic and not in a file being opened.
TEST(SfntNames, ImportedFeatureCodeCannotInclude) {
    auto code = std::make_shared<const std::string>("include(other.fea);\n");
    const fea::ParseResult result =
        fea::parse(code, sfnt::import_fea_name, {}, fea::memory_resolver(std::string(sfnt::import_fea_name), code));
    ASSERT_TRUE(result.has_errors());
    bool absent = false;
    // Every diagnostic is searched, since the one about the include need not be the first.
    for (const fea::Diagnostic& d : result.diagnostics) absent |= d.message.find("not read") != std::string::npos;
    EXPECT_TRUE(absent) << result.diagnostics.front().message;
    // The root file itself is the held text, not a copy.
    auto resolver = fea::memory_resolver(std::string(sfnt::import_fea_name), code);
    auto root = resolver("import.fea/", "");
    ASSERT_TRUE(root.has_value());
    // Comparing addresses and not contents is what shows that the text was shared.
    EXPECT_EQ(root->get(), code.get());
}

TEST(PosterTypesetter, CoversByDefault) {
    const poster::CompiledTypesetter typesetter(sfnt::default_compiled());
    // A character counts as covered when it yields ink or is white space; having a glyph is not
    // enough, as the zero width space shows, and lacking one is not always a refusal, as the
    // ideographic space shows.
    const std::pair<char32_t, bool> cases[] = {
        {U'a', true},     // ink
        {U' ', true},     // white space without ink
        {0x3000, true},   // ideographic space: no glyph of its own, the shaper sets the space glyph
        {0x4E00, false},  // unmapped: .notdef
        {0x200B, false},  // zero width space: a glyph without ink, not white space
        {0x05D0, true},
        {0xD800, false},  // a surrogate is not a character
    };
    for (const auto& [c, want] : cases) EXPECT_EQ(typesetter.covers(c, {}), want) << std::hex << unsigned(c);
    EXPECT_EQ(typesetter.units_per_em(), 2048);
}

}  // namespace
}  // namespace quillery
