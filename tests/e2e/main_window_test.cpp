// The application's main window under Xvfb: the frame harness drives the real frame
// (top bar, status bar, panels, the close walk, the internal-error window), and the
// program itself opens its window and takes a screenshot.
#include <filesystem>
#include <set>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "app/platform/platform.h"
#include "app/secours/secours.h"
#include "app/settings/settings.h"
#include "core/demo/demo.h"
#include "core/model/font.h"
#include "core/project/project.h"
#include "core/files/files.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

const std::string xvfb_run = "/usr/bin/xvfb-run";

struct Windowed {
    test::RunResult run;
    std::optional<platform::Image> image;
    std::string widgets;
};

// A run under its own X server, with private settings and backups; a server that lost a
// race for its number is tried again.
Windowed run_windowed(const test::TempDir& dir, std::vector<std::string> program, const std::string& lang = "en_US.UTF-8") {
    Windowed r;
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (dir / "config").string(),
                                    "QUILLERY_SECOURS_DIR=" + (dir / "secours").string(), "LANG=" + lang, "LC_ALL"};
    test::default_xvfb_env(env);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int first_server = 100 + static_cast<int>((::getpid() * 11 + attempt * 137) % 800);
        std::vector<std::string> argv = {xvfb_run, "-a", "-n", std::to_string(first_server), "-s", "-screen 0 1400x900x24"};
        argv.insert(argv.end(), program.begin(), program.end());
        r.run = test::run_program(argv, env);
        const bool server_failed = r.run.err.find("Xvfb failed to start") != std::string::npos;
        if (r.run.status == 0 || !server_failed) break;
    }
    if (auto bytes = files::read_bytes(dir / "shot.png")) {
        r.image = platform::decode_png(std::span(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()));
    }
    if (auto text = files::read_text(dir / "widgets.txt")) r.widgets = *text;
    return r;
}

Windowed run_harness(const test::TempDir& dir, std::vector<std::string> args, const std::string& lang = "en_US.UTF-8") {
    std::vector<std::string> program = {QUILLERY_FRAME_HARNESS, "--shot=" + (dir / "shot.png").string(),
                                        "--widgets=" + (dir / "widgets.txt").string()};
    program.insert(program.end(), args.begin(), args.end());
    return run_windowed(dir, program, lang);
}

std::array<std::uint8_t, 3> main_window_pixel(const platform::Image& image, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

// The widget line that begins so ("tab \"Edit\""); empty when none.
std::string line_of(const std::string& dump, const std::string& start) {
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(start + " ")) return line;
    }
    return {};
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(xvfb_run)) GTEST_SKIP() << "xvfb-run is not installed";
    }
};

TEST_F(MainWindow, TopBarSwitchesViewsAndTheStatusBarSummarisesTheFont) {
    test::TempDir dir;
    const Windowed r = run_harness(dir, {"--demo", "--click=Poster", "--click=Lab"});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_NE(r.run.out.find("view=Lab documents=1"), std::string::npos) << r.run.out;

    EXPECT_TRUE(line_of(r.widgets, "tab \"Lab\"").ends_with("selected")) << r.widgets;
    EXPECT_TRUE(line_of(r.widgets, "tab \"Lab\"").find("unselected") == std::string::npos) << r.widgets;
    for (const char* tab : {"tab \"Font\"", "tab \"Edit\"", "tab \"Preview\"", "tab \"Board\"", "tab \"Collisions\"",
                            "tab \"Poster\""}) {
        EXPECT_TRUE(line_of(r.widgets, tab).ends_with("unselected")) << tab << "\n" << r.widgets;
    }
    EXPECT_EQ(line_of(r.widgets, "tab \"Crossing\""), "") << "the demonstration font has no crossing";
    // The document tab, the "+" button, the view's mode and the font summary.
    EXPECT_TRUE(line_of(r.widgets, "tab \"Quillery Demo\"").ends_with(" selected")) << r.widgets;
    EXPECT_NE(line_of(r.widgets, "icon-button \"Close the font “Quillery Demo”\""), "") << r.widgets;
    EXPECT_NE(line_of(r.widgets, "icon-button \"Open another font\""), "") << r.widgets;
    EXPECT_TRUE(line_of(r.widgets, "chip \"Modules\"").ends_with(" selected")) << "the Lab, in module mode\n" << r.widgets;
    EXPECT_NE(r.widgets.find("label \""), std::string::npos);
    EXPECT_NE(r.widgets.find("2\u00a0masters · UPM 1000\""), std::string::npos) << r.widgets;

    ASSERT_TRUE(r.image.has_value());
    std::set<std::array<std::uint8_t, 3>> colours;
    for (int y = 0; y < r.image->height; y += 2)
        for (int x = 0; x < r.image->width; x += 2) colours.insert(main_window_pixel(*r.image, x, y));
    EXPECT_GT(colours.size(), 20u) << "not blank";
    const int w = r.image->width;
    const int h = r.image->height;
    EXPECT_EQ(main_window_pixel(*r.image, w / 3, 10), (std::array<std::uint8_t, 3>{0x26, 0x26, 0x26})) << "top bar";
    EXPECT_EQ(main_window_pixel(*r.image, w / 3, h - 3), (std::array<std::uint8_t, 3>{0x1f, 0x1f, 0x1f})) << "status bar";
    EXPECT_EQ(main_window_pixel(*r.image, w / 3, h / 3), (std::array<std::uint8_t, 3>{0x2b, 0x2b, 0x2b})) << "central area";
    EXPECT_EQ(main_window_pixel(*r.image, w - 100, h / 2), (std::array<std::uint8_t, 3>{0x26, 0x26, 0x26})) << "side panel";
}

TEST_F(MainWindow, FrenchLabelsAndTheWelcomeStateShowOnlyTheBars) {
    test::TempDir dir;
    const Windowed r = run_harness(dir, {}, "fr_FR.UTF-8");
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(line_of(r.widgets, "tab \"Fonte\"").ends_with(" selected")) << r.widgets;
    EXPECT_NE(line_of(r.widgets, "tab \"Édition\""), "") << r.widgets;
    EXPECT_NE(line_of(r.widgets, "icon-button \"Ouvrir une autre fonte\""), "") << r.widgets;
    ASSERT_TRUE(r.image.has_value());
    // No side panel in the welcome state: the work area runs to the right edge.
    EXPECT_EQ(main_window_pixel(*r.image, r.image->width - 100, r.image->height / 2), (std::array<std::uint8_t, 3>{0x2b, 0x2b, 0x2b}));
}

TEST_F(MainWindow, ThePlusMenuMakesANewDocumentAndTheTabsSwitch) {
    test::TempDir dir;
    const Windowed r = run_harness(dir, {"--demo", "--click=Open another font", "--click=New font", "--click=Quillery Demo"});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_NE(r.run.out.find("documents=2 active=0"), std::string::npos) << r.run.out;
    EXPECT_TRUE(line_of(r.widgets, "tab \"Untitled\"").ends_with("unselected")) << r.widgets;
}

TEST_F(MainWindow, CtrlShortcutsReachTheirCommands) {
    test::TempDir dir;
    // Ctrl+N parks the demonstration font beside a new one; Ctrl+Shift+[ goes back to it;
    // Ctrl+2 makes its second master current; Ctrl+W closes it (nothing to ask).
    const Windowed r = run_harness(dir, {"--demo", "--key=ctrl+n", "--key=ctrl+shift+[", "--key=ctrl+2"});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_NE(r.run.out.find("documents=2 active=0"), std::string::npos) << r.run.out;
    EXPECT_NE(r.run.out.find("master=2"), std::string::npos) << r.run.out;
    const Windowed closed = run_harness(dir, {"--demo", "--key=ctrl+n", "--key=ctrl+w"});
    ASSERT_EQ(closed.run.status, 0) << closed.run.err;
    EXPECT_NE(closed.run.out.find("documents=1 active=0"), std::string::npos) << closed.run.out;
}

TEST_F(MainWindow, ClosingAsksAboutUnsavedChanges) {
    test::TempDir dir;
    const Windowed cancelled = run_harness(dir, {"--demo", "--modify", "--close", "--answer=cancel"});
    ASSERT_EQ(cancelled.run.status, 0) << cancelled.run.err;
    EXPECT_NE(cancelled.run.err.find("question: Quillery Demo"), std::string::npos) << cancelled.run.err;
    EXPECT_NE(cancelled.run.out.find("modified=1"), std::string::npos) << "the window stays open: " << cancelled.run.out;

    const Windowed dropped = run_harness(dir, {"--demo", "--modify", "--close", "--answer=dontsave"});
    ASSERT_EQ(dropped.run.status, 0) << dropped.run.err;
    EXPECT_NE(dropped.run.out.find("closed modified=0"), std::string::npos) << dropped.run.out;

    const Windowed untouched = run_harness(dir, {"--demo", "--close"});
    ASSERT_EQ(untouched.run.status, 0) << untouched.run.err;
    EXPECT_EQ(untouched.run.err.find("question:"), std::string::npos) << "nothing to ask";
    EXPECT_NE(untouched.run.out.find("closed modified=0"), std::string::npos) << untouched.run.out;
}

TEST_F(MainWindow, WithoutSystemDialogsTheWindowAsksItself) {
    test::TempDir dir;
    // Two modified documents: the first is answered, the second question is cancelled.
    const Windowed cancelled = run_harness(dir, {"--demo", "--modify", "--click=Open another font", "--click=New font",
                                                 "--modify", "--no-dialogs", "--close", "--click=Don’t save",
                                                 "--click=Cancel"});
    ASSERT_EQ(cancelled.run.status, 0) << cancelled.run.err;
    EXPECT_NE(cancelled.run.out.find("documents=2 active=1 modified=1"), std::string::npos)
        << "the window stays on the document whose question was cancelled: " << cancelled.run.out;
    const Windowed closed = run_harness(dir, {"--demo", "--modify", "--no-dialogs", "--close", "--click=Don’t save"});
    ASSERT_EQ(closed.run.status, 0) << closed.run.err;
    EXPECT_EQ(closed.run.err.find("question:"), std::string::npos) << "the system's dialog is never asked";
    EXPECT_NE(closed.run.out.find("closed modified=0"), std::string::npos) << closed.run.out;

    const Windowed kept = run_harness(dir, {"--demo", "--modify", "--no-dialogs", "--close", "--click=Cancel"});
    ASSERT_EQ(kept.run.status, 0) << kept.run.err;
    EXPECT_NE(kept.run.out.find("modified=1"), std::string::npos) << kept.run.out;
}

// A copy and its metadata as a run that crashed leaves them: its process is gone.
void leave_crashed_copy(const test::TempDir& dir, std::uint64_t id, const std::string& family) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::filesystem::create_directories(dir / "secours");
    model::Font font = demo::font();
    font.info.family = family;
    const std::string stem = fmt::format("{:016x}", id);
    ASSERT_TRUE(project::save(font, dir / "secours" / (stem + ".quillery")).has_value());
    secours::Meta meta{id, family, std::nullopt, secours::unix_now(), static_cast<std::uint32_t>(child)};
    test::write_file(dir / "secours" / (stem + ".json"), secours::meta_text(meta));
}

TEST_F(MainWindow, TheRecoveryWindowReopensOrDeletesTheCopiesOfACrashedRun) {
    test::TempDir dir;
    leave_crashed_copy(dir, 0xaa, "Rescued");
    leave_crashed_copy(dir, 0xbb, "Dropped");
    // Newest first; both rows are offered, one is deleted and the other reopened.
    const Windowed r = run_harness(dir, {"--click=Delete", "--click=Reopen"});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_NE(r.run.out.find("documents=1 active=0 modified=1"), std::string::npos) << r.run.out;
    EXPECT_NE(r.run.out.find("status=Font recovered: save it (File › Save As…)."), std::string::npos) << r.run.out;
    EXPECT_EQ(line_of(r.widgets, "button \"Reopen\""), "") << "the window is gone once its list is empty";
    const bool rescued_open = line_of(r.widgets, "tab \"Rescued\"") != "";
    const bool dropped_open = line_of(r.widgets, "tab \"Dropped\"") != "";
    EXPECT_NE(rescued_open, dropped_open) << r.widgets;
    // The deleted copy is gone; the reopened one is removed when the window closes.
    EXPECT_FALSE(std::filesystem::exists(dir / "secours" / "00000000000000aa.quillery"));
    EXPECT_FALSE(std::filesystem::exists(dir / "secours" / "00000000000000bb.quillery"));

    leave_crashed_copy(dir, 0xcc, "Later");
    const Windowed later = run_harness(dir, {"--click=Later"});
    ASSERT_EQ(later.run.status, 0) << later.run.err;
    EXPECT_NE(later.run.out.find("documents=1 active=0 modified=0"), std::string::npos) << later.run.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "secours" / "00000000000000cc.quillery")) << "offered again next time";
}

TEST_F(MainWindow, AFailingFrameShowsTheInternalErrorWindowUntilOk) {
    test::TempDir dir;
    const Windowed r = run_harness(dir, {"--demo", "--fail", "--click=OK"});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_NE(r.run.err.find("rapport de plantage : "), std::string::npos) << r.run.err;
    EXPECT_NE(r.run.out.find("internal_error=0"), std::string::npos) << r.run.out;
    EXPECT_FALSE(std::filesystem::is_empty(dir / "plantages")) << "the report sits beside the backups";
    // The frame after the failure is whole again: the bars are back.
    EXPECT_NE(line_of(r.widgets, "tab \"Font\""), "") << r.widgets;
}

TEST_F(MainWindow, AFileOnTheCommandLineOpensInTheBackgroundThenTheStartOptionsApply) {
    test::TempDir dir;
    ASSERT_TRUE(project::save(demo::font(), dir / "named.quillery").has_value());
    const Windowed r = run_harness(dir, {(dir / "named.quillery").string(), "--view=edit"});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_NE(r.run.out.find("view=Edit documents=1 active=0 modified=0"), std::string::npos) << r.run.out;
    EXPECT_TRUE(line_of(r.widgets, "tab \"named.quillery\"").ends_with(" selected")) << r.widgets;
}

TEST_F(MainWindow, TheSavedZoomIsCappedSoTheSmallestLayoutFits) {
    struct Case {
        float saved;
        const char* applied;
    };
    // The window is 1280 × 800: 1100 × 680 points fit up to a zoom of 1280 / 1100.
    const Case cases[] = {{3.f, "zoom=1.164"}, {0.2f, "zoom=0.500"}, {1.f, "zoom=1.000"}};
    for (const Case& c : cases) {
        test::TempDir dir;
        auto saved = settings::Settings::make_default();
        saved.ui_zoom = c.saved;
        saved.lang = settings::Lang::En;
        std::filesystem::create_directories(dir / "config" / "quillery");
        ASSERT_TRUE(saved.save_file(dir / "config" / "quillery" / "settings.json").has_value());
        const Windowed r = run_harness(dir, {"--demo"});
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        EXPECT_NE(r.run.out.find(c.applied), std::string::npos) << c.saved << ": " << r.run.out;
        EXPECT_NE(line_of(r.widgets, "tab \"Lab\""), "") << "the bar still shows every tab";
    }
}

TEST_F(MainWindow, TheProgramOpensItsWindowAndTakesAScreenshot) {
    test::TempDir dir;
    const Windowed r = run_windowed(dir, {test::quillery_exe(), "--demo", "--view=edit",
                                     "--screenshot=" + (dir / "shot.png").string()});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    ASSERT_TRUE(r.image.has_value());
    EXPECT_GE(r.image->width, 1100);
    EXPECT_GE(r.image->height, 680);
    EXPECT_EQ(main_window_pixel(*r.image, r.image->width / 3, r.image->height / 3), (std::array<std::uint8_t, 3>{0x2b, 0x2b, 0x2b}));
    EXPECT_FALSE(std::filesystem::exists(dir / "config" / "quillery" / "settings.json"))
        << "automated runs never write the settings";
}

TEST(MainWindowDisplay, WithoutADisplayTheProgramSaysWhyAndEndsWithOne) {
    test::TempDir dir;
    const auto run = test::run_program({test::quillery_exe()}, {"DISPLAY", "WAYLAND_DISPLAY", "PATH=" + dir.path().string(),
                                                                 "LANG=en_GB.UTF-8", "LC_ALL",
                                                                 "XDG_CONFIG_HOME=" + (dir / "config").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("Could not initialise the display")) << run.err;
}

}  // namespace
}  // namespace quillery
