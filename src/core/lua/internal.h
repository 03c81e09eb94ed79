// What the files of the script host share: the run record every host function reaches
// through the state, the error objects, and the way host functions fail.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <lua.hpp>

#include "core/batch/batch.h"
#include "core/lang/lang.h"
#include "core/lua/lua.h"

namespace quillery::lua {

// fmt::format with a format chosen at run time (the English or the French text).
template <class... Args>
std::string vfmt(std::string_view format, const Args&... args) {
    return fmt::vformat(format, fmt::make_format_args(args...));
}

}  // namespace quillery::lua

namespace quillery::lua::detail {

using Clock = std::chrono::steady_clock;

// A host function's failure that the script may catch.
inline ScriptError failure(std::string text) { return ScriptError::external(std::move(text)); }
// Fields of the table on top of the stack.
inline void set_text(lua_State* L, const char* key, std::string_view value) {
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key);
}
inline void set_number(lua_State* L, const char* key, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}
inline void set_integer(lua_State* L, const char* key, lua_Integer value) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}
// Whether the text holds nothing but white space (an empty text does).
bool blank(std::string_view text);

// The bytes one state holds, with its ceiling; the printed output counts against it too, by
// the room its buffer takes (which grows ahead of its length).
struct Budget {
    std::size_t used = 0;
    std::size_t output = 0;
    std::size_t limit = 0;
    bool fits(std::size_t more) const { return more <= limit && used + output <= limit - more; }
};

// Everything one run shares between the host functions, the watchdog and the sandbox.
struct Run {
    Limits limits;
    Budget* budget = nullptr;
    Clock::time_point run_start;
    std::chrono::nanoseconds time_limit{0};
    std::chrono::nanoseconds dialog_time{0};
    std::shared_ptr<std::atomic<bool>> stop_flag;
    // The watchdog has raised once: from then on the run is ending, and it ends as a failure
    // with this text even if the script caught every raise (in a message handler, in a
    // __tostring called by print) and returned.
    bool fired = false;
    Clock::time_point fired_at;
    std::string fired_text;

    model::Font working_font;
    bool changed = false;
    // The component alignments of `working_font` are settled: resolving them again would
    // move nothing. Every edit clears it (`mark_changed`), the alignment queries set it.
    bool aligned_settled = false;
    std::string current_master_id;
    std::vector<std::string> selected_names;
    // What `batch` carries from one command to the next; empty at the start of every run but
    // for the host's backdrop setting.
    batch::BatchState batch_state;
    UiCallback ui_callback;
    std::string output_buffer;
    std::string language;
    // The language of every text the run words: its messages, its errors and its output.
    bool english = false;

    std::vector<std::filesystem::path> folders;
    std::string folders_text;
    std::filesystem::path keep_folder;
    std::function<void(const std::string&)> notice;

    // The text that ends the run now, if any: the Stop flag first, then the time limit.
    std::optional<std::string> watch_text() const;
};

// The run a state belongs to (kept in the extra space that every thread of a state shares).
Run& run_of(lua_State* L);
void set_run(lua_State* L, Run* run);
// The language of the run `L` belongs to.
inline bool en(lua_State* L) { return run_of(L).english; }

// The watchdog's check, also polled by our own long C loops: raises into `L` when the run
// must stop.
void watch(lua_State* L);
// The count hook.
void watchdog_hook(lua_State* L, lua_Debug* ar);

// Error objects: full user data holding a `ScriptError`, with a locked metatable.
void install_error_type(lua_State* L);
void push_error(lua_State* L, ScriptError error);
const ScriptError* to_error(lua_State* L, int index);
[[noreturn]] void raise(lua_State* L, ScriptError error);
// The message handler of protected calls whose errors end a chunk: strings get Lua's
// traceback, error objects become `Callback` errors; other values pass unchanged. Runs no
// script code.
int traceback_handler(lua_State* L);
// The error left at the top of the stack by a failed protected call or load, as a `ScriptError`.
ScriptError pop_error(lua_State* L, int status);

// Host functions: `Body` may throw `ScriptError`; it is raised into Lua as an error object.
// Lua's own errors (C++ exceptions of another type) pass through untouched.
template <int (*Body)(lua_State*)>
int host(lua_State* L) {
    std::optional<ScriptError> failure;
    int results = 0;
    try {
        results = Body(L);
    } catch (ScriptError& e) {
        failure = std::move(e);
    } catch (const std::bad_alloc&) {
        failure = ScriptError::memory();
    } catch (const std::exception& e) {
        failure = ScriptError::external(e.what());
    }
    if (failure) raise(L, std::move(*failure));
    // A call may take long on the C++ side (a large font, a batch line), and a loop of such
    // calls runs few Lua instructions between them: the count hook alone would see the limit
    // long after it passed. Every host call therefore looks at it on its way out, until the
    // watchdog has raised once (the script's grace is then the count hook's to keep).
    if (!run_of(L).fired) watch(L);
    return results;
}

// Argument reading with the errors of the calling frame.
std::string arg_text(lua_State* L, int position);
// `arg_text` without a copy for a string argument: the view points into the Lua string,
// which the call's stack holds until the function returns. A number is written into
// `storage`, which the view then points into.
std::string_view arg_view(lua_State* L, int position, std::string& storage);
std::optional<std::string> opt_text(lua_State* L, int position);
void arg_table(lua_State* L, int position);

// Argument reading of the script functions: the number kind (numbers and numeric strings),
// and whole numbers within [low, high].
double arg_number(lua_State* L, int position);
std::optional<double> opt_number(lua_State* L, int position);
lua_Integer arg_integer(lua_State* L, int position, lua_Integer low, lua_Integer high);
std::optional<lua_Integer> opt_integer(lua_State* L, int position, lua_Integer low, lua_Integer high);
// A position counted from 1 as the model's position: 0 acts as 1; a negative one is an
// argument error.
std::size_t arg_position(lua_State* L, int position);

// Fields of a table at `table` read through its normal indexing (metamethods honoured);
// nil and absent read as none; another kind fails with a conversion error.
std::optional<double> to_number(lua_State* L, int index);
std::optional<double> number_field(lua_State* L, int table, const char* key);
std::optional<bool> bool_field(lua_State* L, int table, const char* key);
std::optional<std::string> text_field(lua_State* L, int table, const char* key);

// The value of a check, or its error thrown for `host` to raise.
template <class T>
T must(Read<T> r) {
    if (!r) throw std::move(r.error());
    if constexpr (!std::is_void_v<T>) return std::move(*r);
}

// An edit changed `working_font`: the run has a change and the alignments may have moved.
inline void mark_changed(Run& run) {
    run.changed = true;
    run.aligned_settled = false;
}
// Brings every component alignment of `working_font` up to date without counting it as a
// change of the run; does nothing when nothing was edited since it last settled.
void settle_alignments(Run& run);

// The script functions, each registered under its name by `install_globals`.
// Glyphs and the font's records (glyphs.cpp)
int glyph_body(lua_State* L);
int layer_body(lua_State* L);
int font_info_body(lua_State* L);
int features_body(lua_State* L);
int set_width_body(lua_State* L);
int set_contours_body(lua_State* L);
int add_glyph_body(lua_State* L);
int remove_glyph_body(lua_State* L);
int rename_glyph_body(lua_State* L);
int set_unicode_body(lua_State* L);
int set_note_body(lua_State* L);
int set_mark_body(lua_State* L);
int set_export_body(lua_State* L);
int set_font_info_body(lua_State* L);
int set_features_body(lua_State* L);
// Anchors, components, guides, notes and seam records (records.cpp)
int anchors_body(lua_State* L);
int set_anchor_body(lua_State* L);
int components_body(lua_State* L);
int set_components_body(lua_State* L);
int align_components_body(lua_State* L);
int guides_body(lua_State* L);
int set_guides_body(lua_State* L);
int master_guides_body(lua_State* L);
int set_master_guides_body(lua_State* L);
int notes_body(lua_State* L);
int set_notes_body(lua_State* L);
int seams_body(lua_State* L);
// Sewing seams (records.cpp)
int sew_tangent_body(lua_State* L);
int sew_bridge_body(lua_State* L);
int sew_edge_body(lua_State* L);
int make_spiro_body(lua_State* L);
int unsew_body(lua_State* L);
// Curve tools, shapes, brush ink and SVG import (tools.cpp)
int curvature_jumps_body(lua_State* L);
int slide_node_body(lua_State* L);
int harmonize_body(lua_State* L);
int balance_handles_body(lua_State* L);
int curve_to_line_body(lua_State* L);
int shape_oval_body(lua_State* L);
int shape_ring_body(lua_State* L);
int shape_ring_arc_body(lua_State* L);
int shape_band_body(lua_State* L);
int shape_stroke_body(lua_State* L);
int tangent_ovals_body(lua_State* L);
int set_ink_body(lua_State* L);
int ink_cut_body(lua_State* L);
int ink_thickness_body(lua_State* L);
int ink_corners_body(lua_State* L);
int ink_stroke_end_body(lua_State* L);
int import_svg_body(lua_State* L);
int boards_body(lua_State* L);
int board_items_body(lua_State* L);
// Folder listing, axes, masters and instances (family.cpp)
int list_files_body(lua_State* L);
int axes_body(lua_State* L);
int add_axis_body(lua_State* L);
int masters_body(lua_State* L);
int add_master_body(lua_State* L);
int set_master_body(lua_State* L);
int remove_master_body(lua_State* L);
int instances_body(lua_State* L);
int add_instance_body(lua_State* L);
int remove_instance_body(lua_State* L);
// Kerning, spacing and vertical metrics (kerning.cpp)
int kern_body(lua_State* L);
int kerning_body(lua_State* L);
int kern_groups_body(lua_State* L);
int set_group_body(lua_State* L);
int propose_kern_groups_body(lua_State* L);
int compress_kerning_body(lua_State* L);
int space_classes_body(lua_State* L);
int vertical_metrics_body(lua_State* L);
int set_vertical_metrics_body(lua_State* L);
// Alignment zones and design rules (design.cpp)
int zones_body(lua_State* L);
int zone_check_body(lua_State* L);
int rule_check_body(lua_State* L);
int font_checks_body(lua_State* L);
int rule_stems_body(lua_State* L);
// Saving, compiling and exporting (output.cpp)
int save_body(lua_State* L);
int compile_body(lua_State* L);
int export_ttf_body(lua_State* L);
int export_otf_body(lua_State* L);
// Palettes, colour layers and languages (colour.cpp)
int palette_body(lua_State* L);
int set_palette_body(lua_State* L);
int color_layers_body(lua_State* L);
int set_color_layers_body(lua_State* L);
int language_coverage_body(lua_State* L);
int add_language_body(lua_State* L);

// Lua type names of values as the host reports them ("error" for error objects).
std::string kind_name(lua_State* L, int index);
// Bytes as UTF-8 with each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// The text a script gave (string, or number as Lua writes it); none for other values.
std::optional<std::string> lua_text(lua_State* L, int index);

// The memory limit in GB as the memory texts write it (1 for the programme's runs); per thread.
void set_memory_limit_text(std::size_t limit);

// Sandbox, globals and watched library functions.
void open_libraries(lua_State* L);
void install_sandbox(lua_State* L, Run& run);
void install_globals(lua_State* L, Run& run, const model::Font& font);
void install_watched_library(lua_State* L);
// Appends to the output buffer within the memory budget; raises the memory error beyond it.
void append_output(lua_State* L, std::string_view text);

}  // namespace quillery::lua::detail
