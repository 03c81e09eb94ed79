// The glyph-file reader of UFO sources, and the conversion of what it reads into a layer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/ufo/ufo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto glyph = quillery::ufo::parse_glif(text)) {
        (void)quillery::ufo::layer_from_glyph(*glyph);
        (void)quillery::ufo::write_glif(*glyph);
    }
    return 0;
}
