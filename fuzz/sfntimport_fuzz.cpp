// Whole font binaries of arbitrary bytes imported as editable fonts: never read past the end,
// never crash, and every failure is a message.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/model/font.h"
#include "core/sfntimport/sfntimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto font = quillery::sfntimport::import(std::span<const std::uint8_t>(data, size));
    if (font) {
        (void)font->import_report->summary(true);
        quillery::sfntimport::localize_import_notes(*font, false);
    } else if (font.error().message_in(false).empty()) {
        __builtin_trap();
    }
    return 0;
}
