// The Poster view's panels beside the session: the posters row of the options bar, and
// the Element, Page, Layers and Export tabs of the side panel. They are handed the current
// poster; what they change joins the history here, a field's typing or dragging as one step.
#include <algorithm>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/ui/poster/glue.h"

namespace quillery::ui::poster {

namespace qp = quillery::poster;

namespace {

// The current poster takes the panel's copy.
void write(app::Session& session, PosterView& view, const Changes& changes) {
    // The whole poster is replaced, so every edit the panel made to its copy in this frame lands
    // at once. A frame in which no field changed carries no poster and leaves the document alone.
    // The index must be valid here, which is why the panels run specimen_poster before they draw.
    if (changes.poster) session.doc().font.posters[view.poster_index] = *changes.poster;
}

}  // namespace

// Turns the panel's list of touched controls into history steps. A drag over three frames runs
// like this: the first changed frame holds the step and writes, the second only writes, and the
// third, neither changed nor held, settles it as one step.
void apply_changes(app::Session& session, PosterView& view, const Changes& changes) {
    for (const Change& c : changes.list) {
        if (c.kind == Change::Kind::Click) {
            // The step must be held before the write, because it keeps the font as it was before
            // the change.
            hold_step(session, view, c.french, c.english);
            write(session, view, changes);
            settle_step(session, view);
            continue;
        }
        if (c.changed) {
            // A step held by another field is not continued: hold_step settles it and a new one
            // starts under this field's label.
            if (!view.step_before || view.step_field != c.field) {
                hold_step(session, view, c.french, c.english);
                view.step_field = c.field;
            }
            write(session, view, changes);
        }
        // Waits for a frame without a change, so a field that changes and is let go in the same
        // frame settles one frame later. The field check keeps idle fields, which are listed on
        // each frame too, from ending a step that belongs to another.
        if (!c.held && !c.changed && view.step_before && view.step_field == c.field) settle_step(session, view);
    }
}

void posters_panel(app::Session& session, PosterView& view) {
    specimen_poster(session, view);
    const std::vector<qp::Poster>& posters = session.doc().font.posters;
    const PostersContext cx{session.english, &session.palette, &posters,
                            static_cast<bool>(session.doc().preview.compiled), session.settings.snap};
    const PostersActions out = draw_posters_panel(cx, view);
    if (out.add) add_card_posters(session, view, *out.add);
    apply_changes(session, view, out.changes);
    if (out.toggle_snap) {
        // Snapping is an application setting, so it is saved with the settings and makes no
        // history step.
        session.settings.snap = !session.settings.snap;
        session.save_settings();
    }
}

// ---- Side panel ----

void page_tab(app::Session& session, PosterView& view) {
    specimen_poster(session, view);
    // Taken by value: apply_changes may replace this poster and the duplicate below grows the
    // vector, so a reference would not hold.
    const qp::Poster poster = session.doc().font.posters[view.poster_index];
    const PageActions out =
        draw_page_tab(session.english, session.palette, poster, session.doc().font.posters.size(), view);
    apply_changes(session, view, out.changes);
    if (out.duplicate) {
        hold_step(session, view, "Dupliquer l'affiche", "Duplicate poster");
        qp::Poster copy = poster;
        copy.name = fmt::format("{} ({})", poster.name, lang::tr(session.english, "copie", "copy"));
        session.doc().font.posters.push_back(std::move(copy));
        settle_step(session, view);
        // The copy was appended, so with 3 posters before the click it is shown at index 3.
        view.poster_index = session.doc().font.posters.size() - 1;
        view.selection.reset();
    }
    if (out.remove) {
        hold_step(session, view, "Supprimer l'affiche", "Delete poster");
        auto& list = session.doc().font.posters;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(view.poster_index));
        settle_step(session, view);
        // Deleting index 2 of 3 shows index 1, while deleting index 0 stays at 0 and shows the
        // poster that followed.
        if (view.poster_index > 0) --view.poster_index;
        view.selection.reset();
        view.fitted = false;
    }
}

void element_tab(app::Session& session, PosterView& view) {
    specimen_poster(session, view);
    // Read before drawing, since Duplicate and Delete in the tab move or clear the selection while
    // the actions below still concern the element that was shown.
    const std::optional<std::size_t> selected = view.selection;
    const auto& compiled = session.doc().preview.compiled;
    const std::vector<std::string> features = compiled ? compiled->features() : std::vector<std::string>{};
    ElementContext cx;
    cx.english = session.english;
    cx.palette = &session.palette;
    cx.poster = &session.doc().font.posters[view.poster_index];
    cx.font = &session.doc().font;
    // A null pointer stands for the absence of a compiled font. The list itself lives in this
    // function, so the context must not outlive it.
    cx.features = compiled ? &features : nullptr;
    const ElementActions out = draw_element_tab(cx, view);
    if (!selected) return;
    const std::size_t index = *selected;
    if (out.face) set_item_face(session, view, index, *out.face);
    if (out.master) set_item_master(session, view, index, *out.master);
    if (out.align) set_item_align(session, view, index, *out.align);
    if (out.feature) toggle_feature(session, view, index, out.feature->second, out.feature->first);
    if (out.instance) set_item_instance(session, view, index, *out.instance);
    apply_changes(session, view, out.changes);
}

void layers_tab(app::Session& session, PosterView& view) {
    specimen_poster(session, view);
    const qp::Poster poster = session.doc().font.posters[view.poster_index];
    // The panel only names the two indices; move_item makes the step and keeps the selection on
    // the moved item.
    if (const auto move = draw_layers_tab(session.english, session.palette, poster, view))
        move_item(session, view, move->first, move->second);
}

void export_tab(app::Session& session, PosterView& view) {
    specimen_poster(session, view);
    draw_export_tab(session.english, session.palette, view.export_message, view);
}

}  // namespace quillery::ui::poster
