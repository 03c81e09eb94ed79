// The family functions of scripts checked by peers: what `compile`, `export_ttf` and
// `export_otf` write passes ots-sanitize, shapes under hb-shape and reads back in fontTools;
// compressing kerning leaves the shaped advances alone; `vertical_metrics` agrees with
// fontTools' BoundsPen on Mulish; `list_files` lists what Python's os.scandir and lstat see;
// `save` writes what opens again. The removals that leave dangling records still compile
// into fonts the sanitizer accepts, and two masters at one place are refused by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>

#include "core/files/files.h"
#include "core/lua/lua.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/vmetrics/vmetrics.h"
#include "lua_api_support.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using namespace lua_test;
namespace fs = std::filesystem;

const fs::path lua_api_family_peers_hb_shape = "/usr/bin/hb-shape";
const fs::path ots_sanitize = "/usr/bin/ots-sanitize";

bool lua_api_family_peers_have(const char* module) {
    return test::run_program({"/usr/bin/python3", "-c", std::string("import ") + module}).status == 0;
}

bool shaping_peers() { return fs::exists(lua_api_family_peers_hb_shape) && fs::exists(ots_sanitize); }

// The small font with every glyph drawn in both masters, so that it compiles.
model::Font compilable_font() {
    model::Font font = small_font();
    for (const char* name : {"a", "o"}) {
        auto& layers = font.glyphs[*font.glyph_index(name)].layers;
        layers["m02"] = layers.at("m01");
    }
    return font;
}

// Mulish runs get the time the host gives scripts in the window.
Ran run_long(const model::Font& font, const std::string& code) {
    auto r = lua::run_hosted(font, prelude + code, "en", 120s, lua::ScriptHost{});
    if (auto* s = std::get_if<lua::ScriptSuccess>(&r)) return {s->output, s->changed, std::move(s->font)};
    ADD_FAILURE() << code << "\n" << std::get<lua::ScriptFailure>(r).message;
    return {};
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A script's `compile()` bytes written to `path` through Lua's own io library.
std::string write_compiled(const fs::path& path) {
    return "do local f = assert(io.open(" + quoted(path) + ", 'wb')) f:write(compile()) f:close() end\n";
}

std::string sanitize(const fs::path& font) {
    const auto r = test::run_program({ots_sanitize.string(), font.string()});
    return r.status == 0 ? std::string() : "ots-sanitize " + font.string() + ": " + r.out + r.err;
}

// hb-shape's glyph names and advances (offsets only where not zero) for a text.
std::string lua_api_family_peers_shape(const fs::path& font, const std::string& text, const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {lua_api_family_peers_hb_shape.string(), "--no-clusters"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(font.string());
    argv.push_back(text);
    const auto r = test::run_program(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

TEST(LuaApiFamilyPeers, CompiledAndExportedFontsPassOtsShapeAndReadBack) {
    if (!shaping_peers()) GTEST_SKIP() << "hb-shape or ots-sanitize missing";
    if (!lua_api_family_peers_have("fontTools.ttLib")) GTEST_SKIP() << "python3-fonttools is missing";
    test::TempDir dir;
    // The two builds are compared byte for byte: one build date for both, whichever second each starts in.
    test::EnvGuard env({"SOURCE_DATE_EPOCH"});
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    const Ran r = run(compilable_font(), write_compiled(dir / "compiled.ttf") + "print(export_ttf(" +
                                             quoted(dir / "exported.ttf") + ") == #compile(), export_otf(" +
                                             quoted(dir / "exported.otf") + ") > 0)");
    EXPECT_EQ(r.output, "true\ttrue\n");
    EXPECT_FALSE(r.changed);
    for (const char* name : {"compiled.ttf", "exported.ttf", "exported.otf"}) EXPECT_EQ(sanitize(dir / name), "");
    EXPECT_EQ(test::read_file(dir / "compiled.ttf"), test::read_file(dir / "exported.ttf"));

    // The variable font shapes with each master's advances at its place on the axis; the
    // OpenType font is the first master alone.
    const std::string text = "A\u00C1ol";
    EXPECT_EQ(lua_api_family_peers_shape(dir / "exported.ttf", text), "[A+600|Aacute+600|o+500|l+280]\n");
    EXPECT_EQ(lua_api_family_peers_shape(dir / "exported.ttf", text, {"--variations=wght=700"}),
              "[A+640|Aacute+640|o+500|l+280]\n");
    EXPECT_EQ(lua_api_family_peers_shape(dir / "exported.otf", text), "[A+600|Aacute+600|o+500|l+280]\n");

    // ttx dumps the CFF table, and its charstrings draw the first master's triangle.
    const auto ttx = test::run_program({"/usr/bin/python3", "-m", "fontTools.ttx", "-q", "-t", "CFF ", "-o",
                                        (dir / "cff.ttx").string(), (dir / "exported.otf").string()});
    ASSERT_EQ(ttx.status, 0) << ttx.err;
    EXPECT_NE(test::read_file(dir / "cff.ttx").find("<CharString name=\"A\">"), std::string::npos);
    const auto outline = test::run_program({"/usr/bin/python3", "-c", R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.recordingPen import RecordingPen
f = TTFont(sys.argv[1])
assert 'CFF ' in f and 'glyf' not in f and 'fvar' not in f
for name in ('A', 'l'):
    pen = RecordingPen()
    f.getGlyphSet()[name].draw(pen)
    print(name, ' '.join('%s%s' % (op, ''.join('(%g,%g)' % p for p in pts)) for op, pts in pen.value))
)",
                                            (dir / "exported.otf").string()});
    ASSERT_EQ(outline.status, 0) << outline.err;
    EXPECT_EQ(outline.out,
              "A moveTo(0,0) lineTo(600,0) lineTo(300,700) lineTo(0,0) closePath\n"
              "l moveTo(100,0) lineTo(180,0) lineTo(180,700) lineTo(100,700) lineTo(100,0) closePath\n");
}

// Compression rewrites pairs as group pairs and exceptions; the font shapes the same.
TEST(LuaApiFamilyPeers, CompressingKerningKeepsTheShapedAdvances) {
    if (!shaping_peers()) GTEST_SKIP() << "hb-shape or ots-sanitize missing";
    model::Font font = compilable_font();
    font.groups["public.kern1.A"] = {"A", "Aacute"};
    font.groups["public.kern2.o"] = {"o", "a"};
    auto& kerning = font.masters[0].kerning;
    kerning["A"]["o"] = -40;
    kerning["A"]["a"] = -40;
    kerning["Aacute"]["o"] = -40;
    kerning["Aacute"]["a"] = -35;  // an exception to the group pair
    kerning["A"]["l"] = -20;
    kerning["l"]["o"] = 15;
    test::TempDir dir;
    const Ran r = run(font, write_compiled(dir / "before.ttf") + "local c = compress_kerning('m01', 0) show(c)\n" +
                                write_compiled(dir / "after.ttf") + "show(kerning('m01'))");
    EXPECT_TRUE(r.output.starts_with("{after=")) << r.output;
    // The group pair replaced the three equal pairs; the odd one stayed as an exception.
    EXPECT_NE(r.output.find("public.kern1.A={"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("public.kern2.o=-40.0"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("A={a=-40.0"), std::string::npos) << r.output;
    for (const char* name : {"before.ttf", "after.ttf"}) EXPECT_EQ(sanitize(dir / name), "");
    const std::string text = "AoAaAlÁoÁalolAA";
    const std::string before = lua_api_family_peers_shape(dir / "before.ttf", text, {"--no-glyph-names"});
    const std::string after = lua_api_family_peers_shape(dir / "after.ttf", text, {"--no-glyph-names"});
    EXPECT_EQ(before, after);
    // The kerning is really applied: A before o is narrower than A alone.
    EXPECT_NE(lua_api_family_peers_shape(dir / "after.ttf", "Ao").find("A+560|o+500"), std::string::npos)
        << lua_api_family_peers_shape(dir / "after.ttf", "Ao");
    EXPECT_NE(lua_api_family_peers_shape(dir / "after.ttf", "\u00C1a").find("Aacute+565"), std::string::npos)
        << lua_api_family_peers_shape(dir / "after.ttf", "\u00C1a");
}

// Each Mulish master's highest and lowest text glyphs from a script, against fontTools'
// BoundsPen on the same glyphs of the master's UFO.
TEST(LuaApiFamilyPeers, VerticalMetricsOfEveryMulishMasterAgreeWithBoundsPen) {
    const fs::path ds = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!fs::exists(ds)) GTEST_SKIP() << "corpus missing";
    if (!lua_api_family_peers_have("fontTools.ufoLib")) GTEST_SKIP() << "python3-fonttools is missing";
    auto font = open::open_font(ds);
    ASSERT_TRUE(font) << font.error();
    const Ran r = run_long(*font, R"(
local v = vertical_metrics()
for _, m in ipairs(v.masters) do print(m.name, m.top_glyph, m.top, m.bottom_glyph, m.bottom) end
print(v.top, v.bottom))");
    const auto filter = vmetrics::TextFilter::make(*font);
    std::string kept;
    for (const auto& g : font->glyphs)
        if (filter.keep(g)) kept += g.name + "\n";
    test::TempDir dir;
    test::write_file(dir / "kept.txt", kept);
    const auto peer = test::run_program({"/usr/bin/python3", "-c", R"(
import sys
from fontTools.designspaceLib import DesignSpaceDocument
from fontTools.ufoLib import UFOReader
from fontTools.pens.boundsPen import BoundsPen
names = [n for n in open(sys.argv[2]).read().split("\n") if n]
doc = DesignSpaceDocument.fromfile(sys.argv[1])
tops, bottoms = [], []
for src in doc.sources:
    gs = UFOReader(src.path).getGlyphSet()
    top = bottom = None
    for n in names:
        if n not in gs: continue
        pen = BoundsPen(gs)
        gs[n].draw(pen)
        if pen.bounds is None: continue
        y0, y1 = round(pen.bounds[1]), round(pen.bounds[3])
        if top is None or y1 > top[0]: top = (y1, n)
        if bottom is None or y0 < bottom[0]: bottom = (y0, n)
    print('%s\t%s\t%d\t%s\t%d' % (src.styleName, top[1], top[0], bottom[1], bottom[0]))
    tops.append(top[0]); bottoms.append(bottom[0])
print('%d\t%d' % (max(tops), min(bottoms)))
)",
                                         ds.string(), (dir / "kept.txt").string()});
    ASSERT_EQ(peer.status, 0) << peer.err;
    EXPECT_EQ(r.output, peer.out);
    EXPECT_EQ(std::count(peer.out.begin(), peer.out.end(), '\n'), 4);
}

void set_time(const fs::path& path, std::int64_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Links, hidden files and files of one second, listed by the script and by Python: regular
// files only (links followed), newest first by the entry's own time, then by name bytes.
TEST(LuaApiFamilyPeers, ListFilesEqualsAPythonListing) {
    test::TempDir dir;
    const fs::path d = dir / "folder";
    fs::create_directories(d / "sub.txt");
    for (const char* name : {"b.txt", "B.txt", "a.TXT", ".hidden", ".notes.txt", "README", "z.lua", "ab", "a"})
        test::write_file(d / name, "x");
    fs::create_symlink(d / "README", d / "readme-link.txt");
    fs::create_symlink(d / "sub.txt", d / "folder-link.txt");
    fs::create_symlink(d / "nowhere", d / "broken.txt");
    for (const char* name : {"b.txt", "B.txt", "a.TXT", ".hidden", ".notes.txt", "README", "ab", "a"})
        set_time(d / name, 1700000000);
    set_time(d / "z.lua", 1700000500);
    set_time(d / "readme-link.txt", 1600000000);
    const std::string script = R"(
for _, ext in ipairs({'', 'txt'}) do
  for _, e in ipairs(list_files(DIR, ext ~= '' and ext or nil)) do print(ext, e.name, e.modified, e.path) end
end)";
    const Ran r = run(model::Font{}, "local DIR = " + quoted(d) + script);
    const auto peer = test::run_program({"/usr/bin/python3", "-c", R"(
import os, sys
d = sys.argv[1]
for ext in ['', 'txt']:
    rows = []
    for e in os.scandir(d):
        path = os.path.join(d, e.name)
        if not os.path.isfile(path): continue
        if ext:
            dot = e.name.rfind('.')
            if dot <= 0 or e.name[dot + 1:].lower() != ext: continue
        rows.append((-int(os.lstat(path).st_mtime), e.name.encode(), e.name, path))
    for _, _, name, path in sorted(rows):
        print('%s\t%s\t%d\t%s' % (ext, name, int(os.lstat(path).st_mtime), path))
)",
                                         d.string()});
    ASSERT_EQ(peer.status, 0) << peer.err;
    EXPECT_EQ(r.output, peer.out);
    // The listing holds what the rule is about: a link with its own time, hidden files, a tie.
    EXPECT_NE(peer.out.find("\treadme-link.txt\t1600000000\t"), std::string::npos) << peer.out;
    EXPECT_NE(peer.out.find("txt\t.notes.txt\t"), std::string::npos) << peer.out;
    EXPECT_NE(peer.out.find("\tB.txt\t1700000000\t" + (d / "B.txt").string() + "\n\t"), std::string::npos) << peer.out;
}

// A script's changes saved and opened again: every glyph is saved alike, aligned
// components at their resolved places.
TEST(LuaApiFamilyPeers, SavedProjectOpensWithTheSameGlyphs) {
    const fs::path mulish = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!fs::exists(mulish)) GTEST_SKIP() << "corpus missing";
    auto font = open::open_font(mulish);
    ASSERT_TRUE(font) << font.error();
    test::TempDir dir;
    const Ran r = run_long(*font, R"(
for _, m in ipairs(font.masters) do
  set_width('H', m.id, layer('H', m.id).width + 12)
  set_anchor('o', m.id, 'top', 260, m.x_height)
end
add_glyph('ohat')
for _, m in ipairs(font.masters) do set_components('ohat', m.id, {{base = 'o'}, {base = 'circumflexcomb', aligned = true}}) end
rename_glyph('a', 'a.sans')
save()" + quoted(dir / "saved.quillery") + ")");
    ASSERT_TRUE(r.changed);
    auto saved = open::open_font(dir / "saved.quillery");
    ASSERT_TRUE(saved) << saved.error();
    ASSERT_EQ(saved->glyphs.size(), r.font.glyphs.size());
    model::Font resolved = r.font;
    align::resolve_all(resolved);
    for (std::size_t i = 0; i < resolved.glyphs.size(); ++i)
        EXPECT_TRUE(project::same_saved(saved->glyphs[i], resolved.glyphs[i])) << resolved.glyphs[i].name;
    ASSERT_TRUE(saved->glyph("ohat") && saved->glyph("a.sans"));
    EXPECT_EQ(saved->glyph("a"), nullptr);
    // The aligned accent sits on o's new anchor in every master.
    for (const auto& m : saved->masters)
        EXPECT_NE(saved->glyph("ohat")->layers.at(m.id).components.at(1).xform.e, 0.0) << m.id;
}

// What removals leave behind: a colour index past a shortened palette, kerning naming a
// removed group, records naming a removed master. The fonts compile, pass the sanitizer and
// the dangling colour becomes the text colour.
TEST(LuaApiFamilyPeers, DanglingRecordsCompileIntoSaneFonts) {
    if (!shaping_peers()) GTEST_SKIP() << "hb-shape or ots-sanitize missing";
    if (!lua_api_family_peers_have("fontTools.ttLib")) GTEST_SKIP() << "python3-fonttools is missing";
    test::TempDir dir;
    const Ran r = run(compilable_font(), R"(
set_palette({'#ff0000', '#00ff00', '#0000ff'})
set_color_layers('A', {{glyph = 'l', color = 2}, {glyph = 'o', color = 0}})
set_palette({'#ff0000'})
set_group('public.kern1.L', {'l'})
kern('m01', 'public.kern1.L', 'o', -30)
kern('m01', 'A', 'o', -50)
set_group('public.kern1.L', {})
kern('m02', 'A', 'l', -25)
set_anchor('a', 'm02', 'top', 250, 520)
)" + write_compiled(dir / "variable.ttf") +
                                             "remove_master('m02')\n" + write_compiled(dir / "static.ttf") +
                                             "print(export_ttf(" + quoted(dir / "exported.ttf") + ") > 0, export_otf(" +
                                             quoted(dir / "exported.otf") + ") > 0)");
    // Each of the four compilations says that colour 2 went to the text colour.
    const std::string note = "colour 2 of the layer l of A is not in the palettes: the text colour\n";
    EXPECT_EQ(r.output, note + note + note + note + "true\ttrue\n");
    for (const char* name : {"variable.ttf", "static.ttf", "exported.ttf", "exported.otf"}) {
        EXPECT_EQ(sanitize(dir / name), "");
        // The kerning of the removed group is gone; A before o keeps its own pair.
        EXPECT_EQ(lua_api_family_peers_shape(dir / name, "Aolo"), "[A+550|o+500|l+280|o+500]\n") << name;
    }
    const auto colr = test::run_program({"/usr/bin/python3", "-c", R"(
import sys
from fontTools.ttLib import TTFont
for path in sys.argv[1:]:
    f = TTFont(path)
    layers = f['COLR'].ColorLayers['A']
    print(' '.join('%s:%d' % (l.name, l.colorID) for l in layers), len(f['CPAL'].palettes[0]))
)",
                                         (dir / "variable.ttf").string(), (dir / "exported.otf").string()});
    ASSERT_EQ(colr.status, 0) << colr.err;
    EXPECT_EQ(colr.out, "l:65535 o:0 1\nl:65535 o:0 1\n");
}

// Two masters at one place: the script may add them, compiling refuses naming both.
TEST(LuaApiFamilyPeers, TwoMastersAtOnePlaceAreRefusedByName) {
    const Ran r = run(compilable_font(), R"(
local id = add_master{name = 'Twin', location = {wght = 700}, from = 'm02'}
print(id)
try(compile)
try(export_ttf, 'never.ttf'))");
    const std::string lines = r.output;
    ASSERT_TRUE(lines.starts_with("m03\nerror: ")) << lines;
    const std::string message = lines.substr(4, lines.find('\n', 4) - 4);
    EXPECT_NE(message.find("Bold"), std::string::npos) << message;
    EXPECT_NE(message.find("Twin"), std::string::npos) << message;
    EXPECT_EQ(lines, "m03\n" + message + "\n" + message + "\n");
    EXPECT_FALSE(fs::exists("never.ttf"));
}

}  // namespace
}  // namespace quillery
