// Library functions whose loops run in C, where the count hook never fires: Lua's pattern
// matching (find, match, gmatch, gsub), string.rep and table.move, rewritten to poll the
// watchdog as they go. The matcher follows Lua 5.4's pattern rules and messages exactly.
#include <climits>
#include <cstring>

#include "core/lua/internal.h"

namespace quillery::lua::detail {

namespace {

// Steps of work between two watchdog polls; a step is one match call, or about 64 bytes
// scanned by a loop of the matcher.
constexpr long poll_steps = 1024;
// Nested `match` calls allowed per attempt. The matcher recurses on the C stack, so this bounds
// stack use, and going past it raises "pattern too complex".
constexpr int max_match_depth = 200;
// As in Lua's own library (luaconf.h leaves it to the string library).
constexpr int LUA_MAXCAPTURES = 32;
constexpr char escape = '%';
// `no_specials` looks for these. A lone ')' or ']' is not listed, so `find` searches for it as
// plain text instead of running the matcher.
constexpr const char* specials = "^$*+?.([%-";
// Stored in a capture's `len` in place of a length: -1 while its ')' has not been reached, -2 for
// a position capture "()". Real lengths are never negative, so the two cannot be confused with
// one.
constexpr std::ptrdiff_t cap_unfinished = -1;
constexpr std::ptrdiff_t cap_position = -2;

// Counts work down and calls `watch` once per `poll_steps`. The counter restarts in full after a
// poll and an overshoot is not carried over: one spend of 5000 steps gives one poll, not four.
struct Budget {
    lua_State* L;
    long left = poll_steps;
    void spend(long steps) {
        left -= steps;
        if (left <= 0) {
            left = poll_steps;
            watch(L);
        }
    }
};

// State of one match, passed down through the recursion. The pointers are borrowed from Lua
// strings, so those strings must stay reachable for as long as this is used. `prepare` fills the
// fixed part and `reprepare` must run before each attempt, since `prepare` leaves `level` unset.
struct MatchState {
    const char* src_init;
    const char* src_end;
    // Patterns may contain zero bytes, so the end is found by this pointer. The matcher still
    // reads the byte at `p_end`, relying on the terminating zero that Lua keeps after every
    // string.
    const char* p_end;
    lua_State* L;
    Budget* budget;
    // Calls still allowed: `match` lowers it on entry and raises it again on return. An error
    // skips the raise, and `reprepare` resets it before the next attempt.
    int depth;
    // Number of captures opened so far, closed or not; only `capture` slots below it hold
    // meaningful data.
    int level;
    struct {
        const char* init;
        std::ptrdiff_t len;
    } capture[LUA_MAXCAPTURES];
};

const char* match(MatchState* ms, const char* s, const char* p);

// Turns the digit of a back reference into a slot index, '1' giving 0. "%0" gives -1 and is
// refused, as is a capture not yet opened or one still open, such as "(a%1)".
int check_capture(MatchState* ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == cap_unfinished)
        return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
    return l;
}

// Finds the capture that a ')' closes: the innermost one still open. Position captures hold -2, so
// they are passed over.
int capture_to_close(MatchState* ms) {
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == cap_unfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the position just after one single-character item (a literal, an escape or a set), which
// is where a repetition suffix would stand. `luaL_error` does not return, so the code after each
// check can rely on it.
const char* class_end(MatchState* ms, const char* p) {
    const char c = *p++;
    if (c == escape) {
        if (p == ms->p_end) luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (c == '[') {
        if (*p == '^') p++;
        // The body runs before ']' is tested, so a ']' that comes first in the set is a member: in
        // "[]a]" the set ends at the second ']'. An escaped character is skipped as a pair, which
        // keeps "%]" from ending the set.
        do {
            if (p == ms->p_end) luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*(p++) == escape && p < ms->p_end) p++;
        } while (*p != ']');
        return p + 1;
    }
    return p;
}

// `c` must come from an unsigned char, because the ctype functions are undefined for other
// negative values than EOF.
bool match_class(int c, int cl) {
    bool res;
    switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'g': res = std::isgraph(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    // Anything that is not a class letter stands for itself, which is how "%." matches a dot. It
    // returns here so that the complement below is not applied.
    default: return cl == c;
    }
    // An uppercase class letter is the complement of the lowercase one: "%D" matches whatever "%d"
    // does not.
    return std::isupper(cl) ? !res : res;
}

// `p` at the '[', `ec` at the closing ']'.
bool match_bracket_class(int c, const char* p, const char* ec) {
    // The result to give when a member matches; a leading '^' flips it, and falling off the end
    // gives the opposite.
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    while (++p < ec) {
        if (*p == escape) {
            p++;
            if (match_class(c, static_cast<unsigned char>(*p))) return sig;
        } else if (*(p + 1) == '-' && (p + 2 < ec)) {
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p)) return sig;
        } else if (static_cast<unsigned char>(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

bool single_match(MatchState* ms, const char* s, const char* p, const char* ep) {
    // Nothing matches at the end of the subject, which is also what stops the loops in
    // `max_expand` and `min_expand`.
    if (s >= ms->src_end) return false;
    const int c = static_cast<unsigned char>(*s);
    switch (*p) {
    case '.': return true;
    case escape: return match_class(c, static_cast<unsigned char>(*(p + 1)));
    case '[': return match_bracket_class(c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

// Matches "%bxy", with `p` at the 'x'. The counter starts at 1 for the opener and the match ends
// where it reaches 0: on "(a(b)c)" with "%b()" it goes 1, 2, 1, 0 and the whole text matches.
const char* match_balance(MatchState* ms, const char* s, const char* p) {
    if (p >= ms->p_end - 1) luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
    if (s >= ms->src_end || *s != *p) return nullptr;
    const char b = *p, e = *(p + 1);
    int cont = 1;
    const char* start = s;
    while (++s < ms->src_end) {
        // The closer is tested before the opener, so when both are the same character the next
        // occurrence closes the match instead of nesting.
        if (*s == e) {
            if (--cont == 0) {
                ms->budget->spend((s - start) / 64);
                return s + 1;
            }
        } else if (*s == b) {
            cont++;
        }
    }
    ms->budget->spend((s - start) / 64);
    return nullptr;
}

// Greedy repetition: counts the longest run first, then tries the rest of the pattern from the
// longest run down to none. For "a*ab" on "aab" the run is 2, "ab" fails at "b", and with a run of
// 1 it matches.
const char* max_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
    std::ptrdiff_t i = 0;
    while (single_match(ms, s + i, p, ep)) i++;
    // The scan is charged in one go after it ends; runs under 64 bytes cost nothing here, but each
    // `match` call below costs a step.
    ms->budget->spend(i / 64);
    while (i >= 0) {
        if (const char* res = match(ms, s + i, ep + 1)) return res;
        i--;
    }
    return nullptr;
}

// Lazy repetition: tries the rest of the pattern first and takes one more character only when that
// fails.
const char* min_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        if (const char* res = match(ms, s, ep + 1)) return res;
        if (!single_match(ms, s, p, ep)) return nullptr;
        s++;
    }
}

// Opens a capture and matches the rest of the pattern inside this call, so a failure can be undone
// here. Without lowering `level` again, an alternative tried by a caller would see a capture that
// never took part.
const char* start_capture(MatchState* ms, const char* s, const char* p, std::ptrdiff_t what) {
    const int level = ms->level;
    if (level >= LUA_MAXCAPTURES) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = match(ms, s, p);
    if (!res) ms->level--;
    return res;
}

const char* end_capture(MatchState* ms, const char* s, const char* p) {
    const int l = capture_to_close(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = match(ms, s, p);
    // Marks the capture open again on failure, so that a caller backtracking to a different length
    // can close it anew.
    if (!res) ms->capture[l].len = cap_unfinished;
    return res;
}

const char* match_capture(MatchState* ms, const char* s, int l) {
    l = check_capture(ms, l);
    // For a position capture the -2 becomes a huge unsigned value, so a back reference to one
    // fails the length test and never reaches `memcmp`.
    const auto len = static_cast<std::size_t>(ms->capture[l].len);
    if (static_cast<std::size_t>(ms->src_end - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0)
        return s + len;
    return nullptr;
}

// Matches the pattern from `p` at exactly `s` and returns the end of the match, or null. Items
// with no alternative to come back to advance `s` and `p` and go round the loop; captures and
// repetitions recurse so they can backtrack. A long plain pattern therefore uses only one level of
// depth.
const char* match(MatchState* ms, const char* s, const char* p) {
    if (ms->depth-- == 0) luaL_error(ms->L, "pattern too complex");
    ms->budget->spend(1);
    for (;;) {
        if (p == ms->p_end) break;
        bool retry = false;
        switch (*p) {
        case '(':
            if (*(p + 1) == ')') s = start_capture(ms, s, p + 2, cap_position);
            else s = start_capture(ms, s, p + 1, cap_unfinished);
            break;
        case ')': s = end_capture(ms, s, p + 1); break;
        case '$':
            // '$' is an anchor only as the last character of the pattern; anywhere else it is a
            // literal.
            if (p + 1 != ms->p_end) goto dflt;
            s = (s == ms->src_end) ? s : nullptr;
            break;
        case escape:
            switch (*(p + 1)) {
            case 'b':
                s = match_balance(ms, s, p + 2);
                if (s) {
                    // Skips the four characters of "%bxy".
                    p += 4;
                    retry = true;
                }
                break;
            // A frontier consumes nothing: it succeeds where the previous character is outside the
            // set and the current one inside. Both ends of the subject count as a zero byte, so
            // "%f[%a]" matches before the 'h' of "hello" even at the very start.
            case 'f': {
                p += 2;
                if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                const char* ep = class_end(ms, p);
                const int previous = (s == ms->src_init) ? '\0' : static_cast<unsigned char>(*(s - 1));
                const int current = (s < ms->src_end) ? static_cast<unsigned char>(*s) : '\0';
                if (!match_bracket_class(previous, p, ep - 1) && match_bracket_class(current, p, ep - 1)) {
                    p = ep;
                    retry = true;
                } else {
                    s = nullptr;
                }
                break;
            }
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                s = match_capture(ms, s, static_cast<unsigned char>(*(p + 1)));
                if (s) {
                    p += 2;
                    retry = true;
                }
                break;
            default: goto dflt;
            }
            break;
        default:
        dflt: {
            const char* ep = class_end(ms, p);
            if (!single_match(ms, s, p, ep)) {
                // These suffixes accept zero repetitions, so a failed character just skips the
                // item. With '+' or no suffix the match fails here.
                if (*ep == '*' || *ep == '?' || *ep == '-') {
                    p = ep + 1;
                    retry = true;
                } else {
                    s = nullptr;
                }
            } else {
                switch (*ep) {
                case '?': {
                    // Tries with the character taken first; only if the rest then fails does the
                    // loop go on without it.
                    const char* res = match(ms, s + 1, ep + 1);
                    if (res) {
                        s = res;
                    } else {
                        p = ep + 1;
                        retry = true;
                    }
                    break;
                }
                // One character has already matched, so the run starts after it; backing off to
                // zero further characters still leaves the one that '+' demands.
                case '+': s = max_expand(ms, s + 1, p, ep); break;
                case '*': s = max_expand(ms, s, p, ep); break;
                case '-': s = min_expand(ms, s, p, ep); break;
                default:
                    s++;
                    p = ep;
                    retry = true;
                }
            }
            break;
        }
        }
        if (!retry) break;
    }
    ms->depth++;
    return s;
}

// ---------------------------------------------------------------------------------
// Captures and the library functions
// ---------------------------------------------------------------------------------

std::size_t get_one_capture(MatchState* ms, int i, const char* s, const char* e, const char** cap) {
    if (i >= ms->level) {
        if (i != 0) luaL_error(ms->L, "invalid capture index %%%d", i + 1);
        *cap = s;
        return static_cast<std::size_t>(e - s);
    }
    const std::ptrdiff_t capl = ms->capture[i].len;
    *cap = ms->capture[i].init;
    // A pattern such as "(a" matches without complaint; the missing ')' is noticed only when the
    // capture is read.
    if (capl == cap_unfinished) luaL_error(ms->L, "unfinished capture");
    else if (capl == cap_position) lua_pushinteger(ms->L, (ms->capture[i].init - ms->src_init) + 1);
    return static_cast<std::size_t>(capl);
}

void push_one_capture(MatchState* ms, int i, const char* s, const char* e) {
    const char* cap = nullptr;
    const std::ptrdiff_t l = static_cast<std::ptrdiff_t>(get_one_capture(ms, i, s, e, &cap));
    if (l != cap_position) lua_pushlstring(ms->L, cap, static_cast<std::size_t>(l));
}

int push_captures(MatchState* ms, const char* s, const char* e) {
    // `find` passes a null `s` because it has already pushed the positions, so without captures it
    // adds nothing. The other callers get the whole match as a single value.
    const int nlevels = (ms->level == 0 && s) ? 1 : ms->level;
    // There can be 32 captures, more than the 20 free stack slots Lua guarantees a C function.
    luaL_checkstack(ms->L, nlevels, "too many captures");
    for (int i = 0; i < nlevels; i++) push_one_capture(ms, i, s, e);
    return nlevels;
}

// `strpbrk` stops at a zero byte, so the pattern is checked piece by piece. In "a\0%d" the first
// piece is clean of specials, and the second, from offset 2, reveals the '%'.
bool no_specials(const char* p, std::size_t l) {
    std::size_t upto = 0;
    do {
        if (std::strpbrk(p + upto, specials)) return false;
        upto += std::strlen(p + upto) + 1;
    } while (upto <= l);
    return true;
}

// Plain search: `memchr` finds the first byte of the needle and `memcmp` checks the rest. Each
// candidate is charged by needle length, 11 steps for 640 bytes.
const char* mem_find(Budget& budget, const char* s1, std::size_t l1, const char* s2, std::size_t l2) {
    if (l2 == 0) return s1;
    if (l2 > l1) return nullptr;
    const long cost = static_cast<long>(l2 / 64 + 1);
    l2--;
    // Leaves only the positions where the whole needle still fits, so the comparison cannot run
    // past the end of the subject.
    l1 = l1 - l2;
    while (l1 > 0) {
        const char* init = static_cast<const char*>(std::memchr(s1, *s2, l1));
        if (!init) return nullptr;
        budget.spend(cost);
        init++;
        if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
        l1 -= static_cast<std::size_t>(init - s1);
        s1 = init;
    }
    return nullptr;
}

void prepare(MatchState* ms, lua_State* L, Budget* budget, const char* s, std::size_t ls, const char* p,
             std::size_t lp) {
    ms->L = L;
    ms->budget = budget;
    ms->depth = max_match_depth;
    ms->src_init = s;
    ms->src_end = s + ls;
    ms->p_end = p + lp;
}

void reprepare(MatchState* ms) {
    ms->level = 0;
    ms->depth = max_match_depth;
}

// Turns a Lua start position into one counted from 1. For length 5, -2 gives 4, while 0 and -9
// give 1. A positive value is not clipped, so callers must check for one past the end.
std::size_t relative_start(lua_Integer pos, std::size_t len) {
    if (pos > 0) return static_cast<std::size_t>(pos);
    if (pos == 0) return 1;
    if (pos < -static_cast<lua_Integer>(len)) return 1;
    return len + static_cast<std::size_t>(pos) + 1;
}

int find_aux(lua_State* L, bool find) {
    std::size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const std::size_t init = relative_start(luaL_optinteger(L, 3, 1), ls) - 1;
    // A start just after the last character is allowed, since an empty match fits there:
    // find("abc", "", 4) returns 4 and 3.
    if (init > ls) {
        luaL_pushfail(L);
        return 1;
    }
    Budget budget{L};
    if (find && (lua_toboolean(L, 4) || no_specials(p, lp))) {
        if (const char* s2 = mem_find(budget, s + init, ls - init, p, lp)) {
            lua_pushinteger(L, (s2 - s) + 1);
            lua_pushinteger(L, (s2 - s) + static_cast<lua_Integer>(lp));
            return 2;
        }
    } else {
        MatchState ms;
        const char* s1 = s + init;
        const bool anchor = (*p == '^');
        if (anchor) {
            p++;
            lp--;
        }
        prepare(&ms, L, &budget, s, ls, p, lp);
        do {
            reprepare(&ms);
            if (const char* e = match(&ms, s1, p)) {
                if (find) {
                    lua_pushinteger(L, (s1 - s) + 1);
                    lua_pushinteger(L, e - s);
                    return push_captures(&ms, nullptr, nullptr) + 2;
                }
                return push_captures(&ms, s1, e);
            }
        } while (s1++ < ms.src_end && !anchor);
    }
    luaL_pushfail(L);
    return 1;
}

int str_find(lua_State* L) { return find_aux(L, true); }
int str_match(lua_State* L) { return find_aux(L, false); }

// Kept in a userdata between calls of the iterator. `lastmatch` is the end of the previous match,
// used to refuse an empty match right where that one ended.
struct GMatchState {
    const char* src;
    const char* p;
    const char* lastmatch;
    MatchState ms;
};

int gmatch_aux(lua_State* L) {
    auto* gm = static_cast<GMatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
    Budget budget{L};
    // Both must be set on every call: the iterator may be resumed from another coroutine, and the
    // budget lives on this call's stack, so the pointer from an earlier call is dead.
    gm->ms.L = L;
    gm->ms.budget = &budget;
    for (const char* src = gm->src; src <= gm->ms.src_end; src++) {
        reprepare(&gm->ms);
        const char* e = match(&gm->ms, src, gm->p);
        if (e && e != gm->lastmatch) {
            gm->src = gm->lastmatch = e;
            return push_captures(&gm->ms, src, e);
        }
    }
    return 0;
}

int str_gmatch(lua_State* L) {
    std::size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    std::size_t init = relative_start(luaL_optinteger(L, 3, 1), ls) - 1;
    // Puts the userdata at index 3, so the closure's upvalues are the subject, the pattern and the
    // state. The two strings must be there, as they keep the memory behind the state's raw
    // pointers alive.
    lua_settop(L, 2);
    auto* gm = static_cast<GMatchState*>(lua_newuserdatauv(L, sizeof(GMatchState), 0));
    // One past the end makes the iterator's first loop test fail, so it yields nothing.
    if (init > ls) init = ls + 1;
    prepare(&gm->ms, L, nullptr, s, ls, p, lp);
    gm->src = s + init;
    gm->p = p;
    gm->lastmatch = nullptr;
    lua_pushcclosure(L, gmatch_aux, 3);
    return 1;
}

// Expands a replacement string: text between escapes is copied, "%%" gives '%', "%0" the whole
// match and "%1" to "%9" a capture. Without captures in the pattern, "%1" is the whole match too.
void add_s(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    std::size_t l = 0;
    lua_State* L = ms->L;
    const char* news = lua_tolstring(L, 3, &l);
    const char* p;
    while ((p = static_cast<const char*>(std::memchr(news, escape, l))) != nullptr) {
        luaL_addlstring(b, news, static_cast<std::size_t>(p - news));
        p++;
        if (*p == escape) {
            luaL_addchar(b, *p);
        } else if (*p == '0') {
            luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
        } else if (std::isdigit(static_cast<unsigned char>(*p))) {
            const char* cap = nullptr;
            const std::ptrdiff_t resl = static_cast<std::ptrdiff_t>(get_one_capture(ms, *p - '1', s, e, &cap));
            // A position capture was left on the stack as an integer; `luaL_addvalue` pops it and
            // appends its text.
            if (resl == cap_position) luaL_addvalue(b);
            else luaL_addlstring(b, cap, static_cast<std::size_t>(resl));
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", escape);
        }
        l -= static_cast<std::size_t>(p + 1 - news);
        news = p + 1;
    }
    luaL_addlstring(b, news, l);
}

// Appends the replacement for one match and returns whether it was replaced. A function gets all
// captures; a table is indexed by the first one, or by the whole match if there are none.
bool add_value(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int tr) {
    lua_State* L = ms->L;
    switch (tr) {
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int n = push_captures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        push_one_capture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        add_s(ms, b, s, e);
        return true;
    }
    if (!lua_toboolean(L, -1)) {
        // The value must go before the buffer is written to, as buffer functions may keep their
        // own data on the stack and expect it on top.
        lua_pop(L, 1);
        luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
        return false;
    }
    if (!lua_isstring(L, -1)) return luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(b);
    return true;
}

int str_gsub(lua_State* L) {
    std::size_t srcl = 0, lp = 0;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checklstring(L, 2, &lp);
    const char* lastmatch = nullptr;
    const int tr = lua_type(L, 3);
    // One more than the length is the most matches there can be: an empty pattern on "abc" matches
    // before each character and at the end, 4 times.
    const lua_Integer max_s = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
    const bool anchor = (*p == '^');
    lua_Integer n = 0;
    bool changed = false;
    luaL_argexpected(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                     "string/function/table");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (anchor) {
        p++;
        lp--;
    }
    Budget budget{L};
    MatchState ms;
    prepare(&ms, L, &budget, src, srcl, p, lp);
    while (n < max_s) {
        reprepare(&ms);
        const char* e = match(&ms, src, p);
        // An empty match where the last one ended is ignored. In gsub("abc", "%w*", "x") the first
        // match takes everything, the empty one at the end is refused, and the result is "x" with
        // a count of 1.
        if (e && e != lastmatch) {
            n++;
            changed = add_value(&ms, &b, src, e, tr) || changed;
            src = lastmatch = e;
        } else if (src < ms.src_end) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor) break;
    }
    // If every callback or lookup declined, the original string is returned and the buffer
    // dropped; `n` still counts those matches.
    if (!changed) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&b, src, static_cast<std::size_t>(ms.src_end - src));
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, n);
    return 2;
}

// A repetition of nothing is nothing, at once: Lua would count to n first.
int str_rep(lua_State* L) {
    std::size_t l = 0, lsep = 0;
    const char* s = luaL_checklstring(L, 1, &l);
    const lua_Integer n = luaL_checkinteger(L, 2);
    const char* sep = luaL_optlstring(L, 3, "", &lsep);
    constexpr std::size_t max_size = static_cast<std::size_t>(LUA_MAXINTEGER);
    if (n <= 0 || l + lsep == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    // The first test catches wraparound of the sum; the second divides instead of multiplying, so
    // that it cannot overflow itself. `n` is at least 1 here.
    if (l + lsep < l || l + lsep > max_size / static_cast<std::size_t>(n))
        return luaL_error(L, "resulting string too large");
    const std::size_t unit = l + lsep;
    const std::size_t total = static_cast<std::size_t>(n) * l + (static_cast<std::size_t>(n) - 1) * lsep;
    luaL_Buffer b;
    char* out = luaL_buffinitsize(L, &b, total);
    // The result is (s sep)^(n-1) s: periodic with period `unit`. Write s, sep and s once,
    // then copy what is written in doubling chunks, polling between two copies.
    std::memcpy(out, s, l);
    std::size_t written = l;
    if (written < total) {
        std::memcpy(out + written, sep, lsep);
        std::memcpy(out + written + lsep, s, l);
        written += unit;
    }
    constexpr std::size_t max_chunk = std::size_t{64} << 20;
    while (written < total) {
        watch(L);
        // Copying from a whole number of periods back keeps the text in phase, and a chunk no
        // larger than that never overlaps its source. For "ab" with "," and n = 5, the total is 14
        // and `written` goes 5, 8, 14.
        const std::size_t whole = (written / unit) * unit;
        const std::size_t chunk = std::min({whole, total - written, std::max(unit, max_chunk / unit * unit)});
        std::memcpy(out + written, out + (written - whole), chunk);
        written += chunk;
    }
    luaL_pushresultsize(&b, total);
    return 1;
}

// Bit flags, tested separately by `check_tab`.
constexpr int tab_r = 1, tab_w = 2;

bool check_field(lua_State* L, const char* key, int n) {
    lua_pushstring(L, key);
    return lua_rawget(L, -n) != LUA_TNIL;
}

// Accepts a table, or any value whose metatable has the fields the access needs. `n` counts what
// has been pushed, so it both locates the metatable for `check_field` and says how much to pop.
void check_tab(lua_State* L, int arg, int what) {
    if (lua_type(L, arg) == LUA_TTABLE) return;
    int n = 1;
    if (lua_getmetatable(L, arg) && (!(what & tab_r) || check_field(L, "__index", ++n)) &&
        (!(what & tab_w) || check_field(L, "__newindex", ++n))) {
        lua_pop(L, n);
    } else {
        luaL_checktype(L, arg, LUA_TTABLE);
    }
}

int tab_move(lua_State* L) {
    const lua_Integer f = luaL_checkinteger(L, 2);
    const lua_Integer e = luaL_checkinteger(L, 3);
    const lua_Integer t = luaL_checkinteger(L, 4);
    const int tt = !lua_isnoneornil(L, 5) ? 5 : 1;
    check_tab(L, 1, tab_r);
    check_tab(L, tt, tab_w);
    if (e >= f) {
        // Keeps the element count below from overflowing, which can only happen when `f` is zero
        // or negative: f = 0 with e = LUA_MAXINTEGER is refused.
        luaL_argcheck(L, f > 0 || e < LUA_MAXINTEGER + f, 3, "too many elements to move");
        const lua_Integer n = e - f + 1;
        // Requires the last destination index, t + n - 1, to fit; it is rearranged so that the
        // check does not overflow.
        luaL_argcheck(L, t <= LUA_MAXINTEGER - n + 1, 4, "destination wrap around");
        Budget budget{L};
        if (t > e || t > f || (tt != 1 && !lua_compare(L, 1, tt, LUA_OPEQ))) {
            for (lua_Integer i = 0; i < n; i++) {
                budget.spend(1);
                lua_geti(L, 1, f + i);
                lua_seti(L, tt, t + i);
            }
        } else {
            for (lua_Integer i = n - 1; i >= 0; i--) {
                budget.spend(1);
                lua_geti(L, 1, f + i);
                lua_seti(L, tt, t + i);
            }
        }
    }
    lua_pushvalue(L, tt);
    return 1;
}

}  // namespace

// Replaces the entries in the existing global tables, so the string and table libraries must be
// open first: `lua_setfield` on a nil global raises an error. Each table is popped again, leaving
// the stack as it was.
void install_watched_library(lua_State* L) {
    lua_getglobal(L, "string");
    const std::pair<const char*, lua_CFunction> string_functions[] = {
        {"find", str_find}, {"match", str_match}, {"gmatch", str_gmatch}, {"gsub", str_gsub}, {"rep", str_rep}};
    for (const auto& [name, f] : string_functions) {
        lua_pushcfunction(L, f);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
    lua_getglobal(L, "table");
    lua_pushcfunction(L, tab_move);
    lua_setfield(L, -2, "move");
    lua_pop(L, 1);
}

}  // namespace quillery::lua::detail
