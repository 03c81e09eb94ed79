// The real executable's command line: exit codes and texts.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace quillery {
namespace {

struct Invocation {
    std::vector<std::string> args;  // after the program path
    std::vector<std::string> env;
    int status;
    std::string out;                // exact, or "*" for anything
    std::string err;                // exact, "*" for anything, or a prefix ending in "…"
};

bool matches(const std::string& actual, const std::string& expected) {
    if (expected == "*") return true;
    if (expected.ends_with("…")) return actual.starts_with(expected.substr(0, expected.size() - 3));
    return actual == expected;
}

const std::string en = "LANG=en_US.UTF-8";
const std::string fr = "LANG=fr_FR.UTF-8";

TEST(CommandLine, InvocationTable) {
    // A private settings folder: the help reads the saved language from it.
    test::TempDir config;
    const std::string xdg = "XDG_CONFIG_HOME=" + config.path().string();
    // No display, and no zenity to show the failure in.
    const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY", fr, "LC_ALL",
                                                 "PATH=" + config.path().string()};
    const Invocation table[] = {
        {{"--version"}, {}, 0, "Quillery 1.3.0\n", ""},
        {{"--version", "anything"}, {}, 0, "Quillery 1.3.0\n", ""},
        {{"-h"}, {en}, 0, "Quillery, a font editor\n…", ""},
        {{"--help"}, {fr, "LC_ALL=en_US.UTF-8"}, 0, "Quillery, éditeur de polices de caractères\n…", ""},
        {{"--lua", "s.lua"}, {}, 2, "", "usage : quillery --lua <script.lua> <fonte> [sortie.quillery]\n"},
        {{"--lua"}, {}, 2, "", "usage : quillery --lua <script.lua> <fonte> [sortie.quillery]\n"},
        {{"--batch", "f.quillery"}, {}, 2, "",
         "usage : quillery --batch <fonte> <commandes.txt> [dossier de sortie]\n"},
        {{"--inspect"}, {}, 2, "", "usage : quillery --inspect <fichier> [sortie.ttf]\n"},
        {{"--cross", "a", "b"}, {}, 2, "",
         "usage : quillery --cross <a> <b> <sortie.quillery> [sortie.ttf] [--auto-swap]\n"},
        // A font that cannot be read ends the crossing with the reader's error.
        {{"--cross", "a", "b", "out", "--auto-swap"}, {}, 1, "", "*"},
        // A file that cannot be read ends the inspection with the reader's error.
        {{"--inspect", "f.ttf"}, {}, 1, "", "*"},
        {{"--lua", "s.lua", "f.quillery"}, {}, 1, "", "s.lua : …"},
        // A font that cannot be read ends the batch run with the reader's error.
        {{"--batch", "f.quillery", "c.txt"}, {}, 1, "", "*"},
        // Help and modes are recognised only as argument 1, by exact case: the rest opens the
        // window, which fails here for want of a display.
        {{"file.ufo", "--help"}, no_display, 1, "", "Impossible d’initialiser l’affichage …"},
        {{"--HELP"}, no_display, 1, "", "Impossible d’initialiser l’affichage …"},
        {{"--no-such-flag"}, no_display, 1, "", "Impossible d’initialiser l’affichage …"},
        {{"--script=demo.txt"}, no_display, 1, "", "Impossible d’initialiser l’affichage …"},
    };
    for (const Invocation& row : table) {
        std::vector<std::string> argv{test::quillery_exe()};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        std::string label;
        for (const auto& a : row.args) label += a + " ";
        SCOPED_TRACE(label);
        std::vector<std::string> env = row.env;
        env.push_back(xdg);
        auto result = test::run_program(argv, env);
        EXPECT_EQ(result.status, row.status);
        EXPECT_TRUE(matches(result.out, row.out)) << "stdout: " << result.out;
        EXPECT_TRUE(matches(result.err, row.err)) << "stderr: " << result.err;
    }
}

TEST(CommandLine, HelpEndsWithOneLineBreakAndNothingAfter) {
    test::TempDir config;
    auto result = test::run_program({test::quillery_exe(), "--help"}, {en, "XDG_CONFIG_HOME=" + config.path().string()});
    ASSERT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.ends_with("api-lua.html\n"));
    EXPECT_EQ(result.err, "");
}

TEST(CommandLine, HelpSpeaksTheSavedLanguage) {
    test::TempDir config;
    const std::string xdg = "XDG_CONFIG_HOME=" + config.path().string();
    // No display, and no zenity to show the failure in.
    const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY", fr, "LC_ALL",
                                                 "PATH=" + config.path().string()};
    std::filesystem::create_directories(config / "quillery");
    test::write_file(config / "quillery" / "settings.json", "{\"lang\": \"Fr\", \"theme\": \"Light\"}");
    auto result = test::run_program({test::quillery_exe(), "-h"}, {en, xdg});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("Quillery, éditeur de polices de caractères\n")) << result.out;
    EXPECT_EQ(result.err, "");

    test::write_file(config / "quillery" / "settings.json", "[\"En\"]");
    result = test::run_program({test::quillery_exe(), "--help"}, {fr, xdg});
    EXPECT_TRUE(result.out.starts_with("Quillery, a font editor\n")) << result.out;

    // A damaged file: the environment's language, and the file is kept aside, not lost.
    test::write_file(config / "quillery" / "settings.json", "{\"lang\": \"Fr\",");
    result = test::run_program({test::quillery_exe(), "--help"}, {en, xdg});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("Quillery, a font editor\n")) << result.out;
    EXPECT_TRUE(std::filesystem::exists(config / "quillery" / "settings.json.damaged"));
}

TEST(CommandLine, LoggingLevelFromEnvironmentDoesNotDisturbOutput) {
    for (const char* level : {"QUILLERY_LOG=trace", "QUILLERY_LOG=nonsense", "QUILLERY_LOG=off"}) {
        auto result = test::run_program({test::quillery_exe(), "--version"}, {level, "QUILLERY_LOG_STYLE=never"});
        EXPECT_EQ(result.status, 0) << level;
        EXPECT_EQ(result.out, "Quillery 1.3.0\n") << level;
    }
}

}  // namespace
}  // namespace quillery
