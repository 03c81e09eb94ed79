// Alternate layers of a .glyphs source, tied to a region of the design space (format 3 axis
// rules, format 2 "[600]" and "]500]" layer names): each region's layers become a glyph of their
// own with the rule that substitutes it where the region holds, as glyphsLib makes them for
// fontmake; the variable font swaps them in "rvrn", the static instances where the region holds,
// and the project and the .glyphs file we write keep them.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/compile/compile.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

constexpr const char* ALTERNATES_SQUARE = "{closed = 1; nodes = ((0,0,l),(400,0,l),(400,400,l),(0,400,l));}";
constexpr const char* ALTERNATES_TRIANGLE = "{closed = 1; nodes = ((0,0,l),(400,0,l),(200,600,l));}";

// Two masters on wght (Regular 400, the default; Bold 800). "a" has an alternate from 600 up in
// both masters; "b", made of "a", has one in Bold alone (Regular's alternate is its own layer);
// "c" has one up to 500 in Regular alone. "a" kerns with "V" by its group and by itself.
std::string alternates_fixture() {
    auto layer = [](const char* id, int width, const std::string& shapes, const std::string& rules = "") {
        if (rules.empty()) return fmt::format("{{layerId = {}; shapes = ({}); width = {};}}", id, shapes, width);
        return fmt::format("{{associatedMasterId = {}; attr = {{axisRules = ({});}}; layerId = \"{}-alt\"; name = alt; shapes = ({}); width = {};}}",
                           id, rules, id, shapes, width);
    };
    const std::string square = ALTERNATES_SQUARE, triangle = ALTERNATES_TRIANGLE;
    const std::string glyphs = fmt::format(
        "{{glyphname = a; kernRight = a; unicode = 97; layers = ({}, {}, {}, {});}},\n"
        "{{glyphname = b; unicode = 98; layers = ({}, {}, {});}},\n"
        "{{glyphname = c; unicode = 99; layers = ({}, {}, {});}},\n"
        "{{glyphname = V; unicode = 86; layers = ({}, {});}},\n",
        layer("R", 500, square), layer("B", 560, square), layer("R", 520, triangle, "{min = 600;}"),
        layer("B", 580, triangle, "{min = 600;}"),
        layer("R", 600, "{ref = a;}"), layer("B", 660, "{ref = a;}"), layer("B", 700, "{pos = (50,0); ref = a;}", "{min = 600;}"),
        layer("R", 500, square), layer("B", 560, square), layer("R", 450, square, "{max = 500;}"),
        layer("R", 500, triangle), layer("B", 560, triangle));
    return fmt::format(
        "{{\n.formatVersion = 3;\naxes = ({{name = Weight; tag = wght;}});\nfamilyName = Alternates;\n"
        "fontMaster = ({{id = R; name = Regular; axesValues = (400);}}, {{id = B; name = Bold; axesValues = (800);}});\n"
        "glyphs = (\n{});\n"
        "instances = ({{name = Regular; axesValues = (400);}}, "
        "{{name = SemiBold; axesValues = (650); weightClass = 600;}}, {{name = Bold; axesValues = (800); weightClass = 700;}});\n"
        "kerningLTR = {{R = {{\"@MMK_L_a\" = {{V = -50;}};}}; B = {{\"@MMK_L_a\" = {{V = -80;}};}};}};\n"
        "unitsPerEm = 1000;\n}}\n",
        glyphs);
}

// The same alternates in format 2: "[600]" and "]500]" in the layer names.
std::string alternates_fixture_v2() {
    auto layer = [](const char* id, int width, const char* name = nullptr) {
        const std::string paths = "paths = ({closed = 1; nodes = (\"0 0 LINE\", \"400 0 LINE\", \"200 600 LINE\");});";
        if (!name) return fmt::format("{{layerId = {}; {} width = {};}}", id, paths, width);
        return fmt::format("{{associatedMasterId = {}; layerId = \"{}-alt\"; name = \"{}\"; {} width = {};}}", id, id, name, paths, width);
    };
    return fmt::format(
        "{{\nfamilyName = Alternates;\nfontMaster = ({{id = R; weightValue = 400;}}, {{id = B; weight = Bold; weightValue = 800;}});\n"
        "glyphs = (\n{{glyphname = a; unicode = 0061; layers = ({}, {}, {}, {});}},\n"
        "{{glyphname = c; unicode = 0063; layers = ({}, {}, {});}});\nunitsPerEm = 1000;\n}}\n",
        layer("R", 500), layer("B", 560), layer("R", 520, "Alt [600]"), layer("B", 580, "Alt [600]"), layer("R", 500),
        layer("B", 560), layer("R", 450, "Alt ]500]"));
}

std::string alternates_rules(const model::Font& f) {
    std::string out;
    for (const auto& r : f.rules)
        for (const auto& [from, to] : r.subs) out += fmt::format("{}{}→{} {} {}..{}", out.empty() ? "" : "; ", from, to, r.axis, r.min, r.max);
    return out;
}

TEST(GlyphsAlternates, RegionsBecomeGlyphsAndRules) {
    for (const auto& [what, text] : {std::pair{"format 3", alternates_fixture()}, {"format 2", alternates_fixture_v2()}}) {
        SCOPED_TRACE(what);
        auto f = glyphs::import_text(text, "Alternates.glyphs");
        ASSERT_TRUE(f) << f.error();
        EXPECT_EQ(f->load_notes.left_count(model::ImportNotes::Left::other_layers), 0u);
        const std::string& regular = f->masters[0].id;
        const std::string& bold = f->masters[1].id;
        const model::Glyph* a = f->glyph("a.BRACKET.600");
        const model::Glyph* c = f->glyph("c.REV_BRACKET.500");
        ASSERT_TRUE(a && c);
        EXPECT_TRUE(a->unicodes.empty());
        EXPECT_EQ(a->layers.at(regular).width, 520);
        EXPECT_EQ(a->layers.at(bold).width, 580);
        // The region's master without a layer of its own draws the glyph's.
        EXPECT_EQ(c->layers.at(regular).width, 450);
        EXPECT_EQ(c->layers.at(bold), f->glyph("c")->layers.at(bold));
        if (std::string_view(what) == "format 2") {
            EXPECT_EQ(alternates_rules(*f), "c→c.REV_BRACKET.500 wght 400..500; a→a.BRACKET.600 wght 600..800");
            continue;
        }
        EXPECT_EQ(alternates_rules(*f),
                  "c→c.REV_BRACKET.500 wght 400..480; a→a.BRACKET.600 wght 560..700; b→b.BRACKET.600 wght 560..700");
        const model::Glyph* b = f->glyph("b.BRACKET.600");
        ASSERT_TRUE(b);
        // Its components name the alternate of the same region; Regular draws b's own layer.
        EXPECT_EQ(b->layers.at(regular).components.at(0).base, "a.BRACKET.600");
        EXPECT_EQ(b->layers.at(regular).width, 600);
        EXPECT_EQ(b->layers.at(bold).components.at(0).base, "a.BRACKET.600");
        EXPECT_EQ(b->layers.at(bold).width, 700);
        EXPECT_EQ(f->glyph("b")->layers.at(bold).components.at(0).base, "a");
        // The alternate kerns as its glyph.
        const auto& group = f->groups.at("public.kern1.a");
        EXPECT_EQ(group, (std::vector<std::string>{"a", "a.BRACKET.600"}));
    }
}

// The project and the .glyphs file we write keep the alternates: read back, they are the same
// glyphs and rules, and the written file holds them as layers of their glyphs.
TEST(GlyphsAlternates, KeptByTheProjectAndTheGlyphsFile) {
    auto f = glyphs::import_text(alternates_fixture(), "Alternates.glyphs");
    ASSERT_TRUE(f) << f.error();
    const std::string written = glyphs::to_text(*f);
    EXPECT_EQ(written.find("glyphname = \"a.BRACKET.600\""), std::string::npos);
    EXPECT_NE(written.find("axisRules"), std::string::npos);
    auto again = glyphs::import_text(written, "Alternates.glyphs");
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->glyphs, f->glyphs);
    EXPECT_EQ(again->rules, f->rules);
    EXPECT_EQ(again->groups, f->groups);
    for (std::size_t m = 0; m < f->masters.size(); ++m) EXPECT_EQ(again->masters[m].kerning, f->masters[m].kerning);

    auto json = project::to_json(*f);
    ASSERT_TRUE(json) << json.error();
    auto reopened = project::from_json(*json);
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_EQ(reopened->glyphs, f->glyphs);
    EXPECT_EQ(reopened->rules, f->rules);
}

bool alternates_peers() { return fs::exists("/usr/bin/fontmake") && fs::exists("/usr/bin/hb-shape"); }

std::string alternates_shape(const fs::path& font, const std::string& text, const std::string& variations = "") {
    std::vector<std::string> argv{"/usr/bin/hb-shape", font.string(), text};
    if (!variations.empty()) argv.push_back("--variations=" + variations);
    auto run = test::run_program(argv, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void alternates_write(const fs::path& path, const compile::Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Google Sans Code Italic ties dzcaron's monospaced drawing to its axis rules on both axes
// (Weight 300 to 800, Monospaced 0.5 to 1): the variable font draws it where Monospaced is 1,
// the proportional one at 0. (glyphsLib 6.0.6 refuses rules on a second axis: no peer here.)
TEST(GlyphsAlternates, RulesOnTwoAxesOfARealFamily) {
    if (!fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape missing";
    auto f = glyphs::import((test::corpus_dir() / "googlesans-code" / "GoogleSansCode-Italic.glyphspackage").string());
    ASSERT_TRUE(f) << f.error().message_in(true);
    ASSERT_EQ(f->rules.size(), 1u);
    const model::Rule& rule = f->rules.front();
    EXPECT_EQ(rule.subs, (std::vector<std::pair<std::string, std::string>>{{"dzcaron", "dzcaron.BRACKET.varAlt01"}}));
    ASSERT_EQ(rule.sets.size(), 1u);
    EXPECT_EQ(rule.sets.front(), (std::vector<model::RuleCondition>{{"wght", 300, 800}, {"MONO", 0.5, 1}}));
    const model::Glyph* alternate = f->glyph("dzcaron.BRACKET.varAlt01");
    ASSERT_TRUE(alternate);
    EXPECT_EQ(alternate->layers.size(), f->masters.size());
    auto variable = compile::compile(*f);
    ASSERT_TRUE(variable) << variable.error();
    const test::TempDir dir;
    alternates_write(dir / "italic.ttf", *variable);
    EXPECT_EQ(alternates_shape(dir / "italic.ttf", "\u01C6", "wght=400,MONO=1"), "[uni01C6.BRACKET.varAlt01=0+1200]");
    EXPECT_EQ(alternates_shape(dir / "italic.ttf", "\u01C6", "wght=400,MONO=0"), "[uni01C6=0+2244]");
}

// The variable font and each static instance shape as fontmake's builds of the source: the
// alternates swapped in where their region holds, kerned as their glyphs.
TEST(GlyphsAlternates, ShapeAsFontmakesBuilds) {
    if (!alternates_peers()) GTEST_SKIP() << "fontmake or hb-shape missing";
    const test::TempDir dir;
    const std::string source = alternates_fixture();
    test::write_file(dir / "Alternates.glyphs", source);
    auto f = glyphs::import_text(source, "Alternates.glyphs");
    ASSERT_TRUE(f) << f.error();
    auto variable = compile::compile(*f);
    ASSERT_TRUE(variable) << variable.error();
    alternates_write(dir / "ours.ttf", *variable);
    for (const char* build : {"variable", "ttf"}) {
        auto run = test::run_program({test::fontmake_program(), "-g", (dir / "Alternates.glyphs").string(), "-o", build, "--output-dir",
                                      (dir / build).string(), "--master-dir", (dir / "master").string(), "--instance-dir",
                                      (dir / "instances").string(), build == std::string_view("ttf") ? "-i" : "--keep-overlaps"});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    fs::path peer;
    for (const auto& e : fs::directory_iterator(dir / "variable")) peer = e.path();
    const std::vector<std::string> texts = {"abc", "aV", "ba"};
    for (const std::string& t : texts)
        for (const char* at : {"wght=400", "wght=450", "wght=500", "wght=550", "wght=600", "wght=650", "wght=800"})
            EXPECT_EQ(alternates_shape(dir / "ours.ttf", t, at), alternates_shape(peer, t, at)) << t << " " << at;
    for (const auto& instance : f->instances) {
        auto ours = compile::compile_instance(*f, instance);
        ASSERT_TRUE(ours) << ours.error();
        const fs::path path = dir / ("ours-" + instance.name + ".ttf");
        alternates_write(path, *ours);
        const fs::path theirs = dir / "ttf" / ("Alternates-" + instance.name + ".ttf");
        ASSERT_TRUE(fs::exists(theirs)) << theirs;
        for (const std::string& t : texts) EXPECT_EQ(alternates_shape(path, t), alternates_shape(theirs, t)) << t << " " << instance.name;
    }
}

}  // namespace
}  // namespace quillery
