// Helpers shared by the files of the preview module.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace quillery::ui::preview::detail {

// The characters of UTF-8 text; an invalid byte reads as U+FFFD.
std::u32string decode(std::string_view text);
void append_utf8(std::string& out, char32_t c);

}  // namespace quillery::ui::preview::detail

