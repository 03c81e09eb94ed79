// The name table read from the bytes, and numbers written for a person.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/sfnt/sfnt.h"

#include "core/files/files.h"

namespace quillery::sfnt {

namespace {

using cff::get_u16;

// Mac OS Roman, bytes 0x80 to 0xFF.
constexpr char16_t mac_roman_high[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Decodes big-endian UTF-16 to UTF-8; a single byte left at the end is ignored.
std::string utf16be(std::span<const std::uint8_t> s) {
    std::string out;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        char32_t c = get_u16(s, i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < s.size()) {
            const char32_t low = get_u16(s, i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i
                // then passes over the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // A surrogate still here had no partner and cannot be written in UTF-8, so it becomes the
        // replacement character. A joined pair is at least 0x10000 and is not touched.
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        files::append_utf8(out, c);
    }
    return out;
}

std::string mac_roman(std::span<const std::uint8_t> s) {
    std::string out;
    for (std::uint8_t b : s) files::append_utf8(out, b < 0x80 ? char32_t{b} : char32_t{mac_roman_high[b - 0x80]});
    return out;
}

struct NameRecord {
    std::uint16_t platform, encoding, language;
    std::span<const std::uint8_t> bytes;
};

// Must hold before decode is called, which looks at the platform alone and takes anything not from
// the Mac as UTF-16.
bool decodable(const NameRecord& r) {
    return r.platform == 0 || (r.platform == 3 && (r.encoding == 0 || r.encoding == 1 || r.encoding == 10)) ||
           (r.platform == 1 && r.encoding == 0);
}

std::string decode(const NameRecord& r) { return r.platform == 1 ? mac_roman(r.bytes) : utf16be(r.bytes); }

// US English on Windows or English on the Mac, whichever comes first, then any other English
// on Windows.
int english_rank(const NameRecord& r) {
    if ((r.platform == 3 && r.language == 0x0409) || (r.platform == 1 && r.language == 0)) return 2;
    // The low ten bits are the primary language: 0x0809 masks to 0x09 and ranks 1.
    if (r.platform == 3 && (r.language & 0x3FF) == 0x09) return 1;
    return 0;
}

}  // namespace

// Goes once through the records of this id, keeping the first decodable one as a fallback and the
// best English one. Gives an empty string when the table is unusable or no record fits.
std::string name_text(const FontRef& font, std::uint16_t name_id) {
    const auto table = font.table(cff::make_tag("name"));
    if (!table || table->size() < 6) return {};
    const std::span<const std::uint8_t> t = *table;
    const std::size_t count = get_u16(t, 2), storage = get_u16(t, 4);
    if (count * 12 + 6 > t.size()) return {};
    std::optional<NameRecord> first, english;
    int best = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 12 * i;
        if (get_u16(t, at + 6) != name_id) continue;
        const std::size_t length = get_u16(t, at + 8), offset = storage + get_u16(t, at + 10);
        // A record whose string runs past the table is skipped and the rest are still considered.
        if (offset + length > t.size()) continue;
        const NameRecord r{get_u16(t, at), get_u16(t, at + 2), get_u16(t, at + 4), t.subspan(offset, length)};
        if (!decodable(r)) continue;
        if (!first) first = r;
        // The strict comparison lets the earlier record win among equals.
        if (const int rank = english_rank(r); rank > best) best = rank, english = r;
    }
    if (english) return decode(*english);
    return first ? decode(*first) : std::string();
}

// An unreadable font, an absent name and an empty name all give nullopt.
std::optional<std::string> name_string(std::span<const std::uint8_t> bytes, std::uint16_t name_id) {
    const auto font = FontRef::open(bytes);
    if (!font) return std::nullopt;
    std::string text = name_text(*font, name_id);
    if (text.empty()) return std::nullopt;
    return text;
}

// Writes a value within a millionth of a whole number without decimals, and others with at most
// two: 700.0000001 gives "700", 2.5 gives "2.5".
std::string number_text(double value) {
    const double r = std::round(value);
    if (std::fabs(value - r) < 0.000001) {
        std::int64_t whole;
        // Converting a double outside the range of int64 is undefined, so the ends are clamped
        // first. Infinities and NaN fail the test above and are written by snprintf.
        if (r >= 9223372036854775807.0) whole = INT64_MAX;
        else if (r <= -9223372036854775808.0) whole = INT64_MIN;
        else whole = static_cast<std::int64_t>(r);
        return std::to_string(whole);
    }
    // The largest double has 309 digits before the point; with a sign, the point and two decimals
    // it still fits.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text(buffer);
    // Zeros are removed only behind a decimal point, or "100" would lose its own. 3.001 is printed
    // "3.00", becomes "3." and then "3".
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

}  // namespace quillery::sfnt
