#include "core/svg/svg.h"

#include <cstdint>

namespace quillery::svg {

namespace {

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Decodes one well-formed UTF-8 character at `i`; its length in `len`, 0 when malformed.
char32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    len = 0;
    if (c < 0x80) {
        len = 1;
        return c;
    }
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    char32_t value = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (b(i + k) & 0x3F);
    }
    len = n;
    return value;
}

}  // namespace

bool is_svg(std::string_view text) {
    if (text.find("<svg") != std::string_view::npos) return true;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t len = 0;
        char32_t c = decode(text, i, len);
        if (len == 0 || !is_unicode_space(c)) break;
        i += len;
    }
    return text.substr(i).starts_with("<?xml");
}

}  // namespace quillery::svg
