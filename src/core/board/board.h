// Drawing boards: which boards are untouched, and the hidden glyphs through which the
// glyph editor draws on a board ("mounted" boards), taken back before every save.
//
// The board records themselves are declared with the font (core/model/model.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/declarations.h"

namespace quillery::model {
struct Font;
}  // namespace quillery::model

namespace quillery::board {

// U+2063 followed by "planche-": the start of a mounted board's glyph name.
inline constexpr std::string_view MOUNT_PREFIX = "\xE2\x81\xA3planche-";

// True for a name the user never chose: after trimming white space, empty, "Board",
// "Planche", or one of those, one space and ASCII digits.
bool default_name(std::string_view name);

// Empty only when it equals the empty layer: any content (components, anchors, notes,
// ink, keys, a width) makes a canvas worth keeping.
bool canvas_empty(const model::Layer& canvas);

// True when every board has no items, an empty canvas and a default name (and for none).
bool all_empty(const std::vector<Board>& boards);

// The board index of a mounted board's glyph name: the prefix, then an unsigned 64-bit
// decimal number with an optional "+"; none for any other name.
std::optional<std::uint64_t> mounted_index(std::string_view glyph_name);

// Lends board `position`'s canvas to the font as a hidden glyph: its only layer, under
// `master_id`, is the canvas (the board keeps an empty one meanwhile); the glyph is not
// exported, has no code point, notes the master id (which `unmount_all` gives back) and is
// appended to the glyph list. The glyph's name, or none when there is no such board. A
// board mounted earlier must be unmounted first.
std::optional<std::string> mount(model::Font& font, std::size_t position, std::string_view master_id);

// Removes every mounted board glyph; the glyph's layer becomes its board's canvas (the
// layer named in the glyph's note when there is one, else its first layer). Rebuilds
// the glyph-name index. True when anything was removed.
bool unmount_all(model::Font& font);

}  // namespace quillery::board
