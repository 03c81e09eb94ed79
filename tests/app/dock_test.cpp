// The right dock's layout rules, the history list's rows and texts, the command console's
// runner and the intermediate layers, on a headless application.
#include <gtest/gtest.h>

#include "app/app/automation_hooks.h"
#include "app/app/dock.h"
#include "app_test_util.h"
#include "app/ui/side/side.h"
#include "core/align/align.h"
#include "core/batch/batch.h"
#include "core/demo/demo.h"
#include "core/edit/edit.h"
#include "core/open/open.h"
#include "core/interp/interp.h"
#include "core/model/glyph.h"
#include "core/project/project.h"

namespace quillery {
namespace {

using app::View;
using test::HeadlessEnv;

std::string project_text(const model::Font& font) {
    auto text = project::to_json(font);
    EXPECT_TRUE(text) << text.error();
    return text ? *text : std::string();
}

std::vector<std::string> labels_of(const std::vector<app::UndoEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.label);
    return out;
}

TEST(Dock, DefaultHeightsFollowTheViewAndStayWithinRange) {
    struct Case {
        View view;
        float h;
        float lower_default, lower_min, lower_max;
    };
    const Case cases[] = {
        {View::Font, 1000.f, 440.f, 90.f, 880.f},     // U = 560
        {View::Preview, 1000.f, 300.f, 90.f, 880.f},  // U = 700
        {View::Cross, 1000.f, 300.f, 90.f, 880.f},
        {View::Edit, 1000.f, 440.f, 90.f, 880.f},
        {View::Font, 300.f, 90.f, 90.f, 180.f},       // H − U = 80, raised to 90
        {View::Preview, 300.f, 90.f, 90.f, 180.f},    // U = 210: H − U = 90
        {View::Font, 150.f, 90.f, 90.f, 90.f},        // too short to resize
    };
    for (const Case& c : cases) {
        const ui::dock::Heights got = app::dock_heights(c.view, c.h);
        SCOPED_TRACE(testing::Message() << app::view_name(c.view) << " H=" << c.h);
        EXPECT_FLOAT_EQ(got.lower_default, c.lower_default);
        EXPECT_FLOAT_EQ(got.lower_min, c.lower_min);
        EXPECT_FLOAT_EQ(got.lower_max, c.lower_max);
    }
}

TEST(Dock, TabsPerViewAndClamping) {
    // Every view has a slot of its own; slot 7 stays unused.
    std::set<std::size_t> slots;
    for (int v = 0; v < app::view_count; ++v) slots.insert(app::dock_slot(static_cast<View>(v)));
    EXPECT_EQ(slots.size(), static_cast<std::size_t>(app::view_count));
    EXPECT_FALSE(slots.contains(7));
    EXPECT_EQ(app::dock_slot(View::Board), 8u);

    EXPECT_EQ(ui::dock::clamp_tab(5, 2), 1u);
    EXPECT_EQ(ui::dock::clamp_tab(1, 2), 1u);
    EXPECT_EQ(ui::dock::clamp_tab(0, 1), 0u);
    EXPECT_EQ(ui::dock::clamp_tab(UINT64_MAX, 3), 2u);

    const auto edit = app::dock_tabs(true, View::Edit, false);
    EXPECT_EQ(edit.upper, (std::vector<std::string>{"Properties", "Glyph", "Masters"}));
    EXPECT_EQ(edit.lower, (std::vector<std::string>{"Layers", "History"}));
    const auto liquid = app::dock_tabs(false, View::Edit, true);
    EXPECT_EQ(liquid.upper, (std::vector<std::string>{"Résultat", "Glyphes", "Masters"}));
    EXPECT_EQ(liquid.slot, edit.slot);
    EXPECT_EQ(app::dock_tabs(false, View::Preview, false).lower, (std::vector<std::string>{"Compilation"}));
}

TEST(Dock, TheDockLineSetsTheCurrentViewsTabs) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.doc().view = View::Edit;
    app::scenario_step(app, "dock bottom 1");
    app::scenario_step(app, "dock 2");
    EXPECT_EQ(app.dock.bottom_tab[1], 1u);
    EXPECT_EQ(app.dock.top_tab[1], 2u);
    app::scenario_step(app, "dock bottom x");
    app::scenario_step(app, "dock");
    EXPECT_EQ(app.dock.bottom_tab[1], 0u);
    EXPECT_EQ(app.dock.top_tab[1], 0u);
    // Another view's choice is its own.
    app.doc().view = View::Font;
    app::scenario_step(app, "dock 1");
    EXPECT_EQ(app.dock.top_tab[0], 1u);
    EXPECT_EQ(app.dock.top_tab[1], 0u);
}

TEST(HistoryList, AgesInBothLanguages) {
    struct Case {
        std::uint64_t s;
        const char* en;
        const char* fr;
    };
    const Case cases[] = {
        {0, "just now", "à l’instant"},
        {4, "just now", "à l’instant"},
        {5, "5\u00a0s", "5\u00a0s"},
        {59, "59\u00a0s", "59\u00a0s"},
        {60, "1\u00a0min", "1\u00a0min"},
        {3599, "59\u00a0min", "59\u00a0min"},
        {3600, "1\u00a0h\u00a000", "1\u00a0h\u00a000"},
        {7380, "2\u00a0h\u00a003", "2\u00a0h\u00a003"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::side::relative_time(true, c.s), c.en) << c.s;
        EXPECT_EQ(ui::side::relative_time(false, c.s), c.fr) << c.s;
    }
}

TEST(HistoryList, CountNounsAndFoldTitles) {
    struct Case {
        std::size_t undo, redo;
        const char* en;
        const char* fr;
    };
    const Case cases[] = {
        {0, 0, "0\u00a0undoable changes · 0\u00a0redoable", "0\u00a0modification annulable · 0\u00a0rétablissable"},
        {1, 2, "1\u00a0undoable change · 2\u00a0redoable", "1\u00a0modification annulable · 2\u00a0rétablissables"},
        {2, 1, "2\u00a0undoable changes · 1\u00a0redoable", "2\u00a0modifications annulables · 1\u00a0rétablissable"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::side::history_count_line(true, c.undo, c.redo), c.en);
        EXPECT_EQ(ui::side::history_count_line(false, c.undo, c.redo), c.fr);
    }
    EXPECT_EQ(ui::side::older_states_title(true, 1), "1\u00a0older state");
    EXPECT_EQ(ui::side::older_states_title(true, 2), "2\u00a0older states");
    EXPECT_EQ(ui::side::older_states_title(false, 1), "1\u00a0état plus ancien");
    EXPECT_EQ(ui::side::older_states_title(false, 2), "2\u00a0états plus anciens");
}

TEST(HistoryList, RowsRunFromTheFarthestRedoToTheOpening) {
    // Three edits, two of them undone afterwards: the redo list holds the last edit first.
    const std::vector<std::string> undo = {"one", "two", "three"};
    const std::vector<std::string> redo = {"five", "four"};
    for (bool english : {true, false}) {
        const auto rows = ui::side::history_targets(english, undo, {"a", "b", "c"}, redo, {"e", "d"});
        ASSERT_EQ(rows.size(), 6u);
        const std::size_t targets[] = {5, 4, 3, 2, 1, 0};
        const char* labels[] = {"five", "four", "three", "two", "one", english ? "Opened" : "Ouverture"};
        const char* ages[] = {"e", "d", "c", "b", "a", ""};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].target, targets[i]);
            EXPECT_EQ(rows[i].label, labels[i]);
            EXPECT_EQ(rows[i].age, ages[i]);
            EXPECT_EQ(rows[i].redo, i < 2);
        }
    }
    const auto empty = ui::side::history_targets(false, {}, {}, {}, {});
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].label, "Ouverture");
    EXPECT_EQ(empty[0].target, 0u);
}

// Five console lines that each change the demonstration font, then two undone.
struct HistoryFixture {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;
    HistoryFixture() {
        app.install_font(demo::font(), std::nullopt);
        for (const char* line : {"round 40", "fit 57", "transform slant 8", "transform rotate 5", "transform scale 1.1"})
            app::run_console(app, line);
    }
};

TEST(HistoryList, ARowsTargetIsTheStateItReturnsTo) {
    HistoryFixture f;
    app::App& app = f.app;
    ASSERT_EQ(app.doc().undo.size(), 5u) << app.console.log.back().text;
    const std::string after_fit = [&] {
        app.go_to_history(2);
        return project_text(app.doc().font);
    }();
    app.go_to_history(3);
    EXPECT_EQ(app.doc().undo.size(), 3u);
    EXPECT_EQ(app.doc().redo.size(), 2u);
    // The row with target 1 undoes twice; the farthest redo row comes back to the end.
    app.go_to_history(1);
    EXPECT_EQ(app.doc().undo.size(), 1u);
    EXPECT_EQ(app.doc().redo.size(), 4u);
    app.go_to_history(2);
    EXPECT_EQ(project_text(app.doc().font), after_fit);
    app.go_to_history(5);
    EXPECT_EQ(labels_of(app.doc().undo),
              (std::vector<std::string>{"round 40", "fit 57", "transform slant 8", "transform rotate 5", "transform scale 1.1"}));
    EXPECT_TRUE(app.doc().redo.empty());
}

TEST(Console, HelpIsTheExactWordAfterTrimming) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    const std::size_t lines = batch::help_lines(true).size();
    app::run_console(app, "   help \t");
    ASSERT_EQ(app.console.log.size(), 1 + lines);
    EXPECT_EQ(app.console.log[0].text, "> help");
    EXPECT_EQ(app.console.log[1].text, batch::help_lines(true)[0]);
    EXPECT_FALSE(app.console.log[lines].error);
    app::run_console(app, "aide");
    app::run_console(app, "?");
    EXPECT_EQ(app.console.log.size(), 3 * (1 + lines));
    app::run_console(app, "Help");
    EXPECT_EQ(app.console.log[3 * (1 + lines)].text, "> Help");
    EXPECT_TRUE(app.console.log[3 * (1 + lines) + 1].error);
    EXPECT_EQ(app.console.log[3 * (1 + lines) + 1].text, "! unknown command: Help");
    app::run_console(app, "   ");
    EXPECT_EQ(app.console.log.size(), 3 * (1 + lines) + 2);
}

// A word the batch language lacks but the command table has runs the table's command, with
// its undo label and status message; the console's own word is not fired again from it.
TEST(Console, AWordOfTheCommandTableRunsThatCommand) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.install_font(demo::font(), std::nullopt);
    const std::optional<std::size_t> h = app.doc().font.glyph_index("H");
    ASSERT_TRUE(h.has_value());
    const std::size_t a = *h;
    app.doc().fontview_state.grid_selection = {a};
    const std::string master = app.doc().master_id;
    ASSERT_FALSE(app.doc().font.glyphs[a].layers.at(master).contours.empty());
    app::run_console(app, "background");
    EXPECT_EQ(app.doc().font.glyphs[a].layers.at(master).background, app.doc().font.glyphs[a].layers.at(master).contours);
    ASSERT_EQ(app.doc().undo.size(), 1u) << app.console.log.back().text;
    EXPECT_NE(app.doc().undo.back().label, "background") << "the table's step label, not the typed line";
    EXPECT_FALSE(app.console.log.back().error);
    EXPECT_EQ(app.console.log.back().text, app.status);
    // "background clear" hands the table command its argument.
    app::run_console(app, "background clear");
    EXPECT_TRUE(app.doc().font.glyphs[a].layers.at(master).background.empty());
    EXPECT_EQ(app.doc().undo.size(), 2u);
    // "cmd" names the console itself: the batch language answers it as a word it lacks.
    app::run_console(app, "cmd round 40");
    EXPECT_TRUE(app.console.log.back().error);
    EXPECT_EQ(app.doc().undo.size(), 2u);
}

TEST(Console, AFailedOrIdleLineLeavesFontAndBothHistoriesAlone) {
    HistoryFixture f;
    app::App& app = f.app;
    app.go_to_history(3);  // two states to redo
    const std::string text = project_text(app.doc().font);
    const auto undo = labels_of(app.doc().undo);
    const auto redo = labels_of(app.doc().redo);
    const std::uint64_t revision = app.revision;
    // Unknown words, bad numbers, a master that does not exist, and lines that change nothing.
    for (const char* line : {"Fit", "fit 5000", "round -1", "master Nope", "select nothing-here", "round 40",
                             "select all", "# a comment"}) {
        app::run_console(app, line);
        EXPECT_EQ(project_text(app.doc().font), text) << line;
        EXPECT_EQ(labels_of(app.doc().undo), undo) << line;
        EXPECT_EQ(labels_of(app.doc().redo), redo) << line;
    }
    EXPECT_EQ(app.revision, revision);
    // French errors while the interface speaks French.
    app.english = false;
    app::run_console(app, "Fit");
    EXPECT_EQ(app.console.log.back().text, "! commande inconnue : Fit");
    EXPECT_TRUE(app.console.log.back().error);
}

TEST(Console, ALineThatChangesTheFontIsOneStep) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.install_font(demo::font(), std::nullopt);
    const std::string before = project_text(app.doc().font);
    app::run_console(app, "  overlap  ");
    app::run_console(app, "correct");
    app::run_console(app, "round 30");
    ASSERT_FALSE(app.doc().undo.empty());
    EXPECT_EQ(app.doc().undo.back().label, "round 30");
    app.go_to_history(0);
    EXPECT_EQ(project_text(app.doc().font), before);
    EXPECT_TRUE(app.console.log.front().text == "> overlap");
}

TEST(Console, TheLogKeepsTheNewest301AfterPassing400) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    for (int i = 0; i < 399; ++i) app.console.log.push_back({false, std::to_string(i)});
    app::run_console(app, "select all");  // echo and report: 401 entries
    ASSERT_EQ(app.console.log.size(), 301u);
    EXPECT_EQ(app.console.log.front().text, "100");
    EXPECT_TRUE(app.console.log.back().text.ends_with("glyph(s) targeted")) << app.console.log.back().text;
    // The help adds its lines without the trim.
    app.console.log.resize(400);
    app::run_console(app, "?");
    EXPECT_EQ(app.console.log.size(), 401 + batch::help_lines(true).size());
}

// The console's overlap, master by master, equals the core operation on every layer of a
// real font; undoing each line brings back the opened font.
TEST(Console, OverlapOnEveryMulishMasterEqualsTheCoreOperation) {
    const std::filesystem::path file = test::corpus_dir() / "mulish/Mulish.glyphs";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus absent";
    auto opened = open::open_font(file.string());
    ASSERT_TRUE(opened.has_value());
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.install_font(std::move(*opened), std::nullopt);
    const model::Font before = app.doc().font;
    ASSERT_GE(before.masters.size(), 2u);
    for (const model::Master& master : before.masters) {
        app::run_console(app, "master " + master.id);
        app::run_console(app, "overlap");
        ASSERT_FALSE(app.console.log.back().error) << app.console.log.back().text;
    }
    model::Font expected = before;
    std::size_t layers = 0;
    for (model::Glyph& glyph : expected.glyphs)
        for (const model::Master& master : expected.masters)
            if (auto it = glyph.layers.find(master.id); it != glyph.layers.end()) {
                edit::remove_overlap(it->second);
                ++layers;
            }
    align::resolve_all(expected);
    EXPECT_GT(layers, 500u);
    EXPECT_EQ(project_text(app.doc().font), project_text(expected));
    EXPECT_EQ(app.doc().undo.size(), before.masters.size());
    app.go_to_history(0);
    EXPECT_EQ(project_text(app.doc().font), project_text(before));
}

// A two-master font with a weight axis and a glyph "a" drawn in both masters.
model::Font weight_font() {
    model::Font font;
    font.axes.push_back(model::Axis{.tag = "wght", .name = "Weight", .min = 100, .default_ = 400, .max = 900});
    font.masters.front().location["wght"] = 400;
    model::Master bold;
    bold.id = "m02";
    bold.name = "Bold";
    bold.location["wght"] = 900;
    font.masters.push_back(bold);
    auto a = model::Glyph::make("a", 0x61);
    model::Layer light = test::square_layer();
    model::Layer heavy = test::square_layer();
    for (auto& n : heavy.contours[0].nodes) n.x *= 3;
    a.layers.emplace("m01", light);
    a.layers.emplace("m02", heavy);
    font.add_glyph(std::move(a));
    font.reindex();
    return font;
}

TEST(IntermediateLayers, OccupiedPositions) {
    model::Font font = weight_font();
    const model::Glyph& a = *font.glyph("a");
    EXPECT_TRUE(app::layer_position_occupied(font, a, {{"wght", 400}}));
    EXPECT_TRUE(app::layer_position_occupied(font, a, {{"wght", 900}}));
    EXPECT_FALSE(app::layer_position_occupied(font, a, {{"wght", 401}}));
    // A master whose location has another axis as well does not count.
    EXPECT_FALSE(app::layer_position_occupied(font, a, {{"wght", 400}, {"wdth", 100}}));
    font.glyphs[0].layers.emplace(model::brace_key({{"wght", 650}}), model::Layer{});
    EXPECT_TRUE(app::layer_position_occupied(font, font.glyphs[0], {{"wght", 650}}));
    // Missing axes take the axis default.
    EXPECT_EQ(app::new_layer_location(font.axes, {}), (model::Location{{"wght", 400}}));
    EXPECT_EQ(app::new_layer_location(font.axes, {{"wght", 650}, {"opsz", 3}}), (model::Location{{"wght", 650}}));
}

TEST(IntermediateLayers, AddAndDeleteAreStepsOfTheirOwn) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.install_font(weight_font(), std::nullopt);
    const std::string start = project_text(app.doc().font);
    const model::Location middle{{"wght", 650}};
    const std::string key = model::brace_key(middle);

    EXPECT_FALSE(app::add_intermediate_layer(app, 0, {{"wght", 900}}));  // a master sits there
    EXPECT_TRUE(app.doc().undo.empty());
    ASSERT_TRUE(app::add_intermediate_layer(app, 0, middle));
    EXPECT_EQ(app.doc().layer_override, key);
    const model::Layer& added = app.doc().font.glyphs[0].layers.at(key);
    const auto expected = interp::Interpolator::make(app.doc().font).layer(app.doc().font.glyphs[0], middle);
    ASSERT_TRUE(expected);
    EXPECT_EQ(added, *expected);
    EXPECT_DOUBLE_EQ(added.contours[0].nodes[2].x, 200.0);  // halfway between 100 and 300
    EXPECT_FALSE(app::add_intermediate_layer(app, 0, middle));     // now taken

    // An incompatible glyph falls back to the current master's drawing.
    app.doc().font.glyphs[0].layers.at("m02").contours.clear();
    const model::Location other{{"wght", 300}};
    ASSERT_TRUE(app::add_intermediate_layer(app, 0, other));
    EXPECT_EQ(app.doc().font.glyphs[0].layers.at(model::brace_key(other)), app.doc().font.glyphs[0].layers.at("m01"));

    ASSERT_TRUE(app::delete_intermediate_layer(app, 0, model::brace_key(other)));
    EXPECT_FALSE(app.doc().layer_override.has_value());
    EXPECT_TRUE(app.doc().font.glyphs[0].layers.contains(key));
    EXPECT_EQ(app.doc().undo.back().label, "Delete intermediate layer");
    app.go_to_history(0);
    EXPECT_EQ(project_text(app.doc().font), start);
}

}  // namespace
}  // namespace quillery
