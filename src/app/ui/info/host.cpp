// The font-info window on the session: the context it is handed, and its actions applied
// through the undo road. A field's change joins the step of its gesture (one step per focus
// or drag, pushed at its first change); a button's change is a step of its own.
#include "app/ui/info/host.h"

#include <chrono>
#include <variant>

#include "app/lang/lang.h"
#include "app/platform/platform.h"
#include "app/session/session.h"
#include "app/ui/inspector/fields.h"
#include "core/compile/compile.h"

namespace quillery::ui::info {

namespace {

// Carries out what the window asked for during drawing. Drawing returns a list of steps, and each
// is dispatched by type to a font edit, the end of a field's gesture, a button's road or a
// vertical-metrics write. Nothing is applied until drawing has returned, so the font stays fixed
// while it is being read. An edit takes its undo checkpoint before the change and notifies the
// session after it, and that order must hold for undo to restore the earlier font.
void apply_edit(const Host& host, const Edit& e) {
    app::Session& session = host.session;
    if (e.gesture) info_checkpoint(session, e.gesture, true);
    else session.checkpoint();
    // The master id is passed by reference, as adding or deleting a master moves it.
    const auto status = apply(session.english, session.doc().font, session.doc().master_id, host.info, e.change);
    if (e.gesture) ui::side::field_edited(session);
    else session.touch();
    if (status) session.status = *status;
}

void pick_ufo_master(app::Session& session) {
    auto picked = session.services.dialogs->pick_folder(
        lang::tr(session.english, "Importer un UFO comme master…", "Import a UFO as master…"));
    // Two outcomes to separate: a failed dialog is reported, while an empty choice does nothing.
    if (!picked) session.report_error(picked.error());
    else if (auto folder = *picked) import_ufo_master(session, *folder);
}

// Leaves the font alone, so it takes no checkpoint. The error is worded once, in the language of
// the moment, and keeps it if the language changes later.
void build_and_check(app::Session& session, State& info) {
    auto built = compile::compile(session.doc().font);
    if (built) info.last_build = size_text(built->size());
    else info.last_build = std::unexpected(built.error().message_in(session.english));
}

void run_road(const Host& host, Road road) {
    app::Session& session = host.session;
    switch (road) {
        case Road::ImportUfoMaster: pick_ufo_master(session); break;
        case Road::OneInstancePerMaster: one_instance_per_master(session); break;
        case Road::BuildAndCheck: build_and_check(session, host.info); break;
        case Road::CleanUpKerning: clean_up_kerning(session, host.info); break;
        case Road::ApplyProposals: apply_kern_proposals(session, host.info); break;
        case Road::ApplyPlan: apply_kern_plan(session, host.info); break;
    }
}

// One overload per alternative of Step; std::visit will not compile if one is missing.
struct StepApplier {
    const Host& host;
    void operator()(const Edit& e) const { apply_edit(host, e); }
    void operator()(const EndGesture& e) const { host.session.end_field_gesture(e.field); }
    void operator()(Road road) const { run_road(host, road); }
    void operator()(const ApplyVerticalMetrics& v) const {
        host.session.status =
            applied_status(host.session.english, set_line_values(host, v.ascender, v.descender, v.line_gap));
    }
};

}  // namespace

void apply_actions(const Host& host, const Actions& actions) {
    for (const Step& step : actions.steps) std::visit(StepApplier{host}, step);
}

void window(const Host& host, platform::Frame& frame) {
    if (!host.info.show_info) return;
    apply_actions(host, draw(context(host), host.info));
    // A running task needs further frames for its result to be taken, even when the user does
    // nothing.
    if (host.info.info_task) frame.request_repaint_after(std::chrono::milliseconds(100));
}

// Does not depend on show_info, so it works while the window is closed.
void vertical_metrics_summary(const Host& host) {
    apply_actions(host, vertical_metrics_summary(context(host), host.info));
}

}  // namespace quillery::ui::info
