// Constructions with arbitrary numbers, as a script could pass them: an error text or a closed
// contour, quickly, never a crash or a loop without end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/construct/construct.h"
#include "core/model/layer.h"

namespace {

struct ConstructReader {
    const uint8_t* data;
    size_t size;
    double next() {
        double v = 0;
        if (size >= sizeof v) {
            std::memcpy(&v, data, sizeof v);
            data += sizeof v;
            size -= sizeof v;
        }
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quillery::construct;
    if (size < 1) return 0;
    const uint8_t which = data[0];
    ConstructReader r{data + 1, size - 1};
    const Oval o{r.next(), r.next(), r.next(), r.next(), r.next()};
    switch (which % 6) {
    case 0: (void)o.point(r.next()); (void)oval(o); break;
    case 1: (void)ring(o, r.next(), r.next()); break;
    case 2: (void)ring_arc(o, r.next(), r.next(), r.next(), r.next(), r.next(), r.next()); break;
    case 3: (void)band({r.next(), r.next()}, {r.next(), r.next()}, r.next(), r.next(), r.next(), r.next()); break;
    case 4: {
        std::vector<Piece> pieces;
        while (r.size >= 6 * sizeof(double) && pieces.size() < 8) {
            if (r.next() > 0) pieces.push_back(ArcPiece{r.next(), r.next(), r.next(), r.next(), r.next(), r.next()});
            else pieces.push_back(LinePiece{r.next(), r.next(), r.next(), r.next()});
        }
        (void)stroke(pieces, o.rx, o.ry, o.k, (which & 8) ? std::optional(o.x) : std::nullopt,
                     (which & 16) ? std::optional(o.y) : std::nullopt);
        break;
    }
    default:
        (void)tangent(r.next(), r.next(), r.next(), r.next(), r.next(), r.next(), r.next(), r.next(), r.next(),
                      r.next());
    }
    return 0;
}
