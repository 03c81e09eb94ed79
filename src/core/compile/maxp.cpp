// The maximum profile: the glyph count and the largest glyphs, simple and composite.
#include <algorithm>

#include "core/compile/builder.h"
#include "core/model/layer.h"

namespace quillery::compile::detail {

Bytes Build::maxp_table() const {
    Writer maxp;
    maxp.u32(0x00010000);
    maxp.u16(static_cast<unsigned>(glyphs.size()));
    std::size_t max_points = 0, max_contours = 0, max_cpoints = 0, max_ccontours = 0, max_elements = 0;
    int max_depth = 0;
    for (auto& e : encoded) {
        if (e.components) {
            max_cpoints = std::max(max_cpoints, e.points), max_ccontours = std::max(max_ccontours, e.contours);
            max_elements = std::max(max_elements, e.components), max_depth = std::max(max_depth, e.depth);
        } else {
            max_points = std::max(max_points, e.points), max_contours = std::max(max_contours, e.contours);
        }
    }
    auto cap = [](std::size_t v) { return static_cast<unsigned>(std::min<std::size_t>(v, 0xFFFF)); };
    maxp.u16(cap(max_points)), maxp.u16(cap(max_contours)), maxp.u16(cap(max_cpoints)), maxp.u16(cap(max_ccontours));
    maxp.u16(1);  // maxZones
    for (int k = 0; k < 6; ++k) maxp.u16(0);
    maxp.u16(cap(max_elements)), maxp.u16(static_cast<unsigned>(max_depth));
    return std::move(maxp.o);
}

}  // namespace quillery::compile::detail
