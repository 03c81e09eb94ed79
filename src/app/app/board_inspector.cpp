// The Board view's inspector sections beside the application: each builds its context,
// draws (app/ui/board) and applies the steps through the board's undo road. A field gesture
// holds one step from its first change to the moment the field lets go, however many frames
// it lasts: the frames in between change the font without adding to the history.
#include "app/app/board_panels.h"

#include <algorithm>

#include "app/app/app.h"
#include "app/app/board.h"
#include "core/brush/brush.h"
#include "core/planche/planche.h"

namespace quillery::ui::board {

namespace {

using quillery::board::Drawing;
using quillery::board::GlyphCopy;
using quillery::board::Picture;
using quillery::board::TextLine;

// The selection's bounds are shown for a selection of several objects.
InspectorContext inspector_context(app::App& app) {
    return InspectorContext{&app.palette, &app.doc().font, &current_board(app),
                            app.board.item_selection.size() >= 2 ? selection_bounds(app) : std::nullopt};
}

// The first change opens the undo step and raises field_step; the following frames find both and
// add nothing. Typing "abc" over three frames thus makes one step. If board_step has gone in the
// meantime, a new one is opened even though the flag is still up.
void field_changed(app::App& app, std::string_view french, std::string_view english) {
    if (!app.board.field_step || !app.board_step) {
        checkpoint_label(app, french, english);
        app.board.field_step = true;
    }
}

// A field that was entered and left without a change never raised the flag, so its release commits
// nothing.
void field_released(app::App& app) {
    if (!app.board.field_step) return;
    app.board.field_step = false;
    commit_step(app);
}

template <class T, class F>
void edit_item(app::App& app, std::size_t index, std::string_view french, std::string_view english, F&& change) {
    // The index and the object's kind are checked before field_changed, so a step aimed at a
    // missing object or at another kind opens no undo step. The pointer to the item is used after
    // the checkpoint, which must therefore leave the board's items in place.
    Board& board = current_board(app);
    if (index >= board.items.size()) return;
    T* item = std::get_if<T>(&board.items[index]);
    if (!item) return;
    field_changed(app, french, english);
    change(*item);
    app.touch();
}

// One step of the object inspector on the object at `index`.
struct ApplyStep {
    // A short-lived visitor, built for one std::visit in apply_objects. Field steps leave the undo
    // step open until Release; baking and the conversions take their checkpoint and commit at
    // once.
    app::App& app;
    std::size_t index;

    void operator()(const step::Release&) const { field_released(app); }
    // Moving suits objects of different kinds, so it calls shift_item directly where edit_item
    // would ask for one type. dx and dy are offsets from the present place, not a new position.
    void operator()(const step::Move& s) const {
        Board& board = current_board(app);
        if (index >= board.items.size()) return;
        field_changed(app, "Déplacer", "Move");
        shift_item(board.items[index], s.dx, s.dy);
        app.touch();
    }
    void operator()(const step::Rename& s) const {
        edit_item<Drawing>(app, index, "Renommer", "Rename", [&](Drawing& d) { d.name = s.name; });
    }
    void operator()(const step::Text& s) const {
        edit_item<TextLine>(app, index, "Texte", "Text", [&](TextLine& t) {
            t.text = s.text;
            // A size of 0 or less, as can pass while a number is being typed, becomes 1.
            t.size = std::max(s.size, 1.0);
        });
    }
    void operator()(const step::Opacity& s) const {
        edit_item<Picture>(app, index, "Opacité", "Opacity", [&](Picture& pic) { pic.opacity = s.opacity; });
    }
    void operator()(const step::PictureScale& s) const {
        // The floor keeps the scale positive: 0 becomes 0.001, from which the picture can still be
        // scaled up again.
        edit_item<Picture>(app, index, "Mettre à l'échelle", "Scale",
                           [&](Picture& pic) { pic.image.scale = std::max(s.scale, 0.001); });
    }
    void operator()(const step::StaffLines& s) const {
        edit_item<Staff>(app, index, "Portée", "Staff", [&](Staff& st) {
            // The width alone has a floor, 10 units. The four heights are taken as given, so a
            // descender below the baseline keeps its negative value.
            st.width = std::max(s.staff.width, 10.0);
            st.ascender = s.staff.ascender;
            st.cap_height = s.staff.cap_height;
            st.x_height = s.staff.x_height;
            st.descender = s.staff.descender;
        });
    }
    void operator()(const step::GuideLine& s) const {
        edit_item<model::Guide>(app, index, "Repère", "Guide", [&](model::Guide& guide) {
            guide.x = s.x;
            guide.y = s.y;
            guide.angle = s.angle;
        });
    }
    void operator()(const step::CopyScale& s) const {
        edit_item<GlyphCopy>(app, index, "Mettre à l'échelle", "Scale",
                             [&](GlyphCopy& c) { c.scale = std::max(s.scale, 0.001); });
    }
    void operator()(const step::ToggleLock&) const { toggle_lock(app, index); }
    void operator()(const step::BakeInk&) const {
        checkpoint_label(app, "Figer l'encrage", "Bake the ink");
        if (model::Layer* layer = drawing_layer_mut(app, index)) {
            // The structural outline is tried first and ink_layer serves when it gives none. Both
            // read the layer, so the result is complete before it replaces the layer.
            auto fast = brush::ink_structural_outline(*layer);
            *layer = fast ? std::move(*fast) : brush::ink_layer(*layer, false);
        }
        commit_and_touch(app);
    }
    void operator()(const step::ConvertText& s) const {
        Board& board = current_board(app);
        if (index >= board.items.size()) return;
        checkpoint_label(app, "Convertir en dessin", "Convert to drawing");
        // The drawing takes the text's slot in the list, so indexes held by the selection still
        // name the same object.
        current_board(app).items[index] = Drawing{s.name, s.layer, false};
        commit_and_touch(app);
    }
    void operator()(const step::ConvertCopy&) const {
        checkpoint_label(app, "Convertir en dessin", "Convert to drawing");
        copy_to_drawing(app, index);
        commit_and_touch(app);
    }
};

}  // namespace

void objects_panel(app::App& app) {
    ensure_board(app);
    apply_objects(app, draw_objects(inspector_context(app), app.board));
}

void apply_objects(app::App& app, const ObjectsActions& actions) {
    // Steps run in the order the panel recorded them, so a Release that follows a change in the
    // same frame closes the step that change opened. Deletion comes last, since it would shift the
    // index the steps rely on.
    for (const ObjectStep& s : actions.steps) std::visit(ApplyStep{app, actions.index}, s);
    if (actions.send) open_send_dialog(app);
    if (actions.duplicate) duplicate_selection(app);
    if (actions.remove) delete_selection(app);
}

void boards_panel(app::App& app) {
    ensure_board(app);
    const BoardsActions actions = draw_boards(inspector_context(app), app.board);
    if (actions.rename) {
        current_board(app).name = *actions.rename;
        app.doc().modified = true;
    }
    if (actions.staff_at) add_staff(app, *actions.staff_at);
    if (actions.pick_image && app.services.dialogs) {
        auto chosen = app.services.dialogs->open_file({app::FileFilter{"Images", {"png", "jpg", "jpeg", "tif", "tiff", "bmp"}}});
        // The answer has two layers: the outer one is missing on failure, the inner one when the
        // user cancels. Either way nothing is placed; a chosen image goes to the board's origin.
        if (chosen && *chosen) place_image(app, **chosen, {0.0, 0.0});
    }
    if (actions.pick_svg && app.services.dialogs) {
        auto chosen = app.services.dialogs->open_file({app::FileFilter{"SVG", {"svg"}}});
        if (chosen && *chosen) import_svg_file(app, **chosen);
    }
    apply_export(app, actions.export_rows);
}

SendContext send_context(app::App& app) {
    SendContext context{&app.palette, &app.doc().font, &current_board(app), std::nullopt, nullptr};
    // dialogs asks for this context on each frame, so the staff and the master are looked up only
    // while the window is open; until then they stay empty.
    if (!app.board.send_open) return context;
    context.staff = staff_under_selection(app);
    // This points into the font and is meant for the current frame's drawing; it must not be kept.
    context.master = app.doc().font.master(app.doc().master_id);
    return context;
}

void apply_send(app::App& app, const SendActions& actions) {
    if (actions.send) send_selection(app, actions.items, actions.staff);
}

void send_window(app::App& app) {
    if (!app.board.send_open) return;
    apply_send(app, draw_send(send_context(app), app.board));
}

}  // namespace quillery::ui::board
