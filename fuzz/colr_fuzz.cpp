// The colour readers on arbitrary bytes: palettes, version 0 layers and painting (version 1 paint
// graphs included) never read out of bounds, loop or crash, whatever the tables hold.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/color/color.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quillery;
    const std::span<const std::uint8_t> bytes(data, size);
    (void)color::read_palettes(bytes);
    for (std::uint32_t g = 0; g < 8; ++g) {
        (void)color::read_layers_v0(bytes, g);
        (void)color::painted(bytes, g);
    }
    return 0;
}
