// The globals a script sees: the `font` snapshot, `lang`, the script functions in their
// order, `print` and the `ui` dialogs.
#include <array>

#include "core/lang/lang.h"
#include "core/lua/internal.h"

namespace quillery::lua::detail {

namespace {

using lang::tr;

int print_body(lua_State* L) {
    const int n = lua_gettop(L);
    // Every text first: a __tostring that prints itself gets its line in before ours.
    std::string line;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) line += '\t';
        line += print_text(L, i);
    }
    line += '\n';
    append_output(L, line);
    return 0;
}

int selection_body(lua_State* L) {
    const Run& run = run_of(L);
    lua_createtable(L, static_cast<int>(run.selected_names.size()), 0);
    lua_Integer i = 0;
    for (const auto& name : run.selected_names) {
        lua_pushlstring(L, name.data(), name.size());
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

int current_master_body(lua_State* L) {
    const Run& run = run_of(L);
    lua_pushlstring(L, run.current_master_id.data(), run.current_master_id.size());
    return 1;
}

// The dialog step: none when there is no interface; the time the user takes is kept out
// of the time limit; a Stop pressed meanwhile ends the script and drops the answer.
UiAnswer dialog(lua_State* L, const UiRequest& request) {
    Run& run = run_of(L);
    if (!run.ui_callback) return UiAnswer{UiAnswer::Kind::NoInterface, {}, 0};
    const auto before = Clock::now();
    UiAnswer answer = run.ui_callback(request);
    const auto after = Clock::now();
    if (after > before) run.dialog_time += after - before;
    if (run.stop_flag && run.stop_flag->load()) throw ScriptError::external(stop_text());
    return answer;
}

int ask_body(lua_State* L) {
    UiRequest request;
    request.kind = UiRequest::Kind::Ask;
    request.text = value_text(L, 1);
    if (!lua_isnoneornil(L, 2)) request.default_ = value_text(L, 2);
    const UiAnswer answer = dialog(L, request);
    if (answer.kind == UiAnswer::Kind::Text) {
        lua_pushlstring(L, answer.text.data(), answer.text.size());
    } else if (answer.kind == UiAnswer::Kind::NoInterface && request.default_) {
        lua_pushlstring(L, request.default_->data(), request.default_->size());
    } else {
        lua_pushnil(L);
    }
    return 1;
}

int choose_body(lua_State* L) {
    arg_table(L, 2);
    UiRequest request;
    request.kind = UiRequest::Kind::Choose;
    for (lua_Integer i = 1;; ++i) {
        if (lua_rawgeti(L, 2, i) == LUA_TNIL) {
            lua_pop(L, 1);
            break;
        }
        request.choices.push_back(value_text(L, -1));
        lua_pop(L, 1);
    }
    if (request.choices.empty()) throw ScriptError::external(tr("ui.choose : liste vide", "ui.choose: empty list"));
    request.text = value_text(L, 1);
    const UiAnswer answer = dialog(L, request);
    if (answer.kind == UiAnswer::Kind::Choice && answer.choice < request.choices.size())
        lua_pushinteger(L, static_cast<lua_Integer>(answer.choice) + 1);
    else
        lua_pushnil(L);
    return 1;
}

int message_body(lua_State* L) {
    UiRequest request;
    request.kind = UiRequest::Kind::Message;
    request.text = value_text(L, 1);
    const UiAnswer answer = dialog(L, request);
    if (answer.kind == UiAnswer::Kind::NoInterface) append_output(L, request.text + "\n");
    return 0;
}

// One line of the batch command language on the working font. Every success counts as a
// change, even a comment; a failure raises the runner's own text and changes nothing.
int batch_body(lua_State* L) {
    Run& run = run_of(L);
    const std::string line = arg_text(L, 1);
    batch::Result result = batch::run(run.working_font, run.batch_state, line);
    if (!result) throw ScriptError::external(std::move(result.error()));
    run.changed = true;
    lua_pushlstring(L, result->data(), result->size());
    return 1;
}

struct ScriptFunction {
    const char* name;
    lua_CFunction function;  // null until the function is built
};

// The script functions in the order scripts meet them. The Lua API fills this table as its
// functions land; a name without a function is not registered.
const std::array<ScriptFunction, 88>& script_functions() {
    static const std::array<ScriptFunction, 88> functions{{
        {"print", host<print_body>}, {"glyph", nullptr}, {"layer", nullptr}, {"set_width", nullptr},
        {"set_ink", nullptr}, {"set_contours", nullptr}, {"curvature_jumps", nullptr}, {"harmonize", nullptr},
        {"balance_handles", nullptr}, {"curve_to_line", nullptr}, {"seams", nullptr}, {"sew_bridge", nullptr},
        {"sew_tangent", nullptr}, {"sew_edge", nullptr}, {"make_spiro", nullptr}, {"slide_node", nullptr},
        {"unsew", nullptr}, {"space_classes", nullptr}, {"font_info", nullptr}, {"set_font_info", nullptr},
        {"rule_check", nullptr}, {"rule_stems", nullptr}, {"shape_oval", nullptr}, {"shape_ring", nullptr},
        {"shape_ring_arc", nullptr}, {"shape_band", nullptr}, {"shape_stroke", nullptr}, {"tangent_ovals", nullptr},
        {"zones", nullptr}, {"zone_check", nullptr}, {"ink_cut", nullptr}, {"ink_thickness", nullptr},
        {"ink_corners", nullptr}, {"ink_stroke_end", nullptr}, {"add_glyph", nullptr}, {"remove_glyph", nullptr},
        {"rename_glyph", nullptr}, {"kern", nullptr}, {"kerning", nullptr}, {"kern_groups", nullptr},
        {"set_group", nullptr}, {"propose_kern_groups", nullptr}, {"compress_kerning", nullptr},
        {"set_unicode", nullptr}, {"set_note", nullptr}, {"set_mark", nullptr}, {"set_export", nullptr},
        {"anchors", nullptr}, {"set_anchor", nullptr}, {"components", nullptr}, {"set_components", nullptr},
        {"align_components", nullptr}, {"set_palette", nullptr}, {"palette", nullptr},
        {"set_color_layers", nullptr}, {"color_layers", nullptr}, {"language_coverage", nullptr},
        {"add_language", nullptr}, {"batch", host<batch_body>}, {"compile", nullptr}, {"export_ttf", nullptr},
        {"export_otf", nullptr}, {"import_svg", nullptr}, {"boards", nullptr}, {"board_items", nullptr},
        {"vertical_metrics", nullptr}, {"set_vertical_metrics", nullptr}, {"save", nullptr},
        {"list_files", nullptr}, {"guides", nullptr}, {"set_guides", nullptr}, {"master_guides", nullptr},
        {"set_master_guides", nullptr}, {"notes", nullptr}, {"set_notes", nullptr}, {"axes", nullptr},
        {"add_axis", nullptr}, {"masters", nullptr}, {"add_master", nullptr}, {"set_master", nullptr},
        {"remove_master", nullptr}, {"instances", nullptr}, {"add_instance", nullptr},
        {"remove_instance", nullptr}, {"features", nullptr}, {"set_features", nullptr},
        {"selection", host<selection_body>}, {"current_master", host<current_master_body>},
    }};
    return functions;
}

void font_table(lua_State* L, const model::Font& font) {
    lua_createtable(L, 0, 5);
    lua_pushlstring(L, font.info.family.data(), font.info.family.size());
    lua_setfield(L, -2, "family");
    lua_pushinteger(L, font.info.upm);
    lua_setfield(L, -2, "upm");
    lua_createtable(L, static_cast<int>(font.masters.size()), 0);
    lua_Integer i = 0;
    for (const auto& master : font.masters) {
        master_table(L, master);
        lua_rawseti(L, -2, ++i);
    }
    lua_setfield(L, -2, "masters");
    lua_createtable(L, static_cast<int>(font.axes.size()), 0);
    i = 0;
    for (const auto& axis : font.axes) {
        lua_createtable(L, 0, 5);
        lua_pushlstring(L, axis.tag.data(), axis.tag.size());
        lua_setfield(L, -2, "tag");
        lua_pushlstring(L, axis.name.data(), axis.name.size());
        lua_setfield(L, -2, "name");
        lua_pushnumber(L, axis.min);
        lua_setfield(L, -2, "min");
        lua_pushnumber(L, axis.default_);
        lua_setfield(L, -2, "default");
        lua_pushnumber(L, axis.max);
        lua_setfield(L, -2, "max");
        lua_rawseti(L, -2, ++i);
    }
    lua_setfield(L, -2, "axes");
    lua_createtable(L, static_cast<int>(font.glyphs.size()), 0);
    i = 0;
    for (const auto& glyph : font.glyphs) {
        lua_pushlstring(L, glyph.name.data(), glyph.name.size());
        lua_rawseti(L, -2, ++i);
    }
    lua_setfield(L, -2, "glyphs");
}

}  // namespace

void install_globals(lua_State* L, Run& run, const model::Font& font) {
    font_table(L, font);
    lua_setglobal(L, "font");
    lua_pushlstring(L, run.language.data(), run.language.size());
    lua_setglobal(L, "lang");
    for (const auto& f : script_functions()) {
        if (!f.function) continue;
        lua_pushcfunction(L, f.function);
        lua_setglobal(L, f.name);
    }
    lua_createtable(L, 0, 3);
    lua_pushcfunction(L, host<ask_body>);
    lua_setfield(L, -2, "ask");
    lua_pushcfunction(L, host<choose_body>);
    lua_setfield(L, -2, "choose");
    lua_pushcfunction(L, host<message_body>);
    lua_setfield(L, -2, "message");
    lua_setglobal(L, "ui");
}

}  // namespace quillery::lua::detail
