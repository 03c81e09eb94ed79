// What the files of the .glyphs module share beyond the public header: reading the glyph list
// of a file one element at a time, so that glyphs can be read side by side.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/glyphs/glyphs.h"

namespace quillery::glyphs::detail {

// The top dictionary of a file with its glyph list and kerning dictionaries left empty, the
// bytes of each element of that list and of each of those dictionaries (by key), found by
// brackets and quotes alone.
struct SplitTop {
    Value top;
    std::vector<std::string_view> glyphs;
    std::vector<std::pair<std::string_view, std::string_view>> dicts;
};
// None when the text does not read, has no such list or more than one, or the list's shape is
// anything but plain: the whole text is then read in one piece, which gives the message.
std::optional<SplitTop> parse_top_splitting_glyphs(std::string_view text);
// One element of that list into `out`, read as it reads in place; false where the bytes are not
// exactly one value.
bool parse_glyph_element(std::string_view bytes, Value& out);
// One of those dictionaries into `out`, the same way.
bool parse_top_value(std::string_view bytes, Value& out);

}  // namespace quillery::glyphs::detail
