// The frame's pieces that need no window: document and view tabs of the top bar, the
// status bar's texts, the slowest-frame bookkeeping, the welcome state, the start
// options, the close walk, and the crash windows' actions.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/app/frame_parts.h"
#include "app/plantage/plantage.h"
#include "app/ui/statusbar/statusbar.h"
#include "support/headless_ui.h"
#include "app_test_util.h"
#include "core/demo/demo.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The label is cut at word boundaries against the other tabs. An unrelated label such as "Other"
// does not stop "Family Sans Bold" from becoming "Bold", while a bare "Family" in the list keeps
// "Family Bold" whole.
TEST(TopBarLabels, ShortLabelsDropTheWordsTheirNeighboursShare) {
    struct Case {
        std::string label;
        std::vector<std::string> labels;
        std::string expected;
    };
    const Case cases[] = {
        {"Family Sans Bold", {"Family Sans Bold", "Family Sans Light", "Other"}, "Bold"},
        {"Family Sans Light", {"Family Sans Bold", "Family Sans Light", "Other"}, "Light"},
        {"Other", {"Family Sans Bold", "Family Sans Light", "Other"}, "Other"},
        // An other with one word only, or a one-word label: never shortened by words.
        {"Family Bold", {"Family Bold", "Family"}, "Family Bold"},
        {"Family", {"Family", "Family Bold"}, "Family"},
        // Only the leading words every other shares go, and never the last word.
        {"A B C", {"A B C", "A B D", "A X Y"}, "B C"},
        {"A B", {"A B", "A B"}, "A B"},
        // Consecutive spaces make empty words, which count as words.
        {"A  B", {"A  B", "A  C"}, "B"},
    };
    // The label is streamed after the check because the cases run in one loop, and a failure would
    // otherwise not tell which case it came from.
    for (const Case& c : cases) EXPECT_EQ(ui::topbar::short_tab_label(c.label, c.labels), c.expected) << c.label;
}

// A qualifier is added where it helps to tell equal names apart, and a document without one keeps
// its bare name beside a qualified twin.
TEST(TopBarLabels, QualifiersOnlyWhereNamesClash) {
    using D = ui::topbar::NamedDocument;
    EXPECT_THAT(ui::topbar::disambiguated_labels({D{"Sans titre", "Regular"}, D{"Sans titre", "Bold"}}),
                ElementsAre("Sans titre Regular", "Sans titre Bold"));
    // Equal names with equal qualifiers stay bare, since the added word would not separate them.
    EXPECT_THAT(ui::topbar::disambiguated_labels({D{"Sans titre", "Regular"}, D{"Sans titre", "Regular"}}),
                ElementsAre("Sans titre", "Sans titre"));
    EXPECT_THAT(ui::topbar::disambiguated_labels({D{"a.quillery", std::nullopt}, D{"a.quillery", "Bold"}}),
                ElementsAre("a.quillery", "a.quillery Bold"));
    EXPECT_THAT(ui::topbar::disambiguated_labels({D{"X", "  "}, D{"X", std::nullopt}}), ElementsAre("X", "X"))
        << "a blank qualifier is none";
}

// Tabs come in the order of the document list, with the modified mark taken from each document's
// own flag.
TEST(TopBarLabels, DocumentTabsFollowTheDocumentList) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.new_document();  // the untouched start document serves
    // The flag has two uses here: it makes the start document count as touched, so the next
    // new_document() appends instead of reusing it, and it gives the first tab its mark.
    app.doc().modified = true;
    app.new_document();
    // Two calls on top of the start document give two documents, not three, because the first call
    // reused it. The size is asserted since the lines below index into the lists.
    ASSERT_EQ(app.documents.size(), 2u);
    const auto tabs = app::document_tabs(app);
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].label, "Untitled");
    EXPECT_TRUE(tabs[0].modified);
    EXPECT_FALSE(tabs[1].modified);
}

// A default font has no crossing, so the list holds seven views and leaves Cross out. The label
// functions still know that view, whatever the font holds.
TEST(TopBarViews, CrossingTabOnlyWithACrossing) {
    model::Font font;
    const auto tabs = app::view_tabs(font);
    EXPECT_EQ(tabs.size(), 7u);
    EXPECT_EQ(std::count(tabs.begin(), tabs.end(), app::View::Cross), 0);
    EXPECT_EQ(app::view_label(true, app::View::Cross), "Crossing");
    EXPECT_EQ(app::view_label(false, app::View::Cross), "Croisement");
    EXPECT_EQ(app::view_label(false, app::View::Edit), "Édition");
    EXPECT_EQ(app::view_name(app::View::Collisions), "Collisions");
}

// The plan goes through three stages as the bar narrows: the style's padding, a padding of 3, then
// hidden tabs. The widths are those of the bare labels; the padding is added on both sides, so 40
// becomes 56 at padding 8 and 46 at padding 3.
TEST(TopBarViews, NarrowBarsGoCompactThenHideTabsFromTheEnd) {
    const std::vector<float> widths(8, 40.f);  // Font Edit Preview Poster Board Collisions Crossing Lab
    // Wide: everything fits with the style's padding.
    auto wide = ui::topbar::plan_view_tabs(widths, 8.f, 10.f, 2000.f, 1);
    EXPECT_FALSE(wide.compact);
    EXPECT_EQ(wide.visible, 8u);
    // Eight tabs of 56, seven gaps of 2 and the 10 passed in make 448 + 14 + 10 = 472.
    EXPECT_FLOAT_EQ(wide.needed, 8 * 56.f + 2 * 7 + 10);
    // A little narrower: compact padding first, nothing hidden.
    const float dmin = 60 + 30 + 16 + 2 * 3;
    // The full-padding plan needs 472 and the rest of the bar keeps dmin = 112, together 584. The
    // bar is given 583, one point short, so the padding shrinks. Compact tabs take 8 × 46 + 24 =
    // 392, which fits in the 471 left, so none is hidden.
    auto compact = ui::topbar::plan_view_tabs(widths, 8.f, 10.f, 8 * 56.f + 24 + dmin - 1, 1);
    EXPECT_TRUE(compact.compact);
    EXPECT_FLOAT_EQ(compact.padding, 3.f);
    EXPECT_EQ(compact.visible, 8u);
    // Narrow: the last tabs go to the overflow list, in table order, never below three.
    auto narrow = ui::topbar::plan_view_tabs(widths, 8.f, 10.f, 200.f, 1);
    // Of 200 points, 88 remain after the 112 kept aside. One compact tab with the overflow button
    // already needs 48 + 44 = 92, so it is the minimum of three that decides here, not the width.
    EXPECT_TRUE(narrow.compact);
    EXPECT_EQ(narrow.visible, 3u);
    // The hidden list holds indexes into the widths, so the caller can map them back to its own
    // table of views.
    EXPECT_THAT(narrow.hidden, ElementsAre(3, 4, 5, 6, 7));
    // Compact tabs are 46 wide: five of them and the overflow button need 48 × 5 + 44.
    auto some = ui::topbar::plan_view_tabs(widths, 8.f, 10.f, 420.f, 1);
    // 420 − 112 leaves 308. Five tabs need 284 and fit; six would need 48 × 6 + 44 = 332.
    EXPECT_EQ(some.visible, 5u);
    EXPECT_THAT(some.hidden, ElementsAre(5, 6, 7));
    // Three tabs never overflow.
    auto three = ui::topbar::plan_view_tabs({40.f, 40.f, 40.f}, 8.f, 10.f, 10.f, 1);
    // A bar of 10 points is far too narrow for three tabs, yet they all stay, because the minimum
    // is applied before anything is moved to the overflow list.
    EXPECT_EQ(three.visible, 3u);
    EXPECT_TRUE(three.hidden.empty());
}

// A view can have more than one option name: the French "planche" and the English "board" lead to
// the same one. An unknown name gives no value rather than a default view.
TEST(TopBarViews, StartOptionNames) {
    EXPECT_EQ(app::view_from_option("planche"), app::View::Board);
    EXPECT_EQ(app::view_from_option("board"), app::View::Board);
    EXPECT_EQ(app::view_from_option("cross"), app::View::Cross);
    EXPECT_EQ(app::view_from_option("Edit"), std::nullopt) << "names compare exactly";
}

// The languages differ at zero: English writes "0 contours" with a plural, French "0 contour" with
// a singular. Both use the singular for one and the plural from two on. The expected texts hold a
// no-break space between number and word.
TEST(StatusBar, CountsTakeTheirWordsInBothLanguages) {
    model::Layer empty;
    model::Layer one;
    one.contours.emplace_back();
    one.contours.back().nodes.emplace_back();
    model::Layer two = one;
    // The copied contour brings its node along, so this layer has two contours and two nodes in
    // all.
    two.contours.push_back(one.contours.back());
    struct Case {
        const model::Layer* layer;
        bool english;
        std::string expected;
    };
    const Case cases[] = {
        {&empty, true, "0\u00a0contours · 0\u00a0nodes"},
        {&empty, false, "0\u00a0contour · 0\u00a0nœud"},
        {&one, true, "1\u00a0contour · 1\u00a0node"},
        {&one, false, "1\u00a0contour · 1\u00a0nœud"},
        {&two, true, "2\u00a0contours · 2\u00a0nodes"},
        {&two, false, "2\u00a0contours · 2\u00a0nœuds"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::statusbar::glyph_size_text(c.english, *c.layer), c.expected) << c.expected;
}

TEST(StatusBar, PointerMasterAndSummary) {
    // Each coordinate is padded on the right to five characters, so the text keeps its length
    // while the pointer moves over ordinary values. The dash for "no pointer" takes the same room
    // as a number.
    EXPECT_EQ(ui::statusbar::pointer_text(std::nullopt), "x –     · y –    ");
    // Halves round away from zero, so 12.5 gives 13, and −0.4 gives a plain 0 without a minus
    // sign.
    EXPECT_EQ(ui::statusbar::pointer_text(std::pair{12.5, -0.4}), "x 13    · y 0    ");
    // Values longer than five characters are written out in full and make the text longer; nothing
    // is cut.
    EXPECT_EQ(ui::statusbar::pointer_text(std::pair{-12345.0, 123456.0}), "x -12345 · y 123456");

    model::Font font;
    font.axes.push_back({});
    font.axes.back().tag = "wght";
    // A fractional location shows that the status rounds: 399.5 is written as 400.
    font.masters.front().location["wght"] = 399.5;
    const std::string id = font.masters.front().id;
    // The third argument is the master and the fourth the layer on show. When they are equal the
    // master's own layer is meant, and no layer name is added.
    EXPECT_EQ(ui::statusbar::master_status(true, font, id, id).text, "Regular · wght 400");
    // A layer id that differs from the master's is appended as it stands. The font has no glyph at
    // this point, so the name cannot come from a lookup among layers.
    const auto layered = ui::statusbar::master_status(false, font, id, "brace");
    EXPECT_EQ(layered.text, "Regular · wght 400 · calque brace");
    EXPECT_TRUE(layered.layer_shown);
    EXPECT_EQ(ui::statusbar::master_status(true, font, "missing", "missing").text, "")
        << "no master: empty name and location";

    // The default font brings one master and 1000 units per em. The count of glyphs follows the
    // same rule for zero as the contours: plural in English, singular in French.
    EXPECT_EQ(ui::statusbar::font_summary_line(true, font), "0\u00a0glyphs · 1\u00a0master · UPM 1000");
    EXPECT_EQ(ui::statusbar::font_summary_line(false, font), "0\u00a0glyphe · 1\u00a0master · UPM 1000");
    font.add_glyph(model::Glyph::make("a", 0x61));
    EXPECT_EQ(ui::statusbar::font_summary_line(true, font), "1\u00a0glyph · 1\u00a0master · UPM 1000");
}

TEST(StatusBar, LongMessagesKeepTheirBeginningAndEnd) {
    // 80 points show 11 characters, but never fewer than 12.
    EXPECT_EQ(ui::statusbar::status_text("short", 10.f), "short");
    // The minimum of 12 characters applies. One goes to the ellipsis and the rest is halved, (12 −
    // 1) / 2 = 5, so five characters stay at each end and the odd one is dropped.
    EXPECT_EQ(ui::statusbar::status_text("abcdefghijklmnopqrstuvwxyz", 10.f), "abcde…vwxyz");
    // Each é takes two bytes in UTF-8, so a cut by bytes would keep fewer letters or split one in
    // half.
    const std::string accented = "éééééééééééééééééééééééééé";
    EXPECT_EQ(ui::statusbar::status_text(accented, 10.f), "ééééé…ééééé") << "characters, not bytes";
    const std::string long_text(300, 'x');
    // (102 − 1) / 2 = 50 characters stay on both sides. size() counts bytes, and the ellipsis
    // takes three of them, which gives 103.
    EXPECT_EQ(ui::statusbar::status_text(long_text, 700.f).size(), 50u + 3u + 50u) << "700 points: 102 characters";
}

// A message longer than the bar shows (an import report) is read whole: the bar's entry names
// it whole, and hovering it opens a tooltip; a short one needs neither.
TEST(StatusBar, ACutMessageIsReadWholeInItsTooltip) {
    test::HeadlessUi ui;
    const model::Font font;
    const theme::Palette palette = theme::palette(false);
    const std::string report = "Mulish.glyphs: " + std::string(400, 'x') + " are not kept.";
    // The short text runs first and both share one HeadlessUi, so the second pass starts with
    // whatever the first left in ImGui's state.
    for (const std::string& status : {std::string("Mulish.glyphs: 1,207 glyphs"), report}) {
        SCOPED_TRACE(status.size());
        const ui::statusbar::Context context{.palette = &palette, .english = true, .font = &font, .status = status};
        ui.frame([&] { ui::statusbar::draw(context); });
        // The entry is looked up by the whole message, so finding it already proves that its name
        // was not shortened along with the painted text.
        const ui::common::Element* entry = ui.element(ui::common::Role::Label, status);
        ASSERT_NE(entry, nullptr);
        // The threshold just separates the two messages of this test, one under 30 characters and
        // the other over 400; it is not the bar's own limit.
        const bool cut = status.size() > 100;
        // The painted text is recorded when it differs from the name, and is empty when the
        // message was drawn whole.
        EXPECT_EQ(entry->painted.empty(), !cut);
        if (cut) {
            EXPECT_TRUE(entry->painted.ends_with("are not kept.")) << entry->painted;
        }
        // The entry's position comes from the frame just drawn, so the pointer can be placed only
        // now. The frames that follow let ImGui notice the hover and submit the tooltip.
        ImGui::GetIO().MousePos = test::HeadlessUi::centre(*entry);
        ui.frame([&] { ui::statusbar::draw(context); });
        ui.frame([&] { ui::statusbar::draw(context); });
        bool tooltip = false;
        // ImGui keeps its window objects after they were last shown. The tooltip flag alone would
        // also match one left from an earlier frame, so Active is checked too.
        for (const ImGuiWindow* w : GImGui->Windows)
            tooltip = tooltip || ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active);
        EXPECT_EQ(tooltip, cut);
        // The pointer leaves the bar, so the next message starts without a hover.
        ImGui::GetIO().MousePos = ImVec2(-1.f, -1.f);
    }
}

TEST(FrameTime, ANewMaximumOrTwoSecondsStartAWindow) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.track_frame_time(10.f);
    app.track_frame_time(30.f);
    EXPECT_FLOAT_EQ(app.slowest_frame_ms, 30.f);
    // 420 × 5 ms = 2100 ms, just past the two seconds. The window that held the 30 ms frame ends,
    // and the maximum starts again from the 5 ms frames.
    for (int i = 0; i < 420; ++i) app.track_frame_time(5.f);  // 2.1 s
    EXPECT_FLOAT_EQ(app.slowest_frame_ms, 5.f);
}

TEST(Welcome, OnlyAnUntouchedStartDocumentInTheFontView) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    EXPECT_TRUE(app.welcome_state());
    // The state is worked out from the document when asked, not latched: leaving the Font view
    // ends it and coming back restores it, as long as the document is untouched.
    app.doc().view = app::View::Preview;
    EXPECT_FALSE(app.welcome_state());
    app.doc().view = app::View::Font;
    EXPECT_TRUE(app.welcome_state());
    app.apply_start_options({"quillery", "--demo"});
    EXPECT_FALSE(app.welcome_state()) << "the demonstration font has drawings";
}

TEST(StartOptions, DemoViewAndCharset) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    // Options are applied in the order given. The first view is set and then lost when --demo
    // installs its font, and the last is ignored because names compare exactly.
    app.apply_start_options({"quillery", "--view=edit", "--demo", "--view=Edit"});
    EXPECT_EQ(app.doc().font.info.family, demo::font().info.family);
    EXPECT_FALSE(app.doc().path);
    EXPECT_FALSE(app.doc().modified);
    EXPECT_EQ(app.doc().view, app::View::Font) << "installing the font resets the view; Edit is no option name";
    // With the view after --demo, nothing resets it any more.
    app.apply_start_options({"quillery", "--demo", "--view=planche"});
    EXPECT_EQ(app.doc().view, app::View::Board);
    const auto glyphs = app.doc().font.glyphs.size();
    const auto revision = app.revision;
    // Adding the character set changes the font, so the revision rises once and caches keyed on it
    // are renewed. It still counts as part of the start: no unsaved mark and no undo step.
    app.apply_start_options({"quillery", "--charset=latin1"});
    EXPECT_GT(app.doc().font.glyphs.size(), glyphs);
    EXPECT_EQ(app.revision, revision + 1);
    EXPECT_FALSE(app.doc().modified);
    EXPECT_TRUE(app.doc().undo.empty());
}

// The walk goes through the documents in list order, skips the unmodified ones and clears the
// flags only after the last question has been answered.
TEST(CloseWalk, EachModifiedDocumentIsBroughtForwardBeforeItsQuestion) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.open_now(test::write_sample(env.dir / "one.quillery").string());
    app.doc().modified = true;
    app.open_now(test::write_sample(env.dir / "two.quillery").string());
    app.open_now(test::write_sample(env.dir / "three.quillery").string());
    app.doc().modified = true;
    // The walk starts from the unmodified middle document, so bringing a document forward shows up
    // as a change of the active index.
    app.switch_document(1);
    // Three files give three documents: the first one opened took the place of the untouched start
    // document.
    ASSERT_EQ(app.documents.size(), 3u);

    // The answers are used up in order: the first for "one", the second for "three". "two" is
    // unmodified and takes none.
    made.dialogs->answers = {app::Dialogs::Answer::DontSave, app::Dialogs::Answer::Cancel};
    EXPECT_FALSE(app.confirm_close_all());
    EXPECT_THAT(made.dialogs->asked, ElementsAre("one.quillery", "three.quillery"));
    EXPECT_EQ(app.active_index(), 2u) << "the window stays on the document whose question was cancelled";
    EXPECT_TRUE(app.doc().modified);
    EXPECT_TRUE(app.documents[0].modified) << "no flag is cleared when a question was cancelled";

    // The record of questions would otherwise still hold those of the cancelled walk.
    made.dialogs->asked.clear();
    made.dialogs->answers = {app::Dialogs::Answer::DontSave, app::Dialogs::Answer::DontSave};
    EXPECT_TRUE(app.confirm_close_all());
    EXPECT_FALSE(app.doc().modified);
    EXPECT_FALSE(app.documents[0].modified);
}

TEST(CloseWalk, WithoutSystemDialogsTheWindowAsksOneQuestionPerFrame) {
    using Answer = app::Dialogs::Answer;
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    // From here the dialogs give no answer, so request_close() leaves a pending question in the
    // app, and answer_unsaved() is called with what the window got in that frame, or with no value
    // while the user has not chosen.
    made.dialogs->ask = false;
    app.open_now(test::write_sample(env.dir / "one.quillery").string());
    app.doc().modified = true;
    app.open_now(test::write_sample(env.dir / "two.quillery").string());
    app.doc().modified = true;
    app.switch_document(0);

    EXPECT_FALSE(app.request_close());
    ASSERT_TRUE(app.unsaved_question);
    EXPECT_FALSE(app.answer_unsaved(std::nullopt)) << "the first document is brought forward";
    EXPECT_EQ(app.active_index(), 0u);
    EXPECT_FALSE(app.answer_unsaved(std::nullopt)) << "no answer yet";
    // The answer is taken for the document in front. The walk then moves to the next modified one,
    // and the result stays false because a question is still open.
    EXPECT_FALSE(app.answer_unsaved(Answer::DontSave));
    EXPECT_EQ(app.active_index(), 1u) << "then the second";
    EXPECT_FALSE(app.answer_unsaved(Answer::Cancel));
    EXPECT_FALSE(app.unsaved_question);
    EXPECT_TRUE(app.doc().modified);
    EXPECT_TRUE(app.documents[0].modified) << "a cancelled walk clears no flag";

    // The cancelled walk left the second document active, so a new walk starts again at the first
    // and its first call only brings that one forward.
    EXPECT_FALSE(app.request_close());
    EXPECT_FALSE(app.answer_unsaved(std::nullopt));
    EXPECT_FALSE(app.answer_unsaved(Answer::DontSave));
    EXPECT_TRUE(app.answer_unsaved(Answer::DontSave)) << "every question answered: the window closes";
    EXPECT_FALSE(app.doc().modified);
    EXPECT_FALSE(app.documents[0].modified);
    EXPECT_TRUE(made.dialogs->asked.empty());
    EXPECT_TRUE(app.request_close()) << "nothing left to ask";

    // Closing one modified document waits for its answer.
    app.doc().modified = true;
    EXPECT_FALSE(app.close_document());
    EXPECT_EQ(app.documents.size(), 2u);
    // The document is closed by this answer, but the result is still false: true is kept for
    // closing the window.
    EXPECT_FALSE(app.answer_unsaved(Answer::DontSave));
    EXPECT_EQ(app.documents.size(), 1u);
    EXPECT_FALSE(app.unsaved_question);
}

TEST(CrashWindows, AnUnreadableBackupIsNamedAndLeavesTheList) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.english = false;
    secours::RecoveryEntry broken;
    broken.meta.id = 7;
    broken.meta.family = "Cassée";
    broken.copy = env.dir / "missing.quillery";
    // Two equal entries show that removal goes by position: one failed restore takes out one
    // entry, not both.
    app.background.recovered = {broken, broken};
    EXPECT_FALSE(app.restore_backup(0));
    EXPECT_EQ(app.background.recovered.size(), 1u);
    EXPECT_THAT(app.status, ::testing::StartsWith("Copie de secours illisible\u00a0: "));
    EXPECT_FALSE(app.restore_backup(5)) << "an index past the list changes nothing";
    EXPECT_EQ(app.background.recovered.size(), 1u);
}

TEST(CrashWindows, ARecoveredFontOpensModifiedWithItsPath) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    const auto copy = test::write_sample(env.dir / "copy.quillery");
    secours::RecoveryEntry entry;
    entry.meta.id = 0x1234;
    entry.meta.family = "Sample";
    entry.copy = copy;
    // The entry names no original file. The document must not take the backup copy's path instead,
    // or a later save would write into the backup.
    app.background.recovered = {entry};
    ASSERT_TRUE(app.restore_backup(0));
    EXPECT_TRUE(app.background.recovered.empty());
    // The font exists only as a backup, so it opens as unsaved work and closing it will ask.
    EXPECT_TRUE(app.doc().modified);
    EXPECT_FALSE(app.doc().path) << "never saved";
    // The document takes over the entry's id, which ties it to the backup it came from.
    EXPECT_EQ(app.doc().backup_id, 0x1234u);
    EXPECT_EQ(app.status, "Font recovered: save it (File › Save As…).");
    app.on_exit();
}

TEST(CrashWindows, AFailureInEveryFrameWritesOneReportPerWindow) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    auto fail = [] { throw std::runtime_error("panel"); };
    // The guard catches the exception and returns false. The first failure writes a report and
    // marks an error window as pending; while that mark stands, further failures write nothing, so
    // a panel that throws on each frame does not fill the disk.
    EXPECT_FALSE(app.run_guarded(fail));
    EXPECT_FALSE(app.run_guarded(fail));
    EXPECT_FALSE(app.run_guarded(fail));
    EXPECT_EQ(plantage::list_reports().size(), 1u);
    // Clearing the mark stands for closing the window, and the next failure is reported afresh.
    app.background.internal_error_pending = false;  // the window's OK
    EXPECT_FALSE(app.run_guarded(fail));
    EXPECT_EQ(plantage::list_reports().size(), 2u);
    EXPECT_TRUE(app.background.internal_error_pending);
}

TEST(CrashWindows, MailLinkCarriesTheReport) {
    const std::string link = plantage::mail_link_text("Erreur : x", true);
    // The flag asks for the French text. The version is written out here, so this line has to
    // change together with the application's version.
    EXPECT_THAT(link, ::testing::StartsWith(fmt::format("mailto:{}?subject=Quillery%201.3.0%20%3A%20rapport", plantage::support_address)));
    // The fragment stops before the accented letter of the word, whose encoded bytes would follow.
    EXPECT_THAT(link, ::testing::HasSubstr("&body=Bonjour%2C%0A%0AQuillery%20a%20rattrap"));
    // The report ends the link, percent-encoded byte by byte: the space becomes %20, the colon
    // %3A, the line break %0A, and the dash its three UTF-8 bytes.
    EXPECT_THAT(link, ::testing::EndsWith("Rapport%20%E2%80%94%0AErreur%20%3A%20x"));
    EXPECT_THAT(plantage::mail_link_text("", false), ::testing::HasSubstr("&body=Hello%2C"));
}

}  // namespace
}  // namespace quillery
