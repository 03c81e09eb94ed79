// Damaged tables named where they stop fitting: real fonts cut short or with a count or offset
// flipped inside one table, each failure naming the table, the structure in it and the byte of
// the file where that structure begins, in both languages; whole fonts give no failure; the
// import opens a damaged font and says where in its report.
#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>

#include "core/cff/cff.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/sfnt/bounds.h"
#include "core/sfnt/sfnt.h"
#include "core/sfntimport/sfntimport.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using sfnt::Bytes;

Bytes read_bytes(const std::filesystem::path& path) {
    auto bytes = files::read_bytes(path);
    if (!bytes) return {};
    return Bytes(bytes->begin(), bytes->end());
}

std::filesystem::path source_sans(std::string_view file) { return test::corpus_dir() / "source-sans" / file; }
const char* const dejavu_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The font with one table's bytes changed (or the table added when the font lacks it).
Bytes with_table(const Bytes& font, const char (&tag)[5], const std::function<void(Bytes&)>& edit) {
    auto parsed = cff::parse_sfnt(font);
    if (!parsed) return {};
    bool found = false;
    for (auto& t : parsed->tables)
        if (t.tag == cff::make_tag(tag)) {
            edit(t.bytes);
            found = true;
        }
    if (!found) {
        Bytes added;
        edit(added);
        parsed->tables.push_back({cff::make_tag(tag), std::move(added)});
    }
    return cff::build_sfnt(parsed->sfnt_version, std::move(parsed->tables));
}

// A table's bytes and their offset in the file, from the font's directory.
std::pair<std::size_t, Bytes> table_of(const Bytes& font, std::string_view tag) {
    for (std::size_t i = 0; i < cff::get_u16(font, 4); ++i) {
        const std::size_t record = 12 + 16 * i;
        if (std::string_view(reinterpret_cast<const char*>(font.data()) + record, 4) != tag) continue;
        const std::size_t at = cff::get_u32(font, record + 8), length = cff::get_u32(font, record + 12);
        return {at, Bytes(font.begin() + static_cast<std::ptrdiff_t>(at), font.begin() + static_cast<std::ptrdiff_t>(at + length))};
    }
    return {0, {}};
}

std::vector<sfnt::TableBounds> failures_of(const Bytes& font) {
    const auto ref = sfnt::FontRef::open(font);
    if (!ref) {
        ADD_FAILURE() << ref.error();
        return {};
    }
    return sfnt::check_tables(*ref);
}

void cut(Bytes& t, std::size_t size) { t.resize(std::min(t.size(), size)); }
void set16(Bytes& t, std::size_t at, unsigned v) {
    t.at(at) = static_cast<std::uint8_t>(v >> 8);
    t.at(at + 1) = static_cast<std::uint8_t>(v);
}

// A glyph's byte range in glyf, from loca (the font's head tells the offsets' size).
std::pair<std::size_t, std::size_t> glyph_range(const Bytes& font, std::size_t glyph) {
    const bool long_offsets = cff::get_u16(table_of(font, "head").second, 50) != 0;
    const Bytes loca = table_of(font, "loca").second;
    auto offset = [&](std::size_t g) -> std::size_t {
        return long_offsets ? cff::get_u32(loca, 4 * g) : 2u * cff::get_u16(loca, 2 * g);
    };
    return {offset(glyph), offset(glyph + 1)};
}

TEST(SfntTableBounds, WholeFontsHaveNoDamagedTable) {
    for (const std::filesystem::path& path :
         {source_sans("SourceSans3-Regular.otf"), source_sans("SourceSans3-Regular.ttf"),
          source_sans("SourceSans3VF-Upright.otf"), source_sans("SourceSans3VF-Upright.ttf"),
          std::filesystem::path(dejavu_path)}) {
        SCOPED_TRACE(path.string());
        const Bytes font = read_bytes(path);
        ASSERT_FALSE(font.empty());
        EXPECT_TRUE(failures_of(font).empty());
    }
}

// Each case damages one table; the failure names that table alone, the structure that does
// not fit and the byte of the file where it begins (measured from the damaged table's own
// fields where a case gives `at`; otherwise anywhere inside the table).
TEST(SfntTableBounds, EachDamagedTableIsNamedWithItsStructureAndByte) {
    const Bytes ttf = read_bytes(source_sans("SourceSans3VF-Upright.ttf"));
    const Bytes cff2 = read_bytes(source_sans("SourceSans3VF-Upright.otf"));
    const Bytes cff = read_bytes(source_sans("SourceSans3-Regular.otf"));
    const Bytes dejavu = read_bytes(dejavu_path);
    ASSERT_FALSE(ttf.empty() || cff2.empty() || cff.empty() || dejavu.empty());
    // The first glyph with an outline, and the glyph that a cut at half of glyf splits.
    std::size_t outlined = 1;
    while (glyph_range(ttf, outlined).second == glyph_range(ttf, outlined).first) ++outlined;
    const std::size_t half_glyf = table_of(ttf, "glyf").second.size() / 2;
    std::size_t split = 0;
    while (glyph_range(ttf, split).second <= half_glyf) ++split;

    using Edit = std::function<void(Bytes&)>;
    using At = std::function<std::size_t(const Bytes&)>;
    struct Case {
        const char* what;
        const Bytes* font;
        const char (&tag)[5];
        Edit damage;
        std::string structure;  // English; a beginning of it when there is no `at`
        At at;
    };
    const Case cases[] = {
        {"cmap encoding records past the end", &ttf, "cmap", [](Bytes& t) { set16(t, 2, 0x0FFF); },
         "encoding records", [](const Bytes&) { return 4; }},
        {"cmap cut inside its first subtable", &ttf, "cmap", [](Bytes& t) { cut(t, cff::get_u32(t, 8) + 10); },
         "subtable 0 format 4", [](const Bytes& t) { return cff::get_u32(t, 8); }},
        {"hhea cut", &ttf, "hhea", [](Bytes& t) { cut(t, 30); }, "header", [](const Bytes&) { return 0; }},
        {"hmtx cut", &ttf, "hmtx", [](Bytes& t) { cut(t, 4); }, "long metrics (hMetrics)", [](const Bytes&) { return 0; }},
        {"name strings stored past the end", &ttf, "name", [](Bytes& t) { set16(t, 4, 0xFF00); },
         fmt::format("string of record 0 (name ID {})", cff::get_u16(table_of(ttf, "name").second, 12)),
         [](const Bytes& t) { return 0xFF00 + cff::get_u16(t, 16); }},
        {"OS/2 version 4 cut", &ttf, "OS/2", [](Bytes& t) { cut(t, 90); }, "version 4 fields", [](const Bytes&) { return 0; }},
        {"post glyph count flipped", &ttf, "post", [](Bytes& t) { set16(t, 32, 0xFFFF); }, "name indices",
         [](const Bytes&) { return 34; }},
        {"loca cut", &ttf, "loca", [](Bytes& t) { cut(t, 10); }, "glyph offsets", [](const Bytes&) { return 0; }},
        {"glyf contour count flipped", &ttf, "glyf",
         [&](Bytes& t) { set16(t, glyph_range(ttf, outlined).first, 0x7FFF); }, fmt::format("glyph {}", outlined),
         [&](const Bytes&) { return glyph_range(ttf, outlined).first + 10; }},
        {"glyf cut in half", &ttf, "glyf", [&](Bytes& t) { cut(t, half_glyf); }, fmt::format("glyph {}", split),
         [&](const Bytes&) { return glyph_range(ttf, split).first; }},
        {"GSUB lookup count flipped", &ttf, "GSUB", [](Bytes& t) { set16(t, cff::get_u16(t, 8), 0xFFFF); }, "LookupList",
         [](const Bytes& t) { return cff::get_u16(t, 8) + 2; }},
        {"GPOS feature count flipped", &ttf, "GPOS", [](Bytes& t) { set16(t, cff::get_u16(t, 6), 0xFFFF); }, "FeatureList",
         [](const Bytes& t) { return cff::get_u16(t, 6) + 2; }},
        {"GPOS lookups cut short", &ttf, "GPOS", [](Bytes& t) { cut(t, t.size() * 3 / 4); }, "LookupList, lookup ", {}},
        {"GDEF class definitions past the end", &ttf, "GDEF", [](Bytes& t) { set16(t, 4, t.size() - 2); },
         "GlyphClassDef", [](const Bytes& t) { return t.size() - 2; }},
        {"fvar instance count flipped", &ttf, "fvar", [](Bytes& t) { set16(t, 12, 0xFFFF); }, "instances",
         [](const Bytes& t) { return cff::get_u16(t, 4) + cff::get_u16(t, 8) * cff::get_u16(t, 10); }},
        {"avar cut in its first map", &ttf, "avar", [](Bytes& t) { cut(t, 12); }, "segment map of axis 0",
         [](const Bytes&) { return 10; }},
        {"gvar cut", &ttf, "gvar", [](Bytes& t) { cut(t, t.size() * 3 / 4); }, "variations of glyph ", {}},
        {"STAT axis value count flipped", &ttf, "STAT", [](Bytes& t) { set16(t, 12, 0xFFFF); }, "axis value offsets",
         [](const Bytes& t) { return cff::get_u32(t, 14); }},
        {"CFF cut", &cff, "CFF ", [](Bytes& t) { cut(t, t.size() * 3 / 4); }, "", {}},
        {"CFF2 cut", &cff2, "CFF2", [](Bytes& t) { cut(t, t.size() * 3 / 4); }, "", {}},
        // Tables the corpus fonts do not have, added whole but for one count.
        {"kern pair count flipped", &dejavu, "kern",
         [](Bytes& t) {
             t.clear();
             for (unsigned v : {0u, 1u, 0u, 26u, 1u, 100u, 12u, 3u, 0u, 36u, 37u, 0xFFCEu, 36u, 38u, 0xFFE2u}) {
                 t.push_back(static_cast<std::uint8_t>(v >> 8));
                 t.push_back(static_cast<std::uint8_t>(v));
             }
         },
         "subtable 0, pairs", [](const Bytes&) { return 18; }},
        {"COLR base records past the end", &dejavu, "COLR",
         [](Bytes& t) {
             t.assign(20, 0);
             set16(t, 2, 3);  // three base glyph records of 6 bytes at byte 14
             cff::set_u32(t, 4, 14);
         },
         "base glyph records", [](const Bytes&) { return 14; }},
        {"CPAL palette past its colours", &dejavu, "CPAL",
         [](Bytes& t) {
             t.assign(22, 0);
             set16(t, 2, 2);  // two entries a palette, one palette, two colours at byte 14
             set16(t, 4, 1);
             set16(t, 6, 2);
             cff::set_u32(t, 8, 14);
             set16(t, 12, 1);  // the palette starts at the second colour
         },
         "palette 0", [](const Bytes&) { return 12; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes damaged = with_table(*c.font, c.tag, c.damage);
        ASSERT_FALSE(damaged.empty());
        const auto failures = failures_of(damaged);
        ASSERT_EQ(failures.size(), 1u);
        const sfnt::TableBounds& f = failures.front();
        std::string tag = c.tag;
        while (tag.ends_with(' ')) tag.pop_back();
        EXPECT_EQ(f.table, tag);
        const auto [start, table] = table_of(damaged, c.tag);
        if (c.at) {
            EXPECT_EQ(f.english, c.structure);
            EXPECT_EQ(f.byte, start + c.at(table));
            EXPECT_EQ(sfnt::table_bounds_text(f, false), fmt::format("An offset was out of bounds (table {}, {}, byte {})",
                                                                     tag, c.structure, start + c.at(table)));
        } else {
            EXPECT_TRUE(f.english.starts_with(c.structure)) << f.english;
            EXPECT_GE(f.byte, start);
            EXPECT_LE(f.byte, start + table_of(*c.font, c.tag).second.size());
        }
        EXPECT_FALSE(f.french.empty());
    }
}

TEST(SfntTableBounds, TextsInBothLanguages) {
    const struct {
        sfnt::TableBounds failure;
        const char* french;
        const char* english;
    } cases[] = {
        {{"cmap", "sous-table 1 format 4", "subtable 1 format 4", 1204},
         "Un décalage sort des limites (table cmap, sous-table 1 format 4, octet 1204)",
         "An offset was out of bounds (table cmap, subtable 1 format 4, byte 1204)"},
        {{"hhea", "en-tête", "header", 380}, "Un décalage sort des limites (table hhea, en-tête, octet 380)",
         "An offset was out of bounds (table hhea, header, byte 380)"},
        {{"GSUB", "LookupList, lookup 3, sous-table 0", "LookupList, lookup 3, subtable 0", 9000},
         "Un décalage sort des limites (table GSUB, LookupList, lookup 3, sous-table 0, octet 9000)",
         "An offset was out of bounds (table GSUB, LookupList, lookup 3, subtable 0, byte 9000)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sfnt::table_bounds_text(c.failure, true), c.french);
        EXPECT_EQ(sfnt::table_bounds_text(c.failure, false), c.english);
    }
}

// The import reads a font with a damaged table as far as it fits and says where in its report,
// in both languages; a whole font's report says nothing of the kind.
TEST(SfntTableBounds, ImportReportSaysWhereATableStopsFitting) {
    const Bytes cff = read_bytes(source_sans("SourceSans3-Regular.otf"));
    ASSERT_FALSE(cff.empty());
    const Bytes damaged = with_table(cff, "GSUB", [](Bytes& t) { set16(t, cff::get_u16(t, 8), 0xFFFF); });
    const std::size_t lookups = table_of(damaged, "GSUB").first + cff::get_u16(table_of(damaged, "GSUB").second, 8) + 2;
    const auto font = sfntimport::import(damaged);
    ASSERT_TRUE(font) << font.error();
    ASSERT_TRUE(font->import_report);
    const std::string english = font->import_report->lost_text(false), french = font->import_report->lost_text(true);
    EXPECT_NE(english.find(fmt::format("An offset was out of bounds (table GSUB, LookupList, byte {})", lookups)),
              std::string::npos)
        << english;
    EXPECT_NE(french.find(fmt::format("Un décalage sort des limites (table GSUB, LookupList, octet {})", lookups)),
              std::string::npos)
        << french;
    EXPECT_FALSE(font->glyphs.empty());

    const auto whole = sfntimport::import(cff);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->import_report->lost_text(false).find("out of bounds"), std::string::npos);
}

}  // namespace
}  // namespace quillery
