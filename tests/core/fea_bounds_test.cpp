// Feature code written to exhaust the compiler: every case ends with a refusal that names
// its line, or compiles as usual, without growing past the inputs.
#include <gtest/gtest.h>

#include <string>

#include "core/fea/fea.h"
#include "core/lang/lang.h"

namespace quillery {
namespace {

fea::GlyphMap map() { return fea::GlyphMap::from_names({".notdef", "a", "b", "c", "a.sc", "b.sc", "acute", "grave"}); }

// `@c1 = [a b]; @c2 = [@c1 @c1]; …` up to @c<levels>, one definition per line, then `tail`.
std::string doubling(int levels, const std::string& tail) {
    std::string code = "@c1 = [a b];\n";
    for (int i = 2; i <= levels; ++i) code += "@c" + std::to_string(i) + " = [@c" + std::to_string(i - 1) + " @c" + std::to_string(i - 1) + "];\n";
    return code + tail;
}

TEST(FeaBounds, DoublingClassesAreRefusedOnTheirLine) {
    lang::LanguageGuard english(true);
    struct Case {
        const char* name;
        int levels;
        std::string tail;
    };
    const Case cases[] = {
        {"unused, 24 levels", 24, ""},
        {"unused, 40 levels", 40, ""},
        {"used in a rule", 40, "feature smcp { sub @c40 by a.sc; } smcp;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = fea::compile_text(doubling(c.levels, c.tail), "t.fea", map());
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, fea::ErrorKind::feature_code);
        // 2^18 glyphs is the bound: level 18 holds 2^18, level 19 is the first refused.
        EXPECT_EQ(r.error().text.rfind("t.fea:19:", 0), 0u) << r.error().text;
        EXPECT_NE(r.error().text.find("glyph class too large: more than 262144 glyphs"), std::string::npos) << r.error().text;
    }
    lang::LanguageGuard french(false);
    auto r = fea::compile_text(doubling(30, ""), "t.fea", map());
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().text.find("classe de glyphes trop grande : plus de 262144 glyphes"), std::string::npos) << r.error().text;
}

TEST(FeaBounds, RepeatedGlyphsBelowTheBoundKeepTheirMeaning) {
    // A class may repeat glyphs; substitutions still pair class members by position.
    auto r = fea::compile_text(doubling(4, "feature smcp { sub [@c4 c] by [a.sc b.sc a.sc b.sc a.sc b.sc a.sc b.sc "
                                           "a.sc b.sc a.sc b.sc a.sc b.sc a.sc b.sc a.sc]; } smcp;\n"),
                               "t.fea", map());
    ASSERT_TRUE(r.has_value()) << r.error().text;
    EXPECT_TRUE(r->tables.count("GSUB"));
}

TEST(FeaBounds, MarkClassesOverManyStatementsStayExact) {
    // Thousands of definitions of one mark class: the duplicates are reported once per
    // repeated glyph and the class is the union of its glyphs.
    std::string code = "markClass [acute] <anchor 0 500> @TOP;\n";
    for (int i = 0; i < 3000; ++i) code += "markClass [grave] <anchor 0 500> @TOP;\n";
    code += "feature mark { pos base [a b] <anchor 250 500> mark @TOP; } mark;\n";
    lang::LanguageGuard english(true);
    auto r = fea::compile_text(code, "t.fea", map());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text.rfind("t.fea:3:", 0), 0u) << r.error().text;
    EXPECT_NE(r.error().text.find("glyph \"grave\" is already defined in mark class @TOP"), std::string::npos) << r.error().text;

    auto once = fea::compile_text("markClass [acute] <anchor 0 500> @TOP;\nmarkClass [grave] <anchor 0 500> @TOP;\n"
                                  "feature mark { pos base [a b] <anchor 250 500> mark @TOP; } mark;\n",
                                  "t.fea", map());
    ASSERT_TRUE(once.has_value()) << once.error().text;
    EXPECT_TRUE(once->tables.count("GPOS"));
}

TEST(FeaBounds, MessagesQuoteAtMostEightyCharactersOfTheInput) {
    lang::LanguageGuard english(true);
    const std::string huge(1 << 20, 'x');
    const std::string cut = std::string(80, 'x') + "…";
    struct Case {
        const char* name;
        std::string code;
        bool quoted;  // false: refused without quoting it (names are at most 63 characters)
    };
    const Case cases[] = {
        {"glyph name in a rule", "feature liga { sub " + huge + " by a; } liga;", false},
        {"unknown class", "feature liga { sub @" + huge + " by a; } liga;", false},
        {"top-level word", huge + " ;", true},
        {"included path", "include(" + huge + ");", true},
        {"lookup name", "feature liga { lookup " + huge + "; } liga;", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = fea::compile_text(c.code, "t.fea", map());
        ASSERT_FALSE(r.has_value());
        EXPECT_LT(r.error().text.size(), 400u) << r.error().text.substr(0, 400);
        if (c.quoted) {
            EXPECT_NE(r.error().text.find(cut), std::string::npos) << r.error().text.substr(0, 400);
        }
    }
}

TEST(Quote, CutsLongInputAtACharacterBoundary) {
    struct Case {
        std::string input;
        std::size_t max;
        std::string expected;
    };
    const Case cases[] = {
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc…"},
        {"éèàù", 2, "éè…"},           // two-byte characters count once
        {"a\xF0\x9F\x98\x80" "b", 2, "a\xF0\x9F\x98\x80…"},  // a four-byte character stays whole
        {std::string(200, 'n'), 80, std::string(80, 'n') + "…"},
    };
    for (const auto& c : cases) EXPECT_EQ(lang::quote(c.input, c.max), c.expected) << c.input;
}

}  // namespace
}  // namespace quillery
