// The glyph clip: the JSON text by which pieces of outline travel through the system
// clipboard, its reader, and what Copy, Cut and Paste do with a layer. No window here: the
// canvas hands the text to the clipboard and reads it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/files/read_error.h"
#include "core/model/board.h"
#include "core/model/layer.h"

namespace quillery::clip {

// A tag (1 in every text the program writes) and the copied outlines; a board copy also
// carries the board objects themselves.
struct Clip {
    std::uint8_t quillery_clip = 0;
    std::vector<model::Contour> contours;
    std::vector<model::Component> components;
    std::vector<board::BoardItem> quillery_board;

    friend bool operator==(const Clip&, const Clip&) = default;
};

// Reads a clipboard text whole: the object form (members in any order, others skipped)
// or the array form [tag, contours, components]; only white space may follow. The error
// is the reader's message, never shown by a paste.
std::expected<Clip, files::ReadError> parse_clip(std::string_view text);

// The clip text: {"quillery_clip":1,"contours":[…],"components":[…]}, compact.
std::string write_clip(const std::vector<model::Contour>& contours,
                       const std::vector<model::Component>& components);

// The board's reader of the same text: the tag is required, the three lists may be left
// out (empty); the array form is [tag, contours, components, board objects] with the lists
// optional from the end. Glyph clips read here too, without board objects.
std::expected<Clip, files::ReadError> parse_board_clip(std::string_view text);

// The board clip text: the glyph clip with "components" empty and, when `items` is not
// empty, "quillery_board" holding them; compact.
std::string write_board_clip(const std::vector<model::Contour>& contours, const std::vector<board::BoardItem>& items);

// What is selected in the edited layer, as far as copying and cutting care.
struct ClipSelection {
    std::set<std::pair<std::size_t, std::size_t>> nodes;  // (contour, node)
    std::set<std::size_t> anchors;
    std::set<std::size_t> components;
    bool guide = false;  // a glyph or master guide is selected
    bool note = false;

    bool empty() const { return nodes.empty() && anchors.empty() && components.empty() && !guide && !note; }
};

// Copy: with nothing selected the whole layer, else every contour holding a selected node
// and the selected components, in layer order. An open contour without its own brush
// travels with the layer's brush.
std::string copy_clip(const model::Layer& layer, const ClipSelection& selection);

// The removal of a Cut (after its copy, and only when something is selected): every
// contour holding a selected node and every selected component go; the rest keep order.
void cut_selection(model::Layer& layer, const ClipSelection& selection);

// The layer edit of a Paste: a brushless layer takes the brush of the first open,
// brush-carrying pasted contour; contours and components are appended unchanged.
// Returns the new node selection: every node of the pasted contours.
std::set<std::pair<std::size_t, std::size_t>> paste_into_layer(model::Layer& layer, const Clip& clip);

// What a pasted text is: SVG (for the SVG import), a clip to paste (tag 1), or nothing.
enum class PasteKind : std::uint8_t { Svg, Clip, Ignored };
struct PasteRequest {
    PasteKind kind = PasteKind::Ignored;
    Clip clip;  // for `PasteKind::Clip`
};
PasteRequest classify_paste(std::string_view text);
// The same for a paste on a board, read with the board's reader. A text that reads as a
// board clip is pasted even when it holds "<svg" somewhere.
PasteRequest classify_board_paste(std::string_view text);

}  // namespace quillery::clip
