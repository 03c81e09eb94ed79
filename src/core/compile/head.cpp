// The font header: revision, dates, the font's box and the index format of loca.
#include <algorithm>
#include <cmath>
#include <cstdio>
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

// "YYYY/MM/DD HH:MM:SS" to seconds since 1904-01-01.
std::optional<std::int64_t> head_date(std::string_view s) {
    int y, mo, d, h, mi, se;
    if (std::sscanf(std::string(s).c_str(), "%d/%d/%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se) != 6) return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = se;
    return static_cast<std::int64_t>(timegm(&tm)) + 2082844800;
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
    const unsigned flags = info.tables.head_flags.value_or(DERIVED_HEAD_FLAGS);
    head.u16(hm.lsb_at_x_min ? flags | 2u : flags & ~2u);
    head.u16(u16_of(info.upm, "head", "unitsPerEm"));
    std::int64_t now = now_1904();
    const auto created = info.tables.created ? head_date(*info.tables.created) : std::nullopt;
    head.i64(created.value_or(now));
    head.i64(now);
    head.i16(font_box.x0), head.i16(font_box.y0), head.i16(font_box.x1), head.i16(font_box.y1);
    unsigned mac_style = info.style_map_style == "bold" ? 1 : info.style_map_style == "italic" ? 2 : info.style_map_style == "bold italic" ? 3 : 0;
    head.u16(mac_style);
    head.u16(info.tables.lowest_rec_ppem.value_or(DERIVED_LOWEST_REC_PPEM));
    head.i16(2);
    head.i16(long_loca ? 1 : 0);
    head.i16(0);
    return std::move(head.o);
}

}  // namespace quillery::compile::detail
