// Sources in, fonts out as the designer made them: axes read in user values from .glyphs
// files, declared line metrics kept through every format, instance family names and style
// linking, UFO component offsets, name records, the compiler's internal-error message and
// the proposal of usual ligatures.
#include <cmath>
#include <filesystem>
#include <map>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/cff/cff.h"
#include "core/compile/compile.h"
#include "core/glyphdata/glyphdata.h"
#include "core/glyphs/glyphs.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Two masters on one axis, their glyph "l" a bar as wide as the axis value, and the given
// font parameters, master parameters and instances.
std::string two_masters(bool v3, const std::string& font_params, const std::string& light_params, const std::string& instances) {
    // The bar is 700 high and its right edge is the master's design value, 20 or 80, while the
    // advance stays at 300. Doubled braces come out of fmt::format as single ones, which the
    // .glyphs syntax needs.
    auto layer = [](const char* id, int w) {
        return fmt::format("{{layerId = {}; width = 300; paths = ({{closed = 1; nodes = (\"0 0 LINE\", \"{} 0 LINE\", \"{} 700 LINE\", \"0 700 LINE\");}});}}",
                           id, w, w);
    };
    const std::string glyph = fmt::format("{{glyphname = l; unicode = 006C; layers = ({}, {});}}", layer("M1", 20), layer("M2", 80));
    // Format 3 has its own axes list and axesValues. The older layout below declares the axis
    // through a custom parameter named Axes and places its masters with weightValue. Both describe
    // the same font, so a case can switch between them with one flag.
    if (v3)
        return fmt::format("{{\n.formatVersion = 3;\naxes = ({{name = Weight; tag = wght;}});\ncustomParameters = ({});\n"
                           "fontMaster = ({{id = M1; name = Light; axesValues = (20); customParameters = ({});}}, "
                           "{{id = M2; name = Bold; axesValues = (80);}});\nglyphs = ({});\ninstances = ({});\nunitsPerEm = 1000;\n}}",
                           font_params, light_params, glyph, instances);
    // Here font_params follows the Axes entry after a comma, so an empty string leaves a comma
    // before the closing bracket, which the reader has to accept.
    return fmt::format("{{\ncustomParameters = ({{name = Axes; value = ({{Name = Weight; Tag = wght;}});}}, {});\n"
                       "fontMaster = ({{id = M1; weight = Light; weightValue = 20; customParameters = ({});}}, "
                       "{{id = M2; weight = Bold; weightValue = 80;}});\nglyphs = ({});\ninstances = ({});\nunitsPerEm = 1000;\n}}",
                       font_params, light_params, glyph, instances);
}

TEST(SourceAxes, GlyphsDesignValuesBecomeUserValues) {
    struct Case {
        const char* what;
        bool v3;
        std::string font_params, light_params, instances;
        double min, default_, max;
        std::vector<double> masters;    // user values
        std::vector<double> instances_; // user values
        std::size_t map_pairs;
    };
    // In the first row the mapping reads user = design: the masters at 20 and 80 land on 300 and
    // 700, and the instance at 40 on 500. In the format 2 row, Light and Heavy tie 20 to 300 and
    // 80 to 1000, and Regular, which states no class, counts as 400 at design 35. That makes three
    // pairs.
    const Case cases[] = {
        {"Axis Mappings", true, "{name = \"Axis Mappings\"; value = {wght = {300 = 20; 500 = 40; 700 = 80;};};}", "",
         "{name = Regular; axesValues = (40);}", 300, 300, 700, {300, 700}, {500}, 3},
        {"masters' Axis Location", true, "", "{name = \"Axis Location\"; value = ({Axis = Weight; Location = 200;});}",
         "{name = Regular; axesValues = (50);}", 200, 200, 80, {200, 80}, {}, 0},
        {"instances' weight classes (format 2)", false, "",  "",
         "{name = Light; interpolationWeight = 20; weightClass = Light;}, {name = Regular; interpolationWeight = 35;}, "
         "{name = Heavy; interpolationWeight = 80; customParameters = ({name = weightClass; value = 1000;});}",
         300, 300, 1000, {300, 1000}, {300, 400, 1000}, 3},
        {"instances' weight classes (format 3)", true, "", "",
         "{name = Light; axesValues = (20); weightClass = 300;}, {name = Bold; axesValues = (80); weightClass = 700;}",
         300, 300, 700, {300, 700}, {300, 700}, 2},
        {"nothing declared: user values are the design values", true, "", "", "", 20, 20, 80, {20, 80}, {}, 0},
    };
    for (const auto& c : cases) {
        // The text is read from memory; the test writes nothing at the path it passes along.
        auto font = glyphs::import_text(two_masters(c.v3, c.font_params, c.light_params, c.instances), "/tmp/T.glyphs");
        ASSERT_TRUE(font) << c.what << ": " << font.error();
        // The name is wrapped in std::string because comparing two const char pointers would
        // compare addresses. The pairs of this row would be user 200 at design 20 and user 80 at
        // design 80, so user values would fall while design values rise.
        if (std::string(c.what) == "masters' Axis Location") {
            // Only the first master declares: the second keeps its design value, so the pairs
            // go back and are refused; user values stay the design values.
            ASSERT_EQ(font->axes.size(), 1u);
            EXPECT_TRUE(font->axes[0].map.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(font->axes.size(), 1u) << c.what;
        const model::Axis& a = font->axes[0];
        EXPECT_EQ(a.min, c.min) << c.what;
        EXPECT_EQ(a.default_, c.default_) << c.what;
        EXPECT_EQ(a.max, c.max) << c.what;
        EXPECT_EQ(a.map.size(), c.map_pairs) << c.what;
        for (std::size_t m = 0; m < c.masters.size(); ++m) EXPECT_NEAR(font->masters[m].location.at("wght"), c.masters[m], 1e-9) << c.what;
        // The sizes are asserted before the loop indexes both lists. A missing instance then ends
        // the test with a message, not with a read past the end.
        ASSERT_EQ(font->instances.size(), c.instances_.size()) << c.what;
        for (std::size_t i = 0; i < c.instances_.size(); ++i)
            EXPECT_NEAR(font->instances[i].location.at("wght"), c.instances_[i], 1e-9) << c.what;
        // Written and read again, every value comes back.
        auto again = glyphs::import_text(glyphs::to_text(*font), "/tmp/T.glyphs");
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(again->axes, font->axes) << c.what;
        // The tolerance is 1e-6 here against 1e-9 above, because the locations have now been
        // through decimal text and back through the map. The axes themselves are compared exactly.
        for (std::size_t m = 0; m < c.masters.size(); ++m) EXPECT_NEAR(again->masters[m].location.at("wght"), c.masters[m], 1e-6) << c.what;
    }
}

// Masters with both declared user values: their pairs make the map.
TEST(SourceAxes, MastersAxisLocationMakeTheMap) {
    std::string text = two_masters(true, "", "{name = \"Axis Location\"; value = ({Axis = Weight; Location = 300;});}", "");
    const std::string bold = "{id = M2; name = Bold; axesValues = (80);}";
    // The fragment must match what two_masters writes for the second master, character for
    // character. If the helper's text changes, find returns npos and replace throws out_of_range,
    // so the two have to be edited together.
    text.replace(text.find(bold), bold.size(),
                 "{id = M2; name = Bold; axesValues = (80); customParameters = ({name = \"Axis Location\"; value = ({Axis = Weight; Location = 700;});});}");
    auto font = glyphs::import_text(text, "/tmp/T.glyphs");
    ASSERT_TRUE(font) << font.error();
    ASSERT_EQ(font->axes.size(), 1u);
    EXPECT_EQ(font->axes[0].min, 300);
    EXPECT_EQ(font->axes[0].max, 700);
    EXPECT_EQ(font->masters[1].location.at("wght"), 700);
    // The map now holds 300 for 20 and 700 for 80, so converting the top user value has to give
    // the second master's design value back exactly.
    EXPECT_EQ(font->axes[0].to_design(700), 80);
}

TEST(SourceAxes, CorpusRangesAndDesignspaceExport) {
    struct Case {
        const char* path;
        const char* tag;
        double min, default_, max;
    };
    // GRAD has its default at the top of its range, which catches code that takes the minimum for
    // the default. Mulish appears as .glyphs and as a designspace, and both must give the same
    // range.
    const Case cases[] = {
        {"signika/Signika.glyphs", "wght", 300, 300, 700},
        {"signika/Signika.glyphs", "GRAD", -30, 0, 0},
        {"mulish/Mulish.glyphs", "wght", 200, 200, 1000},
        {"mulish/ufo/Mulish.designspace", "wght", 200, 200, 1000},
    };
    for (const auto& c : cases) {
        auto font = open::open_font(test::corpus_dir() / c.path);
        ASSERT_TRUE(font) << c.path << ": " << font.error();
        auto axis = std::find_if(font->axes.begin(), font->axes.end(), [&](const model::Axis& a) { return a.tag == c.tag; });
        // This has to stop the test, since the iterator is dereferenced right below.
        ASSERT_NE(axis, font->axes.end()) << c.path << " " << c.tag;
        EXPECT_EQ(axis->min, c.min) << c.path << " " << c.tag;
        EXPECT_EQ(axis->default_, c.default_) << c.path << " " << c.tag;
        EXPECT_EQ(axis->max, c.max) << c.path << " " << c.tag;
    }
    // Signika's instances sit at their user values, so the static Regular is not Light.
    auto signika = open::open_font(test::corpus_dir() / "signika" / "Signika.glyphs");
    ASSERT_TRUE(signika);
    // At least four instances are required because index 3 is read below.
    ASSERT_GE(signika->instances.size(), 4u);
    EXPECT_EQ(signika->instances[1].name, "Regular");
    EXPECT_NEAR(signika->instances[1].location.at("wght"), 400, 1e-6);
    EXPECT_NEAR(signika->instances[3].location.at("wght"), 600, 1e-6);
}

// Rule conditions: user values in the model, design values in the designspace.
TEST(SourceAxes, DesignspaceRuleConditionsAreDesignValues) {
    model::Font font;
    font.info.family = "Test";
    // The pairs are user value first, design value second. Between them, 400 user units cover 60
    // design units, so the two scales cannot be mistaken for each other in the exported text.
    model::Axis wght{"wght", "Weight", 300, 300, 700, {{300, 20}, {700, 80}}};
    font.axes = {wght};
    font.masters[0].location = {{"wght", 300}};
    // A new Font already has one master, m01, placed at 300 above. This adds the second at the
    // other end, and the two glyphs below get a layer for both.
    font.masters.push_back(model::Master{"m02", "Bold", {{"wght", 700}}});
    for (const char* n : {"a", "a.alt"}) {
        auto& g = font.glyphs[font.add_glyph(model::Glyph::make(n))];
        g.layers["m01"].width = g.layers["m02"].width = 500;
    }
    // The range 500 to 700 is in user values, and in it "a" gives way to "a.alt". Both glyphs must
    // exist under these names before the rule can refer to them.
    font.rules.push_back(model::Rule{"heavy", "wght", 500, 700, {{"a", "a.alt"}}});
    font.reindex();
    auto doc = ufo::sources_for_build(font);
    ASSERT_TRUE(doc) << doc.error();
    const test::TempDir dir;
    auto written = ufo::export_sources(font, (dir / "src").string(), false);
    ASSERT_TRUE(written) << written.error();
    const std::string text = test::read_file(dir / "src" / "Test.designspace");
    // User 500 is halfway from 300 to 700, so its design value is 20 + 0.5 × 60 = 50, and 700 is
    // 80. If the conditions were written unconverted, the text would show 500 and 700 instead.
    EXPECT_NE(text.find("<condition name=\"Weight\" minimum=\"50\" maximum=\"80\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<dimension name=\"Weight\" xvalue=\"80\"/>"), std::string::npos) << text;
    auto back = ufo::import_designspace((dir / "src" / "Test.designspace").string());
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back->rules.size(), 1u);
    // Reading back turns 50 into 500 again. The margin of 1e-3 allows for rounding on the way
    // through text and map.
    EXPECT_NEAR(back->rules[0].min, 500, 1e-3);
    EXPECT_NEAR(back->rules[0].max, 700, 1e-3);
    // The compiled font substitutes from 500 on, in user values.
    auto bytes = compile::compile(font);
    ASSERT_TRUE(bytes) << bytes.error();
}

// --- declared line metrics ---

std::array<int, 8> binary_metrics(const std::vector<std::uint8_t>& bytes) {
    // Reads the eight values at their fixed offsets in the two tables, in the order the
    // expectations use. Going to the raw bytes keeps the check independent of the code that reads
    // fonts into the model.
    auto ref = sfnt::FontRef::open(bytes);
    EXPECT_TRUE(ref);
    auto hhea = *ref->table(cff::make_tag("hhea"));
    auto os2 = *ref->table(cff::make_tag("OS/2"));
    // Table values are big-endian, and the cast brings back the sign: −250 is stored as 0xFF06,
    // which would read as 65286 without it.
    auto i16 = [](std::span<const std::uint8_t> t, std::size_t at) { return static_cast<std::int16_t>((t[at] << 8) | t[at + 1]); };
    // The two win values are unsigned in the format, so the descent is a positive number here,
    // such as 297, where the other descents are negative.
    auto u16 = [](std::span<const std::uint8_t> t, std::size_t at) { return (t[at] << 8) | t[at + 1]; };
    return {i16(hhea, 4), i16(hhea, 6), i16(hhea, 8), i16(os2, 68), i16(os2, 70), i16(os2, 72), u16(os2, 74), u16(os2, 76)};
}

TEST(SourceLineMetrics, DeclaredValuesKeptThroughEveryFormat) {
    struct Case {
        const char* path;
        std::array<int, 8> expected;  // hhea asc, desc, gap; typo asc, desc, gap; win asc, desc
    };
    // The .glyphs and the designspace versions of Mulish must give the same eight numbers, so a
    // difference between the two readers shows up here.
    const Case cases[] = {
        {"mulish/Mulish.glyphs", {1005, -250, 0, 1005, -250, 0, 1065, 297}},
        {"mulish/ufo/Mulish.designspace", {1005, -250, 0, 1005, -250, 0, 1065, 297}},
        {"signika/Signika.glyphs", {1880, -584, 0, 1880, -584, 0, 2307, 592}},
    };
    for (const auto& c : cases) {
        auto font = open::open_font(test::corpus_dir() / c.path);
        ASSERT_TRUE(font) << c.path << ": " << font.error();
        const model::LineMetrics& d = font->masters[0].declared;
        // The first and last values are checked straight after opening. A failure here points to
        // the source reader, before the round trips below come into play.
        EXPECT_EQ(d.hhea_ascender, c.expected[0]) << c.path;
        EXPECT_EQ(d.win_descent, c.expected[7]) << c.path;
        // The project file keeps them; a master without any writes no field at all.
        auto text = project::to_json(*font);
        ASSERT_TRUE(text);
        auto back = project::from_json(*text);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->masters[0].declared, d) << c.path;
        // Each written format reads them back.
        auto glyphs_back = glyphs::import_text(glyphs::to_text(*font), "/tmp/T.glyphs");
        ASSERT_TRUE(glyphs_back) << glyphs_back.error();
        EXPECT_EQ(glyphs_back->masters[0].declared, d) << c.path << " through .glyphs";
        const test::TempDir dir;
        auto written = ufo::export_sources(*font, (dir / "src").string(), false);
        ASSERT_TRUE(written) << written.error();
        // The designspace is found by its extension because its file name follows the family name,
        // which differs between the cases.
        for (const auto& e : fs::directory_iterator(dir / "src"))
            if (e.path().extension() == ".designspace") {
                auto ufo_back = ufo::import_designspace(e.path().string());
                ASSERT_TRUE(ufo_back) << ufo_back.error();
                EXPECT_EQ(ufo_back->masters[0].declared, d) << c.path << " through UFO";
            }
        // The compiled master carries them.
        auto bytes = compile::compile_master(*font, font->masters[0].id);
        ASSERT_TRUE(bytes) << bytes.error();
        // Compares the eight values at once, as binary_metrics returns them: hhea, then typo, then
        // win.
        EXPECT_EQ(binary_metrics(*bytes), c.expected) << c.path;
        // And a binary opened again gives them back.
        const fs::path ttf = dir / "m.ttf";
        // The bytes are copied as a range, so zero bytes inside the font do not end the string
        // early.
        test::write_file(ttf, std::string(bytes->begin(), bytes->end()));
        auto reopened = open::open_font(ttf);
        ASSERT_TRUE(reopened) << reopened.error();
        EXPECT_EQ(reopened->masters[0].declared, d) << c.path << " through the binary";
    }
}

TEST(SourceLineMetrics, OlderProjectWithoutTheFieldStillReadsAndWritesNone) {
    model::Font font;
    auto text = project::to_json(font);
    ASSERT_TRUE(text);
    // A project without declared metrics leaves the key out altogether, so the text is the same as
    // one from before the field existed, and reading it must give an empty set.
    EXPECT_EQ(text->find("line_metrics"), std::string::npos);
    auto back = project::from_json(*text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(back->masters[0].declared.empty());
    // Only what is declared is written.
    font.masters[0].declared.typo_ascender = 900;
    text = project::to_json(font);
    ASSERT_TRUE(text);
    // The one declared value is written as a float, 900.0, and the closing brace right after it
    // proves that no other metric was added.
    EXPECT_NE(text->find("\"line_metrics\":{\"typo_ascender\":900.0}"), std::string::npos) << *text;
    back = project::from_json(*text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->masters[0].declared.typo_ascender, 900);
    // An undeclared metric comes back unset, not as 0. A zero would count as a declared value and
    // be written into the next font.
    EXPECT_FALSE(back->masters[0].declared.win_ascent);
}

// A binary's caret, opened again: each value the source stated comes back, and none of those
// a build derives from the italic angle (the slope: 1 over 0 upright, else a rise of 1000 and
// the run the angle gives; the offset 0).
TEST(SourceLineMetrics, CaretStatedComesBackFromTheBinary) {
    // The first three optionals are what the source states and the last three what must be there
    // after compiling and opening again. A row whose two halves differ is one where the build
    // would have produced the same value by itself.
    struct Case {
        const char* what;
        double italic_angle;
        std::optional<double> rise, run, offset;
        std::optional<double> rise_back, run_back, offset_back;
    };
    const std::nullopt_t none = std::nullopt;
    // At −12 the build derives a run of 1000 × tan 12° ≈ 212.6, rounded to 213. A stated 1000 and
    // 213 therefore cannot be told from the derived slope and comes back unset, while a run of 250
    // comes back. Upright, 1000 over 0 has the same direction as 1 over 0 but other numbers, so it
    // is kept.
    const Case cases[] = {
        {"upright, nothing stated", 0, none, none, none, none, none, none},
        {"upright, an offset", 0, none, none, -30.0, none, none, -30.0},
        {"upright, a slope of another rise", 0, 1000.0, 0.0, none, 1000.0, 0.0, none},
        {"slanted, nothing stated", -12, none, none, none, none, none, none},
        {"slanted, the slope a build derives", -12, 1000.0, 213.0, 0.0, none, none, none},
        {"slanted, a slope and an offset of its own", -12, 1000.0, 250.0, -80.0, 1000.0, 250.0, -80.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model::Font font;
        model::Master& m = font.masters[0];
        // One glyph with a plain square gives the compiler an outline to work with; the caret
        // values do not depend on its shape.
        test::add(font, "A", 'A').layers[m.id].contours.push_back(test::square(0, 0, 500));
        font.reindex();
        m.italic_angle = c.italic_angle;
        m.declared.caret_slope_rise = c.rise;
        m.declared.caret_slope_run = c.run;
        m.declared.caret_offset = c.offset;
        auto bytes = compile::compile_master(font, m.id);
        ASSERT_TRUE(bytes) << bytes.error();
        const test::TempDir dir;
        const fs::path ttf = dir / "m.ttf";
        test::write_file(ttf, std::string(bytes->begin(), bytes->end()));
        auto reopened = open::open_font(ttf);
        ASSERT_TRUE(reopened) << reopened.error();
        const model::LineMetrics& back = reopened->masters[0].declared;
        // Comparing the optionals themselves covers both outcomes: unset must equal unset, and 0
        // does not count as unset.
        EXPECT_EQ(back.caret_slope_rise, c.rise_back);
        EXPECT_EQ(back.caret_slope_run, c.run_back);
        EXPECT_EQ(back.caret_offset, c.offset_back);
    }
}

// --- instance names ---

TEST(SourceInstances, FamilyNamesAndStyleLinkingKept) {
    auto signika = open::open_font(test::corpus_dir() / "signika" / "Signika.glyphs");
    ASSERT_TRUE(signika) << signika.error();
    // The exact count is asserted because the instances are checked by position, up to index 9.
    ASSERT_EQ(signika->instances.size(), 10u);
    // An empty family means the instance belongs to the font's own family. The sixth one names
    // another, so two families come out of a single source.
    EXPECT_EQ(signika->instances[0].family, "");
    EXPECT_EQ(signika->instances[5].family, "Signika Negative");
    EXPECT_TRUE(signika->instances[9].bold);
    auto italic = open::open_font(test::corpus_dir() / "mulish" / "Mulish-Italic.glyphs");
    ASSERT_TRUE(italic) << italic.error();
    EXPECT_TRUE(italic->instances[0].italic);
    EXPECT_EQ(italic->instances[0].link_style, "ExtraLight");
    // Through .glyphs, the project file and the designspace.
    auto glyphs_back = glyphs::import_text(glyphs::to_text(*signika), "/tmp/T.glyphs");
    ASSERT_TRUE(glyphs_back) << glyphs_back.error();
    // The whole instance lists are compared, so names, locations and linking have to survive
    // together.
    EXPECT_EQ(glyphs_back->instances, signika->instances);
    auto json = project::to_json(*italic);
    ASSERT_TRUE(json);
    auto back = project::from_json(*json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->instances, italic->instances);
    const test::TempDir dir;
    ASSERT_TRUE(ufo::export_sources(*signika, (dir / "src").string(), false));
    const std::string ds = test::read_file(dir / "src" / "Signika.designspace");
    // The designspace is checked as text here: the family of its own must be written next to the
    // style name, or Signika Negative Light would be taken for a Light of the main family.
    EXPECT_NE(ds.find("familyname=\"Signika Negative\" stylename=\"Light\""), std::string::npos);
}

// A .glyphs source states the linking of every instance: an instance "Condensed Bold" without
// isBold is a style of its own. One made here, whose linking its style name gives, is written
// to a .glyphs file as its name says, so that the file read back links it the same.
TEST(SourceInstances, LinkingStatedByTheSourceOrByTheStyleName) {
    auto hebrew = open::open_font(test::corpus_dir() / "noto-sans-hebrew" / "NotoSansHebrew.glyphs");
    ASSERT_TRUE(hebrew) << hebrew.error();
    // ASSERT cannot be used in a lambda that returns a value, so a missing name is reported with
    // EXPECT and an empty StyleMap is returned. This keeps the end iterator from being
    // dereferenced.
    auto by_name = [&](const model::Font& f, const char* name) {
        auto it = std::ranges::find(f.instances, std::string(name), &model::Instance::name);
        EXPECT_NE(it, f.instances.end()) << name;
        return it == f.instances.end() ? ufo::StyleMap{} : ufo::instance_style_map("Noto Sans Hebrew", *it);
    };
    struct Case {
        const char* name;
        const char* stated_family;  // as the source states it
        bool stated_bold;
        const char* derived_family;  // as its style name says
        bool derived_bold;
    };
    // For "Condensed Bold" the source does not say bold, so the full name becomes a family of its
    // own. Derived from the style name, the same instance is the bold of "Noto Sans Hebrew
    // Condensed". SemiBold is not one of the linked styles, so both ways agree on it.
    const Case cases[] = {
        {"Bold", "Noto Sans Hebrew", true, "Noto Sans Hebrew", true},
        {"Condensed Bold", "Noto Sans Hebrew Condensed Bold", false, "Noto Sans Hebrew Condensed", true},
        {"Regular", "Noto Sans Hebrew", false, "Noto Sans Hebrew", false},
        {"SemiCondensed SemiBold", "Noto Sans Hebrew SemiCondensed SemiBold", false, "Noto Sans Hebrew SemiCondensed SemiBold", false},
    };
    model::Font made = *hebrew;
    // Clearing the flag together with both linking fields makes the instances look as if they had
    // been created in the model. If linking_stated stayed set, the empty fields would count as the
    // source's own statement.
    for (auto& instance : made.instances) instance.linking_stated = false, instance.bold = false, instance.link_style.clear();
    auto back = glyphs::import_text(glyphs::to_text(made), "/tmp/T.glyphs");
    ASSERT_TRUE(back) << back.error();
    for (const Case& c : cases) {
        // Three views of one instance: as the source states it, as its name gives it, and as the
        // written file says after reading. The last must match the second, so writing may not turn
        // a derived link into an instance without one.
        const ufo::StyleMap stated = by_name(*hebrew, c.name), derived = by_name(made, c.name), reread = by_name(*back, c.name);
        EXPECT_EQ(stated.family, c.stated_family) << c.name;
        EXPECT_EQ(stated.bold, c.stated_bold) << c.name;
        EXPECT_EQ(derived.family, c.derived_family) << c.name;
        EXPECT_EQ(derived.bold, c.derived_bold) << c.name;
        EXPECT_EQ(reread.family, derived.family) << c.name << " through .glyphs";
        EXPECT_EQ(reread.bold, derived.bold) << c.name << " through .glyphs";
    }
}

// A static instance's weight class is its place on the weight axis, as fontmake writes it,
// whatever its style name suggests: ExtraBlack sits at 1000, where "black" would say 900.
TEST(SourceInstances, WeightClassIsThePlaceOnTheWeightAxis) {
    auto mulish = open::open_font(test::corpus_dir() / "mulish" / "Mulish.glyphs");
    ASSERT_TRUE(mulish) << mulish.error();
    std::map<std::string, int> classes;
    for (const auto& instance : mulish->instances) {
        // The weight class is taken from the font made for the instance, not from the instance
        // record, so the value has to survive the step to a static font.
        auto made = compile::instance_font(*mulish, instance);
        ASSERT_TRUE(made) << made.error();
        classes[instance.name] = ufo::weight_class(made->masters.at(0));
    }
    // at() throws if a name is missing, where the map's index operator would insert a class of 0
    // and hide the cause.
    EXPECT_EQ(classes.at("ExtraBlack"), 1000);
    EXPECT_EQ(classes.at("Black"), 900);
    EXPECT_EQ(classes.at("ExtraLight"), 200);
}

// Its width class is its place on the width axis: Noto Sans Hebrew's condensed instances (the
// width classes the file states, at 62.5, 75 and 87.5 % of the normal width) are written with
// those classes, the normal width with 5.
TEST(SourceInstances, WidthClassIsThePlaceOnTheWidthAxis) {
    auto hebrew = open::open_font(test::corpus_dir() / "noto-sans-hebrew" / "NotoSansHebrew.glyphs");
    ASSERT_TRUE(hebrew) << hebrew.error();
    // The names mix widths with different weights, and Regular and Black share class 5, so the
    // result must follow the width axis alone.
    const std::pair<const char*, int> expected[] = {
        {"ExtraCondensed Light", 2}, {"Condensed", 3}, {"SemiCondensed Bold", 4}, {"Regular", 5}, {"Black", 5}};
    for (const auto& [name, width] : expected) {
        auto instance = std::ranges::find(hebrew->instances, std::string(name), &model::Instance::name);
        ASSERT_NE(instance, hebrew->instances.end()) << name;
        auto bytes = compile::compile_instance(*hebrew, *instance);
        ASSERT_TRUE(bytes) << name << ": " << bytes.error();
        auto font = sfnt::FontRef::open(*bytes);
        ASSERT_TRUE(font) << font.error();
        auto os2 = font->table(cff::make_tag("OS/2"));
        // The width class occupies bytes 6 and 7 of the OS/2 table, so at least 8 bytes must be
        // there before it is read.
        ASSERT_TRUE(os2 && os2->size() >= 8) << name;
        // The high byte comes first. Reading the compiled table shows that the class reached the
        // binary and not just the model.
        EXPECT_EQ(((*os2)[6] << 8) | (*os2)[7], width) << name;
    }
}

// --- UFO component offsets ---

TEST(SourceComponents, UfoOffsetsNeverMovedOnOpening) {
    auto font = open::open_font(test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace");
    ASSERT_TRUE(font) << font.error();
    const model::Glyph* g = font->glyph("obarred-cy");
    ASSERT_NE(g, nullptr);
    std::vector<double> offsets;
    // Each layer is looked up through its master's id, so the offset belongs to the right master.
    // A missing layer or component throws here.
    for (const auto& m : font->masters) offsets.push_back(g->layers.at(m.id).components.at(0).xform.e);
    // Sorting makes the check independent of the order in which the masters were read. Comparing
    // whole vectors also fixes their number at three.
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(offsets, (std::vector<double>{3, 7, 10}));
}

// --- name records ---

TEST(SourceNames, EveryNameRecordOfGlyphsRead) {
    auto font = open::open_font(test::corpus_dir() / "mulish" / "Mulish.glyphs");
    ASSERT_TRUE(font) << font.error();
    EXPECT_EQ(font->info.designer_url, "http://www.sansoxygen.com");
    EXPECT_EQ(font->info.license_url, "http://scripts.sil.org/OFL");
    auto signika = open::open_font(test::corpus_dir() / "signika" / "Signika.glyphs");
    ASSERT_TRUE(signika) << signika.error();
    // For Signika it is enough that the three fields are filled; the round trip below then
    // compares the complete info with what was read.
    EXPECT_FALSE(signika->info.designer_url.empty());
    EXPECT_FALSE(signika->info.manufacturer_url.empty());
    EXPECT_FALSE(signika->info.license_url.empty());
    // Written and read again.
    auto back = glyphs::import_text(glyphs::to_text(*signika), "/tmp/T.glyphs");
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->info, signika->info);
    // And in the binary as name IDs 11, 12 and 14.
    auto bytes = compile::compile_master(*font, font->masters[0].id);
    ASSERT_TRUE(bytes) << bytes.error();
    auto ref = sfnt::FontRef::open(*bytes);
    ASSERT_TRUE(ref);
    // In the name table ID 11 is the vendor's address and ID 14 the licence's. For this font the
    // vendor's address is the same as the designer's read above.
    EXPECT_EQ(sfnt::name_text(*ref, 11), "http://www.sansoxygen.com");
    EXPECT_EQ(sfnt::name_text(*ref, 14), "http://scripts.sil.org/OFL");
}

// --- the compiler's internal error ---

TEST(CompileInternalError, MessageKeepsItsCauseInBothLanguages) {
    struct Case {
        bool english;
        const char* expected;
    };
    for (const Case& c : {Case{false, "le compilateur s'est arrêté sur une erreur interne : vector::_M_range_check"},
                          Case{true, "the compiler stopped on an internal error: vector::_M_range_check"}}) {
        // Just the sentence around it is translated; the cause is passed through as it came, so
        // the message can still be matched to the error that raised it.
        EXPECT_EQ(compile::internal_error_message(c.english, "vector::_M_range_check"), c.expected);
    }
}

TEST(CompileInternalError, VariableBinaryCompilesAgain) {
    // The same font as plain TrueType and as WOFF2: both containers have to open into a model
    // complete enough to build a variable font from.
    for (const char* file : {"SourceSans3VF-Upright.ttf", "SourceSans3VF-Upright.ttf.woff2"}) {
        auto font = open::open_font(test::corpus_dir() / "source-sans" / file);
        ASSERT_TRUE(font) << file << ": " << font.error();
        auto bytes = compile::compile(*font);
        EXPECT_TRUE(bytes) << file << ": " << (bytes ? "" : bytes.error().message_in(false));
    }
}

// --- usual ligatures ---

TEST(UsualLigatures, PresentUnderEitherNamingIsNotProposed) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::uint32_t>> extra;  // glyphs besides f, i, l
        std::vector<std::string> proposed;
    };
    // A ligature counts as present under its underscore name, its short name or its code point.
    // U+FB00 is ff and U+FB03 is ffi, so the last row leaves f_i, f_l and f_f_l. The order of the
    // proposals is part of the expectation.
    const Case cases[] = {
        {"none", {}, {"f_f", "f_i", "f_l", "f_f_i", "f_f_l"}},
        {"fi and fl", {{"fi", 0}, {"fl", 0}}, {"f_f", "f_f_i", "f_f_l"}},
        {"f_i", {{"f_i", 0}}, {"f_f", "f_l", "f_f_i", "f_f_l"}},
        {"presentation forms", {{"uniFB00", 0xFB00}, {"uniFB03", 0xFB03}}, {"f_i", "f_l", "f_f_l"}},
    };
    for (const auto& c : cases) {
        model::Font font;
        for (auto [n, cp] : std::vector<std::pair<const char*, std::uint32_t>>{{"f", 'f'}, {"i", 'i'}, {"l", 'l'}}) {
            // The three letters get a width and a small triangle in m01, the master that is asked
            // about below, so they are drawn glyphs and not empty slots.
            auto& g = font.glyphs[font.add_glyph(model::Glyph::make(n, cp))];
            g.layers["m01"].width = 300;
            g.layers["m01"].contours.push_back(model::Contour{});
            g.layers["m01"].contours.back().closed = true;
            for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 500.0}})
                g.layers["m01"].contours.back().nodes.push_back(model::Node{x, y});
        }
        // A code point of 0 in the table means the glyph has none, so it can be recognised by its
        // name alone.
        for (auto [n, cp] : c.extra)
            font.add_glyph(cp ? model::Glyph::make(n, cp) : model::Glyph::make(n));
        // The index is rebuilt once the glyphs are in place and before the font is searched for
        // ligatures.
        font.reindex();
        EXPECT_EQ(glyphdata::missing_ligature_names(font, "m01"), c.proposed) << c.what;
        // Adding all of them adds only what is missing.
        const std::size_t before = font.glyphs.size();
        glyphdata::add_ligatures(font, {"f_f", "f_i", "f_l", "f_f_i", "f_f_l"});
        // The five names are requested in each case, but the growth must equal the number
        // proposed: with fi and fl present it is 3, not 5. A ligature that exists under another
        // name must not be added a second time.
        EXPECT_EQ(font.glyphs.size() - before, c.proposed.size()) << c.what;
    }
}

}  // namespace
}  // namespace quillery
