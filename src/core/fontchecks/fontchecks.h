// The font checks: what a font holds that its export would get wrong, each check one entry of
// one table. `--inspect`, the Export window and scripts run the same entries; a check's finding
// is data (its glyphs and counts), worded in either language by the place that shows it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/declarations.h"

namespace quillery::fontchecks {

// Where a finding is shown; a check names every place that shows it.
enum Place : unsigned {
    INSPECT = 1u << 0,        // the `--inspect` report
    EXPORT_WINDOW = 1u << 1,  // the Export window's notices
    SCRIPTS = 1u << 2,        // `font_checks()` of the Lua scripts
};

// What one check found in a font.
struct Finding {
    std::string_view check;           // the name of the check that found it
    std::size_t count = 0;            // how many things are at fault (contours, glyphs)
    std::vector<std::string> glyphs;  // every glyph at fault, in glyph order
    std::string first_reason;         // the first glyph's fault, where the check says why (in French)
    std::string first_reason_en;      // the same in English
    friend bool operator==(const Finding&, const Finding&) = default;
};

struct Check {
    std::string_view name;   // "open-contours": the key scripts read and the README lists
    std::string_view finds;  // what it finds, one line
    unsigned places = 0;     // the places (Place) that show it
    std::optional<Finding> (*run)(const model::Font& font) = nullptr;
    // The finding in the language asked for, as `place` shows it: each place may add what the
    // designer can do there (a batch line for `--inspect`, buttons in the Export window).
    std::string (*words)(const Finding& finding, Place place, bool english) = nullptr;
};

// Every check, in the order their findings are shown.
std::span<const Check> all();
const Check* find(std::string_view name);

// The findings of every check `place` shows, in table order.
std::vector<Finding> run(const model::Font& font, Place place);
// One finding worded for `place`.
std::string words(const Finding& finding, Place place, bool english);

}  // namespace quillery::fontchecks
