// The marks and kerning of a script shaped by HarfBuzz's Indic shaper, as fontmake writes them:
// the marks above and below its bases in abvm and blwm, its kerning in dist, kern left to the
// default script (tests/fixtures/values/devanagari: a few Devanagari consonants, vowel signs,
// anusvara and nukta with their anchors, and a kerned pair). A candrabindu whose own anchor
// (_candra) no base answers takes no mark on its top anchor; a lone vowel sign and anusvara sit
// on the dotted circle, a base of no Indic script whose mark attachment comes after abvm's.
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/compile/builder.h"
#include "core/compile/compile.h"
#include "core/fea/fea.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Each script and language of GPOS with its features' tags, and the strings shaped (with the
// features `features` names besides those on by default).
std::string indic_layout(const fs::path& font, const std::vector<const char*>& texts = {"\u0915\u0947", "\u0915\u0941", "\u0915\u093C",
                                                                                      "\u0915\u0947\u0902", "\u0915\u0941\u093C", "\u0915\u092E",
                                                                                      "\u092E\u0930\u0947", "\u0915\u0901\u0902", "\u0947\u0902",
                                                                                      "\u0941\u093C"},
                         const std::string& features = "") {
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
                                             std::string("--variations=") + variations, "--features=" + features,
                                             std::string("--text=") + text});
            EXPECT_EQ(shaped.status, 0) << shaped.err;
            out += shaped.out;
        }
    return out;
}

// Our variable font of the .glyphs `source` and fontmake's, written in `dir` as ours.ttf and
// peer.ttf; the build's fault, or fontmake's, when either fails.
std::string build_both(const fs::path& source, const fs::path& dir) {
    auto font = glyphs::import(source.string());
    if (!font) return ::testing::PrintToString(font.error());
    auto ours = compile::compile(*font);
    if (!ours) return ::testing::PrintToString(ours.error());
    test::write_file(dir / "ours.ttf", std::string(ours->begin(), ours->end()));
    const auto built = test::run_program({test::fontmake_program(), "-g", source.string(), "-o", "variable", "--master-dir",
                                          (dir / "master_ufo").string(), "--instance-dir", (dir / "instance_ufo").string(),
                                          "--output-path", (dir / "peer.ttf").string()});
    return built.status == 0 ? "" : "fontmake: " + built.err;
}

TEST(IndicMarks, AboveAndBelowMarksAndDistKerningMatchFontmake) {
    if (!fs::exists("/usr/bin/fontmake") || !fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "fontmake or hb-shape missing";
    const fs::path source = fs::path(QUILLERY_FIXTURES_DIR) / "values" / "devanagari" / "QuilleryDeva.glyphs";
    const test::TempDir dir;
    const fs::path ours_path = dir / "ours.ttf", peer_path = dir / "peer.ttf";
    ASSERT_EQ(build_both(source, dir.path()), "");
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
    const test::TempDir dir;
    const fs::path ours_path = dir / "ours.ttf", peer_path = dir / "peer.ttf";
    ASSERT_EQ(build_both(source, dir.path()), "");
    const std::vector<const char*> texts = {"\u0915\u093C", "\u0915\u0902", "\u25CC\u0951", "\u0915\u0951\u0951",
                                            "\u25CC\u0951\u0951", "\u0915\u0947\u0951", "\u25CC\u0902", "\u0915\u0941\u093C"};
    const std::string peer = indic_layout(peer_path, texts);
    EXPECT_NE(peer.find("uni093C=0@-200,-100+0"), std::string::npos) << peer;
    EXPECT_EQ(indic_layout(ours_path, texts), peer);
}

// A glyph without a character takes the scripts of the characters from which the font's own
// substitutions reach it (tests/fixtures/values/devanagari-alternates: a Devanagari consonant, a
// Latin letter, the dotted circle, the anusvara, the udatta of Devanagari and Latin, the acute, and
// unencoded marks with `_top` and `top` anchors, each reached another way): the anusvara's
// alternate after a consonant (a chained rule's lookup), its stylistic form, a ligature of it with
// the dotted circle, and a form made in a feature of the Latin script alone take their marks in
// abvm; a form both the acute and the anusvara become in both; a form of the anusvara after a
// Latin letter, forms made only in a lookup no feature calls, and a form of the dotted circle alone
// are of no script and take theirs in mark and mkmk, as fontmake builds them.
TEST(IndicMarks, UnencodedGlyphsTakeTheScriptsTheSubstitutionsReachThemFromAsFontmakeDoes) {
    if (!fs::exists("/usr/bin/fontmake") || !fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "fontmake or hb-shape missing";
    const fs::path source = fs::path(QUILLERY_FIXTURES_DIR) / "values" / "devanagari-alternates" / "QuilleryDevaAlternates.glyphs";
    const test::TempDir dir;
    const fs::path ours_path = dir / "ours.ttf", peer_path = dir / "peer.ttf";
    ASSERT_EQ(build_both(source, dir.path()), "");
    const auto mark_features = [](const fs::path& font) {
        auto r = test::run_program({"/usr/bin/python3", std::string(QUILLERY_SOURCE_DIR) + "/tests/support/mark_features.py", font.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    const std::string peer = mark_features(peer_path);
    EXPECT_NE(peer.find("mkmk mark acutecomb candra_anusvaradeva dotmark dotmark3 uni0902.unused uni0951\n"), std::string::npos) << peer;
    EXPECT_EQ(mark_features(ours_path), peer);
    const std::vector<const char*> texts = {"\u0915\u0902\u0951", "\u25CC\u0902\u0951", "\u0915\u0902\u0301",
                                            "a\u0301\u0951", "a\u0902\u0951", "\u0915\u0951\u0902"};
    EXPECT_EQ(indic_layout(ours_path, texts, "ss01,ss03,ss05"), indic_layout(peer_path, texts, "ss01,ss03,ss05"));
    EXPECT_EQ(indic_layout(ours_path, texts), indic_layout(peer_path, texts));
}

// The glyphs a compiled GSUB reaches from a set: the lookups of its features, every language
// system's and those its feature variations put in their place, applied until the set grows no
// more; a lookup no feature calls reaches nothing; a ligature needs every component, a contextual
// rule a glyph of the set at each of its positions, and the lookup it calls works on the glyphs
// of its own position, on any glyph of the set past a lookup that changed the count of glyphs.
TEST(IndicMarks, SubstitutionsReachWhatTheirFeaturesMakeOfTheGlyphsGiven) {
    const std::vector<std::string> names = {".notdef", "a", "b", "c", "d", "e", "f", "x", "y"};
    const fea::GlyphMap map = fea::GlyphMap::from_names(names);
    const std::string chained = "lookup L {\n    sub a by b;\n    sub x by y;\n} L;\nfeature calt {\n    sub x a' lookup L;\n} calt;\n";
    // Rules on classes, many enough to be written as class definitions rather than one subtable
    // a rule, and rules on glyphs with longer contexts.
    std::string classes = "@LOW = [a c];\n@HIGH = [x y];\nlookup L {\n    sub a by b;\n    sub c by d;\n} L;\nfeature calt {\n";
    std::string glyph_rules = "lookup L {\n    sub a by b;\n    sub c by d;\n} L;\nfeature calt {\n";
    for (const char* back : {"@HIGH", "@HIGH @HIGH", "@LOW @HIGH", "@HIGH @LOW"})
        for (const char* ahead : {"", " @HIGH", " @LOW @HIGH", " @HIGH @HIGH"}) {
            classes += fmt::format("    sub {} @LOW' lookup L{};\n", back, ahead);
        }
    for (const char* back : {"x y x y", "y x y x", "e f e f", "f e f e"})
        for (const char* input : {"a", "c"}) glyph_rules += fmt::format("    sub {} {}' lookup L;\n", back, input);
    classes += "} calt;\n";
    glyph_rules += "} calt;\n";
    const std::string longer = "lookup M {\n    sub a by a e;\n} M;\nlookup L {\n    sub x by y;\n    sub e by f;\n} L;\n"
                               "feature calt {\n    sub a' lookup M x' lookup L;\n} calt;\n";
    struct Case {
        const char* what;
        std::string code;
        const char* start;
        const char* reached;
    };
    const Case cases[] = {
        {"a feature's substitution", "feature ss01 {\n    sub a by b;\n} ss01;\n", "a", "a b"},
        {"a lookup no feature calls", "lookup L {\n    sub a by b;\n} L;\n", "a", "a"},
        {"substitutions after one another: a sequence, alternates, a single one",
         "feature ccmp {\n    sub a by b c;\n} ccmp;\nfeature salt {\n    sub c from [d e];\n} salt;\n"
         "feature ss02 {\n    sub e by f;\n} ss02;\n",
         "a", "a b c d e f"},
        {"a feature of one script alone", "languagesystem latn dflt;\nfeature ss03 {\n    script latn;\n    sub a by f;\n} ss03;\n", "a", "a f"},
        {"a ligature without a component", "feature liga {\n    sub a x by d;\n} liga;\n", "a", "a"},
        {"a ligature with its components", "feature liga {\n    sub a x by d;\n} liga;\n", "a x", "a d x"},
        {"a chained rule without its context", chained, "a", "a"},
        {"a chained rule with it: the lookup called works on its position's glyph", chained, "a x", "a b x"},
        {"a rule of inputs alone", "lookup L {\n    sub x by y;\n} L;\nfeature calt {\n    sub a' x' lookup L;\n} calt;\n", "a x", "a x y"},
        {"a rule of inputs alone, one missing", "lookup L {\n    sub x by y;\n} L;\nfeature calt {\n    sub a' x' lookup L;\n} calt;\n", "x", "x"},
        {"rules on classes", classes, "c x", "c d x"},
        {"rules on classes, a class missing", classes, "a c", "a c"},
        {"rules on glyphs", glyph_rules, "c e f", "c d e f"},
        {"rules on glyphs, a glyph missing", glyph_rules, "a c f", "a c f"},
        {"past a lookup that makes more glyphs, any glyph of the set", longer, "a x", "a e f x y"},
        {"a reverse chained rule", "feature rclt {\n    rsub x a' by b;\n} rclt;\n", "a x", "a b x"},
        {"a reverse chained rule without its context", "feature rclt {\n    rsub x a' by b;\n} rclt;\n", "a", "a"},
        {"a feature variation's lookups", "conditionset Heavy {\n    wght 600 900;\n} Heavy;\nvariation rvrn Heavy {\n    sub a by c;\n} rvrn;\n",
         "a", "a c"},
    };
    const std::vector<fea::Axis> axes = {{"wght", 100, 400, 900, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto compiled = fea::compile_text("languagesystem DFLT dflt;\n" + c.code, "closure.fea", map, {}, axes);
        ASSERT_TRUE(compiled) << compiled.error().text;
        const auto gsub = compiled->tables.find("GSUB");
        ASSERT_NE(gsub, compiled->tables.end());
        std::vector<std::uint8_t> set(names.size(), 0);
        for (std::string_view start = c.start; !start.empty();) {
            const std::string_view name = start.substr(0, start.find(' '));
            set[*map.find(name)] = 1;
            start.remove_prefix(std::min(start.size(), name.size() + 1));
        }
        compile::detail::close_over_substitutions(gsub->second, set);
        std::string reached;
        for (std::size_t g = 0; g < names.size(); ++g)
            if (set[g]) reached += (reached.empty() ? "" : " ") + names[g];
        EXPECT_EQ(reached, c.reached);
    }
}

}  // namespace
}  // namespace quillery
