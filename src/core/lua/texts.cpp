// The texts of script failures and the descriptions of Lua values inside messages.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "core/lang/lang.h"
#include "core/lua/internal.h"

namespace quillery::lua {

using lang::tr;

ScriptError ScriptError::syntax(std::string message) {
    ScriptError e;
    e.kind = Kind::Syntax;
    e.message = std::move(message);
    return e;
}
ScriptError ScriptError::runtime(std::string message) {
    ScriptError e;
    e.kind = Kind::Runtime;
    e.message = std::move(message);
    return e;
}
// Unlike its siblings it takes no text. The fixed English message is a plain record:
// describe_error and error_message both word this kind from the configured limit and leave the
// field unread.
ScriptError ScriptError::memory() {
    ScriptError e;
    e.kind = Kind::Memory;
    e.message = "not enough memory";
    return e;
}
ScriptError ScriptError::external(std::string message) {
    ScriptError e;
    e.kind = Kind::External;
    e.message = std::move(message);
    return e;
}
ScriptError ScriptError::other(std::string description) {
    ScriptError e;
    e.kind = Kind::Other;
    e.message = std::move(description);
    return e;
}
// An absent message and an empty one stay distinct through has_message, because e.message is an
// empty string in both cases. describe_error reads the message of this kind only after testing
// that flag.
ScriptError ScriptError::conversion(std::string from, std::string to, std::optional<std::string> message) {
    ScriptError e;
    e.kind = Kind::Conversion;
    e.from = std::move(from);
    e.to = std::move(to);
    e.has_message = message.has_value();
    if (message) e.message = std::move(*message);
    return e;
}
// Wraps another failure to say which argument it concerns. The cause is moved into a shared
// pointer to const, so copies of the error share one unchangeable cause instead of copying the
// whole chain.
ScriptError ScriptError::argument(std::optional<std::string> function_name, int position,
                                  std::optional<std::string> argument_name, ScriptError cause) {
    ScriptError e;
    e.kind = Kind::Argument;
    e.function_name = std::move(function_name);
    e.position = position;
    e.argument_name = std::move(argument_name);
    e.cause = std::make_shared<const ScriptError>(std::move(cause));
    return e;
}
// Adds a Lua traceback to a failure raised inside a call. describe_error prints both parts, while
// error_message tells only the cause.
ScriptError ScriptError::callback(std::string traceback, ScriptError cause) {
    ScriptError e;
    e.kind = Kind::Callback;
    e.traceback = std::move(traceback);
    e.cause = std::make_shared<const ScriptError>(std::move(cause));
    return e;
}

// Note the argument order of tr: the French text comes before the English one. strip_prefix
// removes exactly this text from nested descriptions, so both must keep getting it from here.
std::string stop_prefix(bool english) {
    return tr(english, "le script s'est arrêté sur une erreur : ", "the script stopped on an error: ");
}

std::string stop_text(bool english) { return tr(english, "script arrêté (bouton Arrêter)", "script stopped (Stop button)"); }

// ---------------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------------

std::string plain_number(double x) {
    // Non-finite values leave first, because the parsing below needs a digit string followed by an
    // 'e', which to_chars does not write for them.
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    // The shortest digits come from the scientific form; the fixed form of this library
    // writes the exact binary value instead (2^63 as ...808, not ...776000).
    char buf[64];
    // 64 characters are ample: the shortest scientific form of a double has at most 17 digits plus
    // sign, point and exponent. The error code can therefore be ignored.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    (void)ec;
    std::string_view s(buf, static_cast<std::size_t>(end - buf));
    std::string out;
    if (s.front() == '-') {
        out += '-';
        s.remove_prefix(1);
    }
    // The scientific form always holds an 'e', so this position needs no test. What stands before
    // it, less the point, gives the significant digits.
    const auto e = s.find('e');
    std::string digits;
    for (char c : s.substr(0, e))
        if (c != '.') digits += c;
    int exponent = 0;
    // std::from_chars refuses a leading '+', which to_chars does write, so the plus is stepped
    // over. A minus is left in place and parsed.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
    const long point = 1L + exponent;  // digits before the decimal point
    const long n = static_cast<long>(digits.size());
    // A value below 1 gets its zeros back after the point. For 0.00025 the form is 2.5e-04, so
    // digits is "25" and point is -3, giving "0." + "000" + "25".
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= n) {
        // The digits end before the units place, so zeros fill the gap: 1200 is 1.2e+03, digits
        // "12", point 4, and two zeros are added. Zero itself comes here as one digit with point 1
        // and stays "0".
        out += digits;
        out.append(static_cast<std::size_t>(point - n), '0');
    } else {
        // The point falls inside the digits: 1234.5 is 1.2345e+03, digits "12345", point 4, which
        // splits into "1234" and "5".
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

// Whole values below 1e15 in size go through an integer, so negative zero prints as "0" where
// plain_number would give "-0". Everything else, fractions, huge values and non-finite ones, falls
// to plain_number.
std::string integer_number(double x) {
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15)
        return std::to_string(static_cast<long long>(x));
    return plain_number(x);
}

namespace {

// Halves go away from zero whatever the floating-point rounding mode: 2.5 gives 3 and -2.5 gives
// -3.
double round_half_away(double x) { return std::round(x); }

// 2^63 is exact as a double, while the largest long long, 2^63 - 1, is not. Range tests before a
// cast therefore compare against this bound.
constexpr double two63 = 9223372036854775808.0;

// Saturating conversion of an integral double.
long long saturate(double t) {
    // The two tests differ on purpose of range: 2^63 itself does not fit and must be caught by >=,
    // whereas -2^63 fits exactly and may go on to the cast. NaN would pass both, so callers must
    // rule it out first, as value_text does with isfinite.
    if (t >= two63) return std::numeric_limits<long long>::max();
    if (t < -two63) return std::numeric_limits<long long>::min();
    return static_cast<long long>(t);
}

bool is_error_object(lua_State* L, int index) { return detail::to_error(L, index) != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------------
// Type words and Lua's phrases
// ---------------------------------------------------------------------------------

namespace {

// Returns a view into the caller's characters, so it lives no longer than they do. The casts to
// unsigned char matter because isspace is undefined for negative values, which bytes of accented
// letters can be.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// One kind of value: the spellings it is recognised by and the word shown in each language. Rows
// with fewer than five spellings leave empty views at the end of names.
struct TypeWord {
    std::array<std::string_view, 5> names;
    const char* en;
    const char* fr;
};

// Several spellings share one displayed word, so "i64", "usize" and "integer" all read as
// "integer" or "entier". Matching is exact and sensitive to case, which is why both "String" and
// "string" are listed.
constexpr std::array<TypeWord, 8> type_words{{
    {{"i64", "i32", "u32", "usize", "integer"}, "integer", "entier"},
    {{"integer in range"}, "integer in range", "entier dans les bornes"},
    {{"f64", "f32", "number"}, "number", "nombre"},
    {{"bool", "boolean"}, "boolean", "booléen"},
    {{"String", "string"}, "string", "chaîne"},
    {{"Table", "table"}, "table", "table"},
    {{"Function", "function"}, "function", "fonction"},
    {{"nil"}, "nil", "nil"},
}};

// The empty test skips the padding of short rows; without it an empty name would match the first
// padded row. The pointer leads into a constant table and stays valid, and null means an unknown
// word.
const TypeWord* type_word(std::string_view name) {
    for (const auto& w : type_words)
        for (auto n : w.names)
            if (!n.empty() && n == name) return &w;
    return nullptr;
}

// localize_message applies the pairs from top to bottom, each to the whole text. The short " with
// ..." entries finish what "attempt to compare" began: "attempt to compare number with nil" ends
// as "comparaison impossible : number avec nil". A phrase with no entry stays in English.
constexpr std::array<std::pair<std::string_view, std::string_view>, 26> french_phrases{{
    {"attempt to call a nil value", "appel d'une valeur nil (fonction inconnue ?)"},
    {"attempt to index a nil value", "indexation d'une valeur nil (variable ou champ absent ?)"},
    {"attempt to perform arithmetic on a nil value", "calcul sur une valeur nil"},
    {"attempt to perform arithmetic on a string value", "calcul sur une chaîne"},
    {"attempt to perform arithmetic on a table value", "calcul sur une table"},
    {"attempt to concatenate a nil value", "concaténation d'une valeur nil"},
    {"attempt to concatenate a table value", "concaténation d'une table"},
    {"attempt to concatenate a boolean value", "concaténation d'un booléen"},
    {"attempt to compare", "comparaison impossible :"},
    {"attempt to call a table value", "appel d'une table"},
    {"attempt to call a string value", "appel d'une chaîne"},
    {"attempt to call a number value", "appel d'un nombre"},
    {"attempt to index a number value", "indexation d'un nombre"},
    {"attempt to index a string value", "indexation d'une chaîne"},
    {"attempt to index a boolean value", "indexation d'un booléen"},
    {"bad argument", "mauvais argument"},
    {"number expected, got", "nombre attendu, reçu"},
    {"string expected, got", "chaîne attendue, reçu"},
    {"table expected, got", "table attendue, reçu"},
    {"number has no integer representation", "le nombre n'est pas un entier"},
    {"stack overflow", "pile d'appels saturée (récursion sans fin ?)"},
    {"not enough memory", "mémoire insuffisante"},
    {" with nil", " avec nil"},
    {" with number", " avec un nombre"},
    {" with string", " avec une chaîne"},
    {" with table", " avec une table"},
}};

// Scanning resumes after each hit in the source text, so inserted words are not searched again.
// The searched phrase must not be empty: it would be found at the same place forever.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const auto hit = text.find(from, at);
        if (hit == std::string::npos) break;
        out.append(text, at, hit - at);
        out += to;
        at = hit + from.size();
    }
    // Every hit moves at past a non-empty phrase, so zero here means that nothing was found and
    // the text can go back as it came.
    if (at == 0) return text;
    out.append(text, at, std::string::npos);
    return out;
}

// Lua names the value at fault in parentheses, "(global 'x')": each such phrase whole, its kind
// rendered and the name kept as Lua quoted it. A quote elsewhere in Lua's text (")' expected",
// "near ')'") is never touched.
std::string french_variables(const std::string& text) {
    static constexpr std::pair<std::string_view, std::string_view> kinds[] = {
        {"(global '", "(globale « "}, {"(local '", "(locale « "},   {"(field '", "(champ « "},
        {"(method '", "(méthode « "}, {"(upvalue '", "(valeur externe « "}, {"(constant '", "(constante « "},
    };
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t best = std::string::npos;
        const std::pair<std::string_view, std::string_view>* kind = nullptr;
        // Finds the earliest opening among all kinds, so phrases are handled in the order of the
        // text. A miss yields npos, the largest value, which can't be smaller than best and so
        // leaves the choice alone.
        for (const auto& k : kinds)
            if (const auto hit = text.find(k.first, at); hit < best) best = hit, kind = &k;
        if (!kind) break;
        const std::size_t name = best + kind->first.size();
        // The name runs to the next quote followed by a parenthesis, so "(global 'x')" becomes
        // "(globale « x »)". Without such an ending the loop stops, and the remaining text is
        // copied unchanged after it.
        const std::size_t close = text.find("')", name);
        if (close == std::string::npos) break;
        out.append(text, at, best - at);
        out += kind->second;
        out.append(text, name, close - name);
        out += " »)";
        at = close + 2;
    }
    out.append(text, std::min(at, text.size()), std::string::npos);
    return out;
}

// French words of an expected list split at " or ", with their agreement word.
std::pair<std::string, std::string> french_expected(const std::vector<std::string>& words) {
    // One word of another gender is enough to make the agreement masculine: "table ou fonction"
    // takes "attendue", but "nombre ou chaîne" takes "attendu". The words must already be French,
    // since the comparison is with the French forms.
    bool feminine = true;
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) joined += " ou ";
        joined += words[i];
        if (words[i] != "table" && words[i] != "fonction" && words[i] != "chaîne") feminine = false;
    }
    return {joined, feminine ? "attendue" : "attendu"};
}

// Splits a list of alternatives and translates each part: "number or nil" gives "nombre" and
// "nil". Without a separator the whole text is the single entry, so the result holds at least one
// word.
std::vector<std::string> french_words_of(std::string_view expected) {
    std::vector<std::string> words;
    for (;;) {
        const auto cut = expected.find(" or ");
        words.push_back(type_name_fr(expected.substr(0, cut)));
        if (cut == std::string_view::npos) break;
        expected.remove_prefix(cut + 4);
    }
    return words;
}

// The longest run of letters, digits and underscores at the start (UTF-8 letters count).
std::size_t identifier_length(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (std::isalnum(c) || c == '_') {
            ++i;
        } else if (c >= 0x80) {
            // Non-ASCII: treat a whole UTF-8 sequence as a letter; the only type names we
            // meet are ASCII, and an accented letter in one stays inside it.
            std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            // A sequence cut off by the end of the text must not push the length past it, as the
            // caller uses the result to cut the string.
            i += std::min(n, s.size() - i);
        } else {
            break;
        }
    }
    return i;
}

}  // namespace

// A name missing from the table comes back trimmed but otherwise as written, so names of other
// types still appear in messages.
std::string type_name_en(std::string_view name) {
    name = trim(name);
    if (const auto* w = type_word(name)) return w->en;
    return std::string(name);
}

std::string type_name_fr(std::string_view name) {
    name = trim(name);
    if (const auto* w = type_word(name)) return w->fr;
    return std::string(name);
}

// Works in two stages. A conversion failure, if there is one, is reworded first in either
// language; then French alone gets the phrase table and the variable names. Reworded text passes
// through that second stage too, along with whatever stood around it.
std::string localize_message(std::string_view text_in, bool english) {
    std::string text(text_in);
    constexpr std::string_view marker = "error converting Lua ";
    if (const auto at = text.find(marker); at != std::string::npos) {
        const auto from_start = at + marker.size();
        const auto to_at = text.find(" to ", from_start);
        // Without " to " the sentence does not have the awaited shape and is left as it is.
        // Otherwise it is cut into what stood before it, the given type, the wanted type and the
        // rest.
        if (to_at != std::string::npos) {
            const std::string prefix = text.substr(0, at);
            const std::string from = text.substr(from_start, to_at - from_start);
            std::string_view after(text);
            after.remove_prefix(to_at + 4);
            const auto to_len = identifier_length(after);
            const std::string to(after.substr(0, to_len));
            std::string_view rest = after.substr(to_len);
            while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
            std::optional<std::string> expected;
            std::string suffix(rest);
            // A list in parentheses takes precedence over the type name. For "error converting Lua
            // string to i64 (expected number)", from is "string", to is "i64" and expected is
            // "number", so the result is "wrong type: string given, number expected". The 10 is
            // the length of "(expected ".
            if (rest.size() >= 10 && rest.starts_with("(expected ")) {
                const auto close = rest.find(')', 10);
                if (close != std::string_view::npos) {
                    expected = std::string(rest.substr(10, close - 10));
                    suffix = std::string(rest.substr(close + 1));
                }
            }
            if (english) {
                text = prefix + "wrong type: " + from + " given, " + (expected ? *expected : type_name_en(to)) +
                       " expected" + suffix;
            } else {
                // Without a list, the wanted type supplies the single word, so i64 gives "entier
                // attendu". With one, each alternative is translated before the agreement is
                // chosen.
                const auto words = expected ? french_words_of(*expected) : std::vector{type_name_fr(to)};
                const auto [joined, agreement] = french_expected(words);
                text = prefix + "mauvais type : " + type_name_fr(from) + " reçu, " + joined + " " + agreement + suffix;
            }
        }
    }
    if (english) return text;
    for (const auto& [en, fr] : french_phrases) text = replace_all(std::move(text), en, fr);
    return french_variables(text);
}

namespace {

// "...\t(skipping 12 levels)", the frames a long traceback leaves out, in French.
std::string skipped_levels(std::string line) {
    constexpr std::string_view lead = "(skipping ", tail = " levels)";
    const auto at = line.find(lead);
    if (at == std::string::npos || !line.ends_with(tail)) return line;
    // Takes what stands between the two fixed parts, "12" in the example. In "(skipping levels)"
    // they share a space and the unsigned length wraps round; substr then returns "levels)", which
    // the digit test turns away.
    const std::string count = line.substr(at + lead.size(), line.size() - tail.size() - at - lead.size());
    if (count.empty() || !std::ranges::all_of(count, [](char c) { return c >= '0' && c <= '9'; })) return line;
    return line.substr(0, at) + "(" + count + " niveaux omis)";
}

}  // namespace

// Text ahead of the heading is kept as it is, so a message followed by its traceback can be passed
// whole. English, or text without the heading, comes back unchanged.
std::string localize_traceback(std::string_view text, bool english) {
    constexpr std::string_view head = "stack traceback:";
    const auto at = text.find(head);
    if (english || at == std::string_view::npos) return std::string(text);
    // Each frame line: "\tsource:line: in what", what being "main chunk", "?", "function <source:line>"
    // or a kind of name and the name between straight quotes.
    static constexpr std::pair<std::string_view, std::string_view> kinds[] = {
        {"in function '", "dans la fonction « "},      {"in local '", "dans la locale « "},
        {"in upvalue '", "dans la valeur externe « "}, {"in field '", "dans le champ « "},
        {"in method '", "dans la méthode « "},         {"in global '", "dans la globale « "},
        {"in metamethod '", "dans la métaméthode « "}, {"in constant '", "dans la constante « "},
        {"in for iterator '", "dans l’itérateur de boucle « "}, {"in hook '", "dans le crochet « "},
    };
    std::string out(text.substr(0, at));
    out += "pile des appels :";
    std::string_view rest = text.substr(at + head.size());
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string line(rest.substr(0, end));
        // The newline stays at the front of rest to tell a line that was ended from one that
        // merely stops. It is written and dropped at the bottom of the loop, so a final newline
        // survives and none is added.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        if (!line.empty() || end != std::string_view::npos) {
            bool named = false;
            // The first kind in table order that occurs wins, provided the line ends with a quote.
            // "in function 'draw'" becomes "dans la fonction « draw »".
            for (const auto& [en, fr] : kinds)
                if (const auto k = line.find(en); k != std::string::npos && line.ends_with("'")) {
                    // The extra -1 leaves out the closing straight quote, whose place the French
                    // mark takes. Everything before the kind, source and line number included, is
                    // kept.
                    line = line.substr(0, k) + std::string(fr) + line.substr(k + en.size(), line.size() - k - en.size() - 1) + " »";
                    named = true;
                    break;
                }
            // Frames without a quoted name have fixed wordings instead. For "in function <" just
            // the opening is translated, so the place between the angle brackets stays readable.
            if (!named) {
                line = replace_all(std::move(line), "in main chunk", "dans le bloc principal");
                line = replace_all(std::move(line), "in function <", "dans la fonction <");
                line = replace_all(std::move(line), "(...tail calls...)", "(… appels terminaux …)");
                line = skipped_levels(std::move(line));
                // Drops the four characters "in ?" and keeps the colon and space before them.
                if (line.ends_with(": in ?")) line = line.substr(0, line.size() - 4) + "dans ?";
            }
        }
        out += line;
        if (!rest.empty()) {
            out += '\n';
            rest.remove_prefix(1);
        }
    }
    return out;
}

namespace {

// The loop removes repeated prefixes, so a failure wrapped in others does not announce the stop
// again in mid-sentence. An empty prefix has to be ruled out, because every text starts with it
// and the loop would not end.
std::string strip_prefix(std::string text, bool english) {
    const std::string prefix = stop_prefix(english);
    while (!prefix.empty() && text.starts_with(prefix)) text.erase(0, prefix.size());
    return text;
}

}  // namespace

namespace {
// Each thread has its own copy, so a limit set on one thread does not show in messages built on
// another. Until it is set, the text is "1".
thread_local std::string memory_gb = "1";

// The wording for an error value read by error_message; describe_error has its own sentence for
// the same limit, saying that the script stopped.
std::string memory_caught(bool english) {
    return vfmt(english ? "not enough memory (more than {} GB)" : "mémoire insuffisante (plus de {} Go)",
                       memory_gb);
}
}  // namespace

// The limit is in bytes and one unit is 2^30 of them: 1610612736 gives "1.5" and 268435456 gives
// "0.25". It must run on the thread that will build the messages.
void detail::set_memory_limit_text(std::size_t limit) {
    memory_gb = plain_number(static_cast<double>(limit) / static_cast<double>(std::size_t{1} << 30));
}

// Turns an error, with its causes, into one text. Argument and Callback recurse into their cause.
// Runtime, External and Other open with the stop prefix; Syntax, Memory, Argument and Conversion
// have their own openings.
std::string describe_error(const ScriptError& e, bool english) {
    using K = ScriptError::Kind;
    const bool en = english;
    switch (e.kind) {
    case K::Syntax:
        return tr(en, "erreur de syntaxe dans le script : ", "syntax error in the script: ") + localize_message(e.message, en);
    // A runtime message may carry its traceback in the same string, so it goes through both
    // translations. The second leaves it alone when no heading is found.
    case K::Runtime:
        return stop_prefix(en) + localize_traceback(localize_message(e.message, en), en);
    case K::External:
    case K::Other:
        return stop_prefix(en) + localize_message(e.message, en);
    case K::Memory:
        return vfmt(en ? "script stopped: more than {} GB of memory" : "script arrêté : plus de {} Go de mémoire",
                           memory_gb);
    case K::Argument: {
        // A known argument name is preferred to the position. With position 2, function "draw" and
        // a conversion from nil to number as cause, the parts join into "argument #2 of draw:
        // wrong type: nil given, number expected".
        std::string a = e.argument_name ? vfmt(en ? "argument \"{}\"" : "argument « {} »", *e.argument_name)
                                        : vfmt(en ? "argument #{}" : "argument n° {}", e.position);
        std::string b = e.function_name ? vfmt(en ? " of {}" : " de {}", *e.function_name) : std::string();
        // The cause may begin with the stop prefix, which would be out of place after the colon. A
        // missing cause leaves the part empty.
        std::string c = e.cause ? strip_prefix(describe_error(*e.cause, en), en) : std::string();
        return a + b + (en ? ":" : " :") + " " + c;
    }
    case K::Conversion: {
        std::optional<std::string> expected;
        // Text after "expected " replaces the wanted type, and may list alternatives joined by "
        // or ". A message of any other form is not shown, and the sentence then falls back on
        // e.to.
        if (e.has_message && e.message.size() >= 9 && e.message.starts_with("expected ")) expected = e.message.substr(9);
        if (en)
            return vfmt("wrong type: {} given, {} expected", e.from, expected ? *expected : type_name_en(e.to));
        const auto words = expected ? french_words_of(*expected) : std::vector{type_name_fr(e.to)};
        const auto [joined, agreement] = french_expected(words);
        return vfmt("mauvais type : {} reçu, {} {}", type_name_fr(e.from), joined, agreement);
    }
    case K::Callback:
        // The cause is described in full, stop prefix included, and the traceback follows on a new
        // line.
        return (e.cause ? describe_error(*e.cause, en) : std::string()) + "\n" +
               localize_traceback(localize_message(e.traceback, en), en);
    }
    // Every listed case returns, so this line is reached only by a kind outside them, and it
    // treats such an error like Other.
    return stop_prefix(en) + localize_message(e.message, en);
}

// ---------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------

std::string detail::lossy_utf8(std::string_view s) {
    // Copies valid UTF-8 as it is and puts U+FFFD in place of what is not, so the result is always
    // valid UTF-8. Script strings are arbitrary bytes, so text for display passes through here.
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // Lead bytes start at C2 because C0 and C1 could only begin overlong forms. Those two,
            // stray continuation bytes and anything above F4 match no branch and keep n at zero,
            // which marks them as broken. The masks keep the payload bits of the lead byte.
            n = 2, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4, cp = c & 0x07;
        }
        // A sequence must fit in what is left before its bytes are read. After the loop k is one
        // more than the number of good continuation bytes, and the skipping below relies on that.
        bool ok = n > 0 && i + n <= s.size();
        std::size_t k = 1;
        for (; ok && k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        // Well-formed bits can still be forbidden: overlong forms such as E0 80 80, the surrogates
        // D800 to DFFF, and values above 10FFFF.
        if (ok && ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (ok) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            // One mark stands for the lead byte and the good continuation bytes already checked.
            // In E2 82 41, k stops at 2, so E2 and 82 give one mark and the 41 is read again as
            // the letter A.
            out += "\xEF\xBF\xBD";
            // Skip the lead byte and the continuation bytes that belonged to the broken sequence.
            ++i;
            while (n > 1 && k > 1 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && --k > 0) ++i;
        }
    }
    return out;
}

// These words are English in both languages: they serve as the from of conversion errors, where
// type_word looks them up for translation. A stack slot that holds no argument counts as nil, and
// integers are told apart from other numbers.
std::string detail::kind_name(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return "boolean";
    case LUA_TLIGHTUSERDATA: return "lightuserdata";
    case LUA_TNUMBER: return lua_isinteger(L, index) ? "integer" : "number";
    case LUA_TSTRING: return "string";
    case LUA_TTABLE: return "table";
    case LUA_TFUNCTION: return "function";
    case LUA_TTHREAD: return "thread";
    case LUA_TUSERDATA: return is_error_object(L, index) ? "error" : "userdata";
    default: return "other";
    }
}

// Accepts strings and numbers, as Lua does where it wants text, and gives nothing for other types.
// The bytes are not repaired here, unlike in value_text.
std::optional<std::string> detail::lua_text(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TNUMBER) {
        // Lua's own writing of a number (lua_tolstring would turn the slot into a string).
        lua_pushvalue(L, index);
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        // The copy has to be made before the pop: once off the stack, the string may be collected
        // and its pointer left dangling.
        std::string text(s, n);
        lua_pop(L, 1);
        return text;
    }
    if (lua_type(L, index) != LUA_TSTRING) return std::nullopt;
    std::size_t n = 0;
    const char* s = lua_tolstring(L, index, &n);
    return std::string(s, n);
}

// The text of an error value, without the stop prefix. Strings and the library's own error objects
// have one; any other value gives nullopt, leaving the wording to the caller.
std::optional<std::string> error_message(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, index, &n);
        std::string text = detail::lossy_utf8(std::string_view(s, n));
        // Lua reports exhausted memory as this bare string, so it is compared whole and replaced
        // by the wording that names the limit. A longer message that merely contains it is
        // localized like any other.
        if (text == "not enough memory") return memory_caught(detail::en(L));
        return localize_message(text, detail::en(L));
    }
    if (const ScriptError* e = detail::to_error(L, index)) {
        const bool english = detail::en(L);
        if (e->kind == ScriptError::Kind::Memory) return memory_caught(english);
        if (e->kind == ScriptError::Kind::Callback && e->cause)
            return strip_prefix(describe_error(*e->cause, english), english);
        return strip_prefix(describe_error(*e, english), english);
    }
    return std::nullopt;
}

// The value as bare text: nil gives an empty string, strings have no quotes, and tables or
// functions give just their kind. print_text and value_text_quoted follow other rules for the same
// types.
std::string value_text(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL: return {};
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER: {
        if (lua_isinteger(L, index)) return std::to_string(lua_tointeger(L, index));
        const double x = lua_tonumber(L, index);
        const double t = round_half_away(x);
        // A float within 1e-9 of a whole number prints as that number, so 2.9999999999 gives "3".
        // Beyond the range of long long it is clamped: 1e19 gives "9223372036854775807", where
        // print_text writes all the digits.
        if (std::isfinite(x) && std::fabs(x - t) < 1e-9) return std::to_string(saturate(t));
        return plain_number(x);
    }
    case LUA_TSTRING: {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, index, &n);
        return detail::lossy_utf8(std::string_view(s, n));
    }
    default: return detail::kind_name(L, index);
    }
}

// The form for showing a value inside a sentence: nil is named and strings get the quotes of the
// language. Floats have no tolerance here, so 2.9999999999 keeps its decimals while 3.0 prints as
// "3".
std::string value_text_quoted(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
        if (lua_isinteger(L, index)) return std::to_string(lua_tointeger(L, index));
        return integer_number(lua_tonumber(L, index));
    case LUA_TSTRING: {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, index, &n);
        const std::string text = detail::lossy_utf8(std::string_view(s, n));
        return detail::en(L) ? "\"" + text + "\"" : "« " + text + " »";
    }
    case LUA_TTABLE: return tr(detail::en(L), "une table", "a table");
    default: return detail::kind_name(L, index);
    }
}

namespace {

// Runs as a C function under the protected call in print_text, so an error in a script's own
// tostring is caught there. If the global is no longer a function it returns nil, and print_text
// falls back on the kind name.
int call_tostring(lua_State* L) {
    // Stack: the value. The global is looked up at every call, as scripts may replace it.
    lua_getglobal(L, "tostring");
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

}  // namespace

std::string print_text(lua_State* L, int index) {
    // The pushes further down would shift a negative index onto another slot, so it is made
    // absolute first.
    index = lua_absindex(L, index);
    switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER: {
        if (lua_isinteger(L, index)) return std::to_string(lua_tointeger(L, index));
        const double x = lua_tonumber(L, index);
        const double t = round_half_away(x);
        // The range test must come before the cast, which is undefined outside long long. A value
        // such as 1e19 fails it and is written in full by plain_number.
        if (std::isfinite(x) && std::fabs(x - t) < 1e-9 && t >= -two63 && t < two63)
            return std::to_string(static_cast<long long>(t));
        return plain_number(x);
    }
    case LUA_TSTRING: {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, index, &n);
        return detail::lossy_utf8(std::string_view(s, n));
    }
    default: break;
    }
    const std::string fallback = detail::kind_name(L, index);
    // Other types go through the script's tostring, so a replaced function or a metamethod can
    // decide the text.
    lua_pushcfunction(L, call_tostring);
    lua_pushvalue(L, index);
    const int status = lua_pcall(L, 1, 1, 0);
    // Exhausted memory is raised again with its message still on the stack, rather than hidden
    // behind the fallback. Any other failure of tostring just leaves the kind name.
    if (status == LUA_ERRMEM) lua_error(L);
    std::string text = fallback;
    // The type is tested exactly, so a number returned by a replaced tostring does not count as
    // text. Result or error message, one value is popped afterwards, which leaves the stack as it
    // was.
    if (status == LUA_OK && lua_type(L, -1) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        text = detail::lossy_utf8(std::string_view(s, n));
    }
    lua_pop(L, 1);
    return text;
}

// The caller supplies the action in both languages and the one that fits is used. The kind is
// External, so describe_error puts the stop prefix before this text.
ScriptError io_error(std::string_view action_fr, std::string_view action_en, std::string_view path,
                     const std::error_code& error, bool english) {
    const std::string reason = lang::io_reason(error, english);
    return ScriptError::external(english ? vfmt("{} \"{}\": {}", action_en, path, reason)
                                                 : vfmt("{} « {} » : {}", action_fr, path, reason));
}

}  // namespace quillery::lua
