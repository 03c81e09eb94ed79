// The Collisions view on a headless application: its texts, the filters and the footer, the
// selection, answering a pair and withdrawing the answer (one step each, back to the original
// font), opening a pair in the glyph editor, the dock's sections and the state dump's lines.
#include <gtest/gtest.h>

#include <thread>

#include "app/app/automation_hooks.h"
#include "app/ui/collide/glue.h"
#include "app_test_util.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "support/collide_fixture.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

using namespace std::chrono_literals;
using collide::FixKind;
using collide::ScanPair;
using ui::collide::CollideFilter;

// The bare overlap keeps its default, since the texts and filters tested with these pairs use only
// the names, the overlap and the kern.
ScanPair collide_view_pair(std::string first, std::string second, double overlap, double kern = 0) {
    ScanPair p;
    p.first = std::move(first);
    p.second = std::move(second);
    p.overlap = overlap;
    p.kern = kern;
    return p;
}

TEST(CollideViewTexts, NumbersZonesStatesAndFooterInBothLanguages) {
    struct Kern {
        double value;
        const char* text;
    };
    // Values are rounded to whole units, halves away from zero: 2.5 gives "+3". Positive values
    // get a plus sign, while an exact 0 has none.
    for (const Kern& k : {Kern{0, "0"}, Kern{-40, "-40"}, Kern{12, "+12"}, Kern{12.6, "+13"}, Kern{-0.4, "-0"},
                          Kern{2.5, "+3"}}) {
        // A kern that rounds to nothing keeps no sign: "-0" would read as a value.
        const std::string want = std::string(k.text) == "-0" ? "+0" : k.text;
        EXPECT_EQ(ui::collide::kern_text(k.value), want) << k.value;
    }
    EXPECT_EQ(ui::collide::overlap_text(39.5), "40 u");

    // The zone bounds sit one unit either side of the baseline and the x-height (500).
    struct Zone {
        double bottom, top;
        std::optional<double> x;
        const char* en;
        const char* fr;
    };
    // With the x-height at 500, a contact is above it from a bottom of 499, below the baseline up
    // to a top of 1, and within the x-height from -1 to 501. Each bound itself still counts, and a
    // tenth of a unit past it, as in 498.9, -1.1 or 501.1, makes the contact span several zones.
    // Without an x-height even 0 to 200 has no zone of its own.
    const Zone zones[] = {
        {499, 700, 500.0, "above the x-height", "au-dessus de la hauteur d'x"},
        {498.9, 700, 500.0, "across several zones", "sur plusieurs zones"},
        {-100, 1, 500.0, "below the baseline", "sous la ligne de base"},
        {-1, 501, 500.0, "within the x-height", "dans la hauteur d'x"},
        {-1.1, 400, 500.0, "across several zones", "sur plusieurs zones"},
        {0, 501.1, 500.0, "across several zones", "sur plusieurs zones"},
        {0, 200, std::nullopt, "across several zones", "sur plusieurs zones"},
    };
    for (const Zone& z : zones) {
        EXPECT_EQ(ui::collide::contact_text(true, z.bottom, z.top, z.x), z.en) << z.bottom << " " << z.top;
        EXPECT_EQ(ui::collide::contact_text(false, z.bottom, z.top, z.x), z.fr);
    }

    // The flag only chooses between "to draw" and "drawn" once a pair has an answer. A pair
    // without one is to do.
    struct State {
        std::optional<FixKind> kind;
        bool untouched;
        const char* en;
        const char* fr;
    };
    for (const State& s : {State{std::nullopt, false, "to do", "à traiter"},
                           State{FixKind::Ligature, true, "ligature · to draw", "ligature · à dessiner"},
                           State{FixKind::Alternate, false, "alternate · drawn", "remplacement · dessiné"}}) {
        EXPECT_EQ(ui::collide::state_text(true, s.kind, s.untouched), s.en);
        EXPECT_EQ(ui::collide::state_text(false, s.kind, s.untouched), s.fr);
    }

    // The first item is the difference of the two counts: 5 found less 2 settled leaves 3 to do.
    const std::vector<ScanPair> two = {collide_view_pair("T", "o", 0, -40), collide_view_pair("V", "a", 0, -32)};
    EXPECT_EQ(ui::collide::footer_items(true, 5, 2, two),
              (std::vector<std::string>{"3 to do", "2 settled",
                                        "2 pair(s) clear thanks to kerning : T·o (-40), V·a (-32)"}));
    // Four pairs are named at most, and an ellipsis stands for the rest, while the number in front
    // still counts all five.
    std::vector<ScanPair> five(5, collide_view_pair("A", "V", 0, 50));
    EXPECT_EQ(ui::collide::footer_items(false, 0, 0, five),
              (std::vector<std::string>{"0 à traiter", "0 réglées",
                                        "5 paire(s) passent grâce au crénage : A·V (+50), A·V (+50), A·V (+50), A·V (+50)…"}));
    // With no cleared pair the third item is left out, not shown with a zero.
    EXPECT_EQ(ui::collide::footer_items(true, 1, 0, {}).size(), 2u);

    // The number is what tells the two empty lists apart: nothing scanned means nothing drawn,
    // while 3 scanned pairs and no hit means that none touches.
    EXPECT_EQ(ui::collide::empty_message(true, 0), "No glyph drawn in this master.");
    EXPECT_EQ(ui::collide::empty_message(false, 3), "Aucune paire ne se touche à cette tolérance.");
}

// Turkish and the other languages named tell a dotted i from a dotless one, and a ligature of f
// and i can hide the dot. What matters is the second glyph: "i.sc" still counts as an i, "l" does
// not. An alternate changes only the f and leaves the i whole, so it applies everywhere.
TEST(CollideViewTexts, TheLanguagesNoteNamesTheDotlessILanguagesForLigaturesOfI) {
    // Only the first line of the note is compared.
    const auto note = [](bool english, std::string_view a, std::string_view b, std::optional<FixKind> k) {
        return ui::collide::languages_note(english, a, b, k).front();
    };
    EXPECT_EQ(note(true, "f", "i", FixKind::Ligature),
              "The ligature f_i is excluded in Turkish, Azeri, Crimean Tatar, Kazakh and Tatar.");
    EXPECT_EQ(note(false, "f", "i.sc", FixKind::Ligature),
              "La ligature f_i.sc est exclue en turc, azéri, tatar de Crimée, kazakh et tatar.");
    EXPECT_EQ(note(true, "f", "l", FixKind::Ligature), "The ligature f_l applies in every language.");
    EXPECT_EQ(note(true, "f", "i", FixKind::Alternate), "The alternate f.short before i applies in every language.");
    EXPECT_EQ(note(true, "f", "i", std::nullopt), "No answer for this pair.");
}

TEST(CollideViewTexts, FiltersKeepTheResultOrder) {
    const std::vector<ScanPair> pairs = {collide_view_pair("T", "o", 40), collide_view_pair("V", "a", 30), collide_view_pair("T", "a", 20)};
    // The answer for "x y" belongs to no pair in the list, and it must not show up under any
    // filter.
    const auto answered = ui::collide::answered_set({{"T", "a", FixKind::Ligature}, {"x", "y", FixKind::Alternate}});
    // The filters return positions in the result and not copies of pairs, so the order of the scan
    // carries over.
    EXPECT_EQ(ui::collide::visible_indices(answered, pairs, CollideFilter::All), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(ui::collide::visible_indices(answered, pairs, CollideFilter::Unsettled), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(ui::collide::visible_indices(answered, pairs, CollideFilter::Settled), (std::vector<std::size_t>{2}));
    EXPECT_TRUE(ui::collide::visible_indices({}, pairs, CollideFilter::Settled).empty());
}

// Works on the fixture font with no scripted scanner and no fake time, so a scan takes as long as
// it takes and tests wait for it with settle.
class CollideView : public ::testing::Test {
protected:
    void SetUp() override {
        made = env.make();
        app().doc().font = test::collide_fixture();
        // The master has to be one of the new font's, as the document still names the one it was
        // made with.
        app().doc().master_id = app().doc().font.masters.front().id;
        app().touch();
        // The whole font as text, so that a later comparison also catches a leftover glyph, fix or
        // changed order.
        original = *project::to_json(app().doc().font);
    }
    // Members are destroyed in reverse order, which would end the UI before the application.
    // Resetting it here lets the application go while the UI still exists.
    void TearDown() override { made.app.reset(); }

    app::App& app() { return *made.app; }
    ui::collide::CollideState& state() { return app().collide; }

    // Frames of the view until its scan has answered.
    void settle() {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // The first frame is what starts the scan, so the task can only be tested after it.
        do {
            ui.frame([&] { ui::collide::view(app(), app().collide); });
            // Gives the scan thread time to work instead of drawing frames without a pause.
            if (state().task) std::this_thread::sleep_for(2ms);
        } while (state().task && std::chrono::steady_clock::now() < deadline);
        ASSERT_FALSE(state().task) << "the scan never answered";
        // One more frame, so that the elements a test looks up were all drawn with the answer in
        // place.
        ui.frame([&] { ui::collide::view(app(), app().collide); });
    }
    // Looks at the last frame only: after a change of state a test has to draw again before
    // asking.
    bool shows(ui::common::Role role, std::string_view label) const { return ui.element(role, label) != nullptr; }
    bool shows_label(std::string_view label) const { return shows(ui::common::Role::Label, label); }
    const ui::common::Element* button(std::string_view label) const {
        return ui.element(ui::common::Role::Button, label);
    }
    void click(std::string_view label) {
        const ui::common::Element* b = button(label);
        ASSERT_TRUE(b) << label << "\n" << ui::common::dump(ui::common::registry().last_frame());
        // The view is drawn again while the click is played. The button's centre is computed
        // first, from the frame in which it was found.
        ui.click(test::HeadlessUi::centre(*b), [&] { ui::collide::view(app(), app().collide); });
    }

    test::HeadlessEnv env;
    test::HeadlessEnv::Made made;
    test::HeadlessUi ui;
    std::string original;
};

TEST_F(CollideView, ListsThePairFootsTheCountsAndFilters) {
    // ImGui takes the display size when a frame begins, so it is set before the first one.
    ImGui::GetIO().DisplaySize = ImVec2(1100.f, 600.f);
    settle();
    ASSERT_TRUE(state().result);
    ASSERT_EQ(state().result->pairs.size(), 1u);
    EXPECT_EQ(state().selected, (std::pair<std::string, std::string>{"T", "o"})) << "the first pair is selected";
    EXPECT_TRUE(shows(ui::common::Role::ListRow, "Pair T o"));
    // The column headers, then the cells of the one row, then the footer. The pair "T o" overlaps
    // by 40 with a kern of -40, while "A V" with its +50 is counted only as cleared.
    for (const char* text : {"Pair", "Overlap", "Kern", "Contact", "State", "Answer", "40 u", "-40",
                             "within the x-height", "to do", "1 to do", "0 settled",
                             "1 pair(s) clear thanks to kerning : A·V (+50)"})
        EXPECT_TRUE(shows_label(text)) << text << "\n" << ui::common::dump(ui::common::registry().last_frame());
    EXPECT_TRUE(button("Ligature"));
    EXPECT_TRUE(button("T.short"));

    // Settled with no answer: the header over an empty list, and the footer's counts.
    state().filter = CollideFilter::Settled;
    ui.frame([&] { ui::collide::view(app(), app().collide); });
    EXPECT_TRUE(shows_label("Answer"));
    EXPECT_FALSE(shows(ui::common::Role::ListRow, "Pair T o"));
    EXPECT_TRUE(shows_label("1 to do"));
    EXPECT_EQ(state().selected, (std::pair<std::string, std::string>{"T", "o"})) << "still the first pair";
    state().filter = CollideFilter::Unsettled;
    ui.frame([&] { ui::collide::view(app(), app().collide); });
    EXPECT_TRUE(shows(ui::common::Role::ListRow, "Pair T o"));

    // A stale selection gives way to the first pair.
    state().selected = std::pair<std::string, std::string>{"gone", "pair"};
    ui.frame([&] { ui::collide::view(app(), app().collide); });
    EXPECT_EQ(state().selected, (std::pair<std::string, std::string>{"T", "o"}));

    // French.
    app().english = false;
    ui.frame([&] { ui::collide::view(app(), app().collide); });
    // Can be set back before the checks, because they read the labels recorded in the frame just
    // drawn.
    app().english = true;
    for (const char* text : {"Paire", "Chevauchement", "Crénage", "État", "Réponse", "dans la hauteur d'x", "à traiter",
                             "1 à traiter", "0 réglées", "1 paire(s) passent grâce au crénage : A·V (+50)"})
        EXPECT_TRUE(shows_label(text)) << text;
}

TEST_F(CollideView, AnsweringAndWithdrawingTakeOneStepEachAndComeBackToTheOriginal) {
    ImGui::GetIO().DisplaySize = ImVec2(1100.f, 600.f);
    settle();
    const std::size_t steps = app().doc().undo.size();
    const std::uint64_t shown = state().shown_revision;

    click("T.short");
    model::Font& font = app().doc().font;
    ASSERT_TRUE(font.glyph("T.short"));
    EXPECT_NE(quillery::collide::feature_code(font).find("T.short"), std::string::npos);
    EXPECT_EQ(app().doc().undo.size(), steps + 1);
    // The answer changes the font and so the revision. As it does not change what the scan found,
    // the shown revision moves along with it, and the next frame sees a current result.
    EXPECT_NE(state().shown_revision, shown);
    EXPECT_FALSE(state().task) << "an answer over a current result starts no scan";
    // This frame calls the task again, which would start a scan here if the key no longer matched.
    ui.frame([&] { ui::collide::view(app(), app().collide); });
    EXPECT_FALSE(state().task);
    EXPECT_TRUE(shows_label("alternate · to draw"));
    EXPECT_TRUE(shows_label("0 to do"));
    EXPECT_TRUE(shows_label("1 settled"));

    // The active button withdraws the answer; the pair stays selected.
    click("T.short");
    EXPECT_FALSE(app().doc().font.glyph("T.short"));
    EXPECT_TRUE(quillery::collide::feature_code(app().doc().font).empty());
    EXPECT_EQ(app().doc().undo.size(), steps + 2);
    // The glyph made for the answer and the answer itself are both gone, and nothing else in the
    // font has moved.
    EXPECT_EQ(*project::to_json(app().doc().font), original);
    EXPECT_EQ(state().selected, (std::pair<std::string, std::string>{"T", "o"}));
    ui.frame([&] { ui::collide::view(app(), app().collide); });
    EXPECT_TRUE(shows_label("to do"));

    // Withdrawing what is not there changes nothing and leaves the history alone.
    ui::collide::apply_fix(app(), app().collide, "T", "o", std::nullopt);
    EXPECT_EQ(app().doc().undo.size(), steps + 2);

    // Undo twice: the answer comes back, then goes again.
    app().undo_and_refresh();
    EXPECT_TRUE(app().doc().font.glyph("T.short"));
    app().undo_and_refresh();
    EXPECT_EQ(*project::to_json(app().doc().font), original);
}

TEST_F(CollideView, AnsweringWhileAScanRunsStartsANewOne) {
    // Called directly and only once, so no later frame can take the answer, and the task stays set
    // however fast the scan is.
    ui::collide::scan_task(app(), app().collide);
    ASSERT_TRUE(state().task);
    const std::uint64_t shown = state().shown_revision;
    // While a scan runs, its result belongs to the font before the answer. The shown revision is
    // therefore not moved along, unlike with a finished result, and the next frame finds a
    // different key and scans again.
    ui::collide::apply_fix(app(), app().collide, "T", "o", FixKind::Ligature);
    EXPECT_EQ(state().shown_revision, shown) << "the shown result is left behind";
    EXPECT_NE(app().revision, shown);
    settle();
    EXPECT_EQ(state().shown_revision, app().revision);
}

TEST_F(CollideView, OpeningAPairFillsTheEditorLine) {
    struct Case {
        std::optional<FixKind> answer;
        std::vector<std::string> line;
    };
    // The cases follow one another on one font. The first withdraws an answer that does not exist
    // and changes nothing; the third replaces the alternate by a ligature without a withdrawal in
    // between. An alternate stands in the place of its letter, with the plain letter at the end to
    // compare, while a ligature follows its two letters.
    for (const Case& c : {Case{std::nullopt, {"T", "o"}}, Case{FixKind::Alternate, {"T.short", "o", "T"}},
                          Case{FixKind::Ligature, {"T", "o", "T_o"}}}) {
        ui::collide::apply_fix(app(), app().collide, "T", "o", c.answer);
        // Set back each time, so that finding the editor open proves that this call switched to
        // it.
        app().doc().view = app::View::Collisions;
        ui::collide::open_pair(app(), "T", "o");
        EXPECT_EQ(app().doc().edit_view.edit_line, c.line);
        EXPECT_EQ(app().doc().view, app::View::Edit);
    }
    // A ligature answer whose glyph was deleted opens the two letters.
    app().doc().font.remove_glyphs({"T_o"});
    ui::collide::open_pair(app(), "T", "o");
    EXPECT_EQ(app().doc().edit_view.edit_line, (std::vector<std::string>{"T", "o"}));
    // Withdrawing drops the fix glyph from the editor's line.
    ui::collide::apply_fix(app(), app().collide, "T", "o", FixKind::Alternate);
    ui::collide::open_pair(app(), "T", "o");
    // The line is "T.short", "o", "T", and 2 points at the last "T". Removing the first entry
    // shifts the rest down by one, so the index has to become 1 to stay on the same letter.
    app().doc().edit_view.current = 2;
    ui::collide::apply_fix(app(), app().collide, "T", "o", std::nullopt);
    EXPECT_EQ(app().doc().edit_view.edit_line, (std::vector<std::string>{"o", "T"}));
    EXPECT_EQ(app().doc().edit_view.current, 1u);
    // Nothing of the pair exists: the editor and the view stay.
    app().doc().view = app::View::Collisions;
    ui::collide::open_pair(app(), "x", "y");
    EXPECT_EQ(app().doc().view, app::View::Collisions);
    EXPECT_EQ(app().doc().edit_view.edit_line, (std::vector<std::string>{"o", "T"}));
}

TEST_F(CollideView, SectionsAndTheStateDump) {
    settle();
    // Draws one section alone, in the language asked for, and returns the labels of that frame.
    // They are copied because the next frame replaces the elements. The language goes back to
    // English each time, so a call leaves nothing behind for the next.
    const auto section = [&](bool english, auto&& draw) {
        app().english = english;
        ui.frame([&] { draw(); });
        app().english = true;
        std::vector<std::string> labels;
        for (const auto& e : ui::common::registry().last_frame()) labels.push_back(e.label);
        return labels;
    };
    // Compares whole labels. The generated code is searched for a part of a label instead, as its
    // text holds more than the glyph name.
    const auto has = [](const std::vector<std::string>& labels, std::string_view text) {
        return std::ranges::find(labels, text) != labels.end();
    };
    EXPECT_TRUE(has(section(true, [&] { ui::collide::features_section(app()); }), "Nothing yet: pick an answer for a pair."));
    EXPECT_TRUE(has(section(false, [&] { ui::collide::log_section(app(), app().collide); }), "Aucune pour l'instant."));
    EXPECT_TRUE(has(section(true, [&] { ui::collide::pair_section(app(), app().collide); }), "T · o"));
    EXPECT_TRUE(has(section(true, [&] { ui::collide::pair_section(app(), app().collide); }), "Open in edit"));

    ui::collide::apply_fix(app(), app().collide, "T", "o", FixKind::Alternate);
    const auto features = section(true, [&] { ui::collide::features_section(app()); });
    EXPECT_TRUE(std::ranges::any_of(features, [](const std::string& l) { return l.find("sub T' o by T.short") != std::string::npos || l.find("T.short") != std::string::npos; }));
    // The log lists the answers given and also the pairs that kerning alone keeps apart.
    const auto log = section(true, [&] { ui::collide::log_section(app(), app().collide); });
    EXPECT_TRUE(has(log, "Answers"));
    EXPECT_TRUE(has(log, "A·V (+50)"));
    EXPECT_TRUE(has(section(false, [&] { ui::collide::languages_section(app(), app().collide); }), "T · o"));

    // Only the sections are drawn after this, not the whole view, so nothing puts the first pair
    // back in place of the stale one, and each section has to cope with a pair that is not in the
    // result.
    state().selected = std::pair<std::string, std::string>{"gone", "pair"};
    EXPECT_TRUE(has(section(true, [&] { ui::collide::pair_section(app(), app().collide); }), "No collision."));
    EXPECT_TRUE(has(section(false, [&] { ui::collide::languages_section(app(), app().collide); }), "Aucune collision."));

    app().doc().view = app::View::Collisions;
    // The dump keeps its French wording although the interface is in English at this point.
    const std::string dump = app::state_dump(app());
    EXPECT_NE(dump.find("balayage m01 : "), std::string::npos) << dump;
    EXPECT_NE(dump.find("1 collisions, 1 sauvées par le crénage ; réponses [\"T·o Alternate\"]"), std::string::npos)
        << dump;
    // Without kerning the overlap is 0. The kern of -40 pulls the letters together and makes the
    // 40 units.
    EXPECT_NE(dump.find("  T·o 40 u (sans crénage 0, crénage -40) y "), std::string::npos) << dump;
    // The scan's lines belong to the dump of the Collisions view alone; the result itself is still
    // there.
    app().doc().view = app::View::Font;
    EXPECT_EQ(app::state_dump(app()).find("balayage"), std::string::npos);
}

}  // namespace
}  // namespace quillery
