// Scripts run on the application itself: the result as one undo step, the discard after an
// edit, the editor's save through the file dialog and the question before unsaved text is
// replaced, the `script` command of interface scripts, and the Scripts menu.
#include <gtest/gtest.h>

#include <thread>

#include "app/app/automation_hooks.h"
#include "app/app/menu_commands.h"
#include "app/ui/scripts/scripts.h"
#include "app_test_util.h"
#include "core/files/files.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

namespace scripts = ui::scripts;
namespace fs = std::filesystem;

// Fixture that runs scripts on a real application in a private folder. The members build on each
// other in declaration order: env makes `made`, `made` holds the application and its fake dialogs,
// and app refers into it. Moving a member up would use one that is not built yet.
struct ScriptApp : ::testing::Test {
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    // Each test starts from the sample font. The fatal assertion here keeps a test body from
    // running on a document that did not load, and the bodies rely on the glyph "A" being there.
    void SetUp() override {
        app.open_now(test::write_sample(env.dir / "sample.quillery").string());
        ASSERT_EQ(app.doc().font.glyphs.size(), 2u);
    }
    // Stands in for the frame loop. The worker's messages take effect when poll() runs on this
    // thread, so nothing reaches the font, the status or the output until this is called. It
    // returns when the run has ended or a question waits. After 30 seconds it also returns,
    // without failing itself, and the caller's expectations then show the unfinished run.
    void settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (app.scripts.run && !app.scripts.run->pending_request && std::chrono::steady_clock::now() < deadline) {
            scripts::poll(app.scripts, app.scripts_host());
            // poll() may have just ended the run, so it is tested again before sleeping.
            if (app.scripts.run) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Starts a run under the name "Script", which is what the status lines begin with. No answers
    // are prepared, so a question from the script stays in pending_request until the test calls
    // finish_dialog(). The run goes on in the background; settle() has to follow before results
    // are read.
    void run_text(const std::string& source) {
        scripts::run(app.scripts, app.scripts_host(), source, "Script", {}, std::nullopt);
    }
};

TEST_F(ScriptApp, AChangingRunIsOneUndoStep) {
    const double x = test::first_x(app.doc().font);
    // Opening the sample may leave steps of its own, so the test compares with this count and not
    // with zero.
    const std::size_t steps = app.doc().undo.size();
    run_text("batch('select A') batch('transform scale 200') print('done')");
    settle();
    EXPECT_EQ(app.status, "Script: font modified");
    EXPECT_EQ(app.scripts.output_text, "done\n");
    // Doubling about a centre c moves x to c + 2(x - c) = 2x - c. The expected value therefore
    // puts the centre at 50: an x of 0 would land on -50.
    EXPECT_DOUBLE_EQ(test::first_x(app.doc().font, "A"), 2 * x - 50.0) << "scaled about the square's centre";
    EXPECT_TRUE(app.doc().modified);
    // Two batch commands changed the font, yet one step is added. This is fatal because
    // undo_step() below must take back the script's step and nothing else.
    ASSERT_EQ(app.doc().undo.size(), steps + 1);
    app.undo_step();
    EXPECT_DOUBLE_EQ(test::first_x(app.doc().font, "A"), x);
}

TEST_F(ScriptApp, AnEditDuringTheRunDiscardsItsResultWithoutAStep) {
    // The message holds the script before its first batch command, which gives the test a fixed
    // point at which to edit the font. Without it the edit would race with the worker.
    run_text("ui.message('wait') batch('select A') batch('transform scale 200')");
    settle();
    ASSERT_TRUE(app.scripts.run && app.scripts.run->pending_request);
    // The user edits the font while the script waits.
    app::scenario_step(app, "family Edited");
    // Both values are read after the edit, so the step that the edit itself adds is not taken for
    // one left by the script.
    const std::size_t steps = app.doc().undo.size();
    const double x = test::first_x(app.doc().font);
    // Answering Ok releases the script, which then scales its glyph to the end. Its result arrives
    // for a font that has changed since the start and must be dropped.
    scripts::finish_dialog(app.scripts, app.scripts_host(), scripts::DialogOutcome{lua::UiAnswer{lua::UiAnswer::Kind::Ok}, false});
    settle();
    EXPECT_EQ(app.status, "Script: result discarded");
    EXPECT_DOUBLE_EQ(test::first_x(app.doc().font), x);
    // The discard drops the script's result, not the user's edit: the family name typed during the
    // wait stays.
    EXPECT_EQ(app.doc().font.info.family, "Edited");
    EXPECT_EQ(app.doc().undo.size(), steps);
}

TEST_F(ScriptApp, SwitchingDocumentsDiscardsEvenWithoutAnEdit) {
    // The new document comes second, so index 0 is the sample and index 1 the empty one. Both must
    // exist before the run, because the later switch has to be the one thing that happens while
    // the script waits.
    app.new_document();
    app.switch_document(0);  // back to the sample: same position, but the revision moved on
    run_text("ui.message('wait') batch('select A') batch('transform scale 200')");
    settle();
    ASSERT_TRUE(app.scripts.run && app.scripts.run->pending_request);
    // No font is edited here. Bringing another document forward is enough, since the result would
    // otherwise land in a document the script never read.
    app.switch_document(1);
    scripts::finish_dialog(app.scripts, app.scripts_host(), scripts::DialogOutcome{lua::UiAnswer{lua::UiAnswer::Kind::Ok}, false});
    settle();
    EXPECT_EQ(app.status, "Script: result discarded");
}

TEST_F(ScriptApp, SaveWritesThroughTheDialogAndListsTheFile) {
    app.scripts.editor_text = "print(1)";
    const fs::path target = scripts::scripts_dir() / "mine.lua";
    // The fake dialog takes its answers from this queue, so the chosen path has to be pushed
    // before save_editor() opens the dialog.
    made.dialogs->files.push_back(std::optional<std::string>(target.string()));
    scripts::save_editor(app.scripts, app.scripts_host());
    // No file is current yet, so the dialog proposes a default name; after the first save it
    // proposes the name of the saved file.
    EXPECT_EQ(made.dialogs->last_proposed, "script.lua");
    EXPECT_EQ(made.dialogs->last_folder, scripts::scripts_dir().string());
    EXPECT_EQ(*files::read_text(target), "print(1)");
    EXPECT_EQ(app.scripts.current_file, target);
    // Saving into the scripts folder also refreshes the list. The size check is fatal because the
    // next line reads the first element.
    ASSERT_EQ(app.scripts.script_files.size(), 1u);
    EXPECT_EQ(app.scripts.script_files[0], target);
    // A successful save makes the written text the one that later edits are compared with.
    EXPECT_FALSE(scripts::editor_unsaved(app.scripts));

    // Saving again proposes the current file's name and replaces it whole.
    app.scripts.editor_text = "print(2)";
    made.dialogs->files.push_back(std::optional<std::string>(target.string()));
    scripts::save_editor(app.scripts, app.scripts_host());
    EXPECT_EQ(made.dialogs->last_proposed, "mine.lua");
    EXPECT_EQ(*files::read_text(target), "print(2)");
    EXPECT_EQ(scripts::script_files(target.parent_path()).size(), 1u) << "no temporary file is left";
}

TEST_F(ScriptApp, AFailedSaveKeepsWhatWasThereAndTheCurrentFile) {
    // Something that cannot be replaced by a file stands at the chosen path.
    const fs::path blocked = scripts::scripts_dir() / "blocked.lua";
    // The target is a folder with a file inside. A plain file or an empty folder might be replaced
    // on some systems; a folder with content makes the write fail.
    fs::create_directories(blocked);
    test::write_file(blocked / "keep.txt", "old");
    // A current file that differs from the chosen path shows whether the failed save wrongly moved
    // on to the new name.
    app.scripts.current_file = scripts::scripts_dir() / "earlier.lua";
    app.scripts.editor_text = "print(3)";
    made.dialogs->files.push_back(std::optional<std::string>(blocked.string()));
    scripts::save_editor(app.scripts, app.scripts_host());
    // The failure may be told in the status line or in an error dialog; either one satisfies the
    // test.
    EXPECT_TRUE(app.status.find("erreur") != std::string::npos || !made.dialogs->errors.empty()) << app.status;
    EXPECT_EQ(*files::read_text(blocked / "keep.txt"), "old");
    EXPECT_EQ(app.scripts.current_file, scripts::scripts_dir() / "earlier.lua");
    // The text still counts as unsaved, so a later replacement would ask first and the user does
    // not lose it to a failed write.
    EXPECT_TRUE(scripts::editor_unsaved(app.scripts));
    // A cancelled dialog does nothing.
    scripts::save_editor(app.scripts, app.scripts_host());
    EXPECT_EQ(app.scripts.current_file, scripts::scripts_dir() / "earlier.lua");
}

TEST_F(ScriptApp, UnsavedTextIsReplacedOnlyAfterConsent) {
    const fs::path file = scripts::scripts_dir() / "other.lua";
    test::write_file(file, "print('other')");
    // State and host are taken once, since each step below passes one action through carry_out(),
    // as the window does with what the user clicked.
    scripts::ScriptsState& s = app.scripts;
    scripts::Host& host = app.scripts_host();

    // An empty editor loses nothing: the file loads at once.
    scripts::carry_out(s, host, {.open_file = file});
    EXPECT_EQ(s.editor_text, "print('other')");
    EXPECT_EQ(s.current_file, file);

    // Typed text: the help waits for an answer; refusing keeps everything.
    s.editor_text = "typed";
    // With unsaved text the request is parked in pending_replace and the editor is left alone
    // until a second action confirms or refuses it.
    scripts::carry_out(s, host, {.api_help = true});
    ASSERT_TRUE(s.pending_replace.has_value());
    EXPECT_EQ(s.editor_text, "typed");
    scripts::carry_out(s, host, {.replace_refused = true});
    EXPECT_FALSE(s.pending_replace.has_value());
    EXPECT_EQ(s.editor_text, "typed");
    // A refusal must leave the current file as well as the text; otherwise the next save would
    // propose the wrong name.
    EXPECT_EQ(s.current_file, file);

    // Consenting puts the help in and clears the current file.
    scripts::carry_out(s, host, {.api_help = true});
    scripts::carry_out(s, host, {.replace_confirmed = true});
    EXPECT_TRUE(s.editor_text.starts_with("-- Quillery Lua API"));
    // Help text belongs to no file. Keeping the old current file would make the next save propose
    // to overwrite that script with the help.
    EXPECT_FALSE(s.current_file.has_value());
    // The help is unchanged text: a file click now loads at once.
    scripts::carry_out(s, host, {.open_file = file});
    EXPECT_EQ(s.editor_text, "print('other')");
    // An unreadable file is ignored silently.
    scripts::carry_out(s, host, {.open_file = scripts::scripts_dir() / "missing.lua"});
    EXPECT_EQ(s.editor_text, "print('other')");
    EXPECT_FALSE(s.pending_replace.has_value());
}

TEST_F(ScriptApp, ApiHelpFollowsTheLanguageAndNamesTheLibrary) {
    for (bool english : {true, false}) {
        const std::string help = scripts::api_help_text(english);
        std::vector<std::string> lines;
        // Splits at each line feed, with `end` set inside the condition. Text after the last line
        // feed is not collected: "a\nb" would give the single line "a".
        for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(help.substr(start, end - start));
        // Fatal because fixed positions up to index 18 are read below. Adding or removing a help
        // line above them shifts those indexes in both languages.
        ASSERT_GE(lines.size(), 20u);
        EXPECT_TRUE(lines[17].ends_with(": https://quillery.app/scripts/")) << lines[17];
        EXPECT_EQ(lines[18], "");
        EXPECT_TRUE(lines[0].starts_with(english ? "-- Quillery Lua API" : "-- API Lua de Quillery"));
    }
}

TEST_F(ScriptApp, ScenarioScriptCommand) {
    const fs::path file = env.dir / "ask.lua";
    test::write_file(file, "print(ui.ask('a'), ui.ask('b'), ui.ask('c'))");
    // The uneven spacing is deliberate input. What follows the path is split at "|" and each part
    // is trimmed, while inner spaces stay: " x | y y|z " gives "x", "y y" and "z".
    app::scenario_step(app, "script " + file.string() + "  x | y y|z ");
    ASSERT_TRUE(app.scripts.run.has_value());
    // Read before settle(), while the three answers are still queued for the questions to come.
    EXPECT_EQ(app.scripts.run->prepared_answers, (std::deque<std::string>{"x", "y y", "z"}));
    settle();
    // Lua's print puts a tab between its arguments and ends with a line feed. Three prepared
    // answers for three questions let the run finish without a dialog.
    EXPECT_EQ(app.scripts.output_text, "x\ty y\tz\n");
    EXPECT_EQ(app.status, "ask.lua: no change");

    // "window" and "stop" are words of the command itself and are not taken for script paths.
    app::scenario_step(app, "script window");
    EXPECT_TRUE(app.scripts.window_open);

    // An endless loop never finishes by itself, so the end seen below can come from the stop
    // command alone.
    test::write_file(file, "while true do end");
    app::scenario_step(app, "script " + file.string());
    ASSERT_TRUE(app.scripts.run.has_value());
    EXPECT_TRUE(app.scripts.run->prepared_answers.empty());
    app::scenario_step(app, "script stop");
    settle();
    EXPECT_EQ(app.scripts.output_text, "Script stopped (Stop button): nothing is applied.");
}

TEST_F(ScriptApp, MenuListsScriptsAndPluginsAndFiresThem) {
    test::write_file(scripts::scripts_dir() / "hello.lua", "print('hello')");
    const fs::path plugin = scripts::plugins_dir() / "tools";
    fs::create_directories(plugin);
    // The folder is "tools" in lower case and the description says "Tools", so the menu entry
    // shows which of the two names is used.
    test::write_file(plugin / "plugin.txt", "name = Tools\nscript = Tidy = tidy.lua\n");
    test::write_file(plugin / "tidy.lua", "print('tidy')");
    menus::MenuCtx ctx;
    // Collect mode gathers the entries into ctx.entries, where the test can read them without
    // clicking through a menu.
    ctx.mode = menus::MenuMode::Collect;
    app::run_menus_hidden(app, ctx);
    std::vector<std::string> listed;
    // Keeps the entries under the Scripts menu. The test for an empty path comes first, as reading
    // path[0] of an empty vector is undefined.
    for (const auto& e : ctx.entries)
        if (!e.path.empty() && e.path[0] == "Scripts") listed.push_back(menus::menu_action_text(e.path, e.label));
    // The order counts: the two fixed commands, then the loose scripts without their ending, then
    // a submenu for the plug-in, then the folder command.
    EXPECT_EQ(listed, (std::vector<std::string>{"Scripts › Scripts window…", "Scripts › Run a Lua script…",
                                                "Scripts › hello", "Scripts › Tools › Tidy",
                                                "Scripts › Open the plugins folder"}));
    // The search finds the plug-in's entry by its label and fires it.
    const auto found = menus::search_results("tools tidy", ctx.entries);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, (std::vector<std::string>{"Scripts", "Tools"}));
    // A choice from the search is stored as menu path plus label and carried out by the next menu
    // pass, so both must match the entry exactly.
    app.menu_search.request = menus::MenuTarget{{"Scripts", "Tools"}, "Tidy"};
    app::menu_passes(app);
    ASSERT_TRUE(app.scripts.run.has_value());
    // The run is named after the script file, not after the label "Tidy" in the menu.
    EXPECT_EQ(app.scripts.run->script_name, "tidy.lua");
    // A second choice while it runs only says so.
    app.menu_search.request = menus::MenuTarget{{"Scripts"}, "hello"};
    app::menu_passes(app);
    EXPECT_EQ(app.status, "A script is already running: wait for it or stop it (Scripts window).");
    settle();
    // The output of the first script alone shows that the refused one neither ran nor was queued
    // for later.
    EXPECT_EQ(app.scripts.output_text, "tidy\n");
    app.menu_search.request = menus::MenuTarget{{"Scripts"}, "Scripts window…"};
    app::menu_passes(app);
    EXPECT_TRUE(app.scripts.window_open);
}

}  // namespace
}  // namespace quillery
