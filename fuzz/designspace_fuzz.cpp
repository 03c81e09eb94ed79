// The designspace reader: any bytes give a document or a message; a document writes back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/ufo/ufo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto doc = quillery::ufo::parse_designspace(text)) {
        (void)quillery::ufo::write_designspace(*doc);
        for (const auto& source : doc->sources) (void)quillery::ufo::source_location(doc->axes, source.location);
    }
    return 0;
}
