// The settings record in JSON: one field table serves reading (object and array forms)
// and writing.
#include <array>
#include <cmath>

#include "app/settings/settings.h"
#include "core/json/json.h"
#include "core/project/records.h"

namespace quillery::settings {

namespace {

using json::Presence;

// In these four tables a name's position is the numeric value of its enumerator, because EnumCodec
// casts between the two. Reordering a table or its enumeration alone would give stored names
// another meaning.
constexpr std::array<std::string_view, 2> lang_names = {"Fr", "En"};
constexpr std::array<std::string_view, 2> theme_names = {"Dark", "Light"};
constexpr std::array<std::string_view, 3> pressure_names = {"Auto", "Speed", "Fixed"};
constexpr std::array<std::string_view, 3> nib_source_names = {"Fixed", "Tilt", "Rotation"};

// A unit enumeration: written as the variant's name, read from the name or {"Name":null}.
template <class E, const auto& Names>
struct EnumCodec {
    // On an unknown name the read fails and v keeps its value. Index 1 in theme_names, "Light",
    // becomes the Theme whose value is 1.
    static bool read(json::Reader& r, E& v) {
        std::size_t index = 0;
        if (!json::read_unit_enum(r, Names, index)) return false;
        v = static_cast<E>(index);
        return true;
    }
    // The value indexes the table unchecked, so v must be one of the enumerators that Names
    // covers.
    static void write(std::string& o, E v) { json::write_string(o, Names[static_cast<std::size_t>(v)]); }
};

// Builds one row of the table from a member pointer and a codec. Every row is marked defaulted, so
// a file that lacks a key still loads and the member keeps what from_json() put there first.
template <auto M, class C>
json::Field<Settings> f(std::string_view key) {
    return json::field<M, C>(key, Presence::defaulted);
}

using json::Bool;
using json::F32;
using json::F64;
using json::Str;
using json::U64;
using json::U8;
using StrList = json::List<Str>;

// Built at the first call and shared by from_json() and to_json(), so a setting added here is both
// read and written. The keys are the file format: after renaming one, values stored under the old
// key no longer reach the member. The order counts as well, since an array form carries no keys to
// match.
const json::Record<Settings>& settings_record() {
    static const json::Record<Settings> record{
        "struct Settings",
        {
            f<&Settings::lang, EnumCodec<Lang, lang_names>>("lang"),
            f<&Settings::theme, EnumCodec<Theme, theme_names>>("theme"),
            f<&Settings::recent, StrList>("recent"),
            f<&Settings::window_w, F32>("window_w"),
            f<&Settings::window_h, F32>("window_h"),
            f<&Settings::ui_zoom, F32>("ui_zoom"),
            f<&Settings::cell, F32>("cell"),
            f<&Settings::sample, Str>("sample"),
            f<&Settings::preview_size, F32>("preview_size"),
            f<&Settings::show_masters, Bool>("show_masters"),
            f<&Settings::show_metrics, Bool>("show_metrics"),
            f<&Settings::show_fill, Bool>("show_fill"),
            f<&Settings::show_coords, Bool>("show_coords"),
            f<&Settings::show_scan, Bool>("show_scan"),
            f<&Settings::show_ghost, Bool>("show_ghost"),
            f<&Settings::ghost_always, Bool>("ghost_always"),
            f<&Settings::show_rulers, Bool>("show_rulers"),
            f<&Settings::show_witness, Bool>("show_witness"),
            f<&Settings::witness_h, F32>("witness_h"),
            f<&Settings::witness, json::Fixed<Str, 4>>("witness"),
            f<&Settings::witness_word, Str>("witness_word"),
            f<&Settings::witness_table, Bool>("witness_table"),
            f<&Settings::show_comb, Bool>("show_comb"),
            f<&Settings::comb_marks, Bool>("comb_marks"),
            f<&Settings::comb_scale, F32>("comb_scale"),
            f<&Settings::show_tunni, Bool>("show_tunni"),
            f<&Settings::harmonize_handles, Bool>("harmonize_handles"),
            f<&Settings::harmonize_fidelity, F32>("harmonize_fidelity"),
            f<&Settings::seam_continuity, U8>("seam_continuity"),
            f<&Settings::seam_tension, F32>("seam_tension"),
            f<&Settings::seam_ease, F32>("seam_ease"),
            f<&Settings::seam_live, Bool>("seam_live"),
            f<&Settings::seam_radius, F32>("seam_radius"),
            f<&Settings::show_background, Bool>("show_background"),
            f<&Settings::show_guides, Bool>("show_guides"),
            f<&Settings::show_color, Bool>("show_color"),
            f<&Settings::snap, Bool>("snap"),
            f<&Settings::snap_metrics, Bool>("snap_metrics"),
            f<&Settings::snap_guides, Bool>("snap_guides"),
            f<&Settings::snap_nodes, Bool>("snap_nodes"),
            f<&Settings::snap_grid, Bool>("snap_grid"),
            f<&Settings::snap_italic, Bool>("snap_italic"),
            f<&Settings::grid_step, F64>("grid_step"),
            f<&Settings::show_grid, Bool>("show_grid"),
            f<&Settings::int_coords, Bool>("int_coords"),
            f<&Settings::backdrop_follows, Bool>("backdrop_follows"),
            f<&Settings::brush, project::rec::BrushC>("brush"),
            f<&Settings::brush_preset, U64>("brush_preset"),
            f<&Settings::pressure, EnumCodec<Pressure, pressure_names>>("pressure"),
            f<&Settings::nib_source, EnumCodec<NibSource, nib_source_names>>("nib_source"),
            f<&Settings::brush_merge, Bool>("brush_merge"),
            f<&Settings::brush_skeleton, Bool>("brush_skeleton"),
            f<&Settings::ghost_font, Str>("ghost_font"),
            f<&Settings::smooth_radius, F32>("smooth_radius"),
            f<&Settings::smooth_strength, F64>("smooth_strength"),
            f<&Settings::export_dir, Str>("export_dir"),
            f<&Settings::bookmarks, json::List<json::Pair<Str, Str>>>("bookmarks"),
            f<&Settings::update_check, Bool>("update_check"),
            f<&Settings::update_last, U64>("update_last"),
            f<&Settings::svg_scale, U8>("svg_scale"),
            f<&Settings::font_list, Bool>("font_list"),
            f<&Settings::list_hidden, StrList>("list_hidden"),
        },
        true,
    };
    return record;
}

// The reader refuses null for a number, so a non-finite value would make the whole file
// unreadable and reset every preference; such a value is written as its default instead.
Settings finite_copy(const Settings& s) {
    // Works on a copy so that to_json() can stay const and the running settings keep their values.
    // Each F32 or F64 member of the table has its line below; a new one needs its own, or an
    // infinity in it could reach the file.
    Settings out = s;
    const Settings d;
    // Only infinities and NaN are replaced. A finite value passes as it is, even an absurdly large
    // one.
    auto fix = [](auto& value, auto fallback) {
        if (!std::isfinite(value)) value = fallback;
    };
    fix(out.window_w, d.window_w);
    fix(out.window_h, d.window_h);
    fix(out.ui_zoom, d.ui_zoom);
    fix(out.cell, d.cell);
    fix(out.preview_size, d.preview_size);
    fix(out.witness_h, d.witness_h);
    fix(out.comb_scale, d.comb_scale);
    fix(out.harmonize_fidelity, d.harmonize_fidelity);
    fix(out.seam_tension, d.seam_tension);
    fix(out.seam_ease, d.seam_ease);
    fix(out.seam_radius, d.seam_radius);
    fix(out.grid_step, d.grid_step);
    fix(out.smooth_radius, d.smooth_radius);
    fix(out.smooth_strength, d.smooth_strength);
    fix(out.brush.min, d.brush.min);
    fix(out.brush.max, d.brush.max);
    fix(out.brush.gamma, d.brush.gamma);
    fix(out.brush.taper, d.brush.taper);
    fix(out.brush.angle, d.brush.angle);
    fix(out.brush.edge, d.brush.edge);
    fix(out.brush.smoothing, d.brush.smoothing);
    fix(out.brush.melt, d.brush.melt);
    return out;
}

}  // namespace

// Returns a full record or an error, never a partly read one: s is dropped when any step fails.
std::expected<Settings, std::string> Settings::from_json(bool english, std::string_view text) {
    json::Reader r(text);
    // Keys left out take their values from one default record made for this read.
    Settings s = make_default();
    if (!json::read_record(r, settings_record(), s)) return std::unexpected(r.error().text_in(english));
    // White space after the record is accepted, anything else is refused: a closing brace followed
    // by a line break loads, while one followed by a further brace fails.
    r.skip_ws();
    if (!r.at_end()) {
        r.fail("trailing characters");
        return std::unexpected(r.error().text_in(english));
    }
    return s;
}

std::string Settings::to_json() const {
    std::string compact;
    compact.reserve(2048);
    // The record is written without layout first, then pretty_json() adds the line breaks and
    // indentation.
    json::write_record(compact, settings_record(), finite_copy(*this));
    return pretty_json(compact);
}

// Lays out compact JSON with two spaces per level and no final line break. It does not parse: the
// input must be valid and free of white space outside strings. For example {"a":[1,2],"b":[]} puts
// "a" at two spaces, 1 and 2 on their own lines at four, and "b": [] on one line.
std::string pretty_json(std::string_view compact) {
    std::string out;
    out.reserve(compact.size() * 2);
    int level = 0;
    bool in_string = false, escaped = false;
    // Reads level by reference, so an opening bracket raises it before the break and a closing one
    // lowers it before the break. That puts a closing bracket at the indentation of the line that
    // opened it.
    auto line_break = [&] {
        out += '\n';
        out.append(static_cast<std::size_t>(2 * level), ' ');
    };
    for (std::size_t i = 0; i < compact.size(); ++i) {
        const char c = compact[i];
        // Inside a string everything is copied untouched, so a comma, colon or bracket in a text
        // such as the sample never causes a break.
        if (in_string) {
            out += c;
            // A backslash protects exactly one following character. In "a\"b" the inner quote is
            // passed over and the last one ends the string; in "a\\" the second backslash clears
            // the flag, so the quote after it does end the string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                out += c;
                break;
            case '{':
            case '[':
                out += c;
                // An empty object or array stays on one line. Its closing bracket is consumed here
                // by advancing i, so the closing case never sees it and level, which was not
                // raised, is not lowered either.
                if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
                    out += compact[++i];
                } else {
                    ++level;
                    line_break();
                }
                break;
            case '}':
            case ']':
                --level;
                line_break();
                out += c;
                break;
            case ',':
                out += c;
                line_break();
                break;
            case ':':
                out += ": ";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace quillery::settings
