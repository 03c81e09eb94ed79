// The program driven by an interface script under Xvfb: it opens on the demonstration
// font, switches views through the top bar, reads the status bar, and takes its
// screenshot once the script has played.
#include <sstream>

#include <gtest/gtest.h>

#include "support/gui_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

class InterfaceScript : public test::GuiTest {};

TEST_F(InterfaceScript, SwitchesViewsReadsTheStatusBarAndTakesTheScreenshot) {
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(dir,
                                                        "waitfor \"Font\"\n"
                                                        "click \"Edit\"\n"
                                                        "waitfor \"*glyphs · 2\u00a0masters*\" 100\n"  // the status bar
                                                        "click \"Collisions\" 6\n"
                                                        "action a11y\n"
                                                        "wait 40\n"  // the screenshot waits for the script
                                                        "click \"Lab\"\n"
                                                        "waitfor \"Lab\"\n",
                                                        {"--demo", "--dump"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_EQ(run.run.err.find("introuvable"), std::string::npos) << run.run.err;

    ASSERT_TRUE(run.screenshot) << run.run.err;
    EXPECT_GE(run.screenshot->width, 1100);
    EXPECT_GE(run.screenshot->height, 680);
    EXPECT_FALSE(test::is_blank(*run.screenshot));
    EXPECT_GT(test::colour_count(*run.screenshot), 20u) << "panels, texts and the accent";

    // The top bar's view tabs, the last one clicked selected, and the view it shows.
    for (const char* tab : {"Font", "Edit", "Collisions", "Preview", "Board", "Poster"}) {
        EXPECT_TRUE(run.widget_line(std::string("tab \"") + tab + "\"").ends_with(" unselected")) << tab << "\n"
                                                                                                  << run.widgets;
    }
    EXPECT_TRUE(run.widget_line("tab \"Lab\"").ends_with(" click focus selected")) << run.widgets;
    EXPECT_TRUE(run.widget_line("chip \"Modules\"").ends_with(" selected")) << "the Lab, in module mode\n" << run.widgets;
    EXPECT_TRUE(run.has_widget("tab \"Quillery Demo\"")) << run.widgets;
    // The status bar's font summary, along the bottom edge (no-break spaces inside).
    const std::string summary = run.widget_line("label \"8\u00a0glyphs · 2\u00a0masters · UPM 1000\"");
    ASSERT_FALSE(summary.empty()) << run.widgets;
    std::istringstream fields(summary.substr(summary.rfind('"') + 1));
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
    fields >> x >> y >> w >> h;
    EXPECT_GT(y + h, static_cast<float>(run.screenshot->height) - 30.f) << summary;

    // The survey asked by the script ran on the Collisions view, where every control has a name.
    EXPECT_NE(run.run.err.find("accessibilité (Collisions) : "), std::string::npos) << run.run.err;
    EXPECT_NE(run.run.err.find(", 0 sans nom, "), std::string::npos) << run.run.err;
    EXPECT_EQ(run.run.err.find("  sans nom : "), std::string::npos) << run.run.err;
    // --dump: the state dump ends with the slowest frame of the scenario.
    EXPECT_NE(run.run.out.find("image la plus lente pendant le scénario : "), std::string::npos) << run.run.out;
}

TEST_F(InterfaceScript, AFontBinaryNamedOnTheCommandLineOpensWithItsImportLine) {
    test::TempDir dir;
    const std::string woff2 = (test::corpus_dir() / "source-sans" / "SourceSans3-Regular.ttf.woff2").string();
    const test::GuiRun run = test::run_interface_script(dir, "waitfor \"Source Sans 3\"\n", {woff2});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_NE(run.run.err.find("import : SourceSans3-Regular.ttf.woff2: read: 2478 glyphs, "), std::string::npos) << run.run.err;
    EXPECT_NE(run.run.err.find(" — free licence: changes allowed under its terms\n"), std::string::npos) << run.run.err;
}

TEST_F(InterfaceScript, KeysWithModifiersReachTheShortcuts) {
    test::TempDir dir;
    // Command is Ctrl here: "key N cmd" is Ctrl+N, a new document in a tab of its own.
    const test::GuiRun run = test::run_interface_script(dir, "waitfor \"Quillery Demo\"\nkey N cmd\nwaitfor \"Untitled*\"\n",
                                                        {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_EQ(run.run.err.find("introuvable"), std::string::npos) << run.run.err;
    EXPECT_TRUE(run.widget_line("tab \"Quillery Demo\"").ends_with(" unselected")) << run.widgets;
    EXPECT_NE(run.widgets.find("tab \"Untitled"), std::string::npos) << run.widgets;
}

TEST_F(InterfaceScript, AlternativesFindTheFrenchLabels) {
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(dir,
                                                        "click \"Aperçu|Preview\"\n"
                                                        "waitfor \"Aperçu\"\n"
                                                        "click \"Nulle part\"\n"
                                                        "action view lab\n",
                                                        {"--demo"}, {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_NE(run.run.err.find("cible introuvable : « Nulle part »\n"), std::string::npos) << run.run.err;
    ASSERT_TRUE(run.screenshot);
    EXPECT_FALSE(test::is_blank(*run.screenshot));
    EXPECT_TRUE(run.widget_line("tab \"Aperçu\"").ends_with(" unselected")) << run.widgets;
    EXPECT_TRUE(run.widget_line("tab \"Labo\"").ends_with(" selected")) << "the action ran after the lost target\n"
                                                                        << run.widgets;
}

TEST_F(InterfaceScript, AnUnreadableScriptLeavesAnOrdinaryScreenshotRun) {
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(dir, "click \"\xff\xfe\"\n", {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot);
    EXPECT_TRUE(run.widget_line("tab \"Font\"").ends_with(" selected")) << run.widgets;
    EXPECT_EQ(run.run.err.find("cible"), std::string::npos) << run.run.err;
}

TEST_F(InterfaceScript, AScreenshotThatCannotBeWrittenIsSaidAndTheRunStillEnds) {
    test::TempDir dir;
    const auto png = dir / "no-such-folder" / "shot.png";
    const test::RunResult run = test::run_under_xvfb(
        {test::quillery_exe(), "--demo", "--dump", "--screenshot=" + png.string()},
        {"XDG_CONFIG_HOME=" + (dir / "config").string(), "LANG=en_US.UTF-8", "LC_ALL", "QUILLERY_SECOURS_DIR"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("capture d'écran non écrite : "), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(png));
}

}  // namespace
}  // namespace quillery
