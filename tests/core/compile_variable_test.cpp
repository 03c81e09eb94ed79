// Variable fonts: our Mulish VF instanced by fontTools equals our static instances built with
// their overlaps kept (advances, outline boxes and areas), passes ots-sanitize, and shapes with
// the same advances in HarfBuzz;
// small fixtures check intermediate layers, varying component offsets and the tables' fields.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/cff/cff.h"
#include "core/compile/compile.h"
#include "core/interp/interp.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/ufo/ufo.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// hb-shape's "[gid=cluster@x,y+advance|...]" as (glyph, cluster, advance, x offset, y offset).
std::vector<std::array<int, 5>> shaped(const std::string& text) {
    std::vector<std::array<int, 5>> out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '[' && text[at] != '|') continue;
        std::array<int, 5> g{};
        const char* p = text.c_str() + at + 1;
        if (std::sscanf(p, "%d=%d@%d,%d+%d", &g[0], &g[1], &g[3], &g[4], &g[2]) == 5 ||
            std::sscanf(p, "%d=%d+%d", &g[0], &g[1], &g[2]) == 3)
            out.push_back(g);
    }
    return out;
}

void compile_variable_write_bytes(const fs::path& path, const compile::Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// For each location: the VF instanced there by fontTools against the static font; prints one
// line per difference beyond the tolerances and a last line "checked N".
const char* CompileVariableCOMPARE = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.areaPen import AreaPen
from fontTools.pens.perimeterPen import PerimeterPen
vf_path = sys.argv[1]
checked = 0
for arg in sys.argv[2:]:
    axis, value, static_path = arg.split(':')
    vf = instancer.instantiateVariableFont(TTFont(vf_path), {axis: float(value)})
    st = TTFont(static_path)
    gv, gs = vf.getGlyphSet(), st.getGlyphSet()
    for key in ('ascent', 'descent', 'lineGap'):
        if abs(getattr(vf['hhea'], key) - getattr(st['hhea'], key)) > 1:
            print(value, 'hhea', key, getattr(vf['hhea'], key), getattr(st['hhea'], key))
    for name in st.getGlyphOrder():
        if name not in gv:
            print(value, name, 'missing')
            continue
        if abs(vf['hmtx'][name][0] - st['hmtx'][name][0]) > 1:
            print(value, name, 'advance', vf['hmtx'][name][0], st['hmtx'][name][0])
        b1, b2 = BoundsPen(gv), BoundsPen(gs)
        gv[name].draw(b1); gs[name].draw(b2)
        if (b1.bounds is None) != (b2.bounds is None):
            print(value, name, 'bounds', b1.bounds, b2.bounds)
        elif b1.bounds and max(abs(a - b) for a, b in zip(b1.bounds, b2.bounds)) > 1.5:
            print(value, name, 'bounds', b1.bounds, b2.bounds)
        # Outlines within one unit of each other differ in area by at most their length.
        a1, a2, length = AreaPen(gv), AreaPen(gs), PerimeterPen(gs)
        gv[name].draw(a1); gs[name].draw(a2); gs[name].draw(length)
        if abs(a1.value - a2.value) > length.value:
            print(value, name, 'area', a1.value, a2.value, length.value)
        checked += 1
print('checked', checked)
)PY";

// The static instance at `wght` as interpolated and placed, built with its overlaps kept as the
// variable font keeps them (compile_instance merges them; the merge has tests of its own).
compile::Result compile_variable_unmerged_instance(const model::Font& font, double wght) {
    auto made = compile::instance_font(font, model::Instance{"I", {{"wght", wght}}});
    if (!made) return std::unexpected(std::move(made.error()));
    return compile::build_aligned_ttf(*made);
}

TEST(CompileVariable, MulishAgainstItsInstances) {
    auto font = ufo::import_designspace((test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace").string());
    ASSERT_TRUE(font) << font.error();
    test::TempDir dir;
    auto vf = compile::compile(*font);
    ASSERT_TRUE(vf) << vf.error();
    compile_variable_write_bytes(dir / "vf.ttf", *vf);
    auto ots = test::run_program({"/usr/bin/ots-sanitize", (dir / "vf.ttf").string()});
    EXPECT_EQ(ots.status, 0) << ots.out << ots.err;

    std::vector<std::string> args{"/usr/bin/python3", "-c", CompileVariableCOMPARE, (dir / "vf.ttf").string()};
    std::string sample = "Hamburgefonstiv 0123456789 AVATAR ?! e\u0301 x\u0301 q\u0323 n\u0303";
    for (double w : {200.0, 250.0, 400.0, 700.0, 1000.0}) {
        auto st = compile_variable_unmerged_instance(*font, w);
        ASSERT_TRUE(st) << st.error();
        const fs::path p = dir / fmt::format("static-{}.ttf", w);
        compile_variable_write_bytes(p, *st);
        args.push_back(fmt::format("wght:{}:{}", w, p.string()));
        // Shaping: the same glyphs and advances.
        auto a = test::run_program({"/usr/bin/hb-shape", "--no-glyph-names", fmt::format("--variations=wght={}", w),
                                    (dir / "vf.ttf").string(), sample});
        auto b = test::run_program({"/usr/bin/hb-shape", "--no-glyph-names", p.string(), sample});
        ASSERT_EQ(a.status, 0) << a.err;
        // Kerning and anchors round once in the variable font and once in the instance: ±1.
        auto va = shaped(a.out), vb = shaped(b.out);
        ASSERT_EQ(va.size(), vb.size()) << a.out << b.out;
        ASSERT_FALSE(va.empty());
        for (std::size_t i = 0; i < va.size(); ++i) {
            EXPECT_EQ(va[i][0], vb[i][0]) << "wght " << w << " glyph " << i;
            for (int k : {2, 3, 4}) EXPECT_LE(std::abs(va[i][k] - vb[i][k]), 1) << "wght " << w << " glyph " << i << "\n" << a.out << b.out;
        }
    }
    auto run = test::run_program(args);
    if (getenv("KEEP")) fs::copy(dir.path(), getenv("KEEP"), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("checked ")) << run.out.substr(0, 4000);
}

// Two masters on wght with an intermediate layer, a composite whose offset moves, and an axis
// map: the VF instanced by fontTools agrees with `interp::instance` at a few weights.
model::Font compile_variable_fixture() {
    model::Font f;
    f.info.family = "Varia";
    f.axes = {model::Axis{"wght", "Weight", 100, 100, 900, {{100, 20}, {400, 80}, {900, 200}}}};
    f.masters = {model::Master{}, model::Master{}};
    f.masters[0].id = "m01", f.masters[0].name = "Thin", f.masters[0].location = {{"wght", 100}};
    f.masters[1].id = "m02", f.masters[1].name = "Black", f.masters[1].location = {{"wght", 900}};
    auto& o = test::add(f, "o", 'o');
    model::Contour c = test::contour({test::on(100, 0), test::off(300, 0), test::off(400, 100), test::curve(400, 300),
                                      test::off(400, 500), test::off(300, 600), test::curve(100, 600)});
    o.layers["m01"].contours = {c};
    o.layers["m01"].width = 500;
    for (auto& n : c.nodes) n.x *= 1.5;
    o.layers["m02"].contours = {c};
    o.layers["m02"].width = 700;
    model::Contour mid = o.layers["m01"].contours[0];
    for (auto& n : mid.nodes) n.y += 40;
    o.layers["{wght=400}"].contours = {mid};
    o.layers["{wght=400}"].width = 650;
    auto& dot = test::add(f, "dot");
    dot.layers["m01"].contours = {test::square(0, 0, 50)};
    dot.layers["m02"].contours = {test::square(0, 0, 90)};
    auto& odot = test::add(f, "odot", 0x151);
    odot.layers["m01"].components = {test::component("o"), test::component("dot", 200, 700)};
    odot.layers["m01"].width = 500;
    odot.layers["m02"].components = {test::component("o"), test::component("dot", 280, 760)};
    odot.layers["m02"].width = 700;
    auto& alt = test::add(f, "o.alt");
    alt.layers["m01"].contours = {test::square(0, 0, 300)};
    alt.layers["m01"].width = 800;
    alt.layers["m02"].contours = {test::square(0, 0, 400)};
    alt.layers["m02"].width = 900;
    f.rules.push_back(model::Rule{"heavy o", "wght", 600, 900, {{"o", "o.alt"}}});
    f.instances = {{"Regular", {{"wght", 400}}}, {"Bold", {{"wght", 700}}}};
    f.reindex();
    return f;
}

TEST(CompileVariable, FixtureAgainstInstances) {
    model::Font f = compile_variable_fixture();
    test::TempDir dir;
    auto vf = compile::compile(f);
    ASSERT_TRUE(vf) << vf.error();
    compile_variable_write_bytes(dir / "vf.ttf", *vf);
    auto ots = test::run_program({"/usr/bin/ots-sanitize", (dir / "vf.ttf").string()});
    EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
    std::vector<std::string> args{"/usr/bin/python3", "-c", CompileVariableCOMPARE, (dir / "vf.ttf").string()};
    for (double w : {100.0, 250.0, 400.0, 550.0, 900.0}) {
        auto st = compile::compile_instance(f, {{"wght", w}}, "I");
        ASSERT_TRUE(st) << st.error();
        const fs::path p = dir / fmt::format("static-{}.ttf", w);
        compile_variable_write_bytes(p, *st);
        args.push_back(fmt::format("wght:{}:{}", w, p.string()));
    }
    auto run = test::run_program(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // At 550 and below the instance draws o as o; at 700 the rule's two glyphs change places,
    // o drawn as o.alt under its name and o.alt as o, which the variable font does by
    // substitution: the glyph-by-glyph check does not hold for those two there, shaping does.
    std::istringstream lines(run.out);
    std::vector<std::string> differences;
    for (std::string line; std::getline(lines, line);) differences.push_back(line);
    ASSERT_FALSE(differences.empty());
    EXPECT_EQ(differences.back(), "checked 25");
    differences.pop_back();
    // odot (U+0151) is named ohungarumlaut in the binaries.
    for (const auto& d : differences)
        EXPECT_TRUE(d.starts_with("900 o ") || d.starts_with("900 o.alt ") || d.starts_with("900 ohungarumlaut ")) << d;
    for (double w : {400.0, 650.0, 800.0}) {
        auto st = compile::compile_instance(f, {{"wght", w}}, "I");
        ASSERT_TRUE(st) << st.error();
        compile_variable_write_bytes(dir / "shape.ttf", *st);
        auto a = test::run_program({"/usr/bin/hb-shape", "--no-glyph-names", fmt::format("--variations=wght={}", w),
                                    (dir / "vf.ttf").string(), "o\u0151"});
        auto b = test::run_program({"/usr/bin/hb-shape", "--no-glyph-names", (dir / "shape.ttf").string(), "o\u0151"});
        auto va = shaped(a.out), vb = shaped(b.out);
        ASSERT_EQ(va.size(), 2u) << a.out;
        ASSERT_EQ(vb.size(), 2u) << b.out;
        for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(va[i][2], vb[i][2], 1) << "wght " << w << a.out << b.out;
    }

    // fvar: the axis in user values and the two named instances; avar: the map's points.
    const char* dump =
        "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
        "a = f['fvar'].axes[0]\nprint(a.axisTag, a.minValue, a.defaultValue, a.maxValue, f['name'].getDebugName(a.axisNameID))\n"
        "for i in f['fvar'].instances: print(f['name'].getDebugName(i.subfamilyNameID), i.coordinates['wght'])\n"
        "print(sorted((round(k, 3), round(v, 3)) for k, v in f['avar'].segments['wght'].items()))\n";
    auto tables = test::run_program({"/usr/bin/python3", "-c", dump, (dir / "vf.ttf").string()});
    ASSERT_EQ(tables.status, 0) << tables.err;
    EXPECT_EQ(tables.out,
              "wght 100.0 100.0 900.0 Weight\nRegular 400.0\nBold 700.0\n"
              "[(-1.0, -1.0), (0.0, 0.0), (0.375, 0.333), (1.0, 1.0)]\n");
}

// A glyph drawn alike in every master varies nowhere, though another glyph's intermediate
// layer makes a source of its own: the .notdef drawn by the font is absent from that source,
// never the made box in its place (500 units wide there against 600 in every master).
TEST(CompileVariable, GlyphDrawnAlikeInEveryMasterDoesNotVary) {
    model::Font f = compile_variable_fixture();
    auto& notdef = test::add(f, ".notdef");
    for (const char* m : {"m01", "m02"}) {
        notdef.layers[m].contours = {test::square(50, 0, 500)};
        notdef.layers[m].width = 600;
    }
    f.reindex();
    test::TempDir dir;
    auto vf = compile::compile(f);
    ASSERT_TRUE(vf) << vf.error();
    compile_variable_write_bytes(dir / "vf.ttf", *vf);
    const char* dump =
        "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
        "print(len(f['gvar'].variations.get('.notdef', [])), f['hmtx']['.notdef'][0])\n";
    auto tables = test::run_program({"/usr/bin/python3", "-c", dump, (dir / "vf.ttf").string()});
    ASSERT_EQ(tables.status, 0) << tables.err;
    EXPECT_EQ(tables.out, "0 600\n");
    for (int w : {100, 400, 650, 900}) {
        auto run = test::run_program({"/usr/bin/hb-shape", "--no-glyph-names", fmt::format("--variations=wght={}", w),
                                      (dir / "vf.ttf").string(), "\u4E00"});
        EXPECT_EQ(run.out, "[0=0+600]\n") << "wght " << w;
    }
}

}  // namespace
}  // namespace quillery
