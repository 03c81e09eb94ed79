// Two rules of consistent letter design in one master: one stem width for the straight-stemmed
// lowercase letters and one for the capitals, and bowls and arches that agree with "b" and "n".
// `check` only reports; `apply_stems` brings stems to the rule.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/geom.h"

namespace quillery::model {
struct Font;
}  // namespace quillery::model

namespace quillery::rules {

// The letters whose vertical stems are measured, at 0.3 of the x-height and of the cap height.
inline constexpr std::string_view LOWER_LETTERS = "bdhiklmnpqru";
inline constexpr std::string_view UPPER_LETTERS = "BDEFHIKLMNPRTU";

struct StemMeasure {
    std::string name;
    double y = 0.0;  // the measuring line
    double a = 0.0;  // left x of the stem
    double b = 0.0;  // right x
    friend bool operator==(const StemMeasure&, const StemMeasure&) = default;
};

struct StemIssue {
    std::string glyph;
    double a = 0.0;
    double b = 0.0;
    double width = 0.0;
    double expected = 0.0;
    double delta = 0.0;  // width − expected
    friend bool operator==(const StemIssue&, const StemIssue&) = default;
};

struct ShapeIssue {
    std::string glyph;
    std::string rule;       // "bowl" or "arch"
    std::string reference;  // "b" or "n"
    double agreement = 0.0;
    friend bool operator==(const ShapeIssue&, const ShapeIssue&) = default;
};

struct RuleReport {
    std::optional<double> lower;  // rule widths, whole units
    std::optional<double> upper;
    std::vector<StemIssue> stems;
    std::vector<ShapeIssue> shapes;
};

struct StemRuleCounts {
    std::size_t done = 0;
    std::size_t ok = 0;       // within half a unit already
    std::size_t skipped = 0;  // too far from the rule, or edges not found
    friend bool operator==(const StemRuleCounts&, const StemRuleCounts&) = default;
};

// `stem_tolerance` in font units; shapes agreeing below `min_agreement` are listed.
RuleReport check(const model::Font& font, std::string_view master_id, double stem_tolerance, double min_agreement);
// In letter order and, within a letter, from left to right.
std::vector<StemMeasure> measure_stems(const model::Font& font, std::string_view master_id, std::string_view letters,
                                       double reference_height);
// The glyph's drawing in the master with its components; none when missing or empty.
std::optional<geom::BezPath> inked_path(const model::Font& font, std::string_view glyph_name,
                                        std::string_view master_id);
// Agreement of the other path mapped by `map` inside its (mapped) window with the reference
// inside its window; none when either ink is empty there.
std::optional<double> compare_shapes(const geom::BezPath& reference, const geom::Rect& reference_window,
                                     const geom::BezPath& other, const geom::Affine& map,
                                     const geom::Rect& other_window);
// Widens or narrows the stems within `tolerance` of the rule (given widths, or the measured
// medians) by moving their straight vertical edges, handles included.
StemRuleCounts apply_stems(model::Font& font, std::string_view master_id, bool lower_given, bool upper_given,
                           double lower_width, double upper_width, double tolerance);

}  // namespace quillery::rules
