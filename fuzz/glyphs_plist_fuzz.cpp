// The property-list parser and the import behind it must turn any bytes into a value
// or a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/glyphs/glyphs.h"
#include "core/model/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)quillery::glyphs::parse_plist(text);
    (void)quillery::glyphs::import_text(text, "fuzz.glyphs");
    return 0;
}
