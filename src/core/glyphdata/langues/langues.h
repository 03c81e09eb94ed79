// The 30 languages the system knows, the characters each needs, and how far a font covers
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/glyphdata/glyphdata.h"

namespace quillery::model {
struct Font;
}  // namespace quillery::model

namespace quillery::glyphdata::langues {

// One constant record of the language table. The texts are UTF-8.
struct Language {
    std::string_view key;      // English key, lower-case ASCII
    std::string_view code;     // ISO 639-1
    std::string_view name_fr;
    std::string_view name_en;
    std::string_view letters;  // lower-case letters besides a to z (all of them for Greek and Cyrillic)
    std::string_view extra;    // further characters, taken as they are
    Script script = Script::Latin;

    // a to z for a Latin language, then the letters, then their single-character capitals,
    // then the extra characters; no repetitions.
    std::vector<std::uint32_t> chars() const;

    friend bool operator==(const Language&, const Language&) = default;
};

inline constexpr std::size_t LANGUAGE_COUNT = 30;
extern const Language LANGUAGES[LANGUAGE_COUNT];

// The language whose key, code, French or English name matches the text once both are
// folded (trimmed, accents dropped, ASCII letters and digits kept, lower case); null when
// none matches.
const Language* language(std::string_view text);

// The language's characters that are not in the set, in the language's order.
std::vector<std::uint32_t> absent_chars(const std::unordered_set<std::uint32_t>& set, const Language& language);

// ---- Coverage of a font ----

// The language's characters that no glyph of the font encodes, in order.
std::vector<std::uint32_t> language_missing(const model::Font& font, const Language& language);
// The language's characters whose glyph (the first that encodes it) has no drawn layer: no
// layer with a contour or a component.
std::vector<std::uint32_t> language_undrawn(const model::Font& font, const Language& language);

// How far a font covers one language; complete when both lists are empty.
struct Coverage {
    std::vector<std::uint32_t> absent;
    std::vector<std::uint32_t> undrawn;
    const Language* language = nullptr;
};
// One record per language, in table order.
std::vector<Coverage> language_status(const model::Font& font);
std::vector<std::pair<const Language*, std::vector<std::uint32_t>>> language_coverage(const model::Font& font);

// Adds what the language lacks: a glyph already named like a missing character gains its
// code point; the others are added with their marks, and composites built where possible.
// Returns the indices of the glyphs added, ascending.
std::vector<std::size_t> add_language(model::Font& font, const Language& language);

}  // namespace quillery::glyphdata::langues
