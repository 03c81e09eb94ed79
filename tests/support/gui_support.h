// Running the real window under Xvfb from a test: an interface script drives the program,
// which writes a screenshot and the widget registry of its last frame.
//
//   test::TempDir dir;
//   const test::GuiRun run = test::run_interface_script(dir, "click \"Edit\"\nwaitfor \"Edit\"\n");
//   ASSERT_TRUE(run.screenshot) << run.run.err;
//   EXPECT_FALSE(test::is_blank(*run.screenshot));
//   EXPECT_TRUE(run.has_widget("button \"Edit\""));
//
// Every run starts its own X server (CI has no display). Tests run in parallel, so each
// process looks for a free server number from a place of its own, and a server that lost
// a race for its number is tried again.
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/platform/platform.h"
#include "core/files/files.h"
#include "support/test_support.h"

namespace quillery::test {

inline const std::string xvfb_run_path = "/usr/bin/xvfb-run";

inline bool xvfb_available() { return std::filesystem::exists(xvfb_run_path); }

// A fixture for tests that play the real window: they skip, saying why, where Xvfb is missing.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    }
};

// Puts `name=value` at the front of `env` unless `env` or the test's own environment already
// names the variable.
inline void default_env(std::vector<std::string>& env, const std::string& name, const std::string& value) {
    if (std::getenv(name.c_str()) != nullptr) return;
    if (std::any_of(env.begin(), env.end(), [&](const std::string& e) { return e == name || e.starts_with(name + "="); }))
        return;
    env.insert(env.begin(), name + "=" + value);
}

// The environment of a program run under Xvfb. Mesa's software renderer starts a rendering
// thread per processor of the machine; the tests' windows draw the same pixels on one, for
// less processor time, and the tests run side by side anyway, so it gets one (LP_NUM_THREADS).
inline void default_xvfb_env(std::vector<std::string>& env) { default_env(env, "LP_NUM_THREADS", "1"); }

// Runs `argv` (the program first) under `xvfb-run` on a 1400 × 900 screen. The tests read
// the window only through its screenshots, so frames that take none are not painted (the
// software renderer's time is most of a run's), unless `env` or the test's own environment
// says otherwise (QUILLERY_PAINT_ONLY_SHOTS=0 paints every frame). The renderer draws on
// one thread, as above.
inline RunResult run_under_xvfb(const std::vector<std::string>& argv, std::vector<std::string> env = {}) {
    default_env(env, "QUILLERY_PAINT_ONLY_SHOTS", "1");
    default_xvfb_env(env);
    RunResult run;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int first_server = 100 + static_cast<int>((::getpid() * 7 + attempt * 131) % 800);
        std::vector<std::string> full = {xvfb_run_path, "-a", "-n", std::to_string(first_server), "-s",
                                         "-screen 0 1400x900x24"};
        full.insert(full.end(), argv.begin(), argv.end());
        run = run_program(full, env);
        const bool server_failed = run.err.find("Xvfb failed to start") != std::string::npos ||
                                   run.err.find("Could not initialise the display") != std::string::npos ||
                                   run.err.find("Impossible d’initialiser l’affichage") != std::string::npos ||
                                   // xvfb-run answers 5 when it cannot remove its own folder
                                   // afterwards, and the program's own status is lost.
                                   run.err.find("problem while cleaning up temporary directory") != std::string::npos;
        if (run.status == 0 || !server_failed) break;
    }
    return run;
}

inline std::optional<platform::Image> read_png(const std::filesystem::path& path) {
    auto bytes = files::read_bytes(path);
    if (!bytes) return std::nullopt;
    return platform::decode_png(std::span(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()));
}

inline std::array<std::uint8_t, 3> pixel(const platform::Image& image, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

// How many different colours a grid of every `step`-th pixel holds.
inline std::size_t colour_count(const platform::Image& image, int step = 2) {
    std::set<std::array<std::uint8_t, 3>> colours;
    for (int y = 0; y < image.height; y += step) {
        for (int x = 0; x < image.width; x += step) colours.insert(pixel(image, x, y));
    }
    return colours.size();
}

// Blank: empty, or a single colour all over.
inline bool is_blank(const platform::Image& image) {
    return image.width <= 0 || image.height <= 0 || colour_count(image, 1) <= 1;
}

// What a run of the program under an interface script left behind.
struct GuiRun {
    RunResult run;
    std::optional<platform::Image> screenshot;
    std::string widgets;  // the registry dump of the screenshot's frame, one widget a line
    // The dump's line of the widget that begins so (`button "Edit"`); empty when none.
    std::string widget_line(const std::string& start) const {
        std::istringstream in(widgets);
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with(start + " ")) return line;
        }
        return {};
    }
    bool has_widget(const std::string& start) const { return !widget_line(start).empty(); }
};

// Runs the program with `script` as its interface script and a screenshot taken once the
// script has played, the registry of that frame written beside it. `args` come first on
// the command line (a font file to open, "--dump", ...); `env` as for `run_program`.
inline GuiRun run_interface_script(const TempDir& dir, const std::string& script,
                                   const std::vector<std::string>& args = {},
                                   const std::vector<std::string>& env = {}) {
    const auto script_path = dir / "script.txt";
    const auto png = dir / "screenshot.png";
    const auto widgets = dir / "widgets.txt";
    std::filesystem::remove(png);
    std::filesystem::remove(widgets);
    write_file(script_path, script);
    std::vector<std::string> argv = {quillery_exe()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("--script=" + script_path.string());
    argv.push_back("--screenshot=" + png.string());
    // English, private settings, no backups (automated runs without a backup folder keep none).
    std::vector<std::string> full_env = {"QUILLERY_WIDGETS_DUMP=" + widgets.string(), "LANG=en_US.UTF-8",
                                         "LANGUAGE", "LC_ALL", "LC_MESSAGES", "QUILLERY_SECOURS_DIR",
                                         "XDG_CONFIG_HOME=" + (dir / "config").string()};
    full_env.insert(full_env.end(), env.begin(), env.end());
    GuiRun out;
    out.run = run_under_xvfb(argv, full_env);
    out.screenshot = read_png(png);
    if (auto text = files::read_text(widgets)) out.widgets = *text;
    return out;
}

}  // namespace quillery::test
