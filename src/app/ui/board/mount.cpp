// The picture of the Board view's objects canvas on the session (its context; the
// painting is board.h's), and the free drawing lent to the glyph editor around each frame.
#include <algorithm>

#include "app/ui/board/commands.h"
#include "core/board/board.h"
#include "core/planche/planche.h"

namespace quillery::ui::board {

PaintContext paint_context(const BoardSession& ctx) {
    const Board& board = current_board(ctx);
    // The picture textures are made the first time a picture is painted.
    if (std::ranges::any_of(board.items, [](const BoardItem& item) { return std::holds_alternative<quillery::board::Picture>(item); }))
        ctx.session.image_cache();
    return PaintContext{ctx.session.english,
                        &ctx.session.palette,
                        &ctx.doc().font,
                        &board,
                        &ctx.session.settings,
                        ctx.session.revision,
                        ctx.doc().master_id,
                        &ctx.session.glyph_meshes,
                        ctx.session.image_textures.get(),
                        selection_bounds(ctx)};
}

void paint(const BoardSession& ctx, ImDrawList* dl, const Mapping& m, ImVec2 canvas_min, ImVec2 canvas_size) {
    paint(paint_context(ctx), ctx.view, dl, m, canvas_min, canvas_size);
}

// ---- The free drawing around each frame ----

void mount_for_frame(const BoardSession& ctx) {
    ctx.mounted.reset();
    model::Font& font = ctx.doc().font;
    BoardView& view = ctx.view;
    if (ctx.doc().view != app::View::Board || font.boards.empty() || !view.drawing_tool) return;
    const std::size_t position = std::min(view.board_index, font.boards.size() - 1);
    auto name = quillery::board::mount(font, position, ctx.doc().master_id);
    if (!name) return;
    std::swap(ctx.doc().edit_view, ctx.edit_view);
    editview::EditView& editor = ctx.doc().edit_view;
    editor.board_mode = true;
    editor.edit_line = {*name};
    editor.current = 0;
    editor.tool = *view.drawing_tool;
    ctx.mounted = std::pair{position, *name};
}

void unmount_after_frame(const BoardSession& ctx) {
    if (!ctx.mounted) return;
    ctx.mounted.reset();
    const editview::Tool tool = ctx.doc().edit_view.tool;
    std::swap(ctx.doc().edit_view, ctx.edit_view);
    BoardView& view = ctx.view;
    if (view.drawing_tool) {
        if (tool == editview::Tool::Text) {
            view.board_tool = BoardTool::Text;
            view.drawing_tool.reset();
        } else {
            view.drawing_tool = tool;
        }
    }
}

}  // namespace quillery::ui::board
