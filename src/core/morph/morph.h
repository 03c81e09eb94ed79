// Crossing two fonts: the pairing of each glyph of a first font with its counterpart in
// a second one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/model.h"

namespace quillery::morph {

// Refers to the two fonts without owning them; must not outlive them.
struct Cross {
    const model::Font* a = nullptr;
    const model::Font* b = nullptr;

    // The glyph of `b` for the first code point of a's glyph that `b` encodes, else b's
    // glyph of the same name; none when `a` has no such glyph or no counterpart exists.
    std::optional<std::string> twin(std::string_view name) const;
};

// (twin name, glyph name) for every exported glyph, in glyph order, that has a twin.
std::vector<std::pair<std::string, std::string>> exported_twin_pairs(const std::vector<model::Glyph>& glyphs,
                                                                     const Cross& cross);

}  // namespace quillery::morph
