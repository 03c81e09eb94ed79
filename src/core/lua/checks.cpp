// The shared checks and lookups of the script functions, and the readers of Lua values into
// model records. A check throws its `ScriptError` inside; each public function returns it.
#include <cmath>

#include <fmt/format.h>
#include <unicode/unistr.h>

#include "core/color/color.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/lua/internal.h"
#include "core/model/glyph.h"
#include "core/model/glyph_names.h"

namespace quillery::lua {

using lang::tr;
using detail::en;

// A number of a table field or value: integers, floats and numeric strings.
std::optional<double> detail::to_number(lua_State* L, int index) {
    // A missing value and a wrong one are kept apart: nil gives an empty optional, which callers
    // replace with a default, while a boolean or the string "abc" throws. lua_tonumberx returns 0
    // on failure, so only ok tells a failed conversion from a real 0.
    if (lua_isnoneornil(L, index)) return std::nullopt;
    int ok = 0;
    const double x = lua_tonumberx(L, index, &ok);
    if (!ok) throw ScriptError::conversion(detail::kind_name(L, index), "f64");
    return x;
}

// The key is looked up before anything is pushed, so a relative table index works here. The value
// is popped only when the conversion succeeds; on a throw it stays on the stack.
std::optional<double> detail::number_field(lua_State* L, int table, const char* key) {
    lua_getfield(L, table, key);
    auto x = to_number(L, -1);
    lua_pop(L, 1);
    return x;
}

// Follows Lua's truth rule: 0 and the empty string count as true, and only false gives false. A
// nil field gives an empty optional, so the caller can tell false from not given.
std::optional<bool> detail::bool_field(lua_State* L, int table, const char* key) {
    lua_getfield(L, table, key);
    std::optional<bool> b;
    if (!lua_isnil(L, -1)) b = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return b;
}

std::optional<std::string> detail::text_field(lua_State* L, int table, const char* key) {
    lua_getfield(L, table, key);
    std::optional<std::string> text;
    if (!lua_isnil(L, -1)) {
        text = detail::lua_text(L, -1);
        if (!text) throw ScriptError::conversion(detail::kind_name(L, -1), "String");
        // Only a value that is a Lua string has its encoding checked; text made from a number goes
        // through without it.
        if (lua_type(L, -1) == LUA_TSTRING && !files::is_valid_utf8(*text))
            throw ScriptError::conversion("string", "String", "invalid UTF-8");
    }
    lua_pop(L, 1);
    return text;
}

namespace {

using detail::kind_name;
using detail::bool_field;
using detail::number_field;
using detail::text_field;
using detail::to_number;

// t[key], metamethods honoured, left on the stack.
void get_field(lua_State* L, int table, const char* key) { lua_getfield(L, table, key); }

// The border between the two error styles: the body may throw ScriptError at any depth, and the
// caller gets it as the error of a Read. Other exceptions pass through. Values pushed before the
// throw stay on the Lua stack, so a caller that goes on after an error cannot count on its height.
template <class F>
auto attempt(F&& f) -> Read<decltype(f())> {
    try {
        // A body that returns nothing needs its own branch, since a void expression cannot be
        // turned into a Read<void>.
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            return {};
        } else {
            return f();
        }
    } catch (ScriptError& e) {
        return std::unexpected(std::move(e));
    }
}

// The reverse of attempt: unwraps a Read, or throws its error on. It is meant for use inside an
// attempt body, which turns the throw back into a returned error.
template <class T>
T take(Read<T> r) {
    if (!r) throw std::move(r.error());
    if constexpr (!std::is_void_v<T>) return std::move(*r);
}



// The key text of check_fields.
std::string key_text(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    // Number keys are formatted from their value. Calling lua_tolstring on one would turn the key
    // into a string in place, and the lua_next walk in check_fields would then lose its position.
    case LUA_TNUMBER:
        if (lua_isinteger(L, index)) return std::to_string(lua_tointeger(L, index));
        return integer_number(lua_tonumber(L, index));
    case LUA_TSTRING: {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, index, &n);
        return detail::lossy_utf8(std::string_view(s, n));
    }
    // A key of another type, such as a boolean, is compared and reported under the name of its
    // kind.
    default: return kind_name(L, index);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------
// Checks and lookups
// ---------------------------------------------------------------------------------

Read<std::size_t> find_glyph(const model::Font& font, std::string_view name, bool english) {
    // The result of the lookup is tested, not the index in it, so the glyph at index 0 counts as
    // found.
    if (auto i = font.glyph_index(name)) return *i;
    return std::unexpected(ScriptError::external(
        vfmt(english ? "unknown glyph \"{}\"" : "glyphe « {} » inconnu", name)));
}

// Success does not mean that font.masters holds the key: a key in braces that brace_location can
// read passes too. A caller that then looks the master up must handle that case.
Read<void> find_master(const model::Font& font, std::string_view key, bool english) {
    for (const auto& m : font.masters)
        if (m.id == key) return {};
    // The empty test comes first because front() on an empty view is undefined.
    if (!key.empty() && key.front() == '{' && model::brace_location(key)) return {};
    std::string ids;
    for (std::size_t i = 0; i < font.masters.size(); ++i) {
        if (i) ids += ", ";
        ids += font.masters[i].id;
    }
    return std::unexpected(ScriptError::external(
        vfmt(english ? "unknown master \"{}\": masters {}" : "master « {} » inconnu : masters {}", key, ids)));
}

// Refuses a table with any key outside the accepted list, so a misspelled field is an error and
// not silently a default. Array entries count as keys too: with x and y accepted, {10, x = 1}
// fails on the field "1". The stack is left as it was found, on success and on failure.
Read<void> check_fields(lua_State* L, int index, const std::vector<std::string_view>& accepted, std::string_view label) {
    // The walk pushes keys and values, so a relative index such as -1 would soon point at one of
    // them instead of the table.
    index = lua_absindex(L, index);
    // Walking anything but a table would read past the value.
    if (lua_type(L, index) != LUA_TTABLE) return std::unexpected(ScriptError::conversion(kind_name(L, index), "Table"));
    // A nil key starts the walk. At the end lua_next pops the last key and pushes nothing, so
    // there is nothing left to clean up.
    lua_pushnil(L);
    while (lua_next(L, index)) {
        const std::string key = key_text(L, -2);
        // Drops the value but keeps the key, which the next lua_next call needs to go on.
        lua_pop(L, 1);
        if (std::find(accepted.begin(), accepted.end(), key) != accepted.end()) continue;
        // Leaving the walk early, the key has to go as well.
        lua_pop(L, 1);
        std::string names;
        for (std::size_t i = 0; i < accepted.size(); ++i) {
            if (i) names += ", ";
            names += accepted[i];
        }
        return std::unexpected(ScriptError::external(
            vfmt(en(L) ? "{}: unknown field \"{}\" ({})" : "{} : champ « {} » inconnu ({})", label, key, names)));
    }
    return {};
}

// Refuses NaN and both infinities. The range checks below call it first, so such values get this
// message instead of one about limits.
Read<double> check_finite(std::string_view label, double x, bool english) {
    if (std::isfinite(x)) return x;
    return std::unexpected(ScriptError::external(
        vfmt(english ? "{}: non-finite value ({})" : "{} : valeur non finie ({})", label, plain_number(x))));
}

Read<double> finite_number(std::string_view label, double x, bool english) {
    auto finite = check_finite(label, x, english);
    if (!finite) return finite;
    // Both ends are accepted. The message spells the limit out as text, so a change of
    // COORDINATE_BOUND has to be made there too.
    return [&](double v) -> Read<double> {
        if (std::fabs(v) <= COORDINATE_BOUND) return v;
        return std::unexpected(ScriptError::external(
            vfmt(english ? "{}: {} outside \u2212{} to {}" : "{} : {} hors de \u2212{} à {}", label,
                        integer_number(v), "32767", "32767")));
    }(*finite);
}

// Both limits are included: with 0 to 1, the values 0 and 1 pass and 1.01 does not.
Read<double> check_range(std::string_view label, double x, double low, double high, bool english) {
    auto finite = check_finite(label, x, english);
    if (!finite) return finite;
    return [&](double v) -> Read<double> {
        if (v >= low && v <= high) return v;
        return std::unexpected(ScriptError::external(
            vfmt(english ? "{}: {} outside {} to {}" : "{} : {} hors de {} à {}", label, plain_number(v),
                        integer_number(low), integer_number(high))));
    }(*finite);
}

// Unlike number_field, a missing field is an error here and not an empty optional. The value found
// must also be finite and within the coordinate bound, and its message names both the label and
// the key, as in "label rx".
Read<double> require_field(lua_State* L, int index, const char* key, std::string_view label) {
    return attempt([&]() -> double {
        const auto x = number_field(L, lua_absindex(L, index), key);
        if (!x)
            throw ScriptError::external(
                vfmt(en(L) ? "{}: {} is missing" : "{} : il manque {}", label, key));
        return take(finite_number(vfmt("{} {}", label, key), *x, en(L)));
    });
}

Read<void> check_glyph_name(std::string_view name, bool english) {
    // These two names start with a period, which the rule below refuses, so they have to be let
    // through first.
    if (name == ".notdef" || name == ".null") return {};
    // The first character is read only after portable_letters has accepted the name. Its own tests
    // then refuse names such as "2x" and ".alt".
    if (model::portable_letters(name) && !(name.front() >= '0' && name.front() <= '9') && name.front() != '.') return {};
    return std::unexpected(ScriptError::external(vfmt(
        english ? "invalid glyph name \"{}\": ASCII letters, digits, period, hyphen and underscore, 63 characters at "
               "most, not starting with a digit or a period"
             : "nom de glyphe invalide « {} » : lettres ASCII, chiffres, point, tiret et soulignement, 63 caractères "
               "au plus, ni chiffre ni point en tête",
        name)));
}

// Succeeds when no other glyph holds the code point. The glyph called name is skipped, so giving a
// glyph a character it already has is no conflict. With no code point there is nothing to check.
Read<void> unicode_owner(const model::Font& font, std::optional<std::uint32_t> code_point, std::string_view name, bool english) {
    if (!code_point) return {};
    for (const auto& glyph : font.glyphs) {
        if (glyph.name == name) continue;
        if (std::find(glyph.unicodes.begin(), glyph.unicodes.end(), *code_point) != glyph.unicodes.end())
            return std::unexpected(ScriptError::external(
                vfmt(english ? "U+{:04X} is already the character of glyph \"{}\""
                                 : "U+{:04X} est déjà le caractère du glyphe « {} »",
                            *code_point, glyph.name)));
    }
    return {};
}

// ---------------------------------------------------------------------------------
// Small values
// ---------------------------------------------------------------------------------

Read<std::optional<std::uint8_t>> read_label(lua_State* L, int index) {
    auto expected_label = [&] {
        return std::unexpected(ScriptError::external(vfmt(
            en(L) ? "label {}: expected 0 to 7, a colour name, or nil" : "étiquette {} : attendue entre 0 et 7, un nom "
                                                                         "de couleur, ou nil",
            value_text(L, index))));
    };
    switch (lua_type(L, index)) {
    // Nil and a missing argument are a valid answer, "no label", returned as an empty optional
    // inside a successful Read.
    case LUA_TNONE:
    case LUA_TNIL: return std::optional<std::uint8_t>{};
    case LUA_TNUMBER: {
        const double x = lua_isinteger(L, index) ? static_cast<double>(lua_tointeger(L, index)) : lua_tonumber(L, index);
        // Whole floats pass, so 3.0 is label 3, while 3.5, 8 and NaN are refused. The range is
        // tested before the cast, which would be undefined for a value that does not fit.
        if (x >= 0 && x <= 7 && x == std::trunc(x)) return std::optional<std::uint8_t>(static_cast<std::uint8_t>(x));
        return expected_label();
    }
    case LUA_TSTRING: {
        std::string lowered;
        // Case is ignored: "Rouge" is looked up as "rouge". A digit in a string is not converted,
        // so "3" is refused as an unknown name although the number 3 is accepted.
        icu::UnicodeString::fromUTF8(lua_tostring(L, index)).toLower().toUTF8String(lowered);
        // English and French names share one table whatever the interface language, and several
        // spellings may give one label: gray, grey and gris are all 7.
        static const std::pair<const char*, std::uint8_t> names[] = {
            {"red", 0},   {"rouge", 0},  {"orange", 1}, {"yellow", 2}, {"jaune", 2}, {"green", 3},
            {"vert", 3},  {"cyan", 4},   {"blue", 5},   {"bleu", 5},   {"purple", 6}, {"violet", 6},
            {"gray", 7},  {"grey", 7},   {"gris", 7},
        };
        for (const auto& [n, label] : names)
            if (lowered == n) return std::optional<std::uint8_t>(label);
        return std::unexpected(ScriptError::external(vfmt(
            en(L) ? "unknown label \"{}\": red, orange, yellow, green, cyan, blue, purple, gray (or 0 to 7)"
                 : "étiquette « {} » inconnue : rouge, orange, jaune, vert, cyan, bleu, violet, gris (ou 0 à 7)",
            lowered)));
    }
    default: return expected_label();
    }
}

namespace {

// Takes the index of the whole colour, so that the message shows everything the script passed and
// not just the channel at fault. The doubled braces are how the format string writes single ones.
ScriptError invalid_color(lua_State* L, int whole) {
    return ScriptError::external(vfmt(
        en(L) ? "invalid colour: {} (expected {{r, g, b, a}} from 0 to 255, or \"#rrggbb\")"
             : "couleur invalide : {} (attendu {{r, g, b, a}} de 0 à 255, ou \"#rrggbb\")",
        value_text_quoted(L, whole)));
}

// The channel at `position`, else the field `key`.
std::optional<double> color_channel(lua_State* L, int table, int position, const char* key) {
    // The position wins over the name, and the two may be mixed: {10, g = 20, b = 30} gives 10, 20
    // and 30. Only nil at the position leads to the named field; a value there that is not a
    // number throws.
    lua_geti(L, table, position);
    auto x = to_number(L, -1);
    lua_pop(L, 1);
    if (x) return x;
    return number_field(L, table, key);
}

std::uint8_t channel_byte(lua_State* L, int whole, std::optional<double> x) {
    // Written as a negated range so that NaN, which fails every comparison, is refused too. The
    // test comes before rounding: 127.5 becomes 128, but 255.4 is an error and not 255.
    if (!x || !(*x >= 0 && *x <= 255)) throw invalid_color(L, whole);
    return static_cast<std::uint8_t>(std::round(*x));
}

}  // namespace

Read<model::Rgba> read_color(lua_State* L, int index) {
    // Reading the channels pushes values, so the index is fixed first.
    index = lua_absindex(L, index);
    return attempt([&]() -> model::Rgba {
        if (lua_type(L, index) == LUA_TSTRING) {
            // A string must be one parse_hex accepts. Other types than string and table, plain
            // numbers among them, are refused below.
            if (auto c = color::parse_hex(lua_tostring(L, index))) return *c;
            throw invalid_color(L, index);
        }
        if (lua_type(L, index) != LUA_TTABLE) throw invalid_color(L, index);
        const auto r = color_channel(L, index, 1, "r");
        const auto g = color_channel(L, index, 2, "g");
        const auto b = color_channel(L, index, 3, "b");
        const auto a = color_channel(L, index, 4, "a");
        // Only alpha may be left out, and then the colour is opaque. A missing r, g or b reaches
        // channel_byte as an empty optional and makes the whole colour invalid.
        return model::Rgba{channel_byte(L, index, r), channel_byte(L, index, g), channel_byte(L, index, b),
                           a ? channel_byte(L, index, a) : std::uint8_t{255}};
    });
}

// Takes a signed 64-bit value so that negative and oversized numbers can still be recognised
// before the cast to 32 bits. An empty optional passes through as "no character".
Read<std::optional<std::uint32_t>> read_code_point(std::optional<std::int64_t> value, bool english) {
    if (!value) return std::optional<std::uint32_t>{};
    // Surrogates lie inside the Unicode range, so they need a test of their own: 0xD7FF and 0xE000
    // pass, the values between them do not.
    if (*value >= 0xD800 && *value <= 0xDFFF)
        return std::unexpected(ScriptError::external(vfmt(
            english ? "code point U+{:04X}: surrogate (D800 to DFFF), not a character"
                 : "point de code U+{:04X} : demi-code de substitution (D800 à DFFF), pas un caractère",
            *value)));
    if (*value < 0 || *value >= 0x110000)
        return std::unexpected(ScriptError::external(
            vfmt(english ? "code point {} outside Unicode (0 to 0x10FFFF)" : "point de code {} hors d'Unicode (0 à "
                                                                                   "0x10FFFF)",
                        *value)));
    return std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value));
}

// Reads the entries from 1 up to the first nil, so anything after a gap in the list is not seen.
// Missing numbers count as 0 and a missing lock as false. One bad guide fails the whole call, and
// no partial list is returned.
Read<std::vector<model::Guide>> read_guides(lua_State* L, int index, std::string_view context) {
    index = lua_absindex(L, index);
    return attempt([&]() {
        std::vector<model::Guide> guides;
        for (lua_Integer i = 1;; ++i) {
            const int type = lua_rawgeti(L, index, i);
            if (type == LUA_TNIL) {
                lua_pop(L, 1);
                break;
            }
            if (type != LUA_TTABLE)
                throw ScriptError::external(vfmt(
                    en(L) ? "{}: guide #{} is not a table {{x=, y=, angle=}}"
                         : "{} : le repère n° {} n'est pas une table {{x=, y=, angle=}}",
                    context, i));
            // The guide's own index, taken while it is on top, stays valid while its fields are
            // pushed and popped.
            const int t = lua_gettop(L);
            const std::string guide_context =
                vfmt(en(L) ? "{}, guide #{}" : "{}, repère n° {}", context, i);
            take(check_fields(L, t, {"x", "y", "angle", "locked"}, guide_context));
            model::Guide g;
            g.x = take(finite_number(guide_context + ", x", number_field(L, t, "x").value_or(0), en(L)));
            g.y = take(finite_number(guide_context + ", y", number_field(L, t, "y").value_or(0), en(L)));
            double angle = take(check_finite(guide_context + ", angle", number_field(L, t, "angle").value_or(0), en(L)));
            // fmod keeps the sign, hence the added turn: -450 gives -90, then 270, and 720 gives
            // 0.
            angle = std::fmod(angle, 360.0);
            if (angle < 0) angle += 360.0;
            // A negative whole turn such as -360 leaves fmod as negative zero, which the test for
            // less than 0 does not catch. This makes it a plain 0.
            g.angle = angle == 0 ? 0.0 : angle;
            g.locked = bool_field(L, t, "locked").value_or(false);
            guides.push_back(g);
            lua_pop(L, 1);
        }
        return guides;
    });
}

// Index 0 means that no table was given. The result has a value for every axis of the font in
// either case, since the axes not named get their default at the end.
Read<model::Location> read_location(lua_State* L, const model::Font& font, int index, std::string_view context) {
    return attempt([&]() {
        model::Location location;
        if (index != 0) {
            index = lua_absindex(L, index);
            auto position_expected = [&] {
                return ScriptError::external(vfmt(
                    en(L) ? "{}: position expected as {{wght = 700}}" : "{} : position attendue sous la forme {{wght = 700}}",
                    context));
            };
            lua_pushnil(L);
            while (lua_next(L, index)) {
                const auto tag = detail::lua_text(L, -2);
                int ok = 0;
                // ok stays 0 for other types, just as for a string that is not a number, so the
                // one test below covers both.
                const double value = lua_type(L, -1) == LUA_TNUMBER || lua_type(L, -1) == LUA_TSTRING
                                         ? lua_tonumberx(L, -1, &ok)
                                         : 0.0;
                if (!tag || !ok) throw position_expected();
                const model::Axis* axis = nullptr;
                for (const auto& a : font.axes)
                    if (a.tag == *tag) {
                        axis = &a;
                        break;
                    }
                // A font without axes gets a hint to add one, because a list of tags would be
                // empty.
                if (!axis) {
                    std::string list;
                    if (font.axes.empty()) {
                        list = tr(en(L), "la fonte n'a pas d'axe : add_axis d'abord", "the font has no axis: add_axis first");
                    } else {
                        list = "axes ";
                        for (std::size_t i = 0; i < font.axes.size(); ++i) {
                            if (i) list += ", ";
                            list += font.axes[i].tag;
                        }
                    }
                    throw ScriptError::external(vfmt(
                        en(L) ? "{}: unknown axis \"{}\" ({})" : "{} : axe « {} » inconnu ({})", context, *tag, list));
                }
                // Checked before the axis limits, so NaN and infinities are reported as such.
                take(check_finite(vfmt("{}, {}", context, *tag), value, en(L)));
                if (!(value >= axis->min && value <= axis->max))
                    throw ScriptError::external(vfmt(
                        en(L) ? "{}: {} = {} outside the axis ({} to {})" : "{} : {} = {} hors de l'axe ({} à {})",
                        context, *tag, plain_number(value), plain_number(axis->min), plain_number(axis->max)));
                location[*tag] = value;
                // Pops the value and leaves the key for the next lua_next call.
                lua_pop(L, 1);
            }
        }
        // try_emplace leaves the values the script gave untouched. With wght defaulting to 400 and
        // wdth to 100, {wght = 700} gives wght 700 and wdth 100.
        for (const auto& axis : font.axes) location.try_emplace(axis.tag, axis.default_);
        return location;
    });
}

Read<seam::Params> read_seam_params(lua_State* L, int index) {
    return attempt([&]() {
        // The values that hold when there are no options, and for continuity, tension and ease
        // also when the table leaves that field out.
        seam::Params p{seam::Continuity::Curvature, 0.45, 0.2, true};
        // 0 is tested first because it is not a valid stack index and must not reach the Lua call.
        if (index == 0 || lua_isnoneornil(L, index)) return p;
        index = lua_absindex(L, index);
        detail::arg_table(L, index);
        take(check_fields(L, index, {"continuity", "tension", "ease", "live"}, "options de couture"));
        if (auto c = text_field(L, index, "continuity")) {
            // Both English and French words are accepted, but with exact case: "Angle" is refused.
            if (*c == "angle" || *c == "corner") p.continuity = seam::Continuity::Angle;
            else if (*c == "tangent" || *c == "tangente") p.continuity = seam::Continuity::Tangent;
            else if (*c == "curvature" || *c == "courbure") p.continuity = seam::Continuity::Curvature;
            else
                throw ScriptError::external(vfmt(
                    en(L) ? "unknown continuity \u201c{}\u201d (angle, tangent, curvature)"
                         : "continuité « {} » inconnue (angle, tangent, curvature)",
                    *c));
        }
        if (auto t = number_field(L, index, "tension")) p.tension = take(check_range("tension", *t, 0, 1, en(L)));
        if (auto e = number_field(L, index, "ease")) p.ease = take(check_range("ease", *e, 0, 1, en(L)));
        // The default is given again here, so changing it in p alone would affect only calls
        // without a table.
        p.live = bool_field(L, index, "live").value_or(true);
        return p;
    });
}

// The centre comes from the fields cx and cy, and like rx they have no default.
Read<Ellipse> read_ellipse(lua_State* L, int index, std::string_view context) {
    index = lua_absindex(L, index);
    return attempt([&]() {
        Ellipse e;
        e.rx = take(require_field(L, index, "rx", context));
        const auto ry = number_field(L, index, "ry");
        e.x = take(require_field(L, index, "cx", context));
        e.y = take(require_field(L, index, "cy", context));
        // Without ry the shape is a circle of radius rx, so rx has to be read first.
        e.ry = take(finite_number(context, ry.value_or(e.rx), en(L)));
        e.k = number_field(L, index, "k").value_or(0.5523);
        return e;
    });
}

// ---------------------------------------------------------------------------------
// Brushes and contours
// ---------------------------------------------------------------------------------

namespace {

// The limits a brush field must keep, both ends included.
struct BrushRange {
    std::string_view key;
    double low;
    double high;
};

// read_brush_number looks fields up here by key. The 0 for width, min and max is not the final
// word: that method also refuses 0 for these three.
constexpr BrushRange brush_ranges[] = {
    {"width", 0, 32767}, {"min", 0, 32767},   {"max", 0, 32767},     {"gamma", 0.05, 10}, {"taper", 0, 32767},
    {"angle", -360, 360}, {"edge", 0, 32767}, {"smoothing", 0, 1},   {"melt", 0, 1},
};

std::string brush_context(bool english) { return tr(english, "pinceau", "brush"); }

}  // namespace

// Returns an empty optional for a missing field and leaves the default to the caller. A value that
// is present must be in range, or the call fails.
Read<std::optional<double>> read_brush_number(lua_State* L, int index, std::string_view context, std::string_view key) {
    index = lua_absindex(L, index);
    return attempt([&]() -> std::optional<double> {
        // A string_view need not end in a zero byte, which lua_getfield relies on, so the key is
        // copied.
        const std::string k(key);
        const auto x = number_field(L, index, k.c_str());
        if (!x) return std::nullopt;
        // A key without an entry in brush_ranges keeps these limits, so it only has to be finite.
        double low = -std::numeric_limits<double>::max(), high = std::numeric_limits<double>::max();
        for (const auto& r : brush_ranges)
            if (r.key == key) low = r.low, high = r.high;
        const std::string label = vfmt(en(L) ? "{}, field {}" : "{}, champ {}", context, key);
        const double v = take(check_range(label, *x, low, high, en(L)));
        // Width 0 is inside the table's range and is stopped here, while 0.5 passes.
        if ((key == "width" || key == "min" || key == "max") && v <= 0)
            throw ScriptError::external(vfmt(en(L) ? "{}, field {}: {} must be positive"
                                                         : "{}, champ {} : {} doit être positif",
                                                    context, key, integer_number(v)));
        return v;
    });
}

Read<brush::Brush> read_brush(lua_State* L, int index) {
    index = lua_absindex(L, index);
    return attempt([&]() {
        const std::string context = brush_context(en(L));
        take(check_fields(L, index,
                          {"name", "nib", "width", "min", "max", "gamma", "taper", "angle", "edge", "smoothing", "melt",
                           "soft_pressure"},
                          context));
        brush::Brush b;
        b.name = text_field(L, index, "name").value_or("Script");
        b.nib = brush::Nib::Round;
        if (auto nib = text_field(L, index, "nib")) {
            std::string lower = *nib;
            // tolower is undefined for negative values, which a plain char may hold for bytes
            // outside ASCII. The error message quotes the text as the script wrote it.
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == "broad") b.nib = brush::Nib::Broad;
            else if (lower != "round")
                throw ScriptError::external(vfmt(
                    en(L) ? "{}: unknown nib \"{}\" (round or broad)" : "{} : bec « {} » inconnu (round ou broad)",
                    context, *nib));
        }
        auto number = [&](const char* key) { return take(read_brush_number(L, index, context, key)); };
        // The brush does not store the width; it only stands in for a missing min or max. {width =
        // 80} gives 80 for both, and {width = 80, min = 20} gives 20 to 80.
        const double width = number("width").value_or(60);
        double min = number("min").value_or(width);
        double max = number("max").value_or(width);
        b.gamma = number("gamma").value_or(1);
        b.taper = number("taper").value_or(0);
        b.angle = number("angle").value_or(0);
        b.edge = number("edge").value_or(0);
        b.smoothing = number("smoothing").value_or(0);
        b.melt = number("melt").value_or(0);
        b.soft_pressure = bool_field(L, index, "soft_pressure").value_or(false);
        // Keeps min at 1 or more and max no smaller than min, so min has to be settled first. {min
        // = 50, max = 30} becomes 50 and 50, and {min = 0.5, max = 0.8} becomes 1 and 1, without
        // an error.
        b.min = std::max(min, 1.0);
        b.max = std::max(max, b.min);
        return b;
    });
}

// Builds the whole list before returning it, so an error in any node, brush or contour gives the
// caller no contours at all. As with the guides, both the list and each node list end at the first
// nil.
Read<std::vector<model::Contour>> read_contours(lua_State* L, int index) {
    index = lua_absindex(L, index);
    return attempt([&]() {
        std::vector<model::Contour> contours;
        for (lua_Integer i = 1;; ++i) {
            const int type = lua_rawgeti(L, index, i);
            if (type == LUA_TNIL) {
                lua_pop(L, 1);
                break;
            }
            if (type != LUA_TTABLE) throw ScriptError::conversion(kind_name(L, -1), "Table");
            const int t = lua_gettop(L);
            const std::string context = vfmt(en(L) ? "contour #{}" : "contour n° {}", i);
            take(check_fields(L, t, {"closed", "nodes", "ink"}, context));
            model::Contour contour;
            contour.closed = bool_field(L, t, "closed").value_or(true);
            get_field(L, t, "nodes");
            // A contour without nodes is let through here and refused further down with a message
            // that gives its number.
            if (!lua_isnil(L, -1)) {
                if (!lua_istable(L, -1)) throw ScriptError::conversion(kind_name(L, -1), "Table");
                // Fixed while the node list is on top, since each node is pushed above it.
                const int nodes = lua_gettop(L);
                for (lua_Integer j = 1;; ++j) {
                    const int nt = lua_rawgeti(L, nodes, j);
                    if (nt == LUA_TNIL) {
                        lua_pop(L, 1);
                        break;
                    }
                    if (nt != LUA_TTABLE) throw ScriptError::conversion(kind_name(L, -1), "Table");
                    const int n = lua_gettop(L);
                    const std::string node_context =
                        vfmt(en(L) ? "contour #{}, node #{}" : "contour n° {}, nœud n° {}", i, j);
                    // Comes before the fields are read, so a misspelled name is reported as
                    // unknown rather than as a missing x or y.
                    take(check_fields(L, n, {"x", "y", "kind", "smooth", "star", "w", "cap", "seam", "a"}, node_context));
                    model::Node node;
                    if (auto w = number_field(L, n, "w")) node.w = take(check_range(node_context + ", w", *w, 0, 1, en(L)));
                    if (auto cap = number_field(L, n, "cap"))
                        node.cap = take(check_range(node_context + ", cap", *cap, -360, 360, en(L)));
                    const auto x = number_field(L, n, "x");
                    const auto y = number_field(L, n, "y");
                    if (!x || !y)
                        throw ScriptError::external(vfmt(
                            en(L) ? "{}: fields x and y are required" : "{} : champs x et y obligatoires", node_context));
                    node.x = take(finite_number(node_context + ", x", *x, en(L)));
                    node.y = take(finite_number(node_context + ", y", *y, en(L)));
                    // A node that gives only x and y is a line node. Kinds are compared with exact
                    // case.
                    const std::string kind = text_field(L, n, "kind").value_or("line");
                    if (kind == "move") node.kind = model::NodeKind::Move;
                    else if (kind == "line") node.kind = model::NodeKind::Line;
                    else if (kind == "curve") node.kind = model::NodeKind::Curve;
                    else if (kind == "off") node.kind = model::NodeKind::Off;
                    else
                        throw ScriptError::external(vfmt(
                            en(L) ? "unknown node kind \"{}\": line, curve, off or move"
                                 : "type de nœud inconnu « {} » : line, curve, off ou move",
                            kind));
                    node.smooth = bool_field(L, n, "smooth").value_or(false);
                    node.star = bool_field(L, n, "star").value_or(false);
                    get_field(L, n, "seam");
                    if (!lua_isnil(L, -1)) {
                        int ok = 0;
                        // Accepts whole floats and numeric strings, so 3.0 and "3" both give 3,
                        // while 3.5 is refused. The limits of 32 bits are tested before the cast,
                        // which would otherwise wrap a large value round to another seam.
                        const lua_Integer s = lua_tointegerx(L, -1, &ok);
                        if (!ok || s < 0 || s > 0xFFFFFFFFLL) throw ScriptError::conversion(kind_name(L, -1), "u32");
                        node.seam = static_cast<std::uint32_t>(s);
                    }
                    lua_pop(L, 1);
                    node.a = number_field(L, n, "a");
                    contour.nodes.push_back(node);
                    lua_pop(L, 1);
                }
            }
            // Removes the node list, or the nil found in its place, so the contour is on top again
            // before ink is read.
            lua_pop(L, 1);
            get_field(L, t, "ink");
            if (!lua_isnil(L, -1)) {
                if (!lua_istable(L, -1)) throw ScriptError::conversion(kind_name(L, -1), "Table");
                // read_brush makes the index absolute itself, so -1 can be passed.
                contour.ink = take(read_brush(L, -1));
            }
            lua_pop(L, 1);
            // Has to come before the next test: none_of is true for an empty list, which would
            // then be reported as having only "off" nodes.
            if (contour.nodes.empty())
                throw ScriptError::external(vfmt(en(L) ? "contour #{}: no node" : "contour n° {} : aucun nœud", i));
            // A contour made up of "off" nodes alone is refused: at least one node must lie on the
            // curve.
            if (std::none_of(contour.nodes.begin(), contour.nodes.end(),
                             [](const model::Node& n) { return model::is_on_curve(n.kind); }))
                throw ScriptError::external(vfmt(
                    en(L) ? "contour #{}: no on-curve node (only \"off\" nodes)"
                         : "contour n° {} : aucun nœud sur la courbe (que des nœuds « off »)",
                    i));
            contours.push_back(std::move(contour));
            lua_pop(L, 1);
        }
        return contours;
    });
}

}  // namespace quillery::lua
