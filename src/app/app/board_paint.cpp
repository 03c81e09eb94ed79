// The picture of the Board view's objects canvas beside the application (its context; the
// painting is app/ui/board's), and the free drawing lent to the glyph editor around each frame.
#include <algorithm>

#include "app/app/app.h"
#include "app/app/board.h"
#include "app/app/frame_parts.h"
#include "core/board/board.h"
#include "core/planche/planche.h"

namespace quillery::ui::board {

PaintContext paint_context(app::App& app) {
    const Board& board = current_board(app);
    // The picture textures are made the first time a picture is painted.
    if (!app.image_textures &&
        std::ranges::any_of(board.items, [](const BoardItem& item) { return std::holds_alternative<quillery::board::Picture>(item); }))
        app.image_textures = app::gl_image_cache();
    return PaintContext{&app.palette,         &app.doc().font,           &board,
                        &app.settings,        app.revision,              app.doc().master_id,
                        &app.glyph_meshes,    app.image_textures.get(),  selection_bounds(app)};
}

void paint(app::App& app, ImDrawList* dl, const Mapping& m, ImVec2 canvas_min, ImVec2 canvas_size) {
    paint(paint_context(app), app.board, dl, m, canvas_min, canvas_size);
}

// ---- The free drawing around each frame ----

void mount_for_frame(app::App& app) {
    app.board_mounted.reset();
    model::Font& font = app.doc().font;
    BoardView& view = app.board;
    if (app.doc().view != app::View::Board || font.boards.empty() || !view.drawing_tool) return;
    const std::size_t position = std::min(view.board_index, font.boards.size() - 1);
    auto name = quillery::board::mount(font, position, app.doc().master_id);
    if (!name) return;
    std::swap(app.doc().edit_view, app.board_edit_view);
    editview::EditView& editor = app.doc().edit_view;
    editor.board_mode = true;
    editor.edit_line = {*name};
    editor.current = 0;
    editor.tool = *view.drawing_tool;
    app.board_mounted = std::pair{position, *name};
}

void unmount_after_frame(app::App& app) {
    if (!app.board_mounted) return;
    app.board_mounted.reset();
    const editview::Tool tool = app.doc().edit_view.tool;
    std::swap(app.doc().edit_view, app.board_edit_view);
    BoardView& view = app.board;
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
