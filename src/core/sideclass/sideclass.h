// Spacing by side classes: every side of a letter or figure is a stem, a bowl, an arm or an
// oblique stroke, and within a zone (lowercase, uppercase, figures) all sides of one class get
// the same side bearing, the median of what the master's glyphs have or a value imposed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillery::model {
struct Font;
}  // namespace quillery::model

namespace quillery::sideclass {

struct Class {
    enum Value : std::uint8_t { Stem, Round, Arm, Oblique };
    Value value = Stem;

    constexpr Class() = default;
    constexpr Class(Value v) : value(v) {}
    // "stem", "fût", "fut", "round", "rond", "arm", "bras", "oblique", in any letter case.
    static std::optional<Class> parse(std::string_view word);
    std::string_view word() const;

    friend bool operator==(Class, Class) = default;
};

// The classes of a character's left and right sides.
using Sides = std::pair<Class, Class>;
struct ClassEntry {
    char32_t character;
    Sides sides;
};
// The built-in table: 68 letters and figures.
extern const std::array<ClassEntry, 68> DEFAULT_CLASSES;

using ClassTable = std::unordered_map<char32_t, Sides>;
// The built-in table with the caller's pairs added, a caller's pair replacing the built-in one.
ClassTable merge_classes(const ClassTable& caller);

// "figures", "lower" or "upper".
std::string_view zone_of(char32_t character);

// The median of the measured side bearings, rounded to a unit; none for an empty list.
std::optional<double> class_value(std::vector<double> values);

// Zone word → class → value.
using ClassValues = std::map<std::string, std::map<std::uint8_t, double>, std::less<>>;
// One ("zone class", value) line per entry, zones in word order, classes in class order.
std::vector<std::pair<std::string, double>> class_lines(const ClassValues& values);

struct ClassSpacing {
    std::vector<std::pair<std::string, double>> lines;
    std::size_t spaced = 0;
    friend bool operator==(const ClassSpacing&, const ClassSpacing&) = default;
};

// Measures the master's letters and figures, takes per zone and class the median (or the
// caller's value for its label, "lower stem"), and gives every measured glyph those side
// bearings. Changes the font in place; a missing master gives an empty result.
ClassSpacing space_classes(model::Font& font, std::string_view master_id, const ClassTable& classes,
                           const std::map<std::string, double, std::less<>>& values);

}  // namespace quillery::sideclass
