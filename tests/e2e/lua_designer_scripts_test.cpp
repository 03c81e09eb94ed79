// Scripts a designer would write, run by `quillery --lua` on Mulish.glyphs into a project
// file, reopened, exported as sources by `quillery --batch`, and read back by fontTools.
#include <gtest/gtest.h>

#include "core/files/files.h"
#include "core/model/model.h"
#include "core/open/open.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

const fs::path mulish = test::corpus_dir() / "mulish" / "Mulish.glyphs";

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

std::optional<Exported> run_script(const test::TempDir& dir, const std::string& script) {
    test::write_file(dir / "s.lua", script);
    const fs::path out = dir / "out.quillery";
    auto r = test::run_program({test::quillery_exe(), "--lua", (dir / "s.lua").string(), mulish.string(), out.string()},
                               env_of(dir));
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.status != 0) return std::nullopt;
    auto font = open::open_font(out);
    EXPECT_TRUE(font.has_value()) << font.error();
    if (!font) return std::nullopt;
    return Exported{std::move(*font), export_sources(dir, out, "exported")};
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
    return fs::exists(mulish) &&
           test::run_program({"/usr/bin/python3", "-c", "import ufoLib2, fontTools.pens.boundsPen"}).status == 0;
}

TEST(LuaDesignerScripts, RenameEveryGlyphWithASuffix) {
    if (!have_peers()) GTEST_SKIP() << "Mulish or fontTools/ufoLib2 missing";
    test::TempDir dir;
    auto done = run_script(dir, R"(
for _, name in ipairs(font.glyphs) do
  if name ~= '.notdef' then
    assert(rename_glyph(name, name .. '.alt1'), name)
  end
end)");
    ASSERT_TRUE(done);
    for (const auto& glyph : done->font.glyphs) {
        if (glyph.name == ".notdef") continue;
        EXPECT_TRUE(glyph.name.ends_with(".alt1")) << glyph.name;
        for (const auto& [key, layer] : glyph.layers)
            for (const auto& c : layer.components) EXPECT_TRUE(c.base.ends_with(".alt1")) << glyph.name << " " << c.base;
    }
    const fs::path original = export_sources(dir, mulish, "original");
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
    auto done = run_script(dir, R"(
local sidebearings = {H = {62, 62}, O = {41, 43}, n = {55, 48}, o = {39, 39}, l = {60, 60}}
for name, sb in pairs(sidebearings) do
  for _, m in ipairs(font.masters) do
    local l = layer(name, m.id)
    if l and #l.contours > 0 then
      local left, right = math.huge, -math.huge
      for _, c in ipairs(l.contours) do
        for _, n in ipairs(c.nodes) do left = math.min(left, n.x) right = math.max(right, n.x) end
      end
      local shift = sb[1] - left
      for _, c in ipairs(l.contours) do
        for _, n in ipairs(c.nodes) do n.x = n.x + shift end
      end
      set_contours(name, m.id, l.contours)
      set_width(name, m.id, right + shift + sb[2])
    end
  end
end)");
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
    auto done = run_script(dir, R"(
local bases = {'a', 'e', 'o', 'u', 'n'}
local made = {}
for _, base in ipairs(bases) do
  for _, m in ipairs(font.masters) do
    local l = layer(base, m.id)
    set_anchor(base, m.id, 'top', math.floor(l.width / 2 + 0.5), m.x_height + 10)
  end
  local name = base .. 'acute.alt'
  assert(add_glyph(name))
  for _, m in ipairs(font.masters) do
    set_components(name, m.id, {{base = base}, {base = 'acutecomb'}})
  end
  made[#made + 1] = name
end
print(align_components(made, true)))");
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
    auto done = run_script(dir, R"(
assert(add_glyph('roundel'))
assert(add_glyph('house'))
for _, m in ipairs(font.masters) do
  local weight = 40 + (m.location.wght or 400) / 10
  set_contours('roundel', m.id, shape_ring{cx = 320, cy = 350, rx = 280, ry = 360, flank = weight, head = weight * 0.8})
  set_width('roundel', m.id, 640)
  import_svg('house', m.id, ')" + icon.string() + R"(')
  set_width('house', m.id, m.cap_height + 100)
end)");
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

}  // namespace
}  // namespace quillery
