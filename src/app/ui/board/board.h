// The Board view's state and the parts of its work that need only a board: the selection
// sets, the gesture in progress, the small interface memory of the scale gesture, the
// rectangle and node lookups of the free drawing, and the selection sets built from a
// marquee or a command's words. The commands that change the font through the
// application's undo road are declared with the application (app/app/board.h).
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
