// Finding a language and listing its characters.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "core/glyphdata/internal.h"
#include "core/glyphdata/langues/langues.h"

namespace quillery::glyphdata::langues {
namespace {

// "Français", " FR " and "francais" all fold to the same ASCII text.
std::string fold(std::string_view text) {
    const std::string decomposed = internal::nfd(internal::trim_white_space(text));
    std::string out;
    for (char ch : decomposed) {
        if (ch >= 'A' && ch <= 'Z')
            out.push_back(static_cast<char>(ch - 'A' + 'a'));
        else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
            out.push_back(ch);
    }
    return out;
}

bool contains(const std::vector<std::uint32_t>& list, std::uint32_t c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}

}  // namespace

std::vector<std::uint32_t> Language::chars() const {
    std::vector<std::uint32_t> base;
    if (script == Script::Latin)
        for (std::uint32_t c = 'a'; c <= 'z'; ++c) base.push_back(c);
    for (char32_t c : internal::decode_utf8(letters)) base.push_back(c);

    std::vector<std::uint32_t> result;
    for (std::uint32_t c : base)
        if (!contains(result, c)) result.push_back(c);
    for (std::uint32_t c : base) {
        const std::u32string upper = internal::to_upper_full(c);
        if (upper.size() == 1 && upper[0] != c && !contains(result, upper[0])) result.push_back(upper[0]);
    }
    for (char32_t c : internal::decode_utf8(extra))
        if (!contains(result, c)) result.push_back(c);
    return result;
}

const Language* language(std::string_view text) {
    const std::string wanted = fold(text);
    if (wanted.empty()) return nullptr;  // nothing folds to an empty key, code or name
    for (const Language& lang : LANGUAGES)
        for (std::string_view field : {lang.key, lang.code, lang.name_fr, lang.name_en})
            if (fold(field) == wanted) return &lang;
    return nullptr;
}

std::vector<std::uint32_t> absent_chars(const std::unordered_set<std::uint32_t>& present, const Language& language) {
    std::vector<std::uint32_t> absent;
    for (std::uint32_t c : language.chars())
        if (!present.contains(c)) absent.push_back(c);
    return absent;
}

}  // namespace quillery::glyphdata::langues
