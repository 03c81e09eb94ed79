// Name-table strings of arbitrary bytes: never read past the end, never crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/sfnt/sfnt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (std::uint16_t id : {0, 1, 2, 4, 6, 16}) (void)quillery::sfnt::name_string(bytes, id);
    return 0;
}
