// The script host: one Lua 5.4 script run on a copy of the font, inside a fresh state that
// exists for that run only, under a time limit, a memory limit and a Stop flag; the sandbox
// and the globals a script sees; the conversions between model records and Lua values; the
// shared argument checks of the script functions; and the texts of every failure, in English
// or French by the language each run is given.
//
// The sandbox keeps a script from wandering off by accident (no process control, no C
// modules, no bytecode, files loaded only from the given folders), but `io.open` and an
// absolute `dofile` still reach the whole file system: it is not a security boundary.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "core/construct/construct.h"
#include "core/model/declarations.h"
#include "core/model/font.h"
#include "core/redraw/redraw.h"

struct lua_State;

namespace quillery::lua {

// ---------------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------------

// An error of a run, of a chunk load or of a host function.
struct ScriptError {
    enum class Kind : std::uint8_t { Syntax, Runtime, Memory, Argument, Conversion, Callback, External, Other };
    Kind kind = Kind::External;
    // Syntax, Runtime, Memory, External: the message; Other: its standard description;
    // Conversion: the optional message (see `has_message`).
    std::string message;
    bool has_message = false;
    // Argument: function name, position from 1, argument name.
    std::optional<std::string> function_name;
    int position = 0;
    std::optional<std::string> argument_name;
    // Conversion: the Lua type name of the value and the name of the host type wanted.
    std::string from;
    std::string to;
    // Callback: Lua's traceback where the error crossed back into the host.
    std::string traceback;
    // Argument, Callback: what went wrong underneath.
    std::shared_ptr<const ScriptError> cause;

    static ScriptError syntax(std::string message);
    static ScriptError runtime(std::string message);
    static ScriptError memory();
    static ScriptError external(std::string message);
    static ScriptError other(std::string description);
    static ScriptError conversion(std::string from, std::string to, std::optional<std::string> message = {});
    static ScriptError argument(std::optional<std::string> function_name, int position,
                                std::optional<std::string> argument_name, ScriptError cause);
    static ScriptError callback(std::string traceback, ScriptError cause);
};

namespace detail {
struct Run;
}

// The language of the texts worded on a state made outside a run (a test's own state): the
// functions below that take a state word in the language of the run the state belongs to,
// and this gives a bare state one, with `english`, for as long as it lives.
class StateLanguage {
public:
    StateLanguage(lua_State* L, bool english);
    ~StateLanguage();
    StateLanguage(const StateLanguage&) = delete;
    StateLanguage& operator=(const StateLanguage&) = delete;

private:
    lua_State* L_;
    std::unique_ptr<detail::Run> run_;
};

// The stop prefix: "the script stopped on an error: " / "le script s'est arrêté sur une erreur : ".
std::string stop_prefix(bool english);
// "script stopped (Stop button)" / "script arrêté (bouton Arrêter)".
std::string stop_text(bool english);

std::string describe_error(const ScriptError& error, bool english);
// Rewrites a conversion message and, in French, Lua's own phrases.
std::string localize_message(std::string_view text, bool english);
// In French, the fixed words of Lua's standard traceback in a text ("stack traceback:", "in
// main chunk", "in function 'f'"); the text unchanged in English or without a traceback.
std::string localize_traceback(std::string_view text, bool english);
std::string type_name_en(std::string_view name);
std::string type_name_fr(std::string_view name);
// The readable text of an error value a script caught: nothing when the value is neither a
// string nor an error object (the caller then keeps the value). In the language of the run
// `L` belongs to, as are the texts of the functions below that take a state.
std::optional<std::string> error_message(lua_State* L, int index);
// Short descriptions of a Lua value for messages and dialogs.
std::string value_text(lua_State* L, int index);
std::string value_text_quoted(lua_State* L, int index);
// The text `print` writes for one value; may call the script's `tostring` for tables and
// the like, and never fails on its account.
std::string print_text(lua_State* L, int index);
// An `External` error naming a failed file operation on `path`.
ScriptError io_error(std::string_view action_fr, std::string_view action_en, std::string_view path,
                     const std::error_code& error, bool english);

// Number texts. The plain rule: the shortest decimal that reads back the same, never an
// exponent ("2", "0.5", "-0", "NaN", "inf", "-inf"). The integer rule: integral and below
// 10^15 in magnitude, written as an integer ("0" for −0); else the plain rule.
std::string plain_number(double x);
std::string integer_number(double x);

// ---------------------------------------------------------------------------------
// Runs
// ---------------------------------------------------------------------------------

struct UiRequest {
    enum class Kind : std::uint8_t { Ask, Choose, Message };
    Kind kind = Kind::Message;
    std::optional<std::string> default_;  // Ask
    std::string text;                     // Ask: the prompt; Choose: the title; Message: the text
    std::vector<std::string> choices;     // Choose, never empty
};

struct UiAnswer {
    enum class Kind : std::uint8_t { Text, Choice, Ok, Cancel, NoInterface };
    Kind kind = Kind::Cancel;
    std::string text;        // Text
    std::size_t choice = 0;  // Choice, from 0
};

using UiCallback = std::function<UiAnswer(const UiRequest&)>;

// What the caller hands to a run besides the font and the script.
struct ScriptHost {
    std::vector<std::string> selection;
    std::vector<std::filesystem::path> folders;  // where require, loadfile and dofile look
    // Where `save` keeps the previous version of a file it must rewrite in place (a folder
    // that takes no new file); without one such a save is refused.
    std::filesystem::path keep_folder;
    // Told at once where that previous version is, before the rewrite starts (the command
    // line writes it to standard error); without it the note goes to the run's output.
    std::function<void(const std::string&)> notice;
    std::optional<std::string> current_master;
    std::shared_ptr<std::atomic<bool>> stop_flag;
    UiCallback ui_callback;
    // Whether the `batch` lines that move whole layers take their backdrop along: the
    // application's setting; on for the command line.
    bool backdrop_follows = true;
};

struct ScriptSuccess {
    model::Font font;
    std::string output;
    bool changed = false;
};

struct ScriptFailure {
    std::string message;
    std::string output;
};

using ScriptRun = std::variant<ScriptSuccess, ScriptFailure>;

// The limits inside a run. Both callers of the program use the defaults; tests and the fuzz
// target choose smaller ones.
struct Limits {
    std::size_t memory = std::size_t{1} << 30;  // bytes the state (and the printed output) may hold
    int watchdog_period = 10'000;               // Lua instructions between two watchdog checks
    // Once the watchdog has raised, how long a script that catches its error may still run
    // before every instruction raises it again, so that the run really ends.
    std::chrono::milliseconds grace{250};
};

// Runs the script on a copy of `font` and returns only when it has ended; the caller's font
// is never changed. `language` "en" in any letter case gives English texts, anything else
// French.
ScriptRun run_hosted(const model::Font& font, std::string_view script, std::string_view language,
                     std::chrono::nanoseconds time_limit, ScriptHost host);
ScriptRun run_hosted(const model::Font& font, std::string_view script, std::string_view language,
                     std::chrono::nanoseconds time_limit, ScriptHost host, const Limits& limits);

// The bytes held by every Lua state of the process, each running state's counted in steps
// of up to 64 KB: zero once every run has closed its state.
std::size_t live_state_bytes();

// ---------------------------------------------------------------------------------
// Sandbox helpers
// ---------------------------------------------------------------------------------

// The folders as one text for messages, "no folder allowed" / "aucun dossier permis" when empty.
std::string allowed_folders_text(const std::vector<std::filesystem::path>& folders, bool english);
// For each folder, "<folder>/?.lua" then "<folder>/?/init.lua".
std::vector<std::string> package_path(const std::vector<std::filesystem::path>& folders);
// A path a script gave to loadfile (absolute paths only inside a folder) or dofile (absolute
// paths anywhere); nothing when it cannot be placed. A ".." component never resolves.
std::optional<std::filesystem::path> resolve_script_path(std::string_view path,
                                                         const std::vector<std::filesystem::path>& folders,
                                                         bool absolute_anywhere);

// ---------------------------------------------------------------------------------
// Model records as Lua tables (each pushes one new table, or fails with a memory error)
// ---------------------------------------------------------------------------------

void point_table(lua_State* L, double x, double y);
void location_table(lua_State* L, const model::Location& location);
void master_table(lua_State* L, const model::Master& master);
void brush_table(lua_State* L, const brush::Brush& brush);
void guide_table(lua_State* L, const std::vector<model::Guide>& guides);
void contours_table(lua_State* L, const std::vector<model::Contour>& contours);

void zones_table(lua_State* L, const redraw::ZoneMeasure& zone);

// ---------------------------------------------------------------------------------
// Lua values read into model records. Each reads the value at `index` of the stack.
// A failure is returned; the Lua errors of reading a field (a metamethod that raises) pass.
// ---------------------------------------------------------------------------------

template <class T>
using Read = std::expected<T, ScriptError>;

// A value that is absent from the stack (a missing argument) is read like nil.
Read<std::optional<std::uint8_t>> read_label(lua_State* L, int index);
Read<model::Rgba> read_color(lua_State* L, int index);
Read<std::optional<std::uint32_t>> read_code_point(std::optional<std::int64_t> value, bool english);
Read<std::vector<model::Guide>> read_guides(lua_State* L, int index, std::string_view context);
// `index` 0 stands for no table.
Read<model::Location> read_location(lua_State* L, const model::Font& font, int index, std::string_view context);
Read<seam::Params> read_seam_params(lua_State* L, int index);

// cx, cy, rx, ry, k.
using Ellipse = construct::Oval;
Read<Ellipse> read_ellipse(lua_State* L, int index, std::string_view context);

Read<brush::Brush> read_brush(lua_State* L, int index);
Read<std::optional<double>> read_brush_number(lua_State* L, int index, std::string_view context, std::string_view key);
Read<std::vector<model::Contour>> read_contours(lua_State* L, int index);

// ---------------------------------------------------------------------------------
// Argument checks and lookups
// ---------------------------------------------------------------------------------

inline constexpr double COORDINATE_BOUND = 32767.0;

Read<std::size_t> find_glyph(const model::Font& font, std::string_view name, bool english);
Read<void> find_master(const model::Font& font, std::string_view key, bool english);
Read<void> check_fields(lua_State* L, int index, const std::vector<std::string_view>& accepted, std::string_view label);
Read<double> require_field(lua_State* L, int index, const char* key, std::string_view label);
Read<double> finite_number(std::string_view label, double x, bool english);
Read<double> check_finite(std::string_view label, double x, bool english);
Read<double> check_range(std::string_view label, double x, double low, double high, bool english);
Read<void> check_glyph_name(std::string_view name, bool english);
// The drawing of a glyph's layer as the ink measurements see it: the layer's outline (its
// inked form when it carries brush ink) with its components placed; an empty outline when
// the glyph has no layer under `master`. Fails with the glyph and master lookup texts.
Read<geom::BezPath> inked_layer(const model::Font& font, std::string_view glyph, std::string_view master, bool english);
Read<void> unicode_owner(const model::Font& font, std::optional<std::uint32_t> code_point, std::string_view name, bool english);

}  // namespace quillery::lua
