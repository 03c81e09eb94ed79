// The automation window's commands: opened on a kind, what its window asks each frame (the
// window itself: app/ui/filters), live spacing values, and Apply: the "=auto" keys at once,
// or a task on a copy of the font.
#include <fmt/format.h>

#include "app/app/app.h"
#include "app/lang/lang.h"
#include "core/automate/automate.h"

namespace quillery::ui::filters {

namespace {

// The scan stops at the first layer whose left or right side key is exactly "=auto". A font
// without glyphs or layers gives false.
bool uses_auto_keys(const model::Font& font) {
    for (const auto& g : font.glyphs) {
        for (const auto& [key, layer] : g.layers) {
            if (layer.lsb_key == "=auto" || layer.rsb_key == "=auto") return true;
        }
    }
    return false;
}

// The values reach the font only when it already has spacing parameters and at least one "=auto"
// key to follow them; otherwise neither a checkpoint nor a change is made.
void live_spacing(app::App& app, const AutomationBodyReply::Spacing& values) {
    model::Font& font = app.doc().font;
    if (!font.spacing || !uses_auto_keys(font)) return;
    // A drag sends values on many frames. The checkpoint is taken on the frame flagged as a new
    // gesture, so the later frames overwrite the parameters within the same undo step.
    if (values.new_gesture) app.checkpoint();
    app.doc().font.spacing = automate::SpacingParams{values.space, values.depth};
    app.touch();
}

void keep_up_to_date(app::App& app) {
    const AutomationForm& form = app.automation_form;
    // The Font view hands over its targets; any other view gives set_auto_keys an empty list.
    const std::vector<std::size_t> glyphs = app.doc().view == app::View::Font ? app.targets() : std::vector<std::size_t>{};
    // Taken before both the parameters and the keys are written, so that one undo brings the two
    // back together.
    app.checkpoint();
    model::Font& font = app.doc().font;
    font.spacing = automate::SpacingParams{form.space, form.depth};
    const std::size_t n = automate::set_auto_keys(font, glyphs);
    app.doc().edit_view.clear_selection();
    app.touch();
    app.status = fmt::format("{} {}", n,
                             lang::tr("glyphe(s) gardés à jour par la clé =auto",
                                      "glyph(s) kept up to date by the =auto key"));
}

}  // namespace

void open(app::App& app, AutomationKind kind) { open_presets(app.automation_form, app.doc().font, kind); }

// Two roads: spacing kept up to date changes the open font at once and returns, while the rest is
// packed into a request for a task that works on its own copy of the font.
void apply(app::App& app) {
    const AutomationForm& form = app.automation_form;
    const model::Font& font = app.doc().font;
    const bool master_kind =
        form.kind == AutomationKind::Weight || form.kind == AutomationKind::Italic || form.kind == AutomationKind::Width;
    if (form.kind == AutomationKind::Spacing && form.keep_up_to_date) {
        keep_up_to_date(app);
        return;
    }
    AutomationRequest request;
    request.english = app.english;
    request.kind = form.kind;
    // Weight, Italic and Width start from the form's source master if the font has it. An unknown
    // source, or another kind, falls back on the document's current master.
    request.master = master_kind && font.master(form.source) ? form.source : app.doc().master_id;
    request.form = form;
    if (form.kind == AutomationKind::Spacing && app.doc().view == app::View::Font) request.glyphs = app.targets();
    std::string label(automation_title(form.kind));
    while (label.ends_with("…")) label.resize(label.size() - std::string_view("…").size());
    // The closure owns the request and refers to neither the form nor the open font, so both may
    // change while the task runs.
    app.start_task(label, [request = std::move(request)](model::Font copy, progress::Progress& progress)
                              -> std::expected<app::AutomationResult, std::string> {
        AutomationOutcome out = automation_thread(std::move(copy), request, progress);
        return app::AutomationResult{std::move(out.font), out.failed, std::move(out.message)};
    });
}

void window(app::App& app) {
    AutomationForm& form = app.automation_form;
    if (!form.open()) return;
    const AutomationBodyReply reply =
        automation_window({.font = &app.doc().font, .palette = &app.palette}, form);
    // Closing wins: spacing values or an Apply that come in the same reply are dropped.
    if (reply.close) {
        form.kind = AutomationKind::Closed;
        return;
    }
    if (reply.spacing) live_spacing(app, *reply.spacing);
    if (reply.apply) apply(app);
}

}  // namespace quillery::ui::filters
