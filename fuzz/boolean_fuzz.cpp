// The boolean sweep on arbitrary curves: two paths of lines, quadratics and cubics on a small
// grid of coordinates (so that edges often touch, overlap and cross at their ends), combined by
// every operation. Either a message or closed contours of finite points, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/geom/geom.h"

namespace {

using namespace quillery;

struct BooleanFuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
    // Mostly on a grid of 16 units, sometimes a fine offset: coincident and nearly coincident
    // edges are what the sweep finds hardest.
    geom::Point point() {
        const uint8_t x = next(), y = next();
        double px = (x & 0x1f) * 16.0, py = (y & 0x1f) * 16.0;
        if (x & 0x20) px += (x >> 6) * 0.001;
        if (y & 0x20) py += (y >> 6) * 0.25;
        return {px, py};
    }
};

geom::BezPath boolean_fuzz_path(BooleanFuzzBytes& in, size_t elements) {
    geom::BezPath path;
    path.move_to(in.point());
    for (size_t i = 0; i < elements && in.more(); ++i) {
        const uint8_t kind = in.next();
        switch (kind & 7) {
        case 0:
        case 1:
        case 2: path.line_to(in.point()); break;
        case 3: {
            const geom::Point c = in.point();
            path.quad_to(c, in.point());
            break;
        }
        case 4:
        case 5: {
            const geom::Point c1 = in.point(), c2 = in.point();
            path.curve_to(c1, c2, in.point());
            break;
        }
        case 6:
            path.close_path();
            path.move_to(in.point());
            break;
        default: break;
        }
    }
    path.close_path();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    BooleanFuzzBytes in{data, size};
    const uint8_t head = in.next();
    const size_t split = 1 + in.next() % 48;
    const geom::BezPath a = boolean_fuzz_path(in, split);
    const geom::BezPath b = boolean_fuzz_path(in, 64);
    const auto rule = (head & 1) ? geom::FillRule::NonZero : geom::FillRule::EvenOdd;
    const auto op = static_cast<geom::BoolOp>((head >> 1) & 3);
    const auto result = geom::boolean_op(a, b, rule, op);
    if (!result) return 0;
    for (const geom::BezPath& contour : *result) {
        if (!geom::is_finite(contour)) std::abort();
        if (contour.elements.empty() || contour.elements.back().kind != geom::PathEl::Kind::ClosePath) std::abort();
    }
    return 0;
}
