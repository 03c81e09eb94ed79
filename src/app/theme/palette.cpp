// The 21 interface colours of the dark and light themes.
#include <cmath>

#include "app/theme/theme.h"

namespace quillery::theme {

namespace {

// The casts keep the low eight bits of each shift, so 0x4ade80 gives red 0x4a, green 0xde and blue
// 0x80.
constexpr Rgba hex(std::uint32_t rgb, std::uint8_t alpha = 255) {
    return Rgba{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                static_cast<std::uint8_t>(rgb), alpha};
}

// Entries are positional and must follow PaletteIndex, in this table and the light one; a missing
// last entry would compile and become opaque black.
constexpr Palette dark_palette{{
    hex(0x1f1f1f), hex(0x2b2b2b), hex(0x262626), hex(0x2d2d2d), hex(0x2f3d33), hex(0x1a1a1a),
    hex(0x333333), hex(0x3c3c3c), hex(0x4a4a4a), hex(0x747474), hex(0xe8e8e8), hex(0xd6d6d6),
    hex(0x949494), hex(0x6a6a6a), hex(0x4ade80), hex(0x4ade80, 44), hex(0x0b120d), hex(0x3a3a3a),
    hex(0x5db075), hex(0xf06b6b), hex(0xe0a33a),
}};

constexpr Palette light_palette{{
    hex(0xe4e4e4), hex(0xf4f4f4), hex(0xececec), hex(0xe0e0e0), hex(0xd3ecdb), hex(0xffffff),
    hex(0xdcdcdc), hex(0xc8c8c8), hex(0xb8b8b8), hex(0x888888), hex(0x111111), hex(0x303030),
    hex(0x636363), hex(0xa4a4a4), hex(0x027632), hex(0x027632, 40), hex(0xffffff), hex(0xdcdcdc),
    hex(0x06763b), hex(0xc12a2e), hex(0x8b5c04),
}};

std::uint8_t scale_channel(std::uint8_t c, float f) {
    const float v = std::round(static_cast<float>(c) * f);
    // Written negated so that NaN also gives 0; with the check below, only values that fit reach
    // the cast, which is undefined out of range.
    if (!(v > 0.f)) return 0;
    if (v >= 255.f) return 255;
    return static_cast<std::uint8_t>(v);
}

}  // namespace

// Alpha is kept: the dark accent (74, 222, 128) at 0.85 becomes (63, 189, 109), still opaque.
Rgba Rgba::scaled(float f) const { return Rgba{scale_channel(r, f), scale_channel(g, f), scale_channel(b, f), a}; }

Palette palette(bool light) { return light ? light_palette : dark_palette; }

}  // namespace quillery::theme
