// The argument words of interface-script lines, read alike by every line that takes numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillery::script {

// Decimal digits with an optional leading "+" that fit 64 bits.
std::optional<std::uint64_t> unsigned_index(std::string_view word);
// A 64-bit float in decimal syntax, an optional sign first (inf, infinity and NaN count).
std::optional<double> decimal_number(std::string_view word);
// The words joined with single spaces.
std::string joined_words(const std::vector<std::string>& words);

}  // namespace quillery::script
