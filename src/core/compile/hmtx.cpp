// The horizontal metrics: hmtx, and hhea, which sums it up.
#include <algorithm>

#include "core/compile/builder.h"

namespace quillery::compile::detail {

// The advances and left side bearings, with the extremes and the font's box the other tables
// read. The glyphs at the end that repeat the last advance keep their side bearing alone.
HorizontalMetrics Build::horizontal_metrics() const {
    const std::size_t n = glyphs.size();
    HorizontalMetrics hm;
    hm.long_metrics = n;
    while (hm.long_metrics > 1 && advances[hm.long_metrics - 1] == advances[hm.long_metrics - 2]) --hm.long_metrics;
    Writer hmtx;
    bool any_box = false;
    for (std::size_t i = 0; i < n; ++i) {
        const IntBox& b = encoded[i].box;
        int lsb = b.empty ? 0 : b.x0;
        if (i < hm.long_metrics) hmtx.u16(static_cast<unsigned>(advances[i]));
        hmtx.i16(lsb);
        hm.max_advance = std::max(hm.max_advance, advances[i]);
        if (advances[i] > 0) hm.width_sum += advances[i], ++hm.width_count;
        if (b.empty) continue;
        if (lsb != b.x0) hm.lsb_at_x_min = false;
        int rsb = advances[i] - lsb - (b.x1 - b.x0);
        int extent = lsb + (b.x1 - b.x0);
        if (!any_box) {
            hm.min_lsb = lsb, hm.min_rsb = rsb, hm.max_extent = extent;
            hm.font_box = b;
            any_box = true;
        } else {
            hm.min_lsb = std::min(hm.min_lsb, lsb), hm.min_rsb = std::min(hm.min_rsb, rsb), hm.max_extent = std::max(hm.max_extent, extent);
            hm.font_box.x0 = std::min(hm.font_box.x0, b.x0), hm.font_box.y0 = std::min(hm.font_box.y0, b.y0);
            hm.font_box.x1 = std::max(hm.font_box.x1, b.x1), hm.font_box.y1 = std::max(hm.font_box.y1, b.y1);
        }
    }
    hm.hmtx = std::move(hmtx.o);
    return hm;
}

Bytes Build::hhea_table(const HorizontalMetrics& hm) const {
    const auto& m = features.metrics;
    auto hhea_value = [&](const char* key, double fallback) {
        auto it = m.hhea.find(key);
        return it != m.hhea.end() ? static_cast<double>(it->second) : fallback;
    };
    Writer hhea;
    hhea.u32(0x00010000);
    hhea.i16(i16_of(hhea_value("ascender", info.hhea_ascender), "hhea", "ascender"));
    hhea.i16(i16_of(hhea_value("descender", info.hhea_descender), "hhea", "descender"));
    hhea.i16(i16_of(hhea_value("linegap", info.hhea_line_gap), "hhea", "lineGap"));
    hhea.u16(static_cast<unsigned>(hm.max_advance));
    hhea.i16(hm.min_lsb), hhea.i16(hm.min_rsb), hhea.i16(hm.max_extent);
    hhea.i16(i16_of(info.caret_slope_rise, "hhea", "caretSlopeRise")), hhea.i16(i16_of(info.caret_slope_run, "hhea", "caretSlopeRun"));
    hhea.i16(i16_of(hhea_value("caretoffset", info.caret_offset), "hhea", "caretOffset"));
    for (int k = 0; k < 5; ++k) hhea.i16(0);
    hhea.u16(static_cast<unsigned>(hm.long_metrics));
    return std::move(hhea.o);
}

}  // namespace quillery::compile::detail
