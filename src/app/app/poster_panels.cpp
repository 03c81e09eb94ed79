// The Poster view's panels beside the application: the posters row of the options bar, and
// the Element, Page, Layers and Export tabs of the side panel. They are handed the current
// poster; what they change joins the history here, a field's typing or dragging as one step.
#include <algorithm>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/poster.h"
#include "app/lang/lang.h"

namespace quillery::ui::poster {

namespace qp = quillery::poster;

namespace {

// Automated runs, flagged by either test, leave the stored settings alone. The result of the save
// is dropped, so a failed write doesn't interrupt the panel.
void save_settings(app::App& app) {
    if (!app.automation.run() && !app::automation_mode.load()) (void)app.settings.save();
}

// The current poster takes the panel's copy.
void write(app::App& app, const Changes& changes) {
    // The whole poster is replaced, however small the change; a batch that carries no poster
    // leaves the document as it is.
    if (changes.poster) app.doc().font.posters[poster_view(app).poster_index] = *changes.poster;
}

}  // namespace

// A click is held, written and settled at once. A field opens a step on its first changed frame
// and closes it on the first frame where it is neither held nor changed, so a drag lasting twenty
// frames joins the history as one step.
void apply_changes(app::App& app, const Changes& changes) {
    PosterView& view = poster_view(app);
    for (const Change& c : changes.list) {
        if (c.kind == Change::Kind::Click) {
            hold_step(app, c.french, c.english);
            write(app, changes);
            settle_step(app);
            continue;
        }
        if (c.changed) {
            // A step already open for this field is carried on; a change to a different field
            // starts another.
            if (!view.step_before || view.step_field != c.field) {
                hold_step(app, c.french, c.english);
                view.step_field = c.field;
            }
            write(app, changes);
        }
        // The field that opened the step must be the one that closes it: idle fields in the same
        // list leave it open.
        if (!c.held && !c.changed && view.step_before && view.step_field == c.field) settle_step(app);
    }
}

void posters_panel(app::App& app) {
    specimen_poster(app);
    PosterView& view = poster_view(app);
    const std::vector<qp::Poster>& posters = app.doc().font.posters;
    // The context points into the live list, so drawing ends before anything below edits that
    // list.
    const PostersContext cx{&app.palette, &posters, static_cast<bool>(app.doc().preview.compiled), app.settings.snap};
    const PostersActions out = draw_posters_panel(cx, view);
    if (out.add) add_card_posters(app, *out.add);
    apply_changes(app, out.changes);
    if (out.toggle_snap) {
        app.settings.snap = !app.settings.snap;
        save_settings(app);
    }
}

// ---- Side panel ----

void page_tab(app::App& app) {
    specimen_poster(app);
    PosterView& view = poster_view(app);
    // Taken by value, so the writes that follow the drawing can't alter the poster it was drawn
    // from.
    const qp::Poster poster = app.doc().font.posters[view.poster_index];
    const PageActions out = draw_page_tab(app.palette, poster, app.doc().font.posters.size(), view);
    apply_changes(app, out.changes);
    if (out.duplicate) {
        hold_step(app, "Dupliquer l'affiche", "Duplicate poster");
        qp::Poster copy = poster;
        // A poster named "Salon" gives "Salon (copie)" or "Salon (copy)", by the interface
        // language.
        copy.name = fmt::format("{} ({})", poster.name, lang::tr("copie", "copy"));
        app.doc().font.posters.push_back(std::move(copy));
        settle_step(app);
        view.poster_index = app.doc().font.posters.size() - 1;
        view.selection.reset();
    }
    if (out.remove) {
        hold_step(app, "Supprimer l'affiche", "Delete poster");
        auto& list = app.doc().font.posters;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(view.poster_index));
        settle_step(app);
        // Removing index 2 of three selects index 1; removing index 0 keeps 0, which is then the
        // poster that followed.
        if (view.poster_index > 0) --view.poster_index;
        view.selection.reset();
        // The poster now current may have another page size, so the view has to fit it again.
        view.fitted = false;
    }
}

void element_tab(app::App& app) {
    specimen_poster(app);
    PosterView& view = poster_view(app);
    // Read before drawing, so that the actions go to the item the tab was drawn for.
    const std::optional<std::size_t> selected = view.selection;
    const auto& compiled = app.doc().preview.compiled;
    const std::vector<std::string> features = compiled ? compiled->features() : std::vector<std::string>{};
    ElementContext cx;
    cx.palette = &app.palette;
    cx.poster = &app.doc().font.posters[view.poster_index];
    cx.font = &app.doc().font;
    // Null means that no font is built yet, as distinct from a built font with an empty feature
    // list.
    cx.features = compiled ? &features : nullptr;
    const ElementActions out = draw_element_tab(cx, view);
    if (!selected) return;
    const std::size_t index = *selected;
    if (out.face) set_item_face(app, index, *out.face);
    if (out.master) set_item_master(app, index, *out.master);
    if (out.align) set_item_align(app, index, *out.align);
    // The pair arrives in the reverse of the order toggle_feature takes.
    if (out.feature) toggle_feature(app, index, out.feature->second, out.feature->first);
    if (out.instance) set_item_instance(app, index, *out.instance);
    apply_changes(app, out.changes);
}

void layers_tab(app::App& app) {
    specimen_poster(app);
    PosterView& view = poster_view(app);
    const qp::Poster poster = app.doc().font.posters[view.poster_index];
    // The move is applied after the tab has been drawn from its own copy, so reordering can't
    // disturb the rows.
    if (const auto move = draw_layers_tab(app.palette, poster, view)) move_item(app, move->first, move->second);
}

void export_tab(app::App& app) {
    specimen_poster(app);
    PosterView& view = poster_view(app);
    draw_export_tab(app.palette, view.export_message, view);
}

}  // namespace quillery::ui::poster
