// Model records copied into fresh Lua tables. Model numbers stay floats even when integral;
// counts and identifiers are integers.
#include "core/lua/internal.h"
#include "core/model/layer.h"

namespace quillery::lua {

namespace {

void set_number(lua_State* L, const char* key, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

void set_text(lua_State* L, const char* key, std::string_view value) {
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key);
}

void set_bool(lua_State* L, const char* key, bool value) {
    lua_pushboolean(L, value);
    lua_setfield(L, -2, key);
}

// The field names and kind words of contour and node tables, pushed once per
// `contours_table` call and then reused from the stack: a raw set with a key already on the
// stack spares the lookup of a C string for every field of every node. The texts are made
// once per state and kept in a list in the registry, from which each call copies them.
enum Key : int { X, Y, KIND, SMOOTH, STAR, W, CAP, SEAM, A, CLOSED, NODES, MOVE, LINE, CURVE, OFF, KEY_COUNT };
constexpr std::string_view key_texts[KEY_COUNT] = {"x",  "y",      "kind",  "smooth", "star",  "w",     "cap", "seam",
                                                   "a",  "closed", "nodes", "move",   "line",  "curve", "off"};

class Keys {
public:
    // Pushes the list of keys and the keys above the top of the stack, making room for them
    // and for the tables built over them.
    explicit Keys(lua_State* L) : L_(L) {
        if (!lua_checkstack(L, KEY_COUNT + 9)) detail::raise(L, ScriptError::memory());
        base_ = lua_gettop(L) + 1;
        if (lua_rawgetp(L, LUA_REGISTRYINDEX, key_texts) != LUA_TTABLE) {
            lua_pop(L, 1);
            lua_createtable(L, KEY_COUNT, 0);
            for (int k = 0; k < KEY_COUNT; ++k) {
                lua_pushlstring(L, key_texts[k].data(), key_texts[k].size());
                lua_rawseti(L, -2, k + 1);
            }
            lua_pushvalue(L, -1);
            lua_rawsetp(L, LUA_REGISTRYINDEX, key_texts);
        }
        for (int k = 0; k < KEY_COUNT; ++k) lua_rawgeti(L, base_, k + 1);
        ++base_;
    }
    // Sets field `key` of the table under the value at the top of the stack.
    void set(Key key) const {
        lua_pushvalue(L_, base_ + key);
        lua_insert(L_, -2);
        lua_rawset(L_, -3);
    }
    void number(Key key, double value) const {
        lua_pushvalue(L_, base_ + key);
        lua_pushnumber(L_, value);
        lua_rawset(L_, -3);
    }
    void boolean(Key key, bool value) const {
        lua_pushvalue(L_, base_ + key);
        lua_pushboolean(L_, value);
        lua_rawset(L_, -3);
    }
    void word(Key key, Key value) const {
        lua_pushvalue(L_, base_ + key);
        lua_pushvalue(L_, base_ + value);
        lua_rawset(L_, -3);
    }
    // Moves the value at the top of the stack down to where the keys start and drops them.
    void finish() const {
        lua_replace(L_, base_ - 1);
        lua_settop(L_, base_ - 1);
    }

private:
    lua_State* L_;
    int base_ = 0;
};

Key kind_word(model::NodeKind kind) {
    switch (kind) {
    case model::NodeKind::Move: return MOVE;
    case model::NodeKind::Line: return LINE;
    case model::NodeKind::Curve: return CURVE;
    case model::NodeKind::Off: return OFF;
    }
    return LINE;
}

void node_table(lua_State* L, const Keys& keys, const model::Node& node) {
    lua_createtable(L, 0, 5);
    keys.number(X, node.x);
    keys.number(Y, node.y);
    keys.word(KIND, kind_word(node.kind));
    keys.boolean(SMOOTH, node.smooth);
    keys.boolean(STAR, node.star);
    if (node.w) keys.number(W, *node.w);
    if (node.cap) keys.number(CAP, *node.cap);
    if (node.seam) {
        lua_pushinteger(L, *node.seam);
        keys.set(SEAM);
    }
    if (node.a) keys.number(A, *node.a);
}

}  // namespace

void point_table(lua_State* L, double x, double y) {
    lua_createtable(L, 0, 2);
    set_number(L, "x", x);
    set_number(L, "y", y);
}

void location_table(lua_State* L, const model::Location& location) {
    lua_createtable(L, 0, static_cast<int>(location.size()));
    for (const auto& [tag, value] : location) {
        lua_pushlstring(L, tag.data(), tag.size());
        lua_pushnumber(L, value);
        lua_rawset(L, -3);
    }
}

void master_table(lua_State* L, const model::Master& master) {
    lua_createtable(L, 0, 9);
    set_text(L, "id", master.id);
    set_text(L, "name", master.name);
    set_number(L, "ascender", master.ascender);
    set_number(L, "descender", master.descender);
    set_number(L, "x_height", master.x_height);
    set_number(L, "cap_height", master.cap_height);
    set_number(L, "line_gap", master.line_gap);
    set_number(L, "italic_angle", master.italic_angle);
    location_table(L, master.location);
    lua_setfield(L, -2, "location");
}

void brush_table(lua_State* L, const brush::Brush& brush) {
    lua_createtable(L, 0, 11);
    set_text(L, "name", brush.name);
    set_text(L, "nib", brush.nib == brush::Nib::Broad ? "broad" : "round");
    set_number(L, "min", brush.min);
    set_number(L, "max", brush.max);
    set_number(L, "gamma", brush.gamma);
    set_number(L, "taper", brush.taper);
    set_number(L, "angle", brush.angle);
    set_number(L, "edge", brush.edge);
    set_number(L, "smoothing", brush.smoothing);
    set_number(L, "melt", brush.melt);
    set_bool(L, "soft_pressure", brush.soft_pressure);
}

void guide_table(lua_State* L, const std::vector<model::Guide>& guides) {
    lua_createtable(L, static_cast<int>(guides.size()), 0);
    lua_Integer i = 0;
    for (const auto& guide : guides) {
        lua_createtable(L, 0, 4);
        set_number(L, "x", guide.x);
        set_number(L, "y", guide.y);
        set_number(L, "angle", guide.angle);
        set_bool(L, "locked", guide.locked);
        lua_rawseti(L, -2, ++i);
    }
}

void contours_table(lua_State* L, const std::vector<model::Contour>& contours) {
    const Keys keys(L);
    lua_createtable(L, static_cast<int>(contours.size()), 0);
    lua_Integer i = 0;
    for (const auto& contour : contours) {
        lua_createtable(L, 0, 3);
        keys.boolean(CLOSED, contour.closed);
        lua_createtable(L, static_cast<int>(contour.nodes.size()), 0);
        lua_Integer j = 0;
        for (const auto& node : contour.nodes) {
            node_table(L, keys, node);
            lua_rawseti(L, -2, ++j);
        }
        keys.set(NODES);
        if (contour.ink) {
            brush_table(L, *contour.ink);
            lua_setfield(L, -2, "ink");
        }
        lua_rawseti(L, -2, ++i);
    }
    keys.finish();
}

void zones_table(lua_State* L, const redraw::ZoneMeasure& zone) {
    lua_createtable(L, 0, 5);
    set_number(L, "flat", zone.flat);
    set_number(L, "round", zone.round);
    set_number(L, "overshoot", zone.round - zone.flat);
    lua_pushinteger(L, zone.n_flat);
    lua_setfield(L, -2, "n_flat");
    lua_pushinteger(L, zone.n_round);
    lua_setfield(L, -2, "n_round");
}

}  // namespace quillery::lua
