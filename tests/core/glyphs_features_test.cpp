// The feature code of .glyphs sources: its tokens (glyph predicates, number values), the
// files it includes, and the places its faults are named at.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/compile/compile.h"
#include "core/demo/demo.h"
#include "core/features/features.h"
#include "core/files/files.h"
#include "core/glyphs/glyphs.h"
#include "core/lang/lang.h"
#include "core/lua/lua.h"
#include "core/model/font.h"
#include "core/project/project.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Two masters on the weight axis with a number value each; a few Arabic and Latin glyphs, one
// of them not exported, one a mark by its stated category.
std::string source(std::string_view prefix, std::string_view feature) {
    return fmt::format(R"({{
.formatVersion = 3;
axes = ({{name = Weight; tag = wght;}});
featurePrefixes = ({{code = "{}"; name = Base;}});
features = ({{code = "{}"; tag = mark;}});
fontMaster = (
{{axesValues = (100); id = L; name = Light; numberValues = (-100, 5);}},
{{axesValues = (900); id = B; name = Bold; numberValues = (-200, 5);}}
);
glyphs = (
{{glyphname = a; layers = ({{layerId = L; width = 500;}}, {{layerId = B; width = 600;}}); unicode = 97;}},
{{glyphname = b; layers = ({{layerId = L; width = 500;}}, {{layerId = B; width = 600;}}); unicode = 98;}},
{{glyphname = beh-ar; layers = ({{layerId = L; width = 500;}}, {{layerId = B; width = 600;}}); unicode = 1576;}},
{{glyphname = behDotless-ar.init; layers = ({{layerId = L; width = 500;}}, {{layerId = B; width = 600;}});}},
{{glyphname = behDotless-ar.init.fbeh2; layers = ({{layerId = L; width = 500;}}, {{layerId = B; width = 600;}});}},
{{glyphname = behDotless-ar.init.alt; export = 0; layers = ({{layerId = L; width = 500;}}, {{layerId = B; width = 600;}});}},
{{category = Mark; glyphname = dot; layers = ({{layerId = L; width = 0;}}, {{layerId = B; width = 0;}}); subCategory = Nonspacing;}}
);
numbers = ({{name = belowmarkdrop;}}, {{name = gap;}});
unitsPerEm = 1000;
}})",
                       prefix, feature);
}

model::Font read(std::string_view prefix, std::string_view feature = "pos a 10;") {
    auto font = glyphs::import_text(source(prefix, feature), "T.glyphs", 1);
    if (!font) {
        ADD_FAILURE() << font.error();
        return {};
    }
    return std::move(*font);
}

TEST(GlyphsFeatureTokens, TokensBecomeTheGlyphsAndValuesTheyStandFor) {
    const model::Font font = read("");
    struct Case {
        const char* name;
        const char* code;
        const char* expected;  // the code made plain, or the fault's words
    } cases[] = {
        {"contains and not equal", R"(@x = [$[name contains "behDotless-ar.init" and name != "behDotless-ar.init.fbeh2"]];)",
         "@x = [behDotless-ar.init];"},
        {"the non-exported glyph is left out", R"([$[name beginswith "behDotless"]])", "[behDotless-ar.init behDotless-ar.init.fbeh2]"},
        {"or takes both, in glyph order", R"([$[name == "b" or name endswith "fbeh2" or unicode == "0061"]])",
         "[b behDotless-ar.init.fbeh2 a]"},
        {"stated category", R"([$[category == "Mark"]])", "[dot]"},
        {"category from the glyph data", R"([$[category == "Letter" and subCategory == "Lowercase"]])", "[a b]"},
        {"script by code point and by suffix", R"([$[script == "arabic"]])",
         "[beh-ar behDotless-ar.init behDotless-ar.init.fbeh2]"},
        {"not, like", R"([$[not name like "*-ar*"]])", "[a b dot]"},
        {"like is the whole name", R"([$[name like "b?h-a"]])", "[]"},
        {"code points compared as numbers", R"([$[unicode >= "0062"]])", "[b beh-ar]"},
        {"a number that varies", "pos a <0 $belowmarkdrop 0 0>;", "pos a <0 (wght=100:-100 wght=900:-200) 0 0>;"},
        {"a number that does not", "pos a $gap;", "pos a 5;"},
        {"a whole number past 64 bits, in full", "pos a ${gap * 0 + 1180591620717411303424};",
         "pos a 1180591620717411303424;"},
        {"and below", "pos a ${0 - 1180591620717411303424};", "pos a -1180591620717411303424;"},
        {"an expression, cut to a whole number", "pos a ${belowmarkdrop / 3 + gap * (2 - 1)};",
         "pos a (wght=100:-28 wght=900:-61);"},
        {"comments and strings are left as written", "# $nothing\nfeatureNames { name \"$5\"; };",
         "# $nothing\nfeatureNames { name \"$5\"; };"},
        {"an unknown number", "pos a $nosuch;", "token \"$nosuch\": the font has no number \"nosuch\""},
        {"an unknown object", "[$[colour == 3]]", "token \"$[colour == 3]\": unknown predicate object"},
        {"no comparison", "[$[name \"a\"]]", "token \"$[name \"a\"]\": expected a comparison"},
        {"no join", "[$[name == \"a\" name == \"b\"]]", "token \"$[name == \"a\" name == \"b\"]\": expected \"and\" or \"or\""},
        {"not closed", "[$[name == \"a\"", "token \"$[\": token not closed"},
        {"a lone sign", "pos a $ 5;", "token \"$\": unknown token"},
    };
    for (const auto& c : cases) {
        auto plain = features::expand_tokens(font, c.code);
        EXPECT_EQ(plain ? *plain : plain.error().message_in(true), c.expected) << c.name;
    }
    // The fault's place is the token's own, or the place inside it where reading stopped.
    auto fault = features::expand_tokens(font, "sub a by b;\n@x = [$[name == \"a\" nonsense]];");
    ASSERT_FALSE(fault);
    EXPECT_EQ(fault.error().offset, std::string_view("sub a by b;\n@x = [$[name == \"a\" ").size());
}

// A font's number values are kept by the project file and by the .glyphs file it writes, and
// its feature code keeps its tokens as written: the build resolves them.
TEST(GlyphsFeatureTokens, NumberValuesAndTokensOutliveSavingAndBuildAsVariableValues) {
    model::Font font = read("@low = [ $[name beginswith \\\"behDotless\\\"] ];", "pos a <0 $belowmarkdrop 0 0>;");
    ASSERT_EQ(font.masters.size(), 2u);
    EXPECT_EQ(font.masters[0].numbers.size(), 2u);
    EXPECT_EQ(font.masters[0].numbers.at("belowmarkdrop"), -100.0);
    EXPECT_EQ(font.masters[0].numbers.at("gap"), 5.0);
    EXPECT_EQ(font.masters[1].numbers.at("belowmarkdrop"), -200.0);
    EXPECT_NE(font.features.find("$belowmarkdrop"), std::string::npos);
    auto json = project::to_json(font);
    ASSERT_TRUE(json) << json.error();
    auto reopened = project::from_json(*json);
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_EQ(reopened->masters[1].numbers, font.masters[1].numbers);
    EXPECT_EQ(reopened->features, font.features);
    auto rewritten = glyphs::import_text(glyphs::to_text(font), "T.glyphs", 1);
    ASSERT_TRUE(rewritten) << rewritten.error();
    EXPECT_EQ(rewritten->masters[0].numbers, font.masters[0].numbers);
    EXPECT_EQ(rewritten->masters[1].numbers, font.masters[1].numbers);
    for (const model::Font* f : {&font, &*reopened}) {
        auto built = compile::compile(*f);
        EXPECT_TRUE(built) << built.error();
    }
}

// A fault of the source's own code is named at the source's piece (a class, a prefix, a
// feature) and the line inside it, not at a line of the text the pieces are joined into.
TEST(GlyphsFeatureTokens, FaultsAreNamedWhereTheSourceHasThem) {
    struct Case {
        const char* name;
        const char* prefix;
        const char* feature;
        const char* french;
        const char* english;
    } cases[] = {
        {"a rule of a feature", "languagesystem DFLT dflt;", "pos a 10;\\nsub a by nosuch;",
         "code de features : feature mark, ligne 2 : ", "feature code: feature mark, line 2: "},
        {"a rule of a prefix", "lookup x {\\n  sub a by b;\\n  sub a by b c d;\\n} x;", "pos a 10;",
         "code de features : préfixe Base, ligne 3 : ", "feature code: prefix Base, line 3: "},
        {"a syntax fault", "languagesystem DFLT dflt;\\n\\nlookup x { sub a by b } x;", "pos a 10;",
         "code de features : préfixe Base, ligne 3 : ", "feature code: prefix Base, line 3: "},
        {"an unknown token", "languagesystem DFLT dflt;", "pos a 10;\\npos b $nosuch;",
         "code de features : feature mark, ligne 2 : jeton « $nosuch »", "feature code: feature mark, line 2: token \"$nosuch\""},
    };
    for (const auto& c : cases) {
        const model::Font font = read(c.prefix, c.feature);
        auto built = compile::compile(font);
        ASSERT_FALSE(built) << c.name;
        if (!std::string_view(c.feature).contains('$')) {
            EXPECT_EQ(built.error().kind, compile::Error::Kind::source_feature_code) << c.name;
            EXPECT_EQ(built.error().line, std::size_t(c.french[std::string_view(c.french).find("ligne ") + 6] - '0')) << c.name;
        }
        EXPECT_TRUE(built.error().message_in(false).starts_with(c.french)) << c.name << ": " << built.error().message_in(false);
        EXPECT_TRUE(built.error().message_in(true).starts_with(c.english)) << c.name << ": " << built.error().message_in(true);
    }
}

// An included file stays included, read when the font is built: beside the source or where an
// absolute path names it; one that is not there is said when the source is read, and named at
// its place when the font is built.
TEST(GlyphsFeatureTokens, IncludesAreReadBesideTheSourceOrWhereTheirPathSays) {
    test::TempDir dir;
    test::write_file(dir / "beside.fea", "@beside = [a];\n");
    fs::create_directories(dir / "elsewhere");
    test::write_file(dir / "elsewhere" / "far.fea", "@far = [b];\n");
    const std::string far = (dir / "elsewhere" / "far.fea").string();
    const std::string prefix = "include(beside.fea);\\ninclude(" + far + ");\\nlanguagesystem DFLT dflt;";
    const fs::path file = dir / "T.glyphs";
    test::write_file(file, source(prefix, "pos @beside 10;\\npos @far 20;"));
    auto font = glyphs::import(file.string(), 1);
    ASSERT_TRUE(font) << font.error();
    EXPECT_NE(font->features.find("include(beside.fea);\ninclude(" + far + ");"), std::string::npos) << font->features;
    EXPECT_EQ(font->features.find("@beside = [a];"), std::string::npos) << font->features;
    EXPECT_TRUE(font->load_notes.unread_includes.empty());
    auto built = compile::compile(*font);
    EXPECT_TRUE(built) << built.error();

    test::write_file(file, source("languagesystem DFLT dflt;\\n\\ninclude(missing.fea);", "pos a 10;"));
    font = glyphs::import(file.string(), 1);
    ASSERT_TRUE(font) << font.error();
    ASSERT_EQ(font->load_notes.unread_includes.size(), 1u);
    EXPECT_EQ(font->load_notes.unread_includes[0].path, "missing.fea");
    built = compile::compile(*font);
    ASSERT_FALSE(built);
    const std::string said = built.error().message_in(true);
    EXPECT_TRUE(said.starts_with("feature code: prefix Base, line 3: ")) << said;
    EXPECT_NE(said.find("missing.fea"), std::string::npos) << said;
}

// An aalt that names a feature the code does not define builds, as the peer compiler builds it:
// the feature it names is passed over, the others give their alternates, and the build says
// what it passed over where the source has it (the source's piece, a file the code includes,
// the font's own code), once however often it is built; an aalt of defined features says
// nothing.
TEST(GlyphsFeatureTokens, AnAaltNamingAFeatureTheCodeLacksBuildsAndSaysWhere) {
    struct Case {
        const char* name;
        const char* prefix;
        const char* aalt;       // the automatic aalt's stored code; none without
        const char* included;   // the text of aalt.fea beside the source
        const char* features;   // the font's own code in place of the source's pieces
        const char* english;
        const char* french;
    } cases[] = {
        {"the source's automatic aalt", "", "feature salt;\\nfeature half;\\n", "", "",
         "feature code: feature aalt, line 2: feature half has not been defined",
         "code de features : feature aalt, ligne 2 : la feature half n’est pas définie"},
        {"an aalt of a prefix", "languagesystem DFLT dflt;\\nfeature aalt {\\n  feature half;\\n  feature salt;\\n} aalt;", "", "",
         "", "feature code: prefix Base, line 3: feature half has not been defined",
         "code de features : préfixe Base, ligne 3 : la feature half n’est pas définie"},
        {"an aalt of an included file", "include(aalt.fea);", "", "feature aalt {\n  feature salt;\n\n  feature half;\n} aalt;\n", "",
         "feature code: included file aalt.fea, line 4: feature half has not been defined",
         "code de features : fichier inclus aalt.fea, ligne 4 : la feature half n’est pas définie"},
        // Code the source does not keep in pieces is named by its own line.
        {"the font's own code", "", "", "", "feature aalt {\n  feature salt;\n  feature half;\n} aalt;\nfeature salt {\n  sub a by b;\n} salt;\n",
         "feature code: features.fea:3:3: feature half has not been defined",
         "code de features : features.fea:3:3: la feature half n’est pas définie"},
        {"an aalt of defined features", "", "feature salt;\\n", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        std::string text = source(c.prefix, "sub a by b;");
        text.replace(text.find("tag = mark;"), std::string_view("tag = mark;").size(), "tag = salt;");
        if (*c.aalt)
            text.replace(text.find("features = ("), std::string_view("features = (").size(),
                         fmt::format("features = ({{automatic = 1; code = \"{}\"; tag = aalt;}}, ", c.aalt));
        test::write_file(dir / "T.glyphs", text);
        test::write_file(dir / "aalt.fea", c.included);
        auto font = glyphs::import((dir / "T.glyphs").string(), 1);
        ASSERT_TRUE(font) << font.error();
        if (*c.features) font->features = c.features;
        for (const bool english : {true, false}) {
            std::vector<compile::Error> warnings;
            for (int run = 0; run < 2; ++run) {
                auto built = compile::compile(*font, {.warnings = &warnings});
                ASSERT_TRUE(built) << built.error();
                std::vector<std::string> said;
                for (const compile::Error& w : warnings) said.push_back(w.message_in(english));
                const std::string expected = english ? c.english : c.french;
                EXPECT_EQ(said, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected})
                    << "run " << run;
                if (run > 0 || !fs::exists("/usr/bin/hb-shape")) continue;
                test::write_file(dir / "T.ttf", std::string(built->begin(), built->end()));
                auto shaped = test::run_program({"/usr/bin/hb-shape", (dir / "T.ttf").string(), "a", "--features=aalt", "--no-positions"});
                EXPECT_EQ(shaped.out, "[b=0]\n") << "the alternates of salt";
            }
        }
    }
}

// A script's compile(), export_ttf() and export_otf() say it in the run's output, in the run's language.
TEST(GlyphsFeatureTokens, AScriptsBuildSaysWhatTheFeatureCodeLeftOut) {
    std::string text = source("", "sub a by b;");
    text.replace(text.find("tag = mark;"), std::string_view("tag = mark;").size(), "tag = salt;");
    text.replace(text.find("features = ("), std::string_view("features = (").size(),
                 "features = ({automatic = 1; code = \"feature salt;\\nfeature half;\\n\"; tag = aalt;}, ");
    const test::TempDir dir;
    test::write_file(dir / "T.glyphs", text);
    auto font = glyphs::import((dir / "T.glyphs").string(), 1);
    ASSERT_TRUE(font) << font.error();
    const std::string script = "local b = compile()\nprint(export_ttf('" + (dir / "T.ttf").string() + "') == #b)\n" +
                               "print(export_otf('" + (dir / "T.otf").string() + "') > 0)\n";
    for (const auto& [language, warning] :
         {std::pair{"en", "feature code: feature aalt, line 2: feature half has not been defined"},
          std::pair{"fr", "code de features : feature aalt, ligne 2 : la feature half n’est pas définie"}}) {
        auto r = lua::run_hosted(*font, script, language, std::chrono::seconds(60), lua::ScriptHost{});
        ASSERT_TRUE(std::holds_alternative<lua::ScriptSuccess>(r)) << std::get<lua::ScriptFailure>(r).message;
        EXPECT_EQ(std::get<lua::ScriptSuccess>(r).output, fmt::format("{0}\n{0}\ntrue\n{0}\ntrue\n", warning)) << language;
    }
}

// Built from sources on disk, the warning names the UFO whose code it is in, as a fault does:
// the default master's, beside the designspace.
TEST(GlyphsFeatureTokens, TheWarningOfSourcesOnDiskNamesTheirFile) {
    std::string text = source("", "sub a by b;");
    text.replace(text.find("tag = mark;"), std::string_view("tag = mark;").size(), "tag = salt;");
    text.replace(text.find("features = ("), std::string_view("features = (").size(),
                 "features = ({automatic = 1; code = \"feature half;\\nfeature salt;\\n\"; tag = aalt;}, ");
    auto font = glyphs::import_text(text, "T.glyphs", 1);
    ASSERT_TRUE(font) << font.error();
    const test::TempDir dir;
    auto written = ufo::export_sources(*font, (dir / "sources").string(), true);
    ASSERT_TRUE(written) << written.error();
    ASSERT_TRUE(written->ends_with(".designspace")) << *written;
    std::vector<compile::Error> warnings;
    auto built = compile::build_sources(*written, nullptr, {.warnings = &warnings});
    ASSERT_TRUE(built) << built.error();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings.front().message_in(true),
              (dir / "sources" / "T-Light.ufo").string() + " : features.fea:5:1: feature half has not been defined");
}

// Families of the corpus whose feature code stopped the build: a lookup of single and multiple
// substitutions (Naskh's rlig_isol), variable kerning at masters on the points of an axis
// mapping (Devanagari's).
TEST(GlyphsFeatureTokens, CorpusFamiliesWhoseCodeOnceStoppedTheBuildBuild) {
    for (const char* path : {"noto-naskh-arabic/NotoNaskhArabic.glyphspackage", "noto-serif-devanagari/NotoSerifDevanagari.glyphspackage"}) {
        const fs::path source = test::corpus_dir() / path;
        if (!fs::exists(source)) GTEST_SKIP() << source << " is not there";
        auto font = glyphs::import(source.string());
        ASSERT_TRUE(font) << path << ": " << font.error();
        auto built = compile::compile(*font);
        EXPECT_TRUE(built) << path << ": " << built.error();
    }
}

// One text in both languages.
struct TokenBoth {
    std::string en, fr;
    const std::string& in(bool english) const { return english ? en : fr; }
};

// A token fault is data in both languages, and the build's refusal is worded in the language
// asked.
TEST(GlyphsFeatureTokens, FaultsAreWordedInTheLanguageAsked) {
    model::Font font = demo::font();
    struct Case {
        std::string code;
        TokenBoth message;  // the fault's message
        TokenBoth built;    // the build's refusal of the same code
    };
    const std::vector<Case> cases = {
        {"pos a $nosuch;",
         {"token \"$nosuch\": the font has no number \"nosuch\"", "jeton « $nosuch » : nombre « nosuch » inconnu de la fonte"},
         {"feature code: line 1: token \"$nosuch\": the font has no number \"nosuch\"",
          "code de features : ligne 1 : jeton « $nosuch » : nombre « nosuch » inconnu de la fonte"}},
        {"\n[$[colour == 3]]",
         {"token \"$[colour == 3]\": unknown predicate object", "jeton « $[colour == 3] » : objet de prédicat inconnu"},
         {"feature code: line 2: token \"$[colour == 3]\": unknown predicate object",
          "code de features : ligne 2 : jeton « $[colour == 3] » : objet de prédicat inconnu"}},
        {"pos a ${4 / 0};", {"token \"${4 / 0}\": division by zero", "jeton « ${4 / 0} » : division par zéro"},
         {"feature code: line 1: token \"${4 / 0}\": division by zero",
          "code de features : ligne 1 : jeton « ${4 / 0} » : division par zéro"}},
        {"pos a $ 5;", {"token \"$\": unknown token", "jeton « $ » : jeton inconnu"},
         {"feature code: line 1: token \"$\": unknown token", "code de features : ligne 1 : jeton « $ » : jeton inconnu"}},
    };
    for (const Case& c : cases) {
        const auto fault = features::expand_tokens(font, c.code);
        ASSERT_FALSE(fault) << c.code;
        for (const bool english : {true, false}) {
            SCOPED_TRACE(c.code + (english ? " (English)" : " (French)"));
            EXPECT_EQ(fault.error().message_in(english), c.message.in(english));
            const auto built = features::build_code(font, c.code, english);
            ASSERT_FALSE(built);
            EXPECT_EQ(built.error(), c.built.in(english));
        }
    }
}

}  // namespace
}  // namespace quillery
