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
    auto r = fea::compile_text(doubling(30, ""), "t.fea", map());
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().text_fr.find("classe de glyphes trop grande : plus de 262144 glyphes"), std::string::npos) << r.error().text_fr;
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
    const std::string huge(1 << 20, 'k');
    const std::string cut = std::string(80, 'k') + "…";
    std::string text = *project::to_json(demo::font());
    const auto at = text.find("\"Line\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 6, "\"" + huge + "\"");
    const auto read = project::from_json(text);
    ASSERT_FALSE(read.has_value());
    std::vector<std::string> errors{read.error().message_in(true)};
    for (const batch::Words& words : {batch::Words{"master", huge}, batch::Words{"language", "add", huge},
                                      batch::Words{"components", huge}}) {
        model::Font font = demo::font();
        batch::BatchState state;
        const auto r = batch::execute(font, state, words, nullptr, true);
        ASSERT_FALSE(r.has_value()) << words[0];
        errors.push_back(r.error().message_in(true));
    }
    for (const auto& e : errors) {
        EXPECT_LT(e.size(), 600u) << e.substr(0, 600);
        EXPECT_NE(e.find(cut), std::string::npos) << e.substr(0, 600);
    }
}

// Only real statements are found: not in comments or strings, not a longer word; the path is
// the text between the parentheses, its blanks left out.
TEST(FeaInclude, StatementsAreFoundOutsideCommentsAndStrings) {
    struct Case {
        const char* code;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"include(a.fea);", {"a.fea"}},
        {"include ( lib/b.fea ) ;", {"lib/b.fea"}},
        {"# include(a.fea)\nname \"include(a.fea)\"; @include = [a];", {}},
        {"include(missing.fea); include(a.fea)", {"missing.fea", "a.fea"}},
        {"includes(a.fea);", {}},
        {"include(a.fea", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> paths;
        for (const auto& st : fea::include_statements(c.code)) {
            EXPECT_TRUE(std::string_view(c.code).substr(st.begin, st.end - st.begin).starts_with("include")) << c.code;
            EXPECT_TRUE(std::string_view(c.code).substr(st.begin, st.end - st.begin).ends_with(")")) << c.code;
            paths.push_back(st.path);
        }
        EXPECT_EQ(paths, c.paths) << c.code;
    }
}

// Includes made whole for a build: only real statements are replaced, nested files follow
// their own folder, what cannot be read stays as written for the compiler to report, and each
// byte of the result is traced to the file and the offset it came from.
TEST(FeaInclude, ExpandingReplacesOnlyRealIncludesAndTracesEachByte) {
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
        const char* unread;  // the first include left as written
    };
    const Case cases[] = {
        {"include(a.fea);", "\nsub a by b; # a's own comment\n;", ""},
        {"include ( lib/b.fea ) ;", "\n\nsub c by a;\n\n ;", ""},
        {"# include(a.fea)\nname \"include(a.fea)\"; @include = [a];", "# include(a.fea)\nname \"include(a.fea)\"; @include = [a];", ""},
        {"include(missing.fea); include(a.fea)", "include(missing.fea); \nsub a by b; # a's own comment\n", "missing.fea"},
        {"includes(a.fea);", "includes(a.fea);", ""},
    };
    for (const auto& c : cases) {
        const fea::Expanded e = fea::expand_includes(c.code, "/src/features.fea", resolver);
        EXPECT_EQ(e.text, c.want) << c.code;
        EXPECT_EQ(e.unread ? e.unread->path : "", c.unread) << c.code;
        // Every byte of the result outside the line feeds put around an included text is the
        // byte its origin names.
        for (std::size_t k = 0; k < e.text.size(); ++k) {
            const auto [file, at] = e.origin(k);
            ASSERT_LT(file, e.files.size());
            const std::string& from = *e.files[file].text;
            if (at < from.size() && from[at] != e.text[k]) {
                EXPECT_EQ(e.text[k], '\n') << c.code << " at " << k;
            }
        }
    }
    // A nested file is named by the path its own statement writes.
    const fea::Expanded nested = fea::expand_includes("feature x {\ninclude(lib/b.fea);\n} x;", "/src/features.fea", resolver);
    const auto [file, at] = nested.origin(nested.text.find("by a"));
    EXPECT_EQ(nested.files[file].path, "c.fea");
    EXPECT_EQ(at, 6u);
    EXPECT_EQ(nested.origin(nested.text.find("} x")), (std::pair<std::size_t, std::size_t>{0, 32}));
    // A file that includes itself stops after 50 levels, its last statement kept.
    const fea::Expanded self = fea::expand_includes("include(self.fea)", "/src/features.fea", resolver);
    EXPECT_NE(self.text.find("include(self.fea)"), std::string::npos);
    EXPECT_LT(self.text.size(), 200u);
    ASSERT_TRUE(self.unread);
    EXPECT_EQ(self.unread->path, "self.fea");
}

// A relative path is read inside the source's folder, as written and through links; an
// absolute one where it names; what is not there is refused with the place looked at.
TEST(FeaInclude, TheResolverReadsInsideTheSourceFolderOrWhereAnAbsolutePathSays) {
    test::TempDir dir;
    const auto src = dir / "src";
    std::filesystem::create_directories(src / "sub");
    test::write_file(src / "a.fea", "A");
    test::write_file(src / "sub" / "b.fea", "B");
    test::write_file(dir / "outside.fea", "OUT");
    std::filesystem::create_symlink(dir / "outside.fea", src / "link.fea");
    ASSERT_EQ(::mkfifo((src / "pipe.fea").c_str(), 0600), 0);
    const fea::Resolver resolve = fea::include_resolver(src);
    const std::string absent = "not found at " + (src / "missing.fea").string();
    struct Case {
        std::string path;
        std::string text;   // read, or empty when refused
        std::string cause;
    };
    const std::vector<Case> cases{
        {"a.fea", "A", ""},
        {"sub/b.fea", "B", ""},
        {"sub/../a.fea", "A", ""},
        {(dir / "outside.fea").string(), "OUT", ""},
        {"../outside.fea", "", "outside the source folder"},
        {"sub/../../outside.fea", "", "outside the source folder"},
        {"link.fea", "", "outside the source folder"},
        {"missing.fea", "", absent},
        {(dir / "gone.fea").string(), "", "not found at " + (dir / "gone.fea").string()},
        {"sub", "", "it is a folder, not a file"},
        {"pipe.fea", "", "it is a named pipe, not a file"},
    };
    for (const auto& c : cases) {
        const auto got = resolve(c.path, "features.fea");
        if (!c.text.empty()) {
            ASSERT_TRUE(got) << c.path << ": " << got.error().cause;
            EXPECT_EQ(**got, c.text) << c.path;
            continue;
        }
        ASSERT_FALSE(got) << c.path;
        EXPECT_EQ(got.error().cause, c.cause) << c.path;
    }
    // A nested file's own folder comes after the source's folder.
    EXPECT_EQ(**resolve("b.fea", (src / "sub" / "x.fea").string()), "B");
    EXPECT_EQ(**resolve("a.fea", (src / "sub" / "x.fea").string()), "A");
    // Without a folder, a relative path has nowhere to be read from.
    const auto none = fea::include_resolver({})("a.fea", "features.fea");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().cause, "the font has no folder to read it from");
}

}  // namespace
}  // namespace quillery
