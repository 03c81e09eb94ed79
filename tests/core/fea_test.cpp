// Parsing, validation and the error kinds of the feature-file compiler.
#include <gtest/gtest.h>

#include "core/fea/fea.h"
#include "core/lang/lang.h"
#include "fea_sfnt.h"
#include "support/test_support.h"

namespace quillery {
namespace {

fea::GlyphMap small_map() { return fea::GlyphMap::from_names({".notdef", "a", "b", "c", "f", "i", "f_i", "a.sc", "b.sc", "c.sc", "a-b"}); }

struct ErrorCase {
    const char* name;
    const char* text;
    const char* at;       // the diagnostic starts at the first occurrence of this text
    const char* english;  // a part of the English message
};

TEST(FeaParse, ErrorsCarryTheirBytePosition) {
    lang::LanguageGuard english(true);
    const ErrorCase cases[] = {
        {"missing semicolon", "feature liga { sub f i by f_i } liga;", "}", "expected \";\""},
        {"unknown statement", "feature liga { frobnicate; } liga;", "frobnicate", "unsupported statement"},
        {"bad end tag", "feature liga { sub f i by f_i; } ligb;", "ligb", "expected \"liga\""},
        {"stray character", "feature liga { sub f i by f_i; } liga; %", "%", "unexpected character"},
        {"variation blocks", "conditionset heavy { wght 700 900; } heavy;", "conditionset", "not supported"},
        {"variable values", "feature kern { pos a (wght=200:10 wght=900:20); } kern;", "(", "not supported"},
        {"unterminated string", "table name { nameid 9 \"abc; } name;", "\"abc", "terminate"},
        {"empty ignore context", "feature calt { ignore sub c a', ; } calt;", "; }", "expected a glyph"},
        {"empty positioning", "feature kern { pos ; } kern;", "; }", "expected a glyph"},
        {"include without resolver", "include(other.fea);", "(other.fea)", "absent"},
    };
    for (const auto& c : cases) {
        auto r = fea::parse(c.text, "test.fea", small_map());
        ASSERT_TRUE(r.has_errors()) << c.name;
        EXPECT_EQ(r.diagnostics[0].begin, std::string_view(c.text).find(c.at)) << c.name;
        EXPECT_NE(r.diagnostics[0].message.find(c.english), std::string::npos) << c.name << ": " << r.diagnostics[0].message;
    }
}

TEST(FeaParse, MessagesFollowTheInterfaceLanguage) {
    lang::LanguageGuard french(false);
    auto r = fea::parse("feature liga { sub f i by f_i } liga;", "t.fea", small_map());
    ASSERT_TRUE(r.has_errors());
    EXPECT_EQ(r.diagnostics[0].message, "« ; » attendu");
}

TEST(FeaValidate, UnknownNamesAreReportedWhereTheyAre) {
    lang::LanguageGuard english(true);
    const ErrorCase cases[] = {
        {"unknown glyph", "feature liga { sub f zz by f_i; } liga;", "zz", "not in the font"},
        {"unknown class", "feature smcp { sub @lower by @upper; } smcp;", "@lower", "unknown glyph class"},
        {"unknown lookup", "feature liga { lookup missing; } liga;", "lookup missing", "unknown lookup"},
        {"bad range", "@x = [a.sc - c];", "a.sc", "same length"},
        {"range with a missing glyph", "@x = [a - f];", "a - f", "not in the font"},
        {"class used before its definition", "feature smcp { sub @x by c; } smcp; @x = [a b];", "@x by", "unknown glyph class"},
        {"conflicting single", "feature smcp { sub a by b; sub a by c; } smcp;", "sub a by c", "already defined"},
    };
    for (const auto& c : cases) {
        auto r = fea::parse(c.text, "test.fea", small_map());
        ASSERT_FALSE(r.has_errors()) << c.name << ": " << r.diagnostics[0].message;
        auto errors = fea::validate(*r.tree, small_map());
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_EQ(errors[0].begin, std::string_view(c.text).find(c.at)) << c.name;
        EXPECT_NE(errors[0].message.find(c.english), std::string::npos) << c.name << ": " << errors[0].message;
    }
}

TEST(FeaParse, HyphenatedNamesAreGlyphsWhenTheMapHasThem) {
    auto map = small_map();
    auto r = fea::parse("feature smcp { sub a-b by c; } smcp; feature c2sc { sub [a-b c] by [a.sc-b.sc]; } c2sc;", "t.fea", map);
    // "a-b" is a glyph of the map, so the first rule is a single substitution of it; inside
    // brackets the same word is still the glyph, and [a.sc-b.sc] a range of two glyphs.
    ASSERT_FALSE(r.has_errors()) << r.diagnostics[0].message;
    EXPECT_TRUE(fea::validate(*r.tree, map).empty());
}

TEST(FeaParse, IncludesGoThroughTheResolver) {
    lang::LanguageGuard english(true);
    auto text = std::make_shared<const std::string>("feature liga { sub f i by f_i; } liga;\n");
    auto resolver = fea::memory_resolver("import.fea/", text);
    auto included = fea::parse(std::make_shared<const std::string>("include(import.fea);\n"), "main.fea", small_map(), resolver);
    EXPECT_FALSE(included.has_errors());
    auto absent = fea::parse(std::make_shared<const std::string>("include(other.fea);"), "import.fea", small_map(), resolver);
    ASSERT_TRUE(absent.has_errors());
    EXPECT_NE(absent.diagnostics[0].message.find("absent"), std::string::npos);
    auto self = fea::parse(std::make_shared<const std::string>("include(import.fea);"), "import.fea", small_map(),
                           fea::memory_resolver("import.fea", std::make_shared<const std::string>("include(import.fea);")));
    ASSERT_TRUE(self.has_errors());
    EXPECT_NE(self.diagnostics[0].message.find("too many nested includes"), std::string::npos);
}

TEST(FeaCompile, ErrorsComeWithAKind) {
    auto map = small_map();
    auto bad = fea::compile_text("feature liga { sub f i by f_i } liga;", "t.fea", map);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().kind, fea::ErrorKind::feature_code);
    EXPECT_EQ(bad.error().text.rfind("t.fea:1:", 0), 0u) << bad.error().text;
    auto good = fea::compile_text("feature liga { sub f i by f_i; } liga;", "t.fea", map);
    ASSERT_TRUE(good.has_value()) << good.error().text;
    EXPECT_TRUE(good->tables.count("GSUB"));
    EXPECT_FALSE(good->tables.count("GPOS"));
}

TEST(FeaCompile, EmptyCodeMakesNoTables) {
    auto r = fea::compile_text("# nothing\nlanguagesystem DFLT dflt;\n", "t.fea", small_map());
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->tables.empty());
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

// Lookups too big for 16-bit offsets are written as extension lookups, and stay readable.
TEST(FeaCompile, OverflowingLookupsBecomeExtensions) {
    std::vector<std::string> names{".notdef"};
    for (int i = 0; i < 3000; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "g%04d", i);
        names.emplace_back(buf);
    }
    std::string code = "@all = [";
    for (int i = 0; i < 3000; ++i) code += names[static_cast<std::size_t>(i) + 1] + " ";
    code += "];\n";
    // Each lookup maps glyph i to glyph (k - i) mod 3000: all different, so nothing is shared.
    for (int k = 0; k < 30; ++k) {
        code += "lookup l" + std::to_string(k) + " { sub @all by [";
        for (int i = 0; i < 3000; ++i) code += names[static_cast<std::size_t>(((k - i) % 3000 + 3000) % 3000) + 1] + " ";
        code += "]; } l" + std::to_string(k) + ";\n";
    }
    code += "feature test {\n";
    for (int k = 0; k < 30; ++k) code += "  lookup l" + std::to_string(k) + ";\n";
    code += "} test;\n";
    auto map = fea::GlyphMap::from_names(names);
    auto r = fea::compile_text(code, "big.fea", map);
    ASSERT_TRUE(r.has_value()) << r.error().text;
    const auto& gsub = r->tables.at("GSUB");
    ASSERT_GT(gsub.size(), 65535u);
    test::TempDir dir;
    test::write_file(dir / "big.ttf", test::minimal_sfnt(names, r->tables, &*r));
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "t = TTFont(sys.argv[1])['GSUB'].table\n"
        "ls = t.LookupList.Lookup\n"
        "assert len(ls) == 30 and all(l.LookupType == 7 for l in ls), [l.LookupType for l in ls]\n"
        "m = ls[29].SubTable[0].ExtSubTable.mapping\n"
        "assert m['g0000'] == 'g0029' and m['g0030'] == 'g2999' and len(m) == 3000\n";
    auto run = test::run_program({"/usr/bin/python3", "-c", script, (dir / "big.ttf").string()});
    EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

// The import check removes the blocks its errors fall in, so validation must report every
// block's errors, each where it is, not only the first one.
TEST(FeaValidate, ReportsEveryBlocksErrorsWithLineAndColumn) {
    lang::LanguageGuard english(true);
    const std::string text =
        "lookup import0 {\n  sub a by zz;\n} import0;\n\n"
        "lookup import1 {\n  sub b by c;\n} import1;\n\n"
        "feature smcp {\n  sub yy by c;\n} smcp;\n";
    auto map = small_map();
    auto r = fea::parse(text, "import.fea", map);
    ASSERT_FALSE(r.has_errors());
    auto errors = fea::validate(*r.tree, map);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].begin, text.find("zz"));
    EXPECT_EQ(errors[1].begin, text.find("yy"));
    EXPECT_EQ(fea::describe(errors[1], text), "import.fea:10:7: glyph \"yy\" is not in the font");
}

}  // namespace
}  // namespace quillery
