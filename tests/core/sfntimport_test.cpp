// Opening font binaries: the report's texts, the driver's naming and failure rules, the outline
// conversion, and the layout stage, on tiny fonts built here (our own feature compiler makes
// their GSUB and GPOS) and on damaged copies of real fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "core/cff/cff.h"
#include "core/fea/fea.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/propose/propose.h"
#include "core/sfntimport/sfntimport.h"
#include "core/woff/woff.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using sfntimport::ImportNote;
using sfntimport::ImportReport;
using Bytes = std::vector<std::uint8_t>;

// Tests the font importer by writing small binaries by hand, importing them and checking the
// resulting model and its report. Integers go into byte vectors high byte first, a builder
// assembles these into a complete font, and a test replaces or adds just the tables it is about.
// Layout tables come from the project's own feature compiler, so a rule is written as feature
// code, compiled, imported and looked for again as kerning, anchors or code. Other tests pass
// paths, notes or licence texts straight to the functions concerned, or damage a copy of a real
// font. Offsets and lengths are computed next to the bytes they describe, so a changed layout
// needs both changed together.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
// Writes the high half first. The mask on the low half is for clarity, since put16 keeps the low
// 16 bits in any case.
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}
// Widens one char to one UTF-16 unit, which is right for ASCII only. The cast to unsigned char
// stops a char above 127 from being sign-extended.
Bytes utf16(std::string_view ascii) {
    Bytes b;
    for (char c : ascii) put16(b, static_cast<unsigned char>(c));
    return b;
}

// A small TrueType-less font: head, maxp, hhea, hmtx, post, cmap and name, plus any tables
// given. Every glyph advances 500 units.
struct Tiny {
    std::vector<std::string> names;  // post version 2 names; empty: post version 3
    std::size_t glyph_count = 0;     // used when `names` is empty
    // Code point to glyph index. The map's order gives the sorted groups that a format 12 subtable
    // requires.
    std::map<std::uint32_t, std::uint16_t> cmap;
    // Signed 16.16 fixed point: 0x00010000 is 1.0 and 0x00028000 is 2.5. Being signed lets a test
    // write a negative revision.
    std::int32_t revision = 0x00010000;
    std::optional<std::string> vendor;  // 4 bytes of OS/2 achVendID
    std::map<std::uint16_t, std::string> name_ids;
    // Appended after the built tables with no check for a repeated tag. A test that supplies its
    // own cmap therefore leaves the `cmap` member empty.
    std::map<std::string, Bytes> tables;
    bool head = true;
    // Six bytes hold the version and the glyph count, which is the whole of a version 0.5 table.
    // Five cut the count in half.
    std::size_t maxp_size = 6;
    // Needs `names`, because the compiler resolves glyph names through a map made from them.
    std::string feature_code;  // compiled into GSUB/GPOS/GDEF by our compiler

    std::size_t count() const { return names.empty() ? glyph_count : names.size(); }

    // Writes the tables one after another and hands them to the sfnt writer. The glyph count in
    // maxp, hhea, hmtx and post comes from count(), so these tables agree with one another.
    Bytes build() const {
        std::vector<cff::SfntTable> out;
        auto add = [&](const char* tag, Bytes bytes) {
            out.push_back({cff::Tag{std::uint8_t(tag[0]), std::uint8_t(tag[1]), std::uint8_t(tag[2]), std::uint8_t(tag[3])},
                           std::move(bytes)});
        };
        if (head) {
            Bytes h;
            put32(h, 0x00010000);
            // The cast keeps the two's complement bits, so a revision of -1.0 is written as
            // 0xFFFF0000.
            put32(h, static_cast<std::uint32_t>(revision));
            put32(h, 0);
            put32(h, 0x5F0F3CF5);
            put16(h, 0);
            put16(h, 1000);
            // The zeros up to 54 bytes include the loca format field, which selects short offsets.
            // The composite test writes its loca table to match.
            h.resize(54, 0);
            add("head", h);
        }
        Bytes maxp;
        put32(maxp, 0x00005000);
        put16(maxp, static_cast<unsigned>(count()));
        // Can shorten as well as pad: with a size of 5 the low byte of the glyph count is dropped.
        maxp.resize(maxp_size, 0);
        add("maxp", maxp);
        Bytes hhea;
        put32(hhea, 0x00010000);
        put16(hhea, 800);
        // A descender of -200 is stored as 0xFF38 in 16 bits.
        put16(hhea, static_cast<unsigned>(-200 & 0xFFFF));
        // Pads to byte 34, where the number of horizontal metrics belongs. It equals the glyph
        // count, so hmtx below has a full entry per glyph and no trailing list of bearings.
        hhea.resize(34, 0);
        put16(hhea, static_cast<unsigned>(count()));
        add("hhea", hhea);
        Bytes hmtx;
        for (std::size_t i = 0; i < count(); ++i) {
            put16(hmtx, 500);
            put16(hmtx, 0);
        }
        add("hmtx", hmtx);
        Bytes post;
        put32(post, names.empty() ? 0x00030000 : 0x00020000);
        post.resize(32, 0);
        if (!names.empty()) {
            put16(post, static_cast<unsigned>(names.size()));
            // Indices below 258 mean the standard Macintosh names, so 258 + i selects string i of
            // those written next.
            for (std::size_t i = 0; i < names.size(); ++i) put16(post, static_cast<unsigned>(258 + i));
            for (const auto& n : names) {
                // The strings are Pascal strings with a one-byte length, so a name may not exceed
                // 255 bytes.
                post.push_back(static_cast<std::uint8_t>(n.size()));
                post.insert(post.end(), n.begin(), n.end());
            }
        }
        add("post", post);
        if (!cmap.empty()) {
            Bytes c;
            // One encoding record, Windows platform with full Unicode. Four bytes of header and
            // eight of record put the subtable at offset 12.
            put16(c, 0);
            put16(c, 1);
            put16(c, 3);
            put16(c, 10);
            put32(c, 12);
            put16(c, 12);
            put16(c, 0);
            // The subtable length is 16 bytes of header and 12 per group: three code points give
            // 52.
            put32(c, static_cast<std::uint32_t>(16 + 12 * cmap.size()));
            put32(c, 0);
            put32(c, static_cast<std::uint32_t>(cmap.size()));
            // Start and end are the same code, one group per mapping, so neighbouring codes are
            // not merged.
            for (auto [cp, g] : cmap) {
                put32(c, cp);
                put32(c, cp);
                put32(c, g);
            }
            add("cmap", c);
        }
        if (vendor) {
            Bytes os2(78, 0);
            // The vendor identifier sits at byte 58 of OS/2. Four bytes are copied whatever the
            // string's length, so a shorter string would be read past its characters.
            std::memcpy(os2.data() + 58, vendor->data(), 4);
            add("OS/2", os2);
        }
        if (!name_ids.empty()) {
            Bytes n, strings;
            put16(n, 0);
            put16(n, static_cast<unsigned>(name_ids.size()));
            // The strings start after 6 bytes of header and 12 per record. With three names that
            // is byte 42.
            put16(n, static_cast<unsigned>(6 + 12 * name_ids.size()));
            for (const auto& [id, text] : name_ids) {
                const Bytes s = utf16(text);
                // strings.size() is read before this text is appended, so it is the offset of the
                // text itself. An empty text gives a record of length 0.
                for (unsigned v : {3u, 1u, 0x409u, unsigned{id}, unsigned(s.size()), unsigned(strings.size())}) put16(n, v);
                strings.insert(strings.end(), s.begin(), s.end());
            }
            n.insert(n.end(), strings.begin(), strings.end());
            add("name", n);
        }
        if (!feature_code.empty()) {
            const auto compiled =
                fea::compile_text(feature_code, "test.fea", fea::GlyphMap::from_names(names));
            // A compile error fails the test but building goes on without layout tables, so later
            // checks in the same test may fail as a consequence.
            EXPECT_TRUE(compiled) << (compiled ? "" : compiled.error().text);
            if (compiled)
                for (const auto& [tag, bytes] : compiled->tables) add(tag.c_str(), bytes);
        }
        for (const auto& [tag, bytes] : tables) add(tag.c_str(), bytes);
        return cff::build_sfnt(0x00010000, std::move(out));
    }
};

// Imports and records a failure with its message. The caller then gets an empty font, so a test
// that goes on to index glyphs or masters depends on the import having worked.
model::Font import_ok(const Bytes& bytes) {
    auto font = sfntimport::import(bytes);
    EXPECT_TRUE(font) << (font ? "" : font.error().message_in(false));
    if (!font) return {};
    return std::move(*font);
}

std::vector<std::string> glyph_names(const model::Font& f) {
    std::vector<std::string> out;
    for (const auto& g : f.glyphs) out.push_back(g.name);
    return out;
}

// A collection of `n` copies of one font: its table offsets moved past the collection header.
Bytes collection_of(const Bytes& font, std::uint32_t n) {
    // The header takes 12 bytes and 4 per font: 24 bytes for three fonts.
    const std::size_t header = 12 + 4 * n;
    Bytes out;
    put32(out, 0x74746366);
    put32(out, 0x00010000);
    put32(out, n);
    // The entries share one offset, so the file holds the font's bytes once however many fonts it
    // declares.
    for (std::uint32_t i = 0; i < n; ++i) put32(out, static_cast<std::uint32_t>(header));
    Bytes moved = font;
    const std::size_t tables = (moved[4] << 8) | moved[5];
    for (std::size_t i = 0; i < tables; ++i) {
        // Directory records start at byte 12 and take 16 bytes, with the table offset at byte 8 of
        // a record. Offsets count from the start of the file, so they grow by the header length:
        // with three fonts, 300 becomes 324.
        const std::size_t at = 12 + 16 * i + 8;
        const std::uint32_t off = cff::get_u32(moved, at) + static_cast<std::uint32_t>(header);
        moved[at] = std::uint8_t(off >> 24), moved[at + 1] = std::uint8_t(off >> 16), moved[at + 2] = std::uint8_t(off >> 8),
        moved[at + 3] = std::uint8_t(off);
    }
    out.insert(out.end(), moved.begin(), moved.end());
    return out;
}

// ---- The report ----

TEST(SfntImportReport, SummariesInBothLanguages) {
    ImportReport r;
    r.glyphs = 250;
    // With no licence set, the summary ends by saying so. The French text uses a no-break space
    // before the colon, written as an escape so that it can be seen.
    EXPECT_EQ(r.summary(false), "read: 250 glyphs — licence not stated: importing a font does not give you the right to modify it");
    EXPECT_EQ(r.summary(true),
              "relu\u00a0: 250 glyphes — licence non renseignée : importer une fonte n’en donne pas le droit de modification");
    // One master is not worth a mention, and its axis is left out with it. The axis tag appears
    // once there are two masters.
    r.masters = 1;
    r.axes = {"wght"};
    EXPECT_EQ(r.read_text(false), "250 glyphs");
    r.masters = 2;
    EXPECT_EQ(r.read_text(false), "250 glyphs, 2 masters (wght)");
    r.gsub_lookups = 12;
    // Eight tags are given so that the list is cut: the text names the first six and ends in an
    // ellipsis.
    r.feature_tags = {"aalt", "c2sc", "case", "dnom", "frac", "liga", "numr", "ss01"};
    r.kern_pairs = 3;
    r.kern_groups = 1;
    EXPECT_EQ(r.read_text(true),
              "250 glyphes, 2 masters (wght), crénage 3 paires, 1 groupes, GSUB 12 lookups (aalt, c2sc, case, dnom, frac, liga…)");
    r.push_note(ImportNote::Kind::vertical_metrics);
    // The first note has no values, the second one value that goes into its text. The notes are
    // joined by a semicolon, which French sets with a space before it.
    r.push_note(ImportNote::Kind::localized_names, {"2"});
    EXPECT_EQ(r.lost_text(true), "métriques verticales (vmtx) ; noms localisés (2 langue(s))");
    EXPECT_EQ(r.lost_text(false), "vertical metrics (vmtx); localized names (2 language(s))");
    r.licence = propose::LicenceKind{propose::LicenceKind::Free, "OFL"};
    EXPECT_TRUE(r.summary(false).ends_with(
        " — not read: vertical metrics (vmtx); localized names (2 language(s)) — free licence: changes allowed under its terms"));
}

// Each note the readers leave is its kind and its values, worded where the report is shown.
TEST(SfntImportReport, EachNoteIsWordedInBothLanguages) {
    using K = ImportNote::Kind;
    // The two expected texts come from one note, so a kind that is worded in one language alone
    // would show here.
    struct Case {
        ImportNote note;
        std::string french, english;
    };
    // Values are stored once, some of them as French words: the GPOS note holds "contextuel" and
    // its English text says "contextual". A damaged table carries its place in both languages and
    // the byte where reading failed.
    const Case cases[] = {
        {{K::colr_v1}, "glyphes COLR v1 (dégradés, transformations) gardés monochromes", "COLR v1 glyphs (gradients, transforms) kept monochrome"},
        {{K::postscript_hints}, "hints PostScript (recalculés à l’export)", "PostScript hints (recomputed on export)"},
        {{K::aat_tables, {"morx, kerx"}}, "tables AAT (morx, kerx)", "AAT tables (morx, kerx)"},
        {{K::bitmap_glyphs, {"sbix"}}, "glyphes bitmap ou SVG (sbix)", "bitmap or SVG glyphs (sbix)"},
        {{K::math_tables, {"MATH"}}, "tables MATH", "MATH tables"},
        {{K::damaged_table, {}, sfnt::TableBounds{"cmap", "sous-table 1 format 4", "subtable 1 format 4", 1204}},
         "Un décalage sort des limites (table cmap, sous-table 1 format 4, octet 1204)",
         "An offset was out of bounds (table cmap, subtable 1 format 4, byte 1204)"},
        {{K::unusable_revision, {"-1.000"}}, "révision de la fonte -1.000 inutilisable : version 1.0 gardée",
         "font revision -1.000 unusable: version 1.0 kept"},
        {{K::incompatible_outlines, {"4"}}, "4 glyphe(s) aux contours incompatibles entre masters, gardés tels qu’au défaut",
         "4 glyph(s) with outlines incompatible between masters, kept as at the default"},
        {{K::kerning_cut, {"500000"}}, "crénage : plus de 500000 entrées, la suite n’est pas lue",
         "kerning: more than 500000 entries, the rest is not read"},
        {{K::kern_subtables, {"2"}}, "table kern : 2 sous-table(s) hors format 0", "kern table: 2 subtable(s) other than format 0"},
        {{K::anchors_cut, {"9"}}, "ancres : plus de 9 entrées, la suite n’est pas lue", "anchors: more than 9 entries, the rest is not read"},
        {{K::gpos_lookups, {"contextuel", "2", "kern, mark"}}, "GPOS contextuel : 2 lookup(s) (kern, mark)",
         "GPOS contextual: 2 lookup(s) (kern, mark)"},
        {{K::gsub_lookups, {"inverse", "1", "rclt"}}, "GSUB inverse : 1 lookup(s) (rclt)", "GSUB reverse: 1 lookup(s) (rclt)"},
        {{K::unwritable_substitutions, {"3"}}, "3 substitution(s) aux noms de glyphes hors syntaxe FEA",
         "3 substitution(s) with glyph names outside FEA syntax"},
        {{K::mark_filtering, {"4, 7"}}, "GSUB : filtrage des marques ignoré (lookups 4, 7)", "GSUB: mark filtering ignored (lookups 4, 7)"},
        {{K::gsub_cut, {"9"}}, "GSUB : plus de 9 règles, la suite n’est pas lue", "GSUB: more than 9 rules, the rest is not read"},
        {{K::rejected_blocks, {"1", "liga", "x"}}, "GSUB : 1 bloc(s) refusé(s) par l’analyseur de features (liga) : « x »",
         "GSUB: 1 block(s) rejected by the feature parser (liga): “x”"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.note.text(true), c.french);
        EXPECT_EQ(c.note.text(false), c.english);
    }
}

TEST(SfntImportReport, ImportCommentFollowsTheLanguage) {
    auto report = std::make_shared<ImportReport>();
    report->push_note(ImportNote::Kind::truetype_hinting);
    model::Font f;
    f.features = "feature kern {\n} kern;\n\n";
    // The call comes before the report is attached to check that a font without one is accepted.
    sfntimport::localize_import_notes(f, false);  // no report: nothing happens
    f.import_report = report;
    const std::string french = "# Import : non relu — hinting TrueType (à refaire à l’export)\nfeature liga {\n} liga;";
    f.features = french;
    // The first line is recognised because it equals the report's comment in the other language;
    // the feature code after it stays as it was.
    sfntimport::localize_import_notes(f, false);
    EXPECT_EQ(f.features, "# Import: not read — TrueType hinting (redo it on export)\nfeature liga {\n} liga;");
    // Switching back must give the very text it started from, so changing the language repeatedly
    // does not wear the code away.
    sfntimport::localize_import_notes(f, true);
    EXPECT_EQ(f.features, french);
    f.features = "feature kern {\n} kern;\n\n";
    sfntimport::localize_import_notes(f, false);
    EXPECT_EQ(f.features, "feature kern {\n} kern;\n\n");  // untouched, trailing line feeds kept
    // Here no import comment is present, yet CRLF line ends become single line feeds.
    f.features = "a\r\nb\r\n";
    sfntimport::localize_import_notes(f, false);
    EXPECT_EQ(f.features, "a\nb\n");
    f.features = "# Import : non relu — hinting TrueType (à refaire à l’export) !";  // edited: not recognised
    sfntimport::localize_import_notes(f, false);
    EXPECT_EQ(f.features, "# Import : non relu — hinting TrueType (à refaire à l’export) !");
}

TEST(SfntImport, VendorIdentifiersAndLicences) {
    // Shorter identifiers are padded with spaces to four characters and longer ones are cut. Inner
    // spaces and tabs go, so "a b\tc" gives "abc" and one space. A leading "{0x41}" is dropped,
    // while the longer braces of the last case count as ordinary text and are cut to "{0x4". An
    // empty identifier stays empty and is not padded.
    const std::pair<std::string, std::string> vendors[] = {
        {"AB", "AB  "}, {"{0x41}XYZW", "XYZW"}, {"a b\tc", "abc "}, {"", ""}, {"ABCDEF", "ABCD"}, {"{0x4142434445}Q", "{0x4"}};
    for (const auto& [in, out] : vendors) EXPECT_EQ(sfntimport::clean_vendor_id(in), out) << in;
    using K = propose::LicenceKind;
    struct Case {
        const char* licence;
        const char* url;
        const char* copyright;
        K expected;
    };
    const Case licences[] = {
        {"This Font Software is licensed under the SIL Open Font License, Version 1.1.", "", "© Adobe Inc", {K::Free, "OFL"}},
        {"", "https://openfontlicense.org", "", {K::Free, "OFL"}},
        {"Licensed under the Apache License, Version 2.0", "", "", {K::Free, "Apache"}},
        {"", "", "Copyright Monotype", {K::Commercial, ""}},
        {"", "", "Copyright 2020 Someone", {K::Commercial, ""}},
        {"Use as you like", "", "Copyright Someone", {K::Unrecognised, ""}},
        {"  ", "", " ", {K::Unstated, ""}},
        {"ÉTAT: PUBLIC DOMAIN", "", "", {K::Free, "domaine public"}},
    };
    for (const Case& c : licences) EXPECT_EQ(propose::licence_kind_of(c.licence, c.url, c.copyright), c.expected) << c.licence;
}

// ---- The driver ----

TEST(SfntImport, FailuresAndTheirMessages) {
    Tiny no_head;
    no_head.glyph_count = 1;
    no_head.head = false;
    // Five bytes are too few to hold the glyph count. The expected message is the one for a font
    // without maxp, so a short table is treated as absent.
    Tiny short_maxp;
    short_maxp.glyph_count = 1;
    short_maxp.maxp_size = 5;
    // The last two cases are not built fonts. The bytes of "wOFF" are read as an sfnt version,
    // 0x774f4646, and rejected; three bytes cannot hold a version at all, so the failure is placed
    // at byte 0.
    const std::pair<Bytes, std::string> cases[] = {
        {no_head.build(), "fonte sans table head (fonte bitmap ?) : non prise en charge"},
        {short_maxp.build(), "fonte sans table maxp : non prise en charge"},
        {Bytes{'w', 'O', 'F', 'F', 0, 0}, "Version sfnt invalide 0x774f4646 : ni TrueType, ni OpenType"},
        {Bytes{0, 1, 0}, "Un décalage sort des limites (en-tête sfnt, octet 0)"},
    };
    for (const auto& [bytes, message] : cases) {
        const auto font = sfntimport::import(bytes);
        // Stops here if the import succeeded, since error() may not be asked of a result that
        // holds a font.
        ASSERT_FALSE(font) << message;
        EXPECT_EQ(font.error().message_in(false), message);
    }
}

TEST(SfntImport, GlyphNamesCodePointsAndNaming) {
    Tiny v3;  // no glyph names in the font
    v3.glyph_count = 44;
    // Two codes point to glyph 5, which must keep both and still get a single name. Glyphs without
    // a code have nothing to be named after but their index.
    v3.cmap = {{0x41, 3}, {0xC5, 5}, {0x212B, 5}};
    v3.revision = 0x00028000;  // 2.5
    // The explicit length keeps the zero byte in the string. The import gives it back as a space,
    // hence "AB" and two spaces below.
    v3.vendor = std::string("AB \0", 4);
    v3.name_ids = {{1, "Tiny"}, {2, "Bold"}, {13, "SIL Open Font License"}};
    // One byte is enough: the presence of the table is what brings the hinting note.
    v3.tables["fpgm"] = Bytes{0};
    const model::Font f = import_ok(v3.build());
    ASSERT_EQ(f.glyphs.size(), 44u);
    EXPECT_EQ(f.glyphs[0].name, ".notdef");
    EXPECT_EQ(f.glyphs[3].name, "A");
    EXPECT_EQ(f.glyphs[5].name, "Aring");
    EXPECT_EQ(f.glyphs[5].unicodes, (std::vector<std::uint32_t>{0xC5, 0x212B}));
    // No code point leads to glyph 42, so its name is its index padded to five digits.
    EXPECT_EQ(f.glyphs[42].name, "glyph00042");
    EXPECT_EQ(f.info.family, "Tiny");
    EXPECT_EQ(f.info.version_major, 2);
    // The minor version counts thousandths, so the half in revision 2.5 becomes 500.
    EXPECT_EQ(f.info.version_minor, 500);
    EXPECT_EQ(f.info.vendor_id, "AB  ");
    ASSERT_EQ(f.masters.size(), 1u);
    EXPECT_EQ(f.masters[0].id, "m01");
    // The single master takes its name from name ID 2. The second font below has no name table and
    // falls back to "Regular".
    EXPECT_EQ(f.masters[0].name, "Bold");
    EXPECT_EQ(f.glyphs[3].layers.at("m01").width, 500);
    EXPECT_EQ(f.import_report->summary(false),
              "read: 44 glyphs — not read: TrueType hinting (redo it on export) — free licence: changes allowed under its terms");
    EXPECT_EQ(f.features, "# Import : non relu — hinting TrueType (à refaire à l’export)");
    EXPECT_EQ(sfntimport::initial_master(f), "m01");

    Tiny dup;  // a, a, a.001: the names made for repeats never clash with the font's own
    dup.names = {".notdef", "a", "a", "a.001", "a"};
    dup.revision = -0x00010000;
    dup.vendor = std::string(4, '\0');
    const model::Font d = import_ok(dup.build());
    // Names are settled in glyph order. The second "a" takes "a.001", so the font's own "a.001"
    // after it is now the repeat and becomes "a.001.001". The last "a" finds "a.001" taken and
    // moves on to "a.002".
    EXPECT_EQ(glyph_names(d), (std::vector<std::string>{".notdef", "a", "a.001", "a.001.001", "a.002"}));
    EXPECT_EQ(d.info.version_major, 1);
    EXPECT_EQ(d.info.version_minor, 0);
    // Four zero bytes mean no vendor, so the result is empty and not four spaces.
    EXPECT_EQ(d.info.vendor_id, "");
    EXPECT_EQ(d.info.family, "Sans titre");
    EXPECT_EQ(d.masters[0].name, "Regular");
    // The revision that gives no version is named; nothing else is.
    EXPECT_EQ(d.features, "# Import : non relu — révision de la fonte -1.000 inutilisable : version 1.0 gardée");

    // No names and a count of zero: the tables are present but describe no glyph, and the import
    // must still succeed.
    Tiny empty;
    const model::Font e = import_ok(empty.build());
    EXPECT_TRUE(e.glyphs.empty());
    EXPECT_TRUE(e.import_report->summary(false).starts_with("read: 0 glyphs — "));
    EXPECT_EQ(e.features, "");  // no note, no comment line
}

// A character map's segments are sorted and apart by their format, and a code is looked up in
// the first whose end is not below it: segments that claim a code again (a map of many copies
// of one segment, a segment reaching back under an earlier one) never read it twice, in the
// segment maps of format 4 and the group maps of format 12.
TEST(SfntImport, ACodeClaimedBySeveralSegmentsIsReadOnce) {
    struct Segment {
        std::uint16_t start, end, glyph;  // codes start…end to glyphs glyph…
    };
    // Writes a whole cmap table with one format 4 subtable. The subtable keeps ends, starts,
    // deltas and range offsets in four parallel arrays, so the segments are walked once for each.
    auto format4 = [](std::vector<Segment> segments) {
        // The format requires a last segment ending at 0xFFFF. It is added to the local copy, so
        // the case's own list stays usable for format 12.
        segments.push_back({0xFFFF, 0xFFFF, 0});
        const std::size_t n = segments.size();
        Bytes c;
        for (unsigned v : {0u, 1u, 3u, 1u}) put16(c, v);
        put32(c, 12);
        // The length is 16 bytes and 8 per segment, the added one included. The last three zeros
        // are the binary search fields.
        for (unsigned v : {4u, unsigned(16 + 8 * n), 0u, unsigned(2 * n), 0u, 0u, 0u}) put16(c, v);
        for (const Segment& s : segments) put16(c, s.end);
        // Two bytes of padding that the format puts between the ends and the starts.
        put16(c, 0);
        for (const Segment& s : segments) put16(c, s.start);
        // A glyph is code plus delta modulo 65536. For code 0x41 and glyph 1 the delta is 0xFFC0,
        // and 0x41 + 0xFFC0 wraps to 1. The closing segment's delta of 1 takes 0xFFFF to glyph 0.
        for (const Segment& s : segments) put16(c, s.start == 0xFFFF ? 1u : (s.glyph - s.start) & 0xFFFF);
        // A range offset of zero means the delta alone gives the glyph, so no glyph array follows.
        for (std::size_t i = 0; i < n; ++i) put16(c, 0);
        return c;
    };
    // The same segments as format 12 groups. These hold 32-bit codes and the first glyph directly,
    // and need no closing entry.
    auto format12 = [](const std::vector<Segment>& groups) {
        Bytes c;
        for (unsigned v : {0u, 1u, 3u, 10u}) put16(c, v);
        put32(c, 12);
        put16(c, 12);
        put16(c, 0);
        put32(c, static_cast<std::uint32_t>(16 + 12 * groups.size()));
        put32(c, 0);
        put32(c, static_cast<std::uint32_t>(groups.size()));
        for (const Segment& g : groups) {
            put32(c, g.start);
            put32(c, g.end);
            put32(c, g.glyph);
        }
        return c;
    };
    using Codes = std::vector<std::vector<std::uint32_t>>;  // per glyph 0…7
    struct Case {
        const char* what;
        std::vector<Segment> segments;
        Codes expected;
    };
    const std::vector<Segment> copies(300, Segment{0x41, 0x42, 1});
    // In the last case the first segment owns 0x41 and 0x42. The second would give them glyphs 3
    // and 4 but is left with 0x43 and 0x44, which are its glyphs 5 and 6. The third would give
    // 0x43 glyph 15, outside this font, and 0x30 to 0x40 are not read from it either.
    const Case cases[] = {
        {"sorted and apart", {{0x41, 0x42, 1}, {0x43, 0x43, 5}}, {{}, {0x41}, {0x42}, {}, {}, {0x43}, {}, {}}},
        {"300 copies of one segment", copies, {{}, {0x41}, {0x42}, {}, {}, {}, {}, {}}},
        // The second reads only past the first's end; the third lies under it: it reads nothing.
        {"reaching back", {{0x41, 0x42, 1}, {0x41, 0x44, 3}, {0x30, 0x43, 7}}, {{}, {0x41}, {0x42}, {}, {}, {0x43}, {0x44}, {}}},
    };
    for (const Case& c : cases) {
        // The expectation is shared, so the two readers have to settle overlapping claims in the
        // same way.
        for (const bool groups : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (groups ? ", format 12" : ", format 4"));
            Tiny font;
            font.glyph_count = 8;
            font.tables["cmap"] = groups ? format12(c.segments) : format4(c.segments);
            const model::Font f = import_ok(font.build());
            ASSERT_EQ(f.glyphs.size(), 8u);
            Codes got;
            for (const auto& g : f.glyphs) got.push_back(g.unicodes);
            EXPECT_EQ(got, c.expected);
        }
    }
}

TEST(SfntImport, CollectionOpensItsFirstFont) {
    Tiny t;
    t.names = {".notdef", "A"};
    const model::Font f = import_ok(collection_of(t.build(), 3));
    EXPECT_EQ(glyph_names(f), (std::vector<std::string>{".notdef", "A"}));
    ASSERT_FALSE(f.import_report->lost.empty());
    // The note comes first in the list and holds the number of fonts in the collection, not the
    // number opened.
    EXPECT_EQ(f.import_report->lost[0], (ImportNote{.kind = ImportNote::Kind::collection, .values = {"3"}}));
}

// ---- Outlines ----

TEST(SfntImport, PathsBecomeContours) {
    using E = sfnt::PathElement;
    using K = model::NodeKind;
    // A closing point equal to the start is dropped; the first node takes its kind.
    const sfnt::Path square = {{E::move_to, {{0, 0}}}, {E::line_to, {{0, 10}}}, {E::line_to, {{10, 10}}},
                               {E::quad_to, {{30, 60}, {0, 0}}}, {E::close, {}}};
    const auto a = sfntimport::contours_from_path(square);
    ASSERT_EQ(a.contours.size(), 1u);
    // One entry per closed contour, true when its last point was dropped for meeting the start. It
    // is kept so that other masters can be given the same number of nodes.
    EXPECT_EQ(a.decisions, std::vector<bool>{true});
    // The start, two line ends and the two control points of the curve make five. The curve's end
    // is the start itself, which is why node 0 becomes a curve node.
    ASSERT_EQ(a.contours[0].nodes.size(), 5u);
    EXPECT_EQ(a.contours[0].nodes[0].kind, K::Curve);
    EXPECT_TRUE(a.contours[0].closed);
    // Quadratic to cubic: control points at two thirds.
    const sfnt::Path quad = {{E::move_to, {{0, 0}}}, {E::quad_to, {{30, 60}, {60, 0}}}, {E::close, {}}};
    const auto b = sfntimport::contours_from_path(quad);
    // Here the curve ends at (60, 0), away from the start, so its end point stays: start, two
    // control points, end.
    ASSERT_EQ(b.contours[0].nodes.size(), 4u);
    EXPECT_EQ(b.contours[0].nodes[0].kind, K::Line);  // the closing segment is straight
    // Two thirds of the way from (0, 0) to (30, 60) is (20, 40), and from (60, 0) to the same
    // point (40, 40).
    EXPECT_DOUBLE_EQ(b.contours[0].nodes[1].x, 20);
    EXPECT_DOUBLE_EQ(b.contours[0].nodes[1].y, 40);
    EXPECT_DOUBLE_EQ(b.contours[0].nodes[2].x, 40);
    EXPECT_DOUBLE_EQ(b.contours[0].nodes[2].y, 40);
    EXPECT_EQ(b.contours[0].nodes[3].kind, K::Curve);
    // Another master follows the default's decisions whatever its own coordinates.
    sfnt::Path moved = square;
    // The curve now ends at (1, 1), which no longer meets the start. Judged by itself the contour
    // would keep that point and have six nodes, and could not be interpolated with the default's
    // five.
    moved[3].p[1] = {1, 1};
    const auto c = sfntimport::contours_from_path(moved, &a.decisions);
    EXPECT_EQ(c.contours[0].nodes.size(), 5u);
    // Open contours and stray elements.
    const sfnt::Path open = {{E::line_to, {{5, 5}}}, {E::move_to, {{0, 0}}}, {E::line_to, {{1, 1}}}};
    // The line before the first move has no contour to belong to and is ignored. The contour that
    // follows has no close element, so it stays open and adds no decision.
    const auto d = sfntimport::contours_from_path(open);
    ASSERT_EQ(d.contours.size(), 1u);
    EXPECT_FALSE(d.contours[0].closed);
    EXPECT_TRUE(d.decisions.empty());
}

// ---- Layout ----

const std::vector<std::string> layout_names = {".notdef", "A", "Aacute", "V", "W", "f", "i", "f_i", "a", "a.alt", "a.sc",
                                               "acutecomb", "sub", "x:y"};

// TrueType composites that use each other or themselves lose a component so that the chain is
// broken, as every reader's font is; the other composites keep theirs. Glyph 1 ("a") is drawn;
// each case gives the component of "b", "c" and "d" (0: none).
TEST(SfntImport, CompositeCyclesAreBroken) {
    // The triangle (0, 0), (100, 0), (50, 100). The header gives one contour, the bounds, 2 as the
    // index of the last point and no instructions.
    auto simple = [] {
        Bytes g;
        for (unsigned v : {1u, 0u, 0u, 100u, 100u, 2u, 0u}) put16(g, v);  // one contour of 3 points
        for (int i = 0; i < 3; ++i) g.push_back(0x01);                    // on the curve, word deltas
        // Coordinates are stored as differences from the previous point, the x values first and
        // then the y values.
        for (int v : {0, 100, -50, 0, 0, 100}) put16(g, static_cast<unsigned>(v & 0xFFFF));
        return g;
    };
    // A contour count of -1 marks a composite. Flags 0x0003 say that the two arguments are words
    // and are offsets, here 10 and 0. Base 0 returns no bytes, an empty glyph.
    auto composite = [](unsigned base) {
        Bytes g;
        if (base == 0) return g;
        for (unsigned v : {0xFFFFu, 0u, 0u, 100u, 100u}) put16(g, v);
        for (unsigned v : {0x0003u, base, 10u, 0u}) put16(g, v);  // word offsets, no more components
        return g;
    };
    struct Case {
        std::array<unsigned, 3> bases;
        // Cycles noted by the import, each of which costs one component. This is why `components`
        // is one less than the case started with when a cycle exists.
        std::size_t broken;
        std::size_t components;  // left in all
    } cases[] = {
        {{3, 2, 1}, 1, 2},  // b → c → b
        {{2, 1, 0}, 1, 1},  // b → b
        {{3, 4, 2}, 1, 2},  // b → c → d → b
        {{3, 4, 1}, 0, 3},  // a chain, no cycle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bases[0] * 100 + c.bases[1] * 10 + c.bases[2]);
        const std::vector<Bytes> glyphs = {{}, simple(), composite(c.bases[0]), composite(c.bases[1]), composite(c.bases[2])};
        Bytes glyf, loca;
        for (const Bytes& g : glyphs) {
            // Short loca offsets are stored halved. An empty glyph shows as two equal offsets in a
            // row.
            put16(loca, static_cast<unsigned>(glyf.size() / 2));
            glyf.insert(glyf.end(), g.begin(), g.end());
            // A halved offset can only express an even position. The triangle takes 29 bytes, so
            // one is added before the next glyph.
            if (glyf.size() % 2) glyf.push_back(0);
        }
        // The table has one more entry than there are glyphs; the last one marks where the final
        // glyph ends.
        put16(loca, static_cast<unsigned>(glyf.size() / 2));
        Tiny t;
        t.names = {".notdef", "a", "b", "c", "d"};
        t.tables["glyf"] = glyf;
        t.tables["loca"] = loca;
        const model::Font f = import_ok(t.build());
        ASSERT_EQ(f.glyphs.size(), 5u);
        EXPECT_EQ(f.load_notes.broken_cycles.size(), c.broken);
        // The report alone would not prove it: the model itself is asked whether a cycle remains.
        EXPECT_FALSE(f.component_cycle());
        std::size_t left = 0;
        for (const auto& g : f.glyphs) left += g.layers.at(f.masters.front().id).components.size();
        EXPECT_EQ(left, c.components);
    }
}

TEST(SfntImport, KerningFromPairPositioning) {
    Tiny t;
    t.names = layout_names;
    t.feature_code =
        "@L = [A Aacute];\n@R = [V W];\n"
        "feature kern {\n  pos A W 0;\n  pos V A -30;\n  pos @L @R -50;\n} kern;\n"
        "feature dist {\n  pos f i -5;\n} dist;\n";
    const model::Font f = import_ok(t.build());
    const auto& kerning = f.masters.at(0).kerning;
    // A group is named after the side it stands on and its first member. The feature code's own
    // class names L and R do not appear.
    EXPECT_EQ(f.groups.at("public.kern1.A"), (std::vector<std::string>{"A", "Aacute"}));
    EXPECT_EQ(f.groups.at("public.kern2.V"), (std::vector<std::string>{"V", "W"}));
    EXPECT_EQ(kerning.at("public.kern1.A").at("public.kern2.V"), -50);
    // Single glyphs stand outside the groups here, since this pair came from a rule about two
    // glyphs and not two classes.
    EXPECT_EQ(kerning.at("V").at("A"), -30);
    // A zero exception against the groups' -50 is kept as an explicit 0.
    EXPECT_EQ(kerning.at("A").at("W"), 0);
    EXPECT_EQ(f.import_report->kern_groups, 2u);
    const auto& lost = f.import_report->lost;
    // Pair positioning under another feature is not turned into kerning. The note holds the kind
    // of lookup, how many there are and the features that use them.
    EXPECT_NE(std::find(lost.begin(), lost.end(), ImportNote{.kind = ImportNote::Kind::gpos_lookups, .values = {"PairPos hors kern", "1", "dist"}}),
              lost.end())
        << f.import_report->lost_text(false);
}

TEST(SfntImport, AnchorsFromMarkAttachment) {
    Tiny t;
    t.names = layout_names;
    t.feature_code =
        "markClass acutecomb <anchor 0 500> @TOP;\nmarkClass a.sc <anchor 0 -10> @BOTTOM;\n"
        "feature mark {\n  pos base A <anchor 250 700> mark @TOP <anchor 250 0> mark @BOTTOM;\n} mark;\n";
    const model::Font f = import_ok(t.build());
    // Returns a copy of the anchors. The glyph pointer is dereferenced unchecked, so the name has
    // to exist in the font.
    auto anchors = [&](const char* glyph) { return f.glyph(glyph)->layers.at("m01").anchors; };
    const auto a = anchors("A");
    ASSERT_EQ(a.size(), 2u);
    std::map<std::string, std::pair<double, double>> byname;
    // Looked up by name, so the test does not depend on the order in which the anchors were read.
    for (const auto& x : a) byname[x.name] = {x.x, x.y};
    EXPECT_EQ(byname.at("top"), std::pair(250.0, 700.0));
    EXPECT_EQ(byname.at("bottom"), std::pair(250.0, 0.0));
    ASSERT_EQ(anchors("acutecomb").size(), 1u);
    // An anchor on a mark has the base anchor's name with an underscore in front, which is how the
    // two are matched.
    EXPECT_EQ(anchors("acutecomb")[0].name, "_top");
    EXPECT_EQ(anchors("a.sc")[0].name, "_bottom");
    // Two anchors on "A" and one on each of the two marks.
    EXPECT_EQ(f.import_report->anchors, 4u);
}

TEST(SfntImport, SubstitutionsBecomeFeatureCode) {
    Tiny t;
    t.names = layout_names;
    t.feature_code =
        "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nlanguagesystem latn TRK;\n"
        "lookup L1 { lookupflag IgnoreMarks; sub f i by f_i; } L1;\n"
        "feature liga { lookup L1; } liga;\n"
        "feature salt { sub a from [a.alt a.sc]; } salt;\n"
        "feature smcp { script latn; language TRK exclude_dflt; sub a by a.sc; } smcp;\n"
        "feature calt { sub f' i by sub; sub x:y by a; } calt;\n";
    // "x:y" is not a name feature code can write: the peer compiler reads it only through the map.
    const model::Font f = import_ok(t.build());
    // The imported code is to be used as it stands, so automatic features are switched off.
    EXPECT_FALSE(f.auto_features);
    EXPECT_NE(f.features.find("languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nlanguagesystem latn TRK;"), std::string::npos)
        << f.features;
    // The flag has to come before the rule in the lookup, since it applies to the rules after it.
    // Searching for both lines together checks the order too.
    EXPECT_NE(f.features.find("    lookupflag IgnoreMarks;\n    sub f i by f_i;"), std::string::npos) << f.features;
    EXPECT_NE(f.features.find("    sub a from [a.alt a.sc];"), std::string::npos) << f.features;
    EXPECT_NE(f.features.find("    script latn;\n    language TRK exclude_dflt;\n"), std::string::npos) << f.features;
    // "calt" is missing from the list because its chained contextual lookup is not taken over. The
    // report has to say so, which the end of the test checks.
    EXPECT_EQ(f.import_report->feature_tags, (std::vector<std::string>{"liga", "salt", "smcp"}));
    // The result compiles again with our own feature compiler.
    std::string code = f.features;
    // Finding the right lines does not prove the code valid, so it is parsed and compiled as a
    // whole against the same glyph names.
    EXPECT_TRUE(fea::compile_text(code, "import.fea", fea::GlyphMap::from_names(layout_names))) << code;
    bool contextual = false;
    // The note's values are the kind of lookup, their number and the features. The feature list is
    // compared by its beginning only.
    for (const ImportNote& note : f.import_report->lost)
        contextual = contextual || (note.kind == ImportNote::Kind::gsub_lookups && note.values.size() == 3 &&
                                    note.values[0] == "contextuel chaîné" && note.values[1] == "1" && note.values[2].starts_with("calt"));
    EXPECT_TRUE(contextual) << f.import_report->lost_text(false);
}

// Code the parser refuses leaves out the blocks it is in, whichever part of the code it is in:
// a lookup (a glyph name feature code reads as a number), a feature (a tag with a character
// feature code does not take) or the language systems (the same in a script tag). The font's
// substitutions are compiled from good names and tags, then the file's own are changed.
TEST(SfntImport, RefusedBlocksAreLeftOut) {
    const std::vector<std::string> good = {".notdef", "a", "b", "f", "i", "f_i"};
    // Compiled once and reused by the three cases. L1 and L2 are lookups 0 and 1 of the table, and
    // the imported code calls them import0 and import1.
    const auto compiled = fea::compile_text(
        "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n"
        "lookup L1 { sub a by b; } L1;\nlookup L2 { sub f i by f_i; } L2;\n"
        "feature liga { lookup L2; } liga;\nfeature salt { lookup L1; } salt;\n",
        "test.fea", fea::GlyphMap::from_names(good));
    ASSERT_TRUE(compiled) << compiled.error().text;
    // With "b" renamed "1b", lookup 0 cannot be written and the feature salt that uses it goes
    // too. With a bad feature tag the two lookups survive and just that feature is lost. With a
    // bad script tag the language systems are refused and no code is left at all.
    struct Case {
        std::string renamed_b;        // the file's name of "b"
        std::string from, to;         // bytes of GSUB changed
        std::string rejected;         // the note's list of blocks left out
        std::vector<std::string> tags;  // the features taken over
        std::vector<std::string> kept, gone;  // lines of the code
    } cases[] = {
        {"1b", "", "", "lookup 0", {"liga"}, {"lookup import1 {", "feature liga {"}, {"lookup import0 {", "feature salt {"}},
        {"b", "salt", "sa|t", "sa|t", {"liga"}, {"lookup import0 {", "lookup import1 {", "feature liga {"}, {"sa|t"}},
        {"b", "latn", "la|n", "languagesystem", {}, {}, {"languagesystem", "lookup import", "feature"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rejected);
        // A copy, so that a change made for one case does not reach the next.
        Bytes gsub = compiled->tables.at("GSUB");
        if (!c.from.empty()) {
            // Overwrites the first place where the tag occurs. The replacement has to be as long
            // as the original, or the offsets in the table would no longer fit.
            const auto at = std::search(gsub.begin(), gsub.end(), c.from.begin(), c.from.end());
            ASSERT_NE(at, gsub.end());
            std::copy(c.to.begin(), c.to.end(), at);
        }
        Tiny t;
        t.names = good;
        // Index 2 is "b". The table refers to glyphs by index, so it stays valid when the font's
        // own name for that glyph changes.
        t.names[2] = c.renamed_b;
        t.tables["GSUB"] = gsub;
        const model::Font f = import_ok(t.build());
        ASSERT_TRUE(f.import_report);
        const std::string lost = f.import_report->lost_text(false);
        EXPECT_NE(lost.find("GSUB: 1 block(s) rejected by the feature parser (" + c.rejected + "): “"), std::string::npos) << lost;
        EXPECT_EQ(f.import_report->feature_tags, c.tags);
        // The code after the line that says what was not read.
        ASSERT_TRUE(f.features.starts_with("# Import : non relu — GSUB : 1 bloc(s) refusé(s)")) << f.features;
        // The first line quotes the refused block, so it would be found when looking for code that
        // should be gone. It is cut off here; with no further line the remaining code is empty.
        const std::size_t end = f.features.find('\n');
        const std::string code = end == std::string::npos ? "" : f.features.substr(end + 1);
        for (const auto& line : c.kept) EXPECT_NE(code.find(line), std::string::npos) << line << "\n" << code;
        for (const auto& line : c.gone) EXPECT_EQ(code.find(line), std::string::npos) << line << "\n" << code;
    }
}

TEST(SfntImport, LegacyKernTableInBothLayouts) {
    // A format 0 body: the pair count, 6 bytes of search fields left at zero, then 6 bytes per
    // pair for left glyph, right glyph and value.
    auto pairs = [](Bytes& b, std::initializer_list<std::array<int, 3>> list) {
        put16(b, static_cast<unsigned>(list.size()));
        b.resize(b.size() + 6, 0);
        for (auto [l, r, v] : list) {
            put16(b, static_cast<unsigned>(l));
            put16(b, static_cast<unsigned>(r));
            put16(b, static_cast<unsigned>(v & 0xFFFF));
        }
    };
    Bytes ot;  // OpenType layout; the last subtable's length field is wrong and ignored
    put16(ot, 0);
    put16(ot, 2);
    // Its length of 6 covers just its own header, so the reader steps over it to the next
    // subtable. The last two bytes are the coverage field, whose high byte is the format.
    Bytes sub2 = {0, 0, 0, 6, 2, 1};  // format 2: not read
    ot.insert(ot.end(), sub2.begin(), sub2.end());
    put16(ot, 0);
    put16(ot, 3);  // too small
    put16(ot, 0x0001);
    // Glyphs 1 and 3 are "A" and "V". The second pair has the value 0 and is expected neither in
    // the kerning nor in the pair count.
    pairs(ot, {{1, 3, -40}, {3, 1, 0}});
    Bytes apple;
    // This layout uses 32-bit fields for the version and the subtable count, which is how it is
    // told from the OpenType one.
    put32(apple, 0x00010000);
    put32(apple, 1);
    Bytes sub;
    put32(sub, 0);
    put16(sub, 0x0000);
    put16(sub, 0);
    pairs(sub, {{3, 4, 20}});
    // The length is known once the pairs are written: 8 bytes of header and 14 of body make 22.
    // Setting the lowest byte is enough below 256.
    sub[3] = static_cast<std::uint8_t>(sub.size());
    apple.insert(apple.end(), sub.begin(), sub.end());
    const std::pair<Bytes, std::pair<std::string, double>> cases[] = {{ot, {"A", -40}}, {apple, {"V", 20}}};
    for (const auto& [table, expected] : cases) {
        Tiny t;
        t.names = layout_names;
        t.tables["kern"] = table;
        const model::Font f = import_ok(t.build());
        const auto& k = f.masters.at(0).kerning;
        ASSERT_EQ(k.size(), 1u);
        EXPECT_EQ(k.begin()->first, expected.first);
        EXPECT_EQ(k.begin()->second.begin()->second, expected.second);
        EXPECT_EQ(f.import_report->kern_pairs, 1u);
    }
}

// ---- Damaged files ----

TEST(SfntImport, DamagedCorpusFontsFailOrOpenWithoutCrashing) {
    const auto path = test::corpus_dir() / "source-sans" / "SourceSans3-Regular.otf";
    auto text = files::read_bytes(path);
    ASSERT_TRUE(text);
    const Bytes whole(text->begin(), text->end());
    struct Case {
        const char* what;
        // Takes its bytes by value, so a case damages its own copy and the font read from disk
        // serves the next one unchanged.
        std::function<Bytes(Bytes)> damage;
        bool opens;
    };
    // Gives the position of the table's directory record, not of the table; the table's offset is
    // at byte 8 of that record. A tag that is not found gives 0.
    auto table_offset = [](const Bytes& b, const char* tag) -> std::size_t {
        const std::size_t n = (b[4] << 8) | b[5];
        for (std::size_t i = 0; i < n; ++i)
            if (std::memcmp(b.data() + 12 + 16 * i, tag, 4) == 0) return 12 + 16 * i;
        return 0;
    };
    // Damage to the header, the directory or a table's extent makes the import fail. Garbled
    // contents in GSUB, GPOS or cmap must still let the font open, since its outlines can be read
    // without them.
    const Case cases[] = {
        {"header only", [](Bytes b) { b.resize(12); return b; }, false},
        {"cut in the directory", [](Bytes b) { b.resize(100); return b; }, false},
        {"cut in half", [](Bytes b) { b.resize(b.size() / 2); return b; }, false},
        {"table past the end", [&](Bytes b) { b[table_offset(b, "GPOS") + 8] = 0x7F; return b; }, false},
        {"GSUB offsets garbled",
         [&](Bytes b) {
             const std::size_t at = cff::get_u32(b, table_offset(b, "GSUB") + 8);
             // Bytes 4 to 9 are the offsets of the script, feature and lookup lists. They become
             // 0xFFFF while the version stays valid.
             for (std::size_t i = 4; i < 10; ++i) b[at + i] = 0xFF;
             return b;
         },
         true},
        {"GPOS lookups garbled",
         [&](Bytes b) {
             const std::size_t at = cff::get_u32(b, table_offset(b, "GPOS") + 8);
             // Byte 8 of GPOS holds the offset of the lookup list, counted from the start of the
             // table.
             const std::size_t list = at + cff::get_u16(b, at + 8);
             // Starts at 2 to leave the lookup count intact, so the reader goes on to follow as
             // many offsets as before, now filled with a fixed pattern.
             for (std::size_t i = 2; i < 200; ++i) b[list + i] = static_cast<std::uint8_t>(i * 37);
             return b;
         },
         true},
        {"cmap garbled",
         [&](Bytes b) {
             const std::size_t at = cff::get_u32(b, table_offset(b, "cmap") + 8);
             // The version and the number of records stay, and the records after them are
             // overwritten, so their offsets lead nowhere useful.
             for (std::size_t i = 4; i < 64; ++i) b[at + i] = 0xEE;
             return b;
         },
         true},
    };
    for (const Case& c : cases) {
        const auto font = sfntimport::import(c.damage(whole));
        EXPECT_EQ(font.has_value(), c.opens) << c.what << ": " << (font ? "" : font.error().message_in(false));
        if (!font) {
            EXPECT_FALSE(font.error().message_in(false).empty()) << c.what;
        }
    }
}

// ---- Variable fonts ----

// fvar with one wght axis (100, 400, 900) and the given named instances (name ID, value).
Bytes fvar_table(const std::vector<std::pair<std::uint16_t, double>>& instances) {
    Bytes t;
    // Version 1.0, the axes at byte 16, one axis of 20 bytes, and instances of 8 bytes: name ID,
    // flags and one coordinate.
    for (unsigned v : {1u, 0u, 16u, 2u, 1u, 20u, unsigned(instances.size()), 8u}) put16(t, v);
    t.insert(t.end(), {'w', 'g', 'h', 't'});
    // Axis values are 16.16 fixed point, so whole numbers are shifted by 16.
    put32(t, 100u << 16);
    put32(t, 400u << 16);
    put32(t, 900u << 16);
    put16(t, 0);
    // The axis takes its name from name ID 256, which a test has to supply if it checks that name.
    put16(t, 256);
    for (const auto& [id, value] : instances) {
        put16(t, id);
        put16(t, 0);
        put32(t, static_cast<std::uint32_t>(value * 65536));
    }
    return t;
}

// gvar for one glyph whose tuple headers carry the given peaks (2.14), each used `uses` times.
Bytes gvar_table(const std::vector<std::pair<std::int16_t, int>>& peaks) {
    Bytes data;
    int headers = 0;
    for (const auto& p : peaks) headers += p.second;
    put16(data, static_cast<unsigned>(headers));
    // A header takes 6 bytes here: data size, flags and one peak. Two headers put the data at byte
    // 16.
    put16(data, static_cast<unsigned>(4 + 6 * headers));  // serialized data follows the headers
    for (const auto& [peak, uses] : peaks)
        for (int i = 0; i < uses; ++i) {
            put16(data, 0);  // no serialized data
            // This flag says that the peak is written in the header itself, since the table has no
            // shared tuples to refer to.
            put16(data, 0x8000);
            // In 2.14 fixed point -16384 is -1.0 and 16384 is 1.0, the two ends of the axis.
            put16(data, static_cast<std::uint16_t>(peak));
        }
    Bytes t;
    put16(t, 1);
    put16(t, 0);
    put16(t, 1);   // axes
    put16(t, 0);   // shared tuples
    put32(t, 24);
    put16(t, 1);   // glyphs
    put16(t, 0);   // short offsets
    // The variation data follows 20 bytes of header and two 2-byte offsets, hence 24.
    put32(t, 24);  // data
    put16(t, 0);
    // Short offsets are stored halved. The data is 4 bytes and 6 per header, so its length is even
    // and nothing is lost.
    put16(t, static_cast<unsigned>(data.size() / 2));
    t.insert(t.end(), data.begin(), data.end());
    return t;
}

std::vector<std::string> master_names(const model::Font& f) {
    std::vector<std::string> out;
    for (const auto& m : f.masters) out.push_back(m.name);
    return out;
}

TEST(SfntImportMasters, LocationsNamesAndTheSixteenMasterLimit) {
    Tiny t;
    t.names = {".notdef"};
    t.name_ids = {{256, "Weight"}, {257, "Thin"}, {258, ""}};
    t.tables["fvar"] = fvar_table({{257, 100}, {258, 700}});
    // Peaks at -1 and 1 stand for weights 100 and 900. With the default at 400 this makes three
    // masters.
    t.tables["gvar"] = gvar_table({{-16384, 1}, {16384, 1}});
    const model::Font f = import_ok(t.build());
    ASSERT_EQ(f.axes.size(), 1u);
    EXPECT_EQ(f.axes[0].name, "Weight");
    // Masters are in order of weight. The first is named after the instance at its location; at
    // 900 there is no instance, so the axis tag and value make the name.
    EXPECT_EQ(master_names(f), (std::vector<std::string>{"Thin", "Regular", "wght 900"}));
    EXPECT_EQ(f.masters[0].location.at("wght"), 100);
    EXPECT_EQ(f.masters[2].location.at("wght"), 900);
    // The default lies second in that order, so its id is not "m01". It is also the master shown
    // first.
    EXPECT_EQ(f.default_master().id, "m02");
    EXPECT_EQ(sfntimport::initial_master(f), "m02");
    ASSERT_EQ(f.instances.size(), 1u);  // the unnamed instance is left out
    EXPECT_EQ(f.instances[0].name, "Thin");

    // 20 intermediate peaks beside the extremes: the most used first, ties by value.
    std::vector<std::pair<std::int16_t, int>> peaks = {{-16384, 1}, {16384, 1}};
    // The values run from -7300 to 6000 in steps of 700, none repeated. The last is used five
    // times, so it outranks its neighbours although it is the largest.
    for (int i = 1; i <= 20; ++i) peaks.emplace_back(static_cast<std::int16_t>(i * 700 - 8000), i == 20 ? 5 : 1);
    peaks.emplace_back(16380, 9);  // within 0.001 of the bold extreme: adds nothing
    Tiny many = t;
    many.tables["gvar"] = gvar_table(peaks);
    const model::Font g = import_ok(many.build());
    EXPECT_EQ(g.masters.size(), 16u);
    // The default, two extremes and 20 intermediate peaks would make 23 masters. The limit is 16,
    // so the note holds 7 left out.
    EXPECT_EQ(g.import_report->lost.at(0), (ImportNote{.kind = ImportNote::Kind::intermediate_positions, .values = {"7", "16"}}));
    // The most used peak (20 × 700 − 8000 = 6000, above the default) is taken; of the ties the 12
    // smallest values fill the rest: the 11 negative ones and 12 × 700 − 8000 = 400.
    int above = 0, below = 0;
    for (const auto& m : g.masters) {
        const double w = m.location.at("wght");
        // Strict bounds leave out the default and the two extremes. The peak 6000 lies near weight
        // 583 and the peak 400 near 412, which are the two above; the 11 negative peaks lie below.
        above += w > 400 && w < 900;
        below += w > 100 && w < 400;
    }
    EXPECT_EQ(above, 2);
    EXPECT_EQ(below, 11);
}

TEST(SfntImportMasters, AvarMapsAndMissingVariations) {
    Bytes avar;
    put32(avar, 0x00010000);
    put16(avar, 0);
    put16(avar, 1);
    put16(avar, 4);
    // Maps the halfway point of the upper half to 0.7 and leaves the ends and the default where
    // they are.
    for (auto [from, to] : {std::pair{-1.0, -1.0}, {0.0, 0.0}, {0.5, 0.7}, {1.0, 1.0}}) {
        put16(avar, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(from * 16384))));
        put16(avar, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(to * 16384))));
    }
    const auto maps = sfntimport::avar_maps(avar);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].size(), 4u);
    Tiny t;
    t.names = {".notdef"};
    t.tables["fvar"] = fvar_table({});
    t.tables["avar"] = avar;
    // Peaks are given in coordinates after the avar mapping. To land on the 0.5 of the map the
    // peak has to be 0.7, rounded in the same way as above.
    t.tables["gvar"] = gvar_table({{-16384, 1}, {16384, 1}, {static_cast<std::int16_t>(std::lround(0.7 * 16384)), 1}});
    const model::Font f = import_ok(t.build());
    // Normalized 0.5 is 400 + 0.5 × 500 = 650, and 0.7 is 750. The stored value is 11469/16384,
    // which would give about 750.006, so the exact comparison also shows that the map is rounded.
    EXPECT_EQ(f.axes[0].map, (std::vector<std::pair<double, double>>{{100, 100}, {400, 400}, {650, 750}, {900, 900}}));
    ASSERT_EQ(f.masters.size(), 4u);
    // The peak is taken back through the map: 0.7 returns to 0.5, which is weight 650 and not 750.
    EXPECT_EQ(f.masters[2].location.at("wght"), 650);

    Tiny bare;  // axes but neither gvar nor CFF2
    bare.names = {".notdef"};
    bare.tables["fvar"] = fvar_table({});
    const model::Font b = import_ok(bare.build());
    // The masters come from the axis alone, its two ends and the default. The note tells the user
    // that no varying outlines were found for them.
    EXPECT_EQ(b.masters.size(), 3u);
    EXPECT_EQ(b.import_report->lost.at(0), ImportNote{.kind = ImportNote::Kind::variations_without_outlines});
}

}  // namespace
}  // namespace quillery
