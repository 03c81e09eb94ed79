// The automatic feature code: the layout of the feature text around the designer's code, each
// family of generated features over tiny fonts, the collisions block and the STAT table.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/collide/collide.h"
#include "core/features/features.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "model_test_util.h"

namespace quillery {
namespace {

// Compares the text of the feature generator with exact expected strings. Most checks start from a
// list of glyph names, code points and export flags, turned into a font without a drawing. They
// then either call generate for the bare block or regenerate for the whole feature text, where the
// blocks are placed around the designer's code. The text is cut into lines, feature bodies and
// class lines for the comparison, so spacing and order count. user_features serves as the inverse
// of regenerate: it has to give back the designer's code unchanged. The collisions block, the STAT
// table, the detection of unchanged glyphs and the position of syntax errors are tested the same
// way.
struct G {
    std::string name;
    std::optional<std::uint32_t> cp = std::nullopt;
    bool exported = true;
};

// Glyphs keep the order of the list, which lets a test show that the generated order does not
// follow it. The index is rebuilt once, after the last glyph is added.
model::Font font_of(const std::vector<G>& glyphs) {
    model::Font f;
    for (const auto& g : glyphs) {
        auto& made = test::add(f, g.name, g.cp);
        made.export_ = g.exported;
    }
    f.reindex();
    return f;
}

// Empty lines are kept, and a final line feed yields one more empty line: "a\n" gives "a" and "",
// and an empty text gives a single "". A carriage return stays in its line.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        out.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// The bodies of every feature block with the tag, in order, joined by "|" (a missing feature
// gives ""); each block is the lines between its braces.
std::string feature(std::string_view text, std::string_view tag) {
    std::string out;
    const auto lines = split_lines(text);
    // Whole lines are compared, so a block is found when its braces stand as the generator writes
    // them. A feature written on one line, such as the kern code used below, is not seen.
    const std::string open = "feature " + std::string(tag) + " {", close = "} " + std::string(tag) + ";";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != open) continue;
        if (!out.empty()) out += "|";
        std::string body;
        // The inner loop moves the same index, so the search resumes after the closing line. The
        // lines keep their indentation, which is why the expected bodies start with spaces.
        for (++i; i < lines.size() && lines[i] != close; ++i) body += (body.empty() ? "" : "\n") + lines[i];
        out += body;
    }
    return out;
}

// Takes lines that begin with @ in the first column: class definitions match, while the indented
// rules that use a class do not.
std::vector<std::string> classes(std::string_view text) {
    std::vector<std::string> out;
    for (auto& l : split_lines(text))
        if (l.starts_with("@")) out.push_back(l);
    return out;
}

// The sizes are in bytes, not characters: AUTO_BEGIN has 81 characters, five of them accented
// letters of two bytes in UTF-8, hence 86. Blocks in existing text are found by these exact lines,
// so a changed marker would make an older block look like designer's code.
TEST(FeatureMarkers, AreTheExactLinesWithTheirByteLengths) {
    EXPECT_EQ(features::AUTO_BEGIN.size(), 86u);
    EXPECT_EQ(features::AUTO_END.size(), 19u);
    EXPECT_EQ(collide::BLOCK_BEGIN.size(), 89u);
    EXPECT_EQ(collide::BLOCK_END.size(), 25u);
    EXPECT_EQ(collide::OLD_BLOCK_BEGIN.size(), 90u);
    EXPECT_EQ(collide::OLD_BLOCK_END.size(), 26u);
    EXPECT_EQ(features::AUTO_BEGIN, "# quillery:auto début (bloc généré d'après les noms des glyphes, ne pas modifier)");
}

// ---- layout ----

model::Font ligature_font() {
    // T_h and T.short serve the fixes that the tests add, a ligature for T before h and an
    // alternate for T before o. f_i stays free for the automatic liga feature.
    auto f = font_of({{"f", 0x66}, {"i", 0x69}, {"f_i"}, {"T", 0x54}, {"h", 0x68}, {"T_h"}, {"T.short"}, {"o", 0x6F}});
    f.auto_features = true;
    return f;
}

// Fixes the order of the text: collisions block, automatic block, designer's code. The automatic
// block is controlled by auto_features, the collisions block by the fixes, and switching off the
// first must not remove the second.
TEST(FeatureLayout, BlocksStandInFrontOfTheUserCodeInOrder) {
    auto f = ligature_font();
    f.fixes = {{"T", "h", collide::FixKind::Ligature}};
    // The code has no final line feed, so the checks below also show that a rebuild does not add
    // one to it.
    f.features = "# mine\nfeature kern { pos T o -20; } kern;";
    features::regenerate(f);
    const auto lines = split_lines(f.features);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), collide::BLOCK_BEGIN);
    const auto coll_end = std::find(lines.begin(), lines.end(), collide::BLOCK_END);
    ASSERT_NE(coll_end, lines.end());
    // The automatic block starts on the line right after the collisions end marker, with no blank
    // line between them.
    EXPECT_EQ(*(coll_end + 1), features::AUTO_BEGIN);
    EXPECT_TRUE(f.features.ends_with(std::string(features::AUTO_END) + "\n# mine\nfeature kern { pos T o -20; } kern;"));
    // The collision ligature stays in the collisions block, the other one goes to liga.
    EXPECT_EQ(feature(f.features, "liga"), "    lookup liga_collisions {\n        sub T h by T_h;\n    } liga_collisions;|    sub f i by f_i;");
    EXPECT_EQ(features::user_features(f), "# mine\nfeature kern { pos T o -20; } kern;");

    // Switched off: a rebuild drops the automatic block, keeps the collisions block and the code.
    f.auto_features = false;
    features::regenerate(f);
    EXPECT_EQ(f.features.find(features::AUTO_BEGIN), std::string::npos);
    // Position 0 means more than presence: with the automatic block gone, the collisions block is
    // still the first thing in the text.
    EXPECT_EQ(f.features.find(collide::BLOCK_BEGIN), 0u);
    EXPECT_EQ(features::user_features(f), "# mine\nfeature kern { pos T o -20; } kern;");
}

// The font f is reused from step to step, so each later step sets the text or the fixes that it
// depends on before rebuilding.
TEST(FeatureLayout, EdgeCasesOfTheText) {
    // Nothing to generate and no fix: the text is the user code alone.
    auto empty = font_of({{"space", 0x20}});
    // Automatic features are on, but a lone space glyph matches no family, and neither markers nor
    // language systems may appear around the code.
    empty.auto_features = true;
    empty.features = "feature liga { sub a b by c; } liga;";
    features::regenerate(empty);
    EXPECT_EQ(empty.features, "feature liga { sub a b by c; } liga;");

    // An automatic block with empty user code ends with its marker and one line feed.
    auto f = ligature_font();
    f.features.clear();
    features::regenerate(f);
    EXPECT_TRUE(f.features.ends_with(std::string(features::AUTO_END) + "\n"));
    EXPECT_EQ(features::user_features(f), "");

    // A lone start marker is user text: kept whole, a new block goes in front.
    f.features = std::string(features::AUTO_BEGIN) + "\nsub x by y;";
    features::regenerate(f);
    EXPECT_EQ(features::user_features(f), std::string(features::AUTO_BEGIN) + "\nsub x by y;");
    EXPECT_EQ(f.features.find(features::AUTO_BEGIN), 0u);

    // The older collisions markers are read, and rewritten with the current ones.
    f.fixes = {{"T", "o", collide::FixKind::Alternate}};
    // The word "old" inside the block is generated content and is thrown away, while "mine" after
    // the end marker is kept.
    f.features = std::string(collide::OLD_BLOCK_BEGIN) + "\nold\n" + std::string(collide::OLD_BLOCK_END) + "\nmine";
    features::regenerate(f);
    EXPECT_EQ(features::user_features(f), "mine");
    EXPECT_EQ(f.features.find(collide::OLD_BLOCK_BEGIN), std::string::npos);
    EXPECT_EQ(f.features.find(collide::BLOCK_BEGIN), 0u);

    // The designer's own DFLT statement must stay the first language system: the blocks after
    // it declare none.
    f.fixes = {{"T", "h", collide::FixKind::Ligature}};
    f.features = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n";
    features::regenerate(f);
    // The first statement in the whole text has to be the start of the designer's pair, which
    // shows that nothing was declared ahead of it.
    EXPECT_EQ(f.features.find("languagesystem"), f.features.find("languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n"));
    EXPECT_EQ(features::syntax_error(f.features), std::nullopt);

    // The user's own Latin default statement is not declared twice, and no DFLT statement
    // follows it (DFLT must come first).
    f.fixes.clear();
    f.features = "languagesystem latn dflt;\n";
    features::regenerate(f);
    EXPECT_EQ(f.features.find("languagesystem DFLT dflt;"), std::string::npos);
    const auto first = f.features.find("languagesystem latn dflt;");
    // Searching again from one byte after the first match finds a second declaration, wherever the
    // blocks put it.
    EXPECT_EQ(f.features.find("languagesystem latn dflt;", first + 1), std::string::npos);
    EXPECT_EQ(features::syntax_error(f.features), std::nullopt);
}

// A language system declared after a feature block does not apply to it: the blocks follow the
// designer's language systems, and their code stays the designer's byte for byte.
TEST(FeatureLayout, BlocksFollowTheDesignersLanguageSystems) {
    struct Case {
        const char* what;
        std::string user;
        std::size_t place;  // where the blocks begin in the user code
    };
    // The comment after the second statement is part of the designer's text: it has to stay on its
    // line, ahead of the blocks.
    const std::string systems = "languagesystem DFLT dflt;\nlanguagesystem latn dflt; # Latin\nlanguagesystem cyrl dflt;\n";
    const std::string feature = "\nfeature salt {\n    sub o by h;\n} salt;\n";
    // A place of 0 puts the blocks in front. In the first case "# mine\n" is 7 bytes, so the
    // blocks start at 7 plus the length of the three statements. The place is the end of the last
    // language system line that comes before a feature or lookup; classes and tables after it do
    // not move it. A statement inside a comment does not count, nor does one that shares its line
    // with a feature.
    const std::vector<Case> cases = {
        {"language systems, then features", "# mine\n" + systems + feature, 7 + systems.size()},
        {"language systems alone, the last line without a line feed", "languagesystem DFLT dflt;\nlanguagesystem latn dflt;",
         std::string("languagesystem DFLT dflt;\nlanguagesystem latn dflt;").size()},
        {"a class and a table before the features", systems + "@o = [o];\ntable GDEF {\n} GDEF;\n" + feature, systems.size()},
        {"a statement split over lines", "languagesystem\n  DFLT dflt\n;\n" + feature,
         std::string("languagesystem\n  DFLT dflt\n;\n").size()},
        {"one after a feature block is left where it is", systems + feature + "languagesystem latn TRK;\n", systems.size()},
        {"only after a feature block", feature + "languagesystem latn dflt;\n", 0},
        {"in a comment only", "# languagesystem latn dflt;\n" + feature, 0},
        {"a lookup first", "lookup x {\n    sub o by h;\n} x;\n" + systems + feature, 0},
        {"on the line of a feature", "languagesystem DFLT dflt; feature salt { sub o by h; } salt;\n", 0},
        {"after a marker line", std::string(features::AUTO_END) + "\n" + systems + feature, 0},
        {"none", feature, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(features::generated_place(c.user), c.place);
        // Both layouts are tried, because the block that comes first differs: the collisions block
        // when there is a fix, the automatic block otherwise.
        for (const bool fix : {false, true}) {
            auto f = ligature_font();
            if (fix) f.fixes = {{"T", "h", collide::FixKind::Ligature}};
            f.features = c.user;
            features::regenerate(f);
            const std::string_view first = fix ? collide::BLOCK_BEGIN : features::AUTO_BEGIN;
            if (c.place == 0) {
                EXPECT_TRUE(f.features.starts_with(first));
            } else {
                // A block marker needs its own line, so a line feed is added when the code before
                // it lacks one. In the second case the place is 51, the end of the text, and the
                // byte before it is a semicolon. The test for place 0 above keeps the index from
                // going below zero.
                const std::string before = c.user.substr(0, c.place) + (c.user[c.place - 1] == '\n' ? "" : "\n");
                EXPECT_EQ(f.features.substr(0, before.size() + first.size()), before + std::string(first));
            }
            // This includes the line feed added for the marker: it belongs to the layout and must
            // not come back as designer's code.
            EXPECT_EQ(features::user_features(f), c.user);
            EXPECT_EQ(features::syntax_error(f.features), std::nullopt) << f.features;
            // The layout is stable: a second rebuild gives the same text.
            const std::string once = f.features;
            features::regenerate(f);
            EXPECT_EQ(f.features, once);
        }
    }
}

// User code without marker lines comes back byte for byte, whatever it holds.
TEST(FeatureLayout, UserCodeSurvivesRebuildsByteForByte) {
    // The seed is fixed and the standard defines the output of mt19937, so a round number in a
    // failure message stands for the same text on the next run.
    std::mt19937 rng(25);
    // The pieces include starts of marker lines but no complete marker, an invalid UTF-8 byte, a
    // zero byte and both kinds of line ending. Unbalanced braces and half statements are intended:
    // the code must be kept even when it does not parse.
    const std::vector<std::string> pieces = {"\n", "\r\n", " ", "\t", "#", "é", "feature liga {", "} liga;", "sub a by b;",
                                             "languagesystem latn dflt;", "table STAT", "# quillery:auto", "quillery", "fin",
                                             "\xff", std::string(1, '\0'), "# quillery:collisions", "{", "}"};
    for (int round = 0; round < 300; ++round) {
        std::string user;
        // From 0 to 11 pieces, so empty code can occur as well.
        const int n = static_cast<int>(rng() % 12);
        for (int k = 0; k < n; ++k) user += pieces[rng() % pieces.size()];
        auto f = ligature_font();
        f.fixes = {};
        // The two remainders combine fixes on or off with automatic features on or off, and the
        // pattern repeats after six rounds. Round 0 has neither block, round 1 has both, and round
        // 3 has the collisions block alone.
        if (round % 2) f.fixes = {{"T", "h", collide::FixKind::Ligature}, {"T", "o", collide::FixKind::Alternate}};
        f.auto_features = round % 3 != 0;
        f.features = user;
        features::regenerate(f);
        ASSERT_EQ(features::user_features(f), user) << "round " << round;
        // The first rebuild starts from bare code, the second from a text that already holds the
        // blocks and has to remove them before writing them again.
        features::regenerate(f);
        ASSERT_EQ(features::user_features(f), user) << "round " << round << " (second rebuild)";
    }
}

// ---- families ----

struct FamilyCase {
    // Also gives the test its name, so two cases of a suite need texts that still differ once
    // punctuation has become underscores.
    const char* what;
    std::vector<G> glyphs;
    std::vector<std::pair<std::string, std::string>> expected;  // tag → bodies ("" = absent)
    std::vector<std::string> classes = {};                      // when not empty: the class lines
};

class Families : public ::testing::TestWithParam<FamilyCase> {};

// Calls generate directly with an empty context, so neither auto_features nor the placing of
// blocks has an influence. An expected "" requires the feature to be absent. Class lines are
// compared when the case lists some.
TEST_P(Families, GenerateTheExpectedBodies) {
    const auto& c = GetParam();
    auto f = font_of(c.glyphs);
    const std::string text = features::generate(f, "");
    for (const auto& [tag, body] : c.expected) EXPECT_EQ(feature(text, tag), body) << tag << "\n" << text;
    if (!c.classes.empty()) { EXPECT_EQ(classes(text), c.classes) << text; }
}

const std::vector<G> FIGURES = {{"zero", 0x30}, {"one", 0x31}, {"two", 0x32},   {"three", 0x33}, {"four", 0x34},
                                {"five", 0x35}, {"six", 0x36}, {"seven", 0x37}, {"eight", 0x38}, {"nine", 0x39}};

// Adds the ten figures, then their suffixed forms figure by figure, then the extra glyphs. skip is
// a complete glyph name: leaving out "seven.numr" shows that one absent numerator is enough to
// drop the whole frac feature.
std::vector<G> figures_with(std::vector<std::string> suffixes, std::vector<G> more = {}, std::string skip = "") {
    std::vector<G> out = FIGURES;
    for (const auto& fig : FIGURES)
        for (const auto& s : suffixes)
            if (fig.name + "." + s != skip) out.push_back({fig.name + "." + s});
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

// The classes list the figures by value from zero to nine in the same order, because a rule that
// replaces one class by another pairs their members by position: the third of @FIG gives the third
// of @FIG_NUMR.
const std::string FIG = "@FIG = [zero one two three four five six seven eight nine];";
const std::string FIG_NUMR =
    "@FIG_NUMR = [zero.numr one.numr two.numr three.numr four.numr five.numr six.numr seven.numr eight.numr nine.numr];";
const std::string FIG_DNOM =
    "@FIG_DNOM = [zero.dnom one.dnom two.dnom three.dnom four.dnom five.dnom six.dnom seven.dnom eight.dnom nine.dnom];";

INSTANTIATE_TEST_SUITE_P(
    Cases, Families,
    ::testing::Values(
        FamilyCase{"ligatures", {{"f"}, {"i"}, {"f_f_i"}, {"f_f"}, {"f_i"}, {"f_j"}, {"f__i"}, {"c"}, {"t"}, {"c_t.dlig"}, {"f_i.liga"}},
                   {{"liga", "    sub f f i by f_f_i;\n    sub f f by f_f;\n    sub f i by f_i;"},
                    {"dlig", "    sub c t by c_t.dlig;"},
                    {"hlig", ""}}},
        FamilyCase{"composition", {{"e", 0x65}, {"acutecomb", 0x301}, {"eacute", 0xE9}, {"egrave", 0xE8}},
                   {{"ccmp", "    sub e acutecomb by eacute;"}}},
        FamilyCase{"localised forms", {{"i", 0x69}, {"i.loclTRK"}, {"i.loclAZE"}, {"i.locltrk"}, {"i.loclTRKX"}},
                   {{"locl", "    script latn;\n    language AZE;\n        sub i by i.loclAZE;\n    language TRK;\n        sub i by i.loclTRK;"}}},
        FamilyCase{"small capitals",
                   {{"a", 0x61}, {"A", 0x41}, {"a.sc"}, {"B", 0x42}, {"b.sc"}, {"C", 0x43}, {"C.sc"}, {"germandbls", 0xDF},
                    {"germandbls.sc"}, {"_part"}, {"_part.sc"}},
                   {{"smcp", "    sub _part by _part.sc;\n    sub a by a.sc;\n    sub germandbls by germandbls.sc;"},
                    {"c2sc", "    sub A by a.sc;\n    sub B by b.sc;\n    sub C by C.sc;"}}},
        FamilyCase{"oldstyle only", figures_with({"osf"}),
                   {{"onum", "    sub zero by zero.osf;\n    sub one by one.osf;\n    sub two by two.osf;\n    sub three by three.osf;\n"
                             "    sub four by four.osf;\n    sub five by five.osf;\n    sub six by six.osf;\n    sub seven by seven.osf;\n"
                             "    sub eight by eight.osf;\n    sub nine by nine.osf;"},
                    {"tnum", ""},
                    {"pnum", ""}}},
        FamilyCase{"all figure styles of zero", {{"zero", 0x30}, {"zero.osf"}, {"zero.tf"}, {"zero.tosf"}},
                   {{"onum", "    sub zero by zero.osf;\n    sub zero.tf by zero.tosf;"},
                    {"lnum", "    sub zero.osf by zero;\n    sub zero.tosf by zero.tf;"},
                    {"tnum", "    sub zero by zero.tf;\n    sub zero.osf by zero.tosf;"},
                    {"pnum", "    sub zero.tf by zero;\n    sub zero.tosf by zero.osf;"}}},
        FamilyCase{"fractions with slash", figures_with({"numr", "dnom"}, {{"slash", 0x2F}}),
                   {{"frac", "    sub @FIG' slash by @FIG_NUMR;\n    sub @FIG' @FIG_NUMR by @FIG_NUMR;\n    sub slash @FIG' by @FIG_DNOM;\n"
                             "    sub @FIG_DNOM @FIG' by @FIG_DNOM;"}},
                   {FIG, FIG_NUMR, FIG_DNOM}},
        FamilyCase{"fractions with fraction", figures_with({"numr", "dnom"}, {{"slash", 0x2F}, {"fraction", 0x2044}}),
                   {{"frac", "    sub slash by fraction;\n    sub @FIG' fraction by @FIG_NUMR;\n    sub @FIG' @FIG_NUMR by @FIG_NUMR;\n"
                             "    sub fraction @FIG' by @FIG_DNOM;\n    sub @FIG_DNOM @FIG' by @FIG_DNOM;"}}},
        FamilyCase{"fractions without a bar", figures_with({"numr", "dnom"}), {{"frac", ""}}, {FIG, FIG_NUMR, FIG_DNOM}},
        FamilyCase{"a numerator missing", figures_with({"numr", "dnom"}, {{"slash", 0x2F}}, "seven.numr"), {{"frac", ""}},
                   {}},
        FamilyCase{"ordinals and fractions share @FIG",
                   figures_with({"numr", "dnom"}, {{"slash", 0x2F}, {"a", 0x61}, {"ordfeminine", 0xAA}, {"ordmasculine", 0xBA}}),
                   {{"ordn", "    sub @FIG a' by ordfeminine;"}},
                   {FIG, FIG_NUMR, FIG_DNOM}},
        FamilyCase{"ordinal without its letter", figures_with({}, {{"ordfeminine", 0xAA}}), {{"ordn", ""}}, {FIG}},
        FamilyCase{"repeats and salt", {{"l", 0x6C}, {"l.alt1"}, {"l.alt2"}, {"l.alt10"}, {"b.alt1"}, {"a", 0x61}, {"a.alt"}, {"a.altx"}, {"a.alt-1"}},
                   {{"calt", "    lookup calt_repeat {\n        sub l l' by l.alt1;\n        sub l.alt1 l' by l.alt2;\n"
                             "        sub l.alt2 l' by l.alt10;\n    } calt_repeat;"},
                    {"salt", "    sub a by a.alt;\n    sub l by l.alt1;"}}},
        FamilyCase{"several targets for one glyph",
                   {{"a", 0x61}, {"a.alt"}, {"a.alt1"}, {"a.salt"}, {"a.sc"}, {"a.smcp"}},
                   {{"salt", "    sub a from [a.alt a.alt1 a.salt];"}, {"smcp", "    sub a by a.sc;"}}},
        FamilyCase{"stylistic sets", {{"a", 0x61}, {"a.ss01"}, {"a.ss20"}, {"a.ss21"}, {"a.ss1"}, {"a.sc.ss01"}},
                   {{"ss01", "    sub a by a.ss01;"}, {"ss20", "    sub a by a.ss20;"}, {"ss21", ""}, {"ss1", ""}}},
        FamilyCase{"positional forms, Latin", {{"a", 0x61}, {"a.init"}, {"a.fina"}, {"b", 0x62}},
                   {{"init", "    sub a by a.init;"},
                    {"fina", "    sub a by a.fina;"},
                    {"calt", "    lookup calt_fina {\n        ignore sub @FINA_SRC' @LETTER;\n        sub @FINA_SRC' by @FINA_DST;\n"
                             "    } calt_fina;\n    lookup calt_init {\n        ignore sub @LETTER @INIT_SRC';\n"
                             "        sub @INIT_SRC' by @INIT_DST;\n    } calt_init;"}},
                   {"@LETTER = [a a.init a.fina b];", "@FINA_SRC = [a];", "@FINA_DST = [a.fina];", "@INIT_SRC = [a];",
                    "@INIT_DST = [a.init];"}},
        FamilyCase{"positional forms, Arabic", {{"beh-ar", 0x628}, {"beh-ar.init"}},
                   {{"init", "    sub beh-ar by beh-ar.init;"}, {"calt", ""}}}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in parameter names, so "fractions
        // with slash" becomes fractions_with_slash. The cast is needed because isalnum is
        // undefined for negative char values.
        std::string n = info.param.what;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// Checks the head of the block and the order of the features across families, which the single
// cases do not cover.
TEST(Families, LanguageSystemsAndOrderOfTheBlock) {
    auto f = font_of({{"i", 0x69}, {"i.loclTRK"}, {"alpha", 0x3B1}, {"alpha.sc"}, {"be-cy", 0x431}, {"lao", 0x0E81}, {"e", 0x65},
                      {"acutecomb", 0x301}, {"eacute", 0xE9}, {"x", 0x78, false}, {"x.sc"}});
    const std::string text = features::generate(f, "");
    const auto lines = split_lines(text);
    const std::vector<std::string> head(lines.begin(), lines.begin() + 6);
    // The scripts have a fixed order of their own: alpha precedes be-cy in the glyph list, yet
    // cyrl is declared before grek. The language statement for TRK, drawn from i.loclTRK, comes
    // after the script defaults.
    EXPECT_EQ(head, (std::vector<std::string>{"languagesystem DFLT dflt;", "languagesystem latn dflt;", "languagesystem cyrl dflt;",
                                              "languagesystem grek dflt;", "languagesystem lao dflt;", "languagesystem latn TRK;"}));
    // ccmp comes first, whatever order the families ran in; x is not exported.
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "feature ccmp {");
    // x.sc is exported but its base glyph is not, so no rule for x may appear beside the one for
    // alpha.
    EXPECT_EQ(feature(text, "smcp"), "    sub alpha by alpha.sc;");
    // The same text as context: every language system is there already.
    EXPECT_EQ(split_lines(features::generate(f, text))[0], "");
}

// ---- STAT ----

struct StatCase {
    const char* what;
    // The fields used are the tag, the name, the minimum, the default and the maximum, in that
    // order; the last one stays empty here.
    std::vector<model::Axis> axes;
    std::vector<double> masters;  // on the first axis
    std::vector<std::pair<std::string, double>> instances;
    std::vector<std::string> expected;
};

class Stat : public ::testing::TestWithParam<StatCase> {};

// The font has no glyphs, so the STAT table is all that can be generated. The comparison runs from
// its first line to the end of the text, which also rules out a trailing line feed.
TEST_P(Stat, WritesTheTable) {
    const auto& c = GetParam();
    model::Font f;
    f.axes = c.axes;
    // A default Font already has a master, which would otherwise stand beside those of the case
    // without a position on the axis.
    f.masters.clear();
    for (std::size_t i = 0; i < c.masters.size(); ++i) {
        model::Master m;
        m.id = "m" + std::to_string(i);
        // Masters and instances get a position on the first axis alone; a second axis is described
        // by its default value.
        m.location[c.axes[0].tag] = c.masters[i];
        f.masters.push_back(m);
    }
    for (const auto& [name, v] : c.instances) f.instances.push_back({name, {{c.axes[0].tag, v}}});
    const auto lines = split_lines(features::generate(f, ""));
    const auto at = std::find(lines.begin(), lines.end(), "table STAT {");
    ASSERT_NE(at, lines.end());
    std::vector<std::string> table(at, lines.end());
    EXPECT_EQ(table, c.expected);
    // The words "table STAT" in the context suppress the generated table, even inside a comment as
    // here, and with no glyphs nothing else is left.
    EXPECT_EQ(features::generate(f, "# table STAT is mine"), "");
}

// Values come from the masters and the axis default: 100 and 900 with default 400 give Thin,
// Regular and Black. Positions 399.8, 400 and 400.2 round to the same number, so one entry
// remains, at the lowest. Instance names label a custom axis when it is the sole axis; with two
// axes the label is the axis name and the rounded value, so 50.5 reads "Contrast 51" while the
// location keeps 50.5. Double quotes in an axis name become single ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, Stat,
    ::testing::Values(
        StatCase{"weight",
                 {{"wght", "Weight", 100, 400, 900, {}}},
                 {100, 900},
                 {},
                 {"table STAT {", "    ElidedFallbackName { name \"Regular\"; };", "    DesignAxis wght 0 { name \"Weight\"; };",
                  "    AxisValue { location wght 100; name \"Thin\"; };",
                  "    AxisValue { location wght 400; name \"Regular\"; flag ElidableAxisValueName; };",
                  "    AxisValue { location wght 900; name \"Black\"; };", "} STAT;"}},
        StatCase{"close values",
                 {{"wght", "Weight", 100, 400, 900, {}}},
                 {399.8, 400.2},
                 {},
                 {"table STAT {", "    ElidedFallbackName { name \"Regular\"; };", "    DesignAxis wght 0 { name \"Weight\"; };",
                  "    AxisValue { location wght 399.8; name \"Regular\"; flag ElidableAxisValueName; };", "} STAT;"}},
        StatCase{"instances name a custom axis",
                 {{"CONT", "Contrast \"C\"", 0, 0, 100, {}}},
                 {0, 100},
                 {{"Low", 0}, {"High", 100}},
                 {"table STAT {", "    ElidedFallbackName { name \"Regular\"; };", "    DesignAxis CONT 0 { name \"Contrast 'C'\"; };",
                  "    AxisValue { location CONT 0; name \"Low\"; };", "    AxisValue { location CONT 100; name \"High\"; };", "} STAT;"}},
        StatCase{"two axes, halves away from zero",
                 {{"CONT", "Contrast", 0, 0, 100, {}}, {"opsz", "Optical", 6, 12, 72, {}}},
                 {0, 50.5},
                 {{"Mid", 50.5}},
                 {"table STAT {", "    ElidedFallbackName { name \"Regular\"; };", "    DesignAxis CONT 0 { name \"Contrast\"; };",
                  "    DesignAxis opsz 1 { name \"Optical\"; };", "    AxisValue { location CONT 0; name \"Contrast 0\"; };",
                  "    AxisValue { location CONT 50.5; name \"Contrast 51\"; };",
                  "    AxisValue { location opsz 12; name \"12pt\"; flag ElidableAxisValueName; };", "} STAT;"}}),
    [](const auto& info) {
        // Commas are replaced too: "two axes, halves away from zero" has a double underscore after
        // "axes".
        std::string n = info.param.what;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// ---- the collisions block ----

TEST(CollisionsBlock, WritesTheFixesAsTheDesignerRecordedThem) {
    // The glyph list holds the ligatures and the T.short alternate that the fixes refer to. A fix
    // whose glyph is absent is passed over without disturbing the others.
    auto f = font_of({{"f"}, {"i"}, {"f_i"}, {"T"}, {"h"}, {"T_h"}, {"o"}, {"a"}, {"T.short"}, {"f_f"}, {"f_f_i"}, {"x"}, {"y"}});
    f.fixes = {{"f", "i", collide::FixKind::Ligature},
               {"T", "h", collide::FixKind::Ligature},
               {"T", "o", collide::FixKind::Alternate},
               {"T", "a", collide::FixKind::Alternate},
               {"x", "y", collide::FixKind::Ligature}};  // x_y is missing: not valid
    // The block follows the designer's language systems: DFLT, which must come first, is not
    // declared after them.
    f.features = "languagesystem latn TRK;";
    // TRK is not declared again, since the designer's code has it, but it still gets its language
    // section. exclude_dflt keeps the default lookup, with its f_i rule, out of the five
    // languages, and they are given the second lookup, which holds T_h alone. T_h is written
    // before f_i although the fixes list them the other way round. The two alternates of T share
    // one rule with the class [o a].
    const std::string expected =
        "languagesystem latn dflt;\nlanguagesystem latn AZE;\nlanguagesystem latn CRT;\n"
        "languagesystem latn KAZ;\nlanguagesystem latn TAT;\n\nfeature liga {\n    lookup liga_collisions {\n"
        "        sub T h by T_h;\n        sub f i by f_i;\n    } liga_collisions;\n"
        "    # i et ı sont deux lettres dans ces langues : pas de ligature avec i\n    lookup liga_collisions_dotless {\n"
        "        sub T h by T_h;\n    } liga_collisions_dotless;\n    script latn;\n"
        "    language TRK exclude_dflt;\n    lookup liga_collisions_dotless;\n    language AZE exclude_dflt;\n"
        "    lookup liga_collisions_dotless;\n    language CRT exclude_dflt;\n    lookup liga_collisions_dotless;\n"
        "    language KAZ exclude_dflt;\n    lookup liga_collisions_dotless;\n    language TAT exclude_dflt;\n"
        "    lookup liga_collisions_dotless;\n} liga;\n\nfeature calt {\n    sub T' [o a] by T.short;\n} calt;";
    EXPECT_EQ(collide::feature_code(f), expected);
    // A copy, because regenerate rewrites the feature text and the checks below go on with f and
    // its original code.
    auto rebuilt = f;
    features::regenerate(rebuilt);
    EXPECT_TRUE(rebuilt.features.starts_with("languagesystem latn TRK;\n" + std::string(collide::BLOCK_BEGIN) + "\n" + expected));
    EXPECT_EQ(features::syntax_error(rebuilt.features), std::nullopt);

    // Every ligature involves i: the languages get no lookup; f_f + i (three parts) comes first.
    f.fixes = {{"f", "i", collide::FixKind::Ligature}, {"f_f", "i", collide::FixKind::Ligature}};
    const auto lines = split_lines(collide::feature_code(f));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "        sub f_f i by f_f_i;"), lines.end());
    // The position decides which rule wins: with "f i" first, the f_f_i ligature could be
    // bypassed. f_f + i counts as three parts because the first glyph is itself a ligature of two.
    EXPECT_LT(std::find(lines.begin(), lines.end(), "        sub f_f i by f_f_i;"), std::find(lines.begin(), lines.end(), "        sub f i by f_i;"));
    // Once the ligatures with i are removed nothing is left for the second lookup, so neither its
    // definition nor a reference to it may be written.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.find("dotless") != std::string::npos; }), 0);

    // With no usable fix the result is an empty string, not an empty feature block.
    f.fixes = {{"x", "y", collide::FixKind::Ligature}};
    EXPECT_EQ(collide::feature_code(f), "");
}

// The touch skips the rebuild when an edit leaves what it reads of every glyph alone: every
// other change of a glyph must leave the text byte for byte, and the ones it reads must be
// seen as changes.
TEST(FeatureInputs, OnlyNamesCodePointsAndExportFlagsMoveTheText) {
    struct Case {
        const char* what;
        std::function<void(model::Glyph&)> change;
        // True when the generator reads the changed property; the same flag gives the expected
        // answer of same_inputs and of the text comparison.
        bool read;
    };
    // The last three cases move the text in different ways. Renaming a to a.ss01 takes the base
    // glyph away from a.sc, the code point U+03B1 brings in the Greek language system, and an
    // unexported a loses its small capital rule.
    const std::vector<Case> cases = {
        {"the drawing", [](model::Glyph& g) { g.layers["m"].contours.push_back(test::square(0, 0, 100)); }, false},
        {"the width and an anchor", [](model::Glyph& g) {
             g.layers["m"].width = 512;
             g.layers["m"].anchors.push_back({"top", 1, 2});
         }, false},
        {"a metric key", [](model::Glyph& g) { g.layers["m"].lsb_key = "=f"; }, false},
        {"the note and the colour mark", [](model::Glyph& g) {
             g.note = "n";
             g.mark = 3;
         }, false},
        {"the name", [](model::Glyph& g) { g.name = "a.ss01"; }, true},
        {"a code point in another script", [](model::Glyph& g) { g.unicodes.push_back(0x03B1); }, true},
        {"the export flag", [](model::Glyph& g) { g.export_ = false; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new font for each case, so that changes do not add up. Its small capital, ligature and
        // oldstyle figure give the text something to lose.
        model::Font f = font_of({{"a", 0x61}, {"a.sc"}, {"f", 0x66}, {"i", 0x69}, {"f_i"}, {"one", 0x31}, {"one.osf"}});
        f.auto_features = true;
        features::regenerate(f);
        const std::string before = f.features;
        model::Glyph& a = f.glyphs[0];
        // A copy taken before the change, since a refers to the glyph inside the font. That
        // reference stays valid because no glyph is added or removed.
        const model::Glyph original = a;
        c.change(a);
        f.reindex();
        // The two checks belong together: if same_inputs called two glyphs equal while their texts
        // differ, a skipped rebuild would leave old feature code in the font.
        EXPECT_EQ(features::same_inputs(original, a), !c.read);
        features::regenerate(f);
        EXPECT_EQ(f.features != before, c.read);
    }
}

// A syntax error says where it stopped as an editor counts: lines from 1, columns in
// characters from 1.
TEST(FeatureSyntax, ErrorsSayTheLineAndTheColumn) {
    struct Case {
        const char* code;
        std::size_t line, column;
        // The line on which the parser stopped, without its indentation.
        const char* quoted;
    };
    const Case cases[] = {
        {"feature liga {\n    sub a by ;\n} liga;\n", 2, 14, "sub a by ;"},
        {"languagesystem DFLT dflt;\n\nfeature liga {\n    sub é by ;\n} liga;\n", 4, 9, "sub é by ;"},
        {"feature liga {\n    sub a by b\n} liga;\n", 3, 1, "} liga;"},
    };
    for (const Case& c : cases) {
        const auto error = features::syntax_error(c.code);
        // Fatal on purpose: the lines below read through the optional, which must hold a value.
        ASSERT_TRUE(error) << c.code;
        EXPECT_EQ(error->line, c.line) << c.code;
        EXPECT_EQ(error->column, c.column) << c.code;
        EXPECT_EQ(error->quoted, c.quoted) << c.code;
    }
    EXPECT_EQ(features::syntax_error("feature liga {\n    sub a by b;\n} liga;\n"), std::nullopt);
}

}  // namespace
}  // namespace quillery
