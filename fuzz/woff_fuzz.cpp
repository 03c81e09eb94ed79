// WOFF 1.0 unpacking on arbitrary bytes: an error text or a font, never a crash or unbounded
// memory. A font that comes out must read back through the table directory reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/cff/cff.h"
#include "core/woff/woff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quillery;
    const auto font = woff::unwoff1(std::span<const std::uint8_t>(data, size));
    if (font && !cff::parse_sfnt(*font)) std::abort();
    return 0;
}
