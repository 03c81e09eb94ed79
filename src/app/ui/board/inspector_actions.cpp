// The Board view's inspector sections on the session: each builds its context,
// draws (board.h) and applies the steps through the board's undo road. A field gesture
// holds one step from its first change to the moment the field lets go, however many frames
// it lasts: the frames in between change the font without adding to the history.
#include "app/ui/board/panels.h"

#include <algorithm>

#include "app/ui/board/commands.h"
#include "core/brush/brush.h"
#include "core/planche/planche.h"

namespace quillery::ui::board {

namespace {

using quillery::board::Drawing;
using quillery::board::GlyphCopy;
using quillery::board::Picture;
using quillery::board::TextLine;

// The selection's bounds are shown for a selection of several objects.
InspectorContext inspector_context(const BoardSession& ctx) {
    // The context only borrows: it holds pointers into the session and the document, so it serves
    // the frame it is built for and must not be kept. With one object selected the bounds stay
    // empty; from two on they are computed.
    return InspectorContext{ctx.session.english, &ctx.session.palette, &ctx.doc().font, &current_board(ctx),
                            ctx.view.item_selection.size() >= 2 ? selection_bounds(ctx) : std::nullopt};
}

void field_changed(const BoardSession& ctx, std::string_view french, std::string_view english) {
    // The second test covers a step that ended while the gesture was still running: the flag is
    // still up but `ctx.step` is empty, so the next change opens a new checkpoint instead of going
    // unrecorded.
    if (!ctx.view.field_step || !ctx.step) {
        checkpoint_label(ctx, french, english);
        ctx.view.field_step = true;
    }
}

void field_released(const BoardSession& ctx) {
    // A release without a preceding change, such as a field merely clicked and left, commits
    // nothing. For a drag that changes the value over ten frames, the first change takes the
    // checkpoint and this one call closes it, giving one undo step.
    if (!ctx.view.field_step) return;
    ctx.view.field_step = false;
    commit_step(ctx);
}

template <class T, class F>
void edit_item(const BoardSession& ctx, std::size_t index, std::string_view french, std::string_view english, F&& change) {
    // Both checks come before `field_changed`, so an index past the end or an item of another kind
    // opens no step and leaves the document untouched. `T` has to be named by the caller, since it
    // can't be deduced from the arguments.
    Board& board = current_board(ctx);
    if (index >= board.items.size()) return;
    T* item = std::get_if<T>(&board.items[index]);
    if (!item) return;
    field_changed(ctx, french, english);
    change(*item);
    ctx.session.touch();
}

// One step of the object inspector on the object at `index`.
struct ApplyStep {
    // Visited once per step, with the same `index` for all steps of a frame. The field edits go
    // through `field_changed` and stay open until a Release; baking and the two conversions take
    // their checkpoint and commit in the same call.
    const BoardSession& ctx;
    std::size_t index;

    void operator()(const step::Release&) const { field_released(ctx); }
    void operator()(const step::Move& s) const {
        Board& board = current_board(ctx);
        if (index >= board.items.size()) return;
        field_changed(ctx, "Déplacer", "Move");
        shift_item(board.items[index], s.dx, s.dy);
        ctx.session.touch();
    }
    void operator()(const step::Rename& s) const {
        edit_item<Drawing>(ctx, index, "Renommer", "Rename", [&](Drawing& d) { d.name = s.name; });
    }
    void operator()(const step::Text& s) const {
        edit_item<TextLine>(ctx, index, "Texte", "Text", [&](TextLine& t) {
            t.text = s.text;
            // The floors here and in the scale and staff edits keep a typed zero or negative
            // number from collapsing or mirroring the object: a size of 0 is stored as 1, a scale
            // of -2 as 0.001.
            t.size = std::max(s.size, 1.0);
        });
    }
    void operator()(const step::Opacity& s) const {
        edit_item<Picture>(ctx, index, "Opacité", "Opacity", [&](Picture& pic) { pic.opacity = s.opacity; });
    }
    void operator()(const step::PictureScale& s) const {
        edit_item<Picture>(ctx, index, "Mettre à l'échelle", "Scale",
                           [&](Picture& pic) { pic.image.scale = std::max(s.scale, 0.001); });
    }
    void operator()(const step::StaffLines& s) const {
        edit_item<Staff>(ctx, index, "Portée", "Staff", [&](Staff& st) {
            // Only the width has a floor; the four heights are stored as given, so a descender can
            // be negative.
            st.width = std::max(s.staff.width, 10.0);
            st.ascender = s.staff.ascender;
            st.cap_height = s.staff.cap_height;
            st.x_height = s.staff.x_height;
            st.descender = s.staff.descender;
        });
    }
    void operator()(const step::GuideLine& s) const {
        edit_item<model::Guide>(ctx, index, "Repère", "Guide", [&](model::Guide& guide) {
            guide.x = s.x;
            guide.y = s.y;
            guide.angle = s.angle;
        });
    }
    void operator()(const step::CopyScale& s) const {
        edit_item<GlyphCopy>(ctx, index, "Mettre à l'échelle", "Scale",
                             [&](GlyphCopy& c) { c.scale = std::max(s.scale, 0.001); });
    }
    void operator()(const step::ToggleLock&) const { toggle_lock(ctx, index); }
    void operator()(const step::BakeInk&) const {
        checkpoint_label(ctx, "Figer l'encrage", "Bake the ink");
        // The structural outline is tried first, and the general inking runs only when it gives no
        // result. Both read the layer before it is overwritten. When the item has no drawing layer
        // nothing is replaced, but the commit below still closes the checkpoint.
        if (model::Layer* layer = drawing_layer_mut(ctx, index)) {
            auto fast = brush::ink_structural_outline(*layer);
            *layer = fast ? std::move(*fast) : brush::ink_layer(*layer, false);
        }
        commit_and_touch(ctx);
    }
    void operator()(const step::ConvertText& s) const {
        Board& board = current_board(ctx);
        // Checked before the checkpoint, so a stale index leaves no open step. The new drawing
        // takes the same slot, which keeps the stacking order and the selection's indices valid.
        if (index >= board.items.size()) return;
        checkpoint_label(ctx, "Convertir en dessin", "Convert to drawing");
        current_board(ctx).items[index] = Drawing{s.name, s.layer, false};
        commit_and_touch(ctx);
    }
    void operator()(const step::ConvertCopy&) const {
        checkpoint_label(ctx, "Convertir en dessin", "Convert to drawing");
        copy_to_drawing(ctx, index);
        commit_and_touch(ctx);
    }
};

}  // namespace

void objects_panel(const BoardSession& ctx) {
    // Has to come first: building the context already reads the current board.
    ensure_board(ctx);
    apply_objects(ctx, draw_objects(inspector_context(ctx), ctx.view));
}

void apply_objects(const BoardSession& ctx, const ObjectsActions& actions) {
    // Steps run before the buttons, so a value edited in the same frame is part of what gets sent
    // or duplicated. Removal is last because the other two need the selected objects to still be
    // there.
    for (const ObjectStep& s : actions.steps) std::visit(ApplyStep{ctx, actions.index}, s);
    if (actions.send) open_send_dialog(ctx);
    if (actions.duplicate) duplicate_selection(ctx);
    if (actions.remove) delete_selection(ctx);
}

void boards_panel(const BoardSession& ctx) {
    ensure_board(ctx);
    const BoardsActions actions = draw_boards(inspector_context(ctx), ctx.view);
    if (actions.rename) {
        // A rename is written straight to the board and marks the document as modified; no
        // checkpoint is taken here, unlike the object fields above.
        current_board(ctx).name = *actions.rename;
        ctx.doc().modified = true;
    }
    if (actions.staff_at) add_staff(ctx, *actions.staff_at);
    if (actions.pick_image && ctx.session.services.dialogs) {
        auto chosen = ctx.session.services.dialogs->open_file({app::FileFilter{"Images", {"png", "jpg", "jpeg", "tif", "tiff", "bmp"}}});
        // The result is nested two deep, and both levels must hold a value before the path is
        // read, hence the double dereference. The picture is placed at the board's origin.
        if (chosen && *chosen) place_image(ctx, **chosen, {0.0, 0.0});
    }
    if (actions.pick_svg && ctx.session.services.dialogs) {
        auto chosen = ctx.session.services.dialogs->open_file({app::FileFilter{"SVG", {"svg"}}});
        if (chosen && *chosen) import_svg_file(ctx, **chosen);
    }
    apply_export(ctx, actions.export_rows);
}

SendContext send_context(const BoardSession& ctx) {
    SendContext context{ctx.session.english, &ctx.session.palette, &ctx.doc().font, &current_board(ctx), std::nullopt,
                        nullptr};
    // While the window is closed the staff and master lookups are skipped, so callers get an empty
    // staff and a null master.
    if (!ctx.view.send_open) return context;
    context.staff = staff_under_selection(ctx);
    context.master = ctx.doc().font.master(ctx.doc().master_id);
    return context;
}

void apply_send(const BoardSession& ctx, const SendActions& actions) {
    if (actions.send) send_selection(ctx, actions.items, actions.staff);
}

void send_window(const BoardSession& ctx) {
    if (!ctx.view.send_open) return;
    apply_send(ctx, draw_send(send_context(ctx), ctx.view));
}

}  // namespace quillery::ui::board
