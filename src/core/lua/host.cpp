// One script run: the state and its allocator, the watchdog, the error objects that carry
// host failures through Lua, and the end of the run.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <fmt/format.h>

#include "core/align/align.h"
#include "core/lang/lang.h"
#include "core/lua/handover.h"
#include "core/lua/internal.h"

namespace quillery::lua {

namespace detail {

namespace {

std::atomic<std::size_t> live_bytes{0};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool pooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool pooled = false;
#else
constexpr bool pooled = true;
#endif
#else
constexpr bool pooled = true;
#endif

// The small blocks of a state (its tables, strings and closures, a script's bulk) come from
// free lists by size class, carved out of large chunks that go back all at once when the
// state closes; larger blocks go to the C allocator. Lua gives the size of every block it
// frees or resizes, so that size alone tells a pooled block from another and its class.
// The memory limit still counts the bytes Lua asked for; freed small blocks stay in their
// lists until the state closes. Under AddressSanitizer every block goes to the C allocator,
// where it is watched.
class Pool {
public:
    static constexpr std::size_t grain = 16;
    static constexpr std::size_t largest = 512;

    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() {
        for (void* chunk : chunks_) give_back(chunk);
    }

    static bool small(std::size_t size) { return pooled && size <= largest; }
    static std::size_t size_class(std::size_t size) { return (size + grain - 1) / grain - 1; }

    void* take(std::size_t size) {
        const std::size_t c = size_class(size);
        if (Free* block = free_[c]) {
            free_[c] = block->next;
            return block;
        }
        const std::size_t bytes = (c + 1) * grain;
        if (static_cast<std::size_t>(end_ - cursor_) < bytes && !new_chunk()) return nullptr;
        void* block = cursor_;
        cursor_ += bytes;
        return block;
    }

    void give(void* block, std::size_t size) {
        Free* f = static_cast<Free*>(block);
        const std::size_t c = size_class(size);
        f->next = free_[c];
        free_[c] = f;
    }

private:
    struct Free {
        Free* next;
    };
    static constexpr std::size_t chunk_bytes = std::size_t{256} << 10;
    // Chunks left by closed states, kept for the next ones (up to a few megabytes): a fresh
    // chunk's pages cost a fault each on first touch.
    static constexpr std::size_t spare_limit = 32;
    static std::mutex& spare_mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<void*>& spares() {
        static std::vector<void*> v;
        return v;
    }

    bool new_chunk() {
        void* chunk = nullptr;
        {
            std::lock_guard lock(spare_mutex());
            if (!spares().empty()) {
                chunk = spares().back();
                spares().pop_back();
            }
        }
        if (!chunk) chunk = std::malloc(chunk_bytes);
        if (!chunk) return false;
        try {
            chunks_.push_back(chunk);
        } catch (const std::bad_alloc&) {
            give_back(chunk);
            return false;
        }
        // The rest of the old chunk is dropped: at most one block's worth.
        cursor_ = static_cast<char*>(chunk);
        end_ = cursor_ + chunk_bytes;
        return true;
    }

    static void give_back(void* chunk) {
        {
            std::lock_guard lock(spare_mutex());
            if (spares().size() < spare_limit) {
                try {
                    spares().push_back(chunk);
                    return;
                } catch (const std::bad_alloc&) {
                }
            }
        }
        std::free(chunk);
    }

    Free* free_[largest / grain] = {};
    std::vector<void*> chunks_;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
};

// What the allocator of one state reaches through its user data. The bytes of the state
// reach the process-wide count in steps of at most `publish_step`, and all of them when the
// state closes: an atomic update for every block would cost more than taking the block.
struct Memory {
    static constexpr std::ptrdiff_t publish_step = std::ptrdiff_t{64} << 10;

    Budget* budget = nullptr;
    Pool pool;
    std::ptrdiff_t unpublished = 0;

    Memory() = default;
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;
    ~Memory() { publish(); }

    void count(std::ptrdiff_t delta) {
        unpublished += delta;
        if (unpublished > publish_step || unpublished < -publish_step) publish();
    }
    void publish() {
        if (unpublished >= 0)
            live_bytes.fetch_add(static_cast<std::size_t>(unpublished), std::memory_order_relaxed);
        else
            live_bytes.fetch_sub(static_cast<std::size_t>(-unpublished), std::memory_order_relaxed);
        unpublished = 0;
    }
};

// Every allocation of a state goes through here. For a new block Lua passes the kind of
// object in `osize`, not a size: only a block that exists has an old size. The budget counts
// the sizes Lua asked for.
void* allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    Memory& memory = *static_cast<Memory*>(ud);
    Budget& budget = *memory.budget;
    const std::size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        if (!ptr) return nullptr;
        if (Pool::small(old))
            memory.pool.give(ptr, old);
        else
            std::free(ptr);
        budget.used -= old;
        memory.count(-static_cast<std::ptrdiff_t>(old));
        return nullptr;
    }
    if (nsize > old && !budget.fits(nsize - old)) return nullptr;
    void* block = nullptr;
    if (ptr && !Pool::small(old) && !Pool::small(nsize)) {
        block = std::realloc(ptr, nsize);
    } else if (ptr && Pool::small(old) && Pool::small(nsize) && Pool::size_class(old) == Pool::size_class(nsize)) {
        block = ptr;
    } else {
        block = Pool::small(nsize) ? memory.pool.take(nsize) : std::malloc(nsize);
        if (block && ptr) {
            std::memcpy(block, ptr, std::min(old, nsize));
            if (Pool::small(old))
                memory.pool.give(ptr, old);
            else
                std::free(ptr);
        }
    }
    if (!block) return nullptr;
    budget.used = budget.used - old + nsize;
    memory.count(static_cast<std::ptrdiff_t>(nsize) - static_cast<std::ptrdiff_t>(old));
    return block;
}

// A Lua error with no protected call around it: never expected, since everything runs
// inside one, but it must end the run rather than the process.
struct Panic {
    std::string message;
};

int panic(lua_State* L) {
    std::string message = lua_type(L, -1) == LUA_TSTRING ? lossy_utf8(lua_tostring(L, -1)) : std::string();
    throw Panic{std::move(message)};
}

constexpr const char* error_type = "quillery.error";

int error_gc(lua_State* L) {
    if (auto* e = static_cast<ScriptError*>(luaL_testudata(L, 1, error_type))) e->~ScriptError();
    return 0;
}

int error_tostring(lua_State* L) {
    std::string text = error_message(L, 1).value_or(std::string());
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

}  // namespace

Run& run_of(lua_State* L) { return **static_cast<Run**>(lua_getextraspace(L)); }

void set_run(lua_State* L, Run* run) { *static_cast<Run**>(lua_getextraspace(L)) = run; }

std::optional<std::string> Run::watch_text() const {
    if (stop_flag && stop_flag->load(std::memory_order_relaxed)) return stop_text(english);
    const auto now = Clock::now();
    std::chrono::nanoseconds elapsed = now > run_start ? now - run_start : std::chrono::nanoseconds{0};
    elapsed = elapsed > dialog_time ? elapsed - dialog_time : std::chrono::nanoseconds{0};
    if (elapsed <= time_limit) return std::nullopt;
    const double seconds = std::chrono::duration<double>(time_limit).count();
    return vfmt(english ? "script interrupted after {} s (endless loop?)"
                                       : "script interrompu après {} s (boucle sans fin ?)",
                       plain_number(seconds));
}

void watch(lua_State* L) {
    Run& run = run_of(L);
    auto text = run.watch_text();
    if (!text) return;
    const auto now = Clock::now();
    if (!run.fired) {
        run.fired = true;
        run.fired_at = now;
        run.fired_text = *text;
    } else if (now - run.fired_at > run.limits.grace) {
        // A script that keeps catching the error would run for ever: from now on every
        // instruction of this thread raises it, so each catch unwinds at once.
        lua_sethook(L, watchdog_hook, LUA_MASKCOUNT, 1);
    }
    raise(L, ScriptError::external(std::move(*text)));
}

void watchdog_hook(lua_State* L, lua_Debug*) { watch(L); }

void install_error_type(lua_State* L) {
    luaL_newmetatable(L, error_type);
    lua_pushcfunction(L, error_gc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, error_tostring);
    lua_setfield(L, -2, "__tostring");
    // A script that reached this table could give it a __gc of its own, which Lua would
    // run with the watchdog off.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
}

void push_error(lua_State* L, ScriptError error) {
    void* block = lua_newuserdatauv(L, sizeof(ScriptError), 0);
    new (block) ScriptError(std::move(error));
    luaL_setmetatable(L, error_type);
}

const ScriptError* to_error(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    return static_cast<const ScriptError*>(luaL_testudata(L, index, error_type));
}

void raise(lua_State* L, ScriptError error) {
    push_error(L, std::move(error));
    lua_error(L);
    std::abort();  // lua_error does not return
}

int traceback_handler(lua_State* L) {
    if (const ScriptError* e = to_error(L, 1)) {
        if (e->kind == ScriptError::Kind::Memory || e->kind == ScriptError::Kind::Callback) return 1;
        luaL_traceback(L, L, nullptr, 1);
        std::string traceback = lua_tostring(L, -1);
        ScriptError wrapped = ScriptError::callback(std::move(traceback), *e);
        lua_pop(L, 1);
        push_error(L, std::move(wrapped));
        return 1;
    }
    if (lua_type(L, 1) == LUA_TSTRING) {
        luaL_traceback(L, L, lua_tostring(L, 1), 1);
        return 1;
    }
    lua_settop(L, 1);
    return 1;
}

ScriptError pop_error(lua_State* L, int status) {
    ScriptError error;
    if (status == LUA_ERRMEM) {
        error = ScriptError::memory();
    } else if (const ScriptError* e = to_error(L, -1)) {
        error = *e;
    } else if (lua_type(L, -1) == LUA_TSTRING) {
        std::string text = lossy_utf8(lua_tostring(L, -1));
        if (status == LUA_ERRSYNTAX)
            error = ScriptError::syntax(std::move(text));
        else if (status == LUA_ERRRUN)
            error = ScriptError::runtime(std::move(text));
        else
            error = ScriptError::other(std::move(text));
    } else {
        // Described without metamethods: rendering an error runs no script code.
        error = ScriptError::runtime(vfmt("(error object is a {} value)", kind_name(L, -1)));
    }
    lua_pop(L, 1);
    return error;
}

void append_output(lua_State* L, std::string_view text) {
    Run& run = run_of(L);
    std::string& out = run.output_buffer;
    const std::size_t need = out.size() + text.size();
    if (need < out.size()) raise(L, ScriptError::memory());
    if (need > out.capacity()) {
        // The buffer grows by half at a time, and the room it takes is what counts: while it
        // moves, the old block and the new one are both held.
        std::size_t room = std::max(need, out.capacity() + out.capacity() / 2);
        if (!run.budget->fits(room)) room = need;
        if (!run.budget->fits(room)) raise(L, ScriptError::memory());
        out.reserve(room);
        run.budget->output = out.capacity();
    }
    out.append(text);
}

}  // namespace detail

std::size_t live_state_bytes() { return detail::live_bytes.load(); }

StateLanguage::StateLanguage(lua_State* L, bool english) : L_(L), run_(std::make_unique<detail::Run>()) {
    run_->english = english;
    detail::set_run(L_, run_.get());
}

StateLanguage::~StateLanguage() { detail::set_run(L_, nullptr); }

namespace {

using detail::Run;

// Everything that must happen inside a protected call: the libraries, the sandbox and the
// globals.
int set_up(lua_State* L) {
    Run& run = detail::run_of(L);
    const auto* font = static_cast<const model::Font*>(lua_touserdata(L, 1));
    detail::open_libraries(L);
    detail::install_error_type(L);
    detail::install_sandbox(L, run);
    detail::install_watched_library(L);
    detail::install_globals(L, run, *font);
    return 0;
}

std::string choose_current_master(const model::Font& font, const std::optional<std::string>& wanted) {
    if (wanted)
        for (const auto& m : font.masters)
            if (m.id == *wanted) return m.id;
    return font.masters.empty() ? std::string() : font.masters.front().id;
}

class MemoryTextGuard {
public:
    explicit MemoryTextGuard(std::size_t limit) { detail::set_memory_limit_text(limit); }
    ~MemoryTextGuard() { detail::set_memory_limit_text(std::size_t{1} << 30); }
};

}  // namespace

ScriptRun run_hosted(const model::Font& font, std::string_view script, std::string_view language,
                     std::chrono::nanoseconds time_limit, ScriptHost host) {
    return run_hosted(model::Font(font), script, language, time_limit, std::move(host), Limits{});
}

ScriptRun run_hosted(const model::Font& font, std::string_view script, std::string_view language,
                     std::chrono::nanoseconds time_limit, ScriptHost host, const Limits& limits) {
    return run_hosted(model::Font(font), script, language, time_limit, std::move(host), limits);
}

ScriptRun run_hosted(model::Font&& font, std::string_view script, std::string_view language,
                     std::chrono::nanoseconds time_limit, ScriptHost host) {
    return run_hosted(std::move(font), script, language, time_limit, std::move(host), Limits{});
}

ScriptRun run_hosted(model::Font&& font, std::string_view script, std::string_view language,
                     std::chrono::nanoseconds time_limit, ScriptHost host, const Limits& limits) {
    MemoryTextGuard memory_guard(limits.memory);

    detail::Budget budget;
    budget.limit = limits.memory;
    Run run;
    run.limits = limits;
    run.budget = &budget;
    run.language = std::string(language);
    run.english = lang::is_english_code(language);

    // Outlives the state, whose blocks it holds.
    detail::Memory memory;
    memory.budget = &budget;
    lua_State* L = lua_newstate(detail::allocate, &memory);
    if (!L)
        return ScriptFailure{run.english ? "cannot create the Lua state" : "impossible de créer l'état Lua", {}};
    lua_atpanic(L, detail::panic);
    detail::set_run(L, &run);

    ScriptRun result = ScriptFailure{};
    try {
        run.run_start = detail::Clock::now();
        run.time_limit = time_limit;
        run.stop_flag = host.stop_flag;
        lua_sethook(L, detail::watchdog_hook, LUA_MASKCOUNT, std::max(1, limits.watchdog_period));

        run.working_font = std::move(font);
        run.current_master_id = choose_current_master(run.working_font, host.current_master);
        run.selected_names = std::move(host.selection);
        run.ui_callback = std::move(host.ui_callback);
        run.folders = std::move(host.folders);
        run.keep_folder = std::move(host.keep_folder);
        run.notice = std::move(host.notice);
        run.batch_state.backdrop_follows = host.backdrop_follows;

        lua_pushcfunction(L, set_up);
        lua_pushlightuserdata(L, &run.working_font);
        int status = lua_pcall(L, 1, 0, 0);
        if (status != LUA_OK) {
            result = ScriptFailure{describe_error(detail::pop_error(L, status), run.english), {}};
        } else {
            lua_pushcfunction(L, detail::traceback_handler);
            const int handler = lua_gettop(L);
            status = luaL_loadbufferx(L, script.data(), script.size(), "=script", "t");
            if (status == LUA_OK) status = lua_pcall(L, 0, 0, handler);
            if (status != LUA_OK && run.fired) {
                // The limit ends the run with its own text, wherever it was raised last.
                detail::pop_error(L, status);
                result = ScriptFailure{describe_error(ScriptError::external(run.fired_text), run.english), {}};
            } else if (status != LUA_OK) {
                result = ScriptFailure{describe_error(detail::pop_error(L, status), run.english), {}};
            } else if (run.stop_flag && run.stop_flag->load()) {
                result = ScriptFailure{stop_prefix(run.english) + stop_text(run.english), {}};
            } else if (run.fired) {
                result = ScriptFailure{describe_error(ScriptError::external(run.fired_text), run.english), {}};
            } else {
                ScriptSuccess success{std::move(run.working_font), {}, run.changed};
                if (success.changed) align::resolve_all(success.font);
                result = std::move(success);
            }
        }
    } catch (const detail::Panic& p) {
        result = ScriptFailure{stop_prefix(run.english) + (p.message.empty() ? std::string("Lua panic") : p.message), {}};
    }
    lua_close(L);
    std::visit([&](auto& r) { r.output = std::move(run.output_buffer); }, result);
    return result;
}

}  // namespace quillery::lua
