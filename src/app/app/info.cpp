// The font-info window beside the application: the context it is handed, and its actions
// applied through the undo road. A field's change joins the step of its gesture (one step per
// focus or drag, pushed at its first change); a button's change is a step of its own.
#include <chrono>
#include <variant>

#include "app/app/app.h"
#include "app/app/info.h"
#include "app/app/inspector.h"
#include "app/app/panels.h"
#include "app/lang/lang.h"
#include "app/platform/platform.h"
#include "core/compile/compile.h"

namespace quillery::app {

namespace {

namespace info = ui::info;

void apply_edit(App& app, const info::Edit& e) {
    if (e.gesture) info_checkpoint(app, e.gesture, true);
    else app.checkpoint();
    const auto status = info::apply(app.doc().font, app.doc().master_id, app.info, e.change);
    if (e.gesture) ui::side::field_edited(app);
    else app.touch();
    if (status) app.status = *status;
}

void pick_ufo_master(App& app) {
    auto picked = app.services.dialogs->pick_folder(lang::tr("Importer un UFO comme master…", "Import a UFO as master…"));
    if (!picked) app.report_error(picked.error());
    else if (auto folder = *picked) import_ufo_master(app, *folder);
}

void build_and_check(App& app) {
    auto built = compile::compile(app.doc().font);
    if (built) app.info.last_build = info::size_text(built->size());
    else app.info.last_build = std::unexpected(built.error());
}

void run_road(App& app, info::Road road) {
    switch (road) {
        case info::Road::ImportUfoMaster: pick_ufo_master(app); break;
        case info::Road::OneInstancePerMaster: one_instance_per_master(app); break;
        case info::Road::BuildAndCheck: build_and_check(app); break;
        case info::Road::CleanUpKerning: clean_up_kerning(app); break;
        case info::Road::ApplyProposals: apply_kern_proposals(app); break;
        case info::Road::ApplyPlan: apply_kern_plan(app); break;
    }
}

struct StepApplier {
    App& app;
    void operator()(const info::Edit& e) const { apply_edit(app, e); }
    void operator()(const info::EndGesture& e) const { app.end_field_gesture(e.field); }
    void operator()(info::Road road) const { run_road(app, road); }
    void operator()(const info::ApplyVerticalMetrics& v) const {
        app.status = info::applied_status(set_line_values(app, v.ascender, v.descender, v.line_gap));
    }
};

}  // namespace

void apply_info_actions(App& app, const info::Actions& actions) {
    for (const info::Step& step : actions.steps) std::visit(StepApplier{app}, step);
}

}  // namespace quillery::app

namespace quillery::ui::info {

void window(app::App& app, platform::Frame& frame) {
    if (!app.info.show_info) return;
    Context context = app::info_context(app);
    context.palettes = [&app] { ui::side::palette_section(app); };
    app::apply_info_actions(app, draw(context, app.info));
    if (app.info.info_task) frame.request_repaint_after(std::chrono::milliseconds(100));
}

void vertical_metrics_summary(app::App& app) {
    app::apply_info_actions(app, vertical_metrics_summary(app::info_context(app), app.info));
}

}  // namespace quillery::ui::info
