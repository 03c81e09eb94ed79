// Unicode character data from ICU, and the little UTF-8 handling the module needs.
#include <algorithm>
#include <cctype>

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "core/glyphdata/internal.h"
#include "core/files/files.h"

namespace quillery::glyphdata {
namespace internal {
namespace {

std::u16string to_utf16(std::u32string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::u32string from_utf16(const char16_t* text, std::int32_t length) {
    std::u32string out;
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U16_NEXT(text, i, length, c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

// Runs one of ICU's string transformations (case mapping, normalisation) that write into
// a caller's buffer, growing the buffer once when ICU asks for more.
template <typename F>
std::u16string transform_utf16(const std::u16string& in, F&& f) {
    std::u16string out(in.size() * 3 + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t n = f(in, out, status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(n), u'\0');
        status = U_ZERO_ERROR;
        n = f(in, out, status);
    }
    if (U_FAILURE(status)) return in;  // ICU data missing: leave the text as it is
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::u16string nfd16(const std::u16string& in) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status)) return in;
    return transform_utf16(in, [nfd](const std::u16string& src, std::u16string& dst, UErrorCode& st) {
        return unorm2_normalize(nfd, reinterpret_cast<const UChar*>(src.data()), static_cast<std::int32_t>(src.size()),
                                reinterpret_cast<UChar*>(dst.data()), static_cast<std::int32_t>(dst.size()), &st);
    });
}

}  // namespace

bool is_alphabetic(std::uint32_t c) { return is_scalar(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
bool is_uppercase(std::uint32_t c) { return is_scalar(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }
bool is_lowercase(std::uint32_t c) { return is_scalar(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }
bool is_white_space(std::uint32_t c) { return is_scalar(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

bool is_number(std::uint32_t c) {
    if (!is_scalar(c)) return false;
    const std::int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_nonspacing(std::uint32_t c) {
    return is_scalar(c) && u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK;
}

std::string_view general_category(std::uint32_t c) {
    if (!is_scalar(c)) return "Cn";
    // In the order of ICU's character types.
    static constexpr std::string_view names[] = {"Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Me", "Mc", "Nd", "Nl",
                                                 "No", "Zs", "Zl", "Zp", "Cc", "Cf", "Co", "Cs", "Pd", "Ps", "Pe",
                                                 "Pc", "Po", "Sm", "Sc", "Sk", "So", "Pi", "Pf"};
    const auto type = static_cast<std::size_t>(u_charType(static_cast<UChar32>(c)));
    return type < std::size(names) ? names[type] : "Cn";
}

bool named_ligature(std::uint32_t c) {
    if (!is_scalar(c)) return false;
    char name[128];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length = u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, name, sizeof name, &status);
    if (U_FAILURE(status) || length <= 0) return false;
    return std::string_view(name, static_cast<std::size_t>(std::min<std::int32_t>(length, sizeof name))).find("LIGATURE") !=
           std::string_view::npos;
}

std::optional<std::uint32_t> char_named(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    const UChar32 c = u_charFromName(U_UNICODE_CHAR_NAME, name.c_str(), &status);
    if (U_FAILURE(status) || c < 0) return std::nullopt;
    return static_cast<std::uint32_t>(c);
}

bool has_canonical_decomposition(std::uint32_t c) {
    if (!is_scalar(c) || c < 0x80) return false;
    const std::u32string one(1, static_cast<char32_t>(c));
    return nfd16(to_utf16(one)) != to_utf16(one);
}

std::u32string to_upper_full(std::uint32_t c) {
    if (!is_scalar(c)) return std::u32string(1, static_cast<char32_t>(c));
    const std::u16string in = to_utf16(std::u32string(1, static_cast<char32_t>(c)));
    // The empty locale is ICU's root: no Turkish or Lithuanian special cases.
    const std::u16string out = transform_utf16(in, [](const std::u16string& src, std::u16string& dst, UErrorCode& st) {
        return u_strToUpper(reinterpret_cast<UChar*>(dst.data()), static_cast<std::int32_t>(dst.size()),
                            reinterpret_cast<const UChar*>(src.data()), static_cast<std::int32_t>(src.size()), "", &st);
    });
    return from_utf16(out.data(), static_cast<std::int32_t>(out.size()));
}

std::string to_lower_full(std::string_view text) {
    bool ascii = true;
    for (unsigned char ch : text) ascii = ascii && ch < 0x80;
    if (ascii) {
        std::string out(text);
        for (char& ch : out)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        return out;
    }
    const std::u16string in = to_utf16(decode_utf8(text));
    const std::u16string out = transform_utf16(in, [](const std::u16string& src, std::u16string& dst, UErrorCode& st) {
        return u_strToLower(reinterpret_cast<UChar*>(dst.data()), static_cast<std::int32_t>(dst.size()),
                            reinterpret_cast<const UChar*>(src.data()), static_cast<std::int32_t>(src.size()), "", &st);
    });
    return encode_utf8(from_utf16(out.data(), static_cast<std::int32_t>(out.size())));
}

std::string nfd(std::string_view text) {
    const std::u16string out = nfd16(to_utf16(decode_utf8(text)));
    return encode_utf8(from_utf16(out.data(), static_cast<std::int32_t>(out.size())));
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}


std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) files::append_utf8(out, c);
    return out;
}

std::vector<CharSpan> decode_utf8_spans(std::string_view text) {
    std::vector<CharSpan> out;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        out.push_back({c < 0 ? U'\uFFFD' : static_cast<char32_t>(c), static_cast<std::size_t>(start),
                       static_cast<std::size_t>(i)});
    }
    return out;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = text.size(), end = 0;
    for (const CharSpan& span : decode_utf8_spans(text)) {
        if (is_white_space(span.c)) continue;
        if (begin == text.size()) begin = span.begin;
        end = span.end;
    }
    if (begin >= end) return {};
    return text.substr(begin, end - begin);
}

}  // namespace internal

Direction direction_of_char(std::uint32_t code) {
    if (!internal::is_scalar(code)) return Direction::Neutral;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(code), &status);
    if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN)
        return Direction::Neutral;
    return uscript_isRightToLeft(script) ? Direction::RightToLeft : Direction::LeftToRight;
}

std::string script_tag_of_char(std::uint32_t code) {
    if (!internal::is_scalar(code)) return {};
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(code), &status);
    if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN) return {};
    if (script == USCRIPT_NKO) return "nko ";
    const char* name = uscript_getShortName(script);
    if (!name) return {};
    std::string tag(name);
    for (char& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tag;
}

std::vector<std::string> script_extensions_of_char(std::uint32_t code) {
    if (!internal::is_scalar(code)) return {};
    UScriptCode scripts[64];
    UErrorCode status = U_ZERO_ERROR;
    const int count = uscript_getScriptExtensions(static_cast<UChar32>(code), scripts, 64, &status);
    std::vector<std::string> out;
    if (U_FAILURE(status)) return out;
    for (int i = 0; i < count; ++i) {
        const char* name = uscript_getShortName(scripts[i]);
        if (!name) continue;
        std::string tag(name);
        for (char& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.push_back(std::move(tag));
    }
    return out;
}

std::vector<std::uint32_t> canonical_decomposition(std::uint32_t code) {
    if (!internal::is_scalar(code)) return {};
    if (code < 0x80) return {code};
    if (code >= 0xAC00 && code <= 0xD7A3) {
        const std::uint32_t s = code - 0xAC00;
        std::vector<std::uint32_t> jamo = {0x1100 + s / 588, 0x1161 + (s % 588) / 28};
        if (s % 28 != 0) jamo.push_back(0x11A7 + s % 28);
        return jamo;
    }
    const std::u16string out = internal::nfd16(internal::to_utf16(std::u32string(1, static_cast<char32_t>(code))));
    const std::u32string decomposed = internal::from_utf16(out.data(), static_cast<std::int32_t>(out.size()));
    return {decomposed.begin(), decomposed.end()};
}

}  // namespace quillery::glyphdata
