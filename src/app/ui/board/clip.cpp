// The board clipboard: what Copy and Cut put on the system clipboard, and what a paste of
// a board clip, a glyph clip or SVG text makes on the current board.
#include <fmt/format.h>

#include "app/ui/board/commands.h"
#include "app/lang/lang.h"
#include "core/edit/edit.h"
#include "core/planche/planche.h"

namespace quillery::ui::board {

namespace {

using quillery::board::Drawing;

// An open contour without a brush of its own travels with its layer's.
model::Contour with_layer_ink(model::Contour contour, const model::Layer& layer) {
    // A closed contour, or one with a brush of its own, comes back unchanged; the layer's brush
    // never replaces an existing one.
    if (!contour.closed && !contour.ink && layer.ink) contour.ink = layer.ink;
    return contour;
}

}  // namespace

std::vector<BoardItem> copy_list(const BoardSession& ctx) {
    const BoardView& view = ctx.view;
    const Board& board = current_board(ctx);
    std::vector<BoardItem> out = selected_items(ctx);
    // Selected free-drawing contours travel together as one drawing, after the objects, and an
    // index past the end of the canvas is skipped.
    if (!view.path_selection.empty()) {
        model::Layer layer;
        layer.ink = board.canvas.ink;
        for (std::size_t i : view.path_selection)
            if (i < board.canvas.contours.size()) layer.contours.push_back(with_layer_ink(board.canvas.contours[i], board.canvas));
        out.push_back(Drawing{"", std::move(layer), false});
    }
    return out;
}

std::string write_clip(const std::vector<BoardItem>& items, const model::Font& font) {
    std::vector<model::Contour> contours;
    for (const BoardItem& item : items) {
        // An object that gives no layer adds no outlines here, yet it still reaches the clip
        // through `items`.
        const auto layer = quillery::board::as_layer(item, font);
        if (!layer) continue;
        for (const model::Contour& c : layer->contours) contours.push_back(with_layer_ink(c, *layer));
    }
    return clip::write_board_clip(contours, items);
}

void copy_selection(const BoardSession& ctx, bool cut, const std::function<bool(std::string)>& set_clipboard) {
    const BoardView& view = ctx.view;
    // Without this return, Copy with nothing selected would replace the clipboard's content with
    // an empty clip.
    if (view.item_selection.empty() && view.path_selection.empty()) return;
    std::string text = write_clip(copy_list(ctx), ctx.doc().font);
    // A Cut whose text the clipboard did not take deletes nothing.
    if (!set_clipboard(std::move(text))) return;
    if (cut) delete_selection(ctx);
}

void paste_text(const BoardSession& ctx, std::string_view text) {
    ensure_board(ctx);
    clip::PasteRequest request = clip::classify_board_paste(text);
    if (request.kind == clip::PasteKind::Svg) {
        import_svg(ctx, text, lang::tr(ctx.session.english, "presse-papiers", "clipboard"));
        return;
    }
    if (request.kind != clip::PasteKind::Clip) return;
    clip::Clip& clip = request.clip;
    // The board objects win over the outlines: `write_clip` stores both for the same selection, so
    // using both would paste everything twice.
    if (!clip.quillery_board.empty()) {
        insert_pasted(ctx, std::move(clip.quillery_board));
        return;
    }
    if (clip.contours.empty() && clip.components.empty()) return;
    model::Layer layer;
    // The new drawing takes the brush of the first open contour that has one; this must run before
    // the contours are moved out of the clip.
    for (const model::Contour& c : clip.contours) {
        if (!c.closed && c.ink) {
            layer.ink = c.ink;
            break;
        }
    }
    layer.contours = std::move(clip.contours);
    layer.components = std::move(clip.components);
    edit::decompose(ctx.doc().font, layer, ctx.doc().master_id);
    std::vector<BoardItem> items;
    items.push_back(Drawing{std::string(lang::tr(ctx.session.english, "Collé", "Pasted")), std::move(layer), false});
    insert_pasted(ctx, std::move(items));
}

// After a Cut the objects are gone from the board, so the paste lands where they were. After a
// Copy they are all still there, and an object at (100, 500) is pasted at (120, 480) so that it
// doesn't hide its source. One missing object is enough to keep the whole paste in place.
void insert_pasted(const BoardSession& ctx, std::vector<BoardItem> items) {
    if (items.empty()) return;
    Board& board = current_board(ctx);
    bool all_present = true;
    for (const BoardItem& item : items) all_present = all_present && items_contain(item, board.items);
    if (all_present)
        for (BoardItem& item : items) shift_item(item, 20.0, -20.0);
    checkpoint_label(ctx, "Coller", "Paste");
    // Pasted objects go at the end, so with 5 objects on the board and 2 pasted, indices 5 and 6
    // become the selection.
    const std::size_t first = current_board(ctx).items.size();
    for (BoardItem& item : items) current_board(ctx).items.push_back(std::move(item));
    commit_and_touch(ctx);
    BoardView& view = ctx.view;
    view.item_selection.clear();
    for (std::size_t i = first; i < current_board(ctx).items.size(); ++i) view.item_selection.insert(i);
    view.node_selection.clear();
}

}  // namespace quillery::ui::board
