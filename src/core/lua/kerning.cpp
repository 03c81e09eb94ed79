// Script functions over spacing and kerning: pairs, groups, compression, spacing by side
// classes, and the family's vertical metrics.
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "core/kern/kern.h"
#include "core/lang/lang.h"
#include "core/lua/internal.h"
#include "core/progress/progress.h"
#include "core/sideclass/sideclass.h"
#include "core/vmetrics/vmetrics.h"

namespace quillery::lua::detail {

namespace {

using lang::tr;

// Lets a Lua script read and change the working font's kerning pairs, kerning groups, side-class
// spacing and vertical metrics. Each function reads its arguments from the Lua stack, works on the
// font held by the current run, pushes its result if it has one, and returns the number of values
// pushed. Argument checks come before the first write, so a refused call leaves the font as it
// was. Functions that write to the font then call mark_changed on the run, while the reading ones
// build fresh tables, so a script editing a returned table does not alter the font.
constexpr std::string_view KERN1 = model::KERN1_PREFIX;
constexpr std::string_view KERN2 = model::KERN2_PREFIX;

// Leaves one new array on top of the stack, in the vector's order; an empty vector gives an empty
// table. The counter is incremented before use because Lua lists start at 1.
void push_list(lua_State* L, const std::vector<std::string>& names) {
    lua_createtable(L, static_cast<int>(names.size()), 0);
    lua_Integer i = 0;
    for (const auto& n : names) {
        lua_pushlstring(L, n.data(), n.size());
        lua_rawseti(L, -2, ++i);
    }
}

// {kern1 = {short = members}, kern2 = {...}} from (full name, members) pairs in order.
template <class Groups>
void group_table(lua_State* L, const Groups& groups) {
    // Both subtables are created even when no group matches, so a script can index kern1 and kern2
    // without testing for nil.
    lua_createtable(L, 0, 2);
    for (const auto& [key, prefix] : {std::pair{"kern1", KERN1}, std::pair{"kern2", KERN2}}) {
        lua_newtable(L);
        for (const auto& [name, members] : groups) {
            // A name with neither prefix appears in neither subtable. The groups are walked once
            // per prefix, so their order in the source does not matter.
            if (!std::string_view(name).starts_with(prefix)) continue;
            const std::string_view short_name = std::string_view(name).substr(prefix.size());
            lua_pushlstring(L, short_name.data(), short_name.size());
            push_list(L, members);
            lua_rawset(L, -3);
        }
        lua_setfield(L, -2, key);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------
// Pairs
// ---------------------------------------------------------------------------------

int kern_body(lua_State* L) {
    // Sets one pair value for one master; it pushes nothing and returns 0.
    const std::string master = arg_text(L, 1);
    const std::string first = arg_text(L, 2);
    const std::string second = arg_text(L, 3);
    const double value = arg_number(L, 4);
    // Checked before the font is touched, so a NaN or an infinity never reaches the stored
    // kerning.
    must(finite_number(vfmt(en(L) ? "kerning {} {}" : "crénage {} {}", first, second), value, en(L)));
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    if (!font.master(master)) {
        // The lookup is repeated here for its error text. The throw below covers a name that
        // find_master accepts although font.master found nothing.
        must(find_master(font, master, en(L)));
        throw failure(vfmt(en(L) ? "kerning: \"{}\" is not a master" : "crénage : « {} » n'est pas un master", master));
    }
    font.set_kern(master, first, second, value);
    mark_changed(run);
    return 0;
}

// Builds result[first][second] = value for one master. An unknown master gives an empty table
// here, where kern_body raises an error.
int kerning_body(lua_State* L) {
    const std::string master = arg_text(L, 1);
    const model::Master* m = run_of(L).working_font.master(master);
    lua_newtable(L);
    if (!m) return 1;
    for (const auto& [first, seconds] : m->kerning) {
        lua_pushlstring(L, first.data(), first.size());
        lua_createtable(L, 0, static_cast<int>(seconds.size()));
        for (const auto& [second, value] : seconds) {
            lua_pushlstring(L, second.data(), second.size());
            lua_pushnumber(L, value);
            lua_rawset(L, -3);
        }
        // The stack holds the outer table, the first name, then the filled inner table. This call
        // takes the last two, leaving the outer table on top for the next name.
        lua_rawset(L, -3);
    }
    return 1;
}

// ---------------------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------------------

int kern_groups_body(lua_State* L) {
    // Groups belong to the font, not to a master, so the result is the same whatever this argument
    // holds.
    opt_text(L, 1);
    group_table(L, run_of(L).working_font.groups);
    return 1;
}

int set_group_body(lua_State* L) {
    // Replaces a group's whole member list under its full name, prefix included; an empty list
    // deletes the group.
    const std::string name = arg_text(L, 1);
    arg_table(L, 2);
    std::vector<std::string> members;
    for (lua_Integer i = 1;; ++i) {
        // Reading stops at the first nil, so a list with a hole is cut there: {"A", nil, "B"}
        // gives just "A".
        if (lua_geti(L, 2, i) == LUA_TNIL) {
            lua_pop(L, 1);
            break;
        }
        // The whole list is converted before the font is fetched, so a bad third member raises an
        // error without the first two having been applied.
        auto text = lua_text(L, -1);
        if (!text)
            throw ScriptError::argument(std::nullopt, 2, std::nullopt,
                                        ScriptError::conversion(kind_name(L, -1), "String"));
        members.push_back(std::move(*text));
        lua_pop(L, 1);
    }
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    if (members.empty()) {
        // Erasing a name that is not there does nothing, but the run is still marked as changed
        // below.
        font.groups.erase(name);
    } else {
        for (std::string_view prefix : {KERN1, KERN2}) {
            if (!std::string_view(name).starts_with(prefix)) continue;
            const std::string short_name = name.substr(prefix.size());
            // Registers each member under the short name, since the prefix is passed separately. A
            // name with neither prefix skips this step and is just stored as a plain group.
            for (const auto& member : members) font.set_kern_group(member, prefix, short_name);
        }
        // Assigned after the loop, so the stored list is exactly the one given, with its order and
        // duplicates, whatever the calls above did to this entry.
        font.groups[name] = members;
    }
    mark_changed(run);
    return 0;
}

int propose_kern_groups_body(lua_State* L) {
    const std::string master = arg_text(L, 1);
    const double threshold = opt_number(L, 2).value_or(0.1);
    // Lua truth applies: a missing argument, nil or false means no, but the number 0 means yes.
    const bool apply = lua_toboolean(L, 3) != 0;
    must(check_range(tr(en(L), "propose_kern_groups, seuil", "propose_kern_groups, threshold"), threshold, 0, 1, en(L)));
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    if (!font.master(master))
        throw failure(vfmt(en(L) ? "kerning groups: \"{}\" is not a master"
                                : "groupes de crénage : « {} » n'est pas un master",
                           master));
    const auto proposal = kern::propose_groups_p(font, master, threshold, progress::none());
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const auto& g : proposal) {
        // Existing members come first, then the additions, so the script sees the complete group
        // as proposed.
        std::vector<std::string> members = g.existing;
        members.insert(members.end(), g.added.begin(), g.added.end());
        groups.emplace_back(g.name, std::move(members));
    }
    if (apply) {
        kern::apply_groups(font, proposal);
        mark_changed(run);
    }
    // The table is built from the proposal, not reread from the font, so its shape is the same
    // with or without apply.
    group_table(L, groups);
    return 1;
}

int compress_kerning_body(lua_State* L) {
    const std::string master = arg_text(L, 1);
    // The threshold defaults to 5 and may run from 0 to 32767; the check comes before the master
    // lookup.
    const double threshold = opt_number(L, 2).value_or(5.0);
    must(check_range(tr(en(L), "compress_kerning, seuil", "compress_kerning, threshold"), threshold, 0, 32767, en(L)));
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    if (!font.master(master))
        throw failure(vfmt(en(L) ? "kerning compression: \"{}\" is not a master"
                                : "compression du crénage : « {} » n'est pas un master",
                           master));
    // The plan is computed from the kerning as it stands, then applied at once to the same font
    // and master. Nothing may change the kerning between the two calls, or the plan would describe
    // a state that is gone.
    const kern::CompressPlan plan = kern::plan_compress(font, master, threshold);
    const kern::CompressReport report = kern::apply_compress(font, master, plan);
    mark_changed(run);
    lua_createtable(L, 0, 5);
    // All five counts must have the same type, because the loop deduces one pair type from the
    // braced list; a count of another type would not compile.
    for (const auto& [key, value] : {std::pair{"before", report.before}, std::pair{"classes", report.classes},
                                     std::pair{"exceptions", report.exceptions}, std::pair{"removed", report.removed},
                                     std::pair{"after", report.after}}) {
        lua_pushinteger(L, static_cast<lua_Integer>(value));
        lua_setfield(L, -2, key);
    }
    return 1;
}

// ---------------------------------------------------------------------------------
// Spacing by side classes
// ---------------------------------------------------------------------------------

int space_classes_body(lua_State* L) {
    // Reads the optional table into local maps first and touches the font after that. Without the
    // table, both maps stay empty and are passed on as such.
    const std::string master = arg_text(L, 1);
    std::map<std::string, double, std::less<>> values;
    sideclass::ClassTable classes;
    if (!lua_isnoneornil(L, 2)) {
        arg_table(L, 2);
        // Field names other than these two are refused, so a misspelt option raises an error
        // instead of being ignored.
        must(check_fields(L, 2, {"values", "classes"}, "space_classes"));
        lua_getfield(L, 2, "values");
        if (!lua_isnil(L, -1)) {
            if (!lua_istable(L, -1)) throw ScriptError::conversion(kind_name(L, -1), "Table");
            // lua_next starts from a nil key, then leaves the key at -2 and the value at -1. Each
            // turn must pop the value and keep the key, which the next call needs to continue.
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                auto key = lua_text(L, -2);
                // The type test refuses number keys even if they can be read as text, unlike the
                // "classes" table below.
                if (!key || lua_type(L, -2) != LUA_TSTRING) throw ScriptError::conversion(kind_name(L, -2), "String");
                const auto value = to_number(L, -1);
                if (!value) throw ScriptError::conversion(kind_name(L, -1), "f64");
                values[*key] = must(finite_number(vfmt("space_classes {}", *key), *value, en(L)));
                lua_pop(L, 1);
            }
        }
        // When the loop ends, lua_next has removed the last key, so this one pop fits both the nil
        // and the table case.
        lua_pop(L, 1);
        lua_getfield(L, 2, "classes");
        if (!lua_isnil(L, -1)) {
            if (!lua_istable(L, -1)) throw ScriptError::conversion(kind_name(L, -1), "Table");
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                // A number key is read as its text without turning the key itself into a string.
                lua_pushvalue(L, -2);
                auto key = lua_text(L, -1);
                lua_pop(L, 1);
                if (!key) throw ScriptError::conversion(kind_name(L, -2), "String");
                if (!lua_istable(L, -1)) throw ScriptError::conversion(kind_name(L, -1), "Table");
                std::int32_t at = 0;
                UChar32 c = -1;
                const auto n = static_cast<std::int32_t>(key->size());
                // U8_NEXT reads a byte before checking the length, hence the guard for an empty
                // key.
                if (n > 0) U8_NEXT(key->data(), at, n, c);
                // The key must be exactly one code point. "é" as one code point takes two bytes,
                // so at and n are both 2 and it passes; "ab" stops at 1 of 2 and is refused, as is
                // a letter followed by a separate combining accent. Malformed UTF-8 gives a
                // negative c.
                if (n == 0 || c < 0 || at != n)
                    throw failure(vfmt(en(L) ? "space_classes: \"{}\" is not a character"
                                            : "space_classes : « {} » n'est pas un caractère",
                                       *key));
                sideclass::Class sides[2];
                // Entries 1 and 2 of the value are both required; a missing one reads as nil and
                // raises the conversion error. Further entries are not looked at.
                for (int k = 0; k < 2; ++k) {
                    lua_geti(L, -1, k + 1);
                    auto word = lua_isnil(L, -1) ? std::nullopt : lua_text(L, -1);
                    if (!word) throw ScriptError::conversion(kind_name(L, -1), "String");
                    lua_pop(L, 1);
                    std::string lower;
                    // Lower-casing lets "Stem" and "stem" name the same class, while the error
                    // text still quotes the word as the script wrote it.
                    icu::UnicodeString::fromUTF8(*word).toLower().toUTF8String(lower);
                    const auto parsed = sideclass::Class::parse(lower);
                    if (!parsed)
                        throw failure(vfmt(en(L) ? "space_classes: unknown class \"{}\" (stem, round, arm, oblique)"
                                                : "space_classes : classe « {} » inconnue (stem, round, arm, oblique)",
                                           *word));
                    sides[k] = *parsed;
                }
                // The keys 7 and "7" name the same character, so a table holding both keeps
                // whichever is visited last, and Lua does not define that order.
                classes[static_cast<char32_t>(c)] = {sides[0], sides[1]};
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    Run& run = run_of(L);
    // Done after the options are read, so a faulty option is reported before an unknown master,
    // and before the call that changes the spacing.
    must(find_master(run.working_font, master, en(L)));
    const auto spacing = sideclass::space_classes(run.working_font, master, classes, values);
    mark_changed(run);
    lua_createtable(L, 0, 2);
    // Built while the result table waits beneath it; the lua_setfield after the loop pops it into
    // "values".
    lua_createtable(L, 0, static_cast<int>(spacing.lines.size()));
    for (const auto& [name, value] : spacing.lines) {
        lua_pushlstring(L, name.data(), name.size());
        lua_pushnumber(L, value);
        lua_rawset(L, -3);
    }
    lua_setfield(L, -2, "values");
    lua_pushinteger(L, static_cast<lua_Integer>(spacing.spaced));
    lua_setfield(L, -2, "spaced");
    return 1;
}

// ---------------------------------------------------------------------------------
// Vertical metrics
// ---------------------------------------------------------------------------------

int vertical_metrics_body(lua_State* L) {
    // The target line height defaults to 1.25 and must lie between 1 and 2.
    const double target = must(check_range(tr(en(L), "vertical_metrics, interligne visé", "vertical_metrics, target line height"),
                                           opt_number(L, 1).value_or(1.25), 1, 2, en(L)));
    // This function reports and recommends without marking the run as changed;
    // set_vertical_metrics_body is the one that writes values to the masters.
    const vmetrics::Report report = vmetrics::measure_family(run_of(L).working_font, {}, target);
    // The sizes given to lua_createtable here and below match the fields set, but they are just
    // preallocation hints: a table still grows if a field is added.
    lua_createtable(L, 0, 13);
    set_number(L, "upm", report.upm);
    set_number(L, "target", report.target);
    set_number(L, "top", report.top);
    set_text(L, "top_glyph", report.top_glyph);
    set_number(L, "bottom", report.bottom);
    set_text(L, "bottom_glyph", report.bottom_glyph);
    set_number(L, "overlap", report.overlap());
    lua_pushboolean(L, report.uniform());
    lua_setfield(L, -2, "uniform");
    lua_pushboolean(L, report.warns());
    lua_setfield(L, -2, "warns");
    lua_pushboolean(L, report.applied());
    lua_setfield(L, -2, "applied");
    lua_createtable(L, static_cast<int>(report.masters.size()), 0);
    lua_Integer i = 0;
    for (const auto& m : report.masters) {
        lua_createtable(L, 0, 11);
        set_text(L, "id", m.id);
        set_text(L, "name", m.name);
        set_number(L, "ascender", m.ascender);
        set_number(L, "descender", m.descender);
        set_number(L, "line_gap", m.line_gap);
        set_number(L, "leading", m.leading());
        set_number(L, "top", m.top);
        set_number(L, "bottom", m.bottom);
        set_text(L, "top_glyph", m.top_glyph);
        set_text(L, "bottom_glyph", m.bottom_glyph);
        set_number(L, "overlap", m.overlap());
        // Pops the finished master table into the array, leaving the array on top. The masters
        // keep the report's order, from 1.
        lua_rawseti(L, -2, ++i);
    }
    lua_setfield(L, -2, "masters");
    lua_createtable(L, 0, 4);
    set_number(L, "ascender", report.recommended.ascender);
    set_number(L, "descender", report.recommended.descender);
    set_number(L, "line_gap", report.recommended.line_gap);
    set_number(L, "leading", report.recommended.leading());
    lua_setfield(L, -2, "recommended");
    // The report is written in French whatever the interface language.
    set_text(L, "report", vmetrics::describe(report));
    return 1;
}

int set_vertical_metrics_body(lua_State* L) {
    // Writes one set of metrics to all masters of the font. The line gap may be left out and is
    // then 0.
    const double ascender = arg_number(L, 1);
    const double descender = arg_number(L, 2);
    const double line_gap = opt_number(L, 3).value_or(0.0);
    must(check_finite(tr(en(L), "ascendante", "ascender"), ascender, en(L)));
    must(check_finite(tr(en(L), "descendante", "descender"), descender, en(L)));
    must(check_finite(tr(en(L), "interligne", "line gap"), line_gap, en(L)));
    // The descender is signed and lies at or below the baseline: 800, -200, 0 passes, while 800,
    // 200, 0 is refused. A descender of 0 is accepted, an ascender of 0 is not.
    if (!(ascender > 0 && descender <= 0 && line_gap >= 0))
        throw failure(vfmt(en(L) ? "vertical metrics: ascender > 0, descender ≤ 0 and line gap ≥ 0 expected (got {}, {}, {})"
                                : "métriques verticales : ascendante > 0, descendante ≤ 0 et interligne ≥ 0 attendus "
                                  "(reçu {}, {}, {})",
                           plain_number(ascender), plain_number(descender), plain_number(line_gap)));
    // The bounds themselves are allowed, so 32767 and -32767 pass. This is the last check before
    // the loop, so the masters are not left partly updated by a refused value.
    if (ascender > 32767 || descender < -32767 || line_gap > 32767)
        throw failure(vfmt(en(L) ? "vertical metrics: at most {} (TrueType limit), got {}, {}, {}"
                                : "métriques verticales : au plus {} (limite TrueType), reçu {}, {}, {}",
                           32767, plain_number(ascender), plain_number(descender), plain_number(line_gap)));
    Run& run = run_of(L);
    bool any = false;
    for (auto& m : run.working_font.masters) {
        // Masters that already hold these values are skipped, so repeating the same call does not
        // mark the run as changed. If one of two masters differs, that one is written and the run
        // is marked.
        if (m.ascender == ascender && m.descender == descender && m.line_gap == line_gap) continue;
        m.ascender = ascender;
        m.descender = descender;
        m.line_gap = line_gap;
        any = true;
    }
    if (any) mark_changed(run);
    return 0;
}

}  // namespace quillery::lua::detail
