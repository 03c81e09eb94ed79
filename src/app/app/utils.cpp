// Small services of the shell: the font list's sort keys and the import progress callback.
#include <cctype>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/fonts.h"
#include "core/model/glyph.h"

namespace quillery::app {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string glyph_sort_key(const model::Font& font, int column, std::size_t glyph_index) {
    const model::Glyph& glyph = font.glyphs.at(glyph_index);
    switch (column) {
        case 1: return lower(glyph.name);
        case 2: return glyph.unicodes.empty() ? "~" : fmt::format("{:08X}", glyph.unicodes.front());
        case 9: return glyph.mark ? std::to_string(*glyph.mark) : "~";
        case 10: return lower(glyph.note);
        case 11: return glyph.export_ ? "0" : "1";
        default: return {};
    }
}

bool StoreProgress::operator()(std::uint64_t n) const {
    count->store(n, std::memory_order_relaxed);
    return !cancel->load(std::memory_order_relaxed);
}

}  // namespace quillery::app
