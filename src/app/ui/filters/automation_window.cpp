// The automation window's commands: opened on a kind, what its window asks each frame, live
// spacing values, and Apply: the "=auto" keys at once, or a task on a copy of the font.
#include "app/ui/filters/automation_window.h"

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/session/session.h"
#include "core/automate/automate.h"
#include "core/model/glyph.h"

namespace quillery::ui::filters {

namespace {

// Looks through the layers of every master, not just the current one, and stops at the first key
// found on either side.
bool uses_auto_keys(const model::Font& font) {
    for (const auto& g : font.glyphs) {
        for (const auto& [key, layer] : g.layers) {
            if (layer.lsb_key == "=auto" || layer.rsb_key == "=auto") return true;
        }
    }
    return false;
}

// Follows the window's values while they change, but only on a font that has stored spacing and at
// least one "=auto" key; otherwise the values wait in the form until Apply.
void live_spacing(app::Session& session, const AutomationBodyReply::Spacing& values) {
    model::Font& font = session.doc().font;
    if (!font.spacing || !uses_auto_keys(font)) return;
    // The checkpoint comes before the write and once per gesture, so a long drag does not leave
    // one for each frame.
    if (values.new_gesture) session.checkpoint();
    session.doc().font.spacing = automate::SpacingParams{values.space, values.depth};
    session.touch();
}

void keep_up_to_date(app::Session& session, const AutomationForm& form) {
    // Outside the Font view the list stays empty, and set_auto_keys receives it that way.
    const std::vector<std::size_t> glyphs =
        session.doc().view == app::View::Font ? session.targets() : std::vector<std::size_t>{};
    session.checkpoint();
    model::Font& font = session.doc().font;
    font.spacing = automate::SpacingParams{form.space, form.depth};
    const std::size_t n = automate::set_auto_keys(font, glyphs);
    session.doc().edit_view.clear_selection();
    session.touch();
    session.status = fmt::format("{} {}", n,
                                 lang::tr(session.english, "glyphe(s) gardés à jour par la clé =auto",
                                          "glyph(s) kept up to date by the =auto key"));
}

}  // namespace

void open(app::Session& session, AutomationForm& form, AutomationKind kind) {
    open_presets(form, session.doc().font, kind);
}

void apply(app::Session& session, const AutomationForm& form) {
    const model::Font& font = session.doc().font;
    const bool master_kind =
        form.kind == AutomationKind::Weight || form.kind == AutomationKind::Italic || form.kind == AutomationKind::Width;
    // This path changes the open document directly and returns before a task is started.
    if (form.kind == AutomationKind::Spacing && form.keep_up_to_date) {
        keep_up_to_date(session, form);
        return;
    }
    AutomationRequest request;
    request.english = session.english;
    request.kind = form.kind;
    // The form's source counts for the master-making kinds, and only while the font still has that
    // master; otherwise the current one is used.
    request.master = master_kind && font.master(form.source) ? form.source : session.doc().master_id;
    request.form = form;
    request.backdrop_follows = session.settings.backdrop_follows;
    if (form.kind == AutomationKind::Spacing && session.doc().view == app::View::Font) request.glyphs = session.targets();
    // The title can end in "…", which a task label should not carry. The character takes three
    // bytes in UTF-8, so the loop below cuts its whole length.
    std::string label(automation_title(session.english, form.kind));
    while (label.ends_with("…")) label.resize(label.size() - std::string_view("…").size());
    // The closure owns the request, so nothing in it refers to this function's locals or to the
    // form, which may change meanwhile. A failed automation is returned as a normal value with its
    // flag set, not as an unexpected.
    session.start_task(label, [request = std::move(request)](model::Font copy, progress::Progress& progress)
                                  -> std::expected<app::AutomationResult, std::string> {
        AutomationOutcome out = automation_thread(std::move(copy), request, progress);
        return app::AutomationResult{std::move(out.font), out.failed, std::move(out.message)};
    });
}

void window(app::Session& session, AutomationForm& form) {
    if (!form.open()) return;
    const AutomationBodyReply reply =
        automation_window({.font = &session.doc().font, .palette = &session.palette, .english = session.english}, form);
    // Closing wins: spacing values or an Apply in the same reply are dropped.
    if (reply.close) {
        form.kind = AutomationKind::Closed;
        return;
    }
    // Live values go first, so an Apply in the same frame acts after them.
    if (reply.spacing) live_spacing(session, *reply.spacing);
    if (reply.apply) apply(session, form);
}

}  // namespace quillery::ui::filters
