// Interface scripts in a real window under Xvfb: the player's pointer, button, typed text
// and keys reach the widgets through the window backend, and targets are found on screen.
#include <gtest/gtest.h>

#include "support/gui_support.h"

namespace quillery {
namespace {

class ScriptWindow : public test::GuiTest {
protected:
    // The widget page of the window harness played by `script`.
    test::GuiRun harness(const test::TempDir& dir, const std::string& script) {
        test::write_file(dir / "script.txt", script);
        test::GuiRun out;
        out.run = test::run_under_xvfb({QUILLERY_WINDOW_HARNESS, "--script=" + (dir / "script.txt").string(),
                                        "--screenshot=" + (dir / "shot.png").string(),
                                        "--dump=" + (dir / "elements.txt").string()},
                                       {"LANG=en_US.UTF-8"});
        out.screenshot = test::read_png(dir / "shot.png");
        if (auto text = files::read_text(dir / "elements.txt")) out.widgets = *text;
        return out;
    }
};

TEST_F(ScriptWindow, ClicksTypingAndKeysReachTheWidgets) {
    test::TempDir dir;
    const test::GuiRun run = harness(dir,
                                     "click \"Glyphe\"\n"
                                     "click \"Famille\"\n"
                                     "type XYZ | XY\n"
                                     "key Backspace\n"
                                     "waitfor \"famille = Quillery SansX\" 60\n"
                                     "glide \"Crénage\" 5\n"
                                     "down\n"
                                     "up\n"
                                     "waitgone \"Agrave*\" 60\n");
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_EQ(run.run.err.find("introuvable"), std::string::npos) << run.run.err;
    ASSERT_TRUE(run.screenshot);
    EXPECT_FALSE(test::is_blank(*run.screenshot));
    EXPECT_TRUE(run.widget_line("tab \"Glyphe\"").ends_with("click focus selected")) << run.widgets;
    EXPECT_TRUE(run.has_widget("label \"famille = Quillery SansX\"")) << run.widgets;
    EXPECT_FALSE(run.has_widget("list-row \"Agrave U+00C0\"")) << "the section was closed";
}

TEST_F(ScriptWindow, MissingTargetsAndWaitsAreReportedAndTheScriptGoesOn) {
    test::TempDir dir;
    const test::GuiRun run = harness(dir,
                                     "click \"Nothing by this name\"\n"
                                     "waitfor \"Never shown\" 3\n"
                                     "click \"Glyphe\"\n");
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_NE(run.run.err.find("cible introuvable : « Nothing by this name »\n"), std::string::npos) << run.run.err;
    EXPECT_NE(run.run.err.find("texte attendu introuvable : « Never shown »\n"), std::string::npos) << run.run.err;
    EXPECT_TRUE(run.widget_line("tab \"Glyphe\"").ends_with("click focus selected")) << run.widgets;
}

}  // namespace
}  // namespace quillery
