/*
 * Matches a glyph of one font to its counterpart in another, by shared code point first and by
 * equal name only when no code point matches.
 */
#include "core/morph/morph.h"

namespace quillery::morph {

std::optional<std::string> Cross::twin(std::string_view name) const {
    if (!a || !b) return std::nullopt;
    const model::Glyph* g = a->glyph(name);
    if (!g) return std::nullopt;
    for (std::uint32_t cp : g->unicodes) {
        if (auto i = b->glyph_for_char(cp)) return b->glyphs[*i].name;
    }
    if (b->glyph(name)) return std::string(name);
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> exported_twin_pairs(const std::vector<model::Glyph>& glyphs,
                                                                     const Cross& cross) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& g : glyphs) {
        if (!g.export_) continue;
        // The counterpart's name comes first in the pair, the exported glyph's own second; a glyph
        // without a counterpart adds no pair.
        if (auto t = cross.twin(g.name)) pairs.emplace_back(std::move(*t), g.name);
    }
    return pairs;
}

}  // namespace quillery::morph
