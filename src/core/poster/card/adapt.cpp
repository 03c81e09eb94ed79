// Sample words and phrases rewritten for what the font draws: missing punctuation replaced or
// dropped, other letter cases tried, words that cannot be drawn left out.
#include <algorithm>

#include "core/poster/card/card.h"
#include "core/poster/card/unicode.h"

namespace quillery::poster::card {

namespace {

// Near equivalents of an uncovered punctuation mark, tried in order.
std::u32string_view substitutes(char32_t c) {
    switch (c) {
    case U'\'': return U"\u2019";
    case U'\u2019': return U"'";
    case U'\u00AB': return U"\u201C\"";
    case U'\u00BB': return U"\u201D\"";
    case U'\u201C': return U"\"\u00AB";
    case U'\u201D': return U"\"\u00BB";
    case U'\u2014': return U"\u2013-";
    case U'\u2013': return U"-";
    default: return U"";
    }
}

bool is_ascii_alnum(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The base letter of an accented capital, or 0.
char32_t accent_base(char32_t c) {
    static constexpr std::pair<std::u32string_view, char32_t> table[] = {
        {U"ÀÁÂÃÄÅ", U'A'}, {U"Ç", U'C'}, {U"ÈÉÊË", U'E'}, {U"ÌÍÎÏ", U'I'},
        {U"Ñ", U'N'},      {U"ÒÓÔÕÖ", U'O'}, {U"ÙÚÛÜ", U'U'}, {U"Ý", U'Y'},
    };
    for (const auto& [group, base] : table)
        if (group.find(c) != std::u32string_view::npos) return base;
    return 0;
}

}  // namespace

std::optional<std::string> adapt_word(const Coverage& cov, std::string_view word) {
    if (word.empty()) return std::nullopt;
    std::string out;
    auto substitute = [&](char32_t c) {
        for (char32_t s : substitutes(c))
            if (cov.has(s)) {
                detail::append(out, s);
                return;
            }
    };
    for (char32_t c : detail::decode(word)) {
        const char32_t opening = c == U'}' ? U'{' : c == U']' ? U'[' : c == U')' ? U'(' : 0;
        if (opening && !cov.has(opening)) continue;
        if (cov.has(c)) {
            detail::append(out, c);
            continue;
        }
        if (c < 0x80) {
            if (is_ascii_alnum(c)) return std::nullopt;
            if (c == U'\'') substitute(c);
            continue;
        }
        if (c <= 0xA9) continue;
        if (detail::is_alphabetic(c)) return std::nullopt;
        if (c >= 0xB2 && detail::is_numeric(c)) return std::nullopt;
        substitute(c);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> adapt_word_any_case(const Coverage& cov, std::string_view word) {
    if (auto w = adapt_word(cov, word)) return w;
    if (auto w = adapt_word(cov, detail::upper(word))) return w;
    return adapt_word(cov, detail::lower(word));
}

std::vector<std::string> adapt_words(const Coverage& cov, std::string_view text) {
    std::vector<std::string> out;
    for (const std::string& w : detail::split_white(text))
        if (auto a = adapt_word_any_case(cov, w)) out.push_back(std::move(*a));
    return out;
}

std::optional<std::string> phrase_variant(const Coverage& cov, std::string_view phrase) {
    std::string no_sharp_s;
    for (char32_t c : detail::decode(phrase)) {
        if (c == U'ß')
            no_sharp_s += "ss";
        else
            detail::append(no_sharp_s, c);
    }
    const std::string candidates[] = {std::string(phrase), no_sharp_s, detail::lower(phrase), detail::lower(no_sharp_s),
                                      detail::upper(phrase)};
    for (const std::string& c : candidates)
        if (cov.has_all(c)) return c;
    return std::nullopt;
}

std::optional<std::string> upper_covered(const Coverage& cov, std::string_view word) {
    std::string out;
    for (char32_t c : detail::decode(detail::upper(word))) {
        if (cov.has(c)) {
            detail::append(out, c);
            continue;
        }
        if (c < 0x80) return std::nullopt;
        const char32_t base = accent_base(c);
        if (!base || !cov.has(base)) return std::nullopt;
        detail::append(out, base);
    }
    return out;
}

std::optional<std::string> widest_fitting(const CardContext& ctx, const std::vector<std::string>& phrases,
                                          const std::vector<std::string>& used, double size, double measure) {
    std::optional<std::string> best;
    double best_width = 0;
    for (const std::string& p : phrases) {
        if (std::find(used.begin(), used.end(), p) != used.end()) continue;
        const double w = text_width(ctx, Face::Font, p, size);
        if (!(w <= 0.995 * measure)) continue;
        if (!best || w >= best_width) {
            best = p;
            best_width = w;
        }
    }
    return best;
}

std::vector<std::string> covered_pairs(const Coverage& cov, const std::vector<std::string>& pairs, std::size_t limit) {
    std::vector<std::string> out;
    for (const std::string& p : pairs) {
        if (out.size() >= limit) break;
        if (cov.has_all(p)) out.push_back(p);
    }
    return out;
}

}  // namespace quillery::poster::card
