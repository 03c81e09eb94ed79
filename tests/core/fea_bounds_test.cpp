// Feature code written to exhaust the compiler: every case ends with a refusal that names
// its line, or compiles as usual, without growing past the inputs.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <map>
#include <string>

#include "core/batch/batch.h"
#include "core/demo/demo.h"
#include "core/fea/fea.h"
#include "core/model/font.h"
#include "core/project/project.h"
#include "core/lang/lang.h"
#include "support/test_support.h"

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

// The project reader and the batch language quote what they refuse, cut as the feature
// compiler cuts it.
TEST(Quote, ReadersAndBatchCutWhatTheyEcho) {
    lang::LanguageGuard english(true);
    const std::string huge(1 << 20, 'k');
    const std::string cut = std::string(80, 'k') + "…";
    std::string text = *project::to_json(demo::font());
    const auto at = text.find("\"Line\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 6, "\"" + huge + "\"");
    const auto read = project::from_json(text);
    ASSERT_FALSE(read.has_value());
    std::vector<std::string> errors{read.error().message()};
    for (const batch::Words& words : {batch::Words{"master", huge}, batch::Words{"language", "add", huge},
                                      batch::Words{"components", huge}}) {
        model::Font font = demo::font();
        batch::BatchState state;
        const auto r = batch::execute(font, state, words);
        ASSERT_FALSE(r.has_value()) << words[0];
        errors.push_back(r.error().text());
    }
    for (const auto& e : errors) {
        EXPECT_LT(e.size(), 600u) << e.substr(0, 600);
        EXPECT_NE(e.find(cut), std::string::npos) << e.substr(0, 600);
    }
}

// Includes made whole: only real statements are replaced, nested files follow their own
// folder, and what cannot be read stays as written for the compiler to report.
TEST(FeaInclude, InliningReplacesOnlyRealIncludes) {
    const std::map<std::string, std::string> files{
        {"/src/a.fea", "sub a by b; # a's own comment"},
        {"/src/lib/b.fea", "include(c.fea)"},
        {"/src/lib/c.fea", "sub c by a;"},
        {"/src/self.fea", "include(self.fea)"},
    };
    const fea::Resolver resolver = [&](std::string_view path, std::string_view from)
        -> std::expected<std::shared_ptr<const std::string>, fea::LoadError> {
        const auto it = files.find((std::filesystem::path(from).parent_path() / path).string());
        if (it == files.end()) return std::unexpected(fea::LoadError{std::string(path), "absent"});
        return std::make_shared<const std::string>(it->second);
    };
    struct Case {
        const char* code;
        const char* want;
    };
    const Case cases[] = {
        {"include(a.fea);", "\nsub a by b; # a's own comment\n;"},
        {"include ( lib/b.fea ) ;", "\n\nsub c by a;\n\n ;"},
        {"# include(a.fea)\nname \"include(a.fea)\"; @include = [a];", "# include(a.fea)\nname \"include(a.fea)\"; @include = [a];"},
        {"include(missing.fea); include(a.fea)", "include(missing.fea); \nsub a by b; # a's own comment\n"},
        {"includes(a.fea);", "includes(a.fea);"},
    };
    for (const auto& c : cases) EXPECT_EQ(fea::inline_includes(c.code, "/src/features.fea", resolver), c.want) << c.code;
    // A file that includes itself stops after 50 levels, its last statement kept.
    const std::string self = fea::inline_includes("include(self.fea)", "/src/features.fea", resolver);
    EXPECT_NE(self.find("include(self.fea)"), std::string::npos);
    EXPECT_LT(self.size(), 200u);
}

TEST(FeaInclude, FolderResolverStaysInsideItsFolders) {
    lang::LanguageGuard english(true);
    test::TempDir dir;
    const auto src = dir / "src";
    std::filesystem::create_directories(src / "sub");
    test::write_file(src / "a.fea", "A");
    test::write_file(src / "sub" / "b.fea", "B");
    test::write_file(dir / "outside.fea", "OUT");
    std::filesystem::create_symlink(dir / "outside.fea", src / "link.fea");
    ASSERT_EQ(::mkfifo((src / "pipe.fea").c_str(), 0600), 0);
    const fea::Resolver resolve = fea::folder_resolver({src});
    const std::string from = (src / "features.fea").string();
    struct Case {
        std::string path;
        std::string text;   // read, or empty when refused
        std::string cause;  // "absent" or "outside"
    };
    const std::vector<Case> cases{
        {"a.fea", "A", ""},
        {"sub/b.fea", "B", ""},
        {"sub/../a.fea", "A", ""},
        {"../outside.fea", "", "outside"},
        {"sub/../../outside.fea", "", "outside"},
        {(dir / "outside.fea").string(), "", "outside"},
        {"link.fea", "", "outside"},
        {"missing.fea", "", "absent"},
        {"sub", "", "it is a folder, not a file"},
        {"pipe.fea", "", "it is a named pipe, not a file"},
    };
    for (const auto& c : cases) {
        const auto got = resolve(c.path, from);
        if (!c.text.empty()) {
            ASSERT_TRUE(got) << c.path;
            EXPECT_EQ(**got, c.text) << c.path;
            continue;
        }
        ASSERT_FALSE(got) << c.path;
        EXPECT_EQ(got.error().cause, c.cause == "outside" ? std::string("outside the source folder") : c.cause)
            << c.path;
    }
    // A nested file's own folder comes first; the listed folders after it.
    EXPECT_EQ(**resolve("b.fea", (src / "sub" / "x.fea").string()), "B");
    EXPECT_EQ(**resolve("a.fea", (src / "sub" / "x.fea").string()), "A");
}

}  // namespace
}  // namespace quillery
