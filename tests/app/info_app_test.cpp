// The font-info window's work on the application: vertical metrics across the open styles of
// a family, the kerning panels' background tasks with cancel and stale results, and the
// buttons whose undo step is kept only when they change the font.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/app/automation_hooks.h"
#include "app/ui/info/host.h"
#include "app/app_test_util.h"
#include "core/demo/demo.h"
#include "core/kern/kern.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

using Mode = ui::info::KernPanelMode;

model::Font tall_font(const std::string& family, const std::string& master, double top) {
    model::Font f;
    f.info.family = family;
    f.masters[0].name = master;
    auto h = model::Glyph::make("h", 'h');
    model::Layer l = test::square_layer();
    l.contours[0].nodes[1].y = top;
    l.contours[0].nodes[2].y = top;
    h.layers.emplace(f.masters[0].id, l);
    f.add_glyph(std::move(h));
    f.reindex();
    return f;
}

TEST(InfoApp, VerticalMetricsAcrossTheFamily) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.install_font(tall_font("Fam", "Regular", 873), std::nullopt);
    app.add_document(tall_font("Other", "X", 2000), std::nullopt);
    app.add_document(tall_font("Fam", "Italic", 951), std::nullopt);
    app.switch_document(0);
    ASSERT_EQ(app.doc().font.info.family, "Fam");

    auto r = ui::info::measure_vertical_metrics(app);
    EXPECT_EQ(r.others, (std::vector<std::string>{"Italic"})) << "a document of another family is ignored";
    EXPECT_EQ(r.recommended, (vmetrics::Recommended{960, 0, 290}));
    const auto revision = app.revision;
    EXPECT_EQ(ui::info::measure_vertical_metrics(app), r);
    EXPECT_EQ(app.info.vmetrics_cache->revision, revision);
    app.info.target_line_height = 1.5;
    EXPECT_EQ(ui::info::measure_vertical_metrics(app).recommended.line_gap, 540) << "a new target measures again";

    const std::size_t undo_before = app.doc().undo.size();
    EXPECT_EQ(ui::info::set_line_values(app, 960, 0, 540), 2u);
    EXPECT_EQ(app.doc().undo.size(), undo_before + 1);
    EXPECT_EQ(app.doc().font.masters[0].ascender, 960);
    EXPECT_EQ(app.documents[2].font.masters[0].line_gap, 540);
    EXPECT_TRUE(app.documents[2].modified);
    EXPECT_EQ(app.documents[2].undo.back().label, "Vertical metrics");
    EXPECT_EQ(app.documents[1].font.masters[0].ascender, 800) << "another family is left alone";
    EXPECT_TRUE(ui::info::measure_vertical_metrics(app).applied());
    EXPECT_EQ(ui::info::set_line_values(app, 960, 0, 540), 0u) << "nothing differs: no step";
    EXPECT_EQ(app.doc().undo.size(), undo_before + 1);
}

// Runs the open panel's frames until its task is over.
void settle(app::App& app) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        ui::info::kern_panel_step(app, app.info);
        if (!app.info.info_task) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < give_up);
    FAIL() << "the kerning task never ended";
}

TEST(InfoApp, KerningPanelsTasksCancelAndStaleApply) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.install_font(demo::font(), std::nullopt);
    app.english = true;

    // A panel's step starts its task and reads it at once: on a font this small the task can
    // be over by then (a loaded machine may pause the frame between the two). Start it again
    // until a step leaves it running, so that there is a task to cancel.
    auto start_running = [&](Mode mode) {
        for (int attempt = 0; attempt < 100 && !app.info.info_task; ++attempt) {
            app.info.kern_plan.reset();
            app.info.kern_panel_mode = mode;
            app.info.kern_panel_restart = true;
            ui::info::kern_panel_step(app, app.info);
        }
    };

    // Opening the proposal computes at once; switching to the compression cancels it.
    start_running(Mode::Groups);
    ASSERT_TRUE(app.info.info_task);
    EXPECT_EQ(app.info.info_task->kind, Mode::Groups);
    auto first = app.info.info_task->tache.progress;
    app.info.kern_panel_mode = Mode::Compression;
    app.info.kern_panel_restart = true;
    ui::info::kern_panel_step(app, app.info);
    EXPECT_TRUE(first->cancelled());
    // On a font this small the plan can be ready within the step that started it.
    ASSERT_TRUE(app.info.info_task || app.info.kern_plan);
    if (app.info.info_task) { EXPECT_EQ(app.info.info_task->kind, Mode::Compression); }
    settle(app);
    ASSERT_TRUE(app.info.kern_plan);
    EXPECT_FALSE(app.info.kern_panel_restart);

    // With a plan held, a closed slot does not start again.
    ui::info::kern_panel_step(app, app.info);
    EXPECT_FALSE(app.info.info_task);

    // A plan computed before an edit is refused; the font and histories stay.
    app.checkpoint();
    app.touch();
    const auto undo = app.doc().undo.size();
    const auto kerning = app.doc().font.masters[0].kerning;
    EXPECT_FALSE(ui::info::apply_kern_plan(app, app.info));
    EXPECT_EQ(app.status, "the font changed since the computation: run it again");
    EXPECT_EQ(app.doc().undo.size(), undo);
    EXPECT_EQ(app.doc().font.masters[0].kerning, kerning);

    // The proposal, computed on the font as it is, applies; a second master refuses it.
    app.info.kern_panel_mode = Mode::Groups;
    app.info.kern_panel_restart = true;
    settle(app);
    const std::string current = app.doc().master_id;
    app.doc().master_id = app.doc().font.add_master("Other", current);
    EXPECT_FALSE(ui::info::apply_kern_proposals(app, app.info));
    app.doc().master_id = current;
    if (!app.info.kern_proposals.empty()) {
        EXPECT_TRUE(ui::info::apply_kern_proposals(app, app.info));
        EXPECT_TRUE(app.info.kern_panel_restart) << "a new proposal follows the change";
        EXPECT_TRUE(app.status.find("kerning group(s)") != std::string::npos) << app.status;
    }

    // Cancelling the first compression of a font closes the panel; a failed or cancelled
    // proposal keeps its mode.
    start_running(Mode::Compression);
    ASSERT_TRUE(app.info.info_task);
    app.info.info_task->tache.cancel();
    settle(app);
    EXPECT_EQ(app.info.kern_panel_mode, Mode::None);
    EXPECT_FALSE(app.info.kern_plan);
}

TEST(InfoApp, ButtonsThatChangeNothingLeaveNoStep) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.install_font(tall_font("Fam", "Regular", 700), std::nullopt);
    app.english = true;
    model::Font& font = app.doc().font;
    const std::string m = app.doc().master_id;
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 400, 900, {}});
    // A redo entry that a step without change must not wipe.
    app.checkpoint();
    app.doc().font.info.designer = "x";
    app.touch();
    ASSERT_TRUE(app.undo_step());
    ASSERT_EQ(app.doc().redo.size(), 1u);

    ui::info::clean_up_kerning(app, app.info);
    EXPECT_EQ(app.status, "0 pair(s) removed : 0 zero, 0 missing, 0 redundant, 0 below threshold");
    EXPECT_EQ(app.doc().undo.size(), 0u);
    EXPECT_EQ(app.doc().redo.size(), 1u);

    app.doc().font.set_kern(m, "h", "missing", -10);
    ui::info::clean_up_kerning(app, app.info);
    EXPECT_EQ(app.status, "1 pair(s) removed : 0 zero, 1 missing, 0 redundant, 0 below threshold");
    EXPECT_EQ(app.doc().undo.size(), 1u);

    ui::info::one_instance_per_master(app);
    EXPECT_EQ(app.doc().font.instances.size(), 1u);
    const auto undo = app.doc().undo.size();
    ui::info::one_instance_per_master(app);
    EXPECT_EQ(app.doc().undo.size(), undo) << "a second click adds nothing and leaves no step";

    const model::Font before = app.doc().font;
    app.doc().redo.clear();
    app.checkpoint();  // a step to redo later must survive the failed import
    app.touch();
    ASSERT_TRUE(app.undo_step());
    const auto redo = app.doc().redo.size();
    EXPECT_FALSE(ui::info::import_ufo_master(app, (env.dir / "no.ufo").string()));
    EXPECT_EQ(app.doc().redo.size(), redo);
    EXPECT_EQ(app.doc().font.masters, before.masters);
    EXPECT_FALSE(made.dialogs->errors.empty());
}

TEST(InfoApp, ScenarioLines) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.install_font(demo::font(), std::nullopt);
    app::scenario_step(app, "kerning groups 0.3");
    EXPECT_TRUE(app.info.show_info);
    EXPECT_EQ(app.info.info_tab, ui::info::InfoTab::Kerning);
    EXPECT_EQ(app.info.kern_panel_mode, Mode::Groups);
    EXPECT_DOUBLE_EQ(app.info.kern_similarity, 0.3);
    app::scenario_step(app, "kerning compress -4");
    EXPECT_EQ(app.info.kern_panel_mode, Mode::Compression);
    EXPECT_EQ(app.info.kern_tolerance, 0);
    app::scenario_step(app, "kerning groups 7");
    EXPECT_EQ(app.info.kern_similarity, 1);
    app::scenario_step(app, "palette");
    EXPECT_EQ(app.info.info_tab, ui::info::InfoTab::Colours);
    app::scenario_step(app, "vmetrics info");
    EXPECT_EQ(app.info.info_tab, ui::info::InfoTab::MastersAndAxes);
    app::scenario_step(app, "vmetrics apply 1.3");
    EXPECT_EQ(app.info.target_line_height, 1.3);
    EXPECT_TRUE(ui::info::measure_vertical_metrics(app).applied());
    ui::info::cancel_task(app.info);
}

}  // namespace
}  // namespace quillery
