// Helpers shared by the files of the preview module.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "core/files/files.h"

namespace quillery::ui::preview::detail {

// The characters of UTF-8 text; an invalid byte reads as U+FFFD.
std::u32string decode(std::string_view text);
using files::append_utf8;

}  // namespace quillery::ui::preview::detail

