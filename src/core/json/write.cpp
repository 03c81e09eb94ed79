// Compact JSON output: numbers, strings, Base64 and the field writers.
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/json/json.h"

namespace quillery::json {

namespace {

// Lays out shortest digits d1..dn with decimal exponent e (value = d1.d2..dn × 10^e):
// fixed notation for lo <= e <= hi, exponent notation otherwise.
void layout(std::string& out, bool negative, std::string_view digits, int e, int lo, int hi) {
    // With the ranges passed below, the longest fixed form is a sign, "0.", four zeros and 17
    // digits, or 24 characters. Wider ranges need this size checked again, since the copies below
    // have no bounds test.
    char buf[64];
    char* p = buf;
    if (negative) *p++ = '-';
    const int n = static_cast<int>(digits.size());
    if (e >= lo && e <= hi) {
        if (e < 0) {
            *p++ = '0';
            *p++ = '.';
            // The point and leading zeros come first: digits "15" with e = -3 need two zeros and
            // give 0.0015.
            for (int i = 0; i < -e - 1; ++i) *p++ = '0';
            std::memcpy(p, digits.data(), digits.size());
            p += n;
        } else if (e < n - 1) {
            // The point falls inside the digits: "12345" with e = 2 puts e + 1 = 3 digits before
            // it and gives 123.45.
            std::memcpy(p, digits.data(), static_cast<std::size_t>(e) + 1);
            p += e + 1;
            *p++ = '.';
            std::memcpy(p, digits.data() + e + 1, static_cast<std::size_t>(n - e - 1));
            p += n - e - 1;
        } else {
            // The digits end before the point, so zeros fill the gap: "12" with e = 3 needs two
            // and gives 1200.0. The final ".0" keeps the text recognisable as a floating-point
            // number.
            std::memcpy(p, digits.data(), digits.size());
            p += n;
            for (int i = 0; i < e - n + 1; ++i) *p++ = '0';
            *p++ = '.';
            *p++ = '0';
        }
    } else {
        *p++ = digits[0];
        // A single digit gets no point here, unlike in fixed notation: "1" with e = -7 gives 1e-7,
        // while "15" with e = 20 gives 1.5e+20.
        if (n > 1) {
            *p++ = '.';
            std::memcpy(p, digits.data() + 1, static_cast<std::size_t>(n - 1));
            p += n - 1;
        }
        *p++ = 'e';
        *p++ = e < 0 ? '-' : '+';
        // The sign is already written, so the magnitude alone is converted, without the zero
        // padding that the scientific form of to_chars puts on short exponents.
        p = std::to_chars(p, buf + sizeof buf, e < 0 ? -e : e).ptr;
    }
    out.append(buf, static_cast<std::size_t>(p - buf));
}

// Splits the scientific form of to_chars ("d.ddde±x") into its digits and exponent.
template <class F>
void write_shortest(std::string& out, F value, int lo, int hi) {
    char sci[64];
    // The sign is removed here and put back by layout, which keeps '-' out of the digits.
    // Converting in type F matters: 0.1f has the single shortest digit "1", but the same value
    // widened to double needs many more.
    auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
    std::string_view s(sci, static_cast<std::size_t>(res.ptr - sci));
    auto epos = s.find('e');
    // Shortest round-trip output has at most 17 significant digits for a double and 9 for a float,
    // so 32 is enough.
    char digits[32];
    std::size_t n = 0;
    for (std::size_t i = 0; i < epos; ++i)
        if (s[i] != '.') digits[n++] = s[i];
    int e = 0;
    // from_chars accepts a minus but no plus, so "e+20" is read from after the plus and "e-07"
    // from the minus, giving 20 and -7.
    std::from_chars(s.data() + epos + (s[epos + 1] == '+' ? 2 : 1), s.data() + s.size(), e);
    layout(out, std::signbit(value), std::string_view(digits, n), e, lo, hi);
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

void write_f64(std::string& out, double value) {
    // JSON has no spelling for NaN or infinity, so both become null and cannot be told apart when
    // read back.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Zero is handled before the integer path because the cast to long long would lose the sign of
    // -0.0.
    if (value == 0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    // Whole numbers below 2^53 are the common case in a font; their shortest form is
    // their integer digits.
    if (std::fabs(value) < 9007199254740992.0 && value == std::trunc(value)) {
        // The range test above makes this cast exact and keeps it from overflowing.
        char buf[32];
        auto* end = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value)).ptr;
        out.append(buf, static_cast<std::size_t>(end - buf));
        out += ".0";
        return;
    }
    // Fractions and magnitudes from 2^53 up arrive here. 0.00001 (e = -5) stays fixed and 0.000001
    // becomes 1e-6; at the other end, 9007199254740992.0 (e = 15) stays fixed and 1e16 becomes
    // 1e+16.
    write_shortest(out, value, -5, 15);
}

void write_f32(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (value == 0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    // Whole floats take this path too: 3 has digit "3" and e = 0, which layout turns into 3.0. The
    // fixed range differs from that for doubles, so 1e13f gives 1e+13 where write_f64 would write
    // out the zeros.
    write_shortest(out, value, -6, 12);
}

void write_u64(std::string& out, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room.
    char buf[24];
    auto* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    out.append(buf, static_cast<std::size_t>(end - buf));
}

void write_i64(std::string& out, std::int64_t value) {
    char buf[24];
    auto* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    out.append(buf, static_cast<std::size_t>(end - buf));
}

void write_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

void write_null(std::string& out) { out += "null"; }

void write_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    // Marks the first byte not yet copied. Unescaped bytes are appended as whole runs, when an
    // escape interrupts them or the text ends.
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the unsigned cast, bytes from 0x80 up could be negative and pass for control
        // characters. As it is, UTF-8 sequences go through unchanged, and their validity is not
        // checked.
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + start, i - start);
        start = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case 0x08: out += "\\b"; break;
        case 0x09: out += "\\t"; break;
        case 0x0A: out += "\\n"; break;
        case 0x0C: out += "\\f"; break;
        case 0x0D: out += "\\r"; break;
        default: {
            char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(esc, 6);
        }
        }
    }
    // Copies the rest after the last escape, which is the whole text if nothing was escaped.
    out.append(text.data() + start, text.size() - start);
    out.push_back('"');
}

std::string base64_encode(std::string_view bytes) {
    std::string out;
    // This is the exact padded length: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size(), i = 0;
    // Written as i + 3 <= n because n - 3 would wrap around for inputs shorter than three bytes.
    for (; i + 3 <= n; i += 3) {
        std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8) | p[i + 2];
        out.push_back(kBase64[(v >> 18) & 63]);
        out.push_back(kBase64[(v >> 12) & 63]);
        out.push_back(kBase64[(v >> 6) & 63]);
        out.push_back(kBase64[v & 63]);
    }
    // One leftover byte fills two symbols, the second padded with four zero bits: "M" gives
    // "TQ==".
    if (n - i == 1) {
        std::uint32_t v = std::uint32_t{p[i]} << 16;
        out.push_back(kBase64[(v >> 18) & 63]);
        out.push_back(kBase64[(v >> 12) & 63]);
        out += "==";
    } else if (n - i == 2) {
        // Two leftover bytes fill three symbols, the last padded with two zero bits: "Ma" gives
        // "TWE=".
        std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8);
        out.push_back(kBase64[(v >> 18) & 63]);
        out.push_back(kBase64[(v >> 12) & 63]);
        out.push_back(kBase64[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

// The Base64 alphabet and '=' contain nothing that JSON must escape, so the text is quoted
// directly.
void write_base64(std::string& out, std::string_view bytes) {
    out.push_back('"');
    out += base64_encode(bytes);
    out.push_back('"');
}

// Returns the buffer just after the colon. The caller must append exactly one value before asking
// for the next key, or the output is not valid JSON.
std::string& Object::key(std::string_view key) {
    write_key(out_, key, first_);
    return out_;
}

// The array counterpart of key: it places the comma, and the caller then appends one element.
std::string& Array::next() {
    if (!first_) out_.push_back(',');
    first_ = false;
    return out_;
}

// The flag belongs to the caller and must start true for each new object; clearing it here is what
// gives later keys their comma.
void write_key(std::string& out, std::string_view key, bool& first) {
    if (!first) out.push_back(',');
    first = false;
    write_string(out, key);
    out.push_back(':');
}

// The key call is an argument, so it finishes before the value writer starts and the key comes
// first in the buffer. The field writers below rely on the same order.
void write_str_field(Object& o, std::string_view key, std::string_view value) {
    write_string(o.key(key), value);
}
void write_bool_field(Object& o, std::string_view key, bool value) { write_bool(o.key(key), value); }
void write_f64_field(Object& o, std::string_view key, double value) { write_f64(o.key(key), value); }
// An empty optional still writes its key, with null, so the field does not vanish from the object.
void write_opt_f64_field(Object& o, std::string_view key, const std::optional<double>& value) {
    if (value) write_f64(o.key(key), *value);
    else write_null(o.key(key));
}
// Widening to 64 bits makes the byte print as a number and not as a character.
void write_u8_field(Object& o, std::string_view key, std::uint8_t value) { write_u64(o.key(key), value); }
void write_u16_field(Object& o, std::string_view key, std::uint16_t value) { write_u64(o.key(key), value); }
void write_u32_field(Object& o, std::string_view key, std::uint32_t value) { write_u64(o.key(key), value); }
void write_u64_field(Object& o, std::string_view key, std::uint64_t value) { write_u64(o.key(key), value); }
void write_opt_u64_field(Object& o, std::string_view key, const std::optional<std::uint64_t>& value) {
    if (value) write_u64(o.key(key), *value);
    else write_null(o.key(key));
}
void write_opt_str_field(Object& o, std::string_view key, const std::optional<std::string>& value) {
    if (value) write_string(o.key(key), *value);
    else write_null(o.key(key));
}
void write_base64_field(Object& o, std::string_view key, std::string_view bytes) {
    write_base64(o.key(key), bytes);
}
void write_f64x4_field(Object& o, std::string_view key, const std::array<double, 4>& values) {
    Fixed<F64, 4>::write(o.key(key), values);
}
void write_opt_affine_field(Object& o, std::string_view key,
                            const std::optional<std::array<double, 6>>& value) {
    Opt<Fixed<F64, 6>>::write(o.key(key), value);
}

}  // namespace quillery::json
