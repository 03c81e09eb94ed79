// Composite recipes, the decompositions of the glyph-composition feature and the extra
// anchors that recipes ask of their bases.
#include <algorithm>

#include "core/glyphdata/internal.h"

namespace quillery::glyphdata {
namespace {

// Characters drawn exactly like another one: their recipe is that character's glyph alone.
struct LookAlike {
    std::uint32_t character;
    std::uint32_t base;
};
constexpr LookAlike LOOK_ALIKES[] = {
    // Greek capitals and omicron
    {0x0391, 'A'}, {0x0392, 'B'}, {0x0395, 'E'}, {0x0396, 'Z'}, {0x0397, 'H'}, {0x0399, 'I'}, {0x039A, 'K'},
    {0x039C, 'M'}, {0x039D, 'N'}, {0x039F, 'O'}, {0x03A1, 'P'}, {0x03A4, 'T'}, {0x03A5, 'Y'}, {0x03A7, 'X'},
    {0x03BF, 'o'},
    // Cyrillic
    {0x0405, 'S'}, {0x0406, 'I'}, {0x0408, 'J'},
    {0x0410, 'A'}, {0x0412, 'B'}, {0x0415, 'E'}, {0x041A, 'K'}, {0x041C, 'M'}, {0x041D, 'H'}, {0x041E, 'O'},
    {0x0420, 'P'}, {0x0421, 'C'}, {0x0422, 'T'}, {0x0425, 'X'},
    {0x0430, 'a'}, {0x0435, 'e'}, {0x043E, 'o'}, {0x0440, 'p'}, {0x0441, 'c'}, {0x0443, 'y'}, {0x0445, 'x'},
    {0x0455, 's'}, {0x0456, 'i'}, {0x0458, 'j'},
    // D with stroke looks like Eth
    {0x0110, 0x00D0},
};
static_assert(std::size(LOOK_ALIKES) == 40);

bool attached_below(std::uint32_t mark) {
    return mark == 0x031B || (mark >= 0x0323 && mark <= 0x0328) || mark == 0x032D || mark == 0x032E || mark == 0x0330 ||
           mark == 0x0331;
}

bool attachable(std::uint32_t mark) { return mark == 0x0311 || internal::attachable_mark_name(mark) != nullptr; }

}  // namespace

std::optional<std::vector<std::string>> recipe(std::uint32_t character) {
    for (const LookAlike& row : LOOK_ALIKES)
        if (row.character == character) return std::vector<std::string>{name_for_char(row.base)};

    const std::vector<std::uint32_t> parts = canonical_decomposition(character);
    if (parts.size() < 2) return std::nullopt;
    const std::uint32_t base = parts[0];
    const std::vector<std::uint32_t> marks(parts.begin() + 1, parts.end());

    std::vector<std::string> names;
    switch (script_of_char(base)) {
        case Script::Latin: {
            if (!std::all_of(marks.begin(), marks.end(), attachable)) return std::nullopt;
            const bool loses_dot = !std::all_of(marks.begin(), marks.end(), attached_below);
            if (base == 'i' && loses_dot) names.push_back("idotless");
            else if (base == 'j' && loses_dot) names.push_back("jdotless");
            else names.push_back(name_for_char(base));
            break;
        }
        case Script::Cyrillic:
            if (!std::all_of(marks.begin(), marks.end(), attachable)) return std::nullopt;
            if (base == 0x0456) names.push_back("idotless");
            else if (base == 0x0458) names.push_back("jdotless");
            else names.push_back(name_for_char(base));
            break;
        case Script::Greek:
            names.push_back(name_for_char(base));
            if (marks == std::vector<std::uint32_t>{0x0308, 0x0301}) names.push_back("dieresistonos");
            else if (marks == std::vector<std::uint32_t>{0x0308}) names.push_back("dieresiscomb");
            else if (marks == std::vector<std::uint32_t>{0x0301}) names.push_back("tonos");
            else return std::nullopt;
            return names;
        default:
            return std::nullopt;
    }
    for (std::uint32_t mark : marks) names.push_back(name_for_char(mark));
    return names;
}

std::optional<std::vector<std::uint32_t>> ccmp_sequence(std::uint32_t character) {
    const std::vector<std::uint32_t> parts = canonical_decomposition(character);
    if (parts.empty()) return std::nullopt;
    const std::uint32_t first = parts[0];
    // Spacing diaeresis and the Greek breathing marks lead decompositions as bases of their own.
    const bool spacing_base = first == 0x00A8 || first == 0x1FBF || first == 0x1FFE;
    if (parts.size() == 1) return std::nullopt;
    if (!spacing_base) {
        const Script script = script_of_char(first);
        if (script != Script::Latin && script != Script::Greek && script != Script::Cyrillic) return std::nullopt;
    }
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (parts[i] < 0x0300 || parts[i] > 0x036F) return std::nullopt;
    return parts;
}

namespace internal {

const std::unordered_map<std::string, std::vector<std::string>>& extra_anchor_table() {
    static const auto table = [] {
        std::unordered_map<std::string, std::vector<std::string>> t;
        auto add = [&t](const std::string& base, const char* anchor) {
            auto& list = t[base];
            if (std::find(list.begin(), list.end(), anchor) == list.end()) list.emplace_back(anchor);
        };
        for (std::uint32_t c : repertoire()) {
            const auto names = recipe(c);
            if (!names || names->size() < 2) continue;
            auto has = [&names](std::string_view n) { return std::find(names->begin(), names->end(), n) != names->end(); };
            const std::string& base = names->front();
            if (has("ogonekcomb")) add(base, "ogonek");
            if (has("horncomb")) add(base, "topright");
            if (has("tonos") && is_uppercase(c)) add(base, "topleft");
        }
        return t;
    }();
    return table;
}

}  // namespace internal
}  // namespace quillery::glyphdata
