// What the files of the script host share: the run record every host function reaches
// through the state, the error objects, and the way host functions fail.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <lua.hpp>

#include "core/batch/batch.h"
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
    std::string current_master_id;
    std::vector<std::string> selected_names;
    // What `batch` carries from one command to the next; empty at the start of every run.
    batch::BatchState batch_state;
    UiCallback ui_callback;
    std::string output_buffer;
    std::string language;

    std::vector<std::filesystem::path> folders;
    std::string folders_text;

    // The text that ends the run now, if any: the Stop flag first, then the time limit.
    std::optional<std::string> watch_text() const;
};

// The run a state belongs to (kept in the extra space that every thread of a state shares).
Run& run_of(lua_State* L);
void set_run(lua_State* L, Run* run);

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
    return results;
}

// Argument reading with the errors of the calling frame.
std::string arg_text(lua_State* L, int position);
std::optional<std::string> opt_text(lua_State* L, int position);
void arg_table(lua_State* L, int position);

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
