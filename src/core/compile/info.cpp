// fontinfo.plist to the values of the tables. A key the sources leave out takes the value that
// UFO compilers conventionally derive (the ascender for the typographic ascender, and so on). The
// table values (`model::TableValues`), the master's line metrics (`ufo::stated_metrics`: hhea,
// OS/2 typographic and Windows metrics, underline, strikeout, subscripts, superscripts, caret)
// and the names and numbers beside them (`ufo::stated_info`) are read by the UFO reader, never
// here: the build gives the fallbacks and refuses what the binary cannot hold.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <numbers>

#include <fmt/format.h>

#include "core/compile/builder.h"
#include "core/compile/detail.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/tables.h"

namespace quillery::compile::detail {

namespace {

// A stated number the build takes: a finite one.
std::optional<double> finite(std::optional<double> v) { return v && std::isfinite(*v) ? v : std::nullopt; }

bool is_style_map_style(std::string_view s) {
    return s == "regular" || s == "bold" || s == "italic" || s == "bold italic";
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Printable ASCII without the characters PostScript reserves.
std::string postscript_clean(std::string_view s, bool spaces) {
    std::string out;
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if (c == ' ' && spaces) out += c;
        if (u < 33 || u > 126) continue;
        if (std::string_view("[](){}<>/%").find(c) != std::string_view::npos) continue;
        out += c;
    }
    return out;
}

// The strikeout from the underline's thickness and the x-height, the subscript and superscript
// from the units per em, their horizontal offsets following the italic angle.
void read_script_metrics(const model::LineMetrics& stated, FontInfo& f) {
    f.strikeout_size = stated.strikeout_size.value_or(f.underline_thickness);
    f.strikeout_position = stated.strikeout_position.value_or(f.x_height ? f.x_height * 0.6 : f.upm * 0.22);
    const double tan = std::tan(-f.italic_angle * std::numbers::pi / 180.0);
    f.subscript_x_size = stated.subscript_x_size.value_or(f.upm * 0.65);
    f.subscript_y_size = stated.subscript_y_size.value_or(f.upm * 0.6);
    f.subscript_y_offset = stated.subscript_y_offset.value_or(f.upm * 0.075);
    f.subscript_x_offset =
        stated.subscript_x_offset.value_or(f.italic_angle ? -static_cast<double>(font_round(f.subscript_y_offset)) * tan : 0.0);
    f.superscript_x_size = stated.superscript_x_size.value_or(f.upm * 0.65);
    f.superscript_y_size = stated.superscript_y_size.value_or(f.upm * 0.6);
    f.superscript_y_offset = stated.superscript_y_offset.value_or(f.upm * 0.35);
    f.superscript_x_offset =
        stated.superscript_x_offset.value_or(f.italic_angle ? static_cast<double>(font_round(f.superscript_y_offset)) * tan : 0.0);
}

// A whole number of a field from `low` to `high`, the value at `key` (else `fallback`): one the
// field cannot hold is refused, naming the key, never set to the nearest it holds.
double whole_in(double v, std::string_view key, std::string_view table, double low, double high) {
    if (v >= low && v <= high && v == std::floor(v)) return v;
    Error e = table_fault(Error::Kind::table_value_out_of_range, table,
                          {fmt::format("{}", v), fmt::format("{}", low), fmt::format("{}", high)});
    e.name = std::string(key);
    throw e;
}

double whole_in(std::optional<double> v, std::string_view key, double fallback, std::string_view table, double low,
                double high) {
    return v ? whole_in(*v, key, table, low, high) : fallback;
}

}  // namespace

FontInfo read_info(const ufo::Plist& info, const ufo::Plist* lib) {
    FontInfo f;
    // The table values, by the UFO reader: the one place that reads and checks each of them.
    auto tables = ufo::stated_values(info, lib);
    if (!tables) throw Error{.kind = Error::Kind::read, .read = std::move(tables.error())};
    f.tables = std::move(*tables);
    // The master's line metrics (hhea, OS/2, underline, strikeout, scripts, caret), by the same reader.
    const model::LineMetrics stated = ufo::stated_metrics(info);
    // The names and numbers beside them, by the same module's one reader of their keys.
    const ufo::StatedInfo said = ufo::stated_info(info);
    if (said.family) f.family = *said.family;
    if (said.style) f.style = *said.style;
    f.preferred_family = said.preferred_family.value_or(f.family);
    f.preferred_subfamily = said.preferred_subfamily.value_or(f.style);
    const std::optional<std::string>& sms = said.style_map_style;
    if (sms && is_style_map_style(*sms)) {
        f.style_map_style = *sms;
    } else {
        std::string s = lower(f.preferred_subfamily);
        f.style_map_style = is_style_map_style(s) ? s : "regular";
    }
    if (said.style_map_family) {
        f.style_map_family = *said.style_map_family;
    } else {
        std::string style = sms ? *sms : f.preferred_subfamily;
        if (is_style_map_style(lower(style))) style.clear();
        f.style_map_family = f.preferred_family + (style.empty() ? "" : " " + style);
    }
    // head's fontRevision is a signed 16.16 number: its whole part holds 32,767 at most.
    f.version_major = static_cast<int>(whole_in(said.version_major, "versionMajor", 0, "head", 0, 32767));
    f.version_minor = static_cast<int>(finite(said.version_minor).value_or(0));
    f.upm = finite(said.units_per_em).value_or(1000);
    if (!(f.upm >= 16 && f.upm <= 16384)) throw table_fault(Error::Kind::upm_out_of_range, "head");
    f.ascender = finite(said.ascender).value_or(static_cast<double>(font_round(f.upm * 0.8)));
    f.descender = finite(said.descender).value_or(-static_cast<double>(font_round(f.upm * 0.2)));
    f.x_height = finite(said.x_height).value_or(static_cast<double>(font_round(f.upm * 0.5)));
    f.cap_height = finite(said.cap_height).value_or(static_cast<double>(font_round(f.upm * 0.7)));
    // OS/2 holds both in 16 bits, and the strikeout is placed from the x-height: a height past
    // them is refused by its own key, before any value made from it.
    for (const auto& [key, v] : {std::pair{"xHeight", f.x_height}, std::pair{"capHeight", f.cap_height}})
        if (!(font_round(v) >= -32768 && font_round(v) <= 32767)) {
            Error e = table_fault(Error::Kind::table_value_out_of_range, "OS/2", {fmt::format("{}", v), "−32768", "32767"});
            e.name = key;
            throw e;
        }
    f.italic_angle = finite(said.italic_angle).value_or(0);
    // post's italicAngle is a 16.16 number, and the caret's slope follows the angle: an angle of
    // 90° or more has no slope a caret can take.
    if (!(std::abs(f.italic_angle) < 90)) {
        Error e = table_fault(Error::Kind::table_value_out_of_range, "post", {fmt::format("{}", f.italic_angle), "−90", "90"});
        e.name = "italicAngle";
        throw e;
    }
    f.hhea_ascender = stated.hhea_ascender.value_or(f.ascender);
    f.hhea_descender = stated.hhea_descender.value_or(f.descender);
    f.hhea_line_gap = stated.hhea_line_gap.value_or(0);
    f.typo_ascender = stated.typo_ascender.value_or(f.ascender);
    f.typo_descender = stated.typo_descender.value_or(f.descender);
    f.typo_line_gap = stated.typo_line_gap.value_or(std::max(std::trunc(f.upm * 1.2) - f.ascender + f.descender, 0.0));
    f.win_ascent = stated.win_ascent.value_or(f.ascender + f.typo_line_gap);
    f.win_descent = stated.win_descent.value_or(std::abs(f.descender));
    const Caret caret = master_caret(f.italic_angle, stated.caret_slope_rise, stated.caret_slope_run, stated.caret_offset);
    f.caret_slope_rise = caret.rise;
    f.caret_slope_run = caret.run;
    f.caret_offset = caret.offset;
    f.underline_thickness = stated.underline_thickness.value_or(f.upm * 0.05);
    f.underline_position = stated.underline_position.value_or(f.upm * -0.075);
    f.weight_class = static_cast<int>(whole_in(said.weight_class, "openTypeOS2WeightClass", 400, "OS/2", 1, 1000));
    f.width_class = static_cast<int>(whole_in(said.width_class, "openTypeOS2WidthClass", 5, "OS/2", 1, 9));
    if (const auto& v = said.vendor) {
        // The vendor's four bytes hold printable ASCII only.
        if (std::any_of(v->begin(), v->end(), [](char c) { return c < 0x20 || c > 0x7E; })) {
            Error e = table_fault(Error::Kind::vendor_not_ascii, "OS/2", {*v});
            e.name = "openTypeOS2VendorID";
            throw e;
        }
        f.vendor = *v;
    }
    if (const auto& classes = said.family_class) {
        const auto part = [](std::optional<double> v) {
            return static_cast<unsigned>(v ? whole_in(*v, "openTypeOS2FamilyClass", "OS/2", 0, 255) : 0);
        };
        f.family_class = (part((*classes)[0]) << 8) | part((*classes)[1]);
    }

    // A name the source states keeps its spaces; the one made from the family's does not.
    std::string ps = said.postscript_name.value_or(f.preferred_family + "-" + f.preferred_subfamily);
    f.postscript_name = postscript_clean(ps, said.postscript_name.has_value());
    f.full_name = f.preferred_family + " " + f.preferred_subfamily;

    std::string minor = std::to_string(std::max(f.version_minor, 0));
    if (minor.size() < 3) minor.insert(0, 3 - minor.size(), '0');
    const std::string* stated_version = f.tables.name(5);
    std::string version = stated_version ? *stated_version : "Version " + std::to_string(f.version_major) + "." + minor;
    std::string bare = version;
    if (auto at = bare.find("Version "); at != std::string::npos) bare.erase(at, 8);
    f.names[0] = said.copyright.value_or("");
    f.names[3] = said.unique_id.value_or(bare + ";" + f.vendor + ";" + f.postscript_name);
    f.names[5] = version;
    f.names[8] = said.manufacturer.value_or("");
    f.names[9] = said.designer.value_or("");
    f.names[10] = said.description.value_or("");
    f.names[11] = said.manufacturer_url.value_or("");
    f.names[12] = said.designer_url.value_or("");
    f.names[13] = said.license.value_or("");
    f.names[14] = said.license_url.value_or("");
    for (const auto& [id, name] : {std::pair{18, &said.compatible_full_name}, std::pair{21, &said.wws_family},
                                   std::pair{22, &said.wws_subfamily}})
        if (*name) f.names[id] = **name;
    read_script_metrics(stated, f);
    return f;
}

}  // namespace quillery::compile::detail

namespace quillery::compile {

Caret master_caret(double italic_angle, std::optional<double> rise, std::optional<double> run, std::optional<double> offset) {
    Caret c;
    c.offset = offset.value_or(0);
    if (italic_angle == 0) {
        c.rise = rise.value_or(1);
        c.run = run.value_or(0);
        return c;
    }
    const double tan = std::tan(-italic_angle * std::numbers::pi / 180.0);
    c.rise = rise ? *rise : run && tan != 0 ? static_cast<double>(detail::font_round(*run / tan)) : 1000;
    c.run = run ? *run : static_cast<double>(detail::font_round(tan * c.rise));
    return c;
}

Caret master_caret(const model::Master& master) {
    const model::LineMetrics& d = master.declared;
    return master_caret(master.italic_angle, d.caret_slope_rise, d.caret_slope_run, d.caret_offset);
}

namespace {

// The caret's values by the keys the sources state them under.
struct CaretKey {
    const char* key;
    std::optional<double> model::LineMetrics::* declared;
    double Caret::* value;
};
constexpr CaretKey CARET_KEYS[] = {
    {"openTypeHheaCaretSlopeRise", &model::LineMetrics::caret_slope_rise, &Caret::rise},
    {"openTypeHheaCaretSlopeRun", &model::LineMetrics::caret_slope_run, &Caret::run},
    {"openTypeHheaCaretOffset", &model::LineMetrics::caret_offset, &Caret::offset},
};

// Whether some master states the value and another leaves it out.
bool stated_by_some(const std::vector<model::Master>& masters, std::optional<double> model::LineMetrics::* field) {
    const auto states = [&](const model::Master& m) { return (m.declared.*field).has_value(); };
    return std::any_of(masters.begin(), masters.end(), states) && !std::all_of(masters.begin(), masters.end(), states);
}

}  // namespace

std::vector<std::string> derived_caret_values(const model::Font& font) {
    std::vector<std::string> out;
    for (const model::Master& m : font.masters) {
        const Caret caret = master_caret(m);
        for (const CaretKey& k : CARET_KEYS)
            if (!(m.declared.*k.declared) && stated_by_some(font.masters, k.declared))
                out.push_back(fmt::format("{} {} {}", m.name, k.key, caret.*k.value));
    }
    return out;
}

namespace detail {

bool states_caret_unevenly(const model::Font& font) {
    return std::any_of(std::begin(CARET_KEYS), std::end(CARET_KEYS),
                       [&](const CaretKey& k) { return stated_by_some(font.masters, k.declared); });
}

void state_derived_carets(model::Font& font) {
    // The whole caret of each master, so that an instance interpolates the very values the
    // variable font varies, never a value it derives again from its own angle.
    for (model::Master& m : font.masters) {
        const Caret caret = master_caret(m);
        for (const CaretKey& k : CARET_KEYS)
            if (!(m.declared.*k.declared)) m.declared.*k.declared = caret.*k.value;
    }
}

}  // namespace detail

}  // namespace quillery::compile
