// UTF-8 walking and trimming for labels and typed glyph names.
#include "core/planche/internal.h"
#include "core/planche/planche.h"

namespace quillery::board::detail {

namespace {

// The code point at the start of `s` and its length in bytes; U+FFFD and 1 for a bad byte.
std::pair<char32_t, std::size_t> next(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t n = b0 >= 0xF0 && b0 < 0xF5 ? 4 : b0 >= 0xE0 && b0 < 0xF0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    if (n == 0 || s.size() < n) return {0xFFFD, 1};
    char32_t c = b0 & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
        c = (c << 6) | (b & 0x3F);
    }
    const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0xFFFD, 1};
    return {c, n};
}

}  // namespace

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    while (!text.empty()) {
        auto [c, n] = next(text);
        out.push_back(c);
        text.remove_prefix(n);
    }
    return out;
}

std::string_view trim_space(std::string_view text) {
    while (!text.empty()) {
        auto [c, n] = next(text);
        if (!is_space(c)) break;
        text.remove_prefix(n);
    }
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && text.size() - start < 4) --start;
        auto [c, n] = next(text.substr(start));
        if (start + n != text.size() || !is_space(c)) break;
        text.remove_suffix(n);
    }
    return text;
}

}  // namespace quillery::board::detail

namespace quillery::board {

std::string_view trim_space(std::string_view text) { return detail::trim_space(text); }

}  // namespace quillery::board
