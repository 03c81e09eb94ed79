// Script functions over the family's design space: axes, masters and instances; and the
// folder listing scripts use to find their inputs.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/lang/lang.h"
#include "core/lua/internal.h"

namespace quillery::lua::detail {

namespace {

using lang::tr;
namespace fs = std::filesystem;

// The field `key`, else its alias, as text; none when both are absent.
std::optional<std::string> text_or_alias(lua_State* L, int table, const char* key, const char* alias) {
    // The alias is read only when the main key gives nothing, so {name = "Bold", nom = "Gras"}
    // yields "Bold" and the second spelling is ignored without an error.
    if (auto text = text_field(L, table, key)) return text;
    return text_field(L, table, alias);
}

// The stack index of the position table (`position`, else `location`), or 0 when neither is
// given; the table stays on the stack.
int position_table(lua_State* L, int table) {
    // Only nil counts as absent here. A `position` that holds some other value, even false, is
    // handed back and `location` is not looked at, so judging the type is left to whoever reads
    // the table.
    lua_getfield(L, table, "position");
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_getfield(L, table, "location");
    }
    if (lua_isnil(L, -1)) {
        // The nil is popped before returning 0, so a call that finds no position leaves the stack
        // at the height it had on entry.
        lua_pop(L, 1);
        return 0;
    }
    // This is an absolute index, not -1, so it stays valid when the caller pushes more values on
    // top of the table.
    return lua_gettop(L);
}

}  // namespace

// Decodes the text one code point at a time and stops at the first that is not white space. Empty
// text is blank because the loop never runs. A no-break space (U+00A0) counts as white space, so a
// name made only of those is refused by the callers just like one made of plain spaces.
bool blank(std::string_view text) {
    std::int32_t i = 0;
    const auto n = static_cast<std::int32_t>(text.size());
    while (i < n) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, n, c);
        // U8_NEXT sets a negative value for a malformed sequence. Such bytes count as content, so
        // text with broken UTF-8 is not blank.
        if (c < 0 || !u_isUWhiteSpace(c)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------
// Folder listing
// ---------------------------------------------------------------------------------

int list_files_body(lua_State* L) {
    const std::string dir = arg_text(L, 1);
    std::optional<std::string> filter = opt_text(L, 2);
    if (filter) {
        // Leading dots are dropped so that "svg" and ".svg" ask for the same files. When the
        // filter holds nothing but dots, find_first_not_of gives npos and the whole text is
        // erased.
        filter->erase(0, filter->find_first_not_of('.') == std::string::npos ? filter->size()
                                                                              : filter->find_first_not_of('.'));
        // Only A to Z are lowered, here and on each file's extension below, so the match does not
        // depend on the locale: ".TTF" becomes "ttf" and matches "Regular.Ttf". Letters outside
        // ASCII have to match exactly.
        for (char& c : *filter)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    struct Entry {
        std::string path;
        std::string name;
        std::int64_t modified = 0;
    };
    std::vector<Entry> entries;
    std::error_code error;
    // The error_code overloads keep the walk from throwing. A folder that is missing or can't be
    // opened ends the loop before its first turn and the script gets an empty table. An error
    // partway through ends the walk with the entries gathered so far.
    fs::directory_iterator it(fs::path(dir), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        // The path starts with the folder as the script wrote it: listing "in" gives "in/a.svg",
        // which is relative to the same place as the argument.
        const fs::path path = fs::path(dir) / it->path().filename();
        std::error_code kind_error;
        // is_regular_file follows links, so a link to a file is listed, while folders and links
        // whose target is gone are skipped. Passing kind_error makes an entry that can't be
        // examined a skip instead of an exception.
        if (!fs::is_regular_file(path, kind_error)) continue;
        const std::string name = it->path().filename().string();
        if (filter) {
            const auto dot = name.rfind('.');
            // A name whose only dot comes first, such as ".svg", has no extension and is left out
            // when there is a filter. Otherwise the extension runs from the last dot, so
            // "a.tar.gz" matches "gz" and not "tar.gz".
            if (dot == std::string::npos || dot == 0) continue;
            std::string ext = name.substr(dot + 1);
            for (char& c : ext)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (ext != *filter) continue;
        }
        // The entry's own time: a link counts by when the link changed.
        struct stat st {};
        std::int64_t modified = 0;
        // The time is in whole seconds. It stays 0 when lstat fails or when the time is not after
        // the epoch, and the sort below then puts the entry last.
        if (::lstat(path.c_str(), &st) == 0 && st.st_mtim.tv_sec > 0) modified = st.st_mtim.tv_sec;
        // The path keeps the bytes of the file system, while the name goes through lossy_utf8 for
        // display. A script should therefore open a file by `path`, not by folder plus `name`.
        entries.push_back({path.string(), lossy_utf8(name), modified});
    }
    // Newest first, then by name in byte order. Entries (100, "a"), (200, "b"), (200, "a") come
    // out as (200, "a"), (200, "b"), (100, "a"). The tie-break keeps the order from depending on
    // how the directory is walked.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.modified != b.modified) return a.modified > b.modified;
        return a.name < b.name;
    });
    lua_createtable(L, static_cast<int>(entries.size()), 0);
    lua_Integer i = 0;
    for (const auto& e : entries) {
        lua_createtable(L, 0, 3);
        set_text(L, "path", e.path);
        set_text(L, "name", e.name);
        lua_pushinteger(L, e.modified);
        lua_setfield(L, -2, "modified");
        // The finished row is on top and the list just below it at -2. rawseti pops the row, so
        // each turn ends with only the list on the stack. Incrementing first starts the indexes at
        // 1, as Lua sequences do.
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

// ---------------------------------------------------------------------------------
// Axes
// ---------------------------------------------------------------------------------

int axes_body(lua_State* L) {
    const auto& axes = run_of(L).working_font.axes;
    lua_createtable(L, static_cast<int>(axes.size()), 0);
    lua_Integer i = 0;
    for (const auto& axis : axes) {
        lua_createtable(L, 0, 6);
        set_text(L, "tag", axis.tag);
        set_text(L, "name", axis.name);
        lua_pushnumber(L, axis.min);
        lua_setfield(L, -2, "min");
        lua_pushnumber(L, axis.default_);
        lua_setfield(L, -2, "default");
        lua_pushnumber(L, axis.max);
        lua_setfield(L, -2, "max");
        lua_createtable(L, static_cast<int>(axis.map.size()), 0);
        lua_Integer k = 0;
        // Each mapping becomes a two-item array in a list, not a key and its value, so the order
        // of the model is kept for ipairs: an entry from 400 to 80 reads as map[1][1] = 400 and
        // map[1][2] = 80.
        for (const auto& [user, design] : axis.map) {
            lua_createtable(L, 2, 0);
            lua_pushnumber(L, user);
            lua_rawseti(L, -2, 1);
            lua_pushnumber(L, design);
            lua_rawseti(L, -2, 2);
            lua_rawseti(L, -2, ++k);
        }
        lua_setfield(L, -2, "map");
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

// Every field is checked before the font is touched, so a refused call adds nothing. Malformed
// input raises an error, while a tag that is already there only returns false. The checks come
// first, so bad numbers raise even when the tag exists.
int add_axis_body(lua_State* L) {
    arg_table(L, 1);
    must(check_fields(L, 1, {"tag", "name", "nom", "min", "default", "defaut", "max"}, "add_axis"));
    const auto tag = text_field(L, 1, "tag");
    if (!tag)
        throw failure(tr(en(L), "add_axis : champ tag manquant (ex. \"wght\")", "add_axis: field tag missing (e.g. \"wght\")"));
    // The range 33 to 126 is printable ASCII without the space. Bytes of a multi-byte character
    // fall outside it whether char is signed or not, so "é" is refused although it is only two
    // bytes long.
    const bool tag_ok = !tag->empty() && tag->size() <= 4 &&
                        std::all_of(tag->begin(), tag->end(), [](char c) { return c >= 33 && c <= 126; });
    if (!tag_ok)
        throw failure(vfmt(en(L) ? "add_axis: invalid tag \"{}\" (1 to 4 ASCII characters, e.g. wght, wdth, opsz)"
                                : "add_axis : étiquette « {} » invalide (1 à 4 caractères ASCII, ex. wght, wdth, opsz)",
                           *tag));
    const std::string name = text_or_alias(L, 1, "name", "nom").value_or(*tag);
    // Tries the main key, then the alias when there is one. The error for a missing value names
    // the main key only, so leaving out both `default` and `defaut` reports `default`.
    auto number = [&](const char* key, const char* alias) {
        auto value = number_field(L, 1, key);
        if (!value && alias) value = number_field(L, 1, alias);
        if (!value)
            throw failure(vfmt(en(L) ? "add_axis {}: field {} missing" : "add_axis {} : champ {} manquant", *tag, key));
        return must(finite_number(vfmt("add_axis {}, {}", *tag, key), *value, en(L)));
    };
    const double min = number("min", nullptr);
    const double def = number("default", "defaut");
    const double max = number("max", nullptr);
    // The default may sit on either end but the range can't be empty: 400, 400, 900 passes, while
    // 400, 400, 400 fails on min < max.
    if (!(min <= def && def <= max && min < max))
        throw failure(vfmt(en(L) ? "add_axis {}: min ≤ default ≤ max and min < max expected (got {}, {}, {})"
                                : "add_axis {} : min ≤ défaut ≤ max et min < max attendus (reçu {}, {}, {})",
                           *tag, plain_number(min), plain_number(def), plain_number(max)));
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    // Tags are compared exactly, so "wght" and "WGHT" are two different axes.
    if (std::any_of(font.axes.begin(), font.axes.end(), [&](const model::Axis& a) { return a.tag == *tag; })) {
        lua_pushboolean(L, 0);
        return 1;
    }
    font.axes.push_back(model::Axis{*tag, name, min, def, max, {}});
    // Existing masters and instances are placed at the new axis's default so that each has a
    // coordinate on it. try_emplace leaves a value already stored under this tag as it was; only a
    // missing one becomes, say, 400.
    for (auto& master : font.masters) master.location.try_emplace(*tag, def);
    for (auto& instance : font.instances) instance.location.try_emplace(*tag, def);
    mark_changed(run);
    lua_pushboolean(L, 1);
    return 1;
}

// ---------------------------------------------------------------------------------
// Masters
// ---------------------------------------------------------------------------------

int masters_body(lua_State* L) {
    const auto& masters = run_of(L).working_font.masters;
    lua_createtable(L, static_cast<int>(masters.size()), 0);
    lua_Integer i = 0;
    for (const auto& master : masters) {
        master_table(L, master);
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

// Returns the id of the new master, which is what set_master and remove_master take; the name is
// only a label. Two masters may be given the same name, since nothing here compares names.
int add_master_body(lua_State* L) {
    arg_table(L, 1);
    must(check_fields(L, 1, {"name", "nom", "position", "location", "from"}, "add_master"));
    const auto name = text_or_alias(L, 1, "name", "nom");
    if (!name) throw failure(tr(en(L), "add_master : champ name manquant", "add_master: field name missing"));
    if (blank(*name)) throw failure(tr(en(L), "add_master : nom vide", "add_master: empty name"));
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    // Without `from`, the first master is the source handed to the model. In a font without
    // masters the source stays empty, and a given `from` is then refused because no id matches.
    std::string source = font.masters.empty() ? std::string() : font.masters.front().id;
    if (auto from = text_field(L, 1, "from")) {
        if (!font.master(*from))
            throw failure(vfmt(en(L) ? "add_master: unknown source master \"{}\"" : "add_master : master source « {} » inconnu",
                               *from));
        source = std::move(*from);
    }
    const int position = position_table(L, 1);
    // The position is read before the master is created, so a refused position leaves the font
    // without a half-made master.
    model::Location location = must(read_location(L, font, position, vfmt("add_master {}", *name)));
    const std::string id = font.add_master(*name, source);
    // The location is set after creation and replaces whatever add_master put there, so the
    // position the script gave decides and not the one of the source.
    font.master_mut(id)->location = std::move(location);
    mark_changed(run);
    lua_pushlstring(L, id.data(), id.size());
    return 1;
}

// All fields are applied to a copy, which replaces the stored master only after the last check. An
// error on any field therefore drops the whole call, including fields already read. This matters
// because lua_next visits keys in no fixed order, so which ones came first can't be known.
int set_master_body(lua_State* L) {
    const std::string id = arg_text(L, 1);
    arg_table(L, 2);
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    const model::Master* found = font.master(id);
    if (!found) throw failure(vfmt(en(L) ? "set_master: unknown master \"{}\"" : "set_master : master « {} » inconnu", id));
    model::Master copy = *found;
    // Ties each script key to the member it sets, so the numeric fields share one path of checks.
    // A new metric needs a row here and its name in the unknown-field message below.
    struct Metric {
        const char* key;
        double model::Master::*field;
    };
    static constexpr Metric metrics[] = {
        {"ascender", &model::Master::ascender},     {"descender", &model::Master::descender},
        {"x_height", &model::Master::x_height},     {"cap_height", &model::Master::cap_height},
        {"line_gap", &model::Master::line_gap},     {"italic_angle", &model::Master::italic_angle},
    };
    lua_pushnil(L);
    while (lua_next(L, 2)) {
        // lua_tostring is called only on keys that already are strings. On a number it would
        // convert the key in place on the stack, and the next lua_next would no longer find its
        // way through the table.
        const std::string key = lua_type(L, -2) == LUA_TSTRING ? lossy_utf8(lua_tostring(L, -2)) : value_text(L, -2);
        if (key == "name" || key == "nom") {
            const std::string text = value_text(L, -1);
            if (blank(text)) throw failure(vfmt(en(L) ? "set_master {}: empty name" : "set_master {} : nom vide", id));
            copy.name = text;
        } else if (key == "position" || key == "location") {
            if (!lua_istable(L, -1))
                throw failure(vfmt(en(L) ? "set_master {}: position expected as {{wght = 700}}"
                                        : "set_master {} : position attendue sous la forme {{wght = 700}}",
                                   id));
            const model::Location read = must(read_location(L, font, lua_gettop(L), vfmt("set_master {}", id)));
            // Only the axes the table names move; the defaults the reader fills in are not used.
            lua_pushnil(L);
            // At this point the position table lies just under the iteration key, hence -2. For a
            // master at wght 400, wdth 90, a position of {wght = 700} changes wght alone, although
            // `read` may also hold a default for wdth.
            while (lua_next(L, -2)) {
                if (auto tag = lua_text(L, -2); tag && read.contains(*tag)) copy.location[*tag] = read.at(*tag);
                lua_pop(L, 1);
            }
        } else {
            const Metric* metric = nullptr;
            for (const auto& m : metrics)
                if (key == m.key) metric = &m;
            if (!metric)
                throw failure(vfmt(en(L) ? "set_master {}: unknown field \"{}\" (name, ascender, descender, x_height, "
                                          "cap_height, line_gap, italic_angle, position)"
                                        : "set_master {} : champ « {} » inconnu (name, ascender, descender, x_height, "
                                          "cap_height, line_gap, italic_angle, position)",
                                   id, key));
            // The type is tested, not convertibility, so the string "700" is refused where
            // lua_tonumber would have accepted it.
            if (lua_type(L, -1) != LUA_TNUMBER)
                throw failure(vfmt(en(L) ? "set_master {}: {} must be a number" : "set_master {} : {} doit être un nombre",
                                   id, key));
            const double v = must(check_finite(vfmt("set_master {}, {}", id, key), lua_tonumber(L, -1), en(L)));
            // The bound holds on both sides and includes the limit: 32767 and -32767 pass, -32768
            // does not.
            if (std::fabs(v) > 32767)
                throw failure(vfmt(en(L) ? "set_master {}: {} = {} exceeds {} (TrueType limit)"
                                        : "set_master {} : {} = {} dépasse {} (limite TrueType)",
                                   id, key, plain_number(v), 32767));
            // Comparing the member pointer singles out the one field that is an angle. Both ends
            // are excluded, so 89.9 passes and 90 is refused.
            if (metric->field == &model::Master::italic_angle && !(v > -90 && v < 90))
                throw failure(vfmt(en(L) ? "set_master {}: italic angle {} outside −90° to 90°"
                                        : "set_master {} : angle d'italique {} hors de −90° à 90°",
                                   id, plain_number(v)));
            copy.*(metric->field) = v;
        }
        lua_pop(L, 1);
    }
    // The copy is judged as a whole, with the values the script did not touch. Even a call that
    // only changes the name fails if the stored metrics break these rules. A descender is written
    // as a negative number or zero: 250 is refused, -250 passes.
    if (!(copy.ascender > 0 && copy.descender <= 0 && copy.line_gap >= 0 && copy.x_height >= 0 && copy.cap_height >= 0))
        throw failure(vfmt(en(L) ? "set_master {}: ascender > 0, descender ≤ 0, line gap, x-height and cap height ≥ 0 "
                                  "expected (got {}, {}, {}, {}, {})"
                                : "set_master {} : ascendante > 0, descendante ≤ 0, interligne, hauteur d'x et hauteur "
                                  "de capitale ≥ 0 attendus (reçu {}, {}, {}, {}, {})",
                           id, plain_number(copy.ascender), plain_number(copy.descender), plain_number(copy.line_gap),
                           plain_number(copy.x_height), plain_number(copy.cap_height)));
    *font.master_mut(id) = std::move(copy);
    mark_changed(run);
    return 0;
}

// An unknown id returns false, whereas trying to remove the last master raises an error. Later
// code can thus count on at least one master being left after a removal.
int remove_master_body(lua_State* L) {
    const std::string id = arg_text(L, 1);
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    if (!font.master(id)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // True when no master has another id, that is, when removing this one would leave the list
    // empty.
    if (std::none_of(font.masters.begin(), font.masters.end(), [&](const model::Master& m) { return m.id != id; }))
        throw failure(vfmt(en(L) ? "remove_master: \"{}\" is the font's only master"
                                : "remove_master : « {} » est le seul master de la fonte",
                           id));
    font.remove_master(id);
    // Done after the removal, so front() is a surviving master; the check above guarantees there
    // is one. Without this step the run would go on naming a master that is gone.
    if (run.current_master_id == id) run.current_master_id = font.masters.front().id;
    mark_changed(run);
    lua_pushboolean(L, 1);
    return 1;
}

// ---------------------------------------------------------------------------------
// Instances
// ---------------------------------------------------------------------------------

int instances_body(lua_State* L) {
    const auto& instances = run_of(L).working_font.instances;
    lua_createtable(L, static_cast<int>(instances.size()), 0);
    lua_Integer i = 0;
    for (const auto& instance : instances) {
        lua_createtable(L, 0, 2);
        set_text(L, "name", instance.name);
        // The location table is left on top of the stack, where the setfield on the next line
        // takes it.
        location_table(L, instance.location);
        lua_setfield(L, -2, "location");
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

// Needs at least one axis and a name that no instance has. The absence of axes raises an error,
// but a name already in use returns false. That answer comes before the position is read, so a bad
// position goes unreported for a duplicate name.
int add_instance_body(lua_State* L) {
    arg_table(L, 1);
    must(check_fields(L, 1, {"name", "nom", "position", "location"}, "add_instance"));
    const auto name = text_or_alias(L, 1, "name", "nom");
    if (!name) throw failure(tr(en(L), "add_instance : champ name manquant", "add_instance: field name missing"));
    if (blank(*name)) throw failure(tr(en(L), "add_instance : nom vide", "add_instance: empty name"));
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    if (font.axes.empty())
        throw failure(tr(en(L), "add_instance : la fonte n'a pas d'axe (les instances sont des styles interpolés : add_axis "
                         "d'abord)",
                         "add_instance: the font has no axis (instances are interpolated styles: add_axis first)"));
    if (std::any_of(font.instances.begin(), font.instances.end(),
                    [&](const model::Instance& i) { return i.name == *name; })) {
        lua_pushboolean(L, 0);
        return 1;
    }
    const int position = position_table(L, 1);
    model::Location location = must(read_location(L, font, position, vfmt("add_instance {}", *name)));
    // The instance is added only once its location has been read in full, so there is nothing to
    // undo on an error.
    font.instances.push_back(model::Instance{*name, std::move(location)});
    mark_changed(run);
    lua_pushboolean(L, 1);
    return 1;
}

int remove_instance_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    Run& run = run_of(L);
    // Removes every instance of that name, not just the first, and gives the number removed. With
    // none removed the run is not marked as changed and the script gets false.
    const auto removed = std::erase_if(run.working_font.instances, [&](const model::Instance& i) { return i.name == name; });
    if (removed > 0) mark_changed(run);
    lua_pushboolean(L, removed > 0 ? 1 : 0);
    return 1;
}

}  // namespace quillery::lua::detail
