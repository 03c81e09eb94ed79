// Tokens of feature code, read across included files. Private to the module.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/fea/tree.h"

namespace quillery::fea {

enum class Tok : uint8_t { eof, name, glyph_class, cid, number, octal, hex, flt, string, symbol, filename };

struct Token {
    Tok type = Tok::eof;
    std::string_view text;  // for strings: the contents without quotes; class names without '@'
    Span span;
    long long value = 0;  // numbers, hex, octal, cid
    double fvalue = 0;    // floats (and every number)
};

// Reads one source after the other as includes open and close.
class Lexer {
public:
    Lexer(Document& doc, const Resolver& resolver);
    // Starts reading source `index` of the document.
    void push_source(uint16_t index);
    // Starts reading the bytes [begin, end) of source `index`, whose end then reads as its end.
    void push_range(uint16_t index, std::size_t begin, std::size_t end);
    // The next token; on error returns eof and sets `error`.
    Token next();
    bool failed() const { return !error.message.empty(); }
    // Skips the body of an anonymous block whose opening brace was the last token read: the rest
    // of that line, then everything up to the first "} TAG ;" (any white space between), which
    // is left to be read. False when the source ends first.
    bool skip_anonymous(std::string_view tag);
    Diagnostic error;

private:
    struct Frame {
        uint16_t source;
        std::size_t pos;
        std::size_t end;  // of the text read: its size, unless a range of it is read
    };
    Token scan(Frame& f);
    // The rarer tokens, `t` holding the span's start: "(file name)" after include, a quoted
    // string, a hexadecimal or octal number (false when the zero starts a decimal number).
    Token scan_filename(Frame& f, Token t);
    Token scan_string(Frame& f, Token t);
    bool scan_hex_or_octal(Frame& f, Token& t);
    void fail(Span span, Words text);
    Document& doc_;
    const Resolver& resolver_;
    std::vector<Frame> stack_;
    bool expect_filename_ = false;
};

}  // namespace quillery::fea
