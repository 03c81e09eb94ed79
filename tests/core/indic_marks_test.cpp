// The marks and kerning of a script shaped by HarfBuzz's Indic shaper, as fontmake writes them:
// the marks above and below its bases in abvm and blwm, its kerning in dist, kern left to the
// default script (tests/fixtures/values/devanagari: a few Devanagari consonants, vowel signs,
// anusvara and nukta with their anchors, and a kerned pair). A candrabindu whose own anchor
// (_candra) no base answers takes no mark on its top anchor; a lone vowel sign and anusvara sit
// on the dotted circle, a base of no Indic script whose mark attachment comes after abvm's.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/compile/compile.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Each script and language of GPOS with its features' tags, and the strings shaped.
std::string indic_layout(const fs::path& font) {
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "t = TTFont(sys.argv[1])['GPOS'].table\n"
        "for sr in t.ScriptList.ScriptRecord:\n"
        "    langs = [('dflt', sr.Script.DefaultLangSys)] + [(l.LangSysTag, l.LangSys) for l in sr.Script.LangSysRecord]\n"
        "    for tag, ls in langs:\n"
        "        if ls is not None:\n"
        "            print(sr.ScriptTag, tag, sorted(t.FeatureList.FeatureRecord[i].FeatureTag for i in ls.FeatureIndex))\n";
    auto r = test::run_program({"/usr/bin/python3", "-c", script, font.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string out = r.out;
    for (const char* text : {"\u0915\u0947", "\u0915\u0941", "\u0915\u093C", "\u0915\u0947\u0902", "\u0915\u0941\u093C", "\u0915\u092E",
                             "\u092E\u0930\u0947", "\u0915\u0901\u0902", "\u0947\u0902", "\u0941\u093C"})
        for (const char* variations : {"wght=400", "wght=700"}) {
            auto shaped = test::run_program({"/usr/bin/hb-shape", font.string(), std::string("--variations=") + variations,
                                             std::string("--text=") + text});
            EXPECT_EQ(shaped.status, 0) << shaped.err;
            out += shaped.out;
        }
    return out;
}

TEST(IndicMarks, AboveAndBelowMarksAndDistKerningMatchFontmake) {
    if (!fs::exists("/usr/bin/fontmake") || !fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "fontmake or hb-shape missing";
    const fs::path source = fs::path(QUILLERY_FIXTURES_DIR) / "values" / "devanagari" / "QuilleryDeva.glyphs";
    auto font = glyphs::import(source.string());
    ASSERT_TRUE(font) << font.error();
    auto ours = compile::compile(*font);
    ASSERT_TRUE(ours) << ours.error();
    const test::TempDir dir;
    const fs::path ours_path = dir / "ours.ttf", peer_path = dir / "peer.ttf";
    test::write_file(ours_path, std::string(ours->begin(), ours->end()));
    const auto built = test::run_program({"/usr/bin/fontmake", "-g", source.string(), "-o", "variable", "--master-dir",
                                          (dir / "master_ufo").string(), "--instance-dir", (dir / "instance_ufo").string(),
                                          "--output-path", peer_path.string()});
    ASSERT_EQ(built.status, 0) << built.err;
    const std::string peer = indic_layout(peer_path);
    EXPECT_NE(peer.find("dev2 dflt ['abvm', 'blwm', 'dist'"), std::string::npos) << peer;
    EXPECT_EQ(indic_layout(ours_path), peer);
}

}  // namespace
}  // namespace quillery
