// Script functions over the records a layer holds besides its outline: anchors, components,
// guides (of layers and of masters), placed notes, and the seam records.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/align/align.h"
#include "core/lang/lang.h"
#include "core/lua/internal.h"
#include "core/model/glyph.h"
#include "core/seam/seam.h"

namespace quillery::lua::detail {

namespace {

// The layer under `key` of the named glyph, or none; no lookup error.
const model::Layer* find_layer(const model::Font& font, std::string_view name, std::string_view key) {
    // The anchor and component readers look layers up here, so an unknown glyph or master gives
    // their script an empty table. The guide, note and seam readers go through looked_up_layer and
    // fail on the same names.
    const model::Glyph* glyph = font.glyph(name);
    if (!glyph) return nullptr;
    const auto it = glyph->layers.find(key);
    return it == glyph->layers.end() ? nullptr : &it->second;
}

// The glyph and master lookups of the shared frame, then the layer if the glyph has one.
const model::Layer* looked_up_layer(const model::Font& font, std::string_view name, std::string_view key, bool english) {
    const std::size_t g = must(find_glyph(font, name, english));
    must(find_master(font, key, english));
    // A null result past this point means one thing: glyph and master both exist, but the glyph
    // has no layer for that master. Callers show it as an empty list.
    const auto& layers = font.glyphs[g].layers;
    const auto it = layers.find(key);
    return it == layers.end() ? nullptr : &it->second;
}

// The glyph's layer under `key` for changing, made when missing.
model::Layer& layer_for_change(model::Font& font, std::string_view name, std::string_view key, bool english) {
    const std::size_t g = must(find_glyph(font, name, english));
    // Both lookups come before the map is touched, so a mistyped master id ends the call instead
    // of adding a layer under a key that no master has.
    must(find_master(font, key, english));
    auto& layers = font.glyphs[g].layers;
    auto it = layers.find(key);
    // The key is copied into a std::string just when a layer has to be made. The reference
    // returned points into the working font, so a write through it changes the font directly.
    if (it == layers.end()) it = layers.emplace(std::string(key), model::Layer{}).first;
    return it->second;
}

// Takes one code point as U8_NEXT gives it: a negative value marks an ill-formed sequence and is
// refused first. White space follows the Unicode property, so U+00A0 is refused like a plain
// space; the two ranges add the C0 controls, DEL and the C1 controls.
bool forbidden_in_anchor_name(UChar32 c) {
    return c < 0 || u_isUWhiteSpace(c) || c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// The switch has no default, so a compiler can warn when a new kind is left out. The return after
// it serves a value that matches no enumerator.
const char* kind_word(seam::SeamKind kind) {
    switch (kind) {
    case seam::SeamKind::Bridge: return "bridge";
    case seam::SeamKind::Tangent: return "tangent";
    case seam::SeamKind::Spiro: return "spiro";
    }
    return "bridge";
}

// The word a script reads in the `continuity` field of seams_body. As in kind_word, the last
// return covers a value outside the enumerators.
const char* continuity_word(seam::Continuity continuity) {
    switch (continuity) {
    case seam::Continuity::Angle: return "angle";
    case seam::Continuity::Tangent: return "tangent";
    case seam::Continuity::Curvature: return "curvature";
    }
    return "curvature";
}

}  // namespace

// ---------------------------------------------------------------------------------
// Anchors
// ---------------------------------------------------------------------------------

int anchors_body(lua_State* L) {
    // Builds a table keyed by anchor name, each value being a table with x and y. A missing glyph
    // or layer gives an empty table.
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    const model::Layer* layer = find_layer(run_of(L).working_font, name, master);
    lua_createtable(L, 0, layer ? static_cast<int>(layer->anchors.size()) : 0);
    if (!layer) return 1;
    // Set in list order: of two anchors of one name, the later one stays.
    for (const auto& anchor : layer->anchors) {
        lua_createtable(L, 0, 2);
        set_number(L, "x", anchor.x);
        set_number(L, "y", anchor.y);
        // The name lands above the table of coordinates, but lua_rawset wants the key below the
        // value. lua_insert swaps the two, leaving result, name, coordinates, so that index -3 is
        // the result table.
        lua_pushlstring(L, anchor.name.data(), anchor.name.size());
        lua_insert(L, -2);
        lua_rawset(L, -3);
    }
    return 1;
}

// Moves the anchor of that name or adds it. Name and coordinates are checked before
// layer_for_change, which may create a layer, so a refused call leaves the glyph as it was.
int set_anchor_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    const std::string anchor = arg_text(L, 3);
    const double x = arg_number(L, 4);
    const double y = arg_number(L, 5);
    if (anchor.empty())
        throw failure(vfmt(en(L) ? "anchor of {}: empty name (a name such as top, bottom, _top is required)"
                                : "ancre de {} : nom vide (un nom comme top, bottom, _top est obligatoire)",
                           name));
    // U8_NEXT advances `i` by the length of each sequence, hence the loop header without an
    // increment: for "é" it goes from 0 to 2 in one step.
    for (std::int32_t i = 0, n = static_cast<std::int32_t>(anchor.size()); i < n;) {
        UChar32 c = 0;
        U8_NEXT(anchor.data(), i, n, c);
        if (forbidden_in_anchor_name(c))
            throw failure(vfmt(en(L) ? "anchor of {}: invalid name \"{}\" (not empty, no spaces)"
                                    : "ancre de {} : nom « {} » invalide (non vide, sans espace)",
                               name, anchor));
    }
    const std::string label = vfmt(en(L) ? "anchor {} of {}" : "ancre {} de {}", anchor, name);
    must(finite_number(label + ", x", x, en(L)));
    must(finite_number(label + ", y", y, en(L)));
    Run& run = run_of(L);
    model::Layer& layer = layer_for_change(run.working_font, name, master, en(L));
    // The first anchor with this name is updated in place and keeps its rank in the list. Without
    // one, a new anchor goes to the end, so calling twice with the same name adds one anchor, not
    // two.
    auto it = std::find_if(layer.anchors.begin(), layer.anchors.end(),
                           [&](const model::Anchor& a) { return a.name == anchor; });
    if (it != layer.anchors.end()) {
        it->x = x;
        it->y = y;
    } else {
        layer.anchors.push_back(model::Anchor{anchor, x, y});
    }
    mark_changed(run);
    return 0;
}

// ---------------------------------------------------------------------------------
// Components
// ---------------------------------------------------------------------------------

int components_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    Run& run = run_of(L);
    // Settled before the layer is looked up, so that the dx and dy handed out are those after the
    // settling and the pointer is taken once the font has stopped changing.
    settle_alignments(run);
    const model::Layer* layer = find_layer(run.working_font, name, master);
    lua_createtable(L, layer ? static_cast<int>(layer->components.size()) : 0, 0);
    if (!layer) return 1;
    lua_Integer i = 0;
    for (const auto& c : layer->components) {
        const auto& t = c.xform;
        lua_createtable(L, 0, 5);
        set_text(L, "base", c.base);
        set_number(L, "dx", t.e);
        set_number(L, "dy", t.f);
        lua_pushboolean(L, c.aligned);
        lua_setfield(L, -2, "aligned");
        // `xform` appears when the first four values differ from the identity, compared exactly. A
        // component moved by 500 gives dx = 500 and no xform; one mirrored by {-1, 0, 0, 1, 500,
        // 0} gives dx = 500 and the six values as well.
        if (!(t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1)) {
            lua_createtable(L, 6, 0);
            const double values[] = {t.a, t.b, t.c, t.d, t.e, t.f};
            for (int k = 0; k < 6; ++k) {
                lua_pushnumber(L, values[k]);
                lua_rawseti(L, -2, k + 1);
            }
            lua_setfield(L, -2, "xform");
        }
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

// Replaces the whole component list of a layer. Entries are read into `list` and checked one by
// one, then together for cycles, and the font is written last: an error at entry 3 leaves the old
// components in place. An empty table clears them.
int set_components_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    arg_table(L, 3);
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    const std::size_t g = must(find_glyph(font, name, en(L)));
    must(find_master(font, master, en(L)));

    std::vector<model::Component> list;
    // The list ends at its first nil, so {a, nil, b} is read as one component. lua_rawgeti also
    // passes by any __index metamethod.
    for (lua_Integer i = 1;; ++i) {
        const int type = lua_rawgeti(L, 3, i);
        if (type == LUA_TNIL) {
            lua_pop(L, 1);
            break;
        }
        if (type != LUA_TTABLE) throw ScriptError::conversion(kind_name(L, -1), "Table");
        // An absolute index, because the field reads below push values and would make -1 point
        // elsewhere.
        const int t = lua_gettop(L);
        const std::string label = vfmt(en(L) ? "component {} of {}" : "composant {} de {}", i, name);
        must(check_fields(L, t, {"base", "dx", "dy", "xform", "aligned"}, label));
        lua_getfield(L, t, "base");
        const auto base = lua_isnil(L, -1) ? std::nullopt : lua_text(L, -1);
        lua_pop(L, 1);
        if (!base) throw failure(vfmt(en(L) ? "{}: field base missing" : "{} : champ base manquant", label));
        if (!font.glyph_index(*base))
            throw failure(vfmt(en(L) ? "{}: unknown glyph \"{}\"" : "{} : glyphe « {} » inconnu", label, *base));
        // Direct self-reference is caught here, where the message can name the entry. Longer loops
        // need the full list of bases and are looked for after the loop.
        if (*base == name)
            throw failure(vfmt(en(L) ? "{}: a glyph cannot contain itself" : "{} : un glyphe ne peut pas se contenir",
                               label));
        model::Affine xform;
        lua_getfield(L, t, "xform");
        if (!lua_isnil(L, -1)) {
            // One error for both ways the list can be malformed: a wrong type or length, and an
            // entry that isn't a number. The doubled braces in the text are the formatter's escape
            // for single ones.
            const ScriptError bad_list = failure(vfmt(
                en(L) ? "{}, xform: list of six numbers expected {{xx, xy, yx, yy, dx, dy}}, e.g. {{-1, 0, 0, 1, 500, 0}}"
                     : "{}, xform : liste de six nombres attendue {{xx, xy, yx, yy, dx, dy}}, ex. {{-1, 0, 0, 1, 500, 0}}",
                label));
            if (!lua_istable(L, -1) || lua_rawlen(L, -1) != 6) throw bad_list;
            double values[6] = {};
            const std::string xform_label = label + ", xform";
            for (int k = 0; k < 6; ++k) {
                // The type itself is tested, so the string "1" is refused even though lua_tonumber
                // would convert it.
                if (lua_rawgeti(L, -1, k + 1) != LUA_TNUMBER) throw bad_list;
                const double v = lua_tonumber(L, -1);
                lua_pop(L, 1);
                // The first four values, which scale, turn or slant, go through a range check with
                // the bounds -100 and 100. The last two are shifts in font units and just have to
                // be finite.
                values[k] = k < 4 ? must(check_range(xform_label, v, -100, 100, en(L))) : must(finite_number(xform_label, v, en(L)));
            }
            xform = model::Affine{values[0], values[1], values[2], values[3], values[4], values[5]};
        }
        lua_pop(L, 1);
        // Read after xform, so a separate dx or dy wins over the shift inside it: xform {-1, 0, 0,
        // 1, 500, 0} with dx = 20 gives a shift of 20, 0.
        if (auto dx = number_field(L, t, "dx")) xform.e = must(finite_number(label + ", dx", *dx, en(L)));
        if (auto dy = number_field(L, t, "dy")) xform.f = must(finite_number(label + ", dy", *dy, en(L)));
        // A component is aligned unless the script says `aligned = false`, even when it also gives
        // dx or dy.
        const bool aligned = bool_field(L, t, "aligned").value_or(true);
        list.push_back(model::Component{*base, xform, aligned});
        lua_pop(L, 1);
    }
    std::vector<std::string> bases;
    bases.reserve(list.size());
    for (const auto& c : list) bases.push_back(c.base);
    // The check takes the new bases, not the ones still stored in the font, because the list
    // hasn't been written yet. The chain that comes back is joined with arrows for the message.
    if (auto chain = font.component_cycle_with(name, bases)) {
        std::string text;
        for (std::size_t k = 0; k < chain->size(); ++k) text += (k ? " \u2192 " : "") + (*chain)[k];
        throw failure(vfmt(en(L) ? "components of {}: cycle {} (a glyph cannot contain itself, even indirectly)"
                                : "composants de {} : cycle {} (un glyphe ne peut pas se contenir, même de proche en proche)",
                           name, text));
    }
    // operator[] makes the layer when the glyph has none for this master. `g` is still the right
    // index, since nothing above adds or removes a glyph.
    font.glyphs[g].layers[master].components = std::move(list);
    mark_changed(run);
    // The new list may hold aligned components, that being the default, so alignments are settled
    // before the call returns.
    settle_alignments(run);
    return 0;
}

// Switches alignment on or off for one name, a list of names, or, with nil or no first argument,
// the glyphs that have a component in at least one layer. Returns the count that
// align::set_aligned reports.
int align_components_body(lua_State* L) {
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    std::vector<std::string> names;
    switch (lua_type(L, 1)) {
    case LUA_TNONE:
    case LUA_TNIL:
        for (const auto& glyph : font.glyphs)
            if (std::any_of(glyph.layers.begin(), glyph.layers.end(),
                            [](const auto& entry) { return !entry.second.components.empty(); }))
                names.push_back(glyph.name);
        break;
    case LUA_TSTRING: names.push_back(arg_text(L, 1)); break;
    case LUA_TTABLE:
        for (lua_Integer i = 1;; ++i) {
            // lua_geti respects __index, unlike the raw reads of the setters in this part, so a
            // proxy table works as a list of names.
            if (lua_geti(L, 1, i) == LUA_TNIL) {
                lua_pop(L, 1);
                break;
            }
            auto text = lua_text(L, -1);
            if (!text) throw ScriptError::conversion(kind_name(L, -1), "String");
            names.push_back(std::move(*text));
            lua_pop(L, 1);
        }
        break;
    default: {
        // A number is refused rather than read as a glyph name. Integer and float are told apart
        // for the message, and light userdata is named by hand because lua_typename says
        // "userdata" for both kinds.
        const std::string kind = lua_type(L, 1) == LUA_TNUMBER ? (lua_isinteger(L, 1) ? "integer" : "number")
                                 : lua_type(L, 1) == LUA_TLIGHTUSERDATA ? "lightuserdata"
                                                                        : lua_typename(L, lua_type(L, 1));
        throw failure(vfmt(en(L) ? "align_components: list of names expected, not {}"
                                : "align_components : liste de noms attendue, pas {}",
                           kind));
    }
    }
    // Left out or nil means on. Otherwise Lua's own truth rule holds: false switches off, while 0
    // counts as true.
    const bool on = lua_isnoneornil(L, 2) || lua_toboolean(L, 2) != 0;
    // The names are looked up in a pass of their own, so one unknown name stops the call before a
    // single component has changed.
    for (const auto& n : names) must(find_glyph(font, n, en(L)));
    const std::size_t count = align::set_aligned(font, names, on);
    // Cleared whatever the count, so that the next settle_alignments has work to do; the run
    // counts as changed just when the count is above zero.
    run.aligned_settled = false;
    if (count > 0) mark_changed(run);
    lua_pushinteger(L, static_cast<lua_Integer>(count));
    return 1;
}

// ---------------------------------------------------------------------------------
// Guides
// ---------------------------------------------------------------------------------

int guides_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    const model::Layer* layer = looked_up_layer(run_of(L).working_font, name, master, en(L));
    // A glyph without a layer for this master gives an empty table, the same result as a layer
    // without guides.
    guide_table(L, layer ? layer->guides : std::vector<model::Guide>{});
    return 1;
}

int set_guides_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    arg_table(L, 3);
    // The list is read in full before the glyph and master are looked up. A call with both a bad
    // guide and an unknown glyph therefore reports the guide, and a bad guide never leads to a new
    // layer.
    auto list = must(read_guides(L, 3, vfmt(en(L) ? "guides of {}" : "repères de {}", name)));
    Run& run = run_of(L);
    layer_for_change(run.working_font, name, master, en(L)).guides = std::move(list);
    mark_changed(run);
    return 0;
}

namespace {

// Gives a reference, never null, so the two functions below can reach `guides` directly; an
// unknown id ends the call here.
model::Master& master_by_id(model::Font& font, std::string_view id, bool english) {
    if (model::Master* m = font.master_mut(id)) return *m;
    throw failure(vfmt(english ? "unknown master \"{}\"" : "master « {} » inconnu", id));
}

}  // namespace

int master_guides_body(lua_State* L) {
    const std::string master = arg_text(L, 1);
    guide_table(L, master_by_id(run_of(L).working_font, master, en(L)).guides);
    return 1;
}

int set_master_guides_body(lua_State* L) {
    const std::string master = arg_text(L, 1);
    arg_table(L, 2);
    auto list = must(read_guides(L, 2, vfmt(en(L) ? "guides of master {}" : "repères du master {}", master)));
    Run& run = run_of(L);
    // The list replaces the master's guides as a whole; an empty table removes them. It has been
    // read completely by now, so a faulty entry leaves the old guides standing.
    master_by_id(run.working_font, master, en(L)).guides = std::move(list);
    mark_changed(run);
    return 0;
}

// ---------------------------------------------------------------------------------
// Placed notes
// ---------------------------------------------------------------------------------

int notes_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    const model::Layer* layer = looked_up_layer(run_of(L).working_font, name, master, en(L));
    // A missing layer counts as zero notes, which also keeps the loop from following the null
    // pointer.
    const auto count = layer ? layer->notes.size() : 0;
    lua_createtable(L, static_cast<int>(count), 0);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& note = layer->notes[i];
        lua_createtable(L, 0, 3);
        set_number(L, "x", note.x);
        set_number(L, "y", note.y);
        set_text(L, "text", note.text);
        lua_rawseti(L, -2, static_cast<lua_Integer>(i) + 1);
    }
    return 1;
}

// Replaces the notes of a layer in one go, after reading and checking each entry up to the first
// nil. Unlike set_components_body, it looks up glyph and master at the end.
int set_notes_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    arg_table(L, 3);
    std::vector<model::Note> list;
    for (lua_Integer i = 1;; ++i) {
        const int type = lua_rawgeti(L, 3, i);
        if (type == LUA_TNIL) {
            lua_pop(L, 1);
            break;
        }
        const std::string label = vfmt(en(L) ? "notes of {}, note #{}" : "notes de {}, note n° {}", name, i);
        if (type != LUA_TTABLE)
            throw failure(vfmt(en(L) ? "{}: not a table {{x=, y=, text=}}" : "{} : pas une table {{x=, y=, text=}}", label));
        const int t = lua_gettop(L);
        must(check_fields(L, t, {"x", "y", "text"}, label));
        // The text is required, while x and y fall back to 0 below: {text = "a"} is a valid note
        // at the origin.
        auto text = text_field(L, t, "text");
        if (!text) throw failure(vfmt(en(L) ? "{}: field text missing" : "{} : champ text manquant", label));
        model::Note note;
        note.text = std::move(*text);
        note.x = must(finite_number(label + ", x", number_field(L, t, "x").value_or(0), en(L)));
        note.y = must(finite_number(label + ", y", number_field(L, t, "y").value_or(0), en(L)));
        list.push_back(std::move(note));
        lua_pop(L, 1);
    }
    Run& run = run_of(L);
    layer_for_change(run.working_font, name, master, en(L)).notes = std::move(list);
    mark_changed(run);
    return 0;
}

// ---------------------------------------------------------------------------------
// Seam records
// ---------------------------------------------------------------------------------

int seams_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    const model::Layer* layer = looked_up_layer(run_of(L).working_font, name, master, en(L));
    const auto count = layer ? layer->seams.size() : 0;
    lua_createtable(L, static_cast<int>(count), 0);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& seam = layer->seams[i];
        // Room for nine fields, of which six are set for each seam. `contour` and `node` are left
        // out when no node carries the seam's id, and `target` when the seam has none.
        lua_createtable(L, 0, 9);
        lua_pushinteger(L, seam.id);
        lua_setfield(L, -2, "id");
        set_text(L, "kind", kind_word(seam.kind));
        set_text(L, "continuity", continuity_word(seam.params.continuity));
        set_number(L, "tension", seam.params.tension);
        set_number(L, "ease", seam.params.ease);
        lua_pushboolean(L, seam.params.live);
        lua_setfield(L, -2, "live");
        // The first node marked with the seam, contours and nodes in order.
        bool found = false;
        for (std::size_t c = 0; c < layer->contours.size() && !found; ++c) {
            const auto& nodes = layer->contours[c].nodes;
            for (std::size_t n = 0; n < nodes.size(); ++n) {
                if (nodes[n].seam != seam.id) continue;
                // Positions go out counted from 1, the way arg_position takes them in: contour 0,
                // node 2 is shown as 1 and 3, and a script can pass those numbers straight back to
                // a sewing call.
                lua_pushinteger(L, static_cast<lua_Integer>(c) + 1);
                lua_setfield(L, -2, "contour");
                lua_pushinteger(L, static_cast<lua_Integer>(n) + 1);
                lua_setfield(L, -2, "node");
                found = true;
                break;
            }
        }
        if (seam.target) {
            lua_pushinteger(L, static_cast<lua_Integer>(*seam.target) + 1);
            lua_setfield(L, -2, "target");
        }
        lua_rawseti(L, -2, static_cast<lua_Integer>(i) + 1);
    }
    return 1;
}

// ---------------------------------------------------------------------------------
// Sewing seams

namespace {

// The seam options of a sewing call, read after its other arguments: none when the script
// gave none at `position`.
seam::Params seam_options(lua_State* L, int position) {
    // Position 0 tells read_seam_params that there are no options. An explicit nil still counts as
    // an argument, so it is passed on under its real position.
    return must(read_seam_params(L, lua_gettop(L) >= position ? position : 0));
}

// The glyph and master lookups, then the glyph's next seam id (over all its layers), then the
// layer under `key` if the glyph has one: the order in which a sewing call fails.
struct SewTarget {
    // Null when the glyph has no layer for the master. The id is filled in even then, so each
    // caller has to test the layer before sewing.
    model::Layer* layer = nullptr;
    std::uint32_t id = 0;
};

SewTarget sew_target(model::Font& font, std::string_view name, std::string_view key, bool english) {
    const std::size_t g = must(find_glyph(font, name, english));
    must(find_master(font, key, english));
    model::Glyph& glyph = font.glyphs[g];
    // Asked of the whole glyph, so it comes before the layer lookup: a glyph with no id left to
    // give fails even when the layer is missing too.
    const auto id = seam::next_id(glyph);
    if (!id) throw failure(id.error().message(english));
    const auto it = glyph.layers.find(key);
    return {it == glyph.layers.end() ? nullptr : &it->second, *id};
}

// A sewing call that succeeded: the run changed; its result is the seam id.
int sewn(lua_State* L, Run& run, std::uint32_t id) {
    mark_changed(run);
    lua_pushinteger(L, static_cast<lua_Integer>(id));
    return 1;
}

}  // namespace

int sew_tangent_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    // Positions come in counted from 1 and are turned into indexes here, before the font is
    // touched.
    const std::size_t contour = arg_position(L, 3);
    const std::size_t node = arg_position(L, 4);
    const std::size_t target = arg_position(L, 5);
    const seam::Params params = seam_options(L, 6);
    Run& run = run_of(L);
    const SewTarget at = sew_target(run.working_font, name, master, en(L));
    // A missing layer isn't an error for a script: the call returns nil and the run isn't marked
    // as changed. The comma expression pushes the nil and then gives 1, the number of results.
    if (!at.layer) return lua_pushnil(L), 1;
    const auto done = seam::sew_tangent(*at.layer, contour, node, target, at.id, params);
    if (!done) throw failure(done.error().message(en(L)));
    return sewn(L, run, at.id);
}

int sew_bridge_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    const std::size_t contour1 = arg_position(L, 3);
    const std::size_t node1 = arg_position(L, 4);
    const std::size_t contour2 = arg_position(L, 5);
    const std::size_t node2 = arg_position(L, 6);
    const seam::Params params = seam_options(L, 7);
    Run& run = run_of(L);
    const SewTarget at = sew_target(run.working_font, name, master, en(L));
    if (!at.layer) return lua_pushnil(L), 1;
    // The seam gets the id worked out by sew_target. On failure the message is raised before sewn,
    // so mark_changed isn't reached.
    const auto done = seam::sew_bridge_parts(*at.layer, contour1, node1, contour2, node2, at.id, params, std::nullopt);
    if (!done) throw failure(done.error().message(en(L)));
    return sewn(L, run, at.id);
}

int sew_edge_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    const std::size_t contour1 = arg_position(L, 3);
    const std::size_t contour2 = arg_position(L, 4);
    // An absent or nil radius means 30. The options in the next argument are read before the
    // radius is checked, so when both are wrong the options are reported.
    const double radius = opt_number(L, 5).value_or(30.0);
    const seam::Params params = seam_options(L, 6);
    must(check_range("radius", radius, 0, 10000, en(L)));
    Run& run = run_of(L);
    const SewTarget at = sew_target(run.working_font, name, master, en(L));
    if (!at.layer) return lua_pushnil(L), 1;
    const auto ids = seam::sew_edge(*at.layer, contour1, contour2, at.id, params, radius);
    if (!ids) throw failure(ids.error().message(en(L)));
    // An edge can give several seams, so sewn, which returns a single id, doesn't fit: the run is
    // marked here and the ids go back as a list.
    mark_changed(run);
    lua_createtable(L, static_cast<int>(ids->size()), 0);
    for (std::size_t i = 0; i < ids->size(); ++i) {
        lua_pushinteger(L, static_cast<lua_Integer>((*ids)[i]));
        lua_rawseti(L, -2, static_cast<lua_Integer>(i) + 1);
    }
    return 1;
}

int make_spiro_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    const std::size_t contour = arg_position(L, 3);
    Run& run = run_of(L);
    const SewTarget at = sew_target(run.working_font, name, master, en(L));
    // Two cases give nil rather than an error: no layer, or a contour that make_spiro turns down.
    // The null test has to come first because the layer is dereferenced right after.
    if (!at.layer || !seam::make_spiro(*at.layer, contour, at.id)) return lua_pushnil(L), 1;
    return sewn(L, run, at.id);
}

int unsew_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    // The upper bound is 2^32 - 1, the largest value of the id's type, so the cast loses nothing.
    const auto id = static_cast<std::uint32_t>(arg_integer(L, 3, 0, 4294967295LL));
    Run& run = run_of(L);
    const std::size_t g = must(find_glyph(run.working_font, name, en(L)));
    must(find_master(run.working_font, master, en(L)));
    auto& layers = run.working_font.glyphs[g].layers;
    const auto it = layers.find(master);
    // A missing layer or an id that unsew doesn't remove gives false, not an error. Glyph and
    // master still have to exist.
    const bool removed = it != layers.end() && seam::unsew(it->second, id);
    if (removed) mark_changed(run);
    lua_pushboolean(L, removed ? 1 : 0);
    return 1;
}

}  // namespace quillery::lua::detail
