// Kerning: the pairs of a master, the group prefixes, and the look-up of one master prepared
// for many queries.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/model/maps.h"

namespace quillery::model {

// Kerning: first side → second side → value. A side is a glyph or a group name.
using KerningMap = NameMap<NameMap<double>>;

inline constexpr std::string_view KERN1_PREFIX = "public.kern1.";
inline constexpr std::string_view KERN2_PREFIX = "public.kern2.";

// The kerning of one master prepared for many look-ups. Refers into the font it was
// built from: valid while that font is unchanged; read-only, shareable across threads.
struct KernLookup {
    std::unordered_map<std::string, std::string, StringHash, std::equal_to<>> first_groups;
    std::unordered_map<std::string, std::string, StringHash, std::equal_to<>> second_groups;
    const KerningMap* pairs = nullptr;
    double lowest = 0.0;  // never above 0

    double value(std::string_view left, std::string_view right) const;
};

}  // namespace quillery::model
