// The right dock and the command console played by interface scripts: console lines on the
// demonstration font and on Mulish, the History tab's rows and buttons, and the French texts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/demo/demo.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

// Plays scripts in the real window that send lines to the console, then checks what the log, the
// History tab and the saved files say about them. Lines arrive through "action cmd" or are typed
// into the field, and each one that changes the font adds a step that History rows, Undo and Redo
// can move through. Widget checks see only the state at the script's end, so earlier states are
// saved to files and compared as text. The fixture adds nothing to GuiTest but the suite's name.
class DockScript : public test::GuiTest {};

// The lines of the scenario, then a save.
std::string console_script(const test::TempDir& dir) {
    // The first save comes before any command and the last one after all three, so the two files
    // bracket the changes. "Fit" with a capital is there to be refused, which leaves two changes
    // out of three lines.
    return "action savefont " + (dir / "start.quillery").string() +
           "\n"
           "action view edit\n"
           "action text n\n"
           "action dock bottom 1\n"
           "action cmd round 40\n"
           "action cmd fit 57\n"
           "action cmd Fit\n"
           "action savefont " +
           (dir / "end.quillery").string() +
           "\n"
           "wait 3\n";
}

std::vector<std::string> font_args(const char* which) {
    // The string_view makes this compare the characters, as two char pointers would compare by
    // address. Any name other than "demo" gives the Mulish path.
    if (std::string_view(which) == "demo") return {"--demo"};
    return {(test::corpus_dir() / "mulish/Mulish.glyphs").string()};
}

TEST_F(DockScript, ConsoleLinesAndTheHistoryTab) {
    for (const char* which : {"demo", "mulish"}) {
        SCOPED_TRACE(which);
        // Only this font is left out when the corpus lacks it; the demonstration font has already
        // been checked by then.
        if (std::string_view(which) == "mulish" && !std::filesystem::exists(test::corpus_dir() / "mulish/Mulish.glyphs"))
            continue;
        // A new folder for each font keeps one run's start and end files from being read for the
        // other.
        test::TempDir dir;
        const test::GuiRun run = test::run_interface_script(dir, console_script(dir), font_args(which));
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        ASSERT_TRUE(run.screenshot) << run.run.err;
        EXPECT_FALSE(test::is_blank(*run.screenshot));
        // The log echoes each line after "> ", even a refused one, and the refusal follows on a
        // line of its own after "! ".
        for (const std::string line : {"> round 40", "> fit 57", "> Fit", "! unknown command: Fit"})
            EXPECT_TRUE(run.has_widget("label \"" + line + "\"")) << line << "\n" << run.widgets;
        // The number of layers depends on the font, so the search starts just after it.
        EXPECT_NE(run.widgets.find(" layer(s), corners rounded to 40\""), std::string::npos) << run.widgets;
        EXPECT_NE(run.widgets.find(" layer(s) fitted\""), std::string::npos) << run.widgets;
        // Round and fit count as changes, the refused Fit doesn't. The spaces after the numbers
        // are no-break spaces and must match exactly.
        EXPECT_TRUE(run.has_widget("label \"2\u00a0undoable changes · 0\u00a0redoable\"")) << run.widgets;
        EXPECT_TRUE(run.has_widget("tab \"History\"")) << run.widgets;
        EXPECT_NE(run.widget_line("tab \"History\"").find(" selected"), std::string::npos);
        // The row ends with its age, which a loaded machine can push past "just now".
        EXPECT_NE(run.widgets.find("list-row \"fit 57 "), std::string::npos) << run.widgets;
        EXPECT_TRUE(run.has_widget("list-row \"Opened\"")) << run.widgets;
        EXPECT_TRUE(run.has_widget("button \"Run\"")) << run.widgets;
        // The log alone could claim success, so this checks that the commands really reached the
        // font.
        EXPECT_NE(test::read_file(dir / "start.quillery"), test::read_file(dir / "end.quillery"));
    }
}

TEST_F(DockScript, AHistoryRowAndTheUndoButtonBringBackTheirStates) {
    test::TempDir dir;
    // Counting the changes applied, the script goes 0, 1 after round, 2 after fit, back to 1 on
    // the row click, 2 on Redo, then 1 and 0 on the two Undos. The star in the row's name stands
    // for its age, which varies.
    const std::string script = "action view edit\n"
                               "action text n\n"
                               "action dock bottom 1\n"
                               "action savefont " + (dir / "opened.quillery").string() + "\n"
                               "action cmd round 40\n"
                               "action savefont " + (dir / "rounded.quillery").string() + "\n"
                               "action cmd fit 57\n"
                               "wait 2\n"
                               "click \"round 40*\"\n"
                               "wait 2\n"
                               "action savefont " + (dir / "clicked.quillery").string() + "\n"
                               "click \"Redo\"\n"
                               "wait 2\n"
                               "click \"Undo\"\n"
                               "wait 2\n"
                               "click \"Undo\"\n"
                               "wait 2\n"
                               "action savefont " + (dir / "undone.quillery").string() + "\n"
                               "wait 2\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const std::string rounded = test::read_file(dir / "rounded.quillery");
    // Stops here on a missing or empty file, since two empty texts would pass the next comparison.
    ASSERT_FALSE(rounded.empty()) << run.run.err;
    // A click on a row brings back the state just after that row's change: the corners stay
    // rounded and only the fit is taken back.
    EXPECT_EQ(test::read_file(dir / "clicked.quillery"), rounded);
    EXPECT_EQ(test::read_file(dir / "undone.quillery"), test::read_file(dir / "opened.quillery"));
    // Both changes wait to be redone: the rows on the redo side, the Undo button disabled.
    EXPECT_TRUE(run.has_widget("label \"0\u00a0undoable changes · 2\u00a0redoable\"")) << run.widgets;
    // The path ends before the first change, so there is nothing left to undo.
    EXPECT_NE(run.widget_line("button \"Undo\"").find("disabled"), std::string::npos) << run.widgets;
}

TEST_F(DockScript, LinesTypedInTheConsoleRunOnEnterAndOnRun) {
    test::TempDir dir;
    // The field is clicked once, before the first line. "fit 50" is typed straight after Enter, so
    // the field must have kept the focus and been emptied by the run.
    const test::GuiRun run = test::run_interface_script(dir,
                                                        "action view edit\n"
                                                        "action text n\n"
                                                        "action dock bottom 1\n"
                                                        "wait 2\n"
                                                        "click \"command\"\n"
                                                        "type round 30\n"
                                                        "key Enter\n"
                                                        "wait 3\n"
                                                        "type fit 50\n"
                                                        "click \"Run\"\n"
                                                        "wait 3\n"
                                                        "type tidy\n"
                                                        "click \"?\"\n"
                                                        "wait 3\n",
                                                        {"--demo", "--console"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    // These labels match whole lines: text left over from the line before would give "> round
    // 30fit 50" and fail.
    for (const std::string line : {"label \"> round 30\"", "label \"> fit 50\"", "label \"> ?\""})
        EXPECT_TRUE(run.has_widget(line)) << line << "\n" << run.widgets;
    // The rows end with their age, which a loaded machine can push past "just now".
    for (const std::string row : {"list-row \"fit 50 ", "list-row \"round 30 "})
        EXPECT_NE(run.widgets.find(row), std::string::npos) << row << "\n" << run.widgets;
    // The help line is logged like a command but adds no step, so the count stays at 2.
    EXPECT_TRUE(run.has_widget("label \"2\u00a0undoable changes · 0\u00a0redoable\"")) << run.widgets;
    // "?" runs the help and leaves what was typed in the field.
    EXPECT_EQ(run.widgets.find("label \"> tidy\""), std::string::npos) << run.widgets;
    // One line per word of the batch language, in the interface's language.
    for (const std::string line : {"label \"smooth: smooths the nodes\"", "label \"transform rotate|scale|slant value: rotates, scales or slants\""})
        EXPECT_TRUE(run.has_widget(line)) << line << "\n" << run.widgets;
}

TEST_F(DockScript, CtrlShiftKOpensAndClosesTheConsole) {
    test::TempDir dir;
    // The dump shows only the end of a run, so the open and the closed state each need a run of
    // their own.
    const test::GuiRun opened = test::run_interface_script(dir, "wait 2\nkey K cmd shift\nwait 3\n", {"--demo"});
    ASSERT_EQ(opened.run.status, 0) << opened.run.err;
    EXPECT_TRUE(opened.has_widget("button \"Run\"")) << opened.widgets;
    const test::GuiRun closed =
        test::run_interface_script(dir, "wait 2\nkey K cmd shift\nwait 3\nkey K cmd shift\nwait 3\n", {"--demo"});
    ASSERT_EQ(closed.run.status, 0) << closed.run.err;
    // The Run button's absence would also hold if the shortcut did nothing. The first run, where
    // one press shows the button, is what gives this check its meaning.
    EXPECT_FALSE(closed.has_widget("button \"Run\"")) << closed.widgets;
}

TEST_F(DockScript, TheDockAndTheConsoleSpeakFrench) {
    test::TempDir dir;
    // One line is accepted and one refused, so the history holds a single change and the singular
    // French wording is tested as well.
    const test::GuiRun run = test::run_interface_script(dir,
                                                        "action view edit\n"
                                                        "action text n\n"
                                                        "action dock bottom 1\n"
                                                        "action cmd round 40\n"
                                                        "action cmd Fit\n"
                                                        "wait 3\n",
                                                        {"--demo"}, {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    // The refused word is quoted as it was typed, while the message around it is translated.
    for (const std::string line : {"tab \"Historique\"", "tab \"Calques\"", "tab \"Propriétés\"",
                                    "label \"1\u00a0modification annulable · 0\u00a0rétablissable\"",
                                    "label \"! commande inconnue : Fit\"", "list-row \"Ouverture\"",
                                    "button \"Exécuter\"", "button \"Annuler\"", "button \"Rétablir\""})
        EXPECT_TRUE(run.has_widget(line)) << line << "\n" << run.widgets;
    // Command words stay the same in every language: the row keeps "round 40" and only its age is
    // in French.
    EXPECT_NE(run.widgets.find("list-row \"round 40 à l’instant\""), std::string::npos) << run.widgets;
}

}  // namespace
}  // namespace quillery
