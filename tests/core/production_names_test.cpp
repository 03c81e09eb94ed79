// Production names: what each glyph is called in the binary (stated by the source, or derived
// from its code points and the parts of its name), how the binary keeps them valid and unique,
// how sources state them or turn them off, and fontmake's naming of the same source.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/glyphdata/glyphdata.h"
#include "core/glyphs/glyphs.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model/tables.h"
#include "core/project/project.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Hebrew letters the system has no name for, a Latin letter the standard names by its code
// point, letters the standard keeps, and glyphs named after them.
model::Font production_fixture() {
    model::Font f;
    f.info.family = "Prod";
    auto square = [&](model::Glyph& g) {
        g.layers["m01"].width = 500;
        g.layers["m01"].contours = {test::square(50, 0, 400)};
    };
    struct Row {
        const char* name;
        std::optional<std::uint32_t> cp;
        const char* stated;
    };
    const Row rows[] = {
        {".notdef", std::nullopt, nullptr},  {"space", 0x20, nullptr},        {"A", 0x41, nullptr},
        {"f", 0x66, nullptr},                {"i", 0x69, nullptr},            {"alef-hb", 0x5D0, nullptr},
        {"bet-hb", 0x5D1, nullptr},          {"Gcommaaccent", 0x122, nullptr}, {"Aacute", 0xC1, nullptr},
        {"euro", 0x20AC, nullptr},           {"hard-cy", 0x44A, nullptr},     {"grinning", 0x1F600, nullptr},
        {"alef-hb.sc", std::nullopt, nullptr}, {"Gcommaaccent.sc", std::nullopt, nullptr},
        {"Aacute.sc", std::nullopt, nullptr}, {"alef-hb_alef-hb", std::nullopt, nullptr},
        {"alef-hb_bet-hb.alt", std::nullopt, nullptr}, {"f_i", std::nullopt, nullptr},
        {"A_alef-hb", std::nullopt, nullptr}, {"grinning_A", std::nullopt, nullptr},
        {"Gcommaaccent.alt", std::nullopt, nullptr}, {"foo", std::nullopt, nullptr},
        {"mine", 0xE000, "myName"},          {"twin", std::nullopt, "uni05D0"},
    };
    for (const Row& r : rows) {
        model::Glyph& g = test::add(f, r.name, r.cp);
        if (r.stated) g.production = r.stated;
        square(g);
    }
    f.reindex();
    return f;
}

TEST(ProductionNames, DerivedFromCodePointsAndNameParts) {
    const model::Font f = production_fixture();
    const std::map<std::string, std::string> expected = {
        {".notdef", ".notdef"},                 // no character, no parts: kept
        {"space", "space"},                     // the standard keeps it
        {"A", "A"},
        {"alef-hb", "uni05D0"},                 // no standard name: spelt from its code point
        {"Gcommaaccent", "uni0122"},            // a standard name the production set leaves out
        {"Aacute", "Aacute"},
        {"euro", "Euro"},                       // the standard's own spelling
        {"hard-cy", "uni044A"},
        {"grinning", "u1F600"},                 // beyond the basic plane: five digits
        {"alef-hb.sc", "uni05D0.sc"},           // suffix kept after its base's name
        {"Gcommaaccent.sc", "uni0122.sc"},
        {"Aacute.sc", "Aacute.sc"},
        {"alef-hb_alef-hb", "uni05D005D0"},     // ligature: the parts' code points
        {"alef-hb_bet-hb.alt", "uni05D005D1.alt"},
        {"f_i", "f_i"},                         // every part keeps its name: so does the ligature
        {"A_alef-hb", "uni004105D0"},
        {"grinning_A", "u1F600_A"},             // a part beyond the basic plane: the parts' names joined
        {"foo", "foo"},                         // nothing known: kept
        {"mine", "myName"},                     // stated
        {"twin", "uni05D0"},                    // stated, though another glyph derives it (the binary tells them apart)
    };
    for (const auto& [name, want] : expected) {
        const model::Glyph* g = f.glyph(name);
        ASSERT_NE(g, nullptr) << name;
        EXPECT_EQ(glyphdata::production_name(f, *g), want) << name;
    }
    EXPECT_EQ(glyphdata::production_name_for_char(0x2190), "arrowleft");
    EXPECT_EQ(glyphdata::production_name_for_char(0x10FFFF), "u10FFFF");
}

// Names of the binary's own kind and the composed forms of Indic scripts, named as they are
// typed so that their text can be read back from the names.
TEST(ProductionNames, OwnKindNamesAndIndicDeadForms) {
    model::Font f;
    struct Case {
        const char* name;
        std::optional<std::uint32_t> cp;
        const char* expected;
    };
    const Case cases[] = {
        {".null", 0x0000, ".null"},                       // the binary's own kind, whatever its code point
        {"a-deva", 0x905, "uni0905"},                     // a vowel, not a consonant without its vowel
        {"k-deva", std::nullopt, "uni0915094D"},          // a half form: its consonant and virama
        {"k-deva.alt", std::nullopt, "uni0915094D.alt"},
        {"kh-beng", std::nullopt, "uni099609CD"},
        {"reph-deva", std::nullopt, "uni0930094D"},       // RA above: RA and virama
        {"rakar-deva", std::nullopt, "uni094D0930"},      // RA below: virama and RA
        {"kh_xa-deva", std::nullopt, "kh_xa-deva"},       // a part that stands for nothing: kept
        {"k-latn", std::nullopt, "k-latn"},               // no script of dead forms
    };
    for (const Case& c : cases) test::add(f, c.name, c.cp);
    f.reindex();
    for (const Case& c : cases) EXPECT_EQ(glyphdata::production_name(f, *f.glyph(c.name)), c.expected) << c.name;
}

TEST(ProductionNames, BinaryNamesAreValidAndUnique) {
    using Change = compile::NameChange;
    using Kind = compile::NameChange::Kind;
    struct Case {
        const char* what;
        std::vector<std::string> order;
        std::map<std::string, std::string> production;
        std::vector<std::string> expected;
        // The glyphs named otherwise than their production names (or their own) say.
        std::vector<Change> changes = {};
    };
    const std::string long_name(70, 'x');
    const Case cases[] = {
        {"no production name: names as they are", {".notdef", "a-b", "c d"}, {}, {".notdef", "a-b", "c d"}},
        {"production names, others cleaned", {".notdef", "alef-hb", "Iegrave-cy"}, {{"alef-hb", "uni05D0"}},
         {".notdef", "uni05D0", "Iegravecy"}},
        {"letters a PostScript name cannot hold", {"A", "B", "C"}, {{"A", "a-b"}, {"B", "a~b"}, {"C", "1abc"}},
         {"ab", "ab.1", "1abc"}, {{Kind::taken, "B", "ab", "ab.1"}}},
        {"nothing left: the glyph's index", {".notdef", "D"}, {{"D", "\u00e9"}}, {".notdef", "glyph00001"}},
        {"longer than 63: the glyph's own name", {"E"}, {{"E", long_name}}, {"E"}, {{Kind::too_long, "E", long_name, "E"}}},
        {"empty: the glyph's own name", {"F", "G"}, {{"F", ""}, {"G", "g"}}, {"F", "g"}},
        {"clashes numbered in glyph order", {"alef-hb", "x", "y"}, {{"alef-hb", "uni05D0"}, {"x", "uni05D0"}, {"y", "uni05D0"}},
         {"uni05D0", "uni05D0.1", "uni05D0.2"},
         {{Kind::taken, "x", "uni05D0", "uni05D0.1"}, {Kind::taken, "y", "uni05D0", "uni05D0.2"}}},
        {"a stated name that is another glyph's own", {"B", "Bprime"}, {{"Bprime", "B"}}, {"B", "B.1"},
         {{Kind::taken, "Bprime", "B", "B.1"}}},
        {"swapped names", {"G", "H"}, {{"G", "H"}, {"H", "G"}}, {"H", "G"}},
        {"a clash with .notdef", {".notdef", "J"}, {{"J", ".notdef"}}, {".notdef", ".notdef.1"},
         {{Kind::taken, "J", ".notdef", ".notdef.1"}}},
        {"too long, and its own name taken", {"K", "L"}, {{"K", "L"}, {"L", long_name}}, {"L", "L.1"},
         {{Kind::too_long, "L", long_name, "L.1"}}},
    };
    for (const Case& c : cases) {
        std::vector<Change> changes;
        auto names = compile::binary_glyph_names(
            c.order,
            [&](const std::string& name) -> std::optional<std::string> {
                auto it = c.production.find(name);
                if (it == c.production.end()) return std::nullopt;
                return it->second;
            },
            &changes);
        EXPECT_EQ(names, c.expected) << c.what;
        EXPECT_EQ(changes, c.changes) << c.what;
    }
}

// A build says which glyphs its binary names otherwise, in both languages, as the export and
// --inspect report it: a stated production name another glyph has, one past 63 characters.
TEST(ProductionNames, TheBuildSaysWhichGlyphsItNamesOtherwise) {
    model::Font f = production_fixture();
    f.glyph("foo")->production = std::string(64, 'q');
    std::vector<compile::NameChange> changes;
    ASSERT_TRUE(compile::compile(f, {.renamed = &changes}));
    using Kind = compile::NameChange::Kind;
    const std::vector<compile::NameChange> expected{{Kind::too_long, "foo", std::string(64, 'q'), "foo"},
                                                    {Kind::taken, "twin", "uni05D0", "uni05D0.1"}};
    EXPECT_EQ(changes, expected);
    ASSERT_TRUE(compile::compile(f, {.renamed = &changes}));
    EXPECT_EQ(changes, expected) << "each change noted once";
    EXPECT_EQ(compile::name_changes_note(true, changes),
              "2 glyph(s) named otherwise in the binary: foo as foo (its production name is longer than 63 characters: its "
              "own name instead), twin as uni05D0.1 (the name uni05D0 is already an earlier glyph’s).");
    EXPECT_EQ(compile::name_changes_note(false, changes),
              "2 glyphe(s) nommé(s) autrement dans la fonte : foo en foo (son nom de production dépasse 63 caractères : son "
              "propre nom à la place), twin en uni05D0.1 (le nom uni05D0 est déjà celui d’un glyphe avant lui).");
    EXPECT_EQ(compile::name_changes_note(true, {}), "");
}

std::vector<std::string> binary_names(const compile::Result& bytes) {
    if (!bytes) return {bytes.error().message_in(false)};
    auto compiled = sfnt::Compiled::create(*bytes);
    if (!compiled) return {compiled.error().detail};
    return compiled->glyph_names();
}

TEST(ProductionNames, TrueTypeAndOpenTypeBinariesCarryThem) {
    model::Font f = production_fixture();
    const auto ttf = binary_names(compile::compile(f));
    const auto otf = binary_names(compile::otf_from_compiled(f));
    const std::vector<std::string> expected = {
        ".notdef",    "space",     "A",          "f",          "i",           "uni05D0",         "uni05D1",
        "uni0122",    "Aacute",    "Euro",       "uni044A",     "u1F600",      "uni05D0.sc",      "uni0122.sc",
        "Aacute.sc",  "uni05D005D0", "uni05D005D1.alt", "f_i", "uni004105D0", "u1F600_A",       "uni0122.alt",
        "foo",        "myName",    "uni05D0.1",
    };
    EXPECT_EQ(ttf, expected);
    EXPECT_EQ(otf, expected);
    // Turned off, both binaries keep the names drawn with, stated ones too.
    f.info.tables->production_names = false;
    std::vector<std::string> own;
    for (const auto& g : f.glyphs) own.push_back(g.name);
    EXPECT_EQ(binary_names(compile::compile(f)), own);
    EXPECT_EQ(binary_names(compile::otf_from_compiled(f)), own);
}

// A .glyphs text of format 2 or 3 with one stated production name, and the parameter that
// turns them off when `off`.
std::string glyphs_source(bool v3, bool off) {
    const std::string params = off ? "customParameters = (\n{\nname = \"Don't use Production Names\";\nvalue = 1;\n}\n);\n" : "";
    const std::string layer = v3 ? "layers = (\n{\nlayerId = m01;\nwidth = 500;\n}\n);\n" : "layers = (\n{\nlayerId = m01;\nwidth = 500;\n}\n);\n";
    return std::string("{\n") + (v3 ? ".formatVersion = 3;\n" : "") + params + "familyName = Prod;\nfontMaster = (\n{\nid = m01;\n}\n);\n" +
           "glyphs = (\n{\nglyphname = alef-hb;\n" + layer + "production = uniFB2E;\nunicode = " + (v3 ? "1488" : "05D0") +
           ";\n},\n{\nglyphname = bet-hb;\n" + layer + "unicode = " + (v3 ? "1489" : "05D1") +
           ";\n}\n);\nunitsPerEm = 1000;\n}\n";
}

TEST(ProductionNames, SourcesStateThemAndTurnThemOff) {
    for (bool v3 : {false, true})
        for (bool off : {false, true}) {
            const std::string what = fmt::format("format {}, {}", v3 ? 3 : 2, off ? "off" : "on");
            auto font = glyphs::import_text(glyphs_source(v3, off), "p.glyphs");
            ASSERT_TRUE(font) << what << ": " << font.error().message_in(false);
            EXPECT_EQ(font->glyph("alef-hb")->production, "uniFB2E") << what;
            EXPECT_EQ(font->glyph("bet-hb")->production, "") << what;  // derived at export, not stored
            EXPECT_EQ(font->info.tables->production_names, off ? std::optional<bool>(false) : std::nullopt) << what;
            EXPECT_TRUE(font->load_notes.custom_parameter_names.empty()) << what;

            // The project file keeps both.
            auto text = project::to_json(*font);
            ASSERT_TRUE(text) << text.error();
            auto again = project::from_json(*text);
            ASSERT_TRUE(again) << again.error().message_in(false);
            EXPECT_EQ(again->glyph("alef-hb")->production, "uniFB2E") << what;
            EXPECT_EQ(again->info.tables->production_names, font->info.tables->production_names) << what;

            // The UFO export lists the names that differ; read back, the stated one alone is kept.
            const ufo::UfoFont u = ufo::to_ufo(*font, font->masters.front(), false);
            const ufo::Plist* names = u.lib.find(ufo::POSTSCRIPT_NAMES_KEY);
            ASSERT_NE(names, nullptr) << what;
            ASSERT_NE(names->find("alef-hb"), nullptr) << what;
            EXPECT_EQ(names->find("alef-hb")->text, "uniFB2E") << what;
            EXPECT_EQ(names->find("bet-hb") != nullptr, !off) << what;
            EXPECT_EQ(u.lib.find(ufo::USE_PRODUCTION_NAMES_KEY) != nullptr, off) << what;
            test::TempDir dir;
            ASSERT_TRUE(ufo::write_ufo(u, (dir / "p.ufo").string()));
            auto read = ufo::import_ufo((dir / "p.ufo").string());
            ASSERT_TRUE(read) << what << ": " << read.error().message_in(false);
            EXPECT_EQ(read->glyph("alef-hb")->production, "uniFB2E") << what;
            EXPECT_EQ(read->glyph("bet-hb")->production, "") << what;
            EXPECT_EQ(read->info.tables->production_names, font->info.tables->production_names) << what;
            EXPECT_EQ(read->load_notes.left_count(model::ImportNotes::Left::font_lib_keys), 0u) << what;

            // Written as .glyphs again, then read: the same.
            const std::string written = glyphs::to_text(*font);
            auto back = glyphs::import_text(written, "q.glyphs");
            ASSERT_TRUE(back) << what << ": " << back.error().message_in(false);
            EXPECT_EQ(back->glyph("alef-hb")->production, "uniFB2E") << what;
            EXPECT_EQ(back->info.tables->production_names, font->info.tables->production_names) << what;
        }
}

// A UFO whose lib lists no production names keeps its own names in the binary, as fontmake
// builds it, unless its flag asks for them; that choice is kept through the project and the
// export.
TEST(ProductionNames, AUfoWithoutANameMapKeepsItsOwnNames) {
    for (const char* flag : {"", "on"}) {
        SCOPED_TRACE(flag);
        auto font = glyphs::import_text(glyphs_source(true, false), "p.glyphs");
        ASSERT_TRUE(font) << font.error().message_in(false);
        ufo::UfoFont u = ufo::to_ufo(*font, font->masters.front(), false);
        std::erase_if(u.lib.dict, [](const auto& entry) { return entry.first == ufo::POSTSCRIPT_NAMES_KEY || entry.first == ufo::USE_PRODUCTION_NAMES_KEY; });
        for (auto& g : font->glyphs) g.production.clear();
        if (*flag) {
            ufo::Plist on;
            on.kind = ufo::Plist::Kind::Bool;
            on.flag = true;
            u.lib.set(std::string(ufo::USE_PRODUCTION_NAMES_KEY), std::move(on));
        }
        test::TempDir dir;
        ASSERT_TRUE(ufo::write_ufo(u, (dir / "p.ufo").string()));
        auto read = ufo::import_ufo((dir / "p.ufo").string());
        ASSERT_TRUE(read) << read.error().message_in(false);
        EXPECT_EQ(read->info.tables->production_names, *flag ? std::nullopt : std::optional<bool>(false));
        const auto names = binary_names(compile::compile(*read));
        EXPECT_EQ(std::find(names.begin(), names.end(), "bet-hb") != names.end(), !*flag);
        auto text = project::to_json(*read);
        ASSERT_TRUE(text);
        auto again = project::from_json(*text);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->info.tables->production_names, read->info.tables->production_names);
    }
}

// fontmake's build of a .glyphs source with the fixture's glyphs: the binaries name every glyph
// alike. A glyph whose name fontmake's naming data does not know ("grinning" at U+1F600,
// "hard-cy" at U+044A) is left out: fontmake keeps its name where we spell its code point.
TEST(ProductionNames, MatchFontmake) {
    if (!fs::exists("/usr/bin/fontmake")) GTEST_SKIP() << "fontmake missing";
    model::Font f = production_fixture();
    std::erase_if(f.glyphs, [](const model::Glyph& g) { return g.name.starts_with("grinning") || g.name == "hard-cy"; });
    f.reindex();
    test::TempDir dir;
    test::write_file(dir / "prod.glyphs", glyphs::to_text(f));
    auto run = test::run_program({test::fontmake_program(), "-g", (dir / "prod.glyphs").string(), "-o", "ttf", "--output-path",
                                  (dir / "peer.ttf").string(), "--master-dir", (dir / "master").string(), "--instance-dir",
                                  (dir / "instance").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    auto peer_bytes = files::read_bytes(dir / "peer.ttf");
    ASSERT_TRUE(peer_bytes);
    auto peer = sfnt::Compiled::create(compile::Bytes(peer_bytes->begin(), peer_bytes->end()));
    ASSERT_TRUE(peer) << peer.error();
    auto ours = binary_names(compile::compile(f));
    // fontmake keeps its own glyph order: compare the sets of names.
    std::vector<std::string> a = ours, b = peer->glyph_names();
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace quillery
