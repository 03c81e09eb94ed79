// The application driven headless: open, command, undo and redo, save, reopen, backups
// and recovery after a killed process, background tasks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <set>
#include <thread>

#include "app/plantage/plantage.h"
#include "app_test_util.h"
#include "core/files/files.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

using test::first_x;
using test::HeadlessEnv;

// One document goes through its whole life. Each move adds 1 to x, so first_x tells directly how
// many moves are in effect, and the history can be checked by arithmetic instead of by looking
// into its steps.
TEST(AppCore, OpenChangeUndoRedoPastTheLimitSaveAndReopen) {
    HeadlessEnv env;
    const auto file = test::write_sample(env.dir / "sample.quillery");
    auto made = env.make();
    app::App& app = *made.app;
    app.open_now(file.string());
    ASSERT_EQ(app.documents.size(), 1u) << "the untouched start document is replaced";
    EXPECT_EQ(app.status, "sample.quillery: 2\u00a0glyphs");
    ASSERT_TRUE(app.doc().path);
    EXPECT_FALSE(app.doc().modified);

    // move_targets works on the grid selection, so a glyph has to be selected before the first
    // move.
    app.doc().fontview_state.grid_selection = {*app.doc().font.glyph_index("A")};
    // 250 moves are 50 more than the history holds. The assertion inside the loop stops at the
    // first refused move, as the sums below would be wrong from there on.
    for (int i = 0; i < 250; ++i) ASSERT_TRUE(app.move_targets(1, 0)) << i;
    EXPECT_TRUE(app.doc().modified);
    EXPECT_EQ(app.status, "1 glyph moved");
    EXPECT_EQ(first_x(app.doc().font), 250);
    ASSERT_EQ(app.doc().undo.size(), app::undo_limit);
    EXPECT_EQ(app.doc().undo.back().label, "Edit");

    // Counting the successful calls shows that undo_step reports false once the history is empty;
    // 250 - 200 leaves x at 50.
    int undone = 0;
    while (app.undo_step()) ++undone;
    EXPECT_EQ(undone, 200);
    EXPECT_EQ(first_x(app.doc().font), 50) << "the 50 oldest steps fell off the history";
    EXPECT_EQ(app.doc().redo.size(), 200u);
    int redone = 0;
    while (app.redo_step()) ++redone;
    EXPECT_EQ(redone, 200);
    EXPECT_EQ(first_x(app.doc().font), 250);

    // A history position counts from the oldest step still kept, not from the opening of the file:
    // 50 moves that can no longer be undone plus 190 give 240, and 200 is the newest state.
    app.go_to_history(190);
    EXPECT_EQ(first_x(app.doc().font), 240);
    app.go_to_history(200);
    EXPECT_EQ(first_x(app.doc().font), 250);

    ASSERT_TRUE(app.save());
    EXPECT_FALSE(app.doc().modified);
    EXPECT_EQ(app.status, "Saved: " + file.string());
    EXPECT_FALSE(secours::has_copy(app.doc().backup_id));

    // A second application reads the file again, so the value has to come from disk and not from
    // the first one's memory.
    auto again = env.make();
    again.app->open_now(file.string());
    EXPECT_EQ(first_x(again.app->doc().font), 250);
    EXPECT_FALSE(again.app->doc().modified);
}

// A command that fails or changes nothing must not leave a trace. Both histories are given one
// step first, since a stray checkpoint would show as a second undo step or a lost redo step.
TEST(AppCore, FailedAndIdleCommandsLeaveBothHistoriesAlone) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.open_now(test::write_sample(env.dir / "s.quillery").string());
    app.doc().fontview_state.grid_selection = {0};
    ASSERT_TRUE(app.move_targets(5, 0));
    ASSERT_TRUE(app.move_targets(5, 0));
    // Two moves of 5 and one undo leave x at 5 with one step on either side, which is the state
    // each case below must find unchanged.
    ASSERT_TRUE(app.undo_step());
    const auto revision = app.revision;
    struct Case {
        const char* what;
        std::set<std::size_t> selection;
        double dx;
    };
    // The three cases stop for different reasons: a move by zero, an empty selection, and a NaN
    // that must not reach the coordinates.
    for (const Case& c : {Case{"no change", {0}, 0.0}, Case{"no target", {}, 5.0}, Case{"not a number", {0}, NAN}}) {
        app.doc().fontview_state.grid_selection = c.selection;
        EXPECT_FALSE(app.move_targets(c.dx, 0)) << c.what;
        EXPECT_EQ(app.doc().undo.size(), 1u) << c.what;
        EXPECT_EQ(app.doc().redo.size(), 1u) << c.what;
        // The revision counts too: a command without effect must not make the font look changed.
        EXPECT_EQ(app.revision, revision) << c.what;
        EXPECT_EQ(first_x(app.doc().font), 5) << c.what;
    }
}

// A layer step refers to a glyph that may have disappeared by the time it is undone. The step is
// then used up without a redo step, and the status tells the user.
TEST(AppCore, UndoOfALayerWhoseGlyphIsGoneDropsTheStepAndSaysSo) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.open_now(test::write_sample(env.dir / "s.quillery").string());
    app.checkpoint_layer(*app.doc().font.glyph_index("A"), app.doc().master_id, "Edit");
    ASSERT_EQ(app.doc().undo.back().label, "Edit · A");
    // The glyph is removed directly from the font, past the history, so the only step left points
    // to a glyph that no longer exists.
    app.doc().font.remove_glyphs({"A"});
    // True although nothing could be restored: a step was taken from the history. The second call
    // finds none and returns false.
    EXPECT_TRUE(app.undo_step());
    EXPECT_TRUE(app.doc().undo.empty());
    EXPECT_TRUE(app.doc().redo.empty());
    EXPECT_NE(app.status.find("could not be undone"), std::string::npos);
    EXPECT_FALSE(app.undo_step()) << "an empty history";
}

// Closing everything asks about the modified documents one after another. An answer may take
// effect only when the walk has reached its end, or a later Cancel would leave earlier documents
// marked as unmodified with their changes unsaved.
TEST(AppCore, CancellingTheCloseWalkKeepsEveryDocumentModified) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.open_now(test::write_sample(env.dir / "one.quillery").string());
    app.doc().fontview_state.grid_selection = {0};
    ASSERT_TRUE(app.move_targets(1, 0));
    app.open_now(test::write_sample(env.dir / "two.quillery").string());
    app.doc().fontview_state.grid_selection = {0};
    ASSERT_TRUE(app.move_targets(1, 0));
    ASSERT_EQ(app.documents.size(), 2u);
    // The first document gets Don't save and the second Cancel, so the walk stops after an answer
    // has already been given.
    made.dialogs->answers = {app::Dialogs::Answer::DontSave, app::Dialogs::Answer::Cancel};
    EXPECT_FALSE(app.confirm_close_all());
    EXPECT_TRUE(app.documents[0].modified) << "answered Don't save, then the walk was cancelled";
    EXPECT_TRUE(app.doc().modified);
    // The same walk without a Cancel clears both flags, which shows that the first answer was held
    // back and not ignored.
    made.dialogs->answers = {app::Dialogs::Answer::DontSave, app::Dialogs::Answer::DontSave};
    EXPECT_TRUE(app.confirm_close_all());
    EXPECT_FALSE(app.documents[0].modified);
    EXPECT_FALSE(app.doc().modified);
}

// Follows the list of documents and the active index through new, open, switch, cycle and close.
// The steps build on each other: each one starts from the tabs the previous one left.
TEST(AppCore, DocumentsParkSwitchAndClose) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.new_document();
    EXPECT_EQ(app.documents.size(), 1u) << "the start document serves as the new font";
    app.new_document();
    EXPECT_EQ(app.documents.size(), 2u);
    const auto one = test::write_sample(env.dir / "x.quillery");
    app.open_now(one.string());
    ASSERT_EQ(app.documents.size(), 2u) << "an untouched untitled document is replaced";
    EXPECT_EQ(app.active_index(), 1u);
    app.doc().fontview_state.grid_selection = {0};
    ASSERT_TRUE(app.move_targets(3, 0));
    // The id is kept now because it is still needed after the document is closed, when doc()
    // returns another one.
    const auto id = app.doc().backup_id;

    app.switch_document(0);
    EXPECT_TRUE(secours::has_copy(id)) << "edits made just before a switch are copied";
    // The doubled slash spells the same path differently; the search must still find the open
    // document, or one file could end up in two tabs.
    EXPECT_EQ(app.find_document(env.dir.path().string() + "//x.quillery"), std::optional<std::size_t>(1));
    app.open_now(one.string());
    EXPECT_EQ(app.active_index(), 1u);
    EXPECT_EQ(app.status, "x.quillery: already open");
    EXPECT_EQ(app.doc().undo.size(), 1u) << "the parked history came back";
    // With two tabs each step also tests the wrap: forward from 1 goes to 0, and back from 0 goes
    // to 1.
    app.cycle_document(1);
    EXPECT_EQ(app.active_index(), 0u);
    app.cycle_document(-1);
    EXPECT_EQ(app.active_index(), 1u);

    // Cancel keeps the tab; Don't save closes it and removes its backup copy, which would
    // otherwise be offered for changes the user has given up.
    made.dialogs->answers = {app::Dialogs::Answer::Cancel};
    EXPECT_FALSE(app.close_document());
    EXPECT_EQ(app.documents.size(), 2u);
    made.dialogs->answers = {app::Dialogs::Answer::DontSave};
    EXPECT_TRUE(app.close_document());
    EXPECT_EQ(app.active_index(), 0u);
    EXPECT_FALSE(secours::has_copy(id));
    // Closing the last document does not leave the list empty: one document remains and the
    // welcome is shown.
    EXPECT_TRUE(app.close_document());
    EXPECT_EQ(app.documents.size(), 1u);
    EXPECT_TRUE(app.show_welcome);
}

// Documents made within the same clock tick still get ids of their own: the active
// document is found by its id, so a shared one would make two tabs one.
TEST(AppCore, EveryOpenDocumentHasItsOwnIdAndKeepsItsViewState) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    // With the welcome off, the first new_document adds a tab instead of taking over the start
    // document, hence 1 + 16 = 17.
    app.show_welcome = false;
    for (int i = 0; i < 16; ++i) app.new_document();
    ASSERT_EQ(app.documents.size(), 17u);
    // A set drops duplicates, so equal sizes prove that no two documents share an id.
    std::set<std::uint64_t> ids;
    for (const app::Document& d : app.documents) ids.insert(d.backup_id);
    EXPECT_EQ(ids.size(), app.documents.size());
    EXPECT_EQ(app.active_index(), 16u);

    // Selection and view are set on tab 3 alone. Tab 4 must show its own defaults, and tab 3 must
    // have both back after the return.
    app.switch_document(3);
    app.doc().fontview_state.grid_selection = {2, 5};
    app.doc().view = app::View::Edit;
    const std::uint64_t third = app.active_id;
    app.switch_document(4);
    EXPECT_TRUE(app.doc().fontview_state.grid_selection.empty());
    EXPECT_EQ(app.doc().view, app::View::Font);
    app.switch_document(3);
    EXPECT_EQ(app.active_id, third);
    EXPECT_EQ(app.doc().fontview_state.grid_selection, (std::set<std::size_t>{2, 5}));
    EXPECT_EQ(app.doc().view, app::View::Edit);

    // The id is read before closing, because the document at index 4 moves to index 3 when the tab
    // before it goes.
    const std::uint64_t next = app.documents[4].backup_id;
    ASSERT_TRUE(app.close_document());
    EXPECT_EQ(app.active_id, next) << "the tab that followed takes the place";
    EXPECT_EQ(app.active_index(), 3u);
}

// A failed open leaves the one document in place, starts the status with the same words and shows
// exactly one error window.
TEST(AppCore, FilesThatCannotBeReadGiveAMessage) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    // Unreadable sources and binaries whose reader is not built yet both say so.
    for (const char* name : {"a.glyphs", "a.glyphspackage", "a.ufo", "a.designspace", "a.TTF", "a.otf", "a.woff",
                             "a.woff2", "README", "broken.quillery"}) {
        const auto file = env.dir / name;
        test::write_file(file, "not a font");
        // The test dialogs collect errors, so the list is emptied to count those of this file
        // alone.
        made.dialogs->errors.clear();
        app.open_now(file.string());
        EXPECT_EQ(app.documents.size(), 1u) << name;
        EXPECT_TRUE(app.status.starts_with("Couldn’t open “")) << name << ": " << app.status;
        EXPECT_EQ(made.dialogs->errors.size(), 1u) << name;
    }
    app.open_now((env.dir / "README").string());
    EXPECT_TRUE(app.status.ends_with(": unrecognised format")) << app.status;
    // The reader's own words follow the interface language too.
    test::write_file(env.dir / "e.quillery", "");
    app.open_now((env.dir / "e.quillery").string());
    EXPECT_EQ(app.status, "Couldn’t open “e.quillery”: empty file");
    // The text has 34 characters and ends inside the open list, so the parser reports column 35,
    // just past the end.
    test::write_file(env.dir / "t.glyphs", "{unitsPerEm = 1000; fontMaster = (");
    app.open_now((env.dir / "t.glyphs").string());
    EXPECT_TRUE(app.status.ends_with("Missing ')' (line 1, column 35)")) << app.status;
}

// Opens the same family from three kinds of source. The glyph count guards against a reader that
// reports no error but returns a nearly empty font.
TEST(AppCore, OpensGlyphsFilesUfoSourcesAndDesignspaces) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    const auto mulish = test::corpus_dir() / "mulish";
    for (const char* name : {"Mulish.glyphs", "ufo/Mulish-Bold.ufo", "ufo/Mulish.designspace"}) {
        made.dialogs->errors.clear();
        app.open_now((mulish / name).string());
        EXPECT_TRUE(made.dialogs->errors.empty()) << name << ": " << app.status;
        EXPECT_GT(app.doc().font.glyphs.size(), 1000u) << name;
    }
    // This looks at the last file opened, the designspace, whose masters must all arrive in one
    // font.
    EXPECT_EQ(app.doc().font.masters.size(), 3u);
}

// Save As… opens beside the file the font came from: the project file, else the source it
// was read from (a .glyphs file, a UFO folder named with its final slash); a new font has none.
TEST(AppCore, SaveAsOpensInTheFolderOfTheFontsFile) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    const auto mulish = test::corpus_dir() / "mulish";
    const auto projects = env.dir / "projects";
    std::filesystem::create_directories(projects);
    const auto project = test::write_sample(projects / "sample.quillery");
    // With the final slash a plain parent_path would give the UFO folder itself, and the window
    // would open inside the font instead of beside it.
    const std::pair<std::string, std::filesystem::path> cases[] = {
        {(mulish / "Mulish.glyphs").string(), mulish},
        {(mulish / "ufo" / "Mulish-Bold.ufo").string() + "/", mulish / "ufo"},
        {project.string(), projects},
    };
    for (const auto& [file, folder] : cases) {
        app.open_now(file);
        ASSERT_TRUE(made.dialogs->errors.empty()) << file << ": " << app.status;
        EXPECT_FALSE(app.save_as()) << "the window was cancelled";
        EXPECT_EQ(made.dialogs->last_folder, folder.string()) << file;
    }
    // last_folder still holds the folder of the last case, so the empty string shows that this
    // call passed its own value.
    app.new_document();
    EXPECT_FALSE(app.save_as());
    EXPECT_EQ(made.dialogs->last_folder, "") << "a new font has no folder of its own";
}

// One file is opened at a time and the others wait. Paths already waiting or being opened are not
// queued again, so of the three later requests one remains.
TEST(AppCore, OpeningInTheBackgroundQueuesFurtherPaths) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    const auto a = test::write_sample(env.dir / "a.quillery");
    const auto b = test::write_sample(env.dir / "b.quillery");
    app.open_in_background(a.string());
    ASSERT_TRUE(app.background.opening_task);
    app.open_in_background(b.string());
    app.open_in_background(b.string());
    app.open_in_background(a.string());
    EXPECT_EQ(app.background.pending_opens.size(), 1u);
    // The loop ends as soon as no task is open, so the poll that finishes the first file must also
    // start the second. The limit of 2000 rounds of 5 ms makes a hang fail after about ten
    // seconds.
    for (int i = 0; i < 2000 && app.background.opening_task; ++i) {
        app.poll_open_task();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(app.documents.size(), 2u);
    EXPECT_TRUE(app.background.pending_opens.empty());
}

// The job works on its own copy of the font and returns a successful result after the cancel. The
// JSON taken before the start shows whether any of it reached the document.
TEST(AppCore, ACancelledTaskLeavesTheFontUntouched) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.open_now(test::write_sample(env.dir / "s.quillery").string());
    const std::string before = *project::to_json(app.doc().font);
    ASSERT_TRUE(app.start_task("Automatic spacing", [](model::Font font, progress::Progress& p)
                                                         -> std::expected<app::AutomationResult, std::string> {
        font.glyphs.clear();
        // Ignores the cancel request on purpose: a late result must still be dropped.
        while (!p.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return app::AutomationResult{std::move(font), false, "done"};
    }));
    // The empty job is never called, as the request is refused while the first task runs.
    EXPECT_FALSE(app.start_task("Second", {})) << "one current task at a time";
    EXPECT_EQ(app.status, "A computation is already running: Automatic spacing");
    app.cancel_task();
    // Cancelling is only a request: the task is gone once a poll has seen the job return.
    for (int i = 0; i < 2000 && app.background.task; ++i) {
        app.poll_current();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(app.background.task);
    EXPECT_EQ(app.status, "Automatic spacing: cancelled, the font is untouched.");
    EXPECT_EQ(*project::to_json(app.doc().font), before);
    EXPECT_TRUE(app.doc().undo.empty());
    EXPECT_FALSE(app.doc().modified);
}

TEST(AppCore, ATaskResultIsAppliedOnlyToTheFontItCameFrom) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.open_now(test::write_sample(env.dir / "s.quillery").string());
    auto job = [](model::Font font, progress::Progress&) -> std::expected<app::AutomationResult, std::string> {
        font.info.family = "Changed";
        return app::AutomationResult{std::move(font), false, "spaced"};
    };
    auto wait = [&] {
        for (int i = 0; i < 2000 && app.background.task; ++i) {
            app.poll_current();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    ASSERT_TRUE(app.start_task("Automatic spacing", job));
    // The font is touched before the first poll, so the result is out of date however fast the job
    // finishes.
    app.touch();
    wait();
    EXPECT_EQ(app.doc().font.info.family, "Sample");
    EXPECT_EQ(app.status,
              "Automatic spacing: the font was modified during the computation: its result is discarded. Run it again.");
    // Without a change in between the same job is accepted. It makes one undo step, labelled with
    // the name of the task.
    ASSERT_TRUE(app.start_task("Automatic spacing", job));
    wait();
    EXPECT_EQ(app.doc().font.info.family, "Changed");
    EXPECT_EQ(app.status, "spaced");
    ASSERT_EQ(app.doc().undo.size(), 1u);
    EXPECT_EQ(app.doc().undo.back().label, "Automatic spacing");
    ASSERT_TRUE(app.start_task("Broken", [](model::Font, progress::Progress&)
                                             -> std::expected<app::AutomationResult, std::string> {
        // An exception must not leave the worker, where it would end the process; its text appears
        // in the status instead.
        throw std::runtime_error("boom");
    }));
    wait();
    EXPECT_EQ(app.status, "Broken : boom");
}

// The done-when road of backups: a process that edits and is killed leaves a copy that
// the next start offers and restores.
TEST(AppCore, RecoversFromABackupAfterTheProcessIsKilled) {
    HeadlessEnv env;
    const auto file = test::write_sample(env.dir / "kill.quillery");
    // Empties the stdio buffers before the fork; otherwise the child inherits unwritten output and
    // may print it a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child makes its own application, and the parent makes one only after the child is
        // dead, so that its start finds the copy left behind.
        auto made = env.make();
        app::App& app = *made.app;
        app.open_now(file.string());
        app.doc().fontview_state.grid_selection = {0};
        app.move_targets(42, 0);
        // Moves the test clock on instead of sleeping, so that the backup is due at once.
        made.clock->at += std::chrono::seconds(61);
        app.backup_step();
        // The copy has to be on disk when this returns: SIGKILL cannot be caught, so no destructor
        // or exit code runs after it.
        app.finish_backup();
        ::raise(SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Assertions in the child do not reach this process. The wait status is checked instead: an
    // end by signal shows that the child got as far as the kill.
    ASSERT_TRUE(WIFSIGNALED(status));
    auto made = env.make();
    app::App& app = *made.app;
    ASSERT_EQ(app.background.recovered.size(), 1u);
    EXPECT_EQ(app.background.recovered[0].meta.pid, static_cast<std::uint32_t>(child));
    EXPECT_EQ(app.background.recovered[0].meta.family, "Sample");
    ASSERT_TRUE(app.restore_backup(0));
    EXPECT_EQ(first_x(app.doc().font), 42);
    // The restored change is in the backup but not in the user's file, so the document must count
    // as modified while keeping its path for the next save.
    EXPECT_TRUE(app.doc().modified);
    EXPECT_EQ(app.doc().path, std::optional<std::string>(file.string()));
    // Until the restore the meta named the dead child. It must now carry the living process, which
    // owns the copy from here on.
    auto meta = secours::read_meta(false, *files::read_text(secours::meta_path(app.doc().backup_id)));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->pid, static_cast<std::uint32_t>(::getpid())) << "the meta now names this process";
    // An orderly exit removes the copy, so the next start has nothing to offer.
    app.on_exit();
    EXPECT_FALSE(secours::has_copy(app.doc().backup_id));
}

// In a folder that refuses new files the save rewrites the file in place; a crash in the
// middle of that write (here the file-size limit kills the process) must not take the
// previous version with it: it waits in the backup folder.
TEST(AppCore, AnInPlaceSaveKilledMidWriteLeavesThePreviousVersionInTheBackupFolder) {
    HeadlessEnv env;
    const auto folder = env.dir / "locked";
    std::filesystem::create_directory(folder);
    const auto file = test::write_sample(folder / "sample.quillery");
    const std::string previous = *files::read_bytes(file);
    auto made = env.make();
    app::App& app = *made.app;
    app.open_now(file.string());
    // The extra glyphs make the new file big enough to hit the size limit in the middle of the
    // write. Each copy gets its own name and no code points, so that none clashes with the
    // original.
    for (int i = 0; i < 300; ++i) {
        model::Glyph copy = app.doc().font.glyphs[0];
        copy.name = "A." + std::to_string(i);
        copy.unicodes.clear();
        app.doc().font.glyphs.push_back(std::move(copy));
    }
    // The glyphs were added directly to the list, so the index and the modified flag have to be
    // brought up to date by hand.
    app.doc().font.reindex();
    app.doc().modified = true;

    // The rights leave the save a single way: the ordinary user can reach the file, write to it
    // and fill the backup folder, but cannot create a file beside the font. The backup folder must
    // exist beforehand to be given its rights.
    const auto backups = secours::backup_dir();
    std::filesystem::create_directories(backups);
    ::chmod(env.dir.path().c_str(), 0755);
    ::chmod(backups.c_str(), 0777);
    ::chmod(file.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    std::fflush(nullptr);
    // Root would ignore the folder's mode, so the save runs as an ordinary user in another
    // process, whose end is seen through the wait status. The folder is unlocked before the first
    // assertion can leave the test.
    const int status = test::run_as_ordinary_user([&] { return app.save(); }, 20000, true);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    // The file must really be damaged, otherwise the kept copy would prove nothing.
    EXPECT_NE(*files::read_bytes(file), previous) << "the write was cut short";
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(backups))
        if (entry.path().filename().string().starts_with("sample.precedente-")) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(*files::read_bytes(kept[0]), previous);
}

// A backup is due when the font has changes that are not in a copy on disk. Both sides are tested:
// no copy without changes, and a new one when the file has disappeared although the font is still
// the same.
TEST(AppCore, BackupsFollowTheRevisionAndTheCopyOnDisk) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.open_now(test::write_sample(env.dir / "s.quillery").string());
    app.backup_now();
    EXPECT_FALSE(secours::has_copy(app.doc().backup_id)) << "nothing to back up without changes";
    app.doc().fontview_state.grid_selection = {0};
    app.move_targets(1, 0);
    app.backup_now();
    ASSERT_TRUE(secours::has_copy(app.doc().backup_id));
    // Removes the file behind the application's back, so remembering the last saved revision is
    // not enough to answer backup_due.
    std::filesystem::remove(secours::copy_path(app.doc().backup_id));
    EXPECT_TRUE(app.backup_due()) << "a deleted copy is written again";
    made.clock->at += std::chrono::seconds(61);
    app.backup_step();
    app.finish_backup();
    EXPECT_TRUE(secours::has_copy(app.doc().backup_id));
    EXPECT_FALSE(app.backup_due());
}

// An exception that reaches the frame boundary must not end the program. run_guarded returns
// false, and the unsaved move is backed up without a call from the test.
TEST(AppCore, AnExceptionAtTheFrameBoundaryWritesABackupAndAReport) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.open_now(test::write_sample(env.dir / "s.quillery").string());
    app.doc().fontview_state.grid_selection = {0};
    app.move_targets(1, 0);
    EXPECT_FALSE(app.run_guarded([] { throw std::out_of_range("index 7"); }));
    EXPECT_TRUE(app.background.internal_error_pending);
    EXPECT_TRUE(secours::has_copy(app.doc().backup_id));
    auto reports = plantage::list_reports();
    // Stops here if there is no report, since front() on an empty list is undefined.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().summary, "index 7");
    EXPECT_EQ(reports.front().path.parent_path(), env.dir / "plantages") << "beside the backup folder";
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

// "=auto" side-bearing keys are resolved again by every change of the font.
TEST(AppCore, AutoKeysFollowEveryChange) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.open_now(test::write_sample(env.dir / "s.quillery").string());
    auto& font = app.doc().font;
    auto& layer = font.glyph("A")->layers.begin()->second;
    layer.lsb_key = "=auto";
    layer.rsb_key = "=auto";
    app.touch();
    // Looks the layer up again on each call and measures the drawn outline: the left side is where
    // the box begins, the right side is the width minus where it ends.
    const auto sides = [&] {
        const auto& l = font.glyph("A")->layers.begin()->second;
        const auto box = geom::bbox(font.layer_path(l, font.masters[0].id));
        return std::pair{box.x0, l.width - box.x1};
    };
    EXPECT_EQ(sides(), (std::pair{60.0, 60.0}));
    // Stretches the first contour without touching the width or the keys, so both sides are 60
    // again only if touch() resolves the keys anew.
    for (auto& n : font.glyph("A")->layers.begin()->second.contours[0].nodes) n.x *= 2;
    app.touch();
    EXPECT_EQ(sides(), (std::pair{60.0, 60.0}));
}

}  // namespace
}  // namespace quillery
