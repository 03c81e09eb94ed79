// Text helpers shared by the files of the player (not part of the module's interface).
#pragma once

#include <string_view>
#include <vector>

namespace quillery::script::detail {

bool is_space(char c);
std::string_view trim(std::string_view text);
// Runs of non-space bytes.
std::vector<std::string_view> words(std::string_view text);
// The text cut into its UTF-8 characters (a stray continuation byte stays with the one before).
std::vector<std::string_view> utf8_characters(std::string_view text);

}  // namespace quillery::script::detail
