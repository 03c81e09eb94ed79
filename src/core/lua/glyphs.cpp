// Script functions over glyphs and the font's records: the queries (glyph, layer, naming,
// feature code) and the edits of widths, outlines, the glyph set, names, code points,
// notes, marks, export flags, the naming record and the feature code.
#include <cmath>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/align/align.h"
#include "core/compile/compile.h"
#include "core/features/features.h"
#include "core/lang/lang.h"
#include "core/lua/internal.h"
#include "core/model/glyph.h"

namespace quillery::lua::detail {

namespace {

using lang::tr;

// Leaves one table on the stack. Optional values are left out instead of being given a
// placeholder, so a script tests glyph.unicode or glyph.mark against nil.
void glyph_table(lua_State* L, const model::Glyph& glyph) {
    lua_createtable(L, 0, 7);
    set_text(L, "name", glyph.name);
    // Only the first code point is shown. A glyph that holds several looks to the script as if it
    // had one, and set_unicode replaces the whole list.
    if (!glyph.unicodes.empty()) set_integer(L, "unicode", glyph.unicodes.front());
    set_text(L, "note", glyph.note);
    lua_pushboolean(L, glyph.export_);
    lua_setfield(L, -2, "export");
    if (glyph.mark) set_integer(L, "mark", *glyph.mark);
    lua_createtable(L, static_cast<int>(glyph.layers.size()), 0);
    lua_Integer i = 0;
    // Lists only the layer keys, which are the master ids that the layer function takes as its
    // second argument. The outlines are not copied here.
    for (const auto& [key, layer] : glyph.layers) {
        lua_pushlstring(L, key.data(), key.size());
        lua_rawseti(L, -2, ++i);
    }
    lua_setfield(L, -2, "layers");
    lua_pushboolean(L, !glyph.color_layers.empty());
    lua_setfield(L, -2, "color");
}

// Leaves a copy of the layer on the stack. Changing its contours does nothing to the font until
// the script passes them to set_contours.
void layer_table(lua_State* L, const model::Layer& layer) {
    lua_createtable(L, 0, 5);
    lua_pushnumber(L, layer.width);
    lua_setfield(L, -2, "width");
    contours_table(L, layer.contours);
    lua_setfield(L, -2, "contours");
    // Components count as content: a layer made only of components has an empty contours list and
    // yet reports empty = false.
    lua_pushboolean(L, layer.contours.empty() && layer.components.empty());
    lua_setfield(L, -2, "empty");
    lua_createtable(L, static_cast<int>(layer.anchors.size()), 0);
    lua_Integer i = 0;
    for (const auto& anchor : layer.anchors) {
        lua_createtable(L, 0, 3);
        set_text(L, "name", anchor.name);
        lua_pushnumber(L, anchor.x);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, anchor.y);
        lua_setfield(L, -2, "y");
        lua_rawseti(L, -2, ++i);
    }
    lua_setfield(L, -2, "anchors");
    // The field exists only when the layer has an ink record, so its absence is how a script
    // recognises an ordinary outline.
    if (layer.ink) {
        brush_table(L, *layer.ink);
        lua_setfield(L, -2, "ink");
    }
}

// True when the text is empty or only Unicode white space.
}  // namespace

void settle_alignments(Run& run) {
    // Brings aligned components up to date at most once while the flag holds. The flag takes the
    // resolver's own verdict, so if the font did not settle, the next call tries again instead of
    // trusting a partial result.
    if (run.aligned_settled) return;
    run.aligned_settled = align::resolve_font(run.working_font).settled;
}

// ---------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------

int glyph_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const model::Font& font = run_of(L).working_font;
    const auto index = font.glyph_index(name);
    if (!index) {
        // An unknown name gives nil and no error, so a script can use glyph(name) to test whether
        // a glyph exists. The editing functions look glyphs up through find_glyph instead.
        lua_pushnil(L);
        return 1;
    }
    glyph_table(L, font.glyphs[*index]);
    return 1;
}

// Returns nil both for an unknown glyph and for a glyph without a layer in that master; the script
// can't tell the two apart from this call.
int layer_body(lua_State* L) {
    // Each argument has its own storage string, declared before the views so that it outlives
    // them. Sharing one would let the second argument overwrite the first.
    std::string name_storage, master_storage;
    const std::string_view name = arg_view(L, 1, name_storage);
    const std::string_view master = arg_view(L, 2, master_storage);
    Run& run = run_of(L);
    // Must come before the glyph is looked up: resolving works on the whole font and can move
    // layer content, and the pointer taken below should refer to the settled state.
    settle_alignments(run);
    const model::Glyph* glyph = run.working_font.glyph(name);
    if (glyph) {
        if (const auto it = glyph->layers.find(master); it != glyph->layers.end()) {
            layer_table(L, it->second);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

int font_info_body(lua_State* L) {
    const model::Info& info = run_of(L).working_font.info;
    // The fields read back under the same keys that set_font_info accepts, except `upm`, which can
    // be read here but not set there.
    lua_createtable(L, 0, 13);
    set_text(L, "family", info.family);
    set_text(L, "designer", info.designer);
    set_text(L, "designer_url", info.designer_url);
    set_text(L, "manufacturer", info.manufacturer);
    set_text(L, "manufacturer_url", info.manufacturer_url);
    set_text(L, "copyright", info.copyright);
    set_text(L, "license", info.license);
    set_text(L, "license_url", info.license_url);
    set_text(L, "description", info.description);
    set_text(L, "vendor_id", info.vendor_id);
    set_integer(L, "version_major", info.version_major);
    set_integer(L, "version_minor", info.version_minor);
    set_integer(L, "upm", info.upm);
    return 1;
}

int features_body(lua_State* L) {
    // Takes the code from user_features and not from the raw `features` field that set_features
    // writes, because that field is passed through regenerate after each edit.
    const std::string code = features::user_features(run_of(L).working_font);
    lua_pushlstring(L, code.data(), code.size());
    return 1;
}

// ---------------------------------------------------------------------------------
// Edits
// ---------------------------------------------------------------------------------

int set_width_body(lua_State* L) {
    std::string name_storage, master_storage;
    const std::string_view name = arg_view(L, 1, name_storage);
    const std::string_view master = arg_view(L, 2, master_storage);
    const double width = arg_number(L, 3);
    // The label is written only for a width that is refused.
    if (!std::isfinite(width) || width < 0 || width > 65535) {
        const std::string label = vfmt(en(L) ? "advance width of {}" : "chasse de {}", name);
        // Infinities and NaN are reported here, so the two messages below deal only with finite
        // numbers. The limits themselves are allowed: 0 and 65535 pass, -1 and 65536 are refused.
        must(check_finite(label, width, en(L)));
        if (width < 0)
            throw failure(vfmt(en(L) ? "{}: {} is negative" : "{} : {} est négative", label, plain_number(width)));
        throw failure(vfmt(en(L) ? "{}: {} exceeds {} (TrueType limit)" : "{} : {} dépasse {} (limite TrueType)", label,
                           plain_number(width), 65535));
    }
    Run& run = run_of(L);
    // Both lookups come before any change, so a wrong glyph or master name is reported even when
    // the glyph has no layer to set.
    const std::size_t g = must(find_glyph(run.working_font, name, en(L)));
    must(find_master(run.working_font, master, en(L)));
    auto& layers = run.working_font.glyphs[g].layers;
    // A glyph without a layer there is left alone, on purpose: no layer is made for a width.
    const auto it = layers.find(master);
    if (it == layers.end()) return 0;
    it->second.width = width;
    mark_changed(run);
    return 0;
}

// Replaces all contours of the layer and leaves its width, anchors and components as they are. The
// table is read in full first, so a malformed contour leaves the old outline in place.
int set_contours_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    arg_table(L, 3);
    std::vector<model::Contour> contours = must(read_contours(L, 3));
    Run& run = run_of(L);
    const std::size_t g = must(find_glyph(run.working_font, name, en(L)));
    must(find_master(run.working_font, master, en(L)));
    // A layer made here starts empty, with width 0.
    run.working_font.glyphs[g].layers[master].contours = std::move(contours);
    mark_changed(run);
    return 0;
}

// Returns false when the name is taken and raises an error for an invalid name or code point. The
// name test comes before the owner test, so an existing glyph gives false whatever valid code
// point is passed.
int add_glyph_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    // The widest integer range is allowed here so that read_code_point is the one to judge the
    // value and word the error.
    const auto code = opt_integer(L, 2, std::numeric_limits<lua_Integer>::min(), std::numeric_limits<lua_Integer>::max());
    must(check_glyph_name(name, en(L)));
    const auto code_point = must(read_code_point(code, en(L)));
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    // The name is checked against the glyph list itself, never only against an index that an
    // earlier edit may have left behind.
    if (font.glyph_index(name)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    must(unicode_owner(font, code_point, name, en(L)));
    model::Glyph glyph = model::Glyph::make(name, code_point);
    // Every master gets a layer, empty and 500 wide, so that set_width, which makes no layers,
    // works on the new glyph right away.
    for (const auto& master : font.masters) glyph.layers[master.id].width = 500;
    font.add_glyph(std::move(glyph));
    // Names and code points are looked up through the index, so it is rebuilt before the script
    // can make another call.
    font.reindex();
    mark_changed(run);
    lua_pushboolean(L, 1);
    return 1;
}

// A missing glyph returns false and leaves the run unmarked, so a script may remove a name without
// testing for it first.
int remove_glyph_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    Run& run = run_of(L);
    if (!run.working_font.glyph_index(name)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    run.working_font.remove_glyphs({name});
    mark_changed(run);
    lua_pushboolean(L, 1);
    return 1;
}

int rename_glyph_body(lua_State* L) {
    const std::string old_name = arg_text(L, 1);
    const std::string new_name = arg_text(L, 2);
    must(check_glyph_name(new_name, en(L)));
    Run& run = run_of(L);
    // A missing old name raises an error, but a new name already in use returns false. Renaming a
    // glyph to its own name also gives false, since the name is then found in the list.
    must(find_glyph(run.working_font, old_name, en(L)));
    bool renamed = false;
    // Metric keys and rule substitutions keep the old name: the model's rename leaves them.
    if (!run.working_font.glyph_index(new_name)) renamed = run.working_font.rename_glyph(old_name, new_name);
    if (renamed) mark_changed(run);
    lua_pushboolean(L, renamed ? 1 : 0);
    return 1;
}

// Without a code point, or with nil, the glyph loses all it had. With one, that single value
// replaces the whole list, so a glyph with two code points ends up with one.
int set_unicode_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const auto code = opt_integer(L, 2, std::numeric_limits<lua_Integer>::min(), std::numeric_limits<lua_Integer>::max());
    const auto code_point = must(read_code_point(code, en(L)));
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    const std::size_t g = must(find_glyph(font, name, en(L)));
    // The owner is checked while the old values are still in place. An error here leaves the
    // glyph's code points intact, which it would not do after the clear.
    must(unicode_owner(font, code_point, name, en(L)));
    font.glyphs[g].unicodes.clear();
    if (code_point) font.glyphs[g].unicodes.push_back(*code_point);
    font.reindex();
    mark_changed(run);
    return 0;
}

int set_note_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    // Leaving the note out clears it: set_note("a") and set_note("a", "") have the same effect.
    std::string note = opt_text(L, 2).value_or(std::string());
    Run& run = run_of(L);
    const std::size_t g = must(find_glyph(run.working_font, name, en(L)));
    run.working_font.glyphs[g].note = std::move(note);
    mark_changed(run);
    return 0;
}

int set_mark_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    // The label is read before the glyph is looked up, so when both are wrong it is the label that
    // gets reported.
    const auto mark = must(read_label(L, 2));
    Run& run = run_of(L);
    const std::size_t g = must(find_glyph(run.working_font, name, en(L)));
    run.working_font.glyphs[g].mark = mark;
    mark_changed(run);
    return 0;
}

int set_export_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    // Only a real boolean is accepted. In Lua 0 and "false" both count as true, so converting them
    // would turn export on where the script probably meant off.
    if (lua_type(L, 2) != LUA_TBOOLEAN)
        throw failure(vfmt(en(L) ? "set_export: true or false expected, not {}" : "set_export : true ou false attendu, pas {}",
                           value_text_quoted(L, 2)));
    const bool flag = lua_toboolean(L, 2) != 0;
    Run& run = run_of(L);
    const std::size_t g = must(find_glyph(run.working_font, name, en(L)));
    run.working_font.glyphs[g].export_ = flag;
    mark_changed(run);
    return 0;
}

// Edits a copy of the record and stores it after the last check, so one bad field leaves all the
// others unchanged too. Fields that are not given keep their value.
int set_font_info_body(lua_State* L) {
    arg_table(L, 1);
    must(check_fields(L, 1,
                      {"family", "designer", "designer_url", "manufacturer", "manufacturer_url", "copyright", "license",
                       "license_url", "description", "vendor_id", "version_major", "version_minor"},
                      "set_font_info"));
    Run& run = run_of(L);
    model::Info info = run.working_font.info;
    const std::pair<const char*, std::string model::Info::*> texts[] = {
        {"family", &model::Info::family},
        {"designer", &model::Info::designer},
        {"designer_url", &model::Info::designer_url},
        {"manufacturer", &model::Info::manufacturer},
        {"manufacturer_url", &model::Info::manufacturer_url},
        {"copyright", &model::Info::copyright},
        {"license", &model::Info::license},
        {"license_url", &model::Info::license_url},
        {"description", &model::Info::description},
    };
    for (const auto& [key, field] : texts)
        if (auto text = text_field(L, 1, key)) info.*field = std::move(*text);
    // The family is checked after the merge, so the rule covers the stored value as well: a call
    // that sets only the designer fails if the font has a blank family.
    if (blank(info.family))
        throw failure(tr(en(L), "set_font_info : la famille ne peut pas être vide", "set_font_info: the family cannot be empty"));
    if (auto vendor = text_field(L, 1, "vendor_id")) {
        // The cast matters where char is signed: a byte such as 0xE9 would be negative there and
        // would pass the comparison.
        const bool ascii = std::all_of(vendor->begin(), vendor->end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (vendor->empty() || vendor->size() > 4 || !ascii)
            throw failure(tr(en(L), "set_font_info : vendor_id de 1 à 4 caractères ASCII",
                             "set_font_info: vendor_id must be 1 to 4 ASCII characters"));
        info.vendor_id = std::move(*vendor);
    }
    for (const auto& [key, field] : {std::pair{"version_major", &model::Info::version_major},
                                     std::pair{"version_minor", &model::Info::version_minor}}) {
        lua_getfield(L, 1, key);
        if (!lua_isnil(L, -1)) {
            int ok = 0;
            // lua_tointegerx also takes floats with a whole value and strings that read as such,
            // so 2, 2.0 and "2" all give 2. The check against 65535 is what makes the cast to 16
            // bits lossless.
            const lua_Integer v = lua_tointegerx(L, -1, &ok);
            if (!ok || v < 0 || v > 65535)
                throw ScriptError::conversion(kind_name(L, -1), ok || lua_isnumber(L, -1) ? "integer in range" : "i64");
            info.*field = static_cast<std::uint16_t>(v);
        }
        // Pops the value whether or not the field was there, so the stack is level again for the
        // second key.
        lua_pop(L, 1);
    }
    run.working_font.info = std::move(info);
    mark_changed(run);
    return 0;
}

int set_features_body(lua_State* L) {
    std::string code = arg_text(L, 1);
    // The code is parsed before anything is stored, so a syntax error leaves the previous features
    // in force.
    if (auto fault = features::syntax_error(code))
        throw failure(vfmt(en(L) ? "features: {}" : "features : {}", compile::feature_syntax_text(en(L), *fault)));
    Run& run = run_of(L);
    run.working_font.features = std::move(code);
    // Runs after the new code is stored because it works from the font itself; calling it earlier
    // would rebuild from the old text.
    features::regenerate(run.working_font);
    mark_changed(run);
    return 0;
}

}  // namespace quillery::lua::detail
