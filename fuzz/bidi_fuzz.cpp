// Directional runs and line shaping of arbitrary text: runs cover every byte exactly once, in
// ranges that start and end on the text, and shaping with the fallback font never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/bidi/bidi.h"
#include "core/sfnt/sfnt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quillery;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bidi::Dir dir : {bidi::Dir::Auto, bidi::Dir::Ltr, bidi::Dir::Rtl}) {
        const bidi::Runs runs = bidi::runs(text, dir);
        std::size_t covered = 0;
        for (const bidi::Run& r : runs.runs) {
            if (r.start >= r.end || r.end > text.size() || r.level > 2 || r.rtl != (r.level % 2 == 1)) std::abort();
            covered += r.end - r.start;
        }
        if (covered != text.size()) std::abort();
    }
    static const auto font = sfnt::default_compiled();
    if (!font) std::abort();
    const sfnt::ShapedLine line = font->shape_line(text, {}, {}, std::nullopt, bidi::Dir::Auto);
    for (const sfnt::ShapedGlyph& g : line.glyphs)
        if (g.cluster > size) std::abort();
    return 0;
}
