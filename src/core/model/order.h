// The ordering keys that several outputs sort by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/model/maps.h"

namespace quillery::model {

// Ordering keys, each applied by its user with a stable sort
namespace order {

// Number after the last ".alt" (the whole name without one); 0 when it does not read.
std::uint32_t alt_number(std::string_view glyph_name);
// "DFLT" first, then script tag, then "dflt" first, then language tag. True when a < b.
bool language_system_order(const std::pair<std::string, std::string>& a,
                           const std::pair<std::string, std::string>& b);
// More words first, then byte order.
bool word_count_order(std::string_view a, std::string_view b);
// More ligature pieces (both names) first, then first name, then second name.
bool ligature_pair_order(const std::pair<std::string, std::string>& a,
                         const std::pair<std::string, std::string>& b);
// Fewer axes first, then names and magnitudes pairwise.
bool location_order(const Location& a, const Location& b);

// A mark's pixel box, rows counted from the top of the image.
struct PixelBox {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;
};
// Median of top + bottom over the group's marks (upper middle for an even count).
// The group holds at least one index into `marks`.
std::uint64_t line_key(std::span<const std::size_t> group, std::span<const PixelBox> marks);

}  // namespace order

}  // namespace quillery::model
