// The font header: revision, dates, the font's box and the index format of loca.
#include <algorithm>
#include <cstdlib>
#include <ctime>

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

}  // namespace

Bytes Build::head_table(const HorizontalMetrics& hm, bool long_loca) const {
    const auto& m = features.metrics;
    const IntBox& font_box = hm.font_box;
    Writer head;
    head.u32(0x00010000);
    double revision = m.font_revision.value_or(info.version_major + std::max(info.version_minor, 0) / 1000.0);
    head.u32(static_cast<std::uint32_t>(fixed_16_16(revision)));
    head.u32(0);
    head.u32(0x5F0F3CF5);
    head.u16(info.head_flags);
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
