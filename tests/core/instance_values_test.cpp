// What a .glyphs source states for one static instance: the feature code's number values taken
// at the instance's place (as the variable font takes them there), and the instance's own custom
// parameters (its glyph names, its line metrics), kept through the project and the .glyphs
// export; against fontmake's builds of the same source.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/compile/compile.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Two masters on wght (100, the default, and 900) whose number SHIFT is 10 and 50, used by the
// kern feature; A grows from 500 to 600 wide. The SemiBold instance (600) states its own glyph
// names and line metrics; Light and Bold sit on the masters.
constexpr const char* instance_values_source = R"({
.formatVersion = 3;
axes = ({name = Weight; tag = wght;});
customParameters = ({name = "Variable Font Origin"; value = m01;});
familyName = "Fx Sans";
features = ({code = "pos A $SHIFT;"; tag = kern;});
fontMaster = (
{axesValues = (100); id = m01; metricValues = ({pos = 800;},{pos = 700;},{pos = 500;},{},{pos = -200;},{}); name = Light;
 numberValues = (10); customParameters = ({name = winAscent; value = 995;});},
{axesValues = (900); id = m02; metricValues = ({pos = 800;},{pos = 700;},{pos = 500;},{},{pos = -200;},{}); name = Bold;
 numberValues = (50); customParameters = ({name = winAscent; value = 995;});}
);
glyphs = (
{glyphname = A; layers = (
 {layerId = m01; shapes = ({closed = 1; nodes = ((0,-200,l),(400,-200,l),(400,900,l),(0,900,l));}); width = 500;},
 {layerId = m02; shapes = ({closed = 1; nodes = ((0,-200,l),(400,-200,l),(400,990,l),(0,990,l));}); width = 600;}); unicode = 65;},
{glyphname = alef-hb; layers = (
 {layerId = m01; shapes = ({closed = 1; nodes = ((0,0,l),(400,0,l),(400,500,l),(0,500,l));}); width = 500;},
 {layerId = m02; shapes = ({closed = 1; nodes = ((0,0,l),(400,0,l),(400,500,l),(0,500,l));}); width = 600;}); unicode = 1488;}
);
instances = (
{axesValues = (600); name = SemiBold; weightClass = 600;
 customParameters = ({name = "Don't use Production Names"; value = 1;},{name = typoAscender; value = 901;},
  {name = winDescent; value = 333;},{name = hheaLineGap; value = 44;});},
{axesValues = (100); name = Light; weightClass = 100;},
{axesValues = (900); name = Bold; weightClass = 900;}
);
numbers = ({name = SHIFT;});
unitsPerEm = 1000;
versionMajor = 1;
versionMinor = 0;
})";

void instance_values_write(const fs::path& path, const compile::Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// "winAscent winDescent typoAscender hheaLineGap | glyph names | mvar tags" of a binary, as
// fontTools reads it.
std::string instance_values_facts(const fs::path& font) {
    const char* script = R"PY(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
o = f['OS/2']
mvar = [r.ValueTag for r in f['MVAR'].table.ValueRecord] if 'MVAR' in f else []
print(o.usWinAscent, o.usWinDescent, o.sTypoAscender, f['hhea'].lineGap, '|', ' '.join(f.getGlyphOrder()[1:]), '| mvar=' + ','.join(mvar))
)PY";
    auto run = test::run_program({"/usr/bin/python3", "-c", script, font.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// A's advance with the kern feature, as hb-shape places it (at `variations` when given).
std::string instance_values_advance(const fs::path& font, const std::string& variations = "") {
    std::vector<std::string> argv = {"/usr/bin/hb-shape", "--no-glyph-names", "--no-clusters", font.string(), "A"};
    if (!variations.empty()) argv.push_back("--variations=" + variations);
    auto run = test::run_program(argv, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

const model::Instance* instance_values_named(const model::Font& font, std::string_view name) {
    for (const auto& i : font.instances)
        if (i.name == name) return &i;
    return nullptr;
}

// The static SemiBold takes SHIFT where it stands (35, a ⅝ of the way from 10 to 50), as our
// variable font and fontmake's take it there; its own glyph names and line metrics go in its
// binary alone, and the source's other instances keep the font's.
TEST(InstanceValues, StaticInstancesTakeTheirOwnPlaceAndParameters) {
    if (!fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    auto font = glyphs::import_text(instance_values_source, "Fx.glyphs");
    ASSERT_TRUE(font) << font.error().message_in(false);
    EXPECT_TRUE(font->load_notes.custom_parameter_names.empty()) << font->load_notes.custom_parameter_names.front();
    const model::Instance* semibold = instance_values_named(*font, "SemiBold");
    ASSERT_NE(semibold, nullptr);
    EXPECT_EQ(semibold->production_names, std::optional<bool>(false));
    EXPECT_EQ(semibold->metrics.typo_ascender, std::optional<double>(901));
    EXPECT_EQ(semibold->metrics.win_descent, std::optional<double>(333));
    EXPECT_EQ(semibold->metrics.hhea_line_gap, std::optional<double>(44));

    // The project file and the .glyphs export keep the instance as it is.
    auto json = project::to_json(*font);
    ASSERT_TRUE(json) << json.error();
    auto reopened = project::from_json(*json);
    ASSERT_TRUE(reopened) << reopened.error().message_in(false);
    auto rewritten = glyphs::import_text(glyphs::to_text(*font), "Fx.glyphs");
    ASSERT_TRUE(rewritten) << rewritten.error().message_in(false);
    for (const model::Font* again : {&*reopened, &*rewritten}) {
        const model::Instance* back = instance_values_named(*again, "SemiBold");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->production_names, semibold->production_names);
        EXPECT_EQ(back->metrics, semibold->metrics);
    }

    test::TempDir dir;
    auto variable = compile::compile(*font);
    ASSERT_TRUE(variable) << variable.error().message_in(false);
    instance_values_write(dir / "vf.ttf", *variable);
    struct Case {
        const char* instance;
        const char* variations;
        const char* advance;
        const char* facts;
    };
    const Case cases[] = {
        {"SemiBold", "wght=600", "[1+598]", "995 333 901 44 | A alef-hb | mvar="},
        {"Light", "wght=100", "[1+510]", "995 200 800 0 | A uni05D0 | mvar="},
        {"Bold", "wght=900", "[1+650]", "995 200 800 0 | A uni05D0 | mvar="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance);
        const model::Instance* inst = instance_values_named(*font, c.instance);
        ASSERT_NE(inst, nullptr);
        auto bytes = compile::compile_instance(*font, *inst);
        ASSERT_TRUE(bytes) << bytes.error().message_in(false);
        const fs::path ttf = dir / (std::string(c.instance) + ".ttf");
        instance_values_write(ttf, *bytes);
        EXPECT_EQ(instance_values_advance(ttf), c.advance);
        EXPECT_EQ(instance_values_advance(dir / "vf.ttf", c.variations), c.advance) << "variable";
        EXPECT_EQ(instance_values_facts(ttf), c.facts);
    }
    EXPECT_EQ(instance_values_facts(dir / "vf.ttf"), "995 200 800 0 | A uni05D0 | mvar=");

    // fontmake: its variable font takes SHIFT at each place as ours, its statics keep the
    // instance's own glyph names and line metrics. Its statics take the default master's SHIFT
    // wherever they stand (SemiBold 573), where ours follow the variable font.
    if (!fs::exists("/usr/bin/fontmake")) return;
    test::write_file(dir / "Fx.glyphs", instance_values_source);
    auto vf = test::run_program({test::fontmake_program(), "-g", (dir / "Fx.glyphs").string(), "-o", "variable", "--output-path",
                                 (dir / "peer-vf.ttf").string(), "--master-dir", (dir / "m").string()});
    ASSERT_EQ(vf.status, 0) << vf.err;
    auto statics = test::run_program({test::fontmake_program(), "-g", (dir / "Fx.glyphs").string(), "-i", "-o", "ttf", "--output-dir",
                                      (dir / "peer").string(), "--master-dir", (dir / "m2").string(), "--instance-dir",
                                      (dir / "i").string()});
    ASSERT_EQ(statics.status, 0) << statics.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance);
        EXPECT_EQ(instance_values_advance(dir / "peer-vf.ttf", c.variations), c.advance) << "fontmake's variable font";
        const fs::path peer = dir / "peer" / (std::string("FxSans-") + c.instance + ".ttf");
        EXPECT_EQ(instance_values_facts(peer), c.facts) << "fontmake's static";
    }
    EXPECT_EQ(instance_values_advance(dir / "peer" / "FxSans-SemiBold.ttf"), "[1+573]");
    EXPECT_EQ(instance_values_facts(dir / "peer-vf.ttf"), "995 200 800 0 | A uni05D0 | mvar=") << "fontmake's variable font";
}

// Three masters on wght of which one states the caret whole (Light, 1000/100/10), one nothing
// (Regular, the default, upright) and one its offset alone (Bold, slanted by 10°).
fs::path caret_masters_source(const fs::path& dir) {
    struct Master {
        const char* style;
        int weight;
        const char* info;
        int width;
    };
    const Master masters[] = {
        {"Light", 100,
         "<key>openTypeHheaCaretSlopeRise</key><integer>1000</integer><key>openTypeHheaCaretSlopeRun</key><integer>100</integer>"
         "<key>openTypeHheaCaretOffset</key><integer>10</integer>",
         500},
        {"Regular", 400, "", 550},
        {"Bold", 900, "<key>italicAngle</key><integer>-10</integer><key>openTypeHheaCaretOffset</key><integer>-20</integer>", 600},
    };
    std::string sources, instances;
    for (const Master& m : masters) {
        const fs::path ufo = dir / fmt::format("Caret-{}.ufo", m.style);
        fs::create_directories(ufo / "glyphs");
        test::write_file(ufo / "metainfo.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>creator</key><string>test</string><key>formatVersion</key><integer>3</integer></dict></plist>
)");
        test::write_file(ufo / "layercontents.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><array><string>public.default</string><string>glyphs</string></array></array></plist>
)");
        test::write_file(ufo / "fontinfo.plist", fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>familyName</key><string>Caret</string><key>styleName</key><string>{}</string>
<key>unitsPerEm</key><integer>1000</integer><key>ascender</key><integer>800</integer><key>descender</key><integer>-200</integer>
<key>xHeight</key><integer>500</integer><key>capHeight</key><integer>700</integer>{}
</dict></plist>
)",
                                                             m.style, m.info));
        test::write_file(ufo / "glyphs" / "contents.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>a</key><string>a.glif</string></dict></plist>
)");
        test::write_file(ufo / "glyphs" / "a.glif", fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<glyph name="a" format="2"><advance width="{}"/><unicode hex="0061"/><outline><contour>
<point x="100" y="0" type="line"/><point x="100" y="500" type="line"/><point x="{}" y="500" type="line"/><point x="{}" y="0" type="line"/>
</contour></outline></glyph>
)",
                                                                m.width, m.width - 100, m.width - 100));
        sources += fmt::format(R"(<source filename="Caret-{0}.ufo" familyname="Caret" stylename="{0}"><location><dimension name="Weight" xvalue="{1}"/></location></source>
)",
                               m.style, m.weight);
    }
    for (const auto& [style, weight] : {std::pair{"Light", 100}, {"Mid", 250}, {"Regular", 400}, {"SemiBold", 650}, {"Bold", 900}})
        instances += fmt::format(R"(<instance familyname="Caret" stylename="{0}" filename="instances/Caret-{0}.ufo"><location><dimension name="Weight" xvalue="{1}"/></location></instance>
)",
                                 style, weight);
    const fs::path path = dir / "Caret.designspace";
    test::write_file(path, fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<designspace format="5.0">
<axes><axis tag="wght" name="Weight" minimum="100" maximum="900" default="400"/></axes>
<sources>
{}</sources>
<instances>
{}</instances>
</designspace>
)",
                                       sources, instances));
    return path;
}

// hhea's caret, "rise run offset", of a binary as fontTools reads it; of a variable font at a
// weight when one is given.
std::string caret_of(const fs::path& font, std::optional<int> weight = std::nullopt) {
    const char* script = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.varLib.instancer import instantiateVariableFont
f = TTFont(sys.argv[1])
if len(sys.argv) > 2:
    f = instantiateVariableFont(f, {'wght': float(sys.argv[2])})
h = f['hhea']
print(h.caretSlopeRise, h.caretSlopeRun, h.caretOffset)
)PY";
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script, font.string()};
    if (weight) argv.push_back(std::to_string(*weight));
    auto run = test::run_program(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Where masters state the caret unevenly, each master takes its own, stated or derived as UFO
// compilers derive it (from its italic angle), and both the variable font and the static
// instances interpolate those: a static instance is the variable font at its place, never a
// caret derived again from the instance's own angle nor one that forgets a master's. fontmake's
// variable font agrees. The values derived are said on opening, master by master.
TEST(InstanceValues, StaticInstancesTakeTheCaretTheVariableFontVaries) {
    test::TempDir dir;
    const fs::path source = caret_masters_source(dir.path());
    auto font = open::open_font(source);
    ASSERT_TRUE(font) << font.error().message_in(false);
    const std::vector<std::string> derived = {
        "Regular openTypeHheaCaretSlopeRise 1", "Regular openTypeHheaCaretSlopeRun 0", "Regular openTypeHheaCaretOffset 0",
        "Bold openTypeHheaCaretSlopeRise 1000", "Bold openTypeHheaCaretSlopeRun 176"};
    EXPECT_EQ(font->load_notes.derived, derived);
    for (const bool english : {true, false}) {
        const std::string notes = open::notes_summary(font->load_notes, english);
        EXPECT_NE(notes.find(english ? "Values derived by the build for the masters that leave out what another master states"
                                     : "Valeurs dérivées par la compilation pour les masters qui omettent ce qu’un autre master indique"),
                  std::string::npos)
            << notes;
        EXPECT_NE(notes.find("Regular openTypeHheaCaretSlopeRise 1, Regular openTypeHheaCaretSlopeRun 0"), std::string::npos) << notes;
    }

    auto variable = compile::compile(*font);
    ASSERT_TRUE(variable) << variable.error().message_in(false);
    instance_values_write(dir / "vf.ttf", *variable);
    const std::pair<const char*, const char*> places[] = {
        {"Light", "1000 100 10"}, {"Mid", "501 50 5"}, {"Regular", "1 0 0"}, {"SemiBold", "501 88 -10"}, {"Bold", "1000 176 -20"},
    };
    for (const auto& [name, caret] : places) {
        SCOPED_TRACE(name);
        const model::Instance* inst = instance_values_named(*font, name);
        ASSERT_NE(inst, nullptr);
        auto bytes = compile::compile_instance(*font, *inst);
        ASSERT_TRUE(bytes) << bytes.error().message_in(false);
        const fs::path ttf = dir / (std::string(name) + ".ttf");
        instance_values_write(ttf, *bytes);
        const int weight = static_cast<int>(inst->location.at("wght"));
        EXPECT_EQ(caret_of(ttf), caret) << "static";
        EXPECT_EQ(caret_of(dir / "vf.ttf", weight), caret) << "variable";
    }
    // Masters that state the same keys (here none) have nothing derived to say.
    for (model::Master& m : font->masters) m.declared.caret_slope_rise = m.declared.caret_slope_run = m.declared.caret_offset = std::nullopt;
    EXPECT_TRUE(compile::derived_caret_values(*font).empty());

    if (!fs::exists("/usr/bin/fontmake")) return;
    auto vf = test::run_program(
        {test::fontmake_program(), "-m", source.string(), "-o", "variable", "--output-path", (dir / "peer-vf.ttf").string()});
    ASSERT_EQ(vf.status, 0) << vf.err;
    for (const auto& [name, caret] : places) {
        SCOPED_TRACE(name);
        const int weight = static_cast<int>(instance_values_named(*font, name)->location.at("wght"));
        EXPECT_EQ(caret_of(dir / "peer-vf.ttf", weight), caret) << "fontmake's variable font";
    }
}

// A family's SemiBold, which states no linking of its own, links as a style of its own family
// ("Noto Sans Bengali SemiBold", regular), with the typographic family and style beside, as
// fontmake names it; its Bold links to the Regular.
TEST(InstanceValues, StaticInstancesOfACorpusFamilyNameThemselves) {
    const fs::path source = test::corpus_dir() / "noto-sans-bengali" / "NotoSansBengali.glyphspackage";
    if (!fs::exists(source)) GTEST_SKIP() << "corpus missing";
    auto font = open::open_font(source);
    ASSERT_TRUE(font) << font.error().message_in(false);
    const char* script = R"PY(
import sys
from fontTools.ttLib import TTFont
n = TTFont(sys.argv[1])['name']
print(' / '.join(f'{i}={n.getDebugName(i)}' for i in (1, 2, 16, 17) if n.getDebugName(i)))
)PY";
    test::TempDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"SemiBold", "1=Noto Sans Bengali SemiBold / 2=Regular / 16=Noto Sans Bengali / 17=SemiBold"},
        {"Bold", "1=Noto Sans Bengali / 2=Bold"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        const model::Instance* inst = instance_values_named(*font, name);
        ASSERT_NE(inst, nullptr);
        auto bytes = compile::compile_instance(*font, *inst);
        ASSERT_TRUE(bytes) << bytes.error().message_in(false);
        instance_values_write(dir / "i.ttf", *bytes);
        auto run = test::run_program({"/usr/bin/python3", "-c", script, (dir / "i.ttf").string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string(expected) + "\n");
    }
}

}  // namespace
}  // namespace quillery
