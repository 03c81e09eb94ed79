// Script functions over the design checks of a master: alignment zones and the stem and
// shape rules.
#include <algorithm>
#include <cmath>

#include "core/fontchecks/fontchecks.h"
#include "core/lang/lang.h"
#include "core/lua/internal.h"
#include "core/redraw/redraw.h"
#include "core/rules/rules.h"

namespace quillery::lua::detail {

namespace {

// A zero size counts as 1, so the tolerances and upper bounds derived from it below stay above
// zero.
double units_per_em(const model::Font& font) { return font.info.upm == 0 ? 1.0 : static_cast<double>(font.info.upm); }

// The options table at 2, when given: its keys checked; none when absent.
bool options(lua_State* L, const std::vector<std::string_view>& accepted, std::string_view label) {
    if (lua_isnoneornil(L, 2)) return false;
    arg_table(L, 2);
    must(check_fields(L, 2, accepted, label));
    return true;
}

// Gives no value when there is no table or the key is absent, which leaves the default to the
// caller's value_or. Only a value the script supplied goes through the range check.
std::optional<double> option(lua_State* L, bool given, const char* key, std::string_view label, double low,
                             double high) {
    if (!given) return std::nullopt;
    const auto value = number_field(L, 2, key);
    if (!value) return std::nullopt;
    return must(check_range(label, *value, low, high, en(L)));
}

}  // namespace

// Returns the master's measured zones in a table keyed by zone name. The master is looked up first
// only to refuse an unknown name; the lookup's result is not used.
int zones_body(lua_State* L) {
    const std::string master = arg_text(L, 1);
    const model::Font& font = run_of(L).working_font;
    must(find_master(font, master, en(L)));
    const auto zones = redraw::measure_zones(font, master);
    lua_createtable(L, 0, static_cast<int>(zones.size()));
    for (const auto& zone : zones) {
        zones_table(L, zone.measure());
        lua_setfield(L, -2, zone.name.c_str());
    }
    return 1;
}

// Lists the zone deviations beyond a tolerance, given in font units as an optional second
// argument.
int zone_check_body(lua_State* L) {
    const std::string master = arg_text(L, 1);
    const auto given = opt_number(L, 2);
    const model::Font& font = run_of(L).working_font;
    must(find_master(font, master, en(L)));
    const double upm = units_per_em(font);
    // The default is five thousandths of the em: 5 units at 1000 per em, 10.24 at 2048.
    const double tolerance = must(check_range("zone_check tolerance", given.value_or(5.0 * upm / 1000.0), 0, upm, en(L)));
    auto issues = redraw::check_zones(font, master, tolerance).issues;
    // Largest deviation first, whatever its sign: 3, -12, 7 becomes -12, 7, 3. Equal ones keep the
    // order check_zones gave them.
    std::stable_sort(issues.begin(), issues.end(),
                     [](const auto& a, const auto& b) { return std::fabs(a.delta) > std::fabs(b.delta); });
    lua_createtable(L, static_cast<int>(issues.size()), 0);
    lua_Integer i = 0;
    for (const auto& issue : issues) {
        lua_createtable(L, 0, 7);
        set_text(L, "glyph", issue.glyph);
        set_text(L, "zone", issue.zone);
        set_text(L, "edge", issue.edge);
        set_number(L, "y", issue.y);
        set_number(L, "expected", issue.expected);
        set_number(L, "delta", issue.delta);
        // The key is left out when there is no shift, so the script reads nil rather than a
        // misleading 0.
        if (issue.shift) set_number(L, "shift", *issue.shift);
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

// Runs the stem and shape rules and returns one table with the two lists, "stems" and "shapes",
// plus the reference widths when the report has them. It reads the font without changing it.
int rule_check_body(lua_State* L) {
    const std::string master = arg_text(L, 1);
    // Checked before the master lookup, so a second argument of the wrong type is reported ahead
    // of an unknown master. Its keys are checked only later, by options().
    if (!lua_isnoneornil(L, 2)) arg_table(L, 2);
    const model::Font& font = run_of(L).working_font;
    must(find_master(font, master, en(L)));
    const double upm = units_per_em(font);
    const bool given = options(L, {"stem_tol", "min_shape"}, "rule_check");
    // Four thousandths of the em by default: 4 units at 1000 per em, 8.192 at 2048.
    const double stem_tol = option(L, given, "stem_tol", "rule_check stem_tol", 0, upm).value_or(4.0 * upm / 1000.0);
    const double min_shape = option(L, given, "min_shape", "rule_check min_shape", 0, 1).value_or(0.93);
    rules::RuleReport report = rules::check(font, master, stem_tol, min_shape);
    std::stable_sort(report.stems.begin(), report.stems.end(),
                     [](const auto& a, const auto& b) { return std::fabs(a.delta) > std::fabs(b.delta); });
    // Ascending, unlike the stems: the lowest agreement is the worst match, so 0.80 comes before
    // 0.91.
    std::stable_sort(report.shapes.begin(), report.shapes.end(),
                     [](const auto& a, const auto& b) { return a.agreement < b.agreement; });
    lua_createtable(L, 0, 4);
    if (report.lower) set_number(L, "lower", *report.lower);
    if (report.upper) set_number(L, "upper", *report.upper);
    lua_createtable(L, static_cast<int>(report.stems.size()), 0);
    lua_Integer i = 0;
    for (const auto& s : report.stems) {
        lua_createtable(L, 0, 6);
        set_text(L, "glyph", s.glyph);
        set_number(L, "a", s.a);
        set_number(L, "b", s.b);
        set_number(L, "width", s.width);
        set_number(L, "expected", s.expected);
        set_number(L, "delta", s.delta);
        lua_rawseti(L, -2, ++i);
    }
    // Storing the list pops it, so the report's table is on top again and the shapes can be
    // attached to it in the same way. The index must restart at 0 for that second list.
    lua_setfield(L, -2, "stems");
    lua_createtable(L, static_cast<int>(report.shapes.size()), 0);
    i = 0;
    for (const auto& s : report.shapes) {
        lua_createtable(L, 0, 4);
        set_text(L, "glyph", s.glyph);
        set_text(L, "rule", s.rule);
        set_text(L, "reference", s.reference);
        set_number(L, "agreement", s.agreement);
        lua_rawseti(L, -2, ++i);
    }
    lua_setfield(L, -2, "shapes");
    return 1;
}

// The font checks of the export, as the Export window and `--inspect` run them: one table per
// finding, its words in the script's language.
int font_checks_body(lua_State* L) {
    // The same SCRIPTS value goes to run() and to words() below, so the findings are produced and
    // worded for the same context.
    const auto found = fontchecks::run(run_of(L).working_font, fontchecks::SCRIPTS);
    lua_createtable(L, static_cast<int>(found.size()), 0);
    lua_Integer i = 0;
    for (const fontchecks::Finding& f : found) {
        lua_createtable(L, 0, 4);
        set_text(L, "check", f.check);
        set_number(L, "count", static_cast<double>(f.count));
        // The list of glyph names is built above the finding's table with its own counter, then
        // attached by lua_setfield, which leaves the finding on top for its text.
        lua_createtable(L, static_cast<int>(f.glyphs.size()), 0);
        lua_Integer j = 0;
        for (const std::string& g : f.glyphs) {
            lua_pushlstring(L, g.data(), g.size());
            lua_rawseti(L, -2, ++j);
        }
        lua_setfield(L, -2, "glyphs");
        set_text(L, "text", fontchecks::words(f, fontchecks::SCRIPTS, en(L)));
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

// Applies the stem rule to the master's outlines in the working font, unlike rule_check_body,
// which only reports. Returns the counts of stems done, already ok and skipped.
int rule_stems_body(lua_State* L) {
    const std::string master = arg_text(L, 1);
    if (!lua_isnoneornil(L, 2)) arg_table(L, 2);
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    must(find_master(font, master, en(L)));
    const double upm = units_per_em(font);
    const bool given = options(L, {"lower", "upper", "tol"}, "rule_stems");
    // No default here: an absent width means that no target was given for that case. Values start
    // at 1, so 0 can never come from a script.
    const auto lower = option(L, given, "lower", "rule_stems lower", 1, upm);
    const auto upper = option(L, given, "upper", "rule_stems upper", 1, upm);
    // Twelve thousandths of the em by default: 12 units at 1000 per em, 24.576 at 2048.
    const double tol = option(L, given, "tol", "rule_stems tol", 0, upm).value_or(12.0 * upm / 1000.0);
    // The two flags say which targets were given, and the 0 beside a false flag is only a filler:
    // {lower = 80} passes true, false, 80, 0.
    const auto counts = rules::apply_stems(font, master, lower.has_value(), upper.has_value(), lower.value_or(0),
                                           upper.value_or(0), tol);
    // Stems that were ok or skipped do not count as a change, so a run that does nothing leaves
    // the font unmarked.
    if (counts.done > 0) mark_changed(run);
    lua_createtable(L, 0, 3);
    // The braced list needs a single pair type, so the three counts must keep the same type as
    // each other.
    for (const auto& [key, value] :
         {std::pair{"done", counts.done}, std::pair{"ok", counts.ok}, std::pair{"skipped", counts.skipped}}) {
        lua_pushinteger(L, static_cast<lua_Integer>(value));
        lua_setfield(L, -2, key);
    }
    return 1;
}

}  // namespace quillery::lua::detail
