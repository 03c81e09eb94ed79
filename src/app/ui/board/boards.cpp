// Boards on the session: the default board, the held undo step of board commands,
// new and chosen boards, the selection and hit-testing of the Objects tool, snapping and
// the free-drawing transforms.
#include "app/ui/board/commands.h"

#include <cmath>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "core/planche/planche.h"
#include "core/project/project.h"

namespace quillery::ui::board {

namespace {

using quillery::board::Drawing;
using quillery::board::GlyphCopy;

// Boards are compared first, so a board edit is settled without building two project texts. If
// either text can't be made the answer is false, and the caller then keeps the undo step rather
// than losing it.
bool same_font(const model::Font& a, const model::Font& b) {
    if (!(a.boards == b.boards)) return false;
    // The project text covers every saved field; a change nobody saves is no change.
    auto ta = project::to_json(a);
    auto tb = project::to_json(b);
    return ta && tb && *ta == *tb;
}

}  // namespace

// ---- Boards and steps ----

void ensure_board(const BoardSession& ctx) {
    // The default board is added with no undo step and no touch, so merely looking at a font
    // without boards does not count as an edit.
    model::Font& font = ctx.doc().font;
    if (font.boards.empty()) {
        quillery::board::Board first;
        first.name = lang::tr(ctx.session.english, "Planche 1", "Board 1");
        font.boards.push_back(std::move(first));
    }
    BoardView& view = ctx.view;
    // The index can outlive its board when the list gets shorter: index 3 with two boards left
    // becomes 1. The block above guarantees one board, so size() - 1 can't wrap. Selections hold
    // positions within a board and mean nothing on another one, so they go too, along with the
    // drag.
    if (view.board_index >= font.boards.size()) {
        view.board_index = font.boards.size() - 1;
        empty_selections(view);
        view.drag = DragNone{};
    }
}

// The reference points into font.boards. Adding a board may move the vector's storage, so fetch it
// again after any change to the list instead of keeping it.
Board& current_board(const BoardSession& ctx) {
    ensure_board(ctx);
    return ctx.doc().font.boards[ctx.view.board_index];
}

// Call this before changing the font: it copies the whole font as it stands, and commit_step later
// compares that copy with the edited one. A step still held is committed first, so its changes get
// their own entry under their own label.
void checkpoint_label(const BoardSession& ctx, std::string_view french, std::string_view english) {
    commit_step(ctx);
    ctx.session.cancel_preview();
    app::UndoEntry entry{app::FontSnapshot{std::make_unique<model::Font>(ctx.doc().font)},
                         std::string(lang::tr(ctx.session.english, french, english)),
                         ctx.session.services.clock->now()};
    ctx.step = app::PendingFieldStep{std::move(entry), ctx.doc().backup_id};
}

// True only when an entry really reached the undo stack. The held step is consumed on every path,
// so a second call in a row does nothing and returns false.
bool commit_step(const BoardSession& ctx) {
    if (!ctx.step) return false;
    app::PendingFieldStep step = std::move(*ctx.step);
    ctx.step.reset();
    // A step taken on another document is dropped, since its snapshot would put that document's
    // font into this one.
    if (step.document != ctx.doc().backup_id) return false;
    const auto* whole = std::get_if<app::FontSnapshot>(&step.entry.snapshot);
    if (!whole || !whole->font || same_font(*whole->font, ctx.doc().font)) return false;
    ctx.session.push_undo(std::move(step.entry.label), std::move(step.entry.snapshot));
    return true;
}

void drop_step(const BoardSession& ctx) { ctx.step.reset(); }

// Touches the session even if no step was pushed, unlike end_gesture, which touches only after a
// real change.
void commit_and_touch(const BoardSession& ctx) {
    commit_step(ctx);
    ctx.session.touch();
}

// The new board takes the count plus one as its number, so with two boards it is "Planche 3". The
// step is committed before the board is chosen. The view's index was valid for the shorter list,
// so it always differs from the new last index and choose_board goes through.
void new_board(const BoardSession& ctx) {
    ensure_board(ctx);
    model::Font& font = ctx.doc().font;
    checkpoint_label(ctx, "Nouvelle planche", "New board");
    quillery::board::Board board;
    board.name = fmt::format("{} {}", lang::tr(ctx.session.english, "Planche", "Board"), font.boards.size() + 1);
    font.boards.push_back(std::move(board));
    commit_and_touch(ctx);
    choose_board(ctx, font.boards.size() - 1);
}

// Choosing the current board or an index out of range changes nothing, so the selection, zoom and
// pan survive. Otherwise the fit is only requested here, because the canvas size is known when the
// frame is drawn.
void choose_board(const BoardSession& ctx, std::size_t index) {
    BoardView& view = ctx.view;
    if (index == view.board_index || index >= ctx.doc().font.boards.size()) return;
    view.board_index = index;
    empty_selections(view);
    reset_gesture(view);
    view.fit_request = true;
    view.image_cache.clear();
}

// ---- Selection and hit-testing ----

std::optional<geom::Rect> selection_bounds(const BoardSession& ctx) {
    // Indices past the end of the items are skipped, and so are objects without bounds. The result
    // stays empty when nothing selected has an extent, which callers must test before using it.
    const Board& board = current_board(ctx);
    const model::Font& font = ctx.doc().font;
    std::optional<geom::Rect> out;
    auto add = [&](const std::optional<geom::Rect>& r) {
        if (r) out = out ? quillery::board::unite(*out, *r) : *r;
    };
    for (std::size_t i : ctx.view.item_selection)
        if (i < board.items.size()) add(quillery::board::bounds(board.items[i], font));
    for (std::size_t i : ctx.view.path_selection) add(contour_bounds(board.canvas, i));
    return out;
}

std::optional<std::size_t> canvas_contour_at(const BoardSession& ctx, geom::Point p, double t) {
    const model::Layer& canvas = current_board(ctx).canvas;
    // Runs from the last contour to the first, so the later one wins where two overlap. Each
    // contour is tested alone: a point in the hole of a ring hits the inner contour, whatever the
    // direction of the outer one.
    for (std::size_t i = canvas.contours.size(); i-- > 0;) {
        geom::BezPath path;
        canvas.contours[i].append_to(path);
        if (canvas.contours[i].closed) {
            // A closed contour is hit anywhere inside or within t of its outline. An open one has
            // no inside, so only its line counts, with the tolerance widened by its ink pad.
            if (quillery::board::segment_winding(path, p) != 0 || quillery::board::path_near(path, p, t)) return i;
        } else if (quillery::board::path_near(path, p, t + ink_pad(canvas, i))) {
            return i;
        }
    }
    return std::nullopt;
}

// Freezes a glyph copy into a drawing with its own outlines, at the same index so that selections
// still point to it. Other kinds of item are left alone, so it can be called without checking
// first.
void copy_to_drawing(const BoardSession& ctx, std::size_t index) {
    Board& board = current_board(ctx);
    if (index >= board.items.size()) return;
    const auto* copy = std::get_if<GlyphCopy>(&board.items[index]);
    if (!copy) return;
    // The drawing must be complete before the assignment below, because copy points into the very
    // item being replaced.
    Drawing drawing{copy->glyph, quillery::board::layer(*copy, ctx.doc().font), copy->locked};
    board.items[index] = std::move(drawing);
}

void objects_press(const BoardSession& ctx, const std::vector<BoardItem>& items, bool shift, std::optional<geom::Rect> frame,
                   geom::Point pointer, double t, geom::Point screen) {
    // The targets are tried in a fixed order and the first hit ends the press: scale handles,
    // nodes, free contours, then objects. Each hit that may lead to an edit takes its checkpoint
    // before the drag starts.
    BoardView& view = ctx.view;
    Board& board = current_board(ctx);
    // 1. Scale handles at the corners of the selection frame.
    if (frame) {
        if (auto b = selection_bounds(ctx)) {
            const geom::Point corners[4] = {{frame->x0, frame->y0}, {frame->x1, frame->y0}, {frame->x1, frame->y1},
                                            {frame->x0, frame->y1}};
            // The anchor is the corner opposite the handle. The frame is in screen units with y
            // down and the bounds in board units with y up, so the first corner, top left on
            // screen, pairs with (x1, y0), bottom right on the board.
            const geom::Point anchors[4] = {{b->x1, b->y0}, {b->x0, b->y0}, {b->x0, b->y1}, {b->x1, b->y1}};
            for (int i = 0; i < 4; ++i) {
                // Measured in screen pixels, so the handles keep the same reach at any zoom.
                if (geom::distance(screen, corners[i]) <= 6.0) {
                    checkpoint_label(ctx, "Mettre à l'échelle", "Scale");
                    view.drag = DragScale{geom::distance(pointer, anchors[i]), anchors[i]};
                    return;
                }
            }
        }
    }
    // 2. A node of the one selected drawing or glyph copy.
    if (view.item_selection.size() == 1) {
        const std::size_t i = *view.item_selection.begin();
        if (i < board.items.size() && i < items.size()) {
            // Declared outside the branches because layer may point into it until the node search
            // is done. The board itself stays unchanged unless a node is hit.
            std::optional<model::Layer> copied;
            const model::Layer* layer = nullptr;
            if (const auto* d = std::get_if<Drawing>(&board.items[i])) {
                layer = &d->layer;
            } else if (const auto* c = std::get_if<GlyphCopy>(&board.items[i])) {
                copied = quillery::board::layer(*c, ctx.doc().font);
                layer = &*copied;
            }
            if (layer) {
                if (auto node = nearest_node(layer->contours, pointer, t)) {
                    if (shift) {
                        // erase returns 0 when the node was not selected, so Shift toggles it.
                        // Without Shift, a press on a node already selected keeps the whole set,
                        // which lets several nodes be dragged together.
                        if (!view.node_selection.erase(*node)) view.node_selection.insert(*node);
                    } else if (!view.node_selection.contains(*node)) {
                        view.node_selection = {*node};
                    }
                    // The checkpoint comes before the conversion to a drawing, so undoing the step
                    // brings the glyph copy back as well.
                    checkpoint_label(ctx, "Déplacer des nœuds", "Move nodes");
                    copy_to_drawing(ctx, i);
                    view.drag = DragMoveNodes{pointer};
                    return;
                }
            }
        }
    }
    // 3. A contour of the free drawing.
    if (auto c = canvas_contour_at(ctx, pointer, t)) {
        if (shift) {
            if (!view.path_selection.erase(*c)) view.path_selection.insert(*c);
        } else if (!view.path_selection.contains(*c)) {
            // A plain press on an unselected contour replaces both selections. Pressing one that
            // is already selected keeps the objects too, so contours and objects can be moved as
            // one.
            view.path_selection = {*c};
            view.item_selection.clear();
        }
        view.node_selection.clear();
        checkpoint_label(ctx, "Déplacer", "Move");
        view.drag = DragMove{pointer};
        return;
    }
    // 4. An object, else a marquee.
    const auto hit = quillery::board::item_at(ctx.doc().font, items, pointer, t);
    if (!hit) {
        // The selection is left as it is for now; marquee_select replaces or extends it once the
        // rectangle is known.
        view.drag = DragMarquee{};
        return;
    }
    if (shift) {
        if (!view.item_selection.erase(*hit)) view.item_selection.insert(*hit);
    } else if (!view.item_selection.contains(*hit)) {
        view.item_selection = {*hit};
        view.path_selection.clear();
    }
    view.node_selection.clear();
    checkpoint_label(ctx, "Déplacer", "Move");
    view.drag = DragMove{pointer};
}

void end_gesture(const BoardSession& ctx) {
    // A gesture that moved nothing leaves no step behind.
    if (commit_step(ctx)) ctx.session.touch();
    take_scale_prev(ctx.view, "board-canvas");
    reset_gesture(ctx.view);
}

void marquee_select(const BoardSession& ctx, const std::vector<BoardItem>& items, const geom::Rect& marquee, bool additive) {
    BoardView& view = ctx.view;
    const std::set<std::size_t> caught = app::board_marquee_items(ctx.doc().font, items, marquee);
    const std::set<std::size_t> paths = app::drawing_marquee_contours(current_board(ctx).canvas, marquee);
    // Additive only adds: something already selected and caught again stays selected, unlike a
    // Shift press, which would remove it.
    if (additive) {
        view.item_selection.insert(caught.begin(), caught.end());
        view.path_selection.insert(paths.begin(), paths.end());
    } else {
        view.item_selection = caught;
        view.path_selection = paths;
    }
    // Node selections refer to the single object being edited, so they can't outlast a change of
    // objects.
    view.node_selection.clear();
}

std::optional<Staff> staff_under_selection(const BoardSession& ctx) {
    const auto bounds = selection_bounds(ctx);
    if (!bounds) return std::nullopt;
    const Board& board = current_board(ctx);
    for (std::size_t i = board.items.size(); i-- > 0;) {
        const auto* s = std::get_if<Staff>(&board.items[i]);
        // A selected staff is passed over, otherwise it would find itself under its own bounds.
        if (!s || ctx.view.item_selection.contains(i)) continue;
        // The limits keep the rectangle from collapsing or turning over: a positive descender
        // counts as 0, and width and height above the baseline are at least 1. With ascender and
        // cap height both 0, the top is y + 1.
        const geom::Rect r{s->x, s->y + std::fmin(s->descender, 0.0), s->x + std::fmax(s->width, 1.0),
                           s->y + std::fmax(std::fmax(s->ascender, s->cap_height), 1.0)};
        if (picked(r, *bounds) || (r.x0 <= bounds->center().x && bounds->center().x < r.x1 &&
                                   r.y0 <= bounds->center().y && bounds->center().y < r.y1))
            return *s;
    }
    return std::nullopt;
}

// Looks at the objects only; selected contours of the free drawing don't affect the answer. An
// index left over from a longer list gives false.
bool single_editable_selected(const BoardSession& ctx) {
    const BoardView& view = ctx.view;
    if (view.item_selection.size() != 1) return false;
    const Board& board = current_board(ctx);
    const std::size_t i = *view.item_selection.begin();
    return i < board.items.size() &&
           (std::holds_alternative<Drawing>(board.items[i]) || std::holds_alternative<GlyphCopy>(board.items[i]));
}

const model::Layer* drawing_layer(const BoardSession& ctx, std::size_t index) { return drawing_layer_mut(ctx, index); }

// Null for a glyph copy too, until copy_to_drawing has converted it. The pointer leads into the
// board's items, so don't hold it across a change to that list.
model::Layer* drawing_layer_mut(const BoardSession& ctx, std::size_t index) {
    Board& board = current_board(ctx);
    if (index >= board.items.size()) return nullptr;
    auto* d = std::get_if<Drawing>(&board.items[index]);
    return d ? &d->layer : nullptr;
}

// ---- Snapping and free-drawing transforms ----

geom::Point snap_point(const BoardSession& ctx, bool no_snap, geom::Point p, double t) {
    const settings::Settings& s = ctx.session.settings;
    if (no_snap || !s.snap) return p;
    // Each axis keeps its own nearest line, so a point can take its y from a staff and its x from
    // the grid. At equal distances the line offered first stays.
    struct Axis {
        std::optional<double> best;
        double distance = 0.0;
        void offer(double value, double candidate, double t) {
            const double d = std::abs(value - candidate);
            if (d <= t && (!best || d < distance)) {
                best = candidate;
                distance = d;
            }
        }
    } ax, ay;
    for (const BoardItem& item : current_board(ctx).items) {
        if (const auto* st = std::get_if<Staff>(&item); st && s.snap_metrics) {
            for (double v : {st->y + st->descender, st->y, st->y + st->x_height, st->y + st->cap_height,
                             st->y + st->ascender})
                ay.offer(p.y, v, t);
            for (double v : {st->x, st->x + st->width}) ax.offer(p.x, v, t);
        } else if (const auto* g = std::get_if<model::Guide>(&item); g && s.snap_guides) {
            // Only horizontal and vertical guides can settle a single coordinate; slanted ones are
            // passed over.
            if (std::abs(g->angle) < 1e-6) ay.offer(p.y, g->y, t);
            else if (std::abs(g->angle - 90.0) < 1e-6) ax.offer(p.x, g->x, t);
        }
    }
    auto settle = [&](double v, const Axis& object) {
        if (s.snap_grid && s.grid_step > 0) {
            const double g = s.grid_step * std::round(v / s.grid_step);
            // The grid pays a quarter unit: an object line at the same distance wins.
            const double d = std::abs(v - g) + 0.25;
            if (d <= t && (!object.best || d < object.distance)) return g;
        }
        return object.best ? *object.best : v;
    };
    return {settle(p.x, ax), settle(p.y, ay)};
}

void scale_canvas_contours(const BoardSession& ctx, const std::set<std::size_t>& contours, geom::Point a, double k) {
    model::Layer& canvas = current_board(ctx).canvas;
    for (std::size_t i : contours) {
        if (i >= canvas.contours.size()) continue;
        for (model::Node& n : canvas.contours[i].nodes) {
            // The anchor stays fixed: with a.x = 100 and k = 2, a node at 130 goes to 160. Nodes
            // change in place, so k is relative to their present positions and repeated calls
            // multiply. The undo step is the caller's concern.
            n.x = (n.x - a.x) * k + a.x;
            n.y = (n.y - a.y) * k + a.y;
        }
    }
}

void move_canvas_contours(const BoardSession& ctx, const std::set<std::size_t>& contours, double dx, double dy) {
    model::Layer& canvas = current_board(ctx).canvas;
    for (std::size_t i : contours) {
        if (i >= canvas.contours.size()) continue;
        for (model::Node& n : canvas.contours[i].nodes) {
            // Offsets add up over calls, so a drag must pass the movement since the last call, not
            // the total since the press.
            n.x += dx;
            n.y += dy;
        }
    }
}

}  // namespace quillery::ui::board
