// The default coverage test every typesetter keeps.
#include <unicode/uchar.h>

#include "core/poster/poster.h"

#include "core/files/files.h"

namespace quillery::poster {

namespace {

// Decides whether a typesetter can show a character by shaping it alone: no resulting glyph may be
// glyph 0, and at least one must have an outline unless the character is white space.
std::string one_char(char32_t c) {
    std::string out;
    files::append_utf8(out, c);
    return out;
}

}  // namespace

bool Typesetter::covers(char32_t c, std::span<const sfnt::VariationSetting> variations) const {
    // Surrogates and values past the Unicode range have no valid UTF-8 form, so they never reach
    // one_char.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    const std::vector<sfnt::ShapedGlyph> glyphs = shape(one_char(c), {}, variations);
    if (glyphs.empty()) return false;
    for (const sfnt::ShapedGlyph& g : glyphs)
        if (g.glyph == 0) return false;
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE)) return true;
    for (const sfnt::ShapedGlyph& g : glyphs)
        if (!outline(g.glyph, variations).empty()) return true;
    return false;
}

}  // namespace quillery::poster
