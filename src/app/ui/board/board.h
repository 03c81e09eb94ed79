// The Board view's state and the parts of its work that need only a board: the selection
// sets, the gesture in progress, the small interface memory of the scale gesture, the
// rectangle and node lookups of the free drawing, and the selection sets built from a
// marquee or a command's words; and the view's drawing: the rail and objects canvas, its
// picture, the options bar, the windows, the inspector's sections and the objects list, each
// handed a context and giving back what the user asked. The commands that change the font
// through the session's undo road are declared beside it (commands.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <imgui.h>

#include "app/ui/editview/editview.h"
#include "core/geom/geom.h"
#include "core/model/board.h"
#include "core/model/layer.h"

namespace quillery::model {
struct Font;
struct Master;
}
namespace quillery::theme {
struct Palette;
}
namespace quillery::settings {
struct Settings;
}

namespace quillery::ui::board {

enum class BoardTool : std::uint8_t { Objects, Text, Staff, Guide, Hand, Zoom };

// The gesture in progress and its data.
struct DragNone {};
struct DragPan {};
struct DragMarquee {};
struct DragMove {
    geom::Point last;  // the pointer at the previous frame, board units
};
struct DragMoveNodes {
    geom::Point last;
};
struct DragScale {
    double start_distance = 0.0;  // from the anchor to the pointer at the press
    geom::Point anchor;
};
struct DragGuide {
    std::size_t index = 0;  // the guide item being placed
};
using BoardDrag = std::variant<DragNone, DragPan, DragMarquee, DragMove, DragMoveNodes, DragScale, DragGuide>;

using NodePair = std::pair<std::size_t, std::size_t>;  // (contour, node)

// The text lines' glyphs as the canvas last placed them (defined where the canvas is painted).
struct PlacedLines;

// Never saved; starts as a fresh view of the first board.
struct BoardView {
    std::size_t board_index = 0;
    std::set<std::size_t> item_selection;
    std::set<std::size_t> path_selection;  // contours of the board's free drawing (`canvas`)
    std::set<NodePair> node_selection;     // nodes of the one selected drawing
    BoardTool board_tool = BoardTool::Objects;
    std::optional<editview::Tool> drawing_tool;
    float zoom = 0.3f;
    ImVec2 pan{0.f, 0.f};
    bool fit_request = true;
    std::optional<geom::Point> press_point;
    bool moved = false;
    BoardDrag drag = DragNone{};
    bool hovered = false;
    geom::Point pointer;
    geom::Point view_centre;  // the board point under the centre of the canvas this frame
    std::string place_text = "Hamburgefonstiv";
    double staff_width = 1000.0;
    double export_dpi = 300.0;
    double speed_pressure = 0.6;
    // Picture textures by item index, with a hash of the picture's bytes.
    std::map<std::size_t, std::pair<std::uint64_t, ImTextureID>> image_cache;
    // Placed again when the font's revision or the line itself changed.
    std::shared_ptr<PlacedLines> placed_lines;
    // Set by the painting when a glyph's mesh was left for a later frame.
    bool meshes_pending = false;
    std::string board_message;
    std::string export_message;
    // The board windows.
    std::optional<std::string> rename_buffer;
    bool delete_open = false;
    bool send_open = false;
    bool place_open = false;
    bool export_open = false;
    std::string place_name;
    std::string target_name;
    bool send_on_staff = true;
    bool send_replace = true;
    // Temporary values of the interface kept between frames under an id and a key
    // ("board-scale-prev" of the scale gesture).
    std::map<std::string, double, std::less<>> memory;
    // A field gesture of the object inspector holds its undo step (until the field lets go).
    bool field_step = false;
};

// Empties the drag and every gesture value.
void reset_gesture(BoardView& view);

// ---- The scale gesture's memory: the factor applied since the gesture began ----

std::optional<double> get_scale_prev(const BoardView& view, std::string_view id);
void set_scale_prev(BoardView& view, std::string_view id, double factor);
std::optional<double> take_scale_prev(BoardView& view, std::string_view id);

// ---- Free-drawing contours and nodes ----

// Half the full width of the contour's brush (its own, else the layer's), at least half a
// unit, for an open inked contour; 0 otherwise.
double ink_pad(const model::Layer& layer, std::size_t index);
// The contour's rectangle grown by its ink pad; none for an index past the end.
std::optional<geom::Rect> contour_bounds(const model::Layer& layer, std::size_t index);
// The nearest on-curve node within `radius`; ties keep the first met.
std::optional<NodePair> nearest_node(const std::vector<model::Contour>& contours, geom::Point point, double radius);

// ---- Picking by marquee ----

// Overlap with a positive area, or the rectangle's centre inside (high sides excluded).
bool picked(const geom::Rect& element, const geom::Rect& marquee);

// ---- The objects canvas: its mapping, fit and tools ----

// Board units (y up) to screen points (y down) and back, for one frame.
struct Mapping {
    ImVec2 origin;  // the board origin on screen
    float zoom = 1.f;
    ImVec2 to_screen(geom::Point p) const {
        return ImVec2(origin.x + static_cast<float>(p.x) * zoom, origin.y - static_cast<float>(p.y) * zoom);
    }
    geom::Point to_board(ImVec2 s) const {
        return geom::Point{(s.x - origin.x) / static_cast<double>(zoom), (origin.y - s.y) / static_cast<double>(zoom)};
    }
};
Mapping mapping_of(const BoardView& view, ImVec2 canvas_min);
// Fits the board (or the empty board's rectangle) into a canvas of that size.
void fit(BoardView& view, const model::Font& font, const quillery::board::Board& board, ImVec2 canvas_size);
// The pointer keeps the board point under it while the zoom changes.
void zoom_about(BoardView& view, ImVec2 canvas_min, ImVec2 pointer, float new_zoom);
// The selections emptied.
void empty_selections(BoardView& view);
// A board tool: the drawing tool put down.
void select_board_tool(BoardView& view, BoardTool tool);
// A glyph editor tool for the free drawing: the selections emptied, the gesture ended (the
// editor's own tool is the application's to set).
void select_drawing_tool(BoardView& view, editview::Tool tool);
// The glyph editor's rail rows that serve the free drawing (18 rows).
const std::vector<editview::ToolRailEntry>& drawing_rows();

// The pointer input of one frame on the objects canvas.
struct CanvasInput {
    bool hovered = false;
    bool pressed = false;
    bool held = false;
    bool released = false;
    bool double_clicked = false;
    bool shift = false, alt = false, ctrl = false, space = false;
    ImVec2 pointer_screen;
    ImVec2 pointer_delta;
    ImVec2 canvas_min;
    BoardTool tool_at_start = BoardTool::Objects;
};

// The keys of one frame on the objects canvas, as the application applies them in turn.
struct CanvasKeys {
    bool fit = false;        // Cmd+0
    bool duplicate = false;  // Cmd+D
    bool select_all = false; // Cmd+A
    bool escape = false;
    bool remove = false;  // Delete or Backspace
    std::optional<BoardTool> board_tool;          // the last tool letter pressed
    std::optional<editview::Tool> drawing_tool;   // a drawing tool key
    double nudge_dx = 0.0, nudge_dy = 0.0;        // the arrows
    bool copy = false, cut = false;
    std::optional<std::string> paste;  // the clipboard's text at Cmd+V
};

// What the canvas is handed for one frame.
struct Context {
    bool english = true;  // the interface language
    const theme::Palette* palette = nullptr;
    const model::Font* font = nullptr;
    const quillery::board::Board* board = nullptr;  // the current board
    bool mounted = false;             // the board is lent to the glyph editor this frame
    bool text_input_focused = false;  // a text field of the application has the keyboard
    bool editor_selects = false;      // the glyph editor's tool is Select
};

// What the user asked of the canvas in this frame.
struct Actions {
    std::optional<editview::Tool> drawing_tool;  // chosen on the rail: the editor's tool follows
    std::optional<ImVec2> free_drawing;          // the glyph editor's area, when it draws this frame
    std::optional<CanvasInput> input;            // the objects canvas's pointer
    std::optional<CanvasKeys> keys;              // its keys, when the keyboard is free
    ImVec2 canvas_min, canvas_size;
};

// The rail and the objects canvas's navigation and input; the picture is painted once the
// actions are applied (`paint_canvas`).
Actions draw(const Context& context, BoardView& view);
// The area lent to the glyph editor, between these two.
void begin_free_drawing(ImVec2 size);
void end_free_drawing();

// What the picture of the canvas is handed.
struct PaintContext {
    bool english = true;
    const theme::Palette* palette = nullptr;
    const model::Font* font = nullptr;
    const quillery::board::Board* board = nullptr;
    const settings::Settings* settings = nullptr;
    std::uint64_t revision = 0;
    std::string_view master_id;
    draw::GlyphMeshCache* meshes = nullptr;
    draw::ImageCache* images = nullptr;  // needed when the board has pictures
    std::optional<geom::Rect> selection_bounds;
};
// The picture of the objects canvas.
void paint(const PaintContext& context, BoardView& view, ImDrawList* dl, const Mapping& m, ImVec2 canvas_min,
           ImVec2 canvas_size);
// The canvas's ground, its picture clipped to it, and the pointer's cursor.
void paint_canvas(const PaintContext& context, BoardView& view, ImVec2 canvas_min, ImVec2 canvas_size);
// Node and handle marks of the contours, the selected nodes in the accent.
void paint_node_markers(ImDrawList* dl, const theme::Palette& p, const std::vector<model::Contour>& contours,
                        const Mapping& m, const std::set<NodePair>& selection);

// ---- The export rows ----

struct ExportContext {
    bool english = true;
    const theme::Palette* palette = nullptr;
    std::size_t selected = 0;  // selected objects and free-drawing contours
};
// Each a format ("png", "svg", "pdf"), empty when not asked.
struct ExportActions {
    std::string copy;            // the selection to the clipboard
    std::string selection_file;  // the selection to a file
    std::string board_file;      // the whole board to a file
};
// The selection's copies and files, the resolution, the whole board.
ExportActions draw_export(const ExportContext& context, BoardView& view);
// The lower dock's Export tab: what an export of the whole board gives, then the rows.
ExportActions draw_export_note(const ExportContext& context, BoardView& view);

// ---- The options bar ----

struct BarContext {
    bool english = true;
    const theme::Palette* palette = nullptr;
    const model::Font* font = nullptr;
    const quillery::board::Board* board = nullptr;
    std::string_view master_id;
    bool show_grid = false;
    double grid_step = 0.0;
    bool snap = false;
};
struct BarActions {
    bool new_board = false;
    std::optional<std::size_t> choose_board;
    std::optional<std::string> master;  // the text tool's master
    bool staff_at_origin = false;
    bool toggle_grid = false;
    std::optional<double> grid_step;
    bool toggle_snap = false;
};
// The Board options: board pick, rename, delete, the tool's options, grid and snapping, the
// zoom and export group.
BarActions draw_bar(const BarContext& context, BoardView& view);

// ---- The windows: rename, delete, place a glyph, send to a glyph, export ----

struct SendContext {
    bool english = true;
    const theme::Palette* palette = nullptr;
    const model::Font* font = nullptr;
    const quillery::board::Board* board = nullptr;
    std::optional<quillery::board::Staff> staff;  // under the selection
    const model::Master* master = nullptr;        // the current master
};
struct SendActions {
    bool send = false;
    std::vector<std::size_t> items;
    std::optional<quillery::board::Staff> staff;  // the staff the send scales by
};
// The send-to-glyph window while it is open.
SendActions draw_send(const SendContext& context, BoardView& view);

struct DialogsContext {
    bool english = true;
    const theme::Palette* palette = nullptr;
    const model::Font* font = nullptr;
    const quillery::board::Board* board = nullptr;
    std::optional<geom::Rect> selection_bounds;
    SendContext send;
};
struct DialogsActions {
    SendActions send;
    std::optional<std::string> rename;  // the trimmed name typed
    bool remove_board = false;
    std::optional<std::pair<std::string, geom::Point>> place;  // the glyph's name and where
    ExportActions export_rows;
};
DialogsActions draw_dialogs(const DialogsContext& context, BoardView& view);

// ---- The inspector's sections and the objects list ----

struct InspectorContext {
    bool english = true;
    const theme::Palette* palette = nullptr;
    const model::Font* font = nullptr;
    const quillery::board::Board* board = nullptr;
    std::optional<geom::Rect> selection_bounds;
};

// The steps of the object inspector in the order the user made them: a field's change (the
// first of a gesture takes the undo step), a field letting go (the step ends) and the buttons.
namespace step {
struct Release {};
struct Move {
    double dx = 0.0, dy = 0.0;
};
struct Rename {
    std::string name;
};
struct Text {
    std::string text;
    double size = 0.0;
};
struct Opacity {
    float opacity = 1.f;
};
struct PictureScale {
    double scale = 1.0;
};
struct StaffLines {
    quillery::board::Staff staff;
};
struct GuideLine {
    double x = 0.0, y = 0.0, angle = 0.0;
};
struct CopyScale {
    double scale = 1.0;
};
struct ToggleLock {};
struct BakeInk {};
struct ConvertText {
    std::string name;
    model::Layer layer;
};
struct ConvertCopy {};
}  // namespace step
using ObjectStep = std::variant<step::Release, step::Move, step::Rename, step::Text, step::Opacity, step::PictureScale,
                                step::StaffLines, step::GuideLine, step::CopyScale, step::ToggleLock, step::BakeInk,
                                step::ConvertText, step::ConvertCopy>;

struct ObjectsActions {
    std::size_t index = 0;  // the one selected object the steps are for
    std::vector<ObjectStep> steps;
    bool send = false;  // open the send window
    bool duplicate = false;
    bool remove = false;
};
// The properties of the selected objects.
ObjectsActions draw_objects(const InspectorContext& context, BoardView& view);

struct BoardsActions {
    std::optional<std::string> rename;
    std::optional<geom::Point> staff_at;
    bool pick_image = false;
    bool pick_svg = false;
    ExportActions export_rows;
};
// The current board's name and counts, the ways to place things on it, its export.
BoardsActions draw_boards(const InspectorContext& context, BoardView& view);

struct ListActions {
    std::optional<std::size_t> select;
    bool shift = false;
    std::optional<std::size_t> lock;
};
// The objects list, topmost first: a click selects, a right click or a double click locks or
// unlocks.
ListActions draw_list(const InspectorContext& context, const BoardView& view);

// ---- The send window's texts ----

// The invalid-name text of the send dialog.
std::string invalid_name_text(bool english);
// What the send window says about the typed target: the line under the field ("a · exists",
// "eacute U+00E9 · new glyph" or the invalid-name text; empty while the text names nothing)
// and whether Send may go with it.
struct SendNameStatus {
    std::string line;
    bool acceptable = false;
};
SendNameStatus send_name_status(bool english, const model::Font& font, std::string_view target_name);
// The rectangle of font units (y up) the send preview shows: the outline's bounds widened
// to hold x = 0, 0.6 × the cap height, the descender and the ascender.
geom::Rect send_preview_extent(const std::optional<geom::Rect>& bounds, const model::Master& master);
// The line under the send preview: "Regular · 2 contours", with " · brush kept" when the
// sent layer keeps its brush ink.
std::string send_preview_summary(bool english, std::string_view master_name, std::size_t contours, bool brush_kept);

}  // namespace quillery::ui::board

namespace quillery::app {

// Unlocked items whose rectangles are picked by the marquee.
std::set<std::size_t> board_marquee_items(const model::Font& font, const std::vector<board::BoardItem>& items,
                                          const geom::Rect& marquee);
// Free-drawing contours whose padded rectangles are picked by the marquee.
std::set<std::size_t> drawing_marquee_contours(const model::Layer& canvas, const geom::Rect& marquee);
std::set<std::size_t> board_all_unlocked(const std::vector<board::BoardItem>& items);
// Each word read as an unsigned decimal ("+" allowed, digits only, no overflow) below `count`.
std::set<std::size_t> board_item_indices(const std::vector<std::string>& words, std::size_t count);

}  // namespace quillery::app
