// The automatic feature code checked by peers: the generated text of fixture fonts compiles
// with our feature compiler and with fontTools feaLib (the STAT tables equal, both dumped by
// ttx), and fonts built with it shape as hb-shape says.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>

#include "core/batch/batch.h"
#include "core/collide/collide.h"
#include "core/compile/compile.h"
#include "core/fea/fea.h"
#include "core/features/features.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "fea_sfnt.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Generates feature code for fonts built in memory and for the Mulish corpus font, then checks it
// with outside programs. families_font and axes_font supply the glyph names, the fix and the axes
// from which the generator writes its text. One path compiles that text twice, here and through a
// fontTools script, with files in a temporary folder as the exchange. The other path compiles
// whole fonts, writes them to disk and compares the glyph names printed by hb-shape with expected
// lists. Tests that need an outside program are skipped when it is absent, while the last one
// needs just the corpus.
bool have(const char* program) { return fs::exists(program); }

// Runs the import itself, so an exit status of 0 shows that both the interpreter and the feaLib
// package are usable; testing for the python3 binary would miss an absent package.
bool fonttools() { return test::run_program({"/usr/bin/python3", "-c", "import fontTools.feaLib.builder"}).status == 0; }

// Adds a glyph with an outline on the first master's layer, so the font needs a master before the
// first call; the fixtures here rely on the one a default Font starts with.
void glyph(model::Font& f, const std::string& name, std::optional<std::uint32_t> cp = std::nullopt) {
    auto& g = test::add(f, name, cp);
    auto& layer = g.layers[f.masters.front().id];
    layer.width = 500;
    // The side of the square depends on the glyph count modulo 20, running from 100 to 290, so
    // glyphs added one after the other get different outlines.
    layer.contours.push_back(test::square(50, 0, 100 + 10.0 * static_cast<double>(f.glyphs.size() % 20)));
}

// Every family at least once: figures in four styles, fractions, ordinals, localised forms,
// small capitals with germandbls, repeats and positional forms, salt and all twenty sets, ccmp,
// ligatures, and a collision ligature involving i.
model::Font families_font() {
    model::Font f;
    f.info.family = "Auto Features";
    glyph(f, ".notdef");
    glyph(f, "space", 0x20);
    const char* figures[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    for (int i = 0; i < 10; ++i) glyph(f, figures[i], 0x30 + i);
    // Fifty glyphs, such as zero.numr and nine.tosf. They carry no code point, so shaped text
    // reaches them through a substitution alone.
    for (const char* suffix : {"numr", "dnom", "osf", "tf", "tosf"})
        for (const char* fig : figures) glyph(f, std::string(fig) + "." + suffix);
    glyph(f, "fraction", 0x2044);
    glyph(f, "slash", 0x2F);
    for (char c = 'a'; c <= 'z'; ++c) glyph(f, std::string(1, c), static_cast<std::uint32_t>(c));
    for (char c = 'A'; c <= 'Z'; ++c) glyph(f, std::string(1, c), static_cast<std::uint32_t>(c));
    glyph(f, "ordfeminine", 0xAA);
    glyph(f, "ordmasculine", 0xBA);
    glyph(f, "germandbls", 0xDF);
    glyph(f, "germandbls.sc");
    glyph(f, "a.sc");
    glyph(f, "b.sc");
    glyph(f, "i.loclTRK");
    glyph(f, "i.loclAZE");
    glyph(f, "f_f_i");
    glyph(f, "f_f");
    glyph(f, "c_t.dlig");
    glyph(f, "T_i");  // a collision fix
    glyph(f, "l.alt1");
    glyph(f, "l.alt2");
    glyph(f, "a.init");
    glyph(f, "a.fina");
    glyph(f, "g.salt");
    glyph(f, "g.alt");
    for (int n = 1; n <= 20; ++n) glyph(f, fmt::format("g.ss{:02}", n));
    glyph(f, "acutecomb", 0x301);
    glyph(f, "eacute", 0xE9);
    glyph(f, "one.sups");
    glyph(f, "A.case");
    // The pair matches the T_i glyph above. It moves that ligature to the collisions block, which
    // leaves it out under Turkish; the "Ti" cases of the shaping test depend on this.
    f.fixes = {{"T", "i", collide::FixKind::Ligature}};
    f.auto_features = true;
    f.reindex();
    return f;
}

// One axis gives wght alone, and 2 adds CONT. The quotes in the name of CONT would end the string
// early if they were copied as they are into the STAT code.
model::Font axes_font(int axes) {
    model::Font f = families_font();
    f.axes = {{"wght", "Weight", 100, 400, 900, {}}};
    if (axes == 2) f.axes.push_back({"CONT", "Contrast \"hi\"", 0, 0, 100, {}});
    f.masters.front().location = {{"wght", 400}};
    // Bold has a CONT position even when the font has one axis, so that case also covers an
    // instance location on an axis the font does not declare.
    f.instances = {{"Light", {{"wght", 300}}}, {"Bold", {{"wght", 700}, {"CONT", 50}}}};
    return f;
}

// The position in this list is the glyph ID. The base font, the glyph map and the compiled font
// are built from the same list, so both compilers number the glyphs alike.
std::vector<std::string> order_of(const model::Font& f) {
    std::vector<std::string> out;
    for (const auto& g : f.glyphs) out.push_back(g.name);
    return out;
}

// Compiles the same text with both compilers over the same glyph order. Differences outside STAT
// are tolerated here.
TEST(AutoFeaturePeers, GeneratedCodeCompilesAsFeaLibCompilesIt) {
    if (!fonttools()) GTEST_SKIP() << "fontTools is not installed for /usr/bin/python3";
    struct Case {
        std::string name;
        model::Font font;
    };
    std::vector<Case> cases = {{"families", families_font()}, {"stat_one_axis", axes_font(1)}, {"stat_two_axes", axes_font(2)}};
    if (auto mulish = open::open_font(test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace"); mulish) {
        mulish->auto_features = true;
        cases.push_back({"mulish", std::move(*mulish)});
    } else {
        // A non-fatal failure: the three fixture fonts are still checked when the corpus font does
        // not open.
        ADD_FAILURE() << "Mulish did not open: " << mulish.error();
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        features::regenerate(c.font);
        const std::string text = c.font.features;
        // Without this check a generator that wrote nothing could pass, since two compilations of
        // an empty text agree.
        ASSERT_NE(text.find(features::AUTO_BEGIN), std::string::npos);
        const auto order = order_of(c.font);
        const auto map = fea::GlyphMap::from_names(order);
        test::TempDir dir;
        // The script is given just the folder, so the file names are the interface with it:
        // base.ttf to build on, then for a case "families" families.fea as its input and
        // families.ttf as our result.
        test::write_file(dir / "base.ttf", test::minimal_sfnt(order, {}, nullptr));
        test::write_file(dir / (c.name + ".fea"), text);
        auto compiled = fea::compile_text(text, c.name + ".fea", map);
        ASSERT_TRUE(compiled.has_value()) << compiled.error().text << "\n"
                                          << (compiled.error().diagnostics.empty() ? std::string() : fea::describe(compiled.error().diagnostics[0], text, true));
        EXPECT_TRUE(compiled->tables.contains("GSUB"));
        // families_font has no axes, so STAT is required of the axis fixtures and of Mulish when
        // it has axes.
        if (!c.font.axes.empty()) {
            EXPECT_TRUE(compiled->tables.contains("STAT"));
        }
        test::write_file(dir / (c.name + ".ttf"), test::minimal_sfnt(order, compiled->tables, &*compiled));
        const fs::path script = fs::path(QUILLERY_SOURCE_DIR) / "tests" / "core" / "fea_peer.py";
        auto run = test::run_program({"/usr/bin/python3", script.string(), dir.path().string()});
        ASSERT_EQ(run.status, 0) << run.err;
        // The installed peer (fontTools 4.38) builds contextual lookups in other formats than the
        // newer one our compiler follows, so GSUB is compared by shaping below; STAT must match.
        EXPECT_TRUE(run.out.starts_with("@@ " + c.name + " equal") || run.out.starts_with("@@ " + c.name + " differ")) << run.out;
        // The line above accepts "differ", so a STAT mismatch has to be looked for by name in the
        // script's output.
        EXPECT_EQ(run.out.find("table STAT differs"), std::string::npos) << run.out;
    }
}

// "[name|name|...]" as hb-shape prints it with names only.
std::string hb(const fs::path& font, const std::string& text, const std::string& features = "", const std::string& language = "",
               const std::string& script = "") {
    // Without positions and clusters the output is names alone, so the expected strings do not
    // depend on widths or on how characters were grouped.
    std::vector<std::string> argv = {"/usr/bin/hb-shape", "--no-positions", "--no-clusters"};
    // Options left empty are not passed, and hb-shape then guesses the script from the text and
    // takes the language from the locale.
    if (!features.empty()) argv.push_back("--features=" + features);
    if (!language.empty()) argv.push_back("--language=" + language);
    if (!script.empty()) argv.push_back("--script=" + script);
    argv.push_back(font.string());
    argv.push_back(text);
    // The fixed locale makes the text argument read as UTF-8 and keeps the language of the machine
    // out of the result; under a Turkish locale "i" would come out as i.loclTRK.
    auto run = test::run_program(argv, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Shapes text with a font whose feature code is entirely generated. The cases also depend on the
// order of lookups: in "lll" the second l follows l and becomes l.alt1, then the third follows
// l.alt1 and becomes l.alt2.
TEST(AutoFeaturePeers, BuiltFontShapesAsGenerated) {
    if (!have("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    auto font = families_font();
    font.features = "";
    features::regenerate(font);
    auto built = compile::build_ttf(font);
    ASSERT_TRUE(built.has_value()) << built.error();
    test::TempDir dir;
    const auto path = dir / "auto.ttf";
    test::write_file(path, std::string(built->begin(), built->end()));
    struct Case {
        std::string text, features, language, expected;
    };
    // A single a has no letter on either side and could take both forms; the final form is applied
    // first, and a.fina is no longer a source for the initial one. In "ab ba" the first a is
    // followed by b, so it stays for the initial form. For salt, g has two alternates and the
    // plain feature value 1 picks the first, g.alt.
    const std::vector<Case> cases = {
        {"ffi", "", "", "[f_f_i]"},
        {"i", "", "tr", "[i.loclTRK]"},
        {"i", "", "az", "[i.loclAZE]"},
        {"1/2", "frac", "", "[one.numr|fraction|two.dnom]"},
        {"lll", "", "", "[l|l.alt1|l.alt2]"},
        {"Ti", "", "", "[T_i]"},
        {"Ti", "", "tr", "[T|i.loclTRK]"},  // the collision ligature is off, locl still applies
        {"ab", "smcp", "", "[a.sc|b.sc]"},
        {"AB", "c2sc", "", "[a.sc|b.sc]"},
        {"\xc3\x9f", "smcp", "", "[germandbls.sc]"},
        {"12", "onum", "", "[one.osf|two.osf]"},
        {"12", "tnum", "", "[one.tf|two.tf]"},
        {"1a", "ordn", "", "[one|ordfeminine]"},
        {"baab", "", "", "[b|a|a|b]"},
        {"a", "", "", "[a.fina]"},
        {"ab ba", "", "", "[a.init|b|space|b|a.fina]"},
        {"g", "salt", "", "[g.alt]"},
        {"g", "ss07", "", "[g.ss07]"},
        {"1", "sups", "", "[one.sups]"},
        {"ct", "dlig", "", "[c_t.dlig]"},
    };
    for (const auto& c : cases) EXPECT_EQ(hb(path, c.text, c.features, c.language), c.expected) << c.text << " " << c.features << " " << c.language;
}

// Small capitals and tabular figures made by the batch commands, in a font whose own code
// declares its language systems: the compiled font applies them to Latin and Cyrillic text.
TEST(AutoFeaturePeers, DerivedFormsReachEveryLanguageSystem) {
    if (!have("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    model::Font font;
    font.info.family = "Systems";
    glyph(font, ".notdef");
    glyph(font, "space", 0x20);
    for (char c = 'A'; c <= 'C'; ++c) glyph(font, std::string(1, c), static_cast<std::uint32_t>(c));
    for (char c = 'a'; c <= 'c'; ++c) glyph(font, std::string(1, c), static_cast<std::uint32_t>(c));
    glyph(font, "A-cy", 0x410);
    glyph(font, "Be-cy", 0x411);
    glyph(font, "a-cy", 0x430);
    glyph(font, "be-cy", 0x431);
    const char* figures[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    for (int i = 0; i < 10; ++i) {
        glyph(font, figures[i], 0x30 + i);
        // Widths run from 400 to 580 in steps of 20, so the tabular command starts from figures of
        // unequal width. back() is the figure just added.
        font.glyphs.back().layers[font.masters.front().id].width = 400 + 20 * i;
    }
    // The generated features have to come after these three statements to be registered for latn
    // and cyrl. The salt rule checks that code written by hand survives the two commands.
    font.features = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nlanguagesystem cyrl dflt;\n\n"
                    "feature salt {\n    sub a by b;\n} salt;\n";
    font.reindex();
    batch::BatchState state;
    for (const char* line : {"smallcaps", "tabular"}) {
        auto ran = batch::run(font, state, line, false);
        ASSERT_TRUE(ran.has_value()) << line << ": " << ran.error();
    }
    // Checks that the commands made the glyphs, a Cyrillic one among them, so that a later
    // mismatch points at the features and not at absent forms.
    ASSERT_NE(font.glyph("a-cy.sc"), nullptr);
    ASSERT_NE(font.glyph("one.tf"), nullptr);
    auto built = compile::compile(font);
    ASSERT_TRUE(built.has_value()) << built.error();
    test::TempDir dir;
    const auto path = dir / "systems.ttf";
    test::write_file(path, std::string(built->begin(), built->end()));
    struct Case {
        std::string text, features, script, expected;
    };
    // Digits belong to no particular script, so "12" is shaped once with latn and once with cyrl
    // forced; the Cyrillic letters select their script by themselves.
    const std::vector<Case> cases = {
        {"abc", "smcp", "", "[a.sc|b.sc|c.sc]"},
        {"ABC", "c2sc", "", "[a.sc|b.sc|c.sc]"},
        // The binary names a-cy.sc and be-cy.sc by their production names.
        {"\xd0\xb0\xd0\xb1", "smcp", "", "[uni0430.sc|uni0431.sc]"},
        {"\xd0\x90\xd0\x91", "c2sc", "", "[uni0430.sc|uni0431.sc]"},
        {"12", "tnum", "latn", "[one.tf|two.tf]"},
        {"12", "tnum", "cyrl", "[one.tf|two.tf]"},
        {"a1", "smcp,tnum", "", "[a.sc|one.tf]"},
        {"a", "salt", "", "[b]"},  // the designer's code still applies
    };
    for (const auto& c : cases)
        EXPECT_EQ(hb(path, c.text, c.features, "", c.script), c.expected) << c.text << " " << c.features << " " << c.script;
}

// Covers a full family without a peer program. The syntax check runs first, which separates a
// fault in the generated text from a failure later in the build.
TEST(AutoFeaturePeers, MulishBuildsWithAutomaticFeatures) {
    auto mulish = open::open_font(test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace");
    ASSERT_TRUE(mulish.has_value()) << mulish.error();
    mulish->auto_features = true;
    features::regenerate(*mulish);
    EXPECT_EQ(features::syntax_error(mulish->features), std::nullopt);
    auto built = compile::compile(*mulish);
    ASSERT_TRUE(built.has_value()) << built.error();
}

}  // namespace
}  // namespace quillery
