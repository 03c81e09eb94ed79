// The XML property-list reader of UFO sources must turn any bytes into a value or a message,
// never a crash, whatever the nesting. Where the XML library reads a text too, the reader's own
// scanner must read the same value, and refuse what the library refuses (a document type with an
// internal subset, put before the text, sends it to the library and changes nothing else).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ufo/ufo.h"

namespace {

void compare_plist_with_library(std::string_view text) {
    std::string through(text);
    const auto decl = through.starts_with("<?xml") ? through.find("?>") : std::string::npos;
    if (through.starts_with("<?xml") && decl == std::string::npos) return;
    through.insert(decl == std::string::npos ? 0 : decl + 2, "<!DOCTYPE plist [ ]>");
    const auto scanned = quillery::ufo::parse_plist(text);
    const auto library = quillery::ufo::parse_plist(through);
    if (scanned.has_value() != library.has_value()) __builtin_trap();
    if (scanned && !(*scanned == *library)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto plist = quillery::ufo::parse_plist(text)) (void)quillery::ufo::write_plist(*plist);
    compare_plist_with_library(text);
    return 0;
}
