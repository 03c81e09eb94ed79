// UTF-8 validation on arbitrary bytes: never reads past the end, never crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)quillery::files::is_valid_utf8(bytes);
    return 0;
}
