// Construction of the application state from the command line, and the shell's small
// services.
#include <gtest/gtest.h>

#include "app/app/fonts.h"
#include "core/files/files.h"
#include "core/model/glyph.h"
#include <unistd.h>

#include "app_test_util.h"

namespace quillery {
namespace {

// Builds applications from argument lists and settings, and compares the state they start in with
// fixed values. The tests that need an application declare a HeadlessEnv first: its constructor
// points the settings and backup folders at a private directory, and App::create must run after
// that. The environment also outlives the application, which is declared after it. env.make()
// covers the ordinary case; a test that needs its own settings hands App::create the services
// itself. The last test calls the sorting and progress helpers directly, with no application.
TEST(AppStart, TheUntitledStartDocument) {
    test::HeadlessEnv env;
    auto made = env.make();
    const app::App& app = *made.app;
    EXPECT_EQ(app.doc().font.info.family, "Untitled");
    EXPECT_TRUE(app.doc().font.glyph_for_char(0xE9)) << "the Latin-1 set";
    EXPECT_TRUE(app.show_welcome);
    EXPECT_EQ(app.documents.size(), 1u);
    // The document starts on the first master of its font, so the font must have at least one by
    // then: front() on an empty list would be undefined.
    EXPECT_EQ(app.doc().master_id, app.doc().font.masters.front().id);
    EXPECT_FALSE(app.doc().modified);
    // With the same name and no path, the last argument alone decides between "Sans titre" and no
    // new name. A document that has a path gets no new name even when that argument is false.
    EXPECT_EQ(app::localized_untitled("Untitled", std::nullopt, false), std::optional<std::string>("Sans titre"));
    EXPECT_EQ(app::localized_untitled("Untitled", std::nullopt, true), std::nullopt);
    EXPECT_EQ(app::localized_untitled("Untitled", std::string("/a.quillery"), false), std::nullopt);
}

// Saves killed midway leave their temporaries beside the file: the start clears those of the
// recent files themselves whose writer has ended, and nothing else.
TEST(AppStart, TemporariesOfKilledSavesOfTheRecentFilesAreCleared) {
    test::HeadlessEnv env;
    const auto folder = env.dir / "fonts";
    const auto elsewhere = env.dir / "elsewhere";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(elsewhere);
    // The parent process is alive while the test runs and is not the test process, so its id
    // stands for another writer still at work. The other id must belong to no process on the
    // machine, or the stale names would count as live and the checks below would fail.
    const long dead = 4194300, alive = ::getppid();
    // The two names differ in file and in final number, so clearing has to cover both recent files
    // and more than number 0.
    const std::vector<std::string> stale = {files::temporary_name("Font.quillery", dead, 0),
                                            files::temporary_name("Other.quillery", dead, 3)};
    // A live writer's, another file's (not a recent one), the old forms, and the rest.
    const std::vector<std::string> kept = {files::temporary_name("Font.quillery", alive, 0),
                                           files::temporary_name("Font-Regular.ttf", dead, 3),
                                           "Font.4194300-0.quillery.tmp", ".Font.quillery.4194300.0.tmp", "Font.quillery",
                                           "notes.tmp"};
    for (const auto& name : stale) test::write_file(folder / name, "half");
    for (const auto& name : kept) test::write_file(folder / name, "whole");
    // This has the very name of a file that is cleared in the other folder, so only its place can
    // keep it.
    test::write_file(elsewhere / stale[0], "half");

    // The services are put together by hand because env.make() takes arguments only and uses its
    // own default settings, while the recent list has to be in the settings before App::create
    // runs.
    app::App::Services services;
    services.dialogs = std::make_unique<test::FakeDialogs>();
    services.clock = std::make_unique<test::FakeClock>();
    auto settings = settings::Settings::make_default();
    // Other.quillery itself is never written. Its temporary is cleared all the same, so a recent
    // file need not exist for its leftovers to be found.
    settings.recent = {(folder / "Font.quillery").string(), (folder / "Other.quillery").string()};
    auto app = app::App::create(std::move(services), {"quillery"}, std::move(settings));
    for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    EXPECT_TRUE(std::filesystem::exists(elsewhere / stale[0])) << "a folder no recent file is in is not looked at";
}

// The board view and the font-brush window as a fresh application state holds them, and
// as they start again when rebuilt.
TEST(AppStart, TheBoardViewAndTheFontBrushWindowStartFresh) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    // The first pass checks what App::create left, the second what the assignments at the end of
    // the body left. Both passes share the expectations, so a default changed on one path only
    // fails with "built" or "rebuilt" in the trace.
    for (const char* when : {"built", "rebuilt"}) {
        SCOPED_TRACE(when);
        const ui::board::BoardView& b = app.board;
        EXPECT_EQ(b.board_index, 0u);
        // These comparisons are exact, which works because the values are set and not computed.
        // The suffix matters: 0.3f and the double 0.3 are different numbers.
        EXPECT_EQ(b.zoom, 0.3f);
        EXPECT_EQ(b.pan.x, 0.f);
        EXPECT_EQ(b.pan.y, 0.f);
        EXPECT_TRUE(b.fit_request);
        EXPECT_EQ(b.board_tool, ui::board::BoardTool::Objects);
        // The numeric value is pinned as well as the name, so putting another enumerator in front
        // of Objects fails here.
        EXPECT_EQ(static_cast<int>(b.board_tool), 0);
        EXPECT_FALSE(b.drawing_tool);
        EXPECT_FALSE(b.press_point);
        EXPECT_EQ(b.place_text, "Hamburgefonstiv");
        EXPECT_EQ(b.speed_pressure, 0.6);
        EXPECT_EQ(b.export_dpi, 300.0);
        EXPECT_EQ(b.staff_width, 1000.0);
        EXPECT_TRUE(b.item_selection.empty());
        EXPECT_TRUE(b.path_selection.empty());
        EXPECT_TRUE(b.node_selection.empty());
        EXPECT_TRUE(std::holds_alternative<ui::board::DragNone>(b.drag));
        for (const std::string* text : {&b.board_message, &b.export_message, &b.place_name, &b.target_name})
            EXPECT_TRUE(text->empty()) << *text;
        EXPECT_FALSE(b.rename_buffer);
        EXPECT_TRUE(b.image_cache.empty());
        EXPECT_TRUE(b.memory.empty());
        EXPECT_FALSE(b.placed_lines);
        // The flags are copied into a list, so a failure says that one of them is set but not
        // which one.
        for (bool flag : {b.moved, b.hovered, b.delete_open, b.send_open, b.place_open, b.export_open, b.field_step})
            EXPECT_FALSE(flag);
        // These two start true, unlike the flags in the loop above, so zeroing the state would not
        // give the same defaults.
        EXPECT_TRUE(b.send_on_staff);
        EXPECT_TRUE(b.send_replace);

        const ui::fontbrush::FontBrushState& f = app.fontbrush;
        EXPECT_FALSE(f.open);
        EXPECT_EQ(f.brush, model::Brush{});
        EXPECT_TRUE(f.entries.empty());
        EXPECT_TRUE(f.layer_id.empty());
        EXPECT_EQ(f.sample, "Hamburgefonstiv abc");
        EXPECT_FALSE(f.applied);
        EXPECT_EQ(f.factor, 1.0);
        EXPECT_TRUE(f.all_masters);
        EXPECT_TRUE(f.keep_own);

        // The reset has to follow the checks: done earlier, the first pass would no longer see
        // what App::create had set up.
        app.board = {};
        app.fontbrush = {};
    }
}

TEST(AppStart, TheFileArgumentAndTheAutomationOptions) {
    test::HeadlessEnv env;
    const std::string file = test::write_sample(env.dir / "s.quillery").string();
    {
        // The file comes after an option here, so it is not opened and the untitled document stays
        // the only one, yet the option itself is still read. The braces end this application
        // before the next one is made.
        auto made = env.make({"quillery", "--script=/x.txt", file});
        EXPECT_EQ(made.app->documents.size(), 1u);
        EXPECT_FALSE(made.app->doc().path) << "a second argument beginning with -- opens nothing";
        EXPECT_EQ(made.app->automation.script_path, std::optional<std::string>("/x.txt"));
    }
    {
        // With the file as first argument it is opened, and the option behind it is read too.
        auto made = env.make({"quillery", file, "--screenshot="});
        EXPECT_FALSE(made.app->background.opening_task) << "opened at once, without a task";
        EXPECT_EQ(made.app->doc().path, std::optional<std::string>(file));
        EXPECT_EQ(made.app->automation.screenshot, std::optional<std::string>(""));
    }
    {
        auto made = env.make({"quillery", "--screenshot"});
        EXPECT_FALSE(made.app->automation.screenshot) << "the word without its = is no option";
    }
}

TEST(AppStart, StartOptionsForDemonstrationsAndScriptedRuns) {
    test::HeadlessEnv env;
    struct Case {
        std::vector<std::string> args;
        settings::Pressure pressure;
        float size;
        bool skeleton;
        std::string sample;
    };
    const Case cases[] = {
        {{"--pressure=fixed", "--size=48", "--skeleton", "--sample=xyz"}, settings::Pressure::Fixed, 48.f, true, "xyz"},
        // Values are compared as written; an unreadable size falls back to 72.
        {{"--pressure=Fixed", "--size=abc"}, settings::Pressure::Auto, 72.f, false, ""},
        {{"--pressure=speed", "--size=12pt", "--size=nan"}, settings::Pressure::Speed, 72.f, false, ""},
    };
    for (const Case& c : cases) {
        // Each case gets a new application, so a pressure or size set by one case cannot pass for
        // the result of the next.
        auto made = env.make();
        app::App& app = *made.app;
        // Cleared first so that the sample compared below can only come from the arguments.
        app.settings.sample.clear();
        app.apply_start_options(c.args);
        EXPECT_EQ(app.settings.pressure, c.pressure) << c.args.front();
        // A NaN equals nothing, itself included, so getting 72 for "nan" also shows that it is not
        // taken as a number.
        EXPECT_EQ(app.settings.preview_size, c.size) << c.args.front();
        EXPECT_EQ(app.settings.brush_skeleton, c.skeleton);
        EXPECT_EQ(app.settings.sample, c.sample);
    }
    // The edit line is filled on the font installed by an earlier option.
    auto made = env.make();
    // The text becomes one glyph name per character: "Hon" gives H, o and n.
    made.app->apply_start_options({"--demo", "--text=Hon"});
    EXPECT_EQ(made.app->doc().edit_view.edit_line, (std::vector<std::string>{"H", "o", "n"}));
}

TEST(AppStart, ARecordingRunWithoutABackupFolderNeitherScansNorBacksUp) {
    test::HeadlessEnv env;
    model::Font font;
    ASSERT_TRUE(secours::write_copy(false, 5, font, std::nullopt));
    // As if written by a run that has ended.
    test::write_file(secours::meta_path(5), secours::meta_text({5, "F", std::nullopt, 1, 2000000000u}));
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(400);
    // The time is set back after the write, since writing the file again would make it new.
    std::filesystem::last_write_time(secours::meta_path(5), old);
    // The control: while the folder variable is set, the scan finds the one copy. Without this,
    // the empty list below could just mean that the copy was badly made.
    EXPECT_EQ(env.make().app->background.recovered.size(), 1u);
    ::unsetenv("QUILLERY_SECOURS_DIR");
    auto made = env.make({"quillery", "--record=/tmp/film"});
    EXPECT_TRUE(made.app->background.recovered.empty());
    // Marked as modified so that there is something to back up; an unchanged document would make
    // the next check say little.
    made.app->doc().modified = true;
    EXPECT_FALSE(made.app->backup_due());
}

TEST(AppStart, SortKeysAndProgressCallbacks) {
    model::Font font;
    auto a = model::Glyph::make("Aacute", 0xC1);
    a.mark = 3;
    font.add_glyph(a);
    auto b = model::Glyph::make("a");
    b.export_ = false;
    b.note = "Voir";
    font.add_glyph(b);
    // Each row is a column number, a glyph index and the expected key; index 0 is Aacute and index
    // 1 is the glyph "a". Keys are text, so code points are padded to eight hex digits: 0xC1 gives
    // "000000C1", and text order then matches numeric order. An absent code point or mark gives
    // "~", which comes after digits and letters in ASCII and so sorts last. Names and notes are
    // lowered, so "Voir" gives "voir". Column 11 gives "1" for the glyph whose export_ is false.
    const std::tuple<int, std::size_t, const char*> cases[] = {
        {1, 0, "aacute"}, {2, 0, "000000C1"}, {2, 1, "~"}, {9, 0, "3"}, {9, 1, "~"},
        {10, 1, "voir"},  {11, 0, "0"},       {11, 1, "1"}, {4, 0, ""},
    };
    for (const auto& [column, glyph, key] : cases)
        EXPECT_EQ(app::glyph_sort_key(font, column, glyph), key) << column << " " << glyph;

    // The count and the cancel flag are held by shared pointers to atomics, so another thread can
    // read the one and set the other while the work runs. A call stores the value it is given and
    // returns whether to go on.
    app::StoreProgress progress{std::make_shared<std::atomic<std::uint64_t>>(0), std::make_shared<std::atomic<bool>>(false)};
    EXPECT_TRUE(progress(4));
    EXPECT_EQ(progress.count->load(), 4u);
    // The flag is looked at when the callback is called: the same object that agreed at 4 refuses
    // at 5.
    progress.cancel->store(true);
    EXPECT_FALSE(progress(5));
    EXPECT_TRUE(app::ignore_progress(9));
}

}  // namespace
}  // namespace quillery
