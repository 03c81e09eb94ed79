// The precise tracing engine on arbitrary point lists (pixel outlines or not): nothing or a
// closed path of finite points, never a crash or an index outside the outline.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/precise/precise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quillery;
    if (size < 1) return 0;
    const double alphamax = data[0] / 64.0;
    std::vector<geom::Point> pts;
    // Mostly unit steps, as pixel outlines have, with an occasional jump.
    geom::Point at{0, 0};
    for (size_t i = 1; i < size && pts.size() < 4000; ++i) {
        const int8_t b = static_cast<int8_t>(data[i]);
        switch (b & 7) {
        case 0: at.x += 1; break;
        case 1: at.y += 1; break;
        case 2: at.x -= 1; break;
        case 3: at.y -= 1; break;
        default: at = {at.x + (b >> 3), at.y + (b >> 5)}; break;
        }
        pts.push_back(at);
    }
    const auto path = precise::fit_loop(pts, alphamax);
    if (path) {
        if (path->elements.empty() || path->elements.back().kind != geom::PathEl::Kind::ClosePath) std::abort();
        if (!geom::is_finite(*path)) std::abort();
    }
    return 0;
}
