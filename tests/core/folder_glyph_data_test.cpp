// A family's own glyph data kept beside its sources (GlyphData.xml): what it says of glyph names
// (records, other names, suffixes, ligatures), the files it refuses, and what a .glyphs source
// beside it takes from it; and the order a source's glyphOrder parameter gives the binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/compile/compile.h"
#include "core/glyphdata/glyphdata.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/sfnt/sfnt.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

const char* const DATA = R"(<?xml version="1.0"?>
<glyphData>
  <glyph name="alef-ar" unicode="0627" production="uni0627" category="Letter" script="arabic"/>
  <glyph name="alef-ar.fina" unicode="FE8E" production="uniFE8E" category="Presentation Forms" subCategory="Other"/>
  <glyph name="lam-ar" unicode="0644" production="uni0644" category="Letter"/>
  <glyph name="dotabove-ar" category="Mark" subCategory="Nonspacing" script="arabic"/>
  <glyph name="tahabove-ar" category="Mark" subCategory="Nonspacing"/>
  <glyph name="shadda-ar" unicode="0651" production="uni0651" category="Mark" subCategory="Nonspacing"/>
  <glyph name="fatha-ar" unicode="064E" production="uni064E" category="Mark" subCategory="Nonspacing" altNames="fatha, openvowel"/>
  <glyph name="zero-ar.small" production="uni0660.small" category="Mark" subCategory="Nonspacing"/>
  <glyph name="radical" unicode="221A" production="uni221A" category="Symbol" subCategory="Math"/>
</glyphData>
)";

TEST(FolderGlyphData, SaysWhatItKnowsOfANameByTheFormatsRules) {
    auto data = glyphdata::FolderData::parse(DATA, "GlyphData.xml");
    ASSERT_TRUE(data) << data.error();
    EXPECT_EQ(data->size(), 9u);
    struct Case {
        const char* name;
        std::optional<glyphdata::DataGlyph> expected;
    };
    using G = glyphdata::DataGlyph;
    const Case cases[] = {
        {"alef-ar", G{"Letter", "", "uni0627"}},
        {"alef-ar.fina", G{"Presentation Forms", "Other", "uniFE8E"}},  // its own record, not the base's
        {"alef-ar.fina.rlig", G{"Letter", "", "uni0627.fina.rlig"}},    // the base before the first "."
        {"dotabove-ar.small", G{"Mark", "Nonspacing", ""}},              // a suffix: the base's category
        {"dotabove-ar.alt.wide", G{"Mark", "Nonspacing", ""}},
        {"dotabove_tahabove-ar", G{"Mark", "Nonspacing", ""}},           // a ligature of marks is a mark
        {"lam_alef-ar", G{"Letter", "Ligature", "uni06440627"}},         // of letters, a ligature
        {"lam_alef-ar.fina", G{"Letter", "Ligature", "uni06440627.fina"}},
        {"shadda_fatha-ar", G{"Mark", "Nonspacing", "uni0651064E"}},
        {"lam_beh-ar", G{"Letter", "Ligature", ""}},                     // a part it does not know: no name
        {"fatha", G{"Mark", "Nonspacing", "uni064E"}},                   // another name of a record
        {"openvowel", G{"Mark", "Nonspacing", "uni064E"}},
        {"uni0644", G{"Letter", "", "uni0644"}},                         // a record's production name
        {"zero-ar.small", G{"Mark", "Nonspacing", "uni0660.small"}},
        {"beh-ar", std::nullopt},
        {"beh-ar.init", std::nullopt},
        {".null", std::nullopt},
        {"_part.dotabove-ar", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto said = glyphdata::data_glyph(*data, c.name);
        EXPECT_EQ(said.has_value(), c.expected.has_value()) << c.name;
        if (!said || !c.expected) continue;
        EXPECT_EQ(said->category, c.expected->category) << c.name;
        EXPECT_EQ(said->sub_category, c.expected->sub_category) << c.name;
        EXPECT_EQ(said->production, c.expected->production) << c.name;
    }
}

TEST(FolderGlyphData, RefusesAMalformedFileWithItsPlace) {
    struct Case {
        const char* text;
        const char* english;  // what the message holds
    };
    const Case cases[] = {
        {"<glyphData>\n  <glyph name=\"a\">\n</glyphData>\n", "(line 3, column"},
        {"<glyphData>\n  <glyph category=\"Mark\"/>\n</glyphData>\n", "a glyph without a name (line 2, column 3)"},
        {"<glyphs>\n</glyphs>\n", "not glyph data (no glyphData element) (line 1, column 1)"},
        {"", "No document element found (line 1, column 1)"},
    };
    for (const Case& c : cases) {
        auto data = glyphdata::FolderData::parse(c.text, "Family/GlyphData.xml");
        ASSERT_FALSE(data) << c.text;
        const std::string message = data.error().message_in(true);
        EXPECT_NE(message.find("Family/GlyphData.xml"), std::string::npos) << message;
        EXPECT_NE(message.find(c.english), std::string::npos) << message;
        EXPECT_FALSE(data.error().message_in(false).empty());
    }
}

TEST(FolderGlyphData, ANameListedTwiceTakesItsLastRecord) {
    const char* const text = R"(<glyphData>
  <glyph name="dotabove-ar" category="Letter" production="uniE000" altNames="dot"/>
  <glyph name="tahabove-ar" category="Mark" subCategory="Nonspacing"/>
  <glyph name="dotabove-ar" category="Mark" subCategory="Nonspacing" production="uniE001"/>
  <glyph name="tahabove-ar" category="Letter" production="uniE002" altNames="dot"/>
  <glyph name="dotabove-ar" category="Mark" subCategory="Spacing" production="uniE003"/>
</glyphData>
)";
    auto data = glyphdata::FolderData::parse(text, "GlyphData.xml");
    ASSERT_TRUE(data) << data.error();
    EXPECT_EQ(data->doubled_names(), (std::vector<std::string>{"dotabove-ar", "tahabove-ar"}));
    using G = glyphdata::DataGlyph;
    const std::pair<const char*, G> cases[] = {
        {"dotabove-ar", G{"Mark", "Spacing", "uniE003"}},
        {"tahabove-ar", G{"Letter", "", "uniE002"}},
        {"dot", G{"Letter", "", "uniE002"}},      // another name, given last by the second record
        {"uniE000", G{"Letter", "", "uniE000"}},  // a production name no later record gives
    };
    for (const auto& [name, expected] : cases) {
        const auto said = glyphdata::data_glyph(*data, name);
        ASSERT_TRUE(said) << name;
        EXPECT_EQ(said->category, expected.category) << name;
        EXPECT_EQ(said->sub_category, expected.sub_category) << name;
        EXPECT_EQ(said->production, expected.production) << name;
    }
}

// A format 3 source of one master whose glyphs are named `names` (each a square), the first
// stating its own category, with a glyphOrder parameter listing `order` when given.
std::string source_text(const std::vector<std::string>& names, const std::vector<std::string>& order = {}) {
    std::string glyphs;
    for (std::size_t i = 0; i < names.size(); ++i) {
        glyphs += "{glyphname = \"" + names[i] + "\";" + (i == 0 ? " category = Letter; subCategory = Lowercase;" : "") +
                  " layers = ({layerId = m01; width = 500; anchors = ({name = top; pos = (250, 700);}); shapes = "
                  "({closed = 1; nodes = ((50,0,l),(450,0,l),(450,500,l),(50,500,l));});});},\n";
    }
    std::string params;
    if (!order.empty()) {
        params = "customParameters = ({name = glyphOrder; value = (";
        for (std::size_t i = 0; i < order.size(); ++i) params += (i ? ", \"" : "\"") + order[i] + "\"";
        params += ");});\n";
    }
    return "{\n.formatVersion = 3;\n" + params + "familyName = \"Data\";\nfontMaster = ({id = m01; name = Regular;});\nglyphs = (\n" +
           glyphs + ");\nunitsPerEm = 1000;\n}\n";
}

TEST(FolderGlyphData, ASourceBesideItTakesItsCategoriesAndNamesAndBuildsTheSameWithoutIt) {
    test::TempDir dir;
    const fs::path source = dir.path() / "Data.glyphs";
    test::write_file(source, source_text({"alef-ar", "alef-ar.fina", "dotabove-ar.small", "dotabove_tahabove-ar", "lam_alef-ar",
                                          "beh-ar", "radical"}));
    test::write_file(dir.path() / "GlyphData.xml", DATA);
    auto font = open::open_font(source);
    ASSERT_TRUE(font) << font.error();
    struct Case {
        const char* name;
        model::StatedCategory stated;
        const char* production;
    };
    const Case cases[] = {
        {"alef-ar", {"Letter", "Lowercase", ""}, "uni0627"},  // its own category wins; the data's name
        {"alef-ar.fina", {"Presentation Forms", "Other", ""}, "uniFE8E"},
        {"dotabove-ar.small", {"Mark", "Nonspacing", ""}, ""},
        {"dotabove_tahabove-ar", {"Mark", "Nonspacing", ""}, ""},
        {"lam_alef-ar", {"Letter", "Ligature", ""}, "uni06440627"},
        {"beh-ar", {}, ""},  // the data does not know it: the built-in data's
        {"radical", {"Symbol", "Math", ""}, "uni221A"},
    };
    for (const Case& c : cases) {
        const model::Glyph* g = font->glyph(c.name);
        ASSERT_NE(g, nullptr) << c.name;
        EXPECT_EQ(g->stated, c.stated) << c.name;
        EXPECT_EQ(g->production, c.production) << c.name;
    }
    EXPECT_EQ(glyphdata::layout_class(*font->glyph("dotabove-ar.small"), true), glyphdata::LayoutClass::mark);
    EXPECT_EQ(glyphdata::layout_class(*font->glyph("dotabove_tahabove-ar"), true), glyphdata::LayoutClass::mark);
    EXPECT_TRUE(font->load_notes.glyph_data.read);
    EXPECT_EQ(font->load_notes.glyph_data.classed, 5u);
    EXPECT_NE(open::notes_summary(font->load_notes, true)
                  .find("The glyph data beside the source (GlyphData.xml) was read: it classed 5 glyphs."),
              std::string::npos);
    EXPECT_NE(open::notes_summary(font->load_notes, false)
                  .find("Les données de glyphes à côté de la source (GlyphData.xml) ont été lues\u00a0: elles ont classé 5 glyphes."),
              std::string::npos);

    // The saved project, opened where no glyph data lies beside it, builds the same binary.
    test::EnvGuard env({"SOURCE_DATE_EPOCH"});
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    auto built = compile::compile(*font);
    ASSERT_TRUE(built) << built.error();
    auto saved = project::to_json(*font);
    ASSERT_TRUE(saved) << saved.error();
    fs::remove(dir.path() / "GlyphData.xml");
    auto again = project::from_json(*saved);
    ASSERT_TRUE(again) << again.error();
    auto rebuilt = compile::compile(*again);
    ASSERT_TRUE(rebuilt) << rebuilt.error();
    EXPECT_TRUE(*rebuilt == *built);
    // The source read again without it: the built-in data's names.
    auto alone = open::open_font(source);
    ASSERT_TRUE(alone) << alone.error();
    EXPECT_EQ(alone->glyph("alef-ar.fina")->production, "");
    EXPECT_FALSE(alone->load_notes.glyph_data.read);
}

TEST(FolderGlyphData, AMalformedFileBesideTheSourceIsSaidAndTheBuiltInDataClasses) {
    test::TempDir dir;
    const fs::path source = dir.path() / "Data.glyphs";
    test::write_file(source, source_text({"A", "acutecomb", "dotabove-ar"}));
    test::write_file(dir.path() / "GlyphData.xml", "<glyphData>\n<glyph name=\"dotabove-ar\" category=\"Mark\">\n");
    auto font = open::open_font(source);
    ASSERT_TRUE(font) << font.error();
    EXPECT_FALSE(font->load_notes.glyph_data.read);
    EXPECT_EQ(font->glyph("dotabove-ar")->stated, model::StatedCategory{});
    EXPECT_EQ(glyphdata::layout_class(*font->glyph("acutecomb"), true), glyphdata::LayoutClass::mark);
    const std::string english = open::notes_summary(font->load_notes, true);
    EXPECT_NE(english.find("The glyph data beside the source was not read ("), std::string::npos) << english;
    EXPECT_NE(english.find("GlyphData.xml"), std::string::npos) << english;
    EXPECT_NE(english.find("(line 2, column 43)): the built-in data classes the glyphs."), std::string::npos) << english;
    const std::string french = open::notes_summary(font->load_notes, false);
    EXPECT_NE(french.find("(ligne 2, colonne 43))\u00a0: les données intégrées classent les glyphes."), std::string::npos) << french;
}

TEST(FolderGlyphData, ASourceBesideDoubledRecordsTakesTheLastAndSaysSo) {
    test::TempDir dir;
    const fs::path source = dir.path() / "Data.glyphs";
    test::write_file(source, source_text({"A", "dotabove-ar", "tahabove-ar"}));
    test::write_file(dir.path() / "GlyphData.xml", R"(<glyphData>
  <glyph name="dotabove-ar" category="Letter" production="uniE000"/>
  <glyph name="dotabove-ar" category="Mark" subCategory="Nonspacing" production="uniE001"/>
  <glyph name="tahabove-ar" category="Mark" subCategory="Nonspacing"/>
</glyphData>
)");
    auto font = open::open_font(source);
    ASSERT_TRUE(font) << font.error();
    EXPECT_EQ(font->glyph("dotabove-ar")->production, "uniE001");
    EXPECT_EQ(glyphdata::layout_class(*font->glyph("dotabove-ar"), true), glyphdata::LayoutClass::mark);
    const std::string english = open::notes_summary(font->load_notes, true);
    EXPECT_NE(english.find("it classed 2 glyphs. It lists the name dotabove-ar twice: the last record is taken."), std::string::npos)
        << english;
    const std::string french = open::notes_summary(font->load_notes, false);
    EXPECT_NE(french.find("Elles donnent deux fois le nom dotabove-ar\u00a0: le dernier enregistrement est pris."), std::string::npos)
        << french;

    test::write_file(dir.path() / "GlyphData.xml", R"(<glyphData>
  <glyph name="dotabove-ar" category="Letter"/><glyph name="tahabove-ar" category="Letter"/>
  <glyph name="dotabove-ar" category="Mark"/><glyph name="tahabove-ar" category="Mark"/><glyph name="dotabove-ar" category="Mark"/>
</glyphData>
)");
    font = open::open_font(source);
    ASSERT_TRUE(font) << font.error();
    EXPECT_EQ(font->glyph("tahabove-ar")->stated.category, "Mark");
    EXPECT_NE(open::notes_summary(font->load_notes, true)
                  .find("It lists 2 names twice (as dotabove-ar): the last record of each is taken."),
              std::string::npos);
    EXPECT_NE(open::notes_summary(font->load_notes, false)
                  .find("Elles donnent 2 noms deux fois (comme dotabove-ar)\u00a0: le dernier enregistrement de chacun est pris."),
              std::string::npos);
}

// What stands at the glyph data's path and is no file to read is refused with its reason before
// a byte is read, said in the notes, and the built-in data classes the glyphs: a sparse file far
// larger than any glyph data (made by truncation, it holds no blocks), a link to itself, a
// folder, a pipe with no writer, a device and a link that leads nowhere.
TEST(FolderGlyphData, WhatIsNoFileToReadIsSaidAndTheBuiltInDataClasses) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;  // makes the thing at the path
        const char* english;                        // the reason, after the path
        const char* french;
    };
    auto sparse = [](std::uint64_t size) {
        return [size](const fs::path& at) {
            const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
            ::close(fd);
        };
    };
    const Case cases[] = {
        {"sparse 7 GiB", sparse(7ull << 30), "file too large: 7,516,192,768 bytes, for 67,108,864 at most",
         "fichier trop grand\u00a0: 7\u00a0516\u00a0192\u00a0768 octets, pour 67\u00a0108\u00a0864 au plus"},
        {"one byte past the bound", sparse(glyphdata::FolderData::max_file_size + 1),
         "file too large: 67,108,865 bytes, for 67,108,864 at most", "fichier trop grand\u00a0: 67\u00a0108\u00a0865 octets"},
        {"link to itself", [](const fs::path& at) { fs::create_symlink(at.filename(), at); }, "symbolic links in a loop",
         "liens symboliques en boucle"},
        {"folder", [](const fs::path& at) { fs::create_directory(at); }, "it is a folder", "c’est un dossier"},
        {"pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "not a regular file",
         "ce n’est pas un fichier ordinaire"},
        {"device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }, "not a regular file",
         "ce n’est pas un fichier ordinaire"},
        {"link to nothing", [](const fs::path& at) { fs::create_symlink("gone.xml", at); }, "folder or file not found",
         "dossier ou fichier introuvable"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const fs::path source = dir.path() / "Data.glyphs";
        test::write_file(source, source_text({"A", "acutecomb", "dotabove-ar"}));
        const fs::path data = dir.path() / "GlyphData.xml";
        c.make(data);
        auto font = open::open_font(source);
        ASSERT_TRUE(font) << c.what << ": " << font.error();
        EXPECT_FALSE(font->load_notes.glyph_data.read) << c.what;
        EXPECT_EQ(glyphdata::layout_class(*font->glyph("acutecomb"), true), glyphdata::LayoutClass::mark) << c.what;
        const std::string english = open::notes_summary(font->load_notes, true);
        EXPECT_NE(english.find("The glyph data beside the source was not read (" + data.string() + " : " + c.english),
                  std::string::npos)
            << c.what << ": " << english;
        EXPECT_NE(english.find("): the built-in data classes the glyphs."), std::string::npos) << c.what << ": " << english;
        const std::string french = open::notes_summary(font->load_notes, false);
        EXPECT_NE(french.find("n’ont pas été lues (" + data.string() + " : " + c.french), std::string::npos)
            << c.what << ": " << french;
    }
}

// The binary's glyph order: the glyphs the parameter lists in its order, the others by name,
// as the project saved from the source keeps it.
TEST(GlyphOrderParameter, ListedGlyphsFirstThenTheOthersByName) {
    struct Case {
        std::vector<std::string> glyphs;  // in the file's order
        std::vector<std::string> order;   // the parameter
        std::vector<std::string> binary;
    };
    const Case cases[] = {
        {{"c", "b", "a", "d"}, {}, {".notdef", "c", "b", "a", "d"}},
        {{"c", "b", "a", "d"}, {"d", "b"}, {".notdef", "d", "b", "a", "c"}},
        {{"c", "b", "a", "d"}, {"missing", "c", "c"}, {".notdef", "c", "a", "b", "d"}},
        {{"space", "A", "_part", "B"}, {"space"}, {".notdef", "space", "A", "B", "_part"}},
    };
    for (const Case& c : cases) {
        auto font = glyphs::import_text(source_text(c.glyphs, c.order), "/nowhere/Order.glyphs");
        ASSERT_TRUE(font) << font.error();
        for (const model::Font& f : {*font, *project::from_json(*project::to_json(*font))}) {
            auto bytes = compile::compile(f);
            ASSERT_TRUE(bytes) << bytes.error();
            auto ref = sfnt::Compiled::create(*bytes);
            ASSERT_TRUE(ref) << ref.error();
            EXPECT_EQ(ref->glyph_names(), c.binary) << c.order.size();
        }
    }
}

}  // namespace
}  // namespace quillery
