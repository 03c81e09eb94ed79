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
std::string indic_layout(const fs::path& font, const std::vector<const char*>& texts = {"\u0915\u0947", "\u0915\u0941", "\u0915\u093C",
                                                                                      "\u0915\u0947\u0902", "\u0915\u0941\u093C", "\u0915\u092E",
                                                                                      "\u092E\u0930\u0947", "\u0915\u0901\u0902", "\u0947\u0902",
                                                                                      "\u0941\u093C"}) {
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
    for (const char* text : texts)
        for (const char* variations : {"wght=400", "wght=700"}) {
            auto shaped = test::run_program({"/usr/bin/hb-shape", font.string(), "--script=deva", "--direction=ltr",
                                             std::string("--variations=") + variations, std::string("--text=") + text});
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

// The source's own marks and positioning (tests/fixtures/values/devanagari-markers: the same
// consonants and marks with a Vedic udatta, a sign of Devanagari and Latin scripts with two mark
// anchors, `_top` and `_topVedic`, and the dotted circle answering both): its blwm and abvm code
// begins with "# Automatic Code End", so the generated attachments come before the rules of the
// font's own (the nukta moved 100 down, the anusvara 40 up, after they are attached); on the dotted
// circle the class top attaches after topVedic and wins; the udatta, of a script beside
// Devanagari, stacks in mkmk too.
TEST(IndicMarks, TheSourcesInsertionMarkersPlaceTheGeneratedAttachmentsAsFontmakeDoes) {
    if (!fs::exists("/usr/bin/fontmake") || !fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "fontmake or hb-shape missing";
    const fs::path source = fs::path(QUILLERY_FIXTURES_DIR) / "values" / "devanagari-markers" / "QuilleryDevaMarkers.glyphs";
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
    const std::vector<const char*> texts = {"\u0915\u093C", "\u0915\u0902", "\u25CC\u0951", "\u0915\u0951\u0951",
                                            "\u25CC\u0951\u0951", "\u0915\u0947\u0951", "\u25CC\u0902", "\u0915\u0941\u093C"};
    const std::string peer = indic_layout(peer_path, texts);
    EXPECT_NE(peer.find("uni093C=0@-200,-100+0"), std::string::npos) << peer;
    EXPECT_EQ(indic_layout(ours_path, texts), peer);
}

}  // namespace
}  // namespace quillery
