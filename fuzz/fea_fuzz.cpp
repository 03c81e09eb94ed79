// Feature code from arbitrary bytes: parsing and checking never crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/fea/fea.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const quillery::fea::GlyphMap glyphs = quillery::fea::GlyphMap::from_names(
        {".notdef", "a", "b", "c", "d", "f", "i", "l", "f_i", "f_l", "a.sc", "b.sc", "c.sc", "acute", "grave",
         "A", "B", "C", "one", "two", "cid00001", "cid00002", "a-b"});
    std::string text(reinterpret_cast<const char*>(data), size);
    auto parsed = quillery::fea::parse(text, "fuzz.fea", glyphs);
    if (parsed.tree && !parsed.has_errors()) {
        // With axes, so that variable values and feature variations are compiled too.
        static const std::vector<quillery::fea::Axis> axes = {
            {"wght", 100, 400, 900, {{100, 20}, {400, 80}, {900, 200}}}, {"wdth", 75, 100, 100, {}}};
        (void)quillery::fea::compile(*parsed.tree, glyphs, {}, axes);
    }
    return 0;
}
