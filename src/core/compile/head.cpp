// The font header: revision, dates, the font's box and the index format of loca.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include <fmt/format.h>

#include "core/compile/builder.h"

namespace quillery::compile::detail {

namespace {

// Now in seconds since 1904, or SOURCE_DATE_EPOCH when set, for reproducible builds.
std::int64_t now_1904() {
    std::int64_t unix = static_cast<std::int64_t>(std::time(nullptr));
    if (const char* e = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        long long v = std::strtoll(e, &end, 10);
        if (end && *end == 0 && v >= 0) unix = v;
    }
    return unix + 2082844800;
}

// The revision a version makes: "major.minor" read as a decimal number, the minor part written
// with three digits at least ("1.005" for 1 and 5, "1.1000" for 1 and 1000, as the version string
// says it), rounded to three decimals as UFO compilers round it.
double font_revision(int major, int minor) {
    const double revision = std::strtod(fmt::format("{}.{:03}", major, std::max(minor, 0)).c_str(), nullptr);
    return std::round(revision * 1000) / 1000;
}

}  // namespace

Bytes Build::head_table(const HorizontalMetrics& hm, bool long_loca) const {
    const auto& m = features.metrics;
    const IntBox& font_box = hm.font_box;
    Writer head;
    head.u32(0x00010000);
    double revision = m.font_revision.value_or(font_revision(info.version_major, info.version_minor));
    head.u32(static_cast<std::uint32_t>(fixed_16_16(revision)));
    head.u32(0);
    head.u32(0x5F0F3CF5);
    // Bit 1 says that every glyph's left side bearing is its xMin: a TrueType builder sets it when
    // that holds and clears it otherwise, whatever the source states (fontTools' rule).
    head.u16(hm.lsb_at_x_min ? info.head_flags | 2u : info.head_flags & ~2u);
    head.u16(u16_of(info.upm, "head", "unitsPerEm"));
    std::int64_t now = now_1904();
    head.i64(info.created.value_or(now));
    head.i64(now);
    head.i16(font_box.x0), head.i16(font_box.y0), head.i16(font_box.x1), head.i16(font_box.y1);
    unsigned mac_style = info.style_map_style == "bold" ? 1 : info.style_map_style == "italic" ? 2 : info.style_map_style == "bold italic" ? 3 : 0;
    head.u16(mac_style);
    head.u16(static_cast<unsigned>(info.lowest_rec_ppem));
    head.i16(2);
    head.i16(long_loca ? 1 : 0);
    head.i16(0);
    return std::move(head.o);
}

}  // namespace quillery::compile::detail
