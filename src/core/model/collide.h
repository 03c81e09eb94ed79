// The collision fixes of the font: pairs of glyphs replaced by a ligature or an alternate.
#pragma once

#include <cstdint>
#include <string>

namespace quillery::collide {

enum class FixKind : std::uint8_t { Ligature, Alternate };

struct Fix {
    std::string first;
    std::string second;
    FixKind kind = FixKind::Ligature;

    friend bool operator==(const Fix&, const Fix&) = default;
};

}  // namespace quillery::collide
