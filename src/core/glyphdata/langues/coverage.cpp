// How far a font covers each language, and adding what a language lacks.
#include <unordered_map>

#include "core/glyphdata/internal.h"
#include "core/glyphdata/langues/langues.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::glyphdata::langues {
namespace {

std::unordered_set<std::uint32_t> font_chars(const model::Font& font) {
    std::unordered_set<std::uint32_t> set;
    for (const model::Glyph& glyph : font.glyphs) set.insert(glyph.unicodes.begin(), glyph.unicodes.end());
    return set;
}

// The first glyph in glyph order for each character, as `model::Font::glyph_for_char`
// finds it, built once for many lookups.
std::unordered_map<std::uint32_t, std::size_t> first_glyphs(const model::Font& font) {
    std::unordered_map<std::uint32_t, std::size_t> map;
    for (std::size_t i = 0; i < font.glyphs.size(); ++i)
        for (std::uint32_t c : font.glyphs[i].unicodes) map.emplace(c, i);
    return map;
}

std::vector<std::uint32_t> undrawn(const model::Font& font, const std::unordered_map<std::uint32_t, std::size_t>& first,
                                   const Language& language) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t c : language.chars()) {
        auto it = first.find(c);
        if (it != first.end() && !internal::has_drawn_layer(font.glyphs[it->second])) out.push_back(c);
    }
    return out;
}

}  // namespace

std::vector<std::uint32_t> language_missing(const model::Font& font, const Language& language) {
    return absent_chars(font_chars(font), language);
}

std::vector<std::uint32_t> language_undrawn(const model::Font& font, const Language& language) {
    return undrawn(font, first_glyphs(font), language);
}

std::vector<Coverage> language_status(const model::Font& font) {
    const auto chars = font_chars(font);
    const auto first = first_glyphs(font);
    std::vector<Coverage> out;
    for (const Language& language : LANGUAGES)
        out.push_back({absent_chars(chars, language), undrawn(font, first, language), &language});
    return out;
}

std::vector<std::pair<const Language*, std::vector<std::uint32_t>>> language_coverage(const model::Font& font) {
    const auto chars = font_chars(font);
    std::vector<std::pair<const Language*, std::vector<std::uint32_t>>> out;
    for (const Language& language : LANGUAGES) out.emplace_back(&language, absent_chars(chars, language));
    return out;
}

std::vector<std::size_t> add_language(model::Font& font, const Language& language) {
    std::vector<RequestEntry> entries;
    for (std::uint32_t c : language_missing(font, language)) {
        std::string name = name_for_char(c);
        if (const auto index = font.glyph_index(name))
            font.glyphs[*index].unicodes.push_back(c);  // a drawn "eacute" without U+00E9 gains it
        else
            entries.push_back({std::move(name), c});
    }
    return add_entries(font, entries);
}

}  // namespace quillery::glyphdata::langues
