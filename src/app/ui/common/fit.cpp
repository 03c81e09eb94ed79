// Eliding one-line texts to a width.
#include <vector>

#include "app/ui/common/common.h"

namespace quillery::ui::common {

namespace {

// A null font measures 0, so a text then counts as fitting any width that is not negative.
float measure(ImFont* font, float size, std::string_view text) {
    if (font == nullptr) return 0.f;
    return font->CalcTextSizeA(size, FLT_MAX, 0.f, text.data(), text.data() + text.size()).x;
}

// Byte offsets where each character (Unicode scalar value) starts, plus the end.
std::vector<std::size_t> char_starts(std::string_view text) {
    // The end offset makes size() − 1 the character count and starts[n] the byte length of the
    // first n characters: "né" gives 0, 1, 3.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    starts.push_back(text.size());
    return starts;
}

}  // namespace

std::string fit_to_width(ImFont* font, float size, std::string_view text, float max_width) {
    if (measure(font, size, text) <= max_width) return std::string(text);
    const std::vector<std::size_t> starts = char_starts(text);
    std::size_t n = starts.size() - 1;
    const auto first = [&](std::size_t count) { return std::string(text.substr(0, starts[count])) + "…"; };
    // Eight characters are tried at 7, 6, then 5.
    while (n >= 6) {
        std::string candidate = first(n - 1);
        --n;
        if (measure(font, size, candidate) <= max_width) return candidate;
    }
    // Texts of five characters or fewer come back whole even when too wide, which also keeps
    // starts[5] in range below.
    if (starts.size() - 1 <= 5) return std::string(text);
    return first(5);
}

}  // namespace quillery::ui::common
