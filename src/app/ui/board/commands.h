// The board commands on the session: the default board, undo steps, selection and
// hit-testing on the current board, snapping, placing, deleting, opening in the free
// drawing, guides, SVG import, sending to a glyph, locking, duplication and the board
// clipboard. Each change takes the undo road as one whole-font step that is kept only
// when the font changed (the step is held pending until then), and reports through the
// view's `board_message`. The view's drawing is not here.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/session/session.h"
#include "app/ui/board/board.h"
#include "app/theme/theme.h"
#include "core/clip/clip.h"
#include "core/model/declarations.h"

namespace quillery::ui::board {

using quillery::board::Board;
using quillery::board::BoardItem;
using quillery::board::Staff;

// What the board commands reach: the session, and the Board view's own state, which the
// application keeps for its lifetime beside the documents.
struct BoardSession {
    app::Session& session;
    BoardView& view;
    // The glyph editor's state of the free drawing, swapped with the document's while the
    // board is mounted.
    editview::EditView& edit_view;
    // The whole-font step a board command holds until it changed the font.
    std::optional<app::PendingFieldStep>& step;
    // The board mounted for the frame being built: its index and its hidden glyph's name.
    std::optional<std::pair<std::size_t, std::string>>& mounted;

    app::Document& doc() const { return session.doc(); }
};

// ---- Boards and steps ----

// A font without boards gets "Planche 1" / "Board 1" (no step, not touched); an index past
// the end goes to the last board with the selections emptied.
void ensure_board(const BoardSession& ctx);
Board& current_board(const BoardSession& ctx);
// Holds a whole-font step labelled in the interface language. It joins the history (the
// redo steps then go) only through `commit_step`, when the font differs from it; a step
// still held when the next one is asked for is settled the same way first.
void checkpoint_label(const BoardSession& ctx, std::string_view french, std::string_view english);
// Pushes the held step when the font changed since it was taken; drops it otherwise.
// True when a step was pushed.
bool commit_step(const BoardSession& ctx);
// Forgets the held step: the histories stay as they were.
void drop_step(const BoardSession& ctx);
// The held step, then the touch: what ends every board change.
void commit_and_touch(const BoardSession& ctx);
// Adds "Planche N" / "Board N" as one step and makes it current.
void new_board(const BoardSession& ctx);
// Makes another board current: selections emptied, gesture reset, fit asked, textures dropped.
void choose_board(const BoardSession& ctx, std::size_t index);

// ---- Selection and hit-testing ----

std::optional<geom::Rect> selection_bounds(const BoardSession& ctx);
std::optional<std::size_t> canvas_contour_at(const BoardSession& ctx, geom::Point point, double tolerance);
void copy_to_drawing(const BoardSession& ctx, std::size_t index);
// The Objects tool's press: scale handles, node pick, free-drawing contour, object, marquee.
// `frame` is the selection frame on screen (points, y down: min is its top-left corner).
void objects_press(const BoardSession& ctx, const std::vector<BoardItem>& items, bool shift, std::optional<geom::Rect> frame,
                   geom::Point pointer, double tolerance, geom::Point pointer_screen);
// The end of a Move, MoveNodes, Scale or guide gesture: its step stays only when something
// moved; the scale memory is cleared.
void end_gesture(const BoardSession& ctx);
void marquee_select(const BoardSession& ctx, const std::vector<BoardItem>& items, const geom::Rect& marquee, bool additive);
std::optional<Staff> staff_under_selection(const BoardSession& ctx);
bool single_editable_selected(const BoardSession& ctx);
const model::Layer* drawing_layer(const BoardSession& ctx, std::size_t index);
model::Layer* drawing_layer_mut(const BoardSession& ctx, std::size_t index);

// ---- Snapping and free-drawing transforms ----

geom::Point snap_point(const BoardSession& ctx, bool no_snap, geom::Point point, double tolerance);
void scale_canvas_contours(const BoardSession& ctx, const std::set<std::size_t>& contours, geom::Point anchor, double factor);
void move_canvas_contours(const BoardSession& ctx, const std::set<std::size_t>& contours, double dx, double dy);

// ---- Placing objects ----

bool place_glyph(const BoardSession& ctx, std::string_view text, geom::Point at);
void place_image(const BoardSession& ctx, const std::string& path, geom::Point at);
bool import_svg_file(const BoardSession& ctx, const std::string& path);
void add_staff(const BoardSession& ctx, geom::Point at);
void add_guide(const BoardSession& ctx, std::string_view french, std::string_view english, const model::Guide& guide);
void add_text(const BoardSession& ctx, std::string_view french, std::string_view english, std::string text, std::string master,
              double size, double x, double y);
void add_rectangle(const BoardSession& ctx, std::string_view french, std::string_view english, model::Contour contour);
std::vector<BoardItem> selected_items(const BoardSession& ctx);
// Same kind and equal fields (a NaN equals nothing).
bool items_contain(const BoardItem& item, const std::vector<BoardItem>& items);

// ---- Deleting, opening, guides ----

void delete_selection(const BoardSession& ctx);
bool open_in_free_drawing(const BoardSession& ctx, std::size_t index);
std::size_t apply_guides(const BoardSession& ctx, const std::optional<Staff>& staff, const std::vector<model::Guide>& guides,
                         const std::optional<std::string>& target);

// ---- SVG import ----

bool import_svg(const BoardSession& ctx, std::string_view text, std::string_view display_name);

// ---- Send to glyph ----

void open_send_dialog(const BoardSession& ctx);
bool send_selection(const BoardSession& ctx, const std::vector<std::size_t>& items, const std::optional<Staff>& staff);

// ---- The objects list: selecting and locking, duplication ----

void select_listed_item(const BoardSession& ctx, std::size_t index, bool shift);
void toggle_lock(const BoardSession& ctx, std::size_t index);
void duplicate_selection(const BoardSession& ctx);

// ---- The board clipboard ----

// Copies of the selected objects, then a drawing of the selected free-drawing contours.
std::vector<BoardItem> copy_list(const BoardSession& ctx);
// The clip text of a copy list: the objects and their outlines for a paste in a glyph.
std::string write_clip(const std::vector<BoardItem>& items, const model::Font& font);
// Copy (and Cut): the clip handed to `set_clipboard`; a Cut deletes the selection only
// when the clipboard took the text. Nothing happens with nothing selected.
void copy_selection(const BoardSession& ctx, bool cut, const std::function<bool(std::string)>& set_clipboard);
// A paste on the board: a board or glyph clip, else SVG text; anything else is passed over.
void paste_text(const BoardSession& ctx, std::string_view text);
// Appends the pasted objects as one step (moved by (+20, −20) when every one of them is
// already on the board) and selects them.
void insert_pasted(const BoardSession& ctx, std::vector<BoardItem> items);
// The object moved by (dx, dy): a drawing's layer translated, other kinds' positions.
void shift_item(BoardItem& item, double dx, double dy);

// ---- The view (its drawing is board.h's) ----

// The glyph editor's area of the frame, handed its context.
using GlyphEditorArea = std::function<void(editview::CanvasContext)>;
// The central view while the current view is Board: the rail, then the objects canvas or,
// with a drawing tool chosen and the board mounted, the glyph editor on the free drawing.
void view(const BoardSession& ctx, const GlyphEditorArea& glyph_editor);
// Press, drag, release and double-click of one frame; `items` the board's as the frame
// found them, `frame` the selection frame on screen.
void canvas_input(const BoardSession& ctx, const CanvasInput& in, const std::vector<BoardItem>& items,
                  std::optional<geom::Rect> frame);
// A glyph editor tool for the free drawing: the selections emptied, the gesture ended.
void choose_drawing_tool(const BoardSession& ctx, editview::Tool tool);
void choose_board_tool(const BoardSession& ctx, BoardTool tool);
// What the picture of the canvas is handed this frame.
PaintContext paint_context(const BoardSession& ctx);
// The picture of the objects canvas.
void paint(const BoardSession& ctx, ImDrawList* dl, const Mapping& m, ImVec2 canvas_min, ImVec2 canvas_size);

// The glyph editor's context while it draws on the mounted board.
editview::CanvasContext free_drawing_context(const BoardSession& ctx);
// The Board options of the options bar.
void options_bar(const BoardSession& ctx);
// The windows of the board (rename, delete, place a glyph, send, export), once per frame.
void dialogs(const BoardSession& ctx);
// Copies and writes what the export rows asked.
void apply_export(const BoardSession& ctx, const ExportActions& actions);

// The lower dock's tabs of the Board view: the objects list (topmost first; a click
// selects, a right click or a double click locks or unlocks) and the export panel.
void objects_list(const BoardSession& ctx);
void export_tab(const BoardSession& ctx);

// ---- Around each frame: the free drawing lent to the glyph editor ----

// Mounts the current board and swaps the board's editor state in, when the Board view
// has a drawing tool chosen.
void mount_for_frame(const BoardSession& ctx);
// Swaps the editor states back and follows the editor's tool choice.
void unmount_after_frame(const BoardSession& ctx);

// ---- Export ----

// The selection of the current board as a one-page poster; none without a selection.
std::optional<quillery::poster::Poster> selection_poster(const BoardSession& ctx);
// The resolution of a clipboard or selection PNG: at least 1600 pixels on the longer side,
// the chosen resolution above that, 2400 dpi at most.
double selection_dpi(const quillery::poster::Poster& poster, double chosen_dpi);
// Writes the selection ("pdf", "svg", anything else PNG); true when the file was written.
bool export_selection_file(const BoardSession& ctx, std::string_view format, const std::string& path);
void export_board_file(const BoardSession& ctx, std::string_view format, const std::string& path);
// Copies the selection as "png" (through the image program) or "svg" (as text).
void copy_selection_as(const BoardSession& ctx, std::string_view format);
// The export message "PDF written · 3 KB" for a file of `bytes` bytes.
std::string written_message(bool english, std::string_view format, std::size_t bytes, bool selection);
// The default file name: the board's name with "/", "\" and ":" made "-", the suffix,
// "." and the format.
std::string export_file_name(std::string_view board_name, bool selection, std::string_view format);

// ---- Scenario lines ----

// A script line's words after "board".
void scenario(const BoardSession& ctx, const std::vector<std::string>& words);
// The "canvas" line: the board's name, counts, ink and selection, and its first path's corner.
std::string canvas_line(const BoardSession& ctx);

}  // namespace quillery::ui::board
