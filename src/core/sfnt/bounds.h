// The reader's bounds failure with where reading stopped, shared by the table directory and
// the compiled font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillery::sfnt {

// "An offset was out of bounds" followed by the structure that does not fit and the byte
// offset in the file at which it begins: " (table glyf, byte 1204)".
std::string out_of_bounds_at(std::string_view structure, std::uint64_t byte);

}  // namespace quillery::sfnt
