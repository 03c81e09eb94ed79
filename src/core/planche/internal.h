// Small text helpers shared by the files of the module.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillery::board::detail {

// The code points of UTF-8 text; an invalid byte reads as U+FFFD.
std::u32string decode_utf8(std::string_view text);
// The text without white space (Unicode's White_Space characters) at either end.
std::string_view trim_space(std::string_view text);
bool is_space(char32_t c);

}  // namespace quillery::board::detail
