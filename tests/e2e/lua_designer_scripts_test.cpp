// Scripts a designer would write, run by `quillery --lua` on Mulish into a project file,
// reopened, and checked by peers: the sources exported by `quillery --batch` read back by
// fontTools, the fonts the scripts export sanitized, shaped by hb-shape and dumped by ttx.
#include <gtest/gtest.h>

#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "lua_designer_scripts.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

const fs::path lua_designer_scripts_mulish = test::corpus_dir() / "mulish" / "Mulish.glyphs";

struct Exported {
    model::Font font;          // the project the script wrote, reopened
    fs::path designspace;      // its sources, exported
};

std::vector<std::string> env_of(const test::TempDir& dir) {
    return {"LANG=en_US.UTF-8", "LC_ALL", "XDG_CONFIG_HOME=" + (dir / "config").string()};
}

fs::path export_sources(const test::TempDir& dir, const fs::path& font, const std::string& folder) {
    fs::create_directories(dir / folder);
    test::write_file(dir / "export.txt", "export sources\n");
    auto r = test::run_program({test::quillery_exe(), "--batch", font.string(), (dir / "export.txt").string(),
                                (dir / folder).string()},
                               env_of(dir));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const auto& e : fs::recursive_directory_iterator(dir / folder))
        if (e.path().extension() == ".designspace") return e.path();
    ADD_FAILURE() << "no designspace in " << (dir / folder) << "\n" << r.out;
    return {};
}

struct LuaDesignerScriptsRan {
    model::Font font;    // the project the script wrote, reopened
    std::string output;  // what it printed
};

std::optional<LuaDesignerScriptsRan> run_lua(const test::TempDir& dir, const std::string& script, const fs::path& source) {
    test::write_file(dir / "s.lua", script);
    const fs::path out = dir / "out.quillery";
    auto r = test::run_program({test::quillery_exe(), "--lua", (dir / "s.lua").string(), source.string(), out.string()},
                               env_of(dir));
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.status != 0) return std::nullopt;
    auto font = open::open_font(out);
    EXPECT_TRUE(font.has_value()) << font.error();
    if (!font) return std::nullopt;
    return LuaDesignerScriptsRan{std::move(*font), r.out};
}

std::optional<Exported> run_script(const test::TempDir& dir, const std::string& script) {
    auto ran = run_lua(dir, script, lua_designer_scripts_mulish);
    if (!ran) return std::nullopt;
    return Exported{std::move(ran->font), export_sources(dir, dir / "out.quillery", "exported")};
}

// A Python check over the exported sources; prints "ok" or what went wrong.
void check_with_fonttools(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c",
                                     "import sys, os, ufoLib2\n"
                                     "from fontTools.designspaceLib import DesignSpaceDocument\n"
                                     "from fontTools.pens.boundsPen import BoundsPen\n"
                                     "def ufos(path):\n"
                                     "    doc = DesignSpaceDocument.fromfile(path)\n"
                                     "    return [ufoLib2.Font.open(os.path.join(os.path.dirname(path), s.filename))\n"
                                     "            for s in doc.sources if not s.layerName]\n" +
                                         program};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = test::run_program(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n") << r.err;
}

bool have_peers() {
    return fs::exists(lua_designer_scripts_mulish) &&
           test::run_program({"/usr/bin/python3", "-c", "import ufoLib2, fontTools.pens.boundsPen"}).status == 0;
}

TEST(LuaDesignerScripts, RenameEveryGlyphWithASuffix) {
    if (!have_peers()) GTEST_SKIP() << "Mulish or fontTools/ufoLib2 missing";
    test::TempDir dir;
    auto done = run_script(dir, designer::rename_with_suffix());
    ASSERT_TRUE(done);
    for (const auto& glyph : done->font.glyphs) {
        if (glyph.name == ".notdef") continue;
        EXPECT_TRUE(glyph.name.ends_with(".alt1")) << glyph.name;
        for (const auto& [key, layer] : glyph.layers)
            for (const auto& c : layer.components) EXPECT_TRUE(c.base.ends_with(".alt1")) << glyph.name << " " << c.base;
    }
    const fs::path original = export_sources(dir, lua_designer_scripts_mulish, "original");
    check_with_fonttools(R"(
old, new = ufos(sys.argv[1]), ufos(sys.argv[2])
assert len(old) == len(new) > 0
for a, b in zip(old, new):
    for g in a:
        name = g.name if g.name == '.notdef' else g.name + '.alt1'
        assert name in b, name
        assert list(b[name].unicodes) == list(g.unicodes), name
        assert [c.baseGlyph for c in b[name].components] == [c.baseGlyph + '.alt1' for c in g.components], name
print('ok')
)",
                         {original.string(), done->designspace.string()});
}

TEST(LuaDesignerScripts, SidebearingsFromATable) {
    if (!have_peers()) GTEST_SKIP() << "Mulish or fontTools/ufoLib2 missing";
    test::TempDir dir;
    auto done = run_script(dir, designer::sidebearings_from_a_table());
    ASSERT_TRUE(done);
    check_with_fonttools(R"(
table = {'H': (62, 62), 'O': (41, 43), 'n': (55, 48), 'o': (39, 39), 'l': (60, 60)}
fonts = ufos(sys.argv[1])
assert len(fonts) > 1
for f in fonts:
    for name, (left, right) in table.items():
        pen = BoundsPen(f)
        f[name].draw(pen)
        x0, y0, x1, y1 = pen.bounds
        assert abs(x0 - left) <= 0.5, (name, x0)
        assert abs(f[name].width - x1 - right) <= 0.5, (name, f[name].width - x1)
print('ok')
)",
                         {done->designspace.string()});
}

TEST(LuaDesignerScripts, AccentedGlyphsSitOnTheirAnchors) {
    if (!have_peers()) GTEST_SKIP() << "Mulish or fontTools/ufoLib2 missing";
    test::TempDir dir;
    auto done = run_script(dir, designer::accents_on_anchors());
    ASSERT_TRUE(done);
    check_with_fonttools(R"(
fonts = ufos(sys.argv[1])
for f in fonts:
    for base in ['a', 'e', 'o', 'u', 'n']:
        g = f[base + 'acute.alt']
        assert [c.baseGlyph for c in g.components] == [base, 'acutecomb']
        top = [a for a in f[base].anchors if a.name == 'top'][0]
        mark = [a for a in f['acutecomb'].anchors if a.name == '_top'][0]
        dx, dy = g.components[1].transformation[4:6]
        assert abs(dx - (top.x - mark.x)) <= 0.5 and abs(dy - (top.y - mark.y)) <= 0.5, (base, dx, dy, top.x, top.y)
        assert g.width == f[base].width
print('ok')
)",
                         {done->designspace.string()});
}

TEST(LuaDesignerScripts, RingAndIconGlyphs) {
    if (!have_peers()) GTEST_SKIP() << "Mulish or fontTools/ufoLib2 missing";
    const fs::path icon = "/usr/share/icons/Adwaita/scalable/places/user-home-symbolic.svg";
    if (!fs::exists(icon)) GTEST_SKIP() << "adwaita-icon-theme is missing";
    test::TempDir dir;
    auto done = run_script(dir, designer::ring_and_icon(icon));
    ASSERT_TRUE(done);
    const model::Glyph* ring = done->font.glyph("roundel");
    const model::Glyph* house = done->font.glyph("house");
    ASSERT_TRUE(ring && house);
    for (const auto& master : done->font.masters) {
        EXPECT_EQ(ring->layers.at(master.id).contours.size(), 2u);
        EXPECT_FALSE(house->layers.at(master.id).contours.empty());
    }
    check_with_fonttools(R"(
for f in ufos(sys.argv[1]):
    assert len(f['roundel'].contours) == 2
    pen = BoundsPen(f)
    f['house'].draw(pen)
    x0, y0, x1, y1 = pen.bounds
    assert abs(x0) <= 1 and abs(y0) <= 1 and abs(y1 - f.info.capHeight) <= 1, pen.bounds
print('ok')
)",
                         {done->designspace.string()});
}

const fs::path hb_shape = "/usr/bin/hb-shape";
const fs::path ots_sanitize = "/usr/bin/ots-sanitize";

bool have_shaping_peers() {
    return fs::exists(hb_shape) && fs::exists(ots_sanitize) &&
           test::run_program({"/usr/bin/python3", "-c", "import fontTools.ttLib"}).status == 0;
}

void lua_designer_scripts_expect_sane(const fs::path& font) {
    const auto r = test::run_program({ots_sanitize.string(), font.string()});
    EXPECT_EQ(r.status, 0) << font << "\n" << r.out << r.err;
}

// hb-shape's glyph names and advances, without clusters.
std::string shape(const fs::path& font, const std::string& text, const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {hb_shape.string(), "--no-clusters"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(font.string());
    argv.push_back(text);
    const auto r = test::run_program(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

long width_of(const model::Font& font, const std::string& glyph, const std::string& master) {
    const model::Glyph* g = font.glyph(glyph);
    if (!g || !g->layers.contains(master)) return -1;
    return std::lround(g->layers.at(master).width);
}

TEST(LuaDesignerScripts, SmallCapitalsShapeUnderSmcp) {
    if (!fs::exists(lua_designer_scripts_mulish) || !have_shaping_peers()) GTEST_SKIP() << "Mulish, hb-shape, ots-sanitize or fontTools missing";
    test::TempDir dir;
    const fs::path ttf = dir / "smcp.ttf";
    auto done = run_lua(dir, designer::small_caps(ttf), lua_designer_scripts_mulish);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->output, "26\ttrue\n");
    const model::Glyph* asc = done->font.glyph("a.sc");
    ASSERT_TRUE(asc);
    for (const auto& m : done->font.masters) {
        const auto& components = asc->layers.at(m.id).components;
        ASSERT_EQ(components.size(), 1u);
        EXPECT_EQ(components[0].base, "A");
        EXPECT_NEAR(components[0].xform.a, (m.x_height + 20) / m.cap_height, 1e-9);
    }
    lua_designer_scripts_expect_sane(ttf);
    EXPECT_EQ(shape(ttf, "abc", {"--features=smcp", "--no-positions"}), "[a.sc|b.sc|c.sc]\n");
    EXPECT_EQ(shape(ttf, "abc", {"--no-positions"}), "[a|b|c]\n");
    // The small capital is narrower than its capital.
    const std::string m = done->font.masters.front().id;
    EXPECT_LT(width_of(done->font, "a.sc", m), width_of(done->font, "A", m));
}

TEST(LuaDesignerScripts, KerningFromACsvShapesAsTheCsvSays) {
    if (!fs::exists(lua_designer_scripts_mulish) || !have_shaping_peers()) GTEST_SKIP() << "Mulish, hb-shape, ots-sanitize or fontTools missing";
    test::TempDir dir;
    struct Pair {
        std::string left, right;
        long value;
    };
    const std::vector<Pair> pairs = {{"T", "o", -91}, {"V", "a", -73}, {"L", "T", -117}, {"A", "v", -37}};
    std::string csv = "left,right,value\n";
    for (const auto& p : pairs) csv += p.left + ", " + p.right + ", " + std::to_string(p.value) + "\n";
    test::write_file(dir / "pairs.csv", csv);
    const fs::path saved = dir / "kerned.quillery";
    auto done = run_lua(dir, designer::kerning_from_csv(dir / "pairs.csv", saved), lua_designer_scripts_mulish);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->output, "4\n");
    auto reopened = open::open_font(saved);
    ASSERT_TRUE(reopened) << reopened.error();
    ASSERT_GT(reopened->masters.size(), 1u);
    for (const auto& m : reopened->masters) {
        SCOPED_TRACE(m.id);
        auto bytes = compile::compile_master(*reopened, m.id);
        ASSERT_TRUE(bytes) << bytes.error();
        const fs::path ttf = dir / (m.id + ".ttf");
        test::write_file(ttf, std::string(bytes->begin(), bytes->end()));
        lua_designer_scripts_expect_sane(ttf);
        for (const auto& p : pairs) {
            const std::string want = "[" + p.left + "+" + std::to_string(width_of(*reopened, p.left, m.id) + p.value) +
                                     "|" + p.right + "+" + std::to_string(width_of(*reopened, p.right, m.id)) + "]\n";
            EXPECT_EQ(shape(ttf, p.left + p.right), want) << p.left << p.right;
        }
    }
}

TEST(LuaDesignerScripts, AWidenedBoldMasterMakesAVariableFont) {
    const fs::path light = test::corpus_dir() / "mulish" / "ufo" / "Mulish-ExtraLight.ufo";
    if (!fs::exists(light) || !have_shaping_peers()) GTEST_SKIP() << "Mulish, hb-shape, ots-sanitize or fontTools missing";
    test::TempDir dir;
    const fs::path ttf = dir / "wide.ttf";
    auto done = run_lua(dir, designer::widened_bold_master(ttf), light);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->output, "m02\ttrue\n");
    ASSERT_EQ(done->font.masters.size(), 2u);
    lua_designer_scripts_expect_sane(ttf);
    const auto ttx = test::run_program({"/usr/bin/python3", "-m", "fontTools.ttx", "-q", "-t", "fvar", "-t", "gvar", "-t",
                                        "name", "-o", (dir / "wide.ttx").string(), ttf.string()});
    ASSERT_EQ(ttx.status, 0) << ttx.err;
    const std::string xml = test::read_file(dir / "wide.ttx");
    for (const char* part : {"<AxisTag>wght</AxisTag>", "<MinValue>200.0</MinValue>", "<DefaultValue>200.0</DefaultValue>",
                             "<MaxValue>700.0</MaxValue>", "<coord axis=\"wght\" value=\"500.0\"/>",
                             "<glyphVariations glyph=\"H\">", "Medium"})
        EXPECT_NE(xml.find(part), std::string::npos) << part;
    // The bold end of the axis is the widened master.
    const long light_h = width_of(done->font, "H", "m01");
    const long wide_h = width_of(done->font, "H", "m02");
    EXPECT_EQ(wide_h, std::lround(light_h * 1.1));
    EXPECT_EQ(shape(ttf, "H"), "[H+" + std::to_string(light_h) + "]\n");
    EXPECT_EQ(shape(ttf, "H", {"--variations=wght=700"}), "[H+" + std::to_string(wide_h) + "]\n");
}

}  // namespace
}  // namespace quillery
