// Characters of card texts: UTF-8 walking, full case mapping and the Unicode properties the
// cards test (inside the card pages only).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillery::poster::card::detail {

// Scalar values of UTF-8 text; a byte that is not UTF-8 reads as U+FFFD.
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view chars);
void append(std::string& out, char32_t c);

// Full case mappings (ß gives SS), independent of any locale.
std::string upper(std::string_view text);
std::string lower(std::string_view text);

bool is_white(char32_t c);
bool is_alphabetic(char32_t c);
bool is_lowercase(char32_t c);
bool is_uppercase(char32_t c);
// General category Nd, Nl or No.
bool is_numeric(char32_t c);

// The text without white space at both ends.
std::string trim(std::string_view text);
// Pieces between runs of white space, none empty.
std::vector<std::string> split_white(std::string_view text);
std::string join(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace quillery::poster::card::detail
