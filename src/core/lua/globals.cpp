// The globals a script sees: the `font` snapshot, `lang`, the script functions in their
// order, `print` and the `ui` dialogs.
#include <array>

#include "core/lang/lang.h"
#include "core/lua/internal.h"
#include "core/model/glyph.h"

namespace quillery::lua::detail {

namespace {

using lang::tr;

// Joins the arguments with tabs and ends the line with a newline, so print("a", 1) writes "a\t1\n"
// and print() writes an empty line.
int print_body(lua_State* L) {
    const int n = lua_gettop(L);
    // Every text first: a __tostring that prints itself gets its line in before ours.
    std::string line;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) line += '\t';
        line += print_text(L, i);
    }
    line += '\n';
    // The line goes out in one piece after the last argument is converted, so an error raised
    // while converting one of them prints nothing of this line.
    append_output(L, line);
    return 0;
}

// Builds a new table on each call. A script may change it freely, since run.selected_names is only
// read.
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

// Gives the master's id, the form that layer, set_width and set_master expect. remove_master moves
// this value to the first remaining master when the current one is removed, so it can change
// during a script.
int current_master_body(lua_State* L) {
    const Run& run = run_of(L);
    lua_pushlstring(L, run.current_master_id.data(), run.current_master_id.size());
    return 1;
}

// The dialog step: none when there is no interface; the time the user takes is kept out
// of the time limit; a Stop pressed meanwhile ends the script and drops the answer.
UiAnswer dialog(lua_State* L, const UiRequest& request) {
    Run& run = run_of(L);
    // The answer kind is kept apart from a cancelled dialog so each caller can choose its own
    // fallback: ask gives the default, choose gives nil, and message writes to the output.
    if (!run.ui_callback) return UiAnswer{UiAnswer::Kind::NoInterface, {}, 0};
    const auto before = Clock::now();
    UiAnswer answer = run.ui_callback(request);
    const auto after = Clock::now();
    // The time is added up over all dialogs of the run. The guard keeps the total from shrinking
    // if the clock did not move forward between the two readings.
    if (after > before) run.dialog_time += after - before;
    // Checked after the callback returns because the user may have pressed Stop while the dialog
    // was open. Throwing here means the caller never sees the answer.
    if (run.stop_flag && run.stop_flag->load()) throw ScriptError::external(stop_text(run.english));
    return answer;
}

// Returns the typed text, or the default when there is no interface to ask with, or nil. A dialog
// closed without a text gives nil even if a default was passed, so a script can tell a cancel from
// an accepted default.
int ask_body(lua_State* L) {
    UiRequest request;
    request.kind = UiRequest::Kind::Ask;
    request.text = value_text(L, 1);
    // An omitted or nil default leaves the optional empty, which is different from an empty
    // string: ui.ask("Name?", "") returns "" without an interface, and ui.ask("Name?") returns
    // nil.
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

// Returns the position of the chosen item in the script's own table, counted from 1, or nil when
// nothing was chosen or no interface exists. The list is checked before the dialog opens.
int choose_body(lua_State* L) {
    arg_table(L, 2);
    UiRequest request;
    request.kind = UiRequest::Kind::Choose;
    // Reads up to the first nil, so {"a", nil, "c"} offers only "a". Stopping there keeps the
    // indexes of request.choices in step with the Lua table, exactly one lower.
    for (lua_Integer i = 1;; ++i) {
        if (lua_rawgeti(L, 2, i) == LUA_TNIL) {
            lua_pop(L, 1);
            break;
        }
        request.choices.push_back(value_text(L, -1));
        lua_pop(L, 1);
    }
    if (request.choices.empty()) throw ScriptError::external(tr(en(L), "ui.choose : liste vide", "ui.choose: empty list"));
    request.text = value_text(L, 1);
    const UiAnswer answer = dialog(L, request);
    // Answers count from 0 and Lua from 1, so choice 0 becomes 1. An index past the end of the
    // list is treated as no choice.
    if (answer.kind == UiAnswer::Kind::Choice && answer.choice < request.choices.size())
        lua_pushinteger(L, static_cast<lua_Integer>(answer.choice) + 1);
    else
        lua_pushnil(L);
    return 1;
}

// Returns nothing to the script. Without an interface the text goes to the script's output with a
// newline, so the message is not lost.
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
    // batch_state belongs to the run and not to the call, so what one line leaves in it is there
    // for the next batch call of the same script.
    batch::Result result = batch::run(run.working_font, run.batch_state, line, run.english);
    if (!result) throw ScriptError::external(result.error().message_in(run.english));
    mark_changed(run);
    lua_pushlstring(L, result->data(), result->size());
    return 1;
}

// One row of the registration table: the global's name and the function behind it.
struct ScriptFunction {
    const char* name;
    lua_CFunction function;  // null until the function is built
};

// The script functions in the order scripts meet them. The Lua API fills this table as its
// functions land; a name without a function is not registered.
const std::array<ScriptFunction, 89>& script_functions() {
    // The size in the type must follow the list. One row too many does not compile, while missing
    // rows are filled with null members, which install_globals skips.
    static const std::array<ScriptFunction, 89> functions{{
        {"print", host<print_body>},
        {"glyph", host<glyph_body>},
        {"layer", host<layer_body>},
        {"set_width", host<set_width_body>},
        {"set_ink", host<set_ink_body>},
        {"set_contours", host<set_contours_body>},
        {"curvature_jumps", host<curvature_jumps_body>},
        {"harmonize", host<harmonize_body>},
        {"balance_handles", host<balance_handles_body>},
        {"curve_to_line", host<curve_to_line_body>},
        {"seams", host<seams_body>},
        {"sew_bridge", host<sew_bridge_body>},
        {"sew_tangent", host<sew_tangent_body>},
        {"sew_edge", host<sew_edge_body>},
        {"make_spiro", host<make_spiro_body>},
        {"slide_node", host<slide_node_body>},
        {"unsew", host<unsew_body>},
        {"space_classes", host<space_classes_body>},
        {"font_info", host<font_info_body>},
        {"set_font_info", host<set_font_info_body>},
        {"rule_check", host<rule_check_body>},
        {"font_checks", host<font_checks_body>},
        {"rule_stems", host<rule_stems_body>},
        {"shape_oval", host<shape_oval_body>},
        {"shape_ring", host<shape_ring_body>},
        {"shape_ring_arc", host<shape_ring_arc_body>},
        {"shape_band", host<shape_band_body>},
        {"shape_stroke", host<shape_stroke_body>},
        {"tangent_ovals", host<tangent_ovals_body>},
        {"zones", host<zones_body>},
        {"zone_check", host<zone_check_body>},
        {"ink_cut", host<ink_cut_body>},
        {"ink_thickness", host<ink_thickness_body>},
        {"ink_corners", host<ink_corners_body>},
        {"ink_stroke_end", host<ink_stroke_end_body>},
        {"add_glyph", host<add_glyph_body>},
        {"remove_glyph", host<remove_glyph_body>},
        {"rename_glyph", host<rename_glyph_body>},
        {"kern", host<kern_body>},
        {"kerning", host<kerning_body>},
        {"kern_groups", host<kern_groups_body>},
        {"set_group", host<set_group_body>},
        {"propose_kern_groups", host<propose_kern_groups_body>},
        {"compress_kerning", host<compress_kerning_body>},
        {"set_unicode", host<set_unicode_body>},
        {"set_note", host<set_note_body>},
        {"set_mark", host<set_mark_body>},
        {"set_export", host<set_export_body>},
        {"anchors", host<anchors_body>},
        {"set_anchor", host<set_anchor_body>},
        {"components", host<components_body>},
        {"set_components", host<set_components_body>},
        {"align_components", host<align_components_body>},
        {"set_palette", host<set_palette_body>},
        {"palette", host<palette_body>},
        {"set_color_layers", host<set_color_layers_body>},
        {"color_layers", host<color_layers_body>},
        {"language_coverage", host<language_coverage_body>},
        {"add_language", host<add_language_body>},
        {"batch", host<batch_body>},
        {"compile", host<compile_body>},
        {"export_ttf", host<export_ttf_body>},
        {"export_otf", host<export_otf_body>},
        {"import_svg", host<import_svg_body>},
        {"boards", host<boards_body>},
        {"board_items", host<board_items_body>},
        {"vertical_metrics", host<vertical_metrics_body>},
        {"set_vertical_metrics", host<set_vertical_metrics_body>},
        {"save", host<save_body>},
        {"list_files", host<list_files_body>},
        {"guides", host<guides_body>},
        {"set_guides", host<set_guides_body>},
        {"master_guides", host<master_guides_body>},
        {"set_master_guides", host<set_master_guides_body>},
        {"notes", host<notes_body>},
        {"set_notes", host<set_notes_body>},
        {"axes", host<axes_body>},
        {"add_axis", host<add_axis_body>},
        {"masters", host<masters_body>},
        {"add_master", host<add_master_body>},
        {"set_master", host<set_master_body>},
        {"remove_master", host<remove_master_body>},
        {"instances", host<instances_body>},
        {"add_instance", host<add_instance_body>},
        {"remove_instance", host<remove_instance_body>},
        {"features", host<features_body>},
        {"set_features", host<set_features_body>},
        {"selection", host<selection_body>},
        {"current_master", host<current_master_body>},
    }};
    return functions;
}

// Leaves the table on the stack for the caller to name. It is filled once from the font it is
// given, so later edits by the script don't show up in it; functions such as masters, axes and
// glyph read the working font instead.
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
    // The counter is shared by the three lists and must go back to 0 before each, or the next list
    // would not start at index 1.
    i = 0;
    for (const auto& axis : font.axes) {
        // These rows carry the range and names only. The mapping between user and design values is
        // found through the axes function.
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
    // Glyphs appear as bare names, which scripts pass on to glyph or layer, so the snapshot stays
    // small even for a large font.
    for (const auto& glyph : font.glyphs) {
        lua_pushlstring(L, glyph.name.data(), glyph.name.size());
        lua_rawseti(L, -2, ++i);
    }
    lua_setfield(L, -2, "glyphs");
}

}  // namespace

// Sets the values and functions as plain globals, which a script can overwrite like any other. The
// snapshot comes from `font`, while the functions reach the run through the Lua state.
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
    // The dialogs are grouped in one table and don't pass through script_functions, so a new one
    // has to be added here.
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
