// The script host's own costs against stock Lua, same script, same run: the watched pattern
// matcher (find, match, gmatch, gsub polling the watchdog) and the count hook every 10,000
// instructions. Stock: a bare state with Lua's own libraries and no hook.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "core/lua/lua.h"
#include "core/model/font.h"

namespace {

using namespace quillery;

const char* patterns_script = R"lua(
local s = string.rep("the quick brown fox jumps over the lazy dog ", 2000)
local n = 0
for i = 1, 10 do
  for w in s:gmatch("%a+") do n = n + #w end
  n = n + select(2, s:gsub("o(%a)", "0%1"))
  n = n + (s:find("lazy cat") or 0) + (s:find("z[aeiou]+ d", 1) or 0)
  n = n + #(s:match("(q%a+)%s+(b%a*)") or "")
end
return n
)lua";

const char* loop_script = R"lua(
local x = 0
for i = 1, 3000000 do x = x + i % 7 end
return x
)lua";

void bare_hook(lua_State*, lua_Debug*) {}

// With `hooked`, stock Lua gets a count hook that does nothing: Lua 5.4 then runs every
// instruction through its hook check, a cost any count hook pays.
void stock(benchmark::State& state, const char* script, bool hooked) {
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        if (hooked) lua_sethook(L, bare_hook, LUA_MASKCOUNT, 10'000);
        if (luaL_dostring(L, script) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
    }
}

void hosted(benchmark::State& state, const char* script) {
    const model::Font font;
    for (auto _ : state) {
        auto run = lua::run_hosted(font, script, "en", std::chrono::seconds(120), {});
        if (auto* f = std::get_if<lua::ScriptFailure>(&run)) state.SkipWithError(f->message.c_str());
    }
}

void BM_PatternsStock(benchmark::State& s) { stock(s, patterns_script, false); }
void BM_PatternsStockHooked(benchmark::State& s) { stock(s, patterns_script, true); }
void BM_PatternsHosted(benchmark::State& s) { hosted(s, patterns_script); }
void BM_LoopStock(benchmark::State& s) { stock(s, loop_script, false); }
void BM_LoopStockHooked(benchmark::State& s) { stock(s, loop_script, true); }
void BM_LoopHosted(benchmark::State& s) { hosted(s, loop_script); }

BENCHMARK(BM_PatternsStock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternsStockHooked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternsHosted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopStock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopStockHooked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopHosted)->Unit(benchmark::kMillisecond);

}  // namespace
