// Script functions over colour fonts (palettes and colour layers) and language coverage.
#include <cmath>
#include <limits>

#include <unicode/unistr.h>

#include "core/glyphdata/langues/langues.h"
#include "core/lang/lang.h"
#include "core/lua/internal.h"
#include "core/model/glyph.h"

namespace quillery::lua::detail {

namespace {

// Layer colour that means the text colour instead of a palette index. The setter below also falls
// back on it when a layer gives no colour, and exempts it from the palette bound, so it works in a
// font with no palette.
constexpr std::uint16_t TEXT_COLOUR = 0xFFFF;

// Builds a one-character ICU string from the code point, then lets ICU append its UTF-8 form to
// out: U+00E9 gives the two bytes C3 A9.
std::string utf8_of(std::uint32_t c) {
    std::string out;
    icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(out);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Palettes
// ---------------------------------------------------------------------------------

int palette_body(lua_State* L) {
    // The bounds span the whole integer type, so they exclude no integer: 0 or -3 goes on to the
    // test below and answers nil. With no number given, the first palette is read.
    const lua_Integer number = opt_integer(L, 1, std::numeric_limits<lua_Integer>::min(),
                                           std::numeric_limits<lua_Integer>::max())
                                   .value_or(1);
    const auto& palettes = run_of(L).working_font.palettes;
    // Numbers count from 1. The first test matters for 0, which would pass the size test and then
    // index at -1. With two palettes, 1 and 2 are read and 3 gives nil.
    if (number < 1 || static_cast<std::uint64_t>(number) > palettes.size()) {
        lua_pushnil(L);
        return 1;
    }
    const auto& colours = palettes[static_cast<std::size_t>(number - 1)];
    lua_createtable(L, static_cast<int>(colours.size()), 0);
    lua_Integer i = 0;
    for (const auto& c : colours) {
        lua_createtable(L, 4, 0);
        // Each colour becomes an array of its four components at Lua indices 1 to 4. lua_rawseti
        // pops the value it stores, so the colour's own table is back on top for the next
        // component.
        for (int k = 0; k < 4; ++k) {
            lua_pushinteger(L, c[static_cast<std::size_t>(k)]);
            lua_rawseti(L, -2, k + 1);
        }
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

// Replaces a palette or appends the next one. The colours are all read and the number checked
// before the font is written, so an error thrown on the way leaves the palettes as they were.
int set_palette_body(lua_State* L) {
    arg_table(L, 1);
    const lua_Integer number = opt_integer(L, 2, std::numeric_limits<lua_Integer>::min(),
                                           std::numeric_limits<lua_Integer>::max())
                                   .value_or(1);
    std::vector<model::Rgba> colours;
    // The list ends at its first nil: {a, b, nil, c} yields two colours. An empty table yields an
    // empty palette.
    for (lua_Integer i = 1;; ++i) {
        if (lua_rawgeti(L, 1, i) == LUA_TNIL) {
            lua_pop(L, 1);
            break;
        }
        colours.push_back(must(read_color(L, -1)));
        lua_pop(L, 1);
    }
    if (number < 1)
        throw failure(vfmt(en(L) ? "palette {}: palettes are numbered from 1" : "palette {} : les palettes se comptent à partir de 1",
                           number));
    Run& run = run_of(L);
    auto& palettes = run.working_font.palettes;
    const auto n = static_cast<lua_Integer>(palettes.size());
    // Only the number just after the last palette may create one, so no gap can form: with two
    // palettes, 3 appends and 4 is refused. The signed copy of the size keeps this comparison
    // between signed integers.
    if (number > n + 1)
        throw failure(vfmt(en(L) ? "palette {}: palettes follow each other, the next one is {}"
                                : "palette {} : les palettes se suivent, la suivante est la {}",
                           number, n + 1));
    // The checks above leave only 1 to n + 1, so in the else branch number - 1 is a valid index
    // from 0 to n - 1.
    if (number == n + 1) palettes.push_back(std::move(colours));
    else palettes[static_cast<std::size_t>(number - 1)] = std::move(colours);
    mark_changed(run);
    return 0;
}

// ---------------------------------------------------------------------------------
// Colour layers
// ---------------------------------------------------------------------------------

int color_layers_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const model::Glyph* glyph = run_of(L).working_font.glyph(name);
    if (!glyph) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, static_cast<int>(glyph->color_layers.size()), 0);
    lua_Integer i = 0;
    for (const auto& layer : glyph->color_layers) {
        lua_createtable(L, 0, 2);
        lua_pushlstring(L, layer.glyph.data(), layer.glyph.size());
        // These key names are among those set_color_layers_body accepts, and the text colour comes
        // out as 65535, which it accepts too, so a result can be passed back to it.
        lua_setfield(L, -2, "glyphe");
        lua_pushinteger(L, layer.color);
        lua_setfield(L, -2, "couleur");
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

// Works in two passes: the Lua list is first turned into layers, then these are checked against
// the font. The glyph is assigned only at the end, so an error in either pass keeps its former
// layers.
int set_color_layers_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const bool given = !lua_isnoneornil(L, 2);
    if (given) arg_table(L, 2);
    std::vector<model::ColorLayer> layers;
    const std::string label = vfmt(en(L) ? "colour layer of {}" : "calque couleur de {}", name);
    // Without a second argument, or with nil, the loop never runs and layers stays empty, which
    // clears the glyph's layers at the end. An empty table does the same.
    for (lua_Integer i = 1; given; ++i) {
        const int type = lua_rawgeti(L, 2, i);
        if (type == LUA_TNIL) {
            lua_pop(L, 1);
            break;
        }
        if (type != LUA_TTABLE) throw ScriptError::conversion(kind_name(L, -1), "Table");
        // An absolute index, because the field lookups push values and a relative -1 would then no
        // longer point at the layer's table.
        const int t = lua_gettop(L);
        must(check_fields(L, t, {"glyphe", "glyph", "couleur", "color"}, label));
        // The French key wins when both are present; the English one is read only if it gave
        // nothing. The colour below follows the same order.
        auto glyph = text_field(L, t, "glyphe");
        if (!glyph) glyph = text_field(L, t, "glyph");
        if (!glyph)
            throw failure(vfmt(en(L) ? "colour layer of {}: field \"glyph\" missing"
                                    : "calque couleur de {} : champ « glyphe » manquant",
                               name));
        lua_getfield(L, t, "couleur");
        // The nil is popped before the second lookup, so exactly one value sits above the layer's
        // table whichever key was used, and the single pop after the switch stays right.
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_getfield(L, t, "color");
        }
        std::optional<std::uint16_t> colour;
        switch (lua_type(L, -1)) {
        case LUA_TNIL: colour = TEXT_COLOUR; break;
        case LUA_TNUMBER: {
            const double x = lua_tonumber(L, -1);
            // The range is tested before the cast, since converting a double that does not fit the
            // integer type is undefined. Truncation then refuses fractions: 3.0 becomes 3, while
            // 3.5 leaves colour empty, as does NaN, which fails the comparisons.
            if (x >= 0 && x <= 65535 && x == std::trunc(x)) colour = static_cast<std::uint16_t>(x);
            break;
        }
        // lua_type tells strings from numbers, so the string "3" lands here and is refused rather
        // than converted. The word is a copy, so lowering its ASCII letters does not touch Lua's
        // string.
        case LUA_TSTRING: {
            std::string word = lua_tostring(L, -1);
            for (char& c : word)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (word == "texte" || word == "foreground") colour = TEXT_COLOUR;
            break;
        }
        default: break;
        }
        // The colour value is still on top of the stack here, which lets the message quote it;
        // that is why it is popped only afterwards.
        if (!colour)
            throw failure(vfmt(en(L) ? "invalid layer colour: {} (palette index, or 0xFFFF for the text colour)"
                                    : "couleur de calque invalide : {} (indice de palette, ou 0xFFFF pour la couleur "
                                      "du texte)",
                               value_text_quoted(L, -1)));
        lua_pop(L, 1);
        layers.push_back(model::ColorLayer{std::move(*glyph), *colour});
        lua_pop(L, 1);
    }
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    const std::size_t g = must(find_glyph(font, name, en(L)));
    // Indices are bounded by the first palette's length. Without a palette the bound is 0, so only
    // the text colour can pass.
    const std::size_t size = font.palettes.empty() ? 0 : font.palettes.front().size();
    for (const auto& layer : layers) {
        if (!font.glyph_index(layer.glyph))
            throw failure(vfmt(en(L) ? "{}: layer glyph \"{}\" does not exist" : "{} : le glyphe calque « {} » n'existe pas",
                               name, layer.glyph));
        if (layer.glyph == name)
            throw failure(vfmt(en(L) ? "{} cannot be its own layer" : "{} ne peut pas être son propre calque", name));
        // With four colours, indices 0 to 3 pass and 4 goes on to the errors below.
        if (layer.color == TEXT_COLOUR || layer.color < size) continue;
        if (size == 0)
            throw failure(vfmt(en(L) ? "{}: colour {} without a palette (set_palette first, or 0xFFFF for the text colour)"
                                    : "{} : couleur {} sans palette (set_palette d'abord, ou 0xFFFF pour la couleur du "
                                      "texte)",
                               name, layer.color));
        // size is at least 1 here, as 0 was handled just above, so size - 1 cannot wrap around.
        throw failure(vfmt(en(L) ? "{}: colour {} outside the palette (indices 0 to {}, or 0xFFFF for the text colour)"
                                : "{} : couleur {} hors de la palette (indices 0 à {}, ou 0xFFFF pour la couleur du "
                                  "texte)",
                           name, layer.color, size - 1));
    }
    font.glyphs[g].color_layers = std::move(layers);
    mark_changed(run);
    return 0;
}

// ---------------------------------------------------------------------------------
// Languages
// ---------------------------------------------------------------------------------

int language_coverage_body(lua_State* L) {
    const auto coverage = glyphdata::langues::language_coverage(run_of(L).working_font);
    lua_createtable(L, 0, static_cast<int>(coverage.size()));
    for (const auto& [language, missing] : coverage) {
        // The key is pushed before its array because lua_rawset expects the key under the value,
        // with the outer table at -3. It pops both.
        lua_pushlstring(L, language->key.data(), language->key.size());
        lua_createtable(L, static_cast<int>(missing.size()), 0);
        lua_Integer i = 0;
        for (const auto c : missing) {
            const std::string text = utf8_of(c);
            lua_pushlstring(L, text.data(), text.size());
            lua_rawseti(L, -2, ++i);
        }
        lua_rawset(L, -3);
    }
    return 1;
}

// Adds a language to the working font and returns how many entries add_language reported. The font
// is measured before and after to decide whether it changed.
int add_language_body(lua_State* L) {
    const std::string text = arg_text(L, 1);
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    const auto* language = glyphdata::langues::language(text);
    if (!language)
        throw failure(vfmt(en(L) ? "unknown language: \"{}\" (e.g. polish, pl, polonais)"
                                : "langue inconnue : « {} » (ex. polish, pl, polonais)",
                           text));
    // Counts code points over all glyphs, reading the font afresh at each call through the
    // captured reference.
    auto code_points = [&] {
        std::size_t n = 0;
        for (const auto& g : font.glyphs) n += g.unicodes.size();
        return n;
    };
    const std::size_t before = code_points();
    const std::size_t glyphs_before = font.glyphs.size();
    const auto added = glyphdata::langues::add_language(font, *language);
    // Three signs are tested because one alone can miss a change: a code point given to an
    // existing glyph raises the code point total, say from 210 to 211, while the glyph count stays
    // the same. If none shows, the font is not marked.
    if (!added.empty() || font.glyphs.size() != glyphs_before || code_points() != before) mark_changed(run);
    lua_pushinteger(L, static_cast<lua_Integer>(added.size()));
    return 1;
}

}  // namespace quillery::lua::detail
