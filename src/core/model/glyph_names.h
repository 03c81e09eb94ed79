// What a glyph name may hold: in the project, in a binary's glyph-name tables, and in the
// stricter portable forms that scripts and the board give glyphs they make.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillery::model {

// A name the project holds for a glyph (the sources write group, anchor and layer names by the
// same rule): not empty, no control character (below U+0020, or U+007F), and well-formed
// UTF-8 (no overlong form or surrogate, which the project file would refuse to keep).
bool valid_glyph_name(std::string_view name);

// The longest name a binary's post table spells out (its length is one byte).
inline constexpr std::size_t MAX_POST_NAME = 255;
// A project name a binary can carry as it is: a valid glyph name of at most 255 bytes.
bool binary_glyph_name(std::string_view name);

// The longest production name: what every reader of post and CFF names takes.
inline constexpr std::size_t MAX_PRODUCTION_NAME = 63;
// A character a production name keeps: an ASCII letter or digit, "." or "_".
bool production_name_char(char c);
// The characters of `name` that a production name keeps, in order.
std::string production_letters(std::string_view name);

// A character of a portable name: a production name's, or "-" (a feature file writes such a
// name bare).
bool portable_name_char(char c);
// 1 to 63 portable characters (what scripts and the board check a new name against; each adds
// its own rule for the first character and the names it takes as they are).
bool portable_letters(std::string_view name);

}  // namespace quillery::model
