/*
 * Turns feature code into tokens on demand and follows includes in place. push_source or
 * push_range puts a frame (source index, position, end) on a stack. next() scans the top frame,
 * pops it when it runs out and, on an include, asks the resolver for the text, adds it to the
 * document and pushes a frame for it, so the caller sees one continuous stream. scan skips white
 * space and comments and chooses the token by its first characters; its helpers advance the same
 * frame. Once an error is recorded, next() returns eof. Token text is a view into the source, not
 * a copy.
 */
#include "core/fea/lexer.h"

#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "core/lang/lang.h"

namespace quillery::fea {
namespace {

// Deeper nesting is almost certainly a file that includes itself.
constexpr std::size_t max_include_depth = 50;

// Character classes by byte, looked up once per character of every name.
enum : uint8_t { name_start = 1, name_continue = 2, white = 4, symbol = 8 };
constexpr std::array<uint8_t, 256> char_classes = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = name_start | name_continue;
    for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = name_start | name_continue;
    for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = name_continue;
    for (char c : std::string_view("_+*:.^~!")) t[static_cast<unsigned char>(c)] = name_start | name_continue;
    // A backslash may open a name but not occur inside one. It stays in the token's text, so
    // "\include" comes back as a plain name and opens no file.
    t['\\'] = name_start;
    // These continue a name but cannot start one: "a-b" is one name, while "-5" is a number.
    t['/'] = t['-'] = name_continue;
    for (char c : std::string_view(" \t\r\n\f\v")) t[static_cast<unsigned char>(c)] = white;
    // Or-ed in, because '-' already continues names and must keep that bit; standing alone it is a
    // symbol.
    for (char c : std::string_view(";,[]{}<>=-'()")) t[static_cast<unsigned char>(c)] |= symbol;
    return t;
}();

// The cast matters in these lookups: where char is signed, a byte from 0x80 up would otherwise
// become a huge index.
bool is_white(char c) { return char_classes[static_cast<unsigned char>(c)] & white; }
bool is_name_start(char c) { return char_classes[static_cast<unsigned char>(c)] & name_start; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_continue(char c) { return char_classes[static_cast<unsigned char>(c)] & name_continue; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// Both references are kept, so the document and the resolver must outlive the lexer. There is
// nothing to read until a source or a range is pushed.
Lexer::Lexer(Document& doc, const Resolver& resolver) : doc_(doc), resolver_(resolver) {}

namespace {

// Where a source's tokens start: after the byte order mark an editor may have put first.
std::size_t text_start(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

}  // namespace

// The source must already be in the document. Positions count from the first byte of its text,
// byte order mark included, so they index the text directly.
void Lexer::push_source(uint16_t index) {
    const std::string_view text = doc_.sources[index].text;
    stack_.push_back({index, text_start(text), text.size()});
}

// No byte order mark is looked for here. `end` must not pass the end of the text, since the
// scanning loops test against it alone.
void Lexer::push_range(uint16_t index, std::size_t begin, std::size_t end) { stack_.push_back({index, begin, end}); }

// Only the first error is kept; later calls leave it as it is. The message must not be empty,
// because that is what failed() tests.
void Lexer::fail(Span span, Words text) {
    if (!failed()) error = make_diagnostic(doc_, span, std::move(text));
}

// Loops because the end of an included file and an include statement yield no token of their own.
// After a pop, reading resumes in the frame below, just past the file name, so the ";" written
// after include(x) is returned after the tokens of x.
Token Lexer::next() {
    while (!stack_.empty() && !failed()) {
        Frame& f = stack_.back();
        Token t = scan(f);
        if (failed()) break;
        if (t.type == Tok::eof) {
            stack_.pop_back();
            continue;
        }
        if (t.type == Tok::name && t.text == "include") {
            // The flag makes scan read the parenthesised name as one token instead of symbols and
            // names. It is cleared before the failure test, so it cannot affect a later token.
            expect_filename_ = true;
            Token file = scan(stack_.back());
            expect_filename_ = false;
            if (failed()) break;
            if (file.type != Tok::filename) {
                fail(file.span, words("nom de fichier attendu après « include »",
                                        "expected a file name after \"include\""));
                break;
            }
            // The outermost source takes a frame too: with one source pushed at the start, 49
            // includes can be open at once and the 50th is refused.
            if (stack_.size() >= max_include_depth) {
                fail(t.span, words("trop d’inclusions imbriquées (un fichier s’inclut-il lui-même ?)",
                                     "too many nested includes (does a file include itself?)"));
                break;
            }
            std::string path(file.text);
            if (!resolver_) {
                // The braces list English first, whereas the words() helper takes French first.
                fail(file.span, {fmt::format("cannot read the included file \"{}\": {}", lang::quote(path), "absent"),
                                 fmt::format("impossible de lire le fichier inclus « {} » : {}", lang::quote(path), "absent")});
                break;
            }
            // The resolver gets the name of the document's first source, not of the file that
            // holds the include, whatever the depth.
            auto loaded = resolver_(path, doc_.sources.front().name);
            if (!loaded) {
                const std::string quoted = lang::quote(loaded.error().path);
                fail(file.span, {fmt::format("cannot read the included file \"{}\": {}", quoted, loaded.error().cause),
                                 fmt::format("impossible de lire le fichier inclus « {} » : {}", quoted, loaded.error().cause_fr)});
                break;
            }
            // A frame stores its source index in 16 bits. Entries are counted, not distinct files:
            // including one file twice adds two.
            if (doc_.sources.size() >= 0xFFFF) {
                fail(file.span, words("trop de fichiers inclus", "too many included files"));
                break;
            }
            doc_.sources.push_back({path, std::string_view(**loaded), *loaded});
            // The source had to be added first, since the frame takes its index and size from it.
            // This push may move the frames, so `f` must not be used after it.
            stack_.push_back({static_cast<uint16_t>(doc_.sources.size() - 1), text_start(doc_.sources.back().text),
                              doc_.sources.back().text.size()});
            continue;
        }
        return t;
    }
    // Reached when the stack is empty or after an error. The span is the empty range at the end of
    // the first source, never inside an included file.
    Token eof;
    if (!doc_.sources.empty()) {
        eof.span.source = 0;
        eof.span.begin = eof.span.end = static_cast<uint32_t>(doc_.sources[0].text.size());
    }
    return eof;
}

// Works on raw bytes, since the body need not split into valid tokens. On success the frame stands
// on the closing brace, so the next token is "}"; on failure its position is unchanged.
bool Lexer::skip_anonymous(std::string_view tag) {
    if (stack_.empty()) return false;
    Frame& f = stack_.back();
    // Cut at the frame's end, so that the search cannot match text beyond a pushed range.
    const std::string_view s = doc_.sources[f.source].text.substr(0, f.end);
    const std::size_t n = f.end;
    std::size_t p = f.pos;
    while (p < n && s[p] != '\n' && s[p] != '\r') ++p;
    while (p < n && (s[p] == '\n' || s[p] == '\r')) ++p;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    // Braces are tried in turn, because the body may hold some itself. With the tag TEST, "}
    // TESTS;" fails at the last "S", where ";" is needed, and the search moves to the next brace.
    for (std::size_t at = s.find('}', p); at != std::string::npos; at = s.find('}', at + 1)) {
        std::size_t q = at + 1;
        while (q < n && space(s[q])) ++q;
        if (s.compare(q, tag.size(), tag) != 0) continue;
        q += tag.size();
        while (q < n && space(s[q])) ++q;
        if (q < n && s[q] == ';') {
            f.pos = at;
            return true;
        }
    }
    return false;
}

// The name runs to the first ")", so it cannot contain one. The span covers both parentheses, the
// text only what lies between them.
Token Lexer::scan_filename(Frame& f, Token t) {
    const std::string_view s = doc_.sources[f.source].text;
    const std::size_t n = f.end;
    std::size_t& p = f.pos;
    const std::size_t start = p;
    if (s[p] != '(') {
        fail(t.span, words("« ( » attendu avant le nom de fichier", "expected \"(\" before the file name"));
        return t;
    }
    ++p;
    const std::size_t name_start = p;
    while (p < n && s[p] != ')') ++p;
    if (p >= n) {
        t.span.end = static_cast<uint32_t>(p);
        fail(t.span, words("« ) » attendu après le nom de fichier", "expected \")\" after the file name"));
        return t;
    }
    std::size_t name_end = p;
    ++p;
    t.type = Tok::filename;
    t.span.begin = static_cast<uint32_t>(start);
    t.span.end = static_cast<uint32_t>(p);
    // Spaces and tabs go at both ends but stay inside: "( a b.fea )" gives "a b.fea".
    std::size_t a = name_start, b = name_end;
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    t.text = s.substr(a, b - a);
    return t;
}

// There are no escapes: the string ends at the next quote, and line breaks before it belong to the
// text.
Token Lexer::scan_string(Frame& f, Token t) {
    const std::string_view s = doc_.sources[f.source].text;
    const std::size_t n = f.end;
    std::size_t& p = f.pos;
    const std::size_t start = p;
    ++p;
    const std::size_t text_start = p;
    while (p < n && s[p] != '"') ++p;
    if (p >= n) {
        t.span.end = static_cast<uint32_t>(p);
        fail(t.span, words("« \" » attendu pour terminer la chaîne", "expected '\"' to terminate the string"));
        return t;
    }
    ++p;
    t.type = Tok::string;
    t.span.begin = static_cast<uint32_t>(start);
    t.span.end = static_cast<uint32_t>(p);
    t.text = s.substr(text_start, p - 1 - text_start);
    return t;
}

// Called on a '0'. False leaves the position and `t` untouched, so that scan can read the same
// characters as a decimal number. True means a token was read, even if it failed for its length.
bool Lexer::scan_hex_or_octal(Frame& f, Token& t) {
    const std::string_view s = doc_.sources[f.source].text;
    const std::size_t n = f.end;
    std::size_t& p = f.pos;
    const std::size_t start = p;
    const char c1 = p + 1 < n ? s[p + 1] : '\0';
    auto finish = [&](Tok type) {
        t.type = type;
        t.span.begin = static_cast<uint32_t>(start);
        t.span.end = static_cast<uint32_t>(p);
        t.text = s.substr(start, p - start);
    };
    // A hexadecimal digit must follow the x: "0xg" falls back to the number 0, then the name "xg".
    if ((c1 == 'x' || c1 == 'X') && p + 2 < n && is_hex(s[p + 2])) {
        p += 2;
        while (p < n && is_hex(s[p])) ++p;
        finish(Tok::hex);
        // 18 characters leave 16 digits after the "0x".
        if (p - start > 18) {
            fail(t.span, words("nombre trop grand", "number too large"));
            return true;
        }
        t.value = std::strtoll(std::string(t.text.substr(2)).c_str(), nullptr, 16);
        t.fvalue = static_cast<double>(t.value);
        return true;
    }
    if (!is_digit(c1)) return false;
    bool octal = true;
    std::size_t q = p;
    while (q < n && is_digit(s[q])) {
        if (s[q] > '7') octal = false;
        ++q;
    }
    // "012" is octal, but "09" and "01.5" go back to the decimal reader.
    if (!octal || (q < n && s[q] == '.')) return false;
    p = q;
    finish(Tok::octal);
    if (p - start > 18) {
        fail(t.span, words("nombre trop grand", "number too large"));
        return true;
    }
    t.value = std::strtoll(std::string(t.text).c_str(), nullptr, 8);
    // The same digits are also read in base 10: "010" has the value 8 and the fvalue 10.
    t.fvalue = static_cast<double>(std::strtoll(std::string(t.text).c_str(), nullptr, 10));
    return true;
}

// `t` starts as eof, so running out of text just returns it. The order of the tests matters where
// first characters overlap: a CID comes before a name, as both may begin with a backslash, and a
// number before a symbol, as both may begin with '-'.
Token Lexer::scan(Frame& f) {
    const std::string_view s = doc_.sources[f.source].text;
    const std::size_t n = f.end;
    std::size_t& p = f.pos;
    Token t;
    t.span.source = f.source;
    // Whitespace and comments. The loops over characters run on a local position: a character
    // read may alias the frame's, which would be stored at every step.
    {
        std::size_t q = p;
        for (;;) {
            while (q < n && is_white(s[q])) ++q;
            if (q < n && s[q] == '#') {
                while (q < n && s[q] != '\n' && s[q] != '\r') ++q;
                continue;
            }
            break;
        }
        p = q;
    }
    t.span.begin = t.span.end = static_cast<uint32_t>(p);
    if (p >= n) {
        if (expect_filename_) fail(t.span, words("« ( » attendu avant le nom de fichier",
                                                    "expected \"(\" before the file name"));
        return t;
    }
    if (expect_filename_) return scan_filename(f, t);
    auto finish = [&](Tok type, std::size_t start) {
        t.type = type;
        t.span.begin = static_cast<uint32_t>(start);
        t.span.end = static_cast<uint32_t>(p);
        t.text = s.substr(start, p - start);
    };
    const std::size_t start = p;
    const char c = s[p];
    const char c1 = p + 1 < n ? s[p + 1] : '\0';
    if (c == '\\' && is_digit(c1)) {
        ++p;
        while (p < n && is_digit(s[p])) ++p;
        finish(Tok::cid, start);
        t.value = std::strtoll(std::string(t.text.substr(1)).c_str(), nullptr, 10);
        // The backslash is counted, so at most nine digits pass. strtoll may run before this test
        // because it saturates on overflow.
        if (t.text.size() > 10) fail(t.span, words("identifiant CID trop grand", "CID number too large"));
        return t;
    }
    if (c == '@') {
        ++p;
        while (p < n && is_name_continue(s[p])) ++p;
        finish(Tok::glyph_class, start);
        // The text drops the "@" while the span keeps it, so the limit of 63 applies to the name
        // alone.
        t.text = t.text.substr(1);
        if (t.text.empty()) fail(t.span, words("nom de classe attendu après « @ »", "expected a glyph class name after \"@\""));
        else if (t.text.size() > 63)
            fail(t.span, words("un nom de classe ne doit pas dépasser 63 caractères",
                                 "glyph class names must not be longer than 63 characters"));
        return t;
    }
    if (is_name_start(c)) {
        std::size_t q = p + 1;
        while (q < n && is_name_continue(s[q])) ++q;
        p = q;
        finish(Tok::name, start);
        return t;
    }
    if (c == '0' && scan_hex_or_octal(f, t)) return t;
    // A minus belongs to the number only if a digit follows at once: "- 5" is a symbol, then a
    // number.
    if (is_digit(c) || (c == '-' && is_digit(c1))) {
        ++p;
        while (p < n && is_digit(s[p])) ++p;
        bool is_float = false;
        // Digits after the point are optional, so "1." is a float.
        if (p < n && s[p] == '.') {
            is_float = true;
            ++p;
            while (p < n && is_digit(s[p])) ++p;
        }
        finish(is_float ? Tok::flt : Tok::number, start);
        // Sign and point count towards the 18 characters.
        if (t.text.size() > 18) {
            fail(t.span, words("nombre trop grand", "number too large"));
            return t;
        }
        if (!is_float) {
            // At most 18 characters: the digits fit a long long, and its nearest double is
            // what reading the text as a double gives ("-0" keeps its sign).
            const bool negative = c == '-';
            long long v = 0;
            for (std::size_t i = negative ? 1 : 0; i < t.text.size(); ++i) v = v * 10 + (t.text[i] - '0');
            t.value = negative ? -v : v;
            t.fvalue = negative && v == 0 ? -0.0 : static_cast<double>(t.value);
            return t;
        }
        std::string copy(t.text);
        t.fvalue = std::strtod(copy.c_str(), nullptr);
        t.value = 0;
        return t;
    }
    if (c == '"') return scan_string(f, t);
    if (char_classes[static_cast<unsigned char>(c)] & symbol) {
        ++p;
        finish(Tok::symbol, start);
        return t;
    }
    // A UTF-8 sequence counts as one character in the message and the span.
    ++p;
    while (p < n && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80) ++p;
    finish(Tok::symbol, start);
    fail(t.span, {fmt::format("unexpected character: \"{}\"", t.text), fmt::format("caractère inattendu : « {} »", t.text)});
    return t;
}

}  // namespace quillery::fea
