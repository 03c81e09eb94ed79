// Unicode services of the cards, from ICU.
#include "core/poster/card/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "core/files/files.h"

namespace quillery::poster::card::detail {

std::u32string decode(std::string_view text) {
    std::u32string out;
    // A character takes at least one byte, so the byte count is an upper bound and the loop never
    // reallocates.
    out.reserve(text.size());
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(text.size());) {
        UChar32 c;
        // U8_NEXT moves i past what it read, even when the bytes are malformed, so the loop needs
        // no increment and ends. A malformed sequence gives a negative c.
        U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

void append(std::string& out, char32_t c) { files::append_utf8(out, c); }

std::string encode(std::u32string_view chars) {
    std::string out;
    for (char32_t c : chars) append(out, c);
    return out;
}

std::string upper(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string lower(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

bool is_white(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }
bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
bool is_lowercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }
bool is_uppercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }
// The category test also accepts ½ and Ⅷ, not just decimal digits.
bool is_numeric(char32_t c) {
    const auto t = u_charType(static_cast<UChar32>(c));
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

// Trimming works on decoded characters, so a no-break space goes too. In all-white text a reaches
// b and the result is empty.
std::string trim(std::string_view text) {
    const std::u32string c = decode(text);
    std::size_t a = 0, b = c.size();
    while (a < b && is_white(c[a])) ++a;
    while (b > a && is_white(c[b - 1])) --b;
    return encode(std::u32string_view(c).substr(a, b - a));
}

std::vector<std::string> split_white(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    for (char32_t c : decode(text)) {
        if (is_white(c)) {
            if (!current.empty()) out.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is cleared before the next
            // piece.
            current.clear();
        } else {
            append(current, c);
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Empty parts keep their separators: "a", "" and "b" joined by a space give two spaces in
        // a row.
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace quillery::poster::card::detail
