// The sandbox: which libraries a script gets, the functions replaced or refused, and the
// loading of other Lua files from the allowed folders only, as text only.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/lua/internal.h"

namespace quillery::lua {

namespace fs = std::filesystem;
using lang::tr;
using detail::en;

// Text for error messages, not for lookups: paths are made valid UTF-8 on the way. install_sandbox
// stores the result in run.folders_text, where the messages of require, loadfile and dofile take
// it.
std::string allowed_folders_text(const std::vector<fs::path>& folders, bool english) {
    if (folders.empty()) return tr(english, "aucun dossier permis", "no folder allowed");
    std::string text;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (i) text += ", ";
        text += detail::lossy_utf8(folders[i].string());
    }
    return text;
}

// Two patterns a folder, in the order find_module tries them: /s gives /s/?.lua, then
// /s/?/init.lua.
std::vector<std::string> package_path(const std::vector<fs::path>& folders) {
    std::vector<std::string> patterns;
    for (const auto& folder : folders) {
        patterns.push_back(detail::lossy_utf8((folder / "?.lua").string()));
        patterns.push_back(detail::lossy_utf8((folder / "?" / "init.lua").string()));
    }
    return patterns;
}

namespace {

// The components of a path, without empty and "." ones.
std::vector<std::string> components(std::string_view path) {
    // "/a//./b/" gives a, b. ".." is kept, so that callers can refuse it. The loop runs up to and
    // including the end of the text, and the step past each cut makes it stop, for an empty path
    // too.
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= path.size()) {
        auto cut = path.find('/', at);
        if (cut == std::string_view::npos) cut = path.size();
        std::string_view part = path.substr(at, cut - at);
        if (!part.empty() && part != ".") out.emplace_back(part);
        at = cut + 1;
    }
    return out;
}

// The overload with an error code answers false for a missing or unreachable path where the other
// one would throw.
bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

// Decides which file a script's path stands for, or none. loadfile passes false for
// `absolute_anywhere`, dofile true. A relative path is tried in the folders in order and must name
// a regular file; an absolute one comes back without that test, leaving a missing file to the
// reader's own error.
std::optional<fs::path> resolve_script_path(std::string_view path, const std::vector<fs::path>& folders,
                                            bool absolute_anywhere) {
    const auto parts = components(path);
    // Whole components are compared, so "a..b.lua" is an ordinary name while "a/../b.lua" climbs.
    const bool climbs = std::find(parts.begin(), parts.end(), "..") != parts.end();
    if (!path.empty() && path.front() == '/') {
        // Tested before `climbs`: when absolute paths are allowed anywhere, ".." in them is
        // accepted.
        if (absolute_anywhere) return fs::path(path);
        if (climbs) return std::nullopt;
        for (const auto& folder : folders) {
            const auto base = components(folder.string());
            // Compared component by component, not as text: the folder /home/s covers
            // /home/s/x.lua but not /home/scripts/x.lua. The path must also be longer than the
            // folder, since the folder itself isn't a script, and a folder given as a relative
            // path matches nothing here.
            if (folder.string().starts_with("/") && parts.size() > base.size() &&
                std::equal(base.begin(), base.end(), parts.begin()))
                return fs::path(path);
        }
        return std::nullopt;
    }
    if (climbs) return std::nullopt;
    for (const auto& folder : folders) {
        fs::path candidate = folder / fs::path(path);
        if (is_file(candidate)) return candidate;
    }
    return std::nullopt;
}

namespace detail {

namespace {

// ---------------------------------------------------------------------------------
// Refusals
// ---------------------------------------------------------------------------------

int disabled_body(lua_State* L) {
    // One body serves the functions that set_disabled replaces; the closure's upvalue holds the
    // full name, such as "os.exit", for the message.
    const std::string name = lua_tostring(L, lua_upvalueindex(1));
    throw ScriptError::external(
        vfmt(en(L) ? "{} is disabled in Quillery" : "{} est désactivé dans Quillery", name));
}

int loadlib_body(lua_State* L) {
    throw ScriptError::external(tr(en(L), "package.loadlib est désactivé dans Quillery", "package.loadlib is disabled in Quillery"));
}

int dump_body(lua_State* L) {
    throw ScriptError::external(tr(en(L), "string.dump est désactivé dans Quillery (le bytecode Lua n'est pas accepté)",
                                   "string.dump is disabled in Quillery (Lua bytecode is not accepted)"));
}

// Returns a string because that is how an entry of package.searchers says it found nothing; an
// error would stop the search instead.
int no_c_modules(lua_State* L) {
    lua_pushliteral(L, "\n\tcan't load C modules in safe mode");
    return 1;
}

// Finalizers run with the watchdog off (Lua stops hooks during them), so a looping one would
// hang the run and the closing of the state.
int setmetatable_body(lua_State* L) {
    // The key is read raw, so an __index on the metatable can neither run code here nor make __gc
    // seem present. Lua marks a value for finalization when __gc is in the metatable as it is set,
    // so a field added afterwards doesn't turn into a finalizer.
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        if (lua_rawget(L, 2) != LUA_TNIL)
            throw ScriptError::external(tr(en(L), "setmetatable : __gc n'est pas accepté dans Quillery (un finaliseur "
                                           "échapperait à la limite de temps)",
                                           "setmetatable: __gc is not accepted in Quillery (a finalizer would "
                                           "escape the time limit)"));
        lua_pop(L, 1);
    }
    // Calls the original setmetatable, kept as the upvalue, with the arguments unchanged. It goes
    // under them because lua_call expects the function first; what the stack holds afterwards is
    // the original's results.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// ---------------------------------------------------------------------------------
// Coroutines killed by the watchdog
// ---------------------------------------------------------------------------------
//
// A coroutine that the watchdog's error killed keeps its hooks off; closing it would run
// its pending __close handlers unwatched. Once the watchdog has fired, such a coroutine is
// never closed: the watchdog's error is raised again instead.

bool dead_by_error(lua_State* co) {
    // A coroutine that failed keeps its error code as status, while one that finished or hasn't
    // started reports LUA_OK and a suspended one LUA_YIELD.
    const int status = lua_status(co);
    return status != LUA_OK && status != LUA_YIELD;
}

int close_body(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    // Both conditions count. A coroutine that failed by itself, with the watchdog not fired, is
    // closed by the original function below, and its __close handlers run as usual.
    if (co && dead_by_error(co) && run_of(L).fired) {
        watch(L);
        // The same shape coroutine.close gives for a coroutine that ended in error: false and a
        // message. The original isn't called, since it would run the pending handlers.
        lua_pushboolean(L, 0);
        lua_pushliteral(L, "dead coroutine");
        return 2;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The function that coroutine.wrap hands to a script. It moves the arguments to the coroutine,
// resumes it and moves the results back; on an error it closes the coroutine, unless the watchdog
// has fired, and raises the error in the caller.
int wrapped_call(lua_State* L) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    const int narg = lua_gettop(L);
    if (!lua_checkstack(co, narg)) return luaL_error(L, "too many arguments to resume");
    lua_xmove(L, co, narg);
    int nres = 0;
    const int status = lua_resume(co, L, narg, &nres);
    if (status == LUA_OK || status == LUA_YIELD) {
        // On failure the results are dropped from the coroutine's stack, so that it stays usable
        // for another resume.
        if (!lua_checkstack(L, nres + 1)) {
            lua_pop(co, nres);
            return luaL_error(L, "too many results to resume");
        }
        lua_xmove(co, L, nres);
        return nres;
    }
    // The error value is moved over first because resetting the thread clears its stack.
    lua_xmove(co, L, 1);
    int closed = status;
    if (dead_by_error(co)) {
        if (run_of(L).fired) {
            watch(L);
        } else {
            // Runs the pending __close handlers, which may raise an error of their own. The value
            // left on the coroutine is moved on top of the first, and lua_error below raises that
            // one.
            closed = lua_resetthread(co);
            lua_xmove(co, L, 1);
        }
    }
    // A text message gets the position of the caller in front, as with Lua's own wrap. Other error
    // values pass unchanged, and after a memory error nothing is added, because joining strings
    // would allocate again.
    if (closed != LUA_ERRMEM && lua_type(L, -1) == LUA_TSTRING) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

// Takes the place of coroutine.wrap, whose own version closes a failed coroutine in any case. The
// new thread is held as the closure's upvalue, which keeps it from being collected while the
// script still has the function.
int wrap(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    lua_pushcclosure(L, wrapped_call, 1);
    return 1;
}

// ---------------------------------------------------------------------------------
// Loading files
// ---------------------------------------------------------------------------------

std::string display(const fs::path& path) { return lossy_utf8(path.string()); }

// Compiles a file's text; the chunk is named by its path as it is.
int compile(lua_State* L, const std::string& text, const fs::path& path) {
    // The leading "=" makes Lua show the name as it stands in messages, instead of as [string
    // "..."]. Mode "t" refuses precompiled chunks. On success the function is left on the stack,
    // otherwise the error message; the status tells which.
    const std::string name = "=" + display(path);
    return luaL_loadbufferx(L, text.data(), text.size(), name.c_str(), "t");
}

// Runs the function at the top with `nargs` arguments above it; an error, given Lua's
// traceback, is raised again.
int call_chunk(lua_State* L, int nargs) {
    const int base = lua_gettop(L) - nargs;  // the function's slot
    lua_pushcfunction(L, traceback_handler);
    // The handler goes below the function. With the function at 4 and one argument at 5, base is
    // 4; the handler takes slot 4 and the function moves to 5.
    lua_insert(L, base);
    const int status = lua_pcall(L, nargs, LUA_MULTRET, base);
    // With the handler gone, the results start at `base`, or the error value is on top ready to be
    // raised. A top of 5 with base 4 means two results.
    lua_remove(L, base);
    if (status != LUA_OK) lua_error(L);
    return lua_gettop(L) - base + 1;
}

// Each dot becomes a slash, so "a.b" is looked for as a/b.lua, then a/b/init.lua, folder after
// folder. Since no dot survives the change, no ".." can remain in the name.
std::optional<fs::path> find_module(const Run& run, std::string_view name) {
    std::string relative(name);
    std::replace(relative.begin(), relative.end(), '.', '/');
    // A name beginning with "." or "/" would leave the folders.
    if (relative.empty() || relative.front() == '/') return std::nullopt;
    for (const auto& folder : run.folders) {
        fs::path file = folder / (relative + ".lua");
        if (is_file(file)) return file;
        file = folder / relative / "init.lua";
        if (is_file(file)) return file;
    }
    return std::nullopt;
}

// Shared by require, which raises it, and by the searcher, which returns it as its reason.
std::string require_not_found(const Run& run, std::string_view name) {
    return vfmt(run.english ? "require: module \"{}\" not found in the scripts and plugins folders ({})"
                                       : "require : module « {} » introuvable dans les dossiers de scripts et de "
                                         "greffons ({})",
                       name, run.folders_text);
}

// `shown` is what the message calls the file: require gives the path it found, dofile the path as
// the script wrote it.
std::string read_or_raise(const fs::path& file, std::string_view shown, bool english) {
    auto text = files::read_text(file);
    if (!text) throw io_error("impossible de lire", "cannot read", shown, text.error(), english);
    return std::move(*text);
}

// Returns the value in package.loaded when there is one; otherwise it finds the file, runs it and
// stores the result there. Folders come from the run and not from package.path, so a script that
// edits that field doesn't change where modules are looked for.
int require_body(lua_State* L) {
    Run& run = run_of(L);
    const std::string name = arg_text(L, 1);
    lua_settop(L, 1);
    // Both tables are fetched again at each call, and a script may have replaced them, so their
    // types are tested before use.
    if (lua_getglobal(L, "package") != LUA_TTABLE) throw ScriptError::conversion(kind_name(L, -1), "table");
    if (lua_getfield(L, -1, "loaded") != LUA_TTABLE) throw ScriptError::conversion(kind_name(L, -1), "table");
    const int loaded = lua_gettop(L);
    // Anything but nil counts as loaded, false included.
    if (lua_getfield(L, loaded, name.c_str()) != LUA_TNIL) return 1;
    lua_pop(L, 1);
    const auto file = find_module(run, name);
    if (!file) throw ScriptError::external(require_not_found(run, name));
    const std::string text = read_or_raise(*file, display(*file), en(L));
    const int status = compile(L, text, *file);
    if (status != LUA_OK) throw pop_error(L, status);
    // The module gets its own name as its argument, readable there as `...`.
    lua_pushlstring(L, name.data(), name.size());
    const int results = call_chunk(L, 1);
    // A module that returns nothing or nil is recorded as true, so the next require of it finds a
    // value and doesn't run the file again.
    if (results == 0 || lua_isnil(L, -results)) {
        lua_settop(L, loaded);
        lua_pushboolean(L, 1);
    } else {
        // Keeps the first result and drops the rest: three results at 6, 7 and 8 give a new top of
        // 8 - 3 + 1 = 6.
        lua_settop(L, lua_gettop(L) - results + 1);
    }
    // lua_setfield pops the value it stores, so a copy is made first and the original is left as
    // the result.
    lua_pushvalue(L, -1);
    lua_setfield(L, loaded, name.c_str());
    return 1;
}

// package.searchers[2]: the same confined, text-only search as require.
int searcher_body(lua_State* L) {
    Run& run = run_of(L);
    const std::string name = arg_text(L, 1);
    const auto file = find_module(run, name);
    // Not finding the module is a normal answer for a searcher, given as a string. A file that
    // exists but can't be read or compiled raises an error.
    if (!file) {
        const std::string message = "\n\t" + require_not_found(run, name);
        lua_pushlstring(L, message.data(), message.size());
        return 1;
    }
    const std::string text = read_or_raise(*file, display(*file), en(L));
    const int status = compile(L, text, *file);
    if (status != LUA_OK) throw pop_error(L, status);
    const std::string shown = display(*file);
    // The two results of a successful search: the compiled function, already on the stack, and the
    // file's path, which Lua hands to the loader as extra data.
    lua_pushlstring(L, shown.data(), shown.size());
    return 2;
}

int loadfile_body(lua_State* L) {
    Run& run = run_of(L);
    const std::string path = arg_text(L, 1);
    // With false, an absolute path must lie in one of the folders too. A refused path raises an
    // error, while a file that can't be read or compiled gives nil and a message, as Lua's
    // loadfile does.
    const auto file = resolve_script_path(path, run.folders, false);
    if (!file)
        throw ScriptError::external(vfmt(
            en(L) ? "loadfile: \"{}\" is outside the scripts and plugins folders ({})"
                            : "loadfile : « {} » est hors des dossiers de scripts et de greffons ({})",
            path, run.folders_text));
    auto text = files::read_text(*file);
    if (!text) {
        // The error object is built for its text and isn't thrown.
        const std::string message = io_error("impossible de lire", "cannot read", path, text.error(), en(L)).message;
        lua_pushnil(L);
        lua_pushlstring(L, message.data(), message.size());
        return 2;
    }
    const int status = compile(L, *text, *file);
    if (status != LUA_OK) {
        const std::string message = describe_error(pop_error(L, status), en(L));
        lua_pushnil(L);
        lua_pushlstring(L, message.data(), message.size());
        return 2;
    }
    // The compiled function lies just below this nil, so the script receives the function and then
    // nil where a message would be.
    lua_pushnil(L);
    return 2;
}

int dofile_body(lua_State* L) {
    Run& run = run_of(L);
    const std::string path = arg_text(L, 1);
    // The path has been copied out, so the stack can be emptied. What call_chunk then leaves on it
    // are the file's results, all of which go back to the script.
    lua_settop(L, 0);
    // With true, an absolute path is taken wherever it points; a relative one is still searched
    // for in the folders.
    const auto file = resolve_script_path(path, run.folders, true);
    if (!file)
        throw ScriptError::external(vfmt(
            en(L) ? "dofile: \"{}\" not found (absolute path, or relative to a scripts folder: {})"
                            : "dofile : « {} » introuvable (chemin absolu, ou relatif à un dossier de scripts : {})",
            path, run.folders_text));
    const std::string text = read_or_raise(*file, path, en(L));
    const int status = compile(L, text, *file);
    if (status != LUA_OK) throw pop_error(L, status);
    return call_chunk(L, 0);
}

// The `msg` of the wrappers below: turns a caught error value into the text a script sees. A value
// that error_message gives no text for goes through unchanged.
int message_function(lua_State* L) {
    lua_settop(L, 1);
    if (auto text = error_message(L, 1)) lua_pushlstring(L, text->data(), text->size());
    return 1;
}

// The helpers come in as arguments and stay in locals, so a script that later replaces `type` or
// `string.byte` doesn't alter the test. Byte 27 starts a precompiled chunk. The caller's `mode` is
// ignored in favour of "t", which also covers chunks supplied by a function. The count from
// `select` separates an environment given as nil from none given, which `load` treats differently.
constexpr const char* load_wrapper = R"lua(
local refusal, load, select, type, byte = ...
return function(chunk, name, mode, ...)
  if type(chunk) == "string" and byte(chunk, 1) == 27 then return nil, refusal end
  if select("#", ...) > 0 then return load(chunk, name, "t", ...) end
  return load(chunk, name, "t")
end
)lua";

// The script's xpcall handler runs after the failed call has unwound, with the watchdog on:
// Lua would run it inside the error, where a hook-raised error leaves hooks off.
constexpr const char* pcall_wrapper = R"lua(
local msg, pcall, pack, unpack, type = ...
local function safe_pcall(f, ...)
  local r = pack(pcall(f, ...))
  if not r[1] then r[2] = msg(r[2]) end
  return unpack(r, 1, r.n)
end
local function safe_xpcall(f, handler, ...)
  if type(handler) ~= "function" then
    error("bad argument #2 to 'xpcall' (function expected, got " .. type(handler) .. ")", 2)
  end
  local r = pack(pcall(f, ...))
  if r[1] then return unpack(r, 1, r.n) end
  local ok, v = pcall(handler, msg(r[2]))
  if ok then return false, v end
  return false, msg(v)
end
return safe_pcall, safe_xpcall
)lua";

// Expects `nargs` values already pushed. The compiled chunk lands on top of them and is moved
// below: with five arguments it goes to index -6, the order lua_call needs.
void run_wrapper_chunk(lua_State* L, const char* source, const char* name, int nargs, int nresults) {
    if (luaL_loadbufferx(L, source, std::strlen(source), name, "t") != LUA_OK) lua_error(L);
    lua_insert(L, -nargs - 1);
    lua_call(L, nargs, nresults);
}

// The field stays a function, so a script that calls it gets an error with the function's name
// rather than a complaint about calling nil.
void set_disabled(lua_State* L, const char* table, const char* function) {
    lua_getglobal(L, table);
    lua_pushstring(L, vfmt("{}.{}", table, function).c_str());
    lua_pushcclosure(L, host<disabled_body>, 1);
    lua_setfield(L, -2, function);
    lua_pop(L, 1);
}

// Replaces t[name] by a closure of `f` holding the old value.
void wrap_field(lua_State* L, const char* table, const char* name, lua_CFunction f) {
    if (table) lua_getglobal(L, table);
    else lua_pushglobaltable(L);
    // Holds whatever the field contains at this moment, so a second wrap of one field goes around
    // the first, and the order of the calls in install_sandbox matters.
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, f, 1);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// ---- Files a script opens: regular files only

// A named pipe or a device opened by a script would block its read or write where the
// watchdog cannot reach it (inside the C library), so every road by which a script opens a
// file by name takes regular files only. io.open opens without blocking and looks at what
// it opened; the other roads look before they let Lua open.

std::string not_regular_text(const char* path, bool english) {
    return std::string(path) + ": " + lang::io_reason(lang::make_error_code(lang::IoError::not_regular), english);
}

// The files of the process itself under /proc: a script writing /proc/self/mem rewrites the
// program's code, and reading it reads any of the program's memory, as its other files there
// (descriptors, environment, maps) give the program away. They are regular files to fstat,
// so the open file is asked where it lies: on the process file system, under the folder of
// this process or of one of its threads, whatever name led there (self, thread-self, a pid).
bool own_process_file(int fd) {
    struct statfs where {};
    // A question that can't be answered counts as yes, here and at readlink below, so the file is
    // then refused.
    if (::fstatfs(fd, &where) != 0) return true;
    if (where.f_type != PROC_SUPER_MAGIC) return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    // readlink writes no terminating zero, so the view below is cut to the `n` bytes it returned.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return true;
    const std::string pid = std::to_string(::getpid());
    for (const std::string& part : components(std::string_view(target, static_cast<std::size_t>(n)))) {
        // For process 4321, the target /proc/4321/mem matches on its second component, whichever
        // name the script used.
        if (part == pid) return true;
        if (part.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat task {};
        // A thread can be reached as /proc/<thread id> as well. /proc/self/task lists this
        // process's threads, so a number found there belongs to it, while the number of another
        // process doesn't match.
        if (::stat(("/proc/self/task/" + part).c_str(), &task) == 0) return true;
    }
    return false;
}

std::string own_process_text(const char* path, bool english) {
    return std::string(path) + ": " +
           tr(english, "fichier du processus de Quillery lui-même, refusé aux scripts",
              "a file of Quillery's own process, refused to scripts");
}

// The same question for a name not opened yet: false when nothing of that name is there.
bool own_process_name(const char* path) {
    // O_PATH gives a descriptor for the name without opening the file for reading or writing, so a
    // pipe doesn't block and a device isn't started by the question.
    const int fd = ::open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    const bool own = own_process_file(fd);
    ::close(fd);
    return own;
}

// The io library calls this through `closef` when a script closes the file or its handle is
// collected. luaL_fileresult turns the outcome into true, or nil with a message and a code.
int close_stream(lua_State* L) {
    auto* stream = static_cast<luaL_Stream*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    const int result = std::fclose(stream->f);
    return luaL_fileresult(L, result == 0, nullptr);
}

// Stands in for io.open and keeps its contract: a handle, or nil, a message and an error number. A
// malformed mode is an argument error.
int open_regular(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    // The modes Lua itself accepts: r, w or a, an optional '+', then any 'b'.
    const char* m = mode;
    int flags = 0;
    switch (*m++) {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: return luaL_argerror(L, 2, "invalid mode");
    }
    if (*m == '+') {
        // The access modes are values of one field, not separate bits: on Linux O_WRONLY is 1 and
        // O_RDWR is 2, and both together would be 3. O_WRONLY is therefore cleared first, so "w+"
        // ends as read-write with create and truncate.
        flags = (flags & ~O_WRONLY) | O_RDWR;
        ++m;
    }
    while (*m == 'b') ++m;
    if (*m != '\0') return luaL_argerror(L, 2, "invalid mode");
    // The handle is made before the file is opened. Lua may raise a memory error while allocating
    // it, and at this point there is no descriptor yet that could be left open.
    auto* stream = static_cast<luaL_Stream*>(lua_newuserdatauv(L, sizeof(luaL_Stream), 0));
    stream->closef = nullptr;  // not yet a file: a collected handle closes nothing
    luaL_setmetatable(L, LUA_FILEHANDLE);
    // O_NONBLOCK lets the open of a named pipe return at once instead of waiting for the other
    // end, and O_NOCTTY keeps a terminal from becoming the process's controlling one. The
    // permissions 0666 are narrowed by the umask, as with fopen.
    const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return luaL_fileresult(L, 0, path);
    struct stat status {};
    // Asks about the open descriptor and not the name, so the answer concerns the very file that
    // will be read or written, even if the name has been given to another since.
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular || own_process_file(fd)) {
        ::close(fd);
        lua_pushnil(L);
        const std::string text = regular ? own_process_text(path, en(L)) : not_regular_text(path, en(L));
        lua_pushlstring(L, text.data(), text.size());
        // The third result matches io.open's error number: EACCES for a file of the process
        // itself, EINVAL for something that isn't a regular file.
        lua_pushinteger(L, regular ? EACCES : EINVAL);
        return 3;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the stream owns the descriptor, and fclose in close_stream closes both. The
    // non-blocking flag, needed just for the open, has been taken off again.
    stream->f = ::fdopen(fd, mode);
    if (!stream->f) {
        // close may overwrite errno, from which luaL_fileresult takes its message, so the value is
        // saved and put back.
        const int error = errno;
        ::close(fd);
        errno = error;
        return luaL_fileresult(L, 0, path);
    }
    // Set last: until `closef` is filled in, the io library treats the handle as closed, which is
    // right for the early returns above.
    stream->closef = close_stream;
    return 1;
}

// io.lines, io.input and io.output given a name: the name must be a regular file (or, for
// io.output, not exist yet) before Lua opens it.
int regular_name_first(lua_State* L) {
    // A call without arguments, or with an open file handle, names nothing and goes straight to
    // the original function.
    if (lua_type(L, 1) == LUA_TSTRING) {
        const char* path = lua_tostring(L, 1);
        struct stat status {};
        // stat follows links, so a link to a pipe is judged as the pipe. When it fails, for a name
        // that doesn't exist say, Lua's function goes on and creates the file or reports the error
        // itself.
        if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
            const std::string text = not_regular_text(path, en(L));
            // The text holds a path chosen by the script, so it is passed as an argument: a "%" in
            // it must not be read as a format.
            return luaL_error(L, "%s", text.c_str());
        }
        if (own_process_name(path)) {
            const std::string text = own_process_text(path, en(L));
            return luaL_error(L, "%s", text.c_str());
        }
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void regular_files_only(lua_State* L) {
    lua_getglobal(L, "io");
    lua_pushcfunction(L, open_regular);
    lua_setfield(L, -2, "open");
    lua_pop(L, 1);
    // These three keep Lua's own code behind the check, whereas io.open is replaced outright.
    for (const char* name : {"lines", "input", "output"}) wrap_field(L, "io", name, regular_name_first);
}

#ifdef QUILLERY_SCRIPT_NO_IO_WRITES
int open_for_reading(lua_State* L) {
    const char* mode = luaL_optstring(L, 2, "r");
    // Just "r" and "rb" pass, compared as whole strings, so "r+" is refused as a mode that can
    // write.
    if (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0) return luaL_error(L, "io writes are off");
    lua_settop(L, 1);
    lua_pushstring(L, "r");
    lua_pushvalue(L, lua_upvalueindex(1));
    // The path and "r" are on the stack with the earlier io.open above them; moving that to the
    // bottom gives the order function, path, mode.
    lua_insert(L, 1);
    lua_call(L, 2, LUA_MULTRET);
    return lua_gettop(L);
}

void restrict_io_to_reading(lua_State* L) {
    lua_getglobal(L, "io");
    for (const char* name : {"write", "output", "stdout", "stderr", "tmpfile", "lines", "input", "read", "close"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    // Wraps the io.open found at this point. Called after regular_files_only, it wraps
    // open_regular, so the regular-file checks still apply to reads.
    lua_getfield(L, -1, "open");
    lua_pushcclosure(L, open_for_reading, 1);
    lua_setfield(L, -2, "open");
    lua_pop(L, 1);
}
#endif

}  // namespace

void open_libraries(lua_State* L) {
    // The set of libraries a script starts with. Lua's debug library isn't among them.
    const std::pair<const char*, lua_CFunction> libraries[] = {
        {LUA_GNAME, luaopen_base},          {LUA_COLIBNAME, luaopen_coroutine}, {LUA_TABLIBNAME, luaopen_table},
        {LUA_IOLIBNAME, luaopen_io},        {LUA_OSLIBNAME, luaopen_os},        {LUA_STRLIBNAME, luaopen_string},
        {LUA_UTF8LIBNAME, luaopen_utf8},    {LUA_MATHLIBNAME, luaopen_math},    {LUA_LOADLIBNAME, luaopen_package},
    };
    for (const auto& [name, open] : libraries) {
        // The last argument makes the library a global as well as an entry in package.loaded. The
        // copy left on the stack isn't needed and is popped.
        luaL_requiref(L, name, open, 1);
        lua_pop(L, 1);
    }
    // Lua's searchers for C libraries, and its file searcher (any file of package.path,
    // bytecode too), never run.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    lua_pushcfunction(L, host<searcher_body>);
    lua_rawseti(L, -2, 2);
    // Places 3 and 4 belong to the loader for C libraries and the all-in-one loader. They are
    // overwritten rather than removed, so the list keeps its length; place 1, which looks in
    // package.preload, stays as Lua made it.
    for (int i = 3; i <= 4; ++i) {
        lua_pushcfunction(L, no_c_modules);
        lua_rawseti(L, -2, i);
    }
    lua_pop(L, 2);
}

// Runs after open_libraries, since it edits the tables made there. Several steps take the current
// value of a global and build a replacement around it, so moving one step past another can change
// what ends up inside a wrapper.
void install_sandbox(lua_State* L, Run& run) {
    // Filled before the script functions are installed, because require, loadfile and dofile quote
    // it in their messages.
    run.folders_text = allowed_folders_text(run.folders, run.english);

    for (const auto& [table, function] : {std::pair{"os", "exit"}, {"os", "execute"}, {"os", "remove"},
                                          {"os", "rename"}, {"os", "tmpname"}, {"os", "setlocale"}, {"io", "popen"}})
        set_disabled(L, table, function);

    lua_getglobal(L, "package");
    lua_pushcfunction(L, host<loadlib_body>);
    lua_setfield(L, -2, "loadlib");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    std::string path;
    for (const auto& pattern : package_path(run.folders)) {
        if (!path.empty()) path += ';';
        path += pattern;
    }
    // The host's require and searcher walk run.folders and don't read this field, which shows a
    // script the same folders in the same order.
    lua_pushlstring(L, path.data(), path.size());
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);

    lua_pushcfunction(L, host<require_body>);
    lua_setglobal(L, "require");
    lua_pushcfunction(L, host<loadfile_body>);
    lua_setglobal(L, "loadfile");
    lua_pushcfunction(L, host<dofile_body>);
    lua_setglobal(L, "dofile");

    lua_getglobal(L, "string");
    lua_pushcfunction(L, host<dump_body>);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);

    const std::string refusal =
        tr(en(L), "load : Quillery n'accepte que du texte Lua, pas du bytecode",
           "load: Quillery only accepts Lua source text, not bytecode");
    // Five values are pushed in the order the chunk names them: refusal, load, select, type, byte.
    // Adding or moving one means changing the chunk's first line and the count together.
    lua_pushlstring(L, refusal.data(), refusal.size());
    lua_getglobal(L, "load");
    lua_getglobal(L, "select");
    lua_getglobal(L, "type");
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "byte");
    // Takes out the `string` table from under `byte`, so that just the five arguments remain.
    lua_remove(L, -2);
    run_wrapper_chunk(L, load_wrapper, "=load", 5, 1);
    lua_setglobal(L, "load");
    lua_pushnil(L);
    lua_setglobal(L, "loadstring");

    lua_pushcfunction(L, message_function);
    lua_getglobal(L, "pcall");
    lua_getglobal(L, "table");
    lua_getfield(L, -1, "pack");
    // With `pack` on top, the `table` library is at -2. Once `unpack` is pushed as well it is at
    // -3, where the next line removes it.
    lua_getfield(L, -2, "unpack");
    lua_remove(L, -3);
    lua_getglobal(L, "type");
    run_wrapper_chunk(L, pcall_wrapper, "=pcall", 5, 2);
    // The chunk returns safe_pcall and then safe_xpcall, so the second is on top and is stored
    // first.
    lua_setglobal(L, "xpcall");
    lua_setglobal(L, "pcall");

    // Script code that Lua would run with the watchdog off.
    wrap_field(L, nullptr, "setmetatable", host<setmetatable_body>);
    wrap_field(L, "coroutine", "close", host<close_body>);
    lua_getglobal(L, "coroutine");
    // Replaced rather than wrapped: the built-in version closes a failed coroutine inside its own
    // code, out of reach of the test in wrapped_call.
    lua_pushcfunction(L, wrap);
    lua_setfield(L, -2, "wrap");
    lua_pop(L, 1);
    regular_files_only(L);
#ifdef QUILLERY_SCRIPT_NO_IO_WRITES
    // The fuzzing build runs random scripts: they may read, never write or create a file.
    restrict_io_to_reading(L);
#endif
    if (luaL_getmetatable(L, LUA_FILEHANDLE) == LUA_TTABLE) {
        // With `__metatable` set, getmetatable on a file handle returns this false instead of the
        // shared table, and setmetatable on one raises an error. A script therefore can't swap the
        // methods that all handles share.
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    lua_pop(L, 1);
}

// ---------------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------------

std::string arg_text(lua_State* L, int position) {
    if (auto text = lua_text(L, position)) {
        // Just real strings are tested, since a number is turned into plain ASCII text. Script
        // functions that read text here can count on valid UTF-8.
        if (lua_type(L, position) == LUA_TSTRING && !files::is_valid_utf8(*text))
            throw ScriptError::argument(std::nullopt, position, std::nullopt,
                                        ScriptError::conversion("string", "String", "invalid UTF-8"));
        return std::move(*text);
    }
    throw ScriptError::argument(std::nullopt, position, std::nullopt,
                                ScriptError::conversion(kind_name(L, position), "String"));
}

// Reads a text argument without copying it. The view points into Lua's string and holds while that
// value stays on the stack; for anything but a string it points into `storage`, which has to
// outlive it. The type is tested first because lua_tolstring would change a number on the stack
// into a string.
std::string_view arg_view(lua_State* L, int position, std::string& storage) {
    if (lua_type(L, position) != LUA_TSTRING) {
        storage = arg_text(L, position);
        return storage;
    }
    std::size_t n = 0;
    const char* s = lua_tolstring(L, position, &n);
    const std::string_view text(s, n);
    // Glyph names and master identifiers are ASCII: one pass over the bytes settles them.
    unsigned char high = 0;
    // The bytes are joined with OR, so the top bit ends up set when at least one byte has it.
    // "A.alt" stays below 0x80 and is done; "é", bytes C3 A9, goes on to the full check.
    for (const char c : text) high |= static_cast<unsigned char>(c);
    if (high >= 0x80 && !files::is_valid_utf8(text))
        throw ScriptError::argument(std::nullopt, position, std::nullopt,
                                    ScriptError::conversion("string", "String", "invalid UTF-8"));
    return text;
}

std::optional<std::string> opt_text(lua_State* L, int position) {
    // An explicit nil counts as a missing argument, so a script can skip an optional one and still
    // give those after it. opt_number and opt_integer follow the same rule.
    if (lua_isnoneornil(L, position)) return std::nullopt;
    return arg_text(L, position);
}

void arg_table(lua_State* L, int position) {
    if (lua_type(L, position) != LUA_TTABLE)
        throw ScriptError::argument(std::nullopt, position, std::nullopt,
                                    ScriptError::conversion(kind_name(L, position), "Table"));
}

namespace {

[[noreturn]] void wrong_argument(lua_State* L, int position, const char* expected) {
    throw ScriptError::argument(std::nullopt, position, std::nullopt,
                                ScriptError::conversion(kind_name(L, position), expected));
}

}  // namespace

double arg_number(lua_State* L, int position) {
    int ok = 0;
    // Strings that read as numbers are accepted, as elsewhere in Lua. Infinity and NaN pass too,
    // so a caller that needs a finite value has to check for it.
    const double x = lua_tonumberx(L, position, &ok);
    if (!ok) wrong_argument(L, position, "f64");
    return x;
}

std::optional<double> opt_number(lua_State* L, int position) {
    if (lua_isnoneornil(L, position)) return std::nullopt;
    return arg_number(L, position);
}

lua_Integer arg_integer(lua_State* L, int position, lua_Integer low, lua_Integer high) {
    int ok = 0;
    // Integers, floats with a whole value and strings that read as either.
    const lua_Integer i = lua_tointegerx(L, position, &ok);
    if (!ok) {
        // Tells two failures apart for the message. 1e30 is whole but doesn't fit 64 bits, so it
        // is "out of range"; 1.5 or "abc" isn't an integer at all and is reported as a wrong type.
        const double x = lua_tonumberx(L, position, &ok);
        if (ok && std::isfinite(x) && x == std::trunc(x))
            throw ScriptError::argument(std::nullopt, position, std::nullopt,
                                        ScriptError::conversion("number", "integer in range"));
        wrong_argument(L, position, "i64");
    }
    // Both bounds are included. The casts that callers make afterwards, such as the one in
    // unsew_body, rely on this test.
    if (i < low || i > high)
        throw ScriptError::argument(std::nullopt, position, std::nullopt,
                                    ScriptError::conversion(kind_name(L, position), "integer in range"));
    return i;
}

std::optional<lua_Integer> opt_integer(lua_State* L, int position, lua_Integer low, lua_Integer high) {
    if (lua_isnoneornil(L, position)) return std::nullopt;
    return arg_integer(L, position, low, high);
}

// Turns a position counted from 1 into an index from 0: 3 becomes 2. Position 0 is taken like 1,
// which keeps the subtraction from wrapping around in the unsigned result. Whether the index
// exists in the contour is left to the function that uses it.
std::size_t arg_position(lua_State* L, int position) {
    const lua_Integer i = arg_integer(L, position, 0, std::numeric_limits<lua_Integer>::max());
    return i == 0 ? 0 : static_cast<std::size_t>(i - 1);
}

}  // namespace detail
}  // namespace quillery::lua
