// The application's side of automated runs: the script player at start-up, its action
// lines, the state dump and the accessibility survey, and a script driving real widgets
// through the toolkit's input.
#include <gtest/gtest.h>

#include "app/app/automation_hooks.h"
#include "app/app/fonts.h"
#include "app/platform/platform.h"
#include "app/tache/tache.h"
#include "app/ui/common/common.h"
#include "app/ui/preview/preview.h"
#include "core/files/files.h"
#include "core/model/glyph.h"
#include "app_test_util.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

using app::View;

// Runs the automation side of the application by hand, frame by frame, with no real window.
// App::create turns the arguments into a script player, a dump flag and a screenshot path. From
// then on script_raw_input moves the script on, automation_hooks counts the frames towards the
// picture, and scenario_step carries out one action line. Tests give these functions their input
// directly and compare the resulting state or the exact text written. Calls that read the
// toolkit's input need a HeadlessUi alive, because it provides the context behind ImGui::GetIO().
TEST(Automation, TheLastReadableScriptArgumentMakesThePlayer) {
    test::HeadlessEnv env;
    test::write_file(env.dir / "a.txt", "action view font\n");
    // Two steps against the one in a.txt, so the step count alone tells which script was taken.
    test::write_file(env.dir / "b.txt", "action view preview\naction a11y\n");
    // The bytes FF and FE never occur in UTF-8: this file exists but cannot be read as text, which
    // is a different failure from the absent none.txt below.
    test::write_file(env.dir / "bad.txt", "\xff\xfe");
    struct Case {
        std::vector<std::string> args;
        std::optional<std::size_t> steps;
        bool dump;
    };
    const std::string a = "--script=" + (env.dir / "a.txt").string();
    const std::string b = "--script=" + (env.dir / "b.txt").string();
    const std::string bad = "--script=" + (env.dir / "bad.txt").string();
    const Case cases[] = {
        {{"quillery"}, std::nullopt, false},
        {{"quillery", a}, 1, false},
        {{"quillery", a, b, "--dump"}, 2, true},
        {{"quillery", a, bad}, std::nullopt, false},  // the last one wins, even unreadable
        {{"quillery", "--script=" + (env.dir / "none.txt").string()}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        auto made = env.make(c.args);
        // An ASSERT because the step count below dereferences the player, which must not happen
        // when there is none.
        ASSERT_EQ(made.app->automation.script_player.has_value(), c.steps.has_value()) << c.args.back();
        if (c.steps) {
            EXPECT_EQ(made.app->automation.script_player->steps.size(), *c.steps);
        }
        EXPECT_EQ(made.app->automation.dump_state, c.dump);
    }
}

TEST(Automation, ActionLinesSwitchViewsAndDocuments) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    struct ViewCase {
        const char* line;
        View view;
    };
    // One document goes through the whole table, so the order of the rows counts. "view cross"
    // follows the poster, so Edit there is a real switch. The last two rows start from Edit and
    // show only that no other view opens. Extra blanks and tabs around the words are skipped, and
    // "planche" and "board" name the same view.
    const ViewCase views[] = {{"view font", View::Font},     {"view preview", View::Preview},
                              {"  view\tcollisions ", View::Collisions}, {"view planche", View::Board},
                              {"view board", View::Board},   {"view lab", View::Lab},
                              {"view poster", View::Poster}, {"view cross", View::Edit},
                              {"view", View::Edit},          {"View font", View::Edit}};
    for (const ViewCase& c : views) {
        app::scenario_step(app, c.line);
        EXPECT_EQ(app.doc().view, c.view) << c.line;
    }
    // The action only records the wish as state 1; accessibility_update does the survey later,
    // once accessibility_request has raised the state to 2.
    app::scenario_step(app, "a11y");
    EXPECT_EQ(app.automation.a11y_survey, 1);
    // Blank and unknown lines have to be passed over, so that the commands after them still work
    // on the same application.
    app::scenario_step(app, "");
    app::scenario_step(app, "nonsense words");

    // The name is put together again from its words, so the run of three blanks comes out as one
    // space.
    app::scenario_step(app, "family  Test   Sans");
    EXPECT_EQ(app.doc().font.info.family, "Test Sans");
    app.add_document(app::untitled_font(true), std::nullopt);
    // Adding a document also makes it the active one. The tab commands below depend on there being
    // exactly these two.
    ASSERT_EQ(app.active_index(), 1u);
    // Tabs are numbered from 1 in a script and from 0 in the program: "tab 1" is index 0.
    app::scenario_step(app, "tab 1");
    EXPECT_EQ(app.active_index(), 0u);
    EXPECT_EQ(app.doc().font.info.family, "Test Sans");
    app::scenario_step(app, "tab next");
    EXPECT_EQ(app.active_index(), 1u);
    // A number that names no tab leaves the active document as it was.
    app::scenario_step(app, "tab -1");
    EXPECT_EQ(app.active_index(), 1u);
}

TEST(Automation, APanickingCommandIsCaughtAsAnInternalError) {
    test::HeadlessEnv env;
    test::HeadlessUi ui;
    for (const bool test_folder : {false, true}) {
        auto made = env.make();
        app::App& app = *made.app;
        // Removed only after the application is made, so what differs between the passes is the
        // variable's state when the action runs, not at start-up. It is set again at the end of
        // the body, before the next pass makes its application.
        if (!test_folder) ::unsetenv("QUILLERY_SECOURS_DIR");
        app.automation.script_player = script::Player::from_text("action panic\naction view preview\n", false);
        // A call handles one frame's worth of the script, and thirteen are enough for both
        // actions.
        for (int frame = 0; frame < 13; ++frame) app::script_raw_input(app, ImGui::GetIO());
        // The error is pending only in the pass where the folder variable is still set.
        EXPECT_EQ(app.background.internal_error_pending, test_folder);
        EXPECT_EQ(app.doc().view, View::Preview) << "the script goes on";
        ::setenv("QUILLERY_SECOURS_DIR", (env.dir / "secours").c_str(), 1);
    }
}

TEST(Automation, TheScreenshotWaitsAtFrameTwentyNineWhileTheScriptPlays) {
    test::HeadlessEnv env;
    // The wait outlasts the forty frames below, so the script is still playing when the count is
    // read.
    test::write_file(env.dir / "s.txt", "wait 100\n");
    const std::string shot = "--screenshot=" + (env.dir / "shot.png").string();
    const std::string script = "--script=" + (env.dir / "s.txt").string();
    struct Case {
        std::vector<std::string> args;
        std::uint32_t count_after_40;
    };
    // The first row shows the free count, one per call. In the second the count climbs to 29 and
    // is held there while steps remain. In the third no screenshot is asked for, so the count
    // never starts.
    const Case cases[] = {
        {{"quillery", shot}, 40},
        {{"quillery", script, shot}, 29},
        {{"quillery", script, "--dump"}, 0},  // the dump belongs to the screenshot
    };
    for (const Case& c : cases) {
        auto made = env.make(c.args);
        platform::Frame frame;
        testing::internal::CaptureStdout();
        for (int i = 0; i < 40; ++i) app::automation_hooks(*made.app, frame, {}, nullptr);
        // The capture covers all forty calls: the dump must not be printed in the case that asks
        // for it without a screenshot.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(made.app->automation.frame_count, c.count_after_40) << c.args.back();
        EXPECT_FALSE(std::filesystem::exists(env.dir / "shot.png"));
    }
}

// In the Preview view the picture also waits for the build the view shows: while one runs,
// or while neither a compiled font nor a build's failure is there yet.
TEST(Automation, InThePreviewTheScreenshotWaitsForTheBuild) {
    test::HeadlessEnv env;
    const std::string shot = "--screenshot=" + (env.dir / "shot.png").string();
    // A real font file is read because install_compiled has to accept the bytes; made-up ones
    // would not give a preview that counts as built.
    auto compiled = files::read_bytes(test::corpus_dir() / "source-sans" / "SourceSans3-Regular.ttf");
    ASSERT_TRUE(compiled);
    const ui::preview::Bytes bytes(compiled->begin(), compiled->end());
    struct Case {
        const char* name;
        View view;
        bool running, built, failed;
        std::uint32_t count_after_40;
    };
    // A count of 29 means held, 40 means never held. The third row has a compiled font already,
    // but a newer build holds the picture all the same, so the font shown must be the latest. The
    // last row has a build running too, which does not matter outside the Preview view.
    const Case cases[] = {
        {"nothing built yet", View::Preview, false, false, false, 29},
        {"first build running", View::Preview, true, false, false, 29},
        {"a newer build running", View::Preview, true, true, false, 29},
        {"built", View::Preview, false, true, false, 40},
        {"failed", View::Preview, false, false, true, 40},
        {"another view", View::Font, true, false, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = env.make({"quillery", shot});
        app::App& app = *made.app;
        app.doc().view = c.view;
        ui::preview::PreviewState& preview = app.doc().preview;
        if (c.built) {
            ASSERT_TRUE(ui::preview::install_compiled(app.english, preview, bytes));
        }
        // Nothing is ever sent on this channel, so the build counts as running until the pointer
        // is reset below.
        if (c.running) preview.build = std::make_shared<tache::Channel<ui::preview::Built>>();
        if (c.failed) preview.build_error = "composant cyclique : a";
        platform::Frame frame;
        for (int i = 0; i < 40; ++i) app::automation_hooks(app, frame, {}, nullptr);
        EXPECT_EQ(app.automation.frame_count, c.count_after_40);
        // Finished: the picture is asked for at the next frame.
        preview.build.reset();
        // Ending the build is not enough by itself: with neither a font nor an error the picture
        // would go on waiting. A case without a font therefore gets an error text as its outcome.
        if (!c.built) preview.build_error = "fini";
        app::automation_hooks(app, frame, {}, nullptr);
        // A held count goes on from where it stood, 29 to 30, and a free one from 40 to 41. The
        // wait thus neither restarts the count nor makes up for the frames it held back.
        EXPECT_EQ(app.automation.frame_count, c.count_after_40 == 29 ? 30u : 41u);
    }
}

TEST(Automation, HistoryListsNewestFirst) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app::scenario_step(app, "addglyph alpha.x");
    app::scenario_step(app, "addglyph beta.x");
    app::scenario_step(app, "addglyph beta.x");  // already there: no step
    ASSERT_TRUE(app.doc().font.glyph_index("beta.x"));
    // An ASSERT because the labels are read by index below. Two steps from three commands shows
    // that the repeated name recorded nothing.
    ASSERT_EQ(app.doc().undo.size(), 2u);
    testing::internal::CaptureStderr();
    // The number is how many steps remain applied. Going from 2 to 1 undoes beta.x and moves its
    // step from the undo list to the redo list.
    app::scenario_step(app, "history 1");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(app.doc().font.glyph_index("beta.x"));
    // The undone step keeps its number 2 and is listed first, then step 1, marked as the current
    // one. The labels are taken from the lists after the move, so the expected text does not
    // depend on their wording.
    EXPECT_EQ(out, "historique 2 (annulé) : " + app.doc().redo[0].label + "\nhistorique 1 (courant) : " + app.doc().undo[0].label +
                       "\n");
}

TEST(Automation, StateDumpWritesRulesAndTheCurrentGlyph) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    model::Rule rule{"swap", "wght", 600, 900, {{"dollar", "dollar.bold"}, {"cent", "cent.bold"}}};
    app.doc().font.rules.push_back(rule);
    // Only the glyphs being replaced are listed, not their replacements: "dollar cent", without
    // the .bold names. No glyph part follows, as the edit line has not been given its glyph yet.
    EXPECT_EQ(app::state_dump(app), "règle swap : wght de 600 à 900, 2 substitution(s) : dollar cent\n");

    model::Glyph g = model::Glyph::make("a.test");
    model::Layer layer;
    layer.width = 512.5;
    model::Contour closed;
    closed.closed = true;
    // The fractions test the rounding: 100.4 prints as 100 and 200.5 as 201. Together with -0.5,
    // which prints as -1 in the open contour, they show that halves go away from zero; rounding to
    // even would give 200 and 0.
    closed.nodes = {{0, 0, model::NodeKind::Line}, {100.4, 0, model::NodeKind::Line}, {100, 200.5, model::NodeKind::Line}};
    model::Contour open;
    // Ink on the contour itself shows up as the bracket after "ouvert"; the closed contour has
    // none and gets no bracket.
    open.ink = brush::Brush{};
    // Node kinds print as M, L, C and o, and the true at the end of the last node adds the "s" of
    // "C40,-1s".
    open.nodes = {{0, 0, model::NodeKind::Move}, {10, 20, model::NodeKind::Off}, {30, 20, model::NodeKind::Off},
                  {40, -0.5, model::NodeKind::Curve, true}};
    layer.contours = {closed, open};
    // The dump shows the layer of the document's current master, so the layer is stored under that
    // id.
    g.layers[app.doc().master_id] = layer;
    app.doc().font.add_glyph(g);
    app.doc().font.reindex();
    app.doc().edit_view.edit_line = {"space", "a.test"};
    // An index into the edit line, counted from 0: 1 picks a.test, and the dump prints it in
    // brackets after the name.
    app.doc().edit_view.current = 1;
    // Pairs of contour and node, both from 0: {1, 3} is the curve point that ends the open
    // contour.
    app.doc().edit_view.selected_nodes = {{0, 1}, {1, 3}};
    EXPECT_EQ(app::state_dump(app),
              "règle swap : wght de 600 à 900, 2 substitution(s) : dollar cent\n"
              "fermé  L0,0 L100,0 L100,201\n"
              "ouvert [Pinceau 8–130] M0,0 o10,20 o30,20 C40,-1s\n"
              "chasse 512.5 · sélection {(0, 1), (1, 3)} · glyphe actif a.test (1) · texte [\"space\", \"a.test\"]\n");
}

// A layer with brush ink ends the dump with its inked contours: open or closed, the node
// count, every node as "o" (off-curve) or "N" with its rounded position.
TEST(Automation, StateDumpEndsWithTheInkedOutline) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    model::Glyph g = model::Glyph::make("stroke.ink");
    model::Layer layer;
    layer.width = 300;
    layer.ink = brush::Brush::presets()[0];
    // Equal limits make the stroke 60 wide all along, whatever the pressure. The outline is then
    // easy to work out: 30 on each side of x = 100 gives 130 and 70, and the round ends reach y =
    // 530 and -30. The off-curve points lie about 0.552 × 30 = 16.6 from the on-curve ones, hence
    // 517 and 117. Six on-curve and eight off-curve points make the 14 nodes.
    layer.ink->min = layer.ink->max = 60;
    model::Contour stroke;
    stroke.nodes = {{100, 0, model::NodeKind::Move}, {100, 500, model::NodeKind::Line}};
    layer.contours = {stroke};
    g.layers[app.doc().master_id] = layer;
    app.doc().font.add_glyph(g);
    app.doc().font.reindex();
    app.doc().edit_view.edit_line = {"stroke.ink"};
    app.doc().edit_view.current = 0;
    EXPECT_EQ(app::state_dump(app),
              "ouvert M100,0 L100,500\n"
              "chasse 300 · sélection {} · glyphe actif stroke.ink (0) · texte [\"stroke.ink\"]\n"
              "encré fermé  14 nœuds : N130,0 N130,500 o130,517 o117,530 N100,530 o83,530 o70,517 N70,500 N70,0 "
              "o70,-17 o83,-30 N100,-30 o117,-30 o130,-17\n");
}

TEST(Automation, TheSurveyRunsOnceItIsArmed) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    ui::common::Element named;
    named.role = ui::common::Role::Button;
    named.label = "Save";
    named.click = named.focus = true;
    named.min = ImVec2(10, 10);
    named.max = ImVec2(60, 32);
    ui::common::Element unnamed = named;
    unnamed.label = "";
    // The report prints only the last four hex digits of the id, so this one appears as ABCD.
    unnamed.id = 0x1234abcd;
    unnamed.min = ImVec2(70, 10);
    unnamed.max = ImVec2(92, 32);
    const std::vector<ui::common::Element> elements = {named, unnamed};
    // The survey looks here for a text near the unnamed control. The distance runs between
    // centres: (10 + 60) / 2 = 35 and (70 + 92) / 2 = 81 lie 46 px apart at the same height.
    app.automation.script_elements = {{"Save", 10, 10, 60, 32}};

    testing::internal::CaptureStderr();
    app::accessibility_update(app, elements);  // not asked: nothing
    // The state goes from 0 (not asked) to 1 (asked) to 2 (armed). An update at 0 or 1 prints
    // nothing.
    app.automation.a11y_survey = 1;
    app::accessibility_update(app, elements);  // asked but not armed by a frame yet
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    app::accessibility_request(app.automation);
    EXPECT_EQ(app.automation.a11y_survey, 2);
    // The first capture was ended above by reading it. Google Test allows one capture of a stream
    // at a time, so a second could not start before that.
    testing::internal::CaptureStderr();
    app::accessibility_update(app, elements);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "accessibilité (Font) : 2 contrôles, 1 sans nom, 0 éléments internes écartés\n"
              "  sans nom : ABCD Middle x70 y10 22×22 clic focus — nœud sans libellé près de « Save » (46 px)\n");
    // Back to 0, so the next update is silent until the survey is asked for again.
    EXPECT_EQ(app.automation.a11y_survey, 0);
}

// A whole script against real widgets of a toolkit context: the pointer, the button and the
// typed text go through the toolkit's input, targets come from the registry of the last frame.
TEST(Automation, AScriptClicksAndTypesIntoWidgets) {
    test::HeadlessEnv env;
    // Of the typed line only the part after the bar ends up in the field, behind what is already
    // there: "Quillery " and "Neue" give "Quillery Neue".
    test::write_file(env.dir / "s.txt",
                     "click \"Family\"\ntype Sans | Neue\nkey Enter\nclick \"Apply\"\naction view preview\n");
    auto made = env.make({"quillery", "--script=" + (env.dir / "s.txt").string()});
    app::App& app = *made.app;
    ASSERT_TRUE(app.automation.script_player);
    // Has to come before the key map is set and the frames are run, since ImGui::GetIO() needs a
    // current context.
    test::HeadlessUi ui;
    // The window backend's key map: the player presses keys by their windowing-system code.
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = script::key_named("Enter")->code;
    const theme::Palette palette = theme::palette(false);
    std::string family = "Quillery ";
    int applied = 0;
    auto body = [&] {
        ui::common::text_row(palette, "Family", family);
        // Counts the frames in which the button reports a click. The press and the release fall
        // under one click, so the total must be exactly 1.
        if (ui::common::accent_button(palette, "Apply").clicked) ++applied;
    };
    // The limit ends the loop when a step never finds its target; the has_steps check after the
    // loop then tells a stuck script from a finished one.
    for (int frame = 0; frame < 80 && app.automation.script_player->has_steps(); ++frame) {
        // The order within a frame matters: input is set before the toolkit starts the frame that
        // reads it, and the texts are collected after the widgets have been drawn. The first call
        // therefore has no targets yet.
        app::script_raw_input(app, ImGui::GetIO());
        ui.frame(body);
        app.automation.script_elements = script::screen_texts(ui::common::registry().last_frame());
    }
    ui.frame(body);
    EXPECT_FALSE(app.automation.script_player->has_steps());
    EXPECT_EQ(family, "Quillery Neue");
    EXPECT_EQ(applied, 1);
    // The last step is an action and not input, so reaching the view shows that one script can mix
    // both kinds and that they run in order.
    EXPECT_EQ(app.doc().view, View::Preview);
}

}  // namespace
}  // namespace quillery
