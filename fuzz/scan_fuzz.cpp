// Grey decoding of arbitrary bytes (scans come from users' files): an error text or an image
// whose pixel count matches its size, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/scan/scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quillery;
    const auto grey = scan::decode_grey(std::span<const std::uint8_t>(data, size));
    if (grey && grey->pixels.size() != std::uint64_t{grey->width} * grey->height) std::abort();
    if (grey && grey->width > 0 && grey->height > 0) {
        const auto png = scan::encode_grey_png(*grey);
        if (!png) std::abort();
        const auto back = scan::decode_grey(*png);
        if (!back || *back != *grey) std::abort();
    }
    return 0;
}
