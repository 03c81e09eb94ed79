// Model records copied into fresh Lua tables. Model numbers stay floats even when integral;
// counts and identifiers are integers.
#include "core/lua/internal.h"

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

const char* kind_word(model::NodeKind kind) {
    switch (kind) {
    case model::NodeKind::Move: return "move";
    case model::NodeKind::Line: return "line";
    case model::NodeKind::Curve: return "curve";
    case model::NodeKind::Off: return "off";
    }
    return "line";
}

void node_table(lua_State* L, const model::Node& node) {
    lua_createtable(L, 0, 5);
    set_number(L, "x", node.x);
    set_number(L, "y", node.y);
    set_text(L, "kind", kind_word(node.kind));
    set_bool(L, "smooth", node.smooth);
    set_bool(L, "star", node.star);
    if (node.w) set_number(L, "w", *node.w);
    if (node.cap) set_number(L, "cap", *node.cap);
    if (node.seam) {
        lua_pushinteger(L, *node.seam);
        lua_setfield(L, -2, "seam");
    }
    if (node.a) set_number(L, "a", *node.a);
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
    lua_createtable(L, static_cast<int>(contours.size()), 0);
    lua_Integer i = 0;
    for (const auto& contour : contours) {
        lua_createtable(L, 0, 3);
        set_bool(L, "closed", contour.closed);
        lua_createtable(L, static_cast<int>(contour.nodes.size()), 0);
        lua_Integer j = 0;
        for (const auto& node : contour.nodes) {
            node_table(L, node);
            lua_rawseti(L, -2, ++j);
        }
        lua_setfield(L, -2, "nodes");
        if (contour.ink) {
            brush_table(L, *contour.ink);
            lua_setfield(L, -2, "ink");
        }
        lua_rawseti(L, -2, ++i);
    }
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
