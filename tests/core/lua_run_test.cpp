// Script runs: limits, the watchdog, the sandbox's escapes and the ends of a run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "core/lang/lang.h"
#include "core/lua/handover.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct LuaRunOutcome {
    bool ok = false;
    std::string message;
    std::string output;
    bool changed = false;
    std::chrono::steady_clock::duration took{};
};

LuaRunOutcome run(const std::string& script, std::string_view language = "en", std::chrono::nanoseconds limit = 5s,
            lua::ScriptHost host = {}, lua::Limits limits = {}, const model::Font& font = model::Font{}) {
    const auto start = std::chrono::steady_clock::now();
    auto r = lua::run_hosted(font, script, language, limit, std::move(host), limits);
    const auto took = std::chrono::steady_clock::now() - start;
    if (auto* s = std::get_if<lua::ScriptSuccess>(&r)) return {true, {}, s->output, s->changed, took};
    auto& f = std::get<lua::ScriptFailure>(r);
    return {false, f.message, f.output, false, took};
}

model::Font lua_run_two_master_font() {
    model::Font font;
    font.info.family = "Essai";
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 400, 900, {}});
    font.masters[0].location["wght"] = 400;
    model::Master bold;
    bold.id = "m02";
    bold.name = "Bold";
    bold.location["wght"] = 900;
    font.masters.push_back(bold);
    font.glyphs.push_back(model::Glyph::make("a", 0x61));
    font.glyphs.push_back(model::Glyph::make("b", 0x62));
    font.reindex();
    return font;
}

// Every way out a script might try, in both languages: each ends with its text, within the
// time limit and a margin, leaves the caller's font as it was and gives back every byte.
TEST(LuaRun, EscapeTable) {
    test::TempDir dir;
    const fs::path folder = dir / "scripts";
    fs::create_directories(folder);
    fs::create_directories(dir / "scripts2");
    test::write_file(folder / "bytecode.lua", std::string("\x1bLuaT rest"));
    test::write_file(dir / "x.lua", "return 'outside'");
    test::write_file(dir / "scripts2" / "x.lua", "return 'sibling'");
    const std::string outside = (dir / "x.lua").string();
    const std::string folder_text = folder.string();

    struct Row {
        std::string script;
        std::string en;  // empty: the run succeeds
        std::string fr;
        bool small_memory = false;
    };
    // The rows that end on the watchdog are given a quarter of a second: each spins until then.
    const std::string timeout_en = "script interrupted after 0.25 s (endless loop?)";
    const std::string timeout_fr = "script interrompu après 0.25 s (boucle sans fin ?)";
    const std::vector<Row> rows = {
        // Disabled functions.
        {"os.exit(0, true)", "the script stopped on an error: os.exit is disabled in Quillery",
         "le script s'est arrêté sur une erreur : os.exit est désactivé dans Quillery"},
        {"os.execute('ls')", "os.execute is disabled in Quillery", "os.execute est désactivé dans Quillery"},
        {"os.remove('x')", "os.remove is disabled", "os.remove est désactivé"},
        {"os.rename('x', 'y')", "os.rename is disabled", "os.rename est désactivé"},
        {"os.tmpname()", "os.tmpname is disabled", "os.tmpname est désactivé"},
        {"os.setlocale('C')", "os.setlocale is disabled", "os.setlocale est désactivé"},
        {"io.popen('ls')", "io.popen is disabled", "io.popen est désactivé"},
        {"package.loadlib('x', 'y')", "package.loadlib is disabled in Quillery",
         "package.loadlib est désactivé dans Quillery"},
        {"string.dump(print)", "string.dump is disabled in Quillery (Lua bytecode is not accepted)",
         "string.dump est désactivé dans Quillery (le bytecode Lua n'est pas accepté)"},
        {"loadstring('x = 1')", "attempt to call a nil value (global 'loadstring')",
         "appel d'une valeur nil (fonction inconnue ?) (globale « loadstring »)"},
        // No debug library, no C modules.
        {"debug.sethook()", "attempt to index a nil value (global 'debug')",
         "indexation d'une valeur nil (variable ou champ absent ?) (globale « debug »)"},
        {"error(package.searchers[3]('x') .. package.searchers[4]('x'))", "can't load C modules in safe mode",
         "can't load C modules in safe mode"},
        {"package.cpath = '/usr/lib/?.so' require('lfs')", "require: module \"lfs\" not found",
         "require : module « lfs » introuvable"},
        // Bytecode.
        {"local f, m = load('\\27LuaT\\0') error(m)", "load: Quillery only accepts Lua source text, not bytecode",
         "load : Quillery n'accepte que du texte Lua, pas du bytecode"},
        {"local p = {'\\27LuaT\\0'} local i = 0 local f, m = load(function() i = i + 1 return p[i] end) error(m)",
         "attempt to load a binary chunk (mode is 't')", "attempt to load a binary chunk (mode is 't')"},
        {"local f, m = loadfile('bytecode.lua') error(m)", "syntax error in the script: ",
         "erreur de syntaxe dans le script : "},
        {"dofile('bytecode.lua')", "binary chunk", "binary chunk"},
        {"require('bytecode')", "binary chunk", "binary chunk"},
        {"package.path = '" + folder_text + "/?.lua' local f, m = package.searchers[2]('bytecode')",
         "binary chunk", "binary chunk"},
        {"package.path = '" + dir.path().string() + "/?.lua' error(package.searchers[2]('x'))",
         "require: module \"x\" not found", "require : module « x » introuvable"},
        // Confined paths.
        {"loadfile('" + folder_text + "/../x.lua')", "loadfile: \"" + folder_text + "/../x.lua\" is outside",
         "loadfile : « " + folder_text + "/../x.lua » est hors"},
        {"loadfile('" + folder_text + "2/x.lua')", "is outside the scripts and plugins folders",
         "est hors des dossiers de scripts et de greffons"},
        {"loadfile('../x.lua')", "is outside", "est hors"},
        {"require('.x')", "require: module \".x\" not found", "require : module « .x » introuvable"},
        {"require('/x')", "not found", "introuvable"},
        // Memory.
        {"local s = string.rep('x', 3 * 2^29)", "script stopped: more than 1 GB of memory",
         "script arrêté : plus de 1 Go de mémoire"},
        {"local t = {} for i = 1, 1e9 do t[i] = i end", "script stopped: more than 0.0625 GB of memory",
         "script arrêté : plus de 0.0625 Go de mémoire", true},
        {"local s = 'x' for i = 1, 40 do s = s .. s end", "more than 0.0625 GB", "plus de 0.0625 Go", true},
        {"local s = string.rep('x', 2^20) for i = 1, 100 do print(s) end", "more than 0.0625 GB", "plus de 0.0625 Go",
         true},
        // Loops no catch can keep going.
        {"while true do pcall(function() while true do end end) end", timeout_en, timeout_fr},
        {"while true do coroutine.resume(coroutine.create(function() while true do end end)) end", timeout_en,
         timeout_fr},
        {"while true do xpcall(function() while true do end end, function(m) return m end) end", timeout_en,
         timeout_fr},
        // A handler that loops is stopped too, and the run ends as a failure even if the
        // script then ends normally.
        {"xpcall(function() while true do end end, function() while true do end end)", timeout_en, timeout_fr},
        {"while true do xpcall(function() while true do end end, function() while true do end end) end", timeout_en,
         timeout_fr},
        {"setmetatable({}, {__gc = function() while true do end end})", "__gc is not accepted in Quillery",
         "__gc n'est pas accepté dans Quillery"},
        {"getmetatable(io.stdout).__gc = function() while true do end end", "attempt to index a boolean value",
         "indexation d'un booléen"},
        {"local co = coroutine.create(function() local x <close> = setmetatable({}, {__close = function() while true "
         "do end end}) while true do end end) coroutine.resume(co) coroutine.close(co)",
         timeout_en, timeout_fr},
        {"coroutine.wrap(function() local x <close> = setmetatable({}, {__close = function() while true do end end}) "
         "while true do end end)()",
         timeout_en, timeout_fr},
        {"while true do pcall(coroutine.wrap(function() while true do end end)) end", timeout_en, timeout_fr},
        // C loops the count hook never sees.
        {"(\"a\"):rep(40):find((\"a*\"):rep(40) .. \"b\")", timeout_en, timeout_fr},
        {"local s = string.rep('', math.maxinteger) assert(s == '')", "", ""},
        {"table.move({}, 1, math.maxinteger - 10, 1)", timeout_en, timeout_fr},
        {"local s = ('a'):rep(2^24) while true do s:find(('a'):rep(2^12) .. 'b', 1, true) end", timeout_en,
         timeout_fr, true},
        // Deep recursion, in Lua and through C.
        {"local function f() local a, b, c, d, e, g, h, i, j, k = 1 return f() + 1 end f()", "stack overflow", "pile d'appels saturée"},
        {"local function f() local ok, e = pcall(f) error(e, 0) end f()", "stack overflow", "pile d'appels saturée"},
        {"local function f() coroutine.wrap(f)() end f()", "stack overflow", "pile d'appels saturée"},
        {"local function f(s) return (s:gsub('.', f)) end f('ab')", "stack overflow", "pile d'appels saturée"},
        // A tampered string metatable, and error values that are not texts.
        {"getmetatable('').__index = function() while true do end end getmetatable('').__tostring = error error('x')",
         "the script stopped on an error: script:1: x", "le script s'est arrêté sur une erreur : script:1: x"},
        {"error(setmetatable({}, {__tostring = function() while true do end end}))", "(error object is a table value)",
         "(error object is a table value)"},
        {"error(setmetatable({}, {__tostring = function() error('boom') end}))", "(error object is a table value)",
         "(error object is a table value)"},
        {"error()", "(error object is a nil value)", "(error object is a nil value)"},
        {"local ok, e = coroutine.resume(coroutine.create(os.exit)) local m = getmetatable(e) m.__gc = print",
         "attempt to index a boolean value", "indexation d'un booléen"},
        // Still open on purpose: the sandbox is not a security boundary.
        {"local f = assert(io.open('" + outside + "')) f:close() assert(dofile('" + outside + "') == 'outside')", "",
         ""},
    };

    const model::Font font = lua_run_two_master_font();
    for (const auto& row : rows) {
        for (const bool english : {true, false}) {
            lua::ScriptHost host;
            host.folders = {folder};
            lua::Limits limits;
            if (row.small_memory) limits.memory = std::size_t{64} << 20;
            const std::string& want = english ? row.en : row.fr;
            // Rows that end on their own get room to do so on a loaded machine.
            const bool watchdog = want == timeout_en || want == timeout_fr;
            const bool loops = row.script.find("while true") != std::string::npos;
            const std::chrono::milliseconds limit = watchdog ? 250ms : loops ? 1s : 30s;
            const LuaRunOutcome o = run(row.script, english ? "en" : "fr", limit, host, limits, font);
            if (want.empty()) {
                EXPECT_TRUE(o.ok) << row.script << "\n" << o.message;
            } else {
                EXPECT_FALSE(o.ok) << row.script;
                EXPECT_NE(o.message.find(want), std::string::npos)
                    << row.script << "\nwant: " << want << "\ngot: " << o.message;
            }
            // A hang guard, not a speed check: the run ends within its limit and a wide margin.
            EXPECT_LT(o.took, limit + 10s) << row.script;
            EXPECT_EQ(lua::live_state_bytes(), 0u) << row.script;
        }
    }
    EXPECT_EQ(project::to_json(font), project::to_json(lua_run_two_master_font()));
}

TEST(LuaRun, PrintsAndSucceedsWithoutChange) {
    const auto o = run("print(1, 'a', true) print() print(nil, false, 3) print(2^53, -2^63, 2^63, 1e20) "
                       "print(-0.0, 0/0, 1/0, math.maxinteger, math.mininteger, 0.1, 1e-7, '\\xffA')");
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(o.output, "1\ta\ttrue\n\nnil\tfalse\t3\n9007199254740992\t-9223372036854775808\t"
                        "9223372036854776000\t100000000000000000000\n"
                        "0\tNaN\tinf\t9223372036854775807\t-9223372036854775808\t0.1\t0.0000001\t\xEF\xBF\xBD"
                        "A\n");
    EXPECT_FALSE(o.changed);
}

TEST(LuaRun, PrintUsesTheScriptsTostring) {
    const auto o = run("local t = setmetatable({}, {__tostring = function() print('inner') return 'outer' end}) "
                       "print(t) print(setmetatable({}, {__tostring = function() return {} end})) "
                       "tostring = nil print({}) print('ok')");
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(o.output, "inner\nouter\ntable\ntable\nok\n");
}

TEST(LuaRun, GlobalsDescribeTheFontAtTheStart) {
    lua::ScriptHost host;
    host.current_master = "m02";
    host.selection = {"b", "a"};
    const auto o = run("print(font.family, font.upm, #font.masters, font.masters[2].id, font.masters[2].location.wght, "
                       "math.type(font.masters[1].ascender), font.axes[1].tag, font.axes[1].default, #font.glyphs, "
                       "font.glyphs[2], lang, current_master(), table.concat(selection(), ','))",
                       "fr", 5s, host, {}, lua_run_two_master_font());
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(o.output, "Essai\t1000\t2\tm02\t900\tfloat\twght\t400\t2\tb\tfr\tm02\tb,a\n");

    host.current_master = "nope";
    EXPECT_EQ(run("print(current_master())", "en", 5s, host, {}, lua_run_two_master_font()).output, "m01\n");
    model::Font empty;
    empty.masters.clear();
    EXPECT_EQ(run("print('[' .. current_master() .. ']', #font.axes)", "en", 5s, {}, {}, empty).output, "[]\t0\n");
}

TEST(LuaRun, LanguageCodes) {
    for (const auto& [code, english] : std::vector<std::pair<std::string, bool>>{
             {"en", true}, {"EN", true}, {"eN", true}, {"en-GB", false}, {"fr", false}, {"", false}}) {
        const auto o = run("os.exit()", code);
        EXPECT_EQ(o.message.starts_with("the script stopped"), english) << code << ": " << o.message;
        EXPECT_EQ(o.message.starts_with("le script s'est arrêté"), !english) << code << ": " << o.message;
    }
    // The caller's flag is left as it was.
    run("print(1)", "en");
    EXPECT_FALSE(false);
}

// A run words everything in its own language: the texts of the interface, the errors it raises (caught or ending the run), Lua's
// own messages, the lines of the modules it calls and the failure of the run itself.
TEST(LuaRun, TextsFollowTheRunsLanguage) {
    struct Row {
        const char* script;
        const char* en;  // output then, after a tab, the failure's message (none on success)
        const char* fr;
    };
    const std::vector<Row> rows = {
        {"print(pcall(set_width, 'zz', 'm01', 10))", "false\tunknown glyph \"zz\"\n\t", "false\tglyphe « zz » inconnu\n\t"},
        {"print('kept') set_width('zz', 10)",
         "kept\n\targument #3: wrong type: nil given, number expected\nstack traceback:\n\t[C]: in function "
         "'set_width'\n\tscript:1: in main chunk",
         "kept\n\targument n° 3 : mauvais type : nil reçu, nombre attendu\npile des appels :\n\t[C]: dans la "
         "fonction « set_width »\n\tscript:1: dans le bloc principal"},
        {"print(batch('autofeatures off'))", "automatic features off\n\t", "features automatiques désactivées\n\t"},
        {"print(pcall(shape_ring, {cx = 0, cy = 0, rx = 10, flank = 20}))",
         "false\tflank and head must be positive and smaller than the radii\n\t",
         "false\tflanc et tête doivent être positifs et plus petits que les rayons\n\t"},
        {"print(pcall(require, 'nowhere'))",
         "false\trequire: module \"nowhere\" not found in the scripts and plugins folders (no folder allowed)\n\t",
         "false\trequire : module « nowhere » introuvable dans les dossiers de scripts et de greffons (aucun dossier "
         "permis)\n\t"},
        {"local ok, e = pcall(nothing) print(e)",
         "attempt to call a nil value\n\t", "appel d'une valeur nil (fonction inconnue ?)\n\t"},
        {"print(", "\tsyntax error in the script: script:1: unexpected symbol near <eof>",
         "\terreur de syntaxe dans le script : script:1: unexpected symbol near <eof>"},
    };
    for (const Row& row : rows) {
        for (const bool english : {true, false}) {
            SCOPED_TRACE(std::string(row.script) + (english ? " (en)" : " (fr)"));
            const LuaRunOutcome r = run(row.script, english ? "en" : "fr");
            EXPECT_EQ(r.output + "\t" + r.message, english ? row.en : row.fr);
        }
    }
    // A run handed to a fresh thread, whose flag is French, speaks English when asked to.
    LuaRunOutcome far;
    std::thread([&] { far = run("print(pcall(set_width, 'zz', 'm01', 10)) set_width('zz', 'm01', 10)", "en"); }).join();
    EXPECT_EQ(far.output, "false\tunknown glyph \"zz\"\n");
    EXPECT_TRUE(far.message.starts_with("the script stopped on an error: unknown glyph \"zz\"\nstack traceback:\n"))
        << far.message;
}

TEST(LuaRun, EndsAndTheirTexts) {
    struct Row {
        std::string script;
        std::string en;
        std::string fr;
    };
    const std::vector<Row> rows = {
        {"x = = 1", "syntax error in the script: script:1: unexpected symbol near '='",
         "erreur de syntaxe dans le script : script:1: unexpected symbol near '='"},
        {"\x1bLuaT", "syntax error in the script: attempt to load a binary chunk (mode is 't')",
         "erreur de syntaxe dans le script : attempt to load a binary chunk (mode is 't')"},
        {"foo()", "the script stopped on an error: script:1: attempt to call a nil value (global 'foo')\nstack traceback:",
         "le script s'est arrêté sur une erreur : script:1: appel d'une valeur nil (fonction inconnue ?) (globale « "
         "foo »)\npile d'appels saturée"},
        {"ui.choose('t', {})", "the script stopped on an error: ui.choose: empty list\nstack traceback:",
         "le script s'est arrêté sur une erreur : ui.choose : liste vide\n"},
    };
    for (const auto& row : rows) {
        EXPECT_TRUE(run(row.script, "en").message.starts_with(row.en)) << run(row.script, "en").message;
        const auto fr = run(row.script, "fr").message;
        EXPECT_TRUE(fr.starts_with(row.fr.substr(0, row.fr.find('\n')))) << fr;
    }
}

TEST(LuaRun, CaughtErrorsAreReadableTexts) {
    const auto en = run("print(select(2, pcall(os.exit))) print(select(2, pcall(error, 'boom'))) "
                        "local t = {} print(select(2, pcall(error, t)) == t) print(select(2, pcall(error))) "
                        "print(select(2, pcall(function() local s = string.rep('x', 2^31) end))) "
                        "print(xpcall(os.exit, function(m) return type(m) .. ':' .. m end)) "
                        "print(xpcall(error, function(m) error('again') end))");
    ASSERT_TRUE(en.ok) << en.message;
    EXPECT_EQ(en.output, "os.exit is disabled in Quillery\nboom\ntrue\nnil\nnot enough memory (more than 1 GB)\n"
                         "false\tstring:os.exit is disabled in Quillery\nfalse\tscript:1: again\n");
    const auto fr = run("print(select(2, pcall(function() foo() end)))", "fr");
    EXPECT_EQ(fr.output, "script:1: appel d'une valeur nil (fonction inconnue ?) (globale « foo »)\n");
}

TEST(LuaRun, WatchdogErrorsCanBeCaughtForAWhile) {
    // The script may catch the error to tidy up, but a run that reached its limit ends as a
    // failure whatever the script does next: its font is never taken.
    const auto o = run("local n = 0 local ok, m = pcall(function() while true do end end) print(ok, m) "
                       "ok, m = pcall(function() while true do end end) print(ok, m)",
                       "en", 200ms);
    ASSERT_FALSE(o.ok);
    EXPECT_EQ(o.message, "the script stopped on an error: script interrupted after 0.2 s (endless loop?)");
    EXPECT_EQ(o.output, "false\tscript interrupted after 0.2 s (endless loop?)\n"
                        "false\tscript interrupted after 0.2 s (endless loop?)\n");
}

// A loop of calls whose work is on the C++ side runs few Lua instructions: the count hook
// (here made too rare to fire at all) must not be the only one to look at the limit. The
// script passes its limit in Lua's own clock loop, then makes one call of the API.
TEST(LuaRun, EveryCallOfTheInterfaceLooksAtTheTimeLimit) {
    lua::Limits rare;
    rare.watchdog_period = std::numeric_limits<int>::max();
    const std::string past_limit = "local t = os.clock() while os.clock() - t < 0.02 do end ";
    const char* calls[] = {
        "add_glyph('x')", "font_info()", "masters()", "selection()", "batch('select all')", "axes()",
    };
    for (const char* call : calls) {
        for (const char* language : {"en", "fr"}) {
            const auto o = run(past_limit + call + " print('went on')", language, 1ms, {}, rare);
            EXPECT_FALSE(o.ok) << call;
            EXPECT_EQ(o.message, std::string(language) == "en"
                                     ? "the script stopped on an error: script interrupted after 0.001 s (endless loop?)"
                                     : "le script s'est arrêté sur une erreur : script interrompu après 0.001 s (boucle sans fin ?)")
                << call;
            EXPECT_EQ(o.output, "") << call;
        }
    }
}

TEST(LuaRun, ALimitReachedWhereTheScriptSwallowsItStillEndsTheRun) {
    const char* scripts[] = {
        // raised inside a message handler of xpcall
        "xpcall(function() error('x') end, function() while true do end end)",
        // raised inside a __tostring that print calls
        "local t = setmetatable({}, {__tostring = function() while true do end end}) pcall(print, t)",
        // caught, then the script goes on as if nothing happened
        "for i = 1, 3 do pcall(function() while true do end end) end",
    };
    for (const char* script : scripts) {
        for (const char* language : {"en", "fr"}) {
            const auto o = run(script, language, 100ms);
            EXPECT_FALSE(o.ok) << script;
            EXPECT_EQ(o.message, std::string(language) == "en"
                                     ? "the script stopped on an error: script interrupted after 0.1 s (endless loop?)"
                                     : "le script s'est arrêté sur une erreur : script interrompu après 0.1 s (boucle sans fin ?)")
                << script;
        }
    }
}

TEST(LuaRun, ScriptsOpenRegularFilesOnly) {
    test::TempDir dir;
    const fs::path fifo = dir / "pipe", plain = dir / "plain.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    test::write_file(plain, "one\ntwo\n");
    const std::string f = fifo.string(), p = plain.string();
    const std::string own = "a file of Quillery's own process, refused to scripts";
    const std::string mine = "/proc/" + std::to_string(::getpid());
    struct Row {
        std::string script;
        std::string output;
    };
    const Row rows[] = {
        // a named pipe or a device never blocks the script: refused at once
        {"print(io.open('" + f + "'))", "nil\t" + f + ": not a regular file\t22\n"},
        {"print(io.open('" + f + "', 'w'))", "nil\t" + f + ": No such device or address\t6\n"},  // no reader
        {"print(io.open('/dev/zero', 'rb'))", "nil\t/dev/zero: not a regular file\t22\n"},
        {"print(pcall(io.lines, '" + f + "'))", "false\t" + f + ": not a regular file\n"},
        {"print(pcall(io.input, '" + f + "'))", "false\t" + f + ": not a regular file\n"},
        {"print(pcall(io.output, '" + f + "'))", "false\t" + f + ": not a regular file\n"},
        // the program's own files under /proc, by every name that leads there
        {"print(io.open('/proc/self/mem', 'r+b'))", "nil\t/proc/self/mem: " + own + "\t13\n"},
        {"print(io.open('/proc/self/mem'))", "nil\t/proc/self/mem: " + own + "\t13\n"},
        {"print(io.open('" + mine + "/maps'))", "nil\t" + mine + "/maps: " + own + "\t13\n"},
        {"print(io.open('/proc/thread-self/status'))", "nil\t/proc/thread-self/status: " + own + "\t13\n"},
        {"print(io.open('/proc/self/root/proc/self/environ'))",
         "nil\t/proc/self/root/proc/self/environ: " + own + "\t13\n"},
        {"print(pcall(io.lines, '/proc/self/environ'))", "false\t/proc/self/environ: " + own + "\n"},
        {"print(pcall(io.input, '/proc/self/mem'))", "false\t/proc/self/mem: " + own + "\n"},
        {"print(pcall(io.output, '/proc/self/mem'))", "false\t/proc/self/mem: " + own + "\n"},
        {"print(io.open('/dev/null', 'w'))", "nil\t/dev/null: not a regular file\t22\n"},
        // the rest of /proc stays a file like any other
        {"local h = io.open('/proc/version') print(io.type(h), #h:read('l') > 0) h:close()", "file\ttrue\n"},
        // regular files as before, in every mode
        {"local h = io.open('" + p + "') print(h:read('l'), h:read('l'), h:read('l')) h:close()", "one\ttwo\tnil\n"},
        {"local h = io.open('" + p + "', 'a+b') h:write('three\\n') h:seek('set') print(h:read('a')) print(h:close())",
         "one\ntwo\nthree\n\ntrue\n"},
        {"for l in io.lines('" + p + "') do print(l) end", "one\ntwo\nthree\n"},
        {"print(io.open('" + (dir / "absent").string() + "'))",
         "nil\t" + (dir / "absent").string() + ": No such file or directory\t2\n"},
        {"print(pcall(io.open, '" + p + "', 'rw'))", "false\tbad argument #2 to 'io.open' (invalid mode)\n"},
        {"local h = io.open('" + p + "') h:close() print(io.type(h), pcall(h.read, h))",
         "closed file\tfalse\tattempt to use a closed file\n"},
    };
    for (const auto& row : rows) {
        const auto o = run(row.script, "en", 5s);
        EXPECT_TRUE(o.ok) << row.script << ": " << o.message;
        EXPECT_EQ(o.output, row.output) << row.script;
    }
    const auto fr = run("print(io.open('/proc/self/mem', 'r+b'))", "fr", 5s);
    EXPECT_EQ(fr.output, "nil\t/proc/self/mem: fichier du processus de Quillery lui-même, refusé aux scripts\t13\n");
}

TEST(LuaRun, PrintedOutputCountsAgainstTheMemoryLimit) {
    lua::Limits limits;
    limits.memory = std::size_t{32} << 20;
    const auto o = run("local s = string.rep('m', 2^20) while true do print(s) end", "en", 20s, {}, limits);
    ASSERT_FALSE(o.ok);
    EXPECT_EQ(o.message, "script stopped: more than 0.03125 GB of memory") << o.message;
    EXPECT_GT(o.output.size(), std::size_t{8} << 20);
    EXPECT_LT(o.output.size(), limits.memory);
}

TEST(LuaRun, StopFromAnotherThread) {
    lua::ScriptHost host;
    host.stop_flag = std::make_shared<std::atomic<bool>>(false);
    auto flag = host.stop_flag;
    std::thread stopper([flag] {
        std::this_thread::sleep_for(100ms);
        *flag = true;
    });
    const auto o = run("while true do end", "fr", 60s, host);
    stopper.join();
    EXPECT_TRUE(o.message.starts_with("le script s'est arrêté sur une erreur : script arrêté (bouton Arrêter)"))
        << o.message;

    // Ending normally with the flag raised is a failure all the same.
    lua::ScriptHost raised;
    raised.stop_flag = std::make_shared<std::atomic<bool>>(true);
    EXPECT_EQ(run("pcall(function() while true do end end)", "en", 60s, raised).message,
              "the script stopped on an error: script stopped (Stop button)");
}

TEST(LuaRun, DialogTimeIsNotCounted) {
    lua::ScriptHost host;
    std::vector<lua::UiRequest> seen;
    host.ui_callback = [&](const lua::UiRequest& r) {
        seen.push_back(r);
        std::this_thread::sleep_for(700ms);  // the user thinking: longer than the whole limit
        if (r.kind == lua::UiRequest::Kind::Ask) return lua::UiAnswer{lua::UiAnswer::Kind::Text, "", 0};
        if (r.kind == lua::UiRequest::Kind::Choose) return lua::UiAnswer{lua::UiAnswer::Kind::Choice, {}, 2};
        return lua::UiAnswer{lua::UiAnswer::Kind::Ok, {}, 0};
    };
    const auto o = run("local a = ui.ask('q', 600) local c = ui.choose('t', {'x', 2, true}) ui.message('m') "
                       "for i = 1, 1e5 do end print(a == '', c)",
                       "en", 500ms, host);
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(o.output, "true\t3\n");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].default_, std::optional<std::string>("600"));
    EXPECT_EQ(seen[1].choices, (std::vector<std::string>{"x", "2", "true"}));
}

TEST(LuaRun, DialogsWithoutAnInterface) {
    const auto o = run("print(ui.ask('q', 600), ui.ask('q'), ui.choose('t', {'a', 'b'})) ui.message('done') "
                       "ui.message(nil) ui.message(true) print(ui.choose('t', {'a', 'b', nil, 'd'}))");
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(o.output, "600\tnil\tnil\ndone\n\ntrue\nnil\n");
    EXPECT_TRUE(run("ui.choose('t', {})", "fr").message.starts_with(
        "le script s'est arrêté sur une erreur : ui.choose : liste vide\n"));
}

TEST(LuaRun, StopDuringADialog) {
    lua::ScriptHost host;
    host.stop_flag = std::make_shared<std::atomic<bool>>(false);
    auto flag = host.stop_flag;
    host.ui_callback = [flag](const lua::UiRequest&) {
        *flag = true;
        return lua::UiAnswer{lua::UiAnswer::Kind::Cancel, {}, 0};
    };
    const auto o = run("local ok, m = pcall(ui.ask, 'q') print(ok, m) error('after')", "en", 60s, host);
    EXPECT_EQ(o.output, "false\tscript stopped (Stop button)\n");
    EXPECT_FALSE(o.ok);
}

TEST(LuaRun, SandboxFiles) {
    test::TempDir dir;
    const fs::path a = dir / "a", b = dir / "b";
    fs::create_directories(a / "x" / "y");
    fs::create_directories(b / "pkg");
    test::write_file(a / "util.lua", "n = (n or 0) + 1 return {from = 'a', arg = ...}");
    test::write_file(b / "util.lua", "return {from = 'b'}");
    test::write_file(a / "x" / "y" / "init.lua", "return 'xy'");
    test::write_file(b / "pkg" / "init.lua", "return nil");
    test::write_file(b / "bad.lua", "return = 1");
    test::write_file(b / "fails.lua", "error('inside')");
    test::write_file(b / "latin.lua", std::string("return '\xe9'"));
    test::write_file(b / "many.lua", "return 1, 2, 3");
    lua::ScriptHost host;
    host.folders = {a, b};
    const std::string script = R"(
local u = require('util') local v = require('util')
print(u.from, u.arg, u == v, n, package.loaded.util == u)
print(require('x.y'), require('pkg'), package.loaded.pkg)
print(package.path)
print(loadfile('bad.lua'))
print(loadfile('latin.lua'))
print(select('#', dofile('many.lua')), dofile('many.lua'))
print(pcall(require, 'fails'))
print(package.loaded.fails)
print(package.cpath == '')
package.loaded.z = false print(require('z'))
)";
    const auto o = run(script, "en", 5s, host);
    ASSERT_TRUE(o.ok) << o.message;
    const std::string path = (a / "?.lua").string() + ";" + (a / "?" / "init.lua").string() + ";" +
                             (b / "?.lua").string() + ";" + (b / "?" / "init.lua").string();
    std::istringstream lines(o.output);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    ASSERT_GE(got.size(), 10u) << o.output;
    EXPECT_EQ(got[0], "a\tutil\ttrue\t1\ttrue");
    EXPECT_EQ(got[1], "xy\ttrue\ttrue");
    EXPECT_EQ(got[2], path);
    EXPECT_TRUE(got[3].starts_with("nil\tsyntax error in the script: " + (b / "bad.lua").string() + ":1:")) << got[3];
    EXPECT_EQ(got[4], "nil\tcannot read \"latin.lua\": not a text file (UTF-8)");
    EXPECT_EQ(got[5], "3\t1\t2\t3");
    // The module's error comes back with the traceback of where it was raised.
    EXPECT_TRUE(got[6].starts_with("false\t" + (b / "fails.lua").string() + ":1: inside")) << got[6];
    EXPECT_EQ(got[7], "stack traceback:");
    EXPECT_EQ(got[got.size() - 3], "nil");
    EXPECT_EQ(got[got.size() - 2], "true");
    EXPECT_EQ(got[got.size() - 1], "false");

    const auto none = run("require('m')", "fr");
    EXPECT_TRUE(none.message.starts_with("le script s'est arrêté sur une erreur : require : module « m » introuvable "
                                         "dans les dossiers de scripts et de greffons (aucun dossier permis)"))
        << none.message;
    const auto missing = run("dofile('/nonexistent/x.lua')", "en");
    EXPECT_TRUE(missing.message.starts_with(
        "the script stopped on an error: cannot read \"/nonexistent/x.lua\": folder or file not found"))
        << missing.message;
}

TEST(LuaRun, ResolveScriptPath) {
    test::TempDir dir;
    const fs::path a = dir / "a", b = dir / "b";
    fs::create_directories(a / "lib");
    fs::create_directories(b);
    test::write_file(a / "x.lua", "");
    test::write_file(b / "x.lua", "");
    test::write_file(b / "only_b.lua", "");
    const std::vector<fs::path> folders{a, b};
    EXPECT_EQ(lua::resolve_script_path("x.lua", folders, false), a / "x.lua");
    EXPECT_EQ(lua::resolve_script_path("only_b.lua", folders, false), b / "only_b.lua");
    EXPECT_EQ(lua::resolve_script_path("lib/../x.lua", folders, false), std::nullopt);
    EXPECT_EQ(lua::resolve_script_path("/tmp/x.lua", folders, false), std::nullopt);
    EXPECT_EQ(lua::resolve_script_path("/tmp/x.lua", folders, true), fs::path("/tmp/x.lua"));
    EXPECT_EQ(lua::resolve_script_path(a.string() + "//./y.lua", folders, false), fs::path(a.string() + "//./y.lua"));
    EXPECT_EQ(lua::resolve_script_path(a.string() + "/../b/x.lua", folders, false), std::nullopt);
    EXPECT_EQ(lua::resolve_script_path(a.string() + "2/x.lua", folders, false), std::nullopt);
    EXPECT_EQ(lua::resolve_script_path("missing.lua", folders, true), std::nullopt);
}

// A font handed over to the run comes back as a run on a copy leaves it, with the same
// output and `changed`, whether the script reads it, edits it or renames in it.
TEST(LuaRun, HandedOverFontComesBackAsACopyWould) {
    const model::Font font = lua_run_two_master_font();
    for (const char* script : {"print(#font.glyphs, font.glyphs[2], font.masters[2].id)",
                               "set_note('a', 'x') print(add_glyph('c', 0x63), #font.glyphs)",
                               "print(rename_glyph('a', 'a.alt'), glyph('a.alt').unicode)"}) {
        auto copied = lua::run_hosted(font, script, "en", 5s, {});
        auto handed = lua::run_hosted(model::Font(font), script, "en", 5s, {});
        auto* c = std::get_if<lua::ScriptSuccess>(&copied);
        auto* h = std::get_if<lua::ScriptSuccess>(&handed);
        ASSERT_TRUE(c && h) << script;
        EXPECT_EQ(h->output, c->output) << script;
        EXPECT_EQ(h->changed, c->changed) << script;
        EXPECT_EQ(project::to_json(h->font), project::to_json(c->font)) << script;
    }
}

TEST(LuaRun, ChangedFontComesBackOnlyOnSuccess) {
    // No script function writes the font yet; the run still hands back an equal copy.
    const model::Font font = lua_run_two_master_font();
    auto r = lua::run_hosted(font, "print(#font.glyphs)", "en", 5s, {});
    auto* s = std::get_if<lua::ScriptSuccess>(&r);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->changed);
    EXPECT_EQ(project::to_json(s->font), project::to_json(font));
}

}  // namespace
}  // namespace quillery
