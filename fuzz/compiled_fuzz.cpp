// The compiled font on arbitrary bytes: building never crashes, and a font that builds shapes a
// line of several scripts and draws every glyph without reading out of bounds. The same bytes as
// a reference font: loading and measuring it, and fitting a glyph from it, never crash.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/model/glyph.h"
#include "core/propose/propose.h"
#include "core/sfnt/sfnt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quillery;
    if (auto reference = propose::Reference::create(std::span<const std::uint8_t>(data, size))) {
        (void)reference->glyph(U'a', 700.0f);
        (void)reference->licence_short(true);
    }
    auto compiled = sfnt::Compiled::create(sfnt::Bytes(data, data + size));
    if (!compiled) return 0;
    const std::vector<sfnt::FeatureSetting> features = {{"liga", false}, {"smcp", true}};
    std::vector<sfnt::VariationSetting> variations;
    for (const sfnt::CompiledAxis& a : compiled->axes()) variations.push_back({a.tag, a.max});
    const char* const line =
        "Office \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12 \xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD9\xA1\xD9\xA2 "
        "Vi\xE1\xBB\x87t \xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5";
    (void)compiled->shape_line(line, features, variations, "vi", quillery::bidi::Dir::Auto);
    (void)compiled->shape_in(line, {}, {}, std::nullopt);
    (void)compiled->vertical_metrics();
    for (std::uint32_t g = 0; g < compiled->glyph_names().size(); ++g) (void)compiled->outline(g, variations);
    return 0;
}
