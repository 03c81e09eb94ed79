// The script functions checked against peers and against the library's own calls: the
// outlines `layer` gives for Mulish's masters equal ufoLib2's contours point for point,
// `set_features` accepts what fontTools feaLib parses, icons imported in cap mode fill the cap
// height from the origin, and the curve tools leave Mulish's glyphs as the direct calls do.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/curvature/curvature.h"
#include "core/files/files.h"
#include "core/geom/geom.h"
#include "core/lua/lua.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path mulish_designspace = test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace";

bool python_has(const char* module) {
    return test::run_program({"/usr/bin/python3", "-c", std::string("import ") + module}).status == 0;
}

lua::ScriptSuccess run_ok(const model::Font& font, const std::string& script) {
    auto r = lua::run_hosted(font, script, "en", 120s, lua::ScriptHost{});
    if (auto* s = std::get_if<lua::ScriptSuccess>(&r)) return std::move(*s);
    ADD_FAILURE() << std::get<lua::ScriptFailure>(r).message;
    return {};
}

std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(LuaApiPeers, LayerEqualsUfoLib2OnEveryMulishMaster) {
    if (!python_has("ufoLib2")) GTEST_SKIP() << "python3-ufolib2 is missing";
    auto font = open::open_font(mulish_designspace);
    ASSERT_TRUE(font.has_value()) << font.error();
    ASSERT_EQ(font->masters.size(), 3u);
    // One line per contour: glyph, master, contour position, then each node.
    const auto ours = run_ok(*font, R"(
for _, m in ipairs(font.masters) do
  for _, name in ipairs(font.glyphs) do
    local l = layer(name, m.id)
    if l then
      for i, c in ipairs(l.contours) do
        local parts = {name, m.id, i}
        for _, n in ipairs(c.nodes) do
          parts[#parts + 1] = string.format('%.3f,%.3f,%s', n.x, n.y, n.kind)
        end
        print(table.concat(parts, ' '))
      end
    end
  end
end)");
    const auto peer = test::run_program({"/usr/bin/python3", "-c", R"(
import sys, os, ufoLib2
from fontTools.designspaceLib import DesignSpaceDocument
doc = DesignSpaceDocument.fromfile(sys.argv[1])
for k, source in enumerate(doc.sources):
    ufo = ufoLib2.Font.open(os.path.join(os.path.dirname(sys.argv[1]), source.filename))
    mid = 'm%02d' % (k + 1)
    for glyph in ufo:
        for i, contour in enumerate(glyph.contours):
            parts = [glyph.name, mid, str(i + 1)]
            for p in contour.points:
                parts.append('%.3f,%.3f,%s' % (p.x, p.y, 'off' if p.type is None else p.type))
            print(' '.join(parts))
)",
                                         mulish_designspace.string()});
    ASSERT_EQ(peer.status, 0) << peer.err;
    const auto a = sorted_lines(ours.output);
    const auto b = sorted_lines(peer.out);
    ASSERT_GT(b.size(), 1000u);
    EXPECT_EQ(a.size(), b.size());
    std::vector<std::string> only_ours, only_peer;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_ours));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_peer));
    EXPECT_TRUE(only_ours.empty()) << only_ours.front();
    EXPECT_TRUE(only_peer.empty()) << only_peer.front();
    EXPECT_FALSE(ours.changed);
}

TEST(LuaApiPeers, SetFeaturesAcceptsWhatFeaLibParses) {
    if (!python_has("fontTools.feaLib.parser")) GTEST_SKIP() << "python3-fonttools is missing";
    const std::vector<std::string> snippets = {
        "languagesystem DFLT dflt;\nlanguagesystem latn dflt;",
        "feature liga { sub f i by f_i; } liga;",
        "feature liga { sub f i by f_i } liga;",
        "@lc = [a b c];",
        "@lc = [a b c;",
        "feature kern { pos a b -40; } kern;",
        "feature kern { pos a b -40; } kerx;",
        "lookup L1 { sub a by b; } L1;\nfeature calt { lookup L1; } calt;",
        "feature smcp { sub [a b] by [a.sc b.sc]; } smcp;",
        "table GDEF { GlyphClassDef [a], , , ; } GDEF;",
        "markClass acutecomb <anchor 0 700> @TOP;\nfeature mark { pos base a <anchor 250 500> mark @TOP; } mark;",
        "feature aalt { feature smcp; } aalt;",
        "feature liga { sub f i by ; } liga;",
        "feature ss01 { featureNames { name \"Alt\"; }; sub a by a.alt; } ss01;",
        "}",
    };
    std::string peer_script = "import io, sys\nfrom fontTools.feaLib.parser import Parser\nfor s in sys.argv[1:]:\n"
                              "    try:\n        Parser(io.StringIO(s)).parse()\n        print('1')\n"
                              "    except Exception:\n        print('0')\n";
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", peer_script};
    std::string script;
    for (const auto& s : snippets) {
        argv.push_back(s);
        std::string quoted;
        for (char c : s) quoted += c == '\n' ? std::string("\\n") : c == '"' ? std::string("\\\"") : std::string(1, c);
        script += "print(pcall(set_features, \"" + quoted + "\") and '1' or '0')\n";
    }
    const auto peer = test::run_program(argv);
    ASSERT_EQ(peer.status, 0) << peer.err;
    model::Font font;
    const auto ours = run_ok(font, script);
    EXPECT_EQ(ours.output, peer.out);
    // Both refuse something and accept something: the table tells the two apart.
    EXPECT_NE(peer.out.find('0'), std::string::npos);
    EXPECT_NE(peer.out.find('1'), std::string::npos);
}

TEST(LuaApiPeers, AdwaitaIconsInCapModeFillTheCapHeightFromTheOrigin) {
    const fs::path icons = "/usr/share/icons/Adwaita/scalable/places";
    const std::vector<std::string> names = {"folder-symbolic.svg", "user-home-symbolic.svg",
                                            "network-workgroup-symbolic.svg", "user-trash-symbolic.svg"};
    if (!fs::exists(icons / names[0])) GTEST_SKIP() << "adwaita-icon-theme is missing";
    model::Font font;
    font.masters[0].cap_height = 712;
    for (std::size_t i = 0; i < names.size(); ++i) font.glyphs.push_back(model::Glyph::make("icon" + std::to_string(i)));
    font.reindex();
    std::string script;
    for (std::size_t i = 0; i < names.size(); ++i)
        script += "print(import_svg('icon" + std::to_string(i) + "', 'm01', '" + (icons / names[i]).string() + "'))\n";
    const auto ours = run_ok(font, script);
    ASSERT_TRUE(ours.changed);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const auto& layer = ours.font.glyphs[i].layers.at("m01");
        ASSERT_FALSE(layer.contours.empty());
        const geom::Rect box = geom::bbox(layer.outline());
        EXPECT_NEAR(box.y1 - box.y0, 712.0, 1.0);
        EXPECT_NEAR(box.x0, 0.0, 1.0);
        EXPECT_NEAR(box.y0, 0.0, 1.0);
    }
}

TEST(LuaApiPeers, CurveToolsOnMulishEqualTheDirectCalls) {
    auto font = open::open_font(mulish_designspace);
    ASSERT_TRUE(font.has_value()) << font.error();
    const std::string m = font->masters.front().id;
    model::Font want = *font;
    std::size_t balanced = 0, jumps = 0, smoothed = 0;
    for (auto& glyph : want.glyphs) {
        auto it = glyph.layers.find(m);
        if (it == glyph.layers.end()) continue;
        jumps += curvature::collect_jumps(it->second.contours).size();
        balanced += curvature::balance(it->second, {});
        smoothed += curvature::curve_to_line(it->second, {}).smoothed;
    }
    const auto ours = run_ok(*font, "local m = '" + m + R"('
local jumps, balanced, smoothed = 0, 0, 0
for _, name in ipairs(font.glyphs) do
  jumps = jumps + #curvature_jumps(name, m)
  balanced = balanced + balance_handles(name, m)
  smoothed = smoothed + curve_to_line(name, m)
end
print(jumps, balanced, smoothed))");
    EXPECT_EQ(ours.output, std::to_string(jumps) + "\t" + std::to_string(balanced) + "\t" + std::to_string(smoothed) + "\n");
    EXPECT_GT(balanced, 0u);
    for (std::size_t g = 0; g < want.glyphs.size(); ++g) {
        auto it = want.glyphs[g].layers.find(m);
        if (it == want.glyphs[g].layers.end()) continue;
        ASSERT_EQ(ours.font.glyphs[g].layers.at(m).contours, it->second.contours) << want.glyphs[g].name;
    }
}

}  // namespace
}  // namespace quillery
