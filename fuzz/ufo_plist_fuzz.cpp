// The XML property-list reader of UFO sources must turn any bytes into a value or a message,
// never a crash, whatever the nesting.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/ufo/ufo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto plist = quillery::ufo::parse_plist(text)) (void)quillery::ufo::write_plist(*plist);
    return 0;
}
