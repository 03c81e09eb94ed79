// The JSON reader: tokens, scalars, containers, and the error texts with their positions.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/lang/lang.h"
#include "core/files/files.h"

namespace quillery::json {

namespace {

// Takes an int so that the negative value `peek` gives at the end of the text can be passed
// straight in and counts as no digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The value of one hexadecimal digit in either case, or -1 for any other character, which
// `parse_string` turns into "invalid escape".
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Where a string's text that starts at `start` (after its opening quote) stops: at its closing
// quote when it holds no escape and no control character, else at the first of those.
std::size_t plain_string_end(std::string_view text, std::size_t start) {
    std::size_t end = start;
    while (end < text.size()) {
        // Compared as unsigned: where char is signed, the bytes of a UTF-8 character would be
        // negative, fall below 0x20 and end the run as if they were control characters.
        auto b = static_cast<unsigned char>(text[end]);
        if (b == '"' || b == '\\' || b < 0x20) break;
        ++end;
    }
    return end;
}

// Stops at 1e22, the last power of ten a double holds exactly: 10^22 is 5^22 times a power of two,
// and 5^22 still fits 53 bits while 5^23 does not. Both number paths rely on that exactness, so
// the table can't simply be extended.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// Only the member that `kind` names is read. Integers above 2^53 may be rounded to the nearest
// double here.
double Number::as_f64() const {
    switch (kind) {
    case Kind::unsigned_int: return static_cast<double>(u);
    case Kind::signed_int: return static_cast<double>(i);
    case Kind::floating: break;
    }
    return f;
}

// The text names the kind the number was read as, so `3.0` is described as floating point and `3`
// as an integer. `french_words` later matches on the leading words "integer " and "floating point
// ", so these must change together.
std::string describe_number(const Number& n) {
    switch (n.kind) {
    case Number::Kind::unsigned_int: return fmt::format("integer `{}`", n.u);
    case Number::Kind::signed_int: return fmt::format("integer `{}`", n.i);
    case Number::Kind::floating: break;
    }
    std::string f;
    write_f64(f, n.f);
    return fmt::format("floating point `{}`", f);
}

std::string Error::text_in(bool english) const { return read_error().message_in(english); }

// Copies both messages and the position into the error type shared with the file readers;
// `text_in` goes through it so that the wording around the message is chosen in one place.
files::ReadError Error::read_error() const {
    files::ReadError e;
    e.kind = files::ReadError::Kind::json;
    e.line = line;
    e.column = column;
    e.detail = message;
    e.detail_fr = message_fr;
    return e;
}


namespace {

// The French form of the reader's fixed messages; a text not listed (the Base64 decoder's)
// is shown as it is.
std::string_view french_of(std::string_view english) {
    // Looked up by the exact English text. A message reworded at its `fail` call and not here is
    // then shown in English to French readers too.
    static constexpr std::pair<std::string_view, std::string_view> fixed[] = {
        {"EOF while parsing an object", "fin du texte au milieu d’un objet"},
        {"EOF while parsing a value", "fin du texte avant une valeur"},
        {"EOF while parsing a string", "fin du texte au milieu d’une chaîne"},
        {"EOF while parsing a list", "fin du texte au milieu d’une liste"},
        {"trailing comma", "virgule en trop"},
        {"trailing characters", "caractères après la fin"},
        {"invalid number", "nombre invalide"},
        {"number out of range", "nombre hors limites"},
        {"expected value", "valeur attendue"},
        {"expected ident", "mot attendu"},
        {"key must be a string", "une clé doit être une chaîne"},
        {"expected `:`", "`:` attendu"},
        {"expected `,` or `}`", "`,` ou `}` attendu"},
        {"expected `,` or `]`", "`,` ou `]` attendu"},
        {"invalid escape", "séquence d’échappement invalide"},
        {"unexpected end of hex escape", "fin inattendue d’un échappement hexadécimal"},
        {"lone leading surrogate in hex escape", "demi-codet de tête isolé dans un échappement hexadécimal"},
        {"control character (\\u0000-\\u001F) found while parsing a string",
         "caractère de contrôle (\\u0000-\\u001F) dans une chaîne"},
        {"recursion limit exceeded", "imbrication trop profonde"},
        {"invalid value: map, expected map with a single key", "valeur invalide : table, table d’une seule clé attendue"},
    };
    for (const auto& [en, fr] : fixed)
        if (en == english) return fr;
    // The result may be a view of the argument itself, so it lives no longer than that; `fail_at`
    // copies it into a string at once.
    return english;
}

// The French words of a value's or a type's description; names of our own records stay as
// they are, number types are said with their range.
std::string french_words(std::string_view english) {
    static constexpr std::pair<std::string_view, std::string_view> numbers[] = {
        {"u8", "un entier de 0 à 255"},
        {"u16", "un entier de 0 à 65535"},
        {"u32", "un entier de 0 à 4294967295"},
        {"usize", "un entier de 0 à 18446744073709551615"},
        {"f64", "un nombre"},
        {"f32", "un nombre"},
    };
    // A type name must match whole here, before the prefixes are tried: "u8" becomes "un entier de
    // 0 à 255".
    for (const auto& [en, fr] : numbers)
        if (english == en) return std::string(fr);
    static constexpr std::pair<std::string_view, std::string_view> prefixes[] = {
        {"a string", "une chaîne"},
        {"a boolean", "un booléen"},
        {"boolean ", "booléen "},
        {"string or map", "chaîne ou table"},
        {"string ", "chaîne "},
        {"integer ", "entier "},
        {"floating point ", "nombre à virgule "},
        {"sequence", "séquence"},
        {"map", "table"},
        {"unit variant", "variante sans valeur"},
        {"one of ", "l’un de "},
        {"a sequence", "une séquence"},
        {"a map", "une table"},
        {"an array of length ", "un tableau de longueur "},
        {"an array", "un tableau"},
        {"a tuple of size ", "un n-uplet de taille "},
    };
    // The first prefix that fits wins, so a longer one has to stand before its shorter start: "an
    // array of length 3" gives "un tableau de longueur 3", but with "an array" tried first it
    // would give "un tableau of length 3". The rest of the text is kept as it stands, which
    // carries quoted values and numbers over.
    for (const auto& [en, fr] : prefixes)
        if (english.starts_with(en)) return std::string(fr) + std::string(english.substr(en.size()));
    // "struct Name with 5 elements"
    if (const auto with = english.find(" with "); with != std::string_view::npos && english.ends_with(" elements")) {
        // Cuts out what lies between " with " (6 characters) and " elements" (9). For "struct Name
        // with 5 elements", `with` is 11 and the size 27, so the count is the 27 - 11 - 6 - 9 = 1
        // character at 17, "5".
        const auto count = english.substr(with + 6, english.size() - with - 6 - 9);
        return fmt::format("{} de {} éléments", english.substr(0, with), count);
    }
    return std::string(english);
}

}  // namespace

// Keeps the first failure only: later calls, made while the callers unwind, change nothing.
// `offset` is the place just past the last character read, so a caller that has only peeked at the
// wrong character passes `pos_ + 1`. Returns false in every case, which lets callers write `return
// fail_at(...)`.
bool Reader::fail_at(std::string_view message, std::size_t offset) {
    if (failed_) return false;
    failed_ = true;
    // A pinned offset replaces the caller's, whatever it was.
    if (pinned_) offset = *pinned_;
    // `pos_ + 1` can lie past the text when the failure is at its end.
    if (offset > text_.size()) offset = text_.size();
    // The column of the last character read, as an editor counts it: in characters.
    const files::TextPlace place = files::place_of(text_, offset);
    error_ = Error{std::string(message), std::string(french_of(message)), place.line, place.column - 1};
    return false;
}

// For a failure whose last character is already consumed, or at the end of the text, where there
// is no character to step over.
bool Reader::fail(std::string_view message) { return fail_at(message, pos_); }

// For messages built from values, which have no entry in the table of fixed texts. An offset of
// npos means the current position.
bool Reader::fail_both(std::string english, std::string french, std::size_t offset) {
    // Needed although `fail_at` makes the same test: without it, a second failure would leave the
    // first English message in place and put its own French text beside it.
    if (failed_) return false;
    fail_at(english, offset == std::string::npos ? pos_ : offset);
    error_.message_fr = std::move(french);
    return false;
}

// Passes over the four characters JSON counts as white space and no others; a form feed or a
// no-break space stays and is refused by whoever reads next.
void Reader::skip_ws_run() {
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
        ++pos_;
    }
}

bool Reader::at_end() { return peek() < 0; }

// Matches the rest of a word whose first letter the caller has consumed. What follows the word is
// not looked at: in `[nullx]` the word is accepted, and the `x` is refused by `next_element`,
// which wants a comma or a bracket.
bool Reader::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        if (pos_ >= text_.size()) return fail("EOF while parsing a value");
        if (text_[pos_] != expected) return fail_at("expected ident", pos_ + 1);
        ++pos_;
    }
    return true;
}

// True means that the value began with `n`, not that it was a whole `null`: for `nul]` the failure
// is recorded and the result is still true. Callers have to look at the failure state afterwards,
// as `read_f64_or_null` and `read_unit_enum` do.
bool Reader::take_null() {
    if (peek() != 'n') return false;
    ++pos_;
    parse_ident("ull");
    return true;
}

// Reports that no value starts at `pos_`. It does not skip white space, so the caller must have
// peeked first.
bool Reader::expect_value_start() {
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    return fail_at("expected value", pos_ + 1);
}

// ---- Numbers

namespace {

// The decimal place of a number's first significant digit (1 for units, 0 for tenths, -1
// for hundredths...), its exponent added; -1 for a number without one.
long first_digit_magnitude(const char* first, const char* last, int exponent) {
    // Only the sign of the result matters to `read_number`. "123.4e400" has 3 whole digits, giving
    // 3 + 400 = 403, too large; "0.001e-400" has 2 zeros after the point, giving -2 - 400 = -402,
    // too small.
    bool seen_point = false, found = false;
    long int_digits = 0, leading_frac_zeros = 0;
    for (const char* p = first; p < last && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '-') continue;
        if (*p == '.') {
            seen_point = true;
            continue;
        }
        if (!found && *p == '0') {
            if (seen_point) ++leading_frac_zeros;
            continue;
        }
        if (!found) found = true;
        if (!seen_point) ++int_digits;
    }
    return found ? (int_digits > 0 ? int_digits : -leading_frac_zeros) + exponent : -1;
}

}  // namespace

// Checks the JSON grammar while gathering the digits into `mantissa`, then picks a result: an
// integer kind when there is no point or exponent and the value fits 64 bits, else a double. The
// double comes from one exact operation when possible and from `std::from_chars` over the same
// text otherwise. On success `pos_` stands just after the number.
bool Reader::read_number(Number& out) {
    skip_ws();
    const std::size_t start = pos_;
    const std::size_t n = text_.size();
    bool negative = false;
    if (pos_ < n && text_[pos_] == '-') {
        negative = true;
        ++pos_;
    }
    if (pos_ >= n) return fail("invalid number");
    std::uint64_t mantissa = 0;
    int digits = 0;        // significant digits gathered into the mantissa
    bool overflow = false;  // the integer part does not fit 64 bits
    char c = text_[pos_];
    if (c == '0') {
        ++pos_;
        // JSON allows no leading zero, so `01` stops at its second digit.
        if (pos_ < n && is_digit(text_[pos_])) return fail_at("invalid number", pos_ + 1);
    } else if (c >= '1' && c <= '9') {
        while (pos_ < n && is_digit(text_[pos_])) {
            unsigned d = static_cast<unsigned>(text_[pos_] - '0');
            // Tests before multiplying: the new digit fits exactly when the mantissa is at most
            // (max - d) / 10. At 1844674407370955161 a 5 still fits, giving the largest 64-bit
            // value, and a 6 does not. Once `overflow` is set the mantissa no longer means
            // anything, and the value is read again from the text.
            if (mantissa > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
            else mantissa = mantissa * 10 + d;
            ++digits;
            ++pos_;
        }
    } else {
        return fail_at("invalid number", pos_ + 1);
    }
    bool is_float = false;
    int frac_digits = 0;
    if (pos_ < n && text_[pos_] == '.') {
        is_float = true;
        ++pos_;
        if (pos_ >= n) return fail("EOF while parsing a value");
        if (!is_digit(text_[pos_])) return fail_at("invalid number", pos_ + 1);
        while (pos_ < n && is_digit(text_[pos_])) {
            // With fewer than 19 digits gathered the mantissa is below 10^18, so one more digit
            // can't overflow it.
            if (digits < 19) {
                mantissa = mantissa * 10 + static_cast<unsigned>(text_[pos_] - '0');
                // Zeros before the first significant digit don't count: "0.00012" uses 2 of the 19
                // digits, while `frac_digits` becomes 5.
                if (mantissa != 0) ++digits;
                ++frac_digits;
            } else {
                // Any count above 19 would do; it closes the exact path below, so it no longer
                // matters that `frac_digits` stops growing.
                digits = 99;  // too many for the exact path
            }
            ++pos_;
        }
    }
    int exponent = 0;
    if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        is_float = true;
        ++pos_;
        bool exp_negative = false;
        if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) {
            exp_negative = text_[pos_] == '-';
            ++pos_;
        }
        if (pos_ >= n) return fail("EOF while parsing a value");
        if (!is_digit(text_[pos_])) return fail_at("invalid number", pos_ + 1);
        while (pos_ < n && is_digit(text_[pos_])) {
            // Stops growing at six digits, 999999 at most, so an exponent of any length can't
            // overflow the int. That is already far outside the range of a double, and
            // `std::from_chars` reads the real digits anyway.
            if (exponent < 100000) exponent = exponent * 10 + (text_[pos_] - '0');
            ++pos_;
        }
        if (exp_negative) exponent = -exponent;
    }
    // `1.0` and `1e2` are floating even though their values are whole, which is why
    // `read_unsigned` refuses them.
    if (!is_float && !overflow) {
        if (!negative) {
            out.kind = Number::Kind::unsigned_int;
            out.u = mantissa;
            return true;
        }
        // "-0" and integers below the signed range are read as floats.
        if (mantissa != 0 && mantissa <= std::uint64_t{1} << 63) {
            out.kind = Number::Kind::signed_int;
            // The subtraction is done unsigned, where it wraps: 5 becomes 2^64 - 5, which converts
            // to -5. It also gives the lowest value, -2^63, whose positive form no signed 64-bit
            // integer can hold.
            out.i = static_cast<std::int64_t>(0 - mantissa);
            return true;
        }
    }
    out.kind = Number::Kind::floating;
    // Exact when the digits and the power of ten are both exactly representable.
    int e10 = exponent - frac_digits;
    // A mantissa below 2^53 and a power up to 10^22 are both exact doubles, so the single division
    // or multiplication rounds once and correctly. "1.25" gives mantissa 125 and e10 -2, hence 125
    // / 100. "-0" comes through here too and keeps its sign as -0.0.
    if (!overflow && digits <= 19 && mantissa < (std::uint64_t{1} << 53) && e10 >= -22 && e10 <= 22) {
        double v = static_cast<double>(mantissa);
        v = e10 < 0 ? v / kPow10[-e10] : v * kPow10[e10];
        out.f = negative ? -v : v;
        return true;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    double v = 0;
    auto res = std::from_chars(first, last, v);
    if (res.ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow by the place of the first significant digit.
        if (first_digit_magnitude(first, last, exponent) > 0) return fail("number out of range");
        v = 0;
    } else if (res.ec != std::errc() || std::isinf(v)) {
        return fail("number out of range");
    }
    out.f = negative ? -std::fabs(v) : std::fabs(v);
    return true;
}

namespace {

// Goes up to 10^19, the largest power of ten that fits 64 bits. `plain_number` indexes it with a
// count of fraction digits, so that count must be held to 19 first.
constexpr std::uint64_t kPow10u[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                                     100000000ull, 1000000000ull, 10000000000ull, 100000000000ull,
                                     1000000000000ull, 10000000000000ull, 100000000000000ull,
                                     1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
                                     1000000000000000000ull, 10000000000000000000ull};

// The longest text `plain_number` looks at: a minus, 19 digits, the point, 23 digits and the
// byte after.
constexpr std::size_t kPlainReach = 48;

// The digits that start the 8 bytes at `q`: how many (0 to 8), and their value in `value`.
// Eight bytes are tested and gathered at once (the bytes of a word in text order from its
// lowest), which spares a branch per digit.
unsigned leading_digits(const char* q, std::uint64_t& value) {
    // The word trick below depends on the first character landing in the lowest byte, so other
    // byte orders count digit by digit.
    if constexpr (std::endian::native != std::endian::little) {
        unsigned n = 0;
        value = 0;
        while (n < 8 && is_digit(q[n])) value = value * 10 + static_cast<unsigned>(q[n++] - '0');
        return n;
    } else {
        std::uint64_t x = 0;
        // Reads 8 bytes however few of them are digits, so all 8 must be readable; the copy also
        // avoids an unaligned load through a cast pointer.
        std::memcpy(&x, q, 8);
        x ^= 0x3030303030303030ull;  // digits become 0 to 9
        // The high bit of every byte above 9; a carry out of a byte above 0x89 only reaches
        // the bytes after it, past the first one that counts.
        const std::uint64_t other = ((x + 0x7676767676767676ull) | x) & 0x8080808080808080ull;
        // The lowest flag belongs to the first byte that is no digit. For "12.5" the flag of the
        // point is bit 23, and 23 / 8 gives 2 digits.
        const unsigned n = other ? static_cast<unsigned>(std::countr_zero(other)) / 8 : 8;
        value = 0;
        // Has to come before the shift, which for n = 0 would be by 64 bits, the full width, and
        // undefined.
        if (n == 0) return 0;
        x <<= 8 * (8 - n);  // the n digits last, zeros before them
        // Joins neighbouring digits into pairs: "12345678" leaves 12, 34, 56 and 78 in every other
        // byte. A pair is at most 99, so nothing carries into the next byte.
        x = x * 10 + (x >> 8);
        // Each multiplication weighs two pairs at once and leaves their sum in the upper 32 bits:
        // 12 * 1000000 + 56 * 100 from the first, 34 * 10000 + 78 from the second, together
        // 12345678.
        value = (((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
                 (((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
                32;
        return n;
    }
}

// `scan_plain_number` on a text known to hold at least kPlainReach bytes from `p`, so
// that no byte is compared with the end. Gives up on anything `read_number` might read
// otherwise: more than 19 digits, more than 22 after the point, a leading zero, an exponent.
[[gnu::always_inline]] inline const char* plain_number(const char* p, double& out) {
    // Never records a failure: nullptr only means that `read_number` has to look at the text,
    // whether it is malformed or merely unusual. `out` is written only just before a successful
    // return.
    const char* q = p;
    const bool negative = *q == '-';
    q += negative;
    const char* const whole_start = q;
    std::uint64_t mantissa = 0;
    q += leading_digits(q, mantissa);
    // Fewer than 8 digits means that the run has ended inside the word, so the loop is needed only
    // after a full one.
    if (q - whole_start == 8) {
        while (is_digit(*q)) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
            // A whole part that reaches 19 digits is left to `read_number`, so past here it has at
            // most 18 and the mantissa can't have wrapped.
            if (++q - whole_start > 18) return nullptr;
        }
    }
    const auto whole_digits = q - whole_start;
    // Refuses a lone minus, a text with no digit, and a leading zero such as "007"; "0" alone and
    // "0.5" pass.
    if (whole_digits == 0 || (*whole_start == '0' && whole_digits > 1)) return nullptr;
    if (*q == 'e' || *q == 'E') return nullptr;
    if (*q != '.') {
        const double v = static_cast<double>(mantissa);
        out = negative ? -v : v;
        return q;
    }
    ++q;
    const char* const frac_start = q;
    const std::uint64_t whole = mantissa;
    std::uint64_t first_eight = 0;
    const unsigned n = leading_digits(q, first_eight);
    // Wraps only when there are more than 19 digits, which are refused below.
    mantissa = mantissa * kPow10u[n] + first_eight;
    q += n;
    if (n == 8) {
        while (is_digit(*q)) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
            if (++q - frac_start > 22) return nullptr;
        }
    }
    const auto frac_digits = q - frac_start;
    // "1." and "1.x" have no fraction digit and go to `read_number`, which reports them. Exponents
    // are left to it as well.
    if (frac_digits == 0 || *q == 'e' || *q == 'E') return nullptr;
    // Digits counted from the first of the whole part, or after the point behind "0.": at
    // most 19 keep the mantissa exact, as `read_number` gathers it.
    if ((whole == 0 ? 0 : whole_digits) + frac_digits > 19) return nullptr;
    double v = 0;
    // For "532.0" the mantissa is 5320, equal to 532 * 10, so no division is needed. This also
    // keeps long runs of zeros, whose mantissa may exceed 2^53, away from the slower conversion.
    if (mantissa == whole * kPow10u[frac_digits]) {
        // "532.0": the quotient is the whole part exactly, and rounds as the whole part does.
        v = static_cast<double>(whole);
        out = negative ? -v : v;
    } else if (mantissa < (std::uint64_t{1} << 53)) {
        v = static_cast<double>(mantissa) / kPow10[frac_digits];
        out = negative ? -v : v;
    } else {
        // Converts the original text, sign included, because this mantissa may not fit a double
        // exactly. The end is compared with `q` to be sure that both scans took the same
        // characters.
        const auto res = std::from_chars(p, q, v);
        if (res.ec != std::errc() || res.ptr != q || std::isinf(v)) return nullptr;
        out = negative ? -std::fabs(v) : std::fabs(v);
    }
    return q;
}

}  // namespace

// Gathers the digits as `read_number` does and rounds alike: the exact quotient when digits
// and power of ten are both exact, the library's conversion otherwise. Near the end of the
// text the number is copied first, with zeros after it.
const char* scan_plain_number(const char* p, const char* end, double& out) {
    // `p` must not lie after `end`. The distance decides whether the reads of `plain_number`, made
    // without looking at the end, stay inside the text.
    if (static_cast<std::size_t>(end - p) >= kPlainReach) return plain_number(p, out);
    // The zero bytes are no digits, so they end a number that runs to the end of the text. The
    // copy is shorter than the buffer, so at least one zero follows it.
    char room[kPlainReach] = {};
    std::memcpy(room, p, static_cast<std::size_t>(end - p));
    const char* q = plain_number(room, out);
    // Turns the place in the copy back into one in the text: for "3.5]" the scan stops at `room +
    // 3`, so the result is `p + 3`.
    return q ? p + (q - room) : nullptr;
}

// Tries the quick scan first. When that gives up `pos_` has not moved, so `read_number` starts on
// the same character and either reads the number or reports what is wrong with it. Whole numbers
// are accepted as doubles.
bool Reader::read_f64(double& out) {
    int c = peek();
    if (c == '-' || is_digit(c)) {
        if (const char* p = scan_plain_number(text_.data() + pos_, text_.data() + text_.size(), out)) {
            pos_ = static_cast<std::size_t>(p - text_.data());
            return true;
        }
        Number n;
        if (!read_number(n)) return false;
        out = n.as_f64();
        return true;
    }
    return invalid_type("f64");
}

// A `null` is read as NaN. The failure state is returned because `take_null` also answers true for
// a broken word such as `nul`.
bool Reader::read_f64_or_null(double& out) {
    if (take_null()) {
        out = std::numeric_limits<double>::quiet_NaN();
        return !failed_;
    }
    return read_f64(out);
}

// Integers go from their 64-bit form straight to float, so they are rounded once and not by way of
// a double.
bool Reader::read_f32(float& out) {
    int c = peek();
    if (c == '-' || is_digit(c)) {
        Number n;
        if (!read_number(n)) return false;
        switch (n.kind) {
        case Number::Kind::unsigned_int: out = static_cast<float>(n.u); break;
        case Number::Kind::signed_int: out = static_cast<float>(n.i); break;
        case Number::Kind::floating: out = static_cast<float>(n.f); break;
        }
        return true;
    }
    return invalid_type("f32");
}

// Tells a wrong type from a wrong value: for "u8", `3.5` and `3.0` are an invalid type, `-1` and
// `300` an invalid value. An integer too large for 64 bits, and `-0`, arrive as floating and so
// count as a wrong type. `out` is written only on success.
bool Reader::read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view type) {
    int c = peek();
    if (c == '-' || is_digit(c)) {
        Number n;
        if (!read_number(n)) return false;
        if (n.kind == Number::Kind::floating) return invalid_type_found(describe_number(n), type);
        if (n.kind == Number::Kind::signed_int || n.u > max) return invalid_value_integer(n, type);
        out = n.u;
        return true;
    }
    return invalid_type(type);
}

bool Reader::read_u8(std::uint8_t& out) {
    std::uint64_t v = 0;
    if (!read_unsigned(v, 0xFF, "u8")) return false;
    out = static_cast<std::uint8_t>(v);
    return true;
}
bool Reader::read_u16(std::uint16_t& out) {
    std::uint64_t v = 0;
    if (!read_unsigned(v, 0xFFFF, "u16")) return false;
    out = static_cast<std::uint16_t>(v);
    return true;
}
bool Reader::read_u32(std::uint32_t& out) {
    std::uint64_t v = 0;
    if (!read_unsigned(v, 0xFFFFFFFF, "u32")) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}
bool Reader::read_u64(std::uint64_t& out) {
    return read_unsigned(out, std::numeric_limits<std::uint64_t>::max(), "usize");
}

// `out` is set from the first letter before the rest of the word is checked, so it means nothing
// when the result is false.
bool Reader::read_bool(bool& out) {
    int c = peek();
    if (c == 't') {
        ++pos_;
        out = true;
        return parse_ident("rue");
    }
    if (c == 'f') {
        ++pos_;
        out = false;
        return parse_ident("alse");
    }
    return invalid_type("a boolean");
}

// ---- Strings

bool Reader::parse_string(std::string& out) {
    out.clear();
    const std::size_t n = text_.size();
    for (;;) {
        std::size_t run = pos_;
        while (run < n) {
            auto c = static_cast<unsigned char>(text_[run]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++run;
        }
        out.append(text_.data() + pos_, run - pos_);
        pos_ = run;
        if (pos_ >= n) return fail("EOF while parsing a string");
        char c = text_[pos_++];
        if (c == '"') return true;
        if (c != '\\') return fail("control character (\\u0000-\\u001F) found while parsing a string");
        if (pos_ >= n) return fail("EOF while parsing a string");
        char e = text_[pos_++];
        switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
            // Reads exactly four hexadecimal digits and leaves `pos_` after them. Each character
            // is consumed before it is judged, so an error names the wrong digit itself.
            auto hex4 = [&](std::uint32_t& v) {
                v = 0;
                for (int k = 0; k < 4; ++k) {
                    if (pos_ >= n) return fail("EOF while parsing a string");
                    int h = hex_value(text_[pos_++]);
                    if (h < 0) return fail("invalid escape");
                    v = v * 16 + static_cast<std::uint32_t>(h);
                }
                return true;
            };
            std::uint32_t cp = 0;
            if (!hex4(cp)) return false;
            if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (pos_ >= n) return fail("EOF while parsing a string");
                if (text_[pos_++] != '\\') return fail("unexpected end of hex escape");
                if (pos_ >= n) return fail("EOF while parsing a string");
                if (text_[pos_++] != 'u') return fail("unexpected end of hex escape");
                std::uint32_t low = 0;
                if (!hex4(low)) return false;
                if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
                // Each half carries 10 bits. For D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            files::append_utf8(out, cp);
            break;
        }
        default: return fail("invalid escape");
        }
    }
}

bool Reader::read_string(std::string& out) {
    if (peek() == '"') {
        ++pos_;
        return parse_string(out);
    }
    return invalid_type("a string");
}

namespace {

// The decoder's failure said for a designer, in both languages: which character of the text
// stops it and where, or what is wrong with its length or padding.
std::pair<std::string, std::string> base64_failure(const files::ReadError& failure) {
    using Kind = files::ReadError::Kind;
    const auto byte = failure.value;
    const std::size_t offset = failure.offset;
    const auto character = [&]() -> std::string {
        // A visible ASCII character is shown with its code, as "`-` (45)"; a space, a control
        // character or a byte above 126 is shown by its number alone.
        if (byte > 32 && byte < 127) return fmt::format("`{}` ({})", static_cast<char>(byte), byte);
        return std::to_string(byte);
    };
    if (failure.kind == Kind::base64_symbol)
        return {fmt::format("invalid Base64 text: byte {} at offset {} is not a Base64 character", character(), offset),
                fmt::format("texte Base64 invalide : l’octet {} à la position {} n’est pas un caractère Base64",
                            character(), offset)};
    if (failure.kind == Kind::base64_last_symbol)
        return {fmt::format("invalid Base64 text: the last character {} at offset {} leaves spare bits set",
                            character(), offset),
                fmt::format("texte Base64 invalide : le dernier caractère {} à la position {} laisse des bits en trop",
                            character(), offset)};
    if (failure.kind == Kind::base64_length)
        return {fmt::format("invalid Base64 text: {} characters do not make whole bytes", failure.value),
                fmt::format("texte Base64 invalide : {} caractères ne font pas des octets entiers", failure.value)};
    return {"invalid Base64 text: its \"=\" padding is missing or misplaced",
            "texte Base64 invalide : son remplissage « = » manque ou est mal placé"};
}

}  // namespace

// Uses `key_` to hold the encoded text, which overwrites a key that `next_key` had to unescape
// into it. A caller that still needs such a key after reading the bytes must copy it first.
bool Reader::read_bytes(std::string& out) {
    if (!read_string(key_)) return false;
    auto decoded = base64_decode(key_);
    if (!decoded) {
        auto [english, french] = base64_failure(decoded.error());
        return fail_both(std::move(english), std::move(french));
    }
    out = std::move(*decoded);
    return true;
}

// ---- Errors

bool Reader::invalid_type_found(std::string_view found, std::string_view expected, std::size_t offset) {
    return fail_both(fmt::format("invalid type: {}, expected {}", found, expected),
                     fmt::format("type invalide : {}, attendu : {}", french_words(found), french_words(expected)), offset);
}

// Reads the value that stands where another type was wanted, so that the message can show it. A
// scalar is consumed and the error placed at its end. If it is itself malformed, as `tru` is, its
// own syntax error is reported instead. With nothing that can start a value, the failure is that
// of `expect_value_start`.
bool Reader::invalid_type(std::string_view expected) {
    int c = peek();
    std::string found;
    switch (c) {
    case 'n':
        ++pos_;
        if (!parse_ident("ull")) return false;
        found = "null";
        break;
    case 't':
    case 'f': {
        bool b = false;
        // Doesn't loop back here: `read_bool` calls `invalid_type` only when the value starts with
        // neither `t` nor `f`.
        if (!read_bool(b)) return false;
        found = b ? "boolean `true`" : "boolean `false`";
        break;
    }
    case '"': {
        ++pos_;
        std::string s;
        if (!parse_string(s)) return false;
        found = "string ";
        write_string(found, s);
        break;
    }
    case '[':
    case '{':
        // Not consumed: the position names the bracket itself.
        return invalid_type_found(c == '[' ? "sequence" : "map", expected, pos_ + 1);
    default:
        if (c == '-' || is_digit(c)) {
            Number n;
            if (!read_number(n)) return false;
            found = describe_number(n);
            break;
        }
        return expect_value_start();
    }
    return invalid_type_found(found, expected);
}

// `count` is the length found, not the one wanted, which stands in `expected`.
bool Reader::invalid_length(std::size_t count, std::string_view expected) {
    return fail_both(fmt::format("invalid length {}, expected {}", count, expected),
                     fmt::format("longueur {} invalide, attendu : {}", count, french_words(expected)));
}

bool Reader::invalid_value_integer(const Number& n, std::string_view expected) {
    const std::string found = describe_number(n);
    return fail_both(fmt::format("invalid value: {}, expected {}", found, expected),
                     fmt::format("valeur invalide : {}, attendu : {}", french_words(found), french_words(expected)));
}

// Takes the expected text in both languages, for ranges that `french_words` has no rule for.
bool Reader::invalid_value_range(const Number& n, std::string_view expected_en, std::string_view expected_fr) {
    const std::string found = describe_number(n);
    return fail_both(fmt::format("invalid value: {}, expected {}", found, expected_en),
                     fmt::format("valeur invalide : {}, attendu : {}", french_words(found), expected_fr));
}

bool Reader::duplicate_field(std::string_view key) {
    return fail_both(fmt::format("duplicate field `{}`", key), fmt::format("champ `{}` en double", key));
}

bool Reader::missing_field(std::string_view key) {
    return fail_both(fmt::format("missing field `{}`", key), fmt::format("champ `{}` manquant", key));
}

// Lists the accepted names in the message. Two names need their own French text for the "or"
// between them; one name reads the same in both languages, and a longer list is translated by its
// "one of " prefix.
bool Reader::unknown_variant(std::string_view name, std::span<const std::string_view> names) {
    std::string list, liste;
    if (names.size() == 2) {
        list = fmt::format("`{}` or `{}`", names[0], names[1]);
        liste = fmt::format("`{}` ou `{}`", names[0], names[1]);
    } else if (names.size() == 1) {
        list = fmt::format("`{}`", names[0]);
    } else {
        list = "one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) list += ", ";
            list += fmt::format("`{}`", names[i]);
        }
    }
    if (liste.empty()) liste = french_words(list);
    return fail_both(fmt::format("unknown variant `{}`, expected {}", lang::quote(name), list),
                     fmt::format("variante `{}` inconnue, attendu : {}", lang::quote(name), liste));
}

// ---- Containers

bool Reader::descend() {
    if (++depth_ > max_depth) return fail("recursion limit exceeded");
    return true;
}

bool Reader::enter_object(std::string_view expected) {
    if (peek() != '{') return invalid_type(expected);
    ++pos_;
    return descend();
}

bool Reader::enter_array(std::string_view expected) {
    if (peek() != '[') return invalid_type(expected);
    ++pos_;
    return descend();
}

// A record may be written as an object or as a list of its fields in order. `is_array` tells the
// caller whether to go on with `next_key` or with `next_element`; it is left alone when the type
// is wrong.
bool Reader::enter_record(std::string_view expected, bool& is_array) {
    int c = peek();
    if (c != '{' && c != '[') return invalid_type(expected);
    is_array = c == '[';
    ++pos_;
    return descend();
}

// Called in a loop with `first` true at the start. Each call consumes the comma, the key and the
// colon, and the caller must read or skip the value before the next call. `more` false means that
// the closing brace is consumed, and `key` is then unchanged. The key may point into `key_`, so it
// holds only until the next key or a `read_bytes`.
bool Reader::next_key(bool& first, std::string_view& key, bool& more) {
    int c = peek();
    if (c == '}') {
        ++pos_;
        more = false;
        return true;
    }
    if (first) {
        first = false;
        if (c < 0) return fail("EOF while parsing an object");
    } else {
        if (c < 0) return fail("EOF while parsing an object");
        if (c != ',') return fail_at("expected `,` or `}`", pos_ + 1);
        ++pos_;
        c = peek();
        // Looked for here because the test at the top would take the brace after the comma as a
        // normal end: `{"a":1,}` is refused.
        if (c == '}') return fail_at("trailing comma", pos_ + 1);
        if (c < 0) return fail("EOF while parsing a value");
    }
    if (c != '"') return fail_at("key must be a string", pos_ + 1);
    ++pos_;
    // Keys rarely hold escapes: point into the text when they do not.
    const std::size_t start = pos_;
    const std::size_t end = plain_string_end(text_, start);
    if (end < text_.size() && text_[end] == '"') {
        key = text_.substr(start, end - start);
        pos_ = end + 1;
    } else {
        // `pos_` is still at the key's first character, so the whole key is read again, unescaped
        // into `key_`. A control character or a missing closing quote also comes this way and gets
        // its error from `parse_string`.
        if (!parse_string(key_)) return false;
        key = key_;
    }
    c = peek();
    if (c < 0) return fail("EOF while parsing an object");
    if (c != ':') return fail_at("expected `:`", pos_ + 1);
    ++pos_;
    more = true;
    return true;
}

// Works as `next_key` does for lists, and leaves `pos_` on the first character of the element,
// which the caller must consume before calling again.
bool Reader::next_element(bool& first, bool& more) {
    int c = peek();
    if (c == ']') {
        ++pos_;
        more = false;
        return true;
    }
    if (c < 0) return fail("EOF while parsing a list");
    if (first) {
        first = false;
    } else {
        if (c != ',') return fail_at("expected `,` or `]`", pos_ + 1);
        ++pos_;
        c = peek();
        if (c == ']') return fail_at("trailing comma", pos_ + 1);
        if (c < 0) return fail("EOF while parsing a value");
    }
    more = true;
    return true;
}

// Closes a list whose elements have all been read. With two wanted, `[1,2,3]` fails at the 3 with
// "trailing characters", while `[1,2,]` is a trailing comma.
bool Reader::end_array() {
    int c = peek();
    if (c == ']') {
        ++pos_;
        return true;
    }
    if (c < 0) return fail("EOF while parsing a list");
    if (c == ',') {
        ++pos_;
        if (peek() == ']') return fail_at("trailing comma", pos_ + 1);
    }
    return fail_at("trailing characters", pos_ + 1);
}

// Closes the object around a variant's value. A comma is refused like any other character, since
// such an object holds one member only.
bool Reader::end_single_member_object() {
    int c = peek();
    if (c == '}') {
        ++pos_;
        return true;
    }
    if (c < 0) return fail("EOF while parsing an object");
    return fail_at("expected value", pos_ + 1);
}

// Skips one value with an explicit stack, so that a hostile file cannot exhaust the
// program's stack however deep it nests.
bool Reader::skip_value() {
    // One byte for each open container, so depth costs heap and not call frames. `depth_` plays no
    // part, and the recursion limit does not apply to skipped values. The syntax is still checked
    // in full: a skipped number that is out of range or a bad escape fails as it would when read.
    std::string stack;  // 'o' for an object, 'a' for an array
    std::string scratch;
    const std::size_t n = text_.size();
// Three states joined by jumps: a value is due, a key is due, or a value has just ended.
// `{"a":[1]}` pushes `o`, reads the key, pushes `a`, reads 1, then pops at `]` and again at `}`,
// and returns on the empty stack. Each state has its own braces because a jump may not enter the
// scope of an initialized variable past its initialization.
value:
    {
        int c = peek();
        switch (c) {
        case '{': {
            ++pos_;
            int d = peek();
            // An empty container is complete at once and never pushed, so the state after a value
            // can take a comma there as a separator.
            if (d == '}') {
                ++pos_;
                goto after;
            }
            stack.push_back('o');
            goto key;
        }
        case '[': {
            ++pos_;
            if (peek() == ']') {
                ++pos_;
                goto after;
            }
            stack.push_back('a');
            goto value;
        }
        case '"':
            ++pos_;
            if (!parse_string(scratch)) return false;
            goto after;
        case 't': ++pos_; if (!parse_ident("rue")) return false; goto after;
        case 'f': ++pos_; if (!parse_ident("alse")) return false; goto after;
        case 'n': ++pos_; if (!parse_ident("ull")) return false; goto after;
        default:
            if (c == '-' || is_digit(c)) {
                Number num;
                if (!read_number(num)) return false;
                goto after;
            }
            return expect_value_start();
        }
    }
key:
    {
        int c = peek();
        if (c < 0) return fail("EOF while parsing an object");
        if (c != '"') return fail_at("key must be a string", pos_ + 1);
        ++pos_;
        if (!parse_string(scratch)) return false;
        c = peek();
        if (c < 0) return fail("EOF while parsing an object");
        if (c != ':') return fail_at("expected `:`", pos_ + 1);
        ++pos_;
        goto value;
    }
after:
    {
        if (stack.empty()) return true;
        int c = peek();
        if (stack.back() == 'o') {
            if (c == '}') {
                ++pos_;
                stack.pop_back();
                // The closed container is itself a finished value of the one around it, so the
                // same state runs again with the next entry of the stack.
                goto after;
            }
            if (c < 0) return fail("EOF while parsing an object");
            if (c != ',') return fail_at("expected `,` or `}`", pos_ + 1);
            ++pos_;
            c = peek();
            if (c == '}') return fail_at("trailing comma", pos_ + 1);
            if (c < 0) return fail("EOF while parsing a value");
            goto key;
        }
        if (c == ']') {
            ++pos_;
            stack.pop_back();
            goto after;
        }
        if (c < 0) return fail("EOF while parsing a list");
        if (c != ',') return fail_at("expected `,` or `]`", pos_ + 1);
        ++pos_;
        c = peek();
        if (c == ']') return fail_at("trailing comma", pos_ + 1);
        (void)n;
        goto value;
    }
}

// ---- Enumerations and records

namespace {

// Gives the place of the first equal name, compared byte for byte; `index` is unchanged when there
// is none.
bool find_name(std::span<const std::string_view> names, std::string_view name, std::size_t& index) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            index = i;
            return true;
        }
    return false;
}

}  // namespace

// Reads `{"Name":` and stops before the value. The reader must stand on the opening brace, which
// is stepped over without a check. After success the caller reads the value, then calls
// `end_single_member_object` and `leave()`, as `read_unit_enum` does.
bool enter_variant(Reader& r, std::span<const std::string_view> names, std::size_t& index) {
    r.seek(r.offset() + 1);
    if (!r.descend()) return false;
    int d = r.peek();
    if (d < 0) return r.fail("EOF while parsing an object");
    if (d == '}') return r.fail_at("expected value", r.offset() + 1);
    if (d != '"') return r.fail_at("key must be a string", r.offset() + 1);
    std::string name;
    if (!r.read_string(name)) return false;
    if (!find_name(names, name, index)) return r.unknown_variant(name, names);
    int e = r.peek();
    if (e < 0) return r.fail("EOF while parsing an object");
    if (e != ':') return r.fail_at("expected `:`", r.offset() + 1);
    r.seek(r.offset() + 1);
    return true;
}

// Accepts a variant without a value in two forms, `"Name"` and `{"Name": null}`, and gives its
// place in `names`.
bool read_unit_enum(Reader& r, std::span<const std::string_view> names, std::size_t& index) {
    int c = r.peek();
    if (c == '"') {
        // A name without escapes is matched where it stands in the text.
        const std::string_view text = r.text();
        const std::size_t start = r.offset() + 1;
        const std::size_t end = plain_string_end(text, start);
        if (end < text.size() && text[end] == '"') {
            const std::string_view name = text.substr(start, end - start);
            // Moves past the closing quote before the lookup, so that an unknown name is reported
            // at the same place as one read by `read_string`.
            r.seek(end + 1);
            if (find_name(names, name, index)) return true;
            return r.unknown_variant(name, names);
        }
        std::string name;
        if (!r.read_string(name)) return false;
        if (find_name(names, name, index)) return true;
        return r.unknown_variant(name, names);
    }
    if (c == '{') {
        if (!enter_variant(r, names, index)) return false;
        if (!r.take_null()) return r.invalid_type("unit");
        // `take_null` answers true for a broken `null` too, so the failure has to be checked
        // before going on.
        if (r.failed()) return false;
        if (!r.end_single_member_object()) return false;
        r.leave();
        return true;
    }
    if (c < 0) return r.fail("EOF while parsing a value");
    return r.fail_at("expected value", r.offset() + 1);
}

namespace detail {

// Returns views of literals, which stay valid for the whole run. Lengths without a text of their
// own get the general one, without a number.
std::string_view fixed_array_text(std::size_t n) {
    switch (n) {
    case 2: return "an array of length 2";
    case 3: return "an array of length 3";
    case 4: return "an array of length 4";
    case 6: return "an array of length 6";
    default: return "an array";
    }
}

bool enter_fixed(Reader& r, std::string_view expected) { return r.enter_array(expected); }

// To be called with 0, 1, 2 and so on, the element being read between calls. `first` follows from
// the index, so nothing is kept from call to call. If the list ends early, the index is the length
// found: `[1,2]` read as three elements fails at index 2 with "invalid length 2". Surplus elements
// are not noticed here but by `end_array`.
bool fixed_element(Reader& r, std::size_t index, std::string_view expected) {
    bool first = index == 0, more = false;
    if (!r.next_element(first, more)) return false;
    if (!more) return r.invalid_length(index, expected);
    return true;
}

bool array_record_ended(Reader& r, const FieldInfo* const* infos, std::size_t from, std::size_t count,
                        std::string_view type_name) {
    // The first field after the end that has no default names the length read so far.
    for (std::size_t j = from; j < count; ++j)
        if (infos[j]->presence != Presence::defaulted)
            return r.invalid_length(j, fmt::format("{} with {} element{}", type_name, count, count == 1 ? "" : "s"));
    r.leave();
    return true;
}

bool missing_required(Reader& r, const FieldInfo* const* infos, std::size_t count, std::uint64_t seen) {
    // Bit i of `seen` stands for `infos[i]`, so a record can have at most 64 fields; a shift by 64
    // would be undefined. The first missing field in declaration order is the one reported: with
    // `seen` at binary 101 and three fields, only field 1 can be.
    for (std::size_t i = 0; i < count; ++i)
        if (!(seen & (std::uint64_t{1} << i)) && infos[i]->presence == Presence::required)
            return r.missing_field(infos[i]->key);
    return true;
}

}  // namespace detail

}  // namespace quillery::json
