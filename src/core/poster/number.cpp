// The two number forms of the written files. std::to_chars gives the shortest digits that read
// back the same, and exact rounding at a fixed precision, independently of the locale.
#include <charconv>
#include <cmath>

#include "core/poster/poster.h"

namespace quillery::poster {

std::string shortest(double value) {
    if (!std::isfinite(value)) return "0";
    // Fixed notation without a precision is the shortest round trip spelt without an exponent;
    // the largest double takes 309 digits.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string fixed3(double value) {
    if (!std::isfinite(value)) return "0.000";
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
    return std::string(buf, r.ptr);
}

}  // namespace quillery::poster
