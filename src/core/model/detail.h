// Helpers shared by the files of the model module; not part of its interface.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillery::model::detail {

// Decodes one UTF-8 code point at `i` into `cp`; returns its byte length (1 for a
// malformed byte, which then stands for itself).
std::size_t decode_utf8_at(std::string_view s, std::size_t i, char32_t& cp);

// The Unicode White_Space property.
bool is_unicode_space(char32_t c);

}  // namespace quillery::model::detail
