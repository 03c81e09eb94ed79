// The glyph classes of GDEF and the mark classes of mark attachment follow each glyph's category:
// the category and subcategory a .glyphs source states, else the glyph data's (only non-spacing
// and spacing combining marks are marks, ligatures are ligatures when they take anchors, the
// others are bases when they take anchors); a UFO's public.openTypeCategories, else the classes
// its anchors make. Each fixture is checked against a table, shaped, carried through the project
// file and both source exports, and built by fontmake to the same classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/compile/compile.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

bool glyph_classes_fontmake() {
    return fs::exists("/usr/bin/fontmake") && test::run_program({"/usr/bin/python3", "-c", "import fontmake, ufo2ft"}).status == 0;
}

void glyph_classes_write(const fs::path& path, const compile::Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// GDEF's class of each glyph ("none" without one), and "markClass" for each glyph a mark lookup
// attaches as a mark (tests/support/glyph_classes.py).
std::map<std::string, std::string> glyph_classes_read(const fs::path& font) {
    auto run = test::run_program({"/usr/bin/python3", std::string(QUILLERY_SOURCE_DIR) + "/tests/support/glyph_classes.py", font.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> out;
    std::istringstream lines(run.out);
    for (std::string a, b; lines >> a >> b;) {
        if (a == "markClass") out[b] += " markClass";
        else out[a] = b + out[a];
    }
    return out;
}

std::string glyph_classes_shape(const fs::path& font, const std::string& text) {
    auto run = test::run_program({"/usr/bin/hb-shape", font.string(), text}, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

struct ClassCase {
    const char* glyph;
    const char* construct;
    const char* expected;  // GDEF's class, then " markClass" when a mark lookup attaches it
};

// One glyph per construct. Every glyph is a box 500 wide; anchors at the top.
const ClassCase GLYPHS_CASES[] = {
    {"A", "a letter with an attaching anchor", "base"},
    {"Aacute", "a composite, with the anchors of its components", "base"},
    {"acutecomb", "a non-spacing mark by the glyph data", "mark markClass"},
    {"dotaccentcomb", "a non-spacing mark without anchors", "mark"},
    {"uni0303", "a mark known by its name alone", "mark markClass"},
    {"Ograve", "a letter with a stray _top", "base"},
    {"tonos", "a spacing accent", "none"},
    {"dieresistonos", "a spacing accent with an anchor of its own", "base"},
    {"uni02BB", "a spacing modifier letter", "none"},
    {"uni02C9", "a spacing modifier letter with an anchor of its own", "base"},
    {"gravecomb", "a mark whose stated category is Letter", "none"},
    {"star.mark", "a stated Mark / Spacing Combining", "mark markClass"},
    {"B", "a letter whose stated subcategory is Nonspacing", "base"},
    {"D", "a letter stated Mark / Nonspacing", "mark markClass"},
    {"f_f", "a ligature by the glyph data, with numbered anchors", "ligature"},
    {"f_i", "a ligature without anchors", "none"},
    {"IJ", "a letter of two parts that the data calls a letter", "base"},
    {"vavvav-hb", "a ligature by the data, stated Letter / Other", "base"},
    {"yodyod-hb", "a ligature by the data", "ligature"},
};

// The binaries keep the glyphs' own names, by which the classes are read.
const char* const GLYPHS_SOURCE_HEAD = R"({
.formatVersion = 3;
customParameters = ({name = "Don't use Production Names";value = 1;});
familyName = "Classes";
fontMaster = ({id = m1;metricValues = ({pos = 800;},{pos = 700;},{pos = 500;},{},{pos = -200;});name = Regular;});
glyphs = (
)";

std::string glyphs_glyph(const std::string& name, std::optional<std::uint32_t> code, const std::string& anchors,
                         const std::string& stated_category = "", const std::string& stated_sub = "", const std::string& shapes = "") {
    std::string out = "{\n";
    if (!stated_category.empty()) out += "category = \"" + stated_category + "\";\n";
    out += "glyphname = \"" + name + "\";\nlayers = ({layerId = m1;";
    if (!anchors.empty()) out += "anchors = (" + anchors + ");";
    out += "shapes = (" + (shapes.empty() ? std::string("{closed = 1;nodes = ((50,0,l),(450,0,l),(450,500,l),(50,500,l));}") : shapes) +
           ");width = 500;});\n";
    if (!stated_sub.empty()) out += "subCategory = \"" + stated_sub + "\";\n";
    if (code) out += "unicode = " + std::to_string(*code) + ";\n";
    return out + "}";
}

std::string glyphs_classes_source() {
    const std::string top = "{name = top;pos = (250,700);}", mark = "{name = _top;pos = (100,500);}";
    const std::string mark_top = mark + ",{name = top;pos = (100,700);}";
    const std::string parts = "{name = top_1;pos = (100,700);},{name = top_2;pos = (300,700);}";
    const std::string glyphs[] = {
        glyphs_glyph("A", 65, top),
        glyphs_glyph("Aacute", 193, "", "", "", "{ref = A;},{pos = (150,200);ref = acutecomb;}"),
        glyphs_glyph("acutecomb", 0x301, mark_top),
        glyphs_glyph("dotaccentcomb", 0x307, ""),
        glyphs_glyph("uni0303", std::nullopt, mark),
        glyphs_glyph("Ograve", 0xD2, "{name = top;pos = (250,900);}," + mark),
        glyphs_glyph("tonos", 0x384, mark),
        glyphs_glyph("dieresistonos", 0x385, mark_top),
        glyphs_glyph("uni02BB", 0x2BB, mark),
        glyphs_glyph("uni02C9", 0x2C9, mark_top),
        glyphs_glyph("gravecomb", 0x300, mark, "Letter"),
        glyphs_glyph("star.mark", std::nullopt, mark, "Mark", "Spacing Combining"),
        glyphs_glyph("B", 66, top + "," + mark, "", "Nonspacing"),
        glyphs_glyph("D", 68, mark, "Mark", "Nonspacing"),
        glyphs_glyph("f_f", 0xFB00, parts),
        glyphs_glyph("f_i", std::nullopt, ""),
        glyphs_glyph("IJ", 0x132, parts),
        glyphs_glyph("vavvav-hb", 0x5F0, parts, "Letter", "Other"),
        glyphs_glyph("yodyod-hb", 0x5F1, parts),
    };
    std::string out = GLYPHS_SOURCE_HEAD;
    for (std::size_t i = 0; i < std::size(glyphs); ++i) out += glyphs[i] + (i + 1 < std::size(glyphs) ? ",\n" : "\n");
    return out + R"();
metrics = ({type = ascender;},{type = "cap height";},{type = "x-height";},{type = baseline;},{type = descender;});
unitsPerEm = 1000;
versionMajor = 1;
versionMinor = 0;
})";
}

// Texts whose shaping shows a class: a mark after a letter with a stray _top attaches to it as to
// a base and the letter keeps its advance; spacing accents and modifier letters keep theirs and
// take no mark; a mark attaches to a ligature's last part.
const char* const SHAPED_TEXTS[] = {"\u00D2\u0301", "A\u0384", "A\u02BB\u0301", "\uFB00\u0301", "\u0132\u0301", "\u05F0\u0301",
                                    "\u05F1\u0301", "\u00C1\u0301"};

void expect_classes(const fs::path& font, const ClassCase* begin, const ClassCase* end, const std::string& road) {
    const auto classes = glyph_classes_read(font);
    for (const ClassCase* c = begin; c != end; ++c) {
        auto it = classes.find(c->glyph);
        EXPECT_EQ(it == classes.end() ? "missing" : it->second, c->expected) << road << ": " << c->glyph << ", " << c->construct;
    }
}

TEST(CompileGlyphClasses, GlyphsCategoriesMakeTheClasses) {
    test::TempDir dir;
    test::write_file(dir / "Classes.glyphs", glyphs_classes_source());
    auto font = open::open_font(dir / "Classes.glyphs");
    ASSERT_TRUE(font) << font.error();
    ASSERT_NE(font->glyph("star.mark"), nullptr);
    EXPECT_EQ(font->glyph("star.mark")->stated, (model::StatedCategory{"Mark", "Spacing Combining", ""}));
    EXPECT_EQ(font->glyph("B")->stated, (model::StatedCategory{"", "Nonspacing", ""}));
    EXPECT_TRUE(font->glyph("A")->stated.empty());

    auto built = [&](const model::Font& f, const std::string& road) {
        auto bytes = compile::compile(f);
        EXPECT_TRUE(bytes) << road << ": " << bytes.error();
        const fs::path path = dir / (road + ".ttf");
        if (bytes) glyph_classes_write(path, *bytes);
        return path;
    };
    const fs::path ours = built(*font, "glyphs");
    expect_classes(ours, std::begin(GLYPHS_CASES), std::end(GLYPHS_CASES), "glyphs");
    // The spacing glyphs keep their advance: a mark does not swallow it.
    EXPECT_EQ(glyph_classes_shape(ours, "A\u0384"), "[A=0+500|tonos=1+500]");
    EXPECT_EQ(glyph_classes_shape(ours, "A\u02BB"), "[A=0+500|uni02BB=1+500]");
    EXPECT_EQ(glyph_classes_shape(ours, "\u00D2\u0301"), "[Ograve=0+500|acutecomb=0@-350,400+0]");

    // The stated categories are kept by the project file, the .glyphs export and the UFO export.
    auto saved = project::to_json(*font);
    ASSERT_TRUE(saved) << saved.error();
    auto reopened = project::from_json(*saved);
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_EQ(reopened->glyph("star.mark")->stated, font->glyph("star.mark")->stated);
    expect_classes(built(*reopened, "project"), std::begin(GLYPHS_CASES), std::end(GLYPHS_CASES), "project");
    test::write_file(dir / "again.glyphs", glyphs::to_text(*font));
    auto again = open::open_font(dir / "again.glyphs");
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->glyph("gravecomb")->stated, font->glyph("gravecomb")->stated);
    expect_classes(built(*again, "again"), std::begin(GLYPHS_CASES), std::end(GLYPHS_CASES), ".glyphs export");
    auto ufo_path = ufo::export_sources(*font, (dir / "ufo").string(), false);
    ASSERT_TRUE(ufo_path) << ufo_path.error();
    auto from_ufo = open::open_font(*ufo_path);
    ASSERT_TRUE(from_ufo) << from_ufo.error();
    EXPECT_EQ(from_ufo->glyph("D")->stated.category, "Mark");
    expect_classes(built(*from_ufo, "from-ufo"), std::begin(GLYPHS_CASES), std::end(GLYPHS_CASES), "UFO export");

    // fontmake builds the source, and our exported UFO, to the same classes and shaping.
    if (!glyph_classes_fontmake()) return;
    const fs::path peer = dir / "peer.ttf", peer_ufo = dir / "peer-ufo.ttf";
    auto run = test::run_program({test::fontmake_program(), "-g", (dir / "Classes.glyphs").string(), "-o", "ttf", "--no-production-names",
                                  "--output-path", peer.string(), "--master-dir", (dir / "master_ufo").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    expect_classes(peer, std::begin(GLYPHS_CASES), std::end(GLYPHS_CASES), "fontmake");
    run = test::run_program({test::fontmake_program(), "-u", *ufo_path, "-o", "ttf", "--no-production-names", "--output-path", peer_ufo.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    expect_classes(peer_ufo, std::begin(GLYPHS_CASES), std::end(GLYPHS_CASES), "fontmake on the UFO export");
    for (const char* text : SHAPED_TEXTS) EXPECT_EQ(glyph_classes_shape(ours, text), glyph_classes_shape(peer, text)) << text;
}

// Glyph classes the font's own code states are GDEF's, in place of those of the categories.
TEST(CompileGlyphClasses, TheFontsOwnGlyphClassesWin) {
    test::TempDir dir;
    test::write_file(dir / "Classes.glyphs", glyphs_classes_source());
    auto font = open::open_font(dir / "Classes.glyphs");
    ASSERT_TRUE(font) << font.error();
    font->features = "table GDEF {\n    GlyphClassDef [A], , [acutecomb], ;\n} GDEF;\n";
    auto bytes = compile::compile(*font);
    ASSERT_TRUE(bytes) << bytes.error();
    glyph_classes_write(dir / "own.ttf", *bytes);
    const ClassCase own[] = {{"A", "stated base", "base"},
                             {"acutecomb", "stated mark", "mark markClass"},
                             {"Ograve", "left out of the font's classes", "none"},
                             {"f_f", "left out of the font's classes", "none"}};
    expect_classes(dir / "own.ttf", std::begin(own), std::end(own), "the font's own classes");
}

// A UFO: with public.openTypeCategories the classes are those it states (a glyph it leaves out
// has none, and takes no mark even with an anchor); without, a glyph with an answered `_X`
// anchor is a mark, a glyph with `X_n` anchors a ligature, one with `X` a base.
struct UfoCase {
    const char* glyph;
    std::uint32_t code;
    std::vector<std::pair<const char*, std::pair<int, int>>> anchors;
    const char* category;  // in public.openTypeCategories, none when null
    const char* stated;    // the class with the categories
    const char* inferred;  // the class without
    // The class of the .glyphs export, with and without. With, a category states what the glyph
    // data would class otherwise, but a component and a glyph without an attaching anchor that
    // is neither mark nor ligature have no class there, and a glyph of no class that takes
    // anchors is a base; without, the .glyphs export states nothing and the glyph data classes.
    const char* exported_stated;
    const char* exported_inferred;
};

const std::vector<UfoCase>& ufo_cases() {
    static const std::vector<UfoCase> cases = {
        {"A", 0x41, {{"top", {250, 700}}}, "base", "base", "base", "base", "base"},
        {"acutecomb", 0x301, {{"_top", {100, 500}}, {"top", {100, 700}}}, "mark", "mark markClass", "mark markClass", "mark markClass",
         "mark markClass"},
        {"gravecomb", 0x300, {}, "mark", "mark", "none", "mark", "mark"},
        {"tonos", 0x384, {{"_top", {100, 500}}}, "base", "base", "mark markClass", "none", "none"},
        {"Ograve", 0xD2, {{"top", {250, 900}}, {"_top", {250, 700}}}, "base", "base", "mark markClass", "base", "base"},
        {"f_f", 0xFB00, {{"top_1", {100, 700}}, {"top_2", {300, 700}}}, "ligature", "ligature", "ligature", "ligature", "ligature"},
        {"uni02BB", 0x2BB, {{"_top", {100, 500}}}, "unassigned", "none", "mark markClass", "none", "none"},
        {"E", 0x45, {{"_top", {100, 500}}}, "component", "component", "mark markClass", "none", "none"},
        {"X", 0x58, {{"top", {250, 700}}}, nullptr, "none", "base", "base", "base"},
        {"cedillacomb", 0x327, {{"_bottom", {100, 0}}}, "mark", "mark markClass", "mark markClass", "mark markClass",
         "mark markClass"},
        // A letter with both a base's anchor and a ligature's: without categories it takes marks
        // both ways.
        {"Y", 0x59, {{"bottom", {250, 0}}, {"top_1", {100, 700}}, {"top_2", {300, 700}}}, "base", "base", "ligature", "base", "base"},
    };
    return cases;
}

void write_ufo_fixture(const fs::path& path, bool with_categories) {
    ufo::UfoFont font;
    font.info.set("familyName", ufo::Plist::string("Classes UFO"));
    font.info.set("styleName", ufo::Plist::string("Regular"));
    font.info.set("unitsPerEm", ufo::Plist::integer(1000));
    font.info.set("ascender", ufo::Plist::integer(800));
    font.info.set("descender", ufo::Plist::integer(-200));
    ufo::Plist categories = ufo::Plist::dictionary();
    ufo::UfoLayer layer;
    layer.name = "public.default";
    for (const UfoCase& c : ufo_cases()) {
        ufo::UfoGlyph g;
        g.name = c.glyph;
        g.width = 500;
        g.unicodes = {c.code};
        ufo::UfoContour box;
        for (auto [x, y] : {std::pair{50.0, 0.0}, {450.0, 0.0}, {450.0, 500.0}, {50.0, 500.0}}) box.points.push_back({x, y, ufo::PointType::line});
        g.contours.push_back(box);
        for (const auto& [name, at] : c.anchors) g.anchors.push_back({std::string(name), static_cast<double>(at.first), static_cast<double>(at.second)});
        layer.glyphs.push_back(std::move(g));
        if (c.category) categories.set(c.glyph, ufo::Plist::string(c.category));
    }
    std::sort(layer.glyphs.begin(), layer.glyphs.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    font.layers.push_back(std::move(layer));
    if (with_categories) font.lib.set(std::string(ufo::OPENTYPE_CATEGORIES_KEY), categories);
    auto written = ufo::write_ufo(font, path.string());
    ASSERT_TRUE(written) << written.error();
}

TEST(CompileGlyphClasses, UfoCategoriesOrAnchorsMakeTheClasses) {
    const bool peer = glyph_classes_fontmake();
    for (const bool with_categories : {true, false}) {
        SCOPED_TRACE(with_categories ? "with public.openTypeCategories" : "without public.openTypeCategories");
        test::TempDir dir;
        write_ufo_fixture(dir / "Classes.ufo", with_categories);
        auto font = open::open_font(dir / "Classes.ufo");
        ASSERT_TRUE(font) << font.error();
        std::vector<ClassCase> expected;
        for (const UfoCase& c : ufo_cases()) expected.push_back({c.glyph, "", with_categories ? c.stated : c.inferred});
        auto check = [&](const model::Font& f, const std::string& road) {
            auto bytes = compile::compile(f);
            ASSERT_TRUE(bytes) << road << ": " << bytes.error();
            glyph_classes_write(dir / (road + ".ttf"), *bytes);
            expect_classes(dir / (road + ".ttf"), expected.data(), expected.data() + expected.size(), road);
        };
        check(*font, "ufo");
        auto saved = project::to_json(*font);
        ASSERT_TRUE(saved) << saved.error();
        auto reopened = project::from_json(*saved);
        ASSERT_TRUE(reopened) << reopened.error();
        check(*reopened, "project");
        test::write_file(dir / "again.glyphs", glyphs::to_text(*font));
        auto again = open::open_font(dir / "again.glyphs");
        ASSERT_TRUE(again) << again.error();
        std::vector<ClassCase> in_glyphs;
        for (const UfoCase& c : ufo_cases()) in_glyphs.push_back({c.glyph, "", with_categories ? c.exported_stated : c.exported_inferred});
        {
            auto bytes = compile::compile(*again);
            ASSERT_TRUE(bytes) << bytes.error();
            glyph_classes_write(dir / "again.ttf", *bytes);
            expect_classes(dir / "again.ttf", in_glyphs.data(), in_glyphs.data() + in_glyphs.size(), ".glyphs export");
        }
        auto exported = ufo::export_sources(*font, (dir / "export").string(), false);
        ASSERT_TRUE(exported) << exported.error();
        auto from_export = open::open_font(*exported);
        ASSERT_TRUE(from_export) << from_export.error();
        check(*from_export, "export");
        if (!peer) continue;
        const fs::path ours = dir / "ufo.ttf";
        for (const auto& [source, out] : {std::pair{(dir / "Classes.ufo").string(), dir / "peer.ttf"}, std::pair{*exported, dir / "peer-export.ttf"}}) {
            auto run = test::run_program({test::fontmake_program(), "-u", source, "-o", "ttf", "--no-production-names", "--output-path", out.string()});
            ASSERT_EQ(run.status, 0) << run.err;
            expect_classes(out, expected.data(), expected.data() + expected.size(), "fontmake on " + source);
            for (const char* text : {"Y\u0327", "Y\u0301", "A\u0384", "X\u0301", "\u00D2\u0301", "\uFB00\u0301"})
                EXPECT_EQ(glyph_classes_shape(ours, text), glyph_classes_shape(out, text)) << text << " against fontmake on " << source;
        }
    }
}

}  // namespace
}  // namespace quillery
