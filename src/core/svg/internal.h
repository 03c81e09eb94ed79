// Helpers shared by the files of the svg module.
#pragma once

#include <string>
#include <string_view>

namespace quillery::svg::detail {

// Characters with the Unicode White_Space property.
bool is_unicode_space(char32_t c);
// Decodes one well-formed UTF-8 character at `i`; its length in `len`, 0 when malformed.
char32_t decode(std::string_view s, std::size_t i, std::size_t& len);
// Whether the text holds nothing but Unicode white space.
bool all_unicode_space(std::string_view s);
// The text with every malformed UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace quillery::svg::detail
