// The script functions that read the font's boards: their names, and a description of the
// items of one board (kind, French label, lock, bounds and the fields of each kind).
#include "core/lua/internal.h"
#include "core/planche/planche.h"

namespace quillery::lua::detail {

namespace {

// Merges one lambda for each item kind into a single callable, so that std::visit picks the
// handler by the type the item holds. A kind that no lambda accepts stops the build instead of
// being skipped at run time.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Deduces the bases from the lambdas passed in, whose types cannot be written out by hand.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Expects the table on top of the stack. Pushing the value moves the table to -2, and lua_setfield
// pops the value again, so the table is back on top for the next call.
void put_number(lua_State* L, const char* key, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

// Passes the length along, so a zero byte inside the text does not cut it short.
void put_text(lua_State* L, const char* key, std::string_view value) {
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key);
}

void put_bool(lua_State* L, const char* key, bool value) {
    lua_pushboolean(L, value);
    lua_setfield(L, -2, key);
}

// The words follow the order of the alternatives in BoardItem, since the variant's index picks the
// word without a bounds check: index 1 gives "text". A kind added or moved there needs the same
// change here.
const char* kind_word(const board::BoardItem& item) {
    static constexpr const char* words[] = {"drawing", "text", "image", "staff", "guide", "glyph"};
    return words[item.index()];
}

// The item's table, on top of the stack.
void item_table(lua_State* L, const model::Font& font, const board::BoardItem& item) {
    // The 8 only reserves room and the table grows past it: a text line with bounds sets 3 common
    // fields, 4 bounds and 3 of its own, 10 in all.
    lua_createtable(L, 0, 8);
    put_text(L, "kind", kind_word(item));
    // The label is the French one whatever the interface language.
    put_text(L, "label", board::label(item, font, true));
    put_bool(L, "locked", board::item_locked(item));
    // An item without bounds gets none of these four fields, so a script reads nil for them and
    // not 0.
    if (auto r = board::bounds(item, font)) {
        put_number(L, "x", r->x0);
        put_number(L, "y", r->y0);
        put_number(L, "w", r->x1 - r->x0);
        put_number(L, "h", r->y1 - r->y0);
    }
    // Runs after the bounds on purpose of order: a guide writes its own x and y over those its
    // bounds may have set.
    std::visit(Overloaded{
                   [&](const board::Drawing& d) {
                       // A count, not the contours themselves.
                       lua_pushinteger(L, static_cast<lua_Integer>(d.layer.contours.size()));
                       lua_setfield(L, -2, "contours");
                       put_bool(L, "inked", d.layer.ink.has_value());
                   },
                   [&](const board::TextLine& t) {
                       put_text(L, "text", t.text);
                       put_number(L, "size", t.size);
                       put_text(L, "master", t.master);
                   },
                   [&](const board::Picture& p) { put_number(L, "opacity", p.opacity); },
                   [&](const board::Staff& s) {
                       put_text(L, "master", s.master);
                       put_number(L, "width", s.width);
                   },
                   [&](const model::Guide& g) {
                       put_number(L, "x", g.x);
                       put_number(L, "y", g.y);
                       put_number(L, "angle", g.angle);
                   },
                   [&](const board::GlyphCopy& c) {
                       put_text(L, "glyph", c.glyph);
                       put_text(L, "master", c.master);
                   },
               },
               item);
}

}  // namespace

int boards_body(lua_State* L) {
    const auto& boards = run_of(L).working_font.boards;
    lua_createtable(L, static_cast<int>(boards.size()), 0);
    lua_Integer i = 0;
    for (const board::Board& b : boards) {
        lua_pushlstring(L, b.name.data(), b.name.size());
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

// The first board with the name wins. An unknown name gives an empty table and no error, the same
// answer as for a board with no items.
int board_items_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const model::Font& font = run_of(L).working_font;
    const board::Board* found = nullptr;
    for (const board::Board& b : font.boards)
        if (b.name == name) {
            found = &b;
            break;
        }
    lua_createtable(L, found ? static_cast<int>(found->items.size()) : 0, 0);
    if (!found) return 1;
    lua_Integer i = 0;
    for (const board::BoardItem& item : found->items) {
        item_table(L, font, item);
        // Pops the table item_table left on top, so the result array is at -1 again for the next
        // item. Indexes start at 1, as Lua arrays do.
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

}  // namespace quillery::lua::detail
