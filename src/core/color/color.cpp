/*
 * Reads the text form of a colour into its bytes: the text is trimmed, every character is checked
 * as a digit, and the length left picks the reading.
 */
#include "core/color/color.h"

#include <cctype>

namespace quillery::color {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<model::Rgba> parse_hex(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // Must come before the lambdas below, which use the result of hex_digit without testing for
    // -1.
    for (char c : text)
        if (hex_digit(c) < 0) return std::nullopt;
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(hex_digit(text[i]) * 16 + hex_digit(text[i + 1])); };
    // 17 is 16 + 1, so one digit fills both halves of the byte: "a" gives 10 * 17 = 170, or 0xaa.
    auto doubled = [&](std::size_t i) { return static_cast<std::uint8_t>(hex_digit(text[i]) * 17); };
    switch (text.size()) {
    case 6: return model::Rgba{byte(0), byte(2), byte(4), 255};
    case 8: return model::Rgba{byte(0), byte(2), byte(4), byte(6)};
    case 3: return model::Rgba{doubled(0), doubled(1), doubled(2), 255};
    default: return std::nullopt;
    }
}

}  // namespace quillery::color
