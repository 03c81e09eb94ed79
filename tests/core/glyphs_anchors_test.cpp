// The anchors a composite of a .glyphs source takes from its components in the binary: the
// base's, a stacked mark's replacing those it covers, a ligature's numbered by component, each
// through the component's transform, per master, nested composites first; anchors drawn on the
// composite win, and "Propagate Anchors" off leaves the drawn anchors alone. The source keeps
// what is drawn. Marks typed after such composites attach as in fontmake's build of the source.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/align/align.h"
#include "core/compile/compile.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/tables.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Two masters on wght (Light at 300, the default; Bold at 700). Each glyph: name, unicode (0:
// none), then per master its shapes and anchors in the format's own text.
struct GlyphsAnchorsGlyph {
    const char* name;
    std::uint32_t unicode;
    const char* light;
    const char* bold;
};

// A triangle for the simple glyphs.
constexpr const char* TRI = "{closed = 1; nodes = ((0,0,l),(100,0,l),(50,100,l));}";

std::string glyphs_anchors_layer(const char* id, int width, const std::string& body) {
    return fmt::format("{{layerId = {}; width = {}; {}}}", id, width, body);
}

const GlyphsAnchorsGlyph GLYPHS_ANCHORS_GLYPHS[] = {
    {"a", 'a', "anchors = ({name = top; pos = (250,500);}, {name = bottom; pos = (250,0);});",
     "anchors = ({name = top; pos = (270,520);}, {name = bottom; pos = (270,0);});"},
    {"f", 'f', "anchors = ({name = top; pos = (150,700);});", "anchors = ({name = top; pos = (160,700);});"},
    {"i", 'i', "anchors = ({name = top; pos = (100,600);});", "anchors = ({name = top; pos = (110,600);});"},
    {"acutecomb", 0x301, "anchors = ({name = _top; pos = (50,500);}, {name = top; pos = (50,700);});",
     "anchors = ({name = _top; pos = (60,500);}, {name = top; pos = (60,720);});"},
    {"tildecomb", 0x303, "anchors = ({name = _top; pos = (50,500);}, {name = top; pos = (50,650);});",
     "anchors = ({name = _top; pos = (50,500);}, {name = top; pos = (50,660);});"},
    {"dotbelowcomb", 0x323, "anchors = ({name = _bottom; pos = (50,0);}, {name = bottom; pos = (50,-100);});",
     "anchors = ({name = _bottom; pos = (50,0);}, {name = bottom; pos = (50,-110);});"},
    // a with an acute on its top: the acute's top replaces a's.
    {"aacute", 0xE1, "shapes = ({ref = a;}, {pos = (200,0); ref = acutecomb;});",
     "shapes = ({ref = a;}, {pos = (210,20); ref = acutecomb;});"},
    // Two marks stacked: the second's top wins; the dot below is a's bottom replaced.
    {"aacutetilde", 0, "shapes = ({ref = a;}, {pos = (200,0); ref = acutecomb;}, {pos = (200,200); ref = tildecomb;});",
     "shapes = ({ref = a;}, {pos = (210,20); ref = acutecomb;}, {pos = (220,240); ref = tildecomb;});"},
    // A nested composite, moved: its anchors are aacute's, moved with it.
    {"aacute.ss01", 0, "shapes = ({pos = (30,0); ref = aacute;});", "shapes = ({pos = (40,0); ref = aacute;});"},
    // Scaled twice and flipped: the anchors go through the transform.
    {"a.big", 0, "shapes = ({scale = (2,2); ref = a;});", "shapes = ({scale = (2,2); ref = a;});"},
    {"a.flip", 0, "shapes = ({pos = (500,0); scale = (-1,1); ref = a;});", "shapes = ({pos = (540,0); scale = (-1,1); ref = a;});"},
    // A ligature: top numbered by component.
    {"f_i", 0xFB01, "shapes = ({ref = f;}, {pos = (300,0); ref = i;});", "shapes = ({ref = f;}, {pos = (320,0); ref = i;});"},
    // An anchor drawn on the composite wins over the one it would take.
    {"adrawn", 0, "anchors = ({name = top; pos = (10,900);}); shapes = ({ref = a;}, {pos = (200,0); ref = acutecomb;});",
     "anchors = ({name = top; pos = (10,950);}); shapes = ({ref = a;}, {pos = (210,20); ref = acutecomb;});"},
};

std::string glyphs_anchors_fixture(const std::string& font_parameters) {
    std::string glyphs;
    for (const auto& g : GLYPHS_ANCHORS_GLYPHS) {
        const bool composite = std::string(g.light).find("ref =") != std::string::npos;
        const std::string shape = composite ? "" : fmt::format("shapes = ({});", TRI);
        const std::string layers = glyphs_anchors_layer("L", 500, std::string(g.light) + shape) + ",\n" +
                                   glyphs_anchors_layer("B", 540, std::string(g.bold) + shape);
        glyphs += fmt::format("{{glyphname = \"{}\"; {}layers = (\n{});}},\n", g.name,
                              g.unicode ? fmt::format("unicode = {};", g.unicode) : "", layers);
    }
    return fmt::format("{{\n.formatVersion = 3;\naxes = ({{name = Weight; tag = wght;}});\ncustomParameters = ({});\n"
                       "familyName = Anchors;\nfontMaster = ({{id = L; name = Light; axesValues = (300);}},"
                       "{{id = B; name = Bold; axesValues = (700);}});\nglyphs = (\n{});\n"
                       "instances = ({{name = Light; axesValues = (300);}}, {{name = Bold; axesValues = (700); weightClass = 700;}});\n"
                       "unitsPerEm = 1000;\n}}\n",
                       font_parameters, glyphs);
}

constexpr const char* GLYPHS_ANCHORS_OFF = "{name = \"Propagate Anchors\"; value = 0;}";

std::string glyphs_anchors_text(const std::vector<model::Anchor>& anchors) {
    std::string out;
    for (const auto& a : anchors) out += fmt::format("{}{} {} {}", out.empty() ? "" : ", ", a.name, a.x, a.y);
    return out;
}

// Each composite's anchors at each master, as the build gives them.
TEST(GlyphsAnchors, CompositesTakeTheAnchorsOfTheirComponents) {
    struct Case {
        const char* glyph;
        const char* light;
        const char* bold;
        const char* drawn;  // what the source keeps at Light
    };
    const Case cases[] = {
        {"aacute", "bottom 250 0, top 250 700", "bottom 270 0, top 270 740", ""},
        {"aacutetilde", "bottom 250 0, top 250 850", "bottom 270 0, top 270 900", ""},
        {"aacute.ss01", "bottom 280 0, top 280 700", "bottom 310 0, top 310 740", ""},
        {"a.big", "bottom 500 0, top 500 1000", "bottom 540 0, top 540 1040", ""},
        {"a.flip", "bottom 250 0, top 250 500", "bottom 270 0, top 270 520", ""},
        {"f_i", "top_1 150 700, top_2 400 600", "top_1 160 700, top_2 430 600", ""},
        {"adrawn", "top 10 900, bottom 250 0", "top 10 950, bottom 270 0", "top 10 900"},
        // Glyphs that are no composites keep what they draw.
        {"a", "top 250 500, bottom 250 0", "top 270 520, bottom 270 0", "top 250 500, bottom 250 0"},
        {"acutecomb", "_top 50 500, top 50 700", "_top 60 500, top 60 720", "_top 50 500, top 50 700"},
    };
    auto f = glyphs::import_text(glyphs_anchors_fixture(""), "Anchors.glyphs");
    ASSERT_TRUE(f) << f.error();
    EXPECT_EQ(f->info.tables->propagate_anchors, true);
    const auto light = align::propagated_anchors(*f, f->masters[0].id);
    const auto bold = align::propagated_anchors(*f, f->masters[1].id);
    for (const Case& c : cases) {
        const auto index = f->glyph_index(c.glyph);
        ASSERT_TRUE(index) << c.glyph;
        EXPECT_EQ(glyphs_anchors_text(light[*index]), c.light) << c.glyph << " Light";
        EXPECT_EQ(glyphs_anchors_text(bold[*index]), c.bold) << c.glyph << " Bold";
        EXPECT_EQ(glyphs_anchors_text(f->glyphs[*index].layers.at(f->masters[0].id).anchors), c.drawn) << c.glyph << " drawn";
    }
}

// The UFO sources written from the source hold each composite's anchors as the build gives them,
// as a conversion of the source to UFOs writes them, so that any build of those sources attaches
// marks where the source's build does; with "Propagate Anchors" off they hold what is drawn.
TEST(GlyphsAnchors, UfoSourcesHoldTheAnchorsTheBuildGives) {
    struct Case {
        const char* what;
        const char* parameters;
        const char* aacute;  // at Light
        const char* f_i;
    };
    const Case cases[] = {
        {"propagated", "", "bottom 250 0, top 250 700", "top_1 150 700, top_2 400 600"},
        {"Propagate Anchors off", GLYPHS_ANCHORS_OFF, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = glyphs::import_text(glyphs_anchors_fixture(c.parameters), "Anchors.glyphs");
        ASSERT_TRUE(f) << f.error();
        const test::TempDir dir;
        auto designspace = ufo::export_sources(*f, (dir / "ufo").string(), false);
        ASSERT_TRUE(designspace) << designspace.error();
        auto back = open::open_font(*designspace);
        ASSERT_TRUE(back) << back.error();
        for (const auto& [glyph, want] : {std::pair{"aacute", c.aacute}, std::pair{"f_i", c.f_i}}) {
            auto anchors = back->glyph(glyph)->layers.at(back->masters[0].id).anchors;
            std::ranges::sort(anchors, {}, &model::Anchor::name);
            EXPECT_EQ(glyphs_anchors_text(anchors), want) << glyph;
        }
    }
}

// A mark made of marks stands on the one drawn nearest the origin: its attaching anchor is the
// lower mark's, its top the upper mark's.
TEST(GlyphsAnchors, AMarkMadeOfMarksStandsOnTheLowerOne) {
    const std::string text = glyphs_anchors_fixture("");
    std::string extra = fmt::format(
        "{{glyphname = \"acutecomb_tildecomb\"; layers = ({}, {});}},\n",
        glyphs_anchors_layer("L", 100, "shapes = ({pos = (0,200); ref = tildecomb;}, {ref = acutecomb;});"),
        glyphs_anchors_layer("B", 100, "shapes = ({pos = (0,220); ref = tildecomb;}, {ref = acutecomb;});"));
    std::string source = text;
    source.insert(source.find("glyphs = (\n") + 11, extra);
    auto f = glyphs::import_text(source, "Anchors.glyphs");
    ASSERT_TRUE(f) << f.error();
    const auto index = f->glyph_index("acutecomb_tildecomb");
    ASSERT_TRUE(index);
    EXPECT_EQ(glyphs_anchors_text(align::propagated_anchors(*f, f->masters[0].id)[*index]), "_top 50 500, top 50 850");
    EXPECT_EQ(glyphs_anchors_text(align::propagated_anchors(*f, f->masters[1].id)[*index]), "_top 60 500, top 50 880");
}

bool glyphs_anchors_fontmake() {
    return fs::exists("/usr/bin/fontmake") && fs::exists("/usr/bin/hb-shape");
}

std::string glyphs_anchors_shape(const fs::path& font, const std::string& text, const std::string& variations) {
    std::vector<std::string> argv = {"/usr/bin/hb-shape", font.string(), text};
    if (!variations.empty()) argv.push_back("--variations=" + variations);
    auto run = test::run_program(argv, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void glyphs_anchors_write(const fs::path& path, const compile::Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A ligature of several letters drawn as components (the bismillah, U+FDFD, a symbol and a
// ligature): one anchor of each name per letter, numbered in their order; a mark component that
// names the anchor it sits on ("bottom_3") replaces that anchor with its own last one and
// leaves the others; the names of the components are kept by the project and the .glyphs text
// we write. Marks typed after it attach to its last letter, as in fontmake's build.
std::string glyphs_ligature_fixture() {
    const auto glyph = [](const char* name, std::uint32_t unicode, const std::string& body, bool composite = false) {
        return fmt::format("{{glyphname = \"{}\"; {}layers = ({{layerId = L; width = {}; {}{}}});}},\n", name,
                           unicode ? fmt::format("unicode = {};", unicode) : "", composite ? 1200 : 500, body,
                           composite ? "" : fmt::format("shapes = ({});", TRI));
    };
    const auto anchors = [](std::initializer_list<std::tuple<const char*, int, int>> list) {
        std::string out = "anchors = (";
        for (const auto& [n, x, y] : list) out += fmt::format("{{name = {}; pos = ({},{});}},", n, x, y);
        return out + ");";
    };
    std::string glyphs = glyph("beh-ar.init", 0, anchors({{"top", 100, 500}, {"bottom", 100, -100}})) +
                         glyph("lam-ar.medi", 0, anchors({{"top", 300, 800}, {"bottom", 300, -100}})) +
                         glyph("heh-ar.fina", 0, anchors({{"top", 200, 500}, {"bottom", 200, -100}})) +
                         glyph("fatha-ar", 0x64E, anchors({{"_top", 50, 500}, {"top", 50, 700}})) +
                         glyph("kasra-ar", 0x650, anchors({{"_bottom", 50, 0}, {"bottom", 50, -200}})) +
                         glyph("shadda-ar", 0x651, anchors({{"_top", 50, 500}, {"top", 50, 800}})) +
                         glyph("basmalah-ar", 0xFDFD,
                               "shapes = ({ref = \"beh-ar.init\";}, {pos = (400,0); ref = \"lam-ar.medi\";}, "
                               "{pos = (800,0); ref = \"heh-ar.fina\";}, {pos = (60,10); ref = \"fatha-ar\";}, "
                               "{anchor = bottom_3; pos = (900,-50); ref = \"kasra-ar\";}, "
                               "{anchor = top_2; pos = (700,400); ref = \"shadda-ar\";});",
                               true);
    return fmt::format("{{\n.formatVersion = 3;\nfamilyName = Ligature;\nfontMaster = ({{id = L; name = Regular;}});\n"
                       "glyphs = (\n{});\nunitsPerEm = 1000;\n}}\n",
                       glyphs);
}

TEST(GlyphsAnchors, ALigatureOfLettersTakesNumberedAnchorsAndItsMarksNamedPlaces) {
    const std::string source = glyphs_ligature_fixture();
    auto f = glyphs::import_text(source, "Ligature.glyphs");
    ASSERT_TRUE(f) << f.error();
    const auto index = f->glyph_index("basmalah-ar");
    ASSERT_TRUE(index);
    // As glyphsLib's conversion of the source gives them.
    const char* want = "bottom_1 100 -100, bottom_2 700 -100, bottom_3 950 -250, top_1 100 500, top_2 750 1200, top_3 1000 500";
    EXPECT_EQ(glyphs_anchors_text(align::propagated_anchors(*f, f->masters[0].id)[*index]), want);

    const auto named = [](const model::Font& font) {
        std::string out;
        for (const auto& c : font.glyph("basmalah-ar")->layers.begin()->second.components)
            if (!c.anchor.empty()) out += (out.empty() ? "" : ", ") + c.base + " on " + c.anchor;
        return out;
    };
    EXPECT_EQ(named(*f), "kasra-ar on bottom_3, shadda-ar on top_2");
    auto json = project::to_json(*f);
    ASSERT_TRUE(json) << json.error();
    auto reopened = project::from_json(*json);
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_EQ(named(*reopened), named(*f)) << "the project";
    auto rewritten = glyphs::import_text(glyphs::to_text(*f), "Ligature.glyphs");
    ASSERT_TRUE(rewritten) << rewritten.error();
    EXPECT_EQ(named(*rewritten), named(*f)) << ".glyphs written and read";
    EXPECT_EQ(glyphs_anchors_text(align::propagated_anchors(*rewritten, rewritten->masters[0].id)[*rewritten->glyph_index("basmalah-ar")]),
              want);

    if (!glyphs_anchors_fontmake()) GTEST_SKIP() << "fontmake or hb-shape missing";
    const test::TempDir dir;
    test::write_file(dir / "Ligature.glyphs", source);
    auto ours = compile::compile(*f);
    ASSERT_TRUE(ours) << ours.error();
    glyphs_anchors_write(dir / "ours.ttf", *ours);
    auto run = test::run_program({test::fontmake_program(), "-g", (dir / "Ligature.glyphs").string(), "-o", "ttf", "--output-path",
                                  (dir / "peer.ttf").string(), "--master-dir", (dir / "master").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    struct Case {
        const char* text;
        const char* shaped;  // as fontmake's build shapes it
    };
    const Case cases[] = {
        {"\uFDFD\u064E", "[uni064E=0@950,0+0|uniFDFD=0+1200]"},          // on the last letter's top
        {"\uFDFD\u0650", "[uni0650=0@900,-250+0|uniFDFD=0+1200]"},       // on the kasra it holds
        {"\uFDFD\u0651\u064E", "[uni064E=0@950,300+0|uni0651=0@950,0+0|uniFDFD=0+1200]"},
    };
    // fontmake names the ligature from its glyph name, which its data does not know; we from its
    // character, as the family's own data names it.
    const auto peer_shape = [&](const char* text) {
        std::string out = glyphs_anchors_shape(dir / "peer.ttf", text, "");
        if (auto at = out.find("basmalahar"); at != std::string::npos) out.replace(at, 10, "uniFDFD");
        return out;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glyphs_anchors_shape(dir / "ours.ttf", c.text, ""), c.shaped) << c.text;
        EXPECT_EQ(peer_shape(c.text), c.shaped) << c.text;
    }
}

// A mark typed after a composite attaches to the anchor the composite takes, at both masters, in
// the variable font, a static instance and the font of the saved project, as in fontmake's build;
// with "Propagate Anchors" off it attaches to nothing, in both builds, and the setting survives
// the project and the .glyphs file we write.
TEST(GlyphsAnchors, MarksAfterCompositesShapeAsFontmakesBuild) {
    if (!glyphs_anchors_fontmake()) GTEST_SKIP() << "fontmake or hb-shape missing";
    struct Case {
        const char* what;
        const char* parameters;
        // hb-shape of "á̃" (aacute, tildecomb) at Light and Bold.
        const char* light;
        const char* bold;
    };
    const Case cases[] = {
        {"a .glyphs source", "", "[aacute=0+500|tildecomb=0@-300,200+0]", "[aacute=0+540|tildecomb=0@-320,240+0]"},
        {"propagation off", GLYPHS_ANCHORS_OFF, "[aacute=0+500|tildecomb=0+0]", "[aacute=0+540|tildecomb=0+0]"},
    };
    const std::vector<std::string> texts = {"\u00E1\u0303", "a\u0301\u0303", "\uFB01\u0301", "\u00E1\u0323"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir dir;
        const std::string source = glyphs_anchors_fixture(c.parameters);
        test::write_file(dir / "Anchors.glyphs", source);
        auto f = glyphs::import_text(source, "Anchors.glyphs");
        ASSERT_TRUE(f) << f.error();
        EXPECT_EQ(f->info.tables->propagate_anchors, std::string_view(c.parameters).empty());
        auto variable = compile::compile(*f);
        ASSERT_TRUE(variable) << variable.error();
        glyphs_anchors_write(dir / "ours.ttf", *variable);
        EXPECT_EQ(glyphs_anchors_shape(dir / "ours.ttf", texts[0], "wght=300"), c.light);
        EXPECT_EQ(glyphs_anchors_shape(dir / "ours.ttf", texts[0], "wght=700"), c.bold);

        auto bold = compile::compile_instance(*f, f->instances.back());
        ASSERT_TRUE(bold) << bold.error();
        glyphs_anchors_write(dir / "bold.ttf", *bold);
        EXPECT_EQ(glyphs_anchors_shape(dir / "bold.ttf", texts[0], "wght=700"), c.bold) << "static Bold";

        auto json = project::to_json(*f);
        ASSERT_TRUE(json) << json.error();
        auto reopened = project::from_json(*json);
        ASSERT_TRUE(reopened) << reopened.error();
        EXPECT_EQ(reopened->info.tables->propagate_anchors, f->info.tables->propagate_anchors);
        auto rewritten = glyphs::import_text(glyphs::to_text(*f), "Anchors.glyphs");
        ASSERT_TRUE(rewritten) << rewritten.error();
        EXPECT_EQ(rewritten->info.tables->propagate_anchors, f->info.tables->propagate_anchors) << ".glyphs written and read";
        auto again = compile::compile(*reopened);
        ASSERT_TRUE(again) << again.error();
        glyphs_anchors_write(dir / "reopened.ttf", *again);
        EXPECT_EQ(glyphs_anchors_shape(dir / "reopened.ttf", texts[0], "wght=700"), c.bold) << "the reopened project";

        auto run = test::run_program({test::fontmake_program(), "-g", (dir / "Anchors.glyphs").string(), "-o", "variable",
                                      "--output-path", (dir / "peer.ttf").string(), "--master-dir", (dir / "master").string()});
        ASSERT_EQ(run.status, 0) << run.err;
        for (const std::string& t : texts)
            for (const char* at : {"wght=300", "wght=700"})
                EXPECT_EQ(glyphs_anchors_shape(dir / "ours.ttf", t, at), glyphs_anchors_shape(dir / "peer.ttf", t, at)) << t << " " << at;
    }
}

}  // namespace
}  // namespace quillery
