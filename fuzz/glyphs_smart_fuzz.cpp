// The smart-component settings of the .glyphs reader: any file must give a font or a message,
// and a font read must draw its smart components (the canvas's paths, the drawing-in of the
// export) and write and read back, never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/glyphs/glyphs.h"
#include "core/interp/interp.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto font = quillery::glyphs::import_text(text, "fuzz.glyphs", 1);
    if (!font) return 0;
    for (const auto& g : font->glyphs)
        for (const auto& [key, layer] : g.layers) (void)font->layer_path(layer, key);
    (void)quillery::interp::smart_drawn(*font);
    (void)quillery::glyphs::import_text(quillery::glyphs::to_text(*font), "fuzz.glyphs", 1);
    return 0;
}
