// What the parts of the card code share: characters of a UTF-8 text and the debug switch.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillery::fiche::detail {

// The characters of the text; a byte that starts no valid sequence reads as U+FFFD.
std::vector<char32_t> chars_of(std::string_view text);
std::string utf8_of(char32_t c);
// Unicode white space.
bool is_space(char32_t c);
// FICHE_DEBUG is set to valid UTF-8 (the empty value included).
bool debug_on();

}  // namespace quillery::fiche::detail
