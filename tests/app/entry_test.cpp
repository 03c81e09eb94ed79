/*
 * Checks how the program reads its command line and environment: the usage text in French and
 * English, the recognised arguments, path helpers, private folders and the language picked from
 * LANG and LC_ALL. The tests call free functions and compare the results, mostly row by row from
 * tables. Two local helpers cut the usage text into lines and count its characters. The last two
 * tests also write process environment variables before the calls they check.
 */
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "app/app/app.h"
#include "app/app/entry.h"
#include "app/settings/settings.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery {
namespace {

// Blank lines are kept, so indexes into the result match the printed layout; a final newline adds
// no extra entry. "a\n\nb\n" gives three lines, the middle one empty.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Character count of a UTF-8 text.
size_t chars(std::string_view s) {
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped. "é" is C3 A9: C3 counts, A9 does
    // not, so the sum is 1.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

TEST(Usage, DescriptionsStartAtColumn55) {
    for (auto language : {settings::Language::Fr, settings::Language::En}) {
        std::string text = app::usage_text(language);
        ASSERT_TRUE(text.ends_with(".html\n"));
        ASSERT_FALSE(text.ends_with("\n\n"));
        auto lines = split_lines(text);
        // Fatal on purpose: the fixed indexes below would read past the end of a shorter text.
        ASSERT_EQ(lines.size(), 16u);
        for (size_t i : {3u, 4u, 5u, 8u, 9u, 10u, 12u}) {
            const std::string& line = lines[i];
            SCOPED_TRACE(line);
            ASSERT_TRUE(line.starts_with("  quillery"));
            // Column 55 is index 54. The index counts bytes, so this holds only while the command
            // part before the column is plain ASCII; an accented letter there would shift it.
            EXPECT_EQ(line[53], ' ');
            EXPECT_NE(line[54], ' ');
        }
        // The --cross command is longer than the column: two spaces follow it.
        const std::string& cross = lines[11];
        EXPECT_NE(cross.find("[--auto-swap]  "), std::string::npos) << cross;
        // The first "]" followed by two spaces closes the last option, since the earlier bracket
        // is followed by one. In French the command measures 71 characters, past the 54 that
        // precede the column.
        EXPECT_GT(chars(cross.substr(0, cross.find("]  ") + 1)), 54u);
    }
}

TEST(Usage, LanguageTexts) {
    auto fr = split_lines(app::usage_text(settings::Language::Fr));
    auto en = split_lines(app::usage_text(settings::Language::En));
    EXPECT_EQ(fr[0], "Quillery, éditeur de polices de caractères");
    EXPECT_EQ(en[0], "Quillery, a font editor");
    EXPECT_EQ(fr[2], "Usage :");
    EXPECT_EQ(en[2], "Usage:");
    EXPECT_EQ(fr[3], "  quillery [fichier]                                  ouvre l'application, avec ce fichier s'il est donné");
    // The optional font of --cross is a path, named as the usage line of the mode names it.
    EXPECT_EQ(fr[11], "  quillery --cross <a> <b> <sortie.quillery> [sortie.ttf] [--auto-swap]  croise deux fontes");
    EXPECT_EQ(en[11], "  quillery --cross <a> <b> <output.quillery> [output.ttf] [--auto-swap]  crosses two fonts");
    EXPECT_EQ(fr[14], "Sans [sortie], --lua enregistre sur place si le script a modifié la fonte.");
    EXPECT_TRUE(fr[15].starts_with("Documentation : ") && fr[15].ends_with("/api-lua.html"));
    EXPECT_TRUE(en[15].starts_with("Documentation: ") && en[15].ends_with("/en/api-lua.html"));
}

TEST(Arguments, AutomationArguments) {
    // The equals sign is part of the match: an empty value after it is accepted, a bare flag is
    // not, and the prefix must open the argument.
    const std::pair<const char*, bool> cases[] = {
        {"--script=demo.txt", true}, {"--script=", true},      {"--record=film", true},
        {"--screenshot=a.png", true}, {"--screenshot=", true}, {"--scrip=x", false},
        {"--script", false},          {"--screenshot", false},  {"x--script=a", false},
    };
    for (auto [arg, expected] : cases) EXPECT_EQ(app::is_automation_argument(arg), expected) << arg;
}

TEST(Arguments, CrossRequest) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> output_font;
        bool auto_swap;
    };
    // The word after the output is the optional font unless it is an option: "-" is taken as a
    // name, while the unknown "--other" is neither a font nor an error.
    const Case cases[] = {
        {{"q", "--cross", "a", "b", "out"}, std::nullopt, false},
        {{"q", "--cross", "a", "b", "out", "--auto-swap"}, std::nullopt, true},
        {{"q", "--cross", "a", "b", "out", "x.ttf"}, "x.ttf", false},
        {{"q", "--cross", "a", "b", "out", "x.ttf", "--auto-swap"}, "x.ttf", true},
        {{"q", "--cross", "a", "b", "out", "-"}, "-", false},
        {{"q", "--cross", "a", "b", "out", "--other"}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        auto request = app::cross_request(c.args);
        EXPECT_EQ(request.font_a, "a");
        EXPECT_EQ(request.output, "out");
        EXPECT_EQ(request.output_font, c.output_font) << c.args.back();
        EXPECT_EQ(request.auto_swap, c.auto_swap) << c.args.back();
    }
}

TEST(Arguments, SmallPathHelpers) {
    EXPECT_EQ(app::parent_folder("/a/b/c.lua"), "/a/b");
    EXPECT_EQ(app::parent_folder("c.lua"), std::nullopt);
    EXPECT_EQ(app::parent_folder("/"), std::nullopt);
}

TEST(Arguments, PrivateFoldersAreNewAndClosedToOthers) {
    test::TempDir tmp;
    test::EnvGuard guard({"TMPDIR"});
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    auto first = app::make_private_folder("quillery-selftest");
    auto second = app::make_private_folder("quillery-selftest");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const auto& folder : {*first, *second}) {
        EXPECT_EQ(folder.parent_path(), tmp.path());
        EXPECT_TRUE(folder.filename().string().starts_with("quillery-selftest-"));
        const auto perms = std::filesystem::status(folder).permissions();
        // The mask keeps the nine read, write and execute bits, which must equal 0700; special
        // bits such as setgid are left out of the comparison.
        EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    }
}

TEST(Settings, LanguageFromEnvironment) {
    struct Case {
        const char* lang;    // nullptr: unset
        const char* lc_all;  // nullptr: unset
        settings::Language expected;
    };
    using settings::Language;
    // The match is case-sensitive and needs both letters, so "EN" and "e" fall back to French.
    const Case cases[] = {
        {"en_US.UTF-8", nullptr, Language::En},
        {"fr_FR.UTF-8", "en_US.UTF-8", Language::Fr},  // LANG decides whenever it is set
        {nullptr, "en_GB.UTF-8", Language::En},
        {"EN", nullptr, Language::Fr},
        {"e", nullptr, Language::Fr},
        {"", "en_US.UTF-8", Language::Fr},             // an empty LANG still decides
        {"\xff\xfe", "en_US.UTF-8", Language::En},     // LANG not valid text: LC_ALL decides
        {nullptr, nullptr, Language::Fr},
    };
    for (const Case& c : cases) {
        // Unset and empty are different inputs here, and setting or clearing both variables per
        // row keeps one row from leaking into the next.
        if (c.lang) ::setenv("LANG", c.lang, 1); else ::unsetenv("LANG");
        if (c.lc_all) ::setenv("LC_ALL", c.lc_all, 1); else ::unsetenv("LC_ALL");
        EXPECT_EQ(settings::language_from_environment(), c.expected)
            << (c.lang ? c.lang : "(unset)") << " / " << (c.lc_all ? c.lc_all : "(unset)");
    }
}

}  // namespace
}  // namespace quillery
