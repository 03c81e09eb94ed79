// The default coverage test every typesetter keeps.
#include <unicode/uchar.h>

#include "core/poster/poster.h"

namespace quillery::poster {

namespace {

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace

bool Typesetter::covers(char32_t c, std::span<const sfnt::VariationSetting> variations) const {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    const std::vector<sfnt::ShapedGlyph> glyphs = shape(utf8(c), {}, variations);
    if (glyphs.empty()) return false;
    for (const sfnt::ShapedGlyph& g : glyphs)
        if (g.glyph == 0) return false;
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE)) return true;
    for (const sfnt::ShapedGlyph& g : glyphs)
        if (!outline(g.glyph, variations).empty()) return true;
    return false;
}

}  // namespace quillery::poster
