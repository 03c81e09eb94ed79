// The Board view's frame on the session: the canvas's context, then its pointer
// gestures and keys applied through the board commands (the drawing is board.h's),
// and the free drawing lent to the glyph editor while a drawing tool is chosen.
#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "app/ui/board/commands.h"
#include "app/lang/lang.h"
#include "core/edit/edit.h"
#include "core/planche/planche.h"

namespace quillery::ui::board {

namespace {

using quillery::board::Drawing;
using quillery::board::GlyphCopy;
using quillery::board::Picture;
using quillery::board::TextLine;

// The item moved by the scaling k about the anchor.
void scale_item(BoardItem& item, geom::Point a, double k) {
    // Keeps the anchor fixed: with a.x = 100 and k = 2, x = 300 becomes 500.
    auto map = [&](double& x, double& y) {
        x = (x - a.x) * k + a.x;
        y = (y - a.y) * k + a.y;
    };
    // Each branch scales the position and the sizes its kind stores; a kind without a branch, such
    // as a guide, is left as it is.
    std::visit(
        [&](auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::same_as<T, Drawing>) {
                it.layer.transform(geom::Affine::translate(a.x, a.y) * geom::Affine::scale(k, k) *
                                   geom::Affine::translate(-a.x, -a.y));
            } else if constexpr (std::same_as<T, TextLine>) {
                map(it.x, it.y);
                // The size stops at 1: a size of 3 scaled by 0.25 gives 1, not 0.75, and the
                // difference does not come back when the text grows again.
                it.size = std::max(it.size * k, 1.0);
            } else if constexpr (std::same_as<T, Picture>) {
                map(it.image.x, it.image.y);
                it.image.scale *= k;
            } else if constexpr (std::same_as<T, Staff>) {
                map(it.x, it.y);
                it.width *= k;
                it.ascender *= k;
                it.cap_height *= k;
                it.x_height *= k;
                it.descender *= k;
            } else if constexpr (std::same_as<T, GlyphCopy>) {
                map(it.x, it.y);
                it.scale *= k;
            }
        },
        item);
}

// Every selected unlocked item and every selected free-drawing contour moved by (dx, dy).
void move_selection(const BoardSession& ctx, double dx, double dy) {
    // Opens no undo step of its own: nudge puts checkpoint_label and commit_and_touch around it,
    // and a drag is closed by end_gesture on release.
    Board& board = current_board(ctx);
    for (std::size_t i : ctx.view.item_selection)
        if (i < board.items.size() && !quillery::board::item_locked(board.items[i])) shift_item(board.items[i], dx, dy);
    move_canvas_contours(ctx, ctx.view.path_selection, dx, dy);
}

// The press of a tool: a pan with the Hand (or Space held), else the tool's own gesture.
void press(const BoardSession& ctx, const CanvasInput& in, const std::vector<BoardItem>& items, std::optional<geom::Rect> frame,
           double t) {
    BoardView& view = ctx.view;
    const geom::Point pointer = view.pointer;
    view.press_point = pointer;
    view.moved = false;
    const geom::Point s = snap_point(ctx, in.ctrl, pointer, t);
    // Tested ahead of the switch so that Space pans with any tool chosen; the Hand case below then
    // has nothing left to do.
    if (view.board_tool == BoardTool::Hand || in.space) {
        view.drag = DragPan{};
        return;
    }
    switch (view.board_tool) {
        case BoardTool::Objects:
            objects_press(ctx, items, in.shift, frame, pointer, t, geom::Point{in.pointer_screen.x, in.pointer_screen.y});
            break;
        case BoardTool::Text: {
            const model::Font& font = ctx.doc().font;
            const double upm = font.info.upm == 0 ? 1.0 : font.info.upm;
            add_text(ctx, "Texte", "Text", view.place_text, ctx.doc().master_id, upm, s.x, s.y);
            view.item_selection = {current_board(ctx).items.size() - 1};
            view.node_selection.clear();
            view.board_tool = BoardTool::Objects;
            break;
        }
        case BoardTool::Staff:
            add_staff(ctx, s);
            view.board_tool = BoardTool::Objects;
            break;
        case BoardTool::Guide: {
            const bool vertical = in.alt || in.shift;
            add_guide(ctx, "Repère", "Guide", model::Guide{s.x, s.y, vertical ? 90.0 : 0.0, false});
            const std::size_t index = current_board(ctx).items.size() - 1;
            view.item_selection = {index};
            view.node_selection.clear();
            // The guide is already placed, and this drag lets the same press go on moving it
            // through drag_guide. The tool is not switched back here, unlike for Text and Staff.
            view.drag = DragGuide{index};
            break;
        }
        case BoardTool::Zoom:
            // The two factors are inverses, 1.6 × 0.625 = 1, so zooming in and then out returns to
            // the same scale unless zoom_about bounds it.
            zoom_about(view, in.canvas_min, in.pointer_screen, view.zoom * (in.alt ? 0.625f : 1.6f));
            break;
        case BoardTool::Hand: break;
    }
}

// The target kept on one axis from the press while Shift is held.
geom::Point one_axis(const CanvasInput& in, geom::Point press, geom::Point target) {
    if (!in.shift) return target;
    // The longer side wins: from (100, 100) to (160, 130) gives (160, 100). On a tie the move is
    // vertical.
    return std::abs(target.x - press.x) > std::abs(target.y - press.y) ? geom::Point{target.x, press.y}
                                                                         : geom::Point{press.x, target.y};
}

// The selection follows the pointer, its corner snapped.
void drag_move(const BoardSession& ctx, const CanvasInput& in, DragMove& mv, double t) {
    const BoardView& view = ctx.view;
    const geom::Point target = one_axis(in, *view.press_point, view.pointer);
    // The field last follows the displacement applied, not the pointer, so snapping does not
    // drift. With last 100, pointer 107 and corner 12, the corner aims at 19; if it snaps to 20,
    // dx is 8 and last becomes 108. On the next frame dx starts at -1, the corner aims at 19
    // again, snaps to 20, and nothing moves.
    double dx = target.x - mv.last.x, dy = target.y - mv.last.y;
    if (auto b = selection_bounds(ctx)) {
        const geom::Point corner{b->x0 + dx, b->y0 + dy};
        const geom::Point snapped = snap_point(ctx, in.ctrl, corner, t);
        dx = snapped.x - b->x0;
        dy = snapped.y - b->y0;
    }
    if (dx != 0.0 || dy != 0.0) {
        move_selection(ctx, dx, dy);
        mv.last = geom::Point{mv.last.x + dx, mv.last.y + dy};
    }
}

void drag_nodes(const BoardSession& ctx, const CanvasInput& in, DragMoveNodes& mn, double t) {
    BoardView& view = ctx.view;
    // The pointer is snapped here, not a corner, and the nodes move by the difference between two
    // targets, so they keep their places relative to each other.
    const geom::Point target = snap_point(ctx, in.ctrl, one_axis(in, *view.press_point, view.pointer), t);
    if (model::Layer* layer = drawing_layer_mut(ctx, *view.item_selection.begin()))
        edit::move_nodes(*layer, view.node_selection, target.x - mn.last.x, target.y - mn.last.y);
    mn.last = target;
}

// The selection scaled about the anchor by the pointer's distance to it over the press's.
void drag_scale(const BoardSession& ctx, const DragScale& sc) {
    BoardView& view = ctx.view;
    const double d0 = sc.start_distance;
    const double d = geom::distance(view.pointer, sc.anchor);
    // A press on the anchor would divide by zero and a pointer on it would shrink the selection to
    // a point, so such a frame is ignored.
    if (d0 <= 1e-6 || d <= 1e-6) return;
    // f is the whole scaling since the press, prev the part already applied and k the step left.
    // With a press distance of 100, a pointer at 150 gives f 1.5 and k 1.5; at 180, f is 1.8 and k
    // is 1.8 / 1.5 = 1.2.
    const double f = d / d0;
    const double prev = get_scale_prev(view, "board-canvas").value_or(1.0);
    const double k = f / prev;
    // A tiny step is skipped without updating prev, so small moves add up until they pass the
    // threshold.
    if (std::abs(k - 1.0) <= 1e-4) return;
    Board& board = current_board(ctx);
    for (std::size_t i : view.item_selection)
        if (i < board.items.size() && !quillery::board::item_locked(board.items[i])) scale_item(board.items[i], sc.anchor, k);
    scale_canvas_contours(ctx, view.path_selection, sc.anchor, k);
    // Stored after the scaling, under the same key that apply_keys clears on Escape; with
    // differing keys an old factor would distort the next scaling.
    set_scale_prev(view, "board-canvas", f);
}

// The guide being placed follows the pointer across its own direction.
void drag_guide(const BoardSession& ctx, const CanvasInput& in, const DragGuide& gd, double t) {
    Board& board = current_board(ctx);
    if (gd.index >= board.items.size()) return;
    auto* g = std::get_if<model::Guide>(&board.items[gd.index]);
    if (!g || g->locked) return;
    const geom::Point s = snap_point(ctx, in.ctrl, ctx.view.pointer, t);
    // A level guide takes only y and an upright one only x; a slanted guide needs both coordinates
    // to pass through the pointer.
    if (std::abs(g->angle) < 1e-6) g->y = s.y;
    else if (std::abs(std::abs(g->angle) - 90.0) < 1e-6) g->x = s.x;
    else {
        g->x = s.x;
        g->y = s.y;
    }
}

void drag(const BoardSession& ctx, const CanvasInput& in, double t) {
    BoardView& view = ctx.view;
    // With t worth 6 screen pixels, a drag starts after 3 pixels at any zoom: at zoom 2, t is 3
    // units and the threshold 1.5. Once set, moved stays true until release, even if the pointer
    // comes back.
    if (geom::distance(view.pointer, *view.press_point) > t / 2.0) view.moved = true;
    if (std::holds_alternative<DragPan>(view.drag)) {
        view.pan.x += in.pointer_delta.x;
        view.pan.y += in.pointer_delta.y;
    } else if (auto* mv = std::get_if<DragMove>(&view.drag); mv && view.moved) {
        drag_move(ctx, in, *mv, t);
    } else if (auto* mn = std::get_if<DragMoveNodes>(&view.drag); mn && view.moved && single_editable_selected(ctx)) {
        drag_nodes(ctx, in, *mn, t);
    } else if (auto* sc = std::get_if<DragScale>(&view.drag); sc && view.moved) {
        drag_scale(ctx, *sc);
    } else if (auto* gd = std::get_if<DragGuide>(&view.drag); gd && view.moved) {
        drag_guide(ctx, in, *gd, t);
    }
}

// A marquee let go: the nodes inside it when one editable drawing is selected (else its
// objects), the objects and paths it picks otherwise; a click without a drag empties.
void release_marquee(const BoardSession& ctx, const CanvasInput& in, const std::vector<BoardItem>& items, geom::Point press,
                     bool moved) {
    BoardView& view = ctx.view;
    const geom::Point pointer = view.pointer;
    const geom::Rect r{std::min(press.x, pointer.x), std::min(press.y, pointer.y), std::max(press.x, pointer.x),
                       std::max(press.y, pointer.y)};
    if (!moved) {
        if (!in.shift) empty_selections(view);
        return;
    }
    if (view.item_selection.size() != 1 || !single_editable_selected(ctx) || in.shift) {
        marquee_select(ctx, items, r, in.shift);
        return;
    }
    if (const model::Layer* layer = drawing_layer(ctx, *view.item_selection.begin())) {
        std::set<NodePair> inside;
        for (std::size_t c = 0; c < layer->contours.size(); ++c)
            for (std::size_t n = 0; n < layer->contours[c].nodes.size(); ++n) {
                const model::Node& node = layer->contours[c].nodes[n];
                // Pairs are (contour, node) indices, and a node on the marquee's edge counts as
                // inside.
                if (node.x >= r.x0 && node.x <= r.x1 && node.y >= r.y0 && node.y <= r.y1) inside.insert({c, n});
            }
        if (!inside.empty()) view.node_selection = std::move(inside);
        else marquee_select(ctx, items, r, false);
    }
}

// A gesture let go: its step stays only when it changed the font; a click without a drag
// on one of several selected things selects it alone.
void release_gesture(const BoardSession& ctx, const CanvasInput& in, const std::vector<BoardItem>& items, const BoardDrag& drag,
                     bool moved, double t) {
    BoardView& view = ctx.view;
    // Comes before the early return, so the gesture is closed even when nothing moved.
    end_gesture(ctx);
    if (!std::holds_alternative<DragMove>(drag) || moved || in.shift) return;
    const auto contour = canvas_contour_at(ctx, view.pointer, t);
    if (contour && view.item_selection.size() + view.path_selection.size() >= 2) {
        view.path_selection = {*contour};
        view.item_selection.clear();
    } else if (auto hit = quillery::board::item_at(ctx.doc().font, items, view.pointer, t);
               hit && view.item_selection.size() >= 2) {
        view.item_selection = {*hit};
        view.node_selection.clear();
    }
}

void release(const BoardSession& ctx, const CanvasInput& in, const std::vector<BoardItem>& items, double t) {
    BoardView& view = ctx.view;
    // The press, drag and moved values are copied before the view is reset, and the helpers work
    // from the copies: the view has already left the gesture when they run.
    const geom::Point press = *view.press_point;
    const BoardDrag drag = view.drag;
    const bool moved = view.moved;
    view.press_point.reset();
    view.drag = DragNone{};
    if (std::holds_alternative<DragMarquee>(drag)) release_marquee(ctx, in, items, press, moved);
    else if (!std::holds_alternative<DragPan>(drag) && !std::holds_alternative<DragNone>(drag))
        release_gesture(ctx, in, items, drag, moved, t);
    view.moved = false;
}

// A double click: a drawing opens in the free drawing; on the one selected drawing, a node
// turns smooth or corner; else the object under the pointer is selected.
void double_click(const BoardSession& ctx, const std::vector<BoardItem>& items, double t) {
    BoardView& view = ctx.view;
    const geom::Point pointer = view.pointer;
    const model::Font& font = ctx.doc().font;
    const auto hit = quillery::board::item_at(font, items, pointer, t);
    if (hit && *hit < items.size() && std::holds_alternative<Drawing>(items[*hit])) {
        if (open_in_free_drawing(ctx, *hit))
            ctx.session.status = lang::tr(
                ctx.session.english,
                "Dessin ouvert dans le dessin libre\u00a0: tous les outils de tracé y travaillent (V deux fois\u00a0: "
                "retour aux objets).",
                "Drawing opened in the free drawing: every drawing tool works on it (V twice: back to objects).");
        return;
    }
    Board& board = current_board(ctx);
    // Set when the click should select what lies under it: nothing selected, or one object that is
    // neither a Drawing nor a GlyphCopy. With several selected it stays false and nothing changes.
    bool look = view.item_selection.empty();
    if (view.item_selection.size() == 1) {
        const std::size_t i = *view.item_selection.begin();
        if (i < board.items.size()) {
            if (const auto* d = std::get_if<Drawing>(&board.items[i])) {
                // A selected drawing gets here when item_at found another kind of object or
                // nothing. Only a node near the pointer is toggled; without one, no undo step is
                // opened.
                if (auto node = nearest_node(d->layer.contours, pointer, t)) {
                    checkpoint_label(ctx, "Lisse ou angle", "Smooth or corner");
                    if (model::Layer* layer = drawing_layer_mut(ctx, i)) edit::toggle_smooth(*layer, {*node});
                    commit_and_touch(ctx);
                }
            } else if (!std::holds_alternative<GlyphCopy>(board.items[i])) {
                look = true;
            }
        }
    }
    if (look) {
        if (auto h = quillery::board::item_at(font, items, pointer, t)) {
            view.item_selection = {*h};
            view.node_selection.clear();
        }
    }
}

void nudge(const BoardSession& ctx, double dx, double dy) {
    // apply_keys calls this on each pass, even with a zero nudge; leaving here keeps a still frame
    // from opening an undo step.
    if (dx == 0.0 && dy == 0.0) return;
    BoardView& view = ctx.view;
    Board& board = current_board(ctx);
    // Three cases, in this order: contours alone, the chosen nodes of one drawing, then whole
    // objects. Each opens its own undo step and closes it with commit_and_touch.
    if (view.item_selection.empty()) {
        if (view.path_selection.empty()) return;
        checkpoint_label(ctx, "Déplacer", "Move");
        move_canvas_contours(ctx, view.path_selection, dx, dy);
        commit_and_touch(ctx);
        return;
    }
    if (single_editable_selected(ctx) && !view.node_selection.empty()) {
        checkpoint_label(ctx, "Déplacer des nœuds", "Move nodes");
        const std::size_t i = *view.item_selection.begin();
        // Runs after the checkpoint, so the copy belongs to the undo step, and before
        // drawing_layer_mut asks for the layer at the same index.
        copy_to_drawing(ctx, i);
        move_canvas_contours(ctx, view.path_selection, dx, dy);
        if (model::Layer* layer = drawing_layer_mut(ctx, i)) edit::nudge(*layer, view.node_selection, dx, dy);
        commit_and_touch(ctx);
        return;
    }
    // A selection made only of locked objects moves nothing, so it must not leave an empty undo
    // step.
    bool any = !view.path_selection.empty();
    for (std::size_t i : view.item_selection)
        if (i < board.items.size() && !quillery::board::item_locked(board.items[i])) any = true;
    if (!any) return;
    checkpoint_label(ctx, "Déplacer", "Move");
    move_selection(ctx, dx, dy);
    commit_and_touch(ctx);
}

void apply_keys(const BoardSession& ctx, const CanvasKeys& keys) {
    BoardView& view = ctx.view;
    // The order matters when several keys arrive together: Escape empties the selection before
    // remove looks at it, and copy and paste come after the nudge.
    if (keys.fit) view.fit_request = true;
    if (keys.duplicate) duplicate_selection(ctx);
    if (keys.select_all) {
        view.item_selection.clear();
        for (std::size_t i = 0; i < current_board(ctx).items.size(); ++i) view.item_selection.insert(i);
        view.node_selection.clear();
    }
    if (keys.escape) {
        empty_selections(view);
        reset_gesture(view);
        // Forgets the factor drag_scale had reached, so the next scaling starts again from 1.
        take_scale_prev(view, "board-canvas");
    }
    if (keys.remove) delete_selection(ctx);
    if (keys.board_tool) choose_board_tool(ctx, *keys.board_tool);
    if (keys.drawing_tool) choose_drawing_tool(ctx, *keys.drawing_tool);
    nudge(ctx, keys.nudge_dx, keys.nudge_dy);
    if (keys.copy && (!view.item_selection.empty() || !view.path_selection.empty()))
        copy_selection(ctx, keys.cut, [](std::string text) {
            ImGui::SetClipboardText(text.c_str());
            return true;
        });
    if (keys.paste) paste_text(ctx, *keys.paste);
}

// The objects canvas's input and keys applied, then its picture.
void objects_canvas(const BoardSession& ctx, const Actions& actions) {
    BoardView& view = ctx.view;
    const Mapping m = mapping_of(view, actions.canvas_min);
    std::optional<geom::Rect> frame;
    if (auto b = selection_bounds(ctx)) {
        // Board y goes up and screen y goes down, so the upper edge y1 gives the frame's first
        // corner.
        const ImVec2 a = m.to_screen({b->x0, b->y1}), c = m.to_screen({b->x1, b->y0});
        frame = geom::Rect{a.x, a.y, c.x, c.y};
    }
    // The items are read where they are: no input step removes one while they are read.
    canvas_input(ctx, *actions.input, current_board(ctx).items, frame);
    // Away from the canvas the keys still act as long as something is selected; the test follows
    // canvas_input, so it sees the selection this frame's click has made.
    if (actions.keys && (actions.input->hovered || !view.item_selection.empty() || !view.path_selection.empty()))
        apply_keys(ctx, *actions.keys);
    paint_canvas(paint_context(ctx), view, actions.canvas_min, actions.canvas_size);
}

}  // namespace

editview::CanvasContext free_drawing_context(const BoardSession& ctx) {
    // Filled with pointers into the session and the document, so it is to be used while they
    // stand; view builds a new one on each pass.
    editview::CanvasContext context;
    context.font = &ctx.doc().font;
    context.master_id = ctx.doc().master_id;
    context.layer_id = ctx.doc().master_id;
    context.revision = ctx.session.revision;
    context.settings = &ctx.session.settings;
    context.palette = &ctx.session.palette;
    context.meshes = &ctx.session.glyph_meshes;
    context.keyboard_taken = ImGui::GetIO().WantTextInput || ctx.session.text_input_focused;
    context.images = &ctx.session.image_cache();
    context.english = ctx.session.english;
    return context;
}

void choose_drawing_tool(const BoardSession& ctx, editview::Tool tool) {
    select_drawing_tool(ctx.view, tool);
    // The board's editor state is the one in use while a board is mounted.
    editview::EditView& editor = ctx.mounted ? ctx.doc().edit_view : ctx.edit_view;
    editor.tool = tool;
}

void choose_board_tool(const BoardSession& ctx, BoardTool tool) { select_board_tool(ctx.view, tool); }

void canvas_input(const BoardSession& ctx, const CanvasInput& in, const std::vector<BoardItem>& items,
                  std::optional<geom::Rect> frame) {
    BoardView& view = ctx.view;
    // Six screen pixels in board units, so hit and snap distances look the same at any zoom: 6
    // units at zoom 1, 1.5 at zoom 4.
    const double t = 6.0 / view.zoom;
    if (in.pressed && in.hovered) press(ctx, in, items, frame, t);
    else if (in.held && view.press_point) drag(ctx, in, t);
    // Tested apart from the press, so a press and a release within one frame both take effect.
    // press_point decides, not hovering: a gesture begun on the canvas ends even outside it.
    if (in.released && view.press_point) release(ctx, in, items, t);
    // Reads the tool from the input, since press may just have put view.board_tool back to
    // Objects.
    if (in.double_clicked && in.hovered && in.tool_at_start == BoardTool::Objects) double_click(ctx, items, t);
}

void view(const BoardSession& ctx, const GlyphEditorArea& glyph_editor) {
    ensure_board(ctx);
    BoardView& view = ctx.view;
    const Context context{ctx.session.english,
                          &ctx.session.palette,
                          &ctx.doc().font,
                          &current_board(ctx),
                          ctx.mounted.has_value(),
                          ctx.session.text_input_focused,
                          ctx.doc().edit_view.tool == editview::Tool::Select};
    // draw gives back what the user asked for, and the steps below carry it out. The tool is set
    // first, so the glyph editor already runs with it in the same frame.
    const Actions actions = draw(context, view);
    if (actions.drawing_tool) {
        editview::EditView& editor = ctx.mounted ? ctx.doc().edit_view : ctx.edit_view;
        editor.tool = *actions.drawing_tool;
    }
    if (actions.free_drawing) {
        begin_free_drawing(*actions.free_drawing);
        glyph_editor(free_drawing_context(ctx));
        end_free_drawing();
    }
    if (actions.input) objects_canvas(ctx, actions);
    if (!view.board_message.empty()) {
        // The message moves to the status once. The clear is needed because a moved-from string
        // has no guaranteed content and could be taken for a new message on the next frame.
        ctx.session.status = std::move(view.board_message);
        view.board_message.clear();
    }
    dialogs(ctx);
}

}  // namespace quillery::ui::board
