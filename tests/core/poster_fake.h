// A typesetter with fixed advances and square glyphs: every character is one glyph whose id is
// its code point (0 when it is not covered), so the tests can work out every position by hand.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/files/files.h"
#include "core/poster/poster.h"

namespace quillery::test {

class FakeTypesetter final : public poster::Typesetter {
public:
    double upem = 1000;
    double ascender = 800, descender = -200;
    double advance = 500;  // every glyph but the space
    double space = 250;
    std::set<char32_t> missing;               // characters shaped to glyph 0
    std::optional<std::u32string> only;       // when set, every other character is missing
    std::map<char32_t, double> advances;      // per-character exceptions
    std::map<std::string, std::uint32_t> ligatures;  // a text shaped to one glyph
    mutable int shapes = 0;                   // calls of `shape`

    double units_per_em() const override { return upem; }
    std::pair<double, double> vertical_metrics() const override { return {ascender, descender}; }
    std::vector<sfnt::ShapedGlyph> shape(std::string_view text, std::span<const sfnt::FeatureSetting>,
                                         std::span<const sfnt::VariationSetting>) const override {
        ++shapes;
        std::vector<sfnt::ShapedGlyph> out;
        if (auto it = ligatures.find(std::string(text)); it != ligatures.end()) {
            out.push_back({advance, 0, 0, it->second, 0});
            return out;
        }
        for (std::size_t i = 0; i < text.size();) {
            char32_t c = 0;
            const std::size_t at = i;
            const auto b = static_cast<unsigned char>(text[i]);
            const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
            for (int k = 1; k < len && i + k < text.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            i += len;
            const auto adv = advances.find(c);
            const double a = adv != advances.end() ? adv->second : c == U' ' ? space : advance;
            out.push_back({a, 0, 0, (missing.contains(c) || (only && only->find(c) == std::u32string::npos)) ? 0u : static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(at)});
        }
        return out;
    }
    // A square 0..100 × 0..100 font units for every inked glyph (none for 0 and white space).
    sfnt::Path outline(std::uint32_t glyph, std::span<const sfnt::VariationSetting>) const override {
        if (glyph == 0 || glyph == ' ' || glyph == '\t' || glyph == '\r') return {};
        using E = sfnt::PathElement;
        return {{E::move_to, {{0, 0}}}, {E::line_to, {{100, 0}}}, {E::line_to, {{100, 100}}}, {E::line_to, {{0, 100}}}, {E::close, {}}};
    }
};

}  // namespace quillery::test
