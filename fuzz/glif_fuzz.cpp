// The glyph-file reader of UFO sources, and the conversion of what it reads into a layer. Where
// the XML library reads a file too, the reader's own scanner (of the whole file, or of its outline
// alone) must read the same glyph (a document type with an internal subset sends a file to the
// library). Inside the outline the scanner passes some broken markup over that the library
// refuses: that is not checked here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/model/layer.h"
#include "core/ufo/ufo.h"

namespace {

void compare_glif_with_library(std::string_view text) {
    if (text.find("DOCTYPE") != std::string_view::npos) return;
    if (!text.starts_with("<?xml") && !text.starts_with("<glyph")) return;
    std::string through(text);
    const auto decl = through.starts_with("<?xml") ? through.find("?>") : std::string::npos;
    if (through.starts_with("<?xml") && decl == std::string::npos) return;
    through.insert(decl == std::string::npos ? 0 : decl + 2, "<!DOCTYPE glyph [ ]>");
    const auto scanned = quillery::ufo::parse_glif(text);
    const auto library = quillery::ufo::parse_glif(through);
    if (scanned && library && !(*scanned == *library)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto glyph = quillery::ufo::parse_glif(text)) {
        (void)quillery::ufo::layer_from_glyph(*glyph);
        (void)quillery::ufo::write_glif(*glyph);
    }
    compare_glif_with_library(text);
    return 0;
}
