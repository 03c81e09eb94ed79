// The tokens of a .glyphs source's feature code, made plain code: glyph class tokens
// (`$[predicate]`) become the glyphs they select, number tokens (`$name`, `${expression}`) the
// masters' number values, one variable value when the masters differ.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>
#include <set>

#include "core/features/features.h"
#include "core/glyphdata/glyphdata.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::features {

// A named namespace: the module's files are compiled as one.
namespace tokens {

bool word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view trim_left(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    return s;
}

// Whether `s` starts with `word` (any case) followed by no word character.
bool starts_with_word(std::string_view s, std::string_view word) {
    if (s.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(word[i]))) return false;
    return s.size() == word.size() || !word_char(s[word.size()]) || !word_char(word.back());
}

// The Glyphs app's name of a script, from an OpenType script tag or a glyph name's suffix.
std::string script_word(std::string_view key) {
    static const std::pair<std::string_view, std::string_view> words[] = {
        {"latn", "latin"},      {"grek", "greek"},     {"cyrl", "cyrillic"},  {"arab", "arabic"},    {"hebr", "hebrew"},
        {"deva", "devanagari"}, {"beng", "bengali"},   {"gujr", "gujarati"},  {"guru", "gurmukhi"},  {"knda", "kannada"},
        {"mlym", "malayalam"},  {"orya", "oriya"},     {"taml", "tamil"},     {"telu", "telugu"},    {"sinh", "sinhala"},
        {"thai", "thai"},       {"lao ", "lao"},       {"khmr", "khmer"},     {"mymr", "myanmar"},   {"tibt", "tibetan"},
        {"geor", "georgian"},   {"armn", "armenian"},  {"ethi", "ethiopic"},  {"syrc", "syriac"},    {"thaa", "thaana"},
        {"nko ", "nko"},        {"hang", "hangul"},    {"kana", "kana"},      {"hani", "han"},       {"ar", "arabic"},
        {"hb", "hebrew"},       {"cy", "cyrillic"},    {"gr", "greek"},       {"syr", "syriac"},     {"lao", "lao"},
    };
    for (auto [k, w] : words)
        if (k == key) return std::string(w);
    return {};
}

// A glyph's values as the predicates read them.
struct GlyphFacts {
    const model::Font& font;
    glyphdata::DataCategory data(const model::Glyph& g) const {
        return glyphdata::data_category(g, [&](std::string_view name) -> const std::vector<std::uint32_t>* {
            const model::Glyph* other = font.glyph(name);
            return other ? &other->unicodes : nullptr;
        });
    }
    std::optional<std::uint32_t> first_char(const model::Glyph& g) const {
        if (!g.unicodes.empty()) return g.unicodes.front();
        const std::string_view base = std::string_view(g.name).substr(0, g.name.find('.'));
        return glyphdata::char_for_name(base);
    }
    std::string script(const model::Glyph& g) const {
        const std::string_view base = std::string_view(g.name).substr(0, g.name.find('.'));
        if (const auto dash = base.rfind('-'); dash != std::string_view::npos && dash > 0)
            if (std::string w = script_word(base.substr(dash + 1)); !w.empty()) return w;
        if (auto c = first_char(g)) return script_word(glyphdata::script_tag_of_char(*c));
        return {};
    }
    // None when the glyph has no such value.
    std::optional<std::string> value(const model::Glyph& g, std::string_view object) const {
        if (object == "name") return g.name;
        if (object == "category") return g.stated.category.empty() ? data(g).category : g.stated.category;
        if (object == "subCategory") return g.stated.sub_category.empty() ? data(g).sub_category : g.stated.sub_category;
        if (object == "script") return script(g);
        if (object == "unicode") {
            if (g.unicodes.empty()) return std::nullopt;
            return fmt::format("{:04X}", g.unicodes.front());
        }
        if (object == "production" || object == "productionName") return glyphdata::production_name(font, g);
        if (object == "countOfUnicodes") return std::to_string(g.unicodes.size());
        return std::nullopt;
    }
};

constexpr std::string_view objects[] = {"name",       "category", "subCategory",  "script",
                                        "unicode",    "production", "productionName", "countOfUnicodes"};

struct Fault {
    std::size_t at = 0;  // from the token's start
    std::string what;     // in English
    std::string what_fr;  // in French
};

// A predicate of glyphs, read as the Glyphs app writes it: `[not] object comparator value`,
// joined by `and` / `or`, each join taking all that follows it.
class Predicate {
public:
    Predicate(std::string_view text, const GlyphFacts& facts) : all_(text), rest_(text), facts_(facts) {}

    std::expected<std::vector<std::string>, Fault> glyphs() {
        const bool invert = take_word("not");
        rest_ = trim_left(rest_);
        std::string object;
        for (std::string_view o : objects)
            if (starts_with_word(rest_, o)) object = std::string(o);
        if (object.empty()) return fail("objet de prédicat inconnu", "unknown predicate object");
        rest_.remove_prefix(object.size());
        auto comparator = take_comparator();
        if (!comparator) return fail("comparaison attendue", "expected a comparison");
        auto expected = take_value();
        if (!expected) return fail("valeur attendue", "expected a value");
        std::vector<std::string> out;
        std::set<std::string> seen;
        for (const auto& g : facts_.font.glyphs) {
            if (!g.export_) continue;
            auto truth = compare(facts_.value(g, object), *comparator, *expected, object == "unicode" ? 16 : 10);
            if (!truth) return std::unexpected(truth.error());
            if (*truth != invert && seen.insert(g.name).second) out.push_back(g.name);
        }
        rest_ = trim_left(rest_);
        if (rest_.empty()) return out;
        const bool both = take_word("and") || take_symbol("&&");
        if (!both && !take_word("or") && !take_symbol("||")) return fail("« and » ou « or » attendu", "expected \"and\" or \"or\"");
        auto more = glyphs();
        if (!more) return more;
        if (both) {
            const std::set<std::string> other(more->begin(), more->end());
            std::erase_if(out, [&](const std::string& n) { return !other.contains(n); });
        } else {
            for (auto& n : *more)
                if (seen.insert(n).second) out.push_back(std::move(n));
        }
        return out;
    }

private:
    std::string_view all_, rest_;
    const GlyphFacts& facts_;

    std::unexpected<Fault> fail(std::string fr, std::string en) const {
        return std::unexpected(
            Fault{static_cast<std::size_t>(trim_left(rest_).data() - all_.data()), std::move(en), std::move(fr)});
    }
    bool take_word(std::string_view w) {
        std::string_view s = trim_left(rest_);
        if (!starts_with_word(s, w) || s.size() == w.size()) return false;
        rest_ = s.substr(w.size());
        return true;
    }
    bool take_symbol(std::string_view w) {
        std::string_view s = trim_left(rest_);
        if (!s.starts_with(w)) return false;
        rest_ = s.substr(w.size());
        return true;
    }
    std::optional<std::string> take_comparator() {
        for (std::string_view w : {"beginswith", "contains", "endswith", "like", "matches"})
            if (starts_with_word(trim_left(rest_), w)) {
                rest_ = trim_left(rest_).substr(w.size());
                return std::string(w);
            }
        static const std::pair<std::string_view, std::string_view> symbols[] = {
            {"==", "=="}, {">=", ">="}, {"=>", ">="}, {"<=", "<="}, {"=<", "<="}, {"!=", "!="},
            {"<>", "!="}, {"=", "=="},  {">", ">"},   {"<", "<"}};
        for (auto [s, n] : symbols)
            if (take_symbol(s)) return std::string(n);
        return std::nullopt;
    }
    std::optional<std::string> take_value() {
        std::string_view s = trim_left(rest_);
        if (!s.empty() && (s.front() == '"' || s.front() == '\'')) {
            const std::size_t close = s.find(s.front(), 1);
            if (close == std::string_view::npos || close == 1) return std::nullopt;
            rest_ = s.substr(close + 1);
            return std::string(s.substr(1, close - 1));
        }
        std::size_t n = 0;
        while (n < s.size() && word_char(s[n])) ++n;
        if (n == 0) return std::nullopt;
        rest_ = s.substr(n);
        return std::string(s.substr(0, n));
    }
    // `base`: the base in which the values are numbers (16 for code points).
    std::expected<bool, Fault> compare(const std::optional<std::string>& got, const std::string& how, const std::string& expected,
                                       int base) {
        const std::string text = got.value_or("");
        if (how == "beginswith") return got && text.starts_with(expected);
        if (how == "endswith") return got && text.ends_with(expected);
        if (how == "contains") return got && text.find(expected) != std::string::npos;
        if (how == "like" || how == "matches") {
            std::string pattern;
            if (how == "like") {
                for (char c : expected) {
                    if (c == '*') pattern += ".*";
                    else if (c == '?') pattern += '.';
                    else if (std::string_view("\\^$.|+()[]{}").find(c) != std::string_view::npos) pattern += std::string("\\") + c;
                    else pattern += c;
                }
            } else {
                pattern = expected;
            }
            try {
                const std::regex re(pattern);
                return got && (how == "like" ? std::regex_match(text, re) : std::regex_search(text, re));
            } catch (const std::regex_error&) {
                return fail("motif illisible", "unreadable pattern");
            }
        }
        if (how == "==") return got && text == expected;
        if (how == "!=") return !got || text != expected;
        if (!got) return false;
        // Orders: numbers as numbers, other text by its bytes.
        char* end_a = nullptr;
        char* end_b = nullptr;
        const double a = static_cast<double>(std::strtoll(text.c_str(), &end_a, base));
        const double b = static_cast<double>(std::strtoll(expected.c_str(), &end_b, base));
        const bool numbers = !text.empty() && !expected.empty() && *end_a == 0 && *end_b == 0;
        const int order = numbers ? (a < b ? -1 : a > b ? 1 : 0) : text.compare(expected);
        if (how == ">=") return order >= 0;
        if (how == "<=") return order <= 0;
        if (how == ">") return order > 0;
        return order < 0;
    }
};

// An arithmetic expression of numbers and number names over one master's values.
class Expression {
public:
    Expression(std::string_view text, const model::Master& master) : all_(text), rest_(text), master_(master) {}
    std::expected<double, Fault> value() {
        auto v = sum();
        if (!v) return v;
        if (!trim_left(rest_).empty()) return fail("opérateur attendu", "expected an operator");
        return v;
    }

private:
    std::string_view all_, rest_;
    const model::Master& master_;

    std::unexpected<Fault> fail(std::string fr, std::string en) const {
        return std::unexpected(
            Fault{static_cast<std::size_t>(trim_left(rest_).data() - all_.data()), std::move(en), std::move(fr)});
    }
    bool take(char c) {
        rest_ = trim_left(rest_);
        if (rest_.empty() || rest_.front() != c) return false;
        rest_.remove_prefix(1);
        return true;
    }
    std::expected<double, Fault> sum() {
        auto v = product();
        while (v) {
            if (take('+')) {
                auto r = product();
                if (!r) return r;
                *v += *r;
            } else if (take('-')) {
                auto r = product();
                if (!r) return r;
                *v -= *r;
            } else {
                break;
            }
        }
        return v;
    }
    std::expected<double, Fault> product() {
        auto v = factor();
        while (v) {
            if (take('*')) {
                auto r = factor();
                if (!r) return r;
                *v *= *r;
            } else if (take('/')) {
                auto r = factor();
                if (!r) return r;
                if (*r == 0) return fail("division par zéro", "division by zero");
                *v /= *r;
            } else {
                break;
            }
        }
        return v;
    }
    std::expected<double, Fault> factor() {
        if (take('-')) {
            auto v = factor();
            if (v) *v = -*v;
            return v;
        }
        if (take('+')) return factor();
        if (take('(')) {
            auto v = sum();
            if (v && !take(')')) return fail("« ) » attendu", "expected \")\"");
            return v;
        }
        rest_ = trim_left(rest_);
        std::size_t n = 0;
        while (n < rest_.size() && (word_char(rest_[n]) || rest_[n] == '.')) ++n;
        if (n == 0) return fail("nombre attendu", "expected a number");
        const std::string word(rest_.substr(0, n));
        if (std::isdigit(static_cast<unsigned char>(word[0]))) {
            char* end = nullptr;
            const double v = std::strtod(word.c_str(), &end);
            if (*end != 0) return fail("nombre attendu", "expected a number");
            rest_.remove_prefix(n);
            return v;
        }
        const auto it = master_.numbers.find(word);
        if (it == master_.numbers.end())
            return fail(fmt::format("nombre « {} » inconnu de la fonte", word), fmt::format("the font has no number \"{}\"", word));
        rest_.remove_prefix(n);
        return it->second;
    }
};

// A value as feature code writes a number: a whole number in full (past 64 bits too, where the
// code's reader refuses it by its value), else its shortest decimal.
std::string number_text(double v) {
    if (std::abs(v - std::round(v)) >= 1e-9) return fmt::format("{}", v);
    const double whole = std::round(v);
    if (std::abs(whole) < 9223372036854775808.0) return fmt::format("{}", static_cast<long long>(whole));
    return fmt::format("{:.0f}", whole);
}

// The masters' values of an expression: one number, or a variable value at the masters' user
// locations when they differ.
std::expected<std::string, Fault> number_value(const model::Font& font, std::string_view expression, bool whole) {
    std::vector<double> values;
    for (const auto& m : font.masters) {
        auto v = Expression(expression, m).value();
        if (!v) return std::unexpected(v.error());
        values.push_back(whole ? std::trunc(*v) : *v);
    }
    if (values.empty()) return std::string("0");
    if (font.axes.empty() || std::all_of(values.begin(), values.end(), [&](double v) { return v == values[0]; }))
        return number_text(values[0]);
    std::string out = "(";
    for (std::size_t k = 0; k < font.masters.size(); ++k) {
        std::string where;
        for (const auto& a : font.axes) {
            const auto it = font.masters[k].location.find(a.tag);
            where += fmt::format("{}{}={}", where.empty() ? "" : ",", a.tag, number_text(it == font.masters[k].location.end() ? a.default_ : it->second));
        }
        out += fmt::format("{}{}:{}", k ? " " : "", where, number_text(values[k]));
    }
    return out + ")";
}

}  // namespace tokens

using namespace tokens;

std::string TokenFault::message_in(bool english) const {
    return english ? fmt::format("token \"{}\": {}", token, what) : fmt::format("jeton « {} » : {}", token, what_fr);
}

std::expected<std::string, TokenFault> expand_tokens(const model::Font& font, std::string_view code) {
    if (code.find('$') == std::string_view::npos) return std::string(code);
    const GlyphFacts facts{font};
    std::string out;
    out.reserve(code.size());
    std::size_t p = 0;
    const std::size_t n = code.size();
    while (p < n) {
        const char c = code[p];
        if (c == '#') {  // a comment, to the end of its line
            const std::size_t end = code.find_first_of("\r\n", p);
            const std::size_t stop = end == std::string_view::npos ? n : end;
            out.append(code.substr(p, stop - p));
            p = stop;
            continue;
        }
        if (c == '"') {  // a string, kept as written
            const std::size_t close = code.find('"', p + 1);
            const std::size_t stop = close == std::string_view::npos ? n : close + 1;
            out.append(code.substr(p, stop - p));
            p = stop;
            continue;
        }
        if (c != '$') {
            out.push_back(c);
            ++p;
            continue;
        }
        auto fault = [&](std::size_t length, std::size_t at, Fault f) {
            return std::unexpected(TokenFault{p + at, std::string(code.substr(p, length)), std::move(f.what), std::move(f.what_fr)});
        };
        const char next = p + 1 < n ? code[p + 1] : '\0';
        if (next == '[' || next == '{') {
            const char close_char = next == '[' ? ']' : '}';
            const std::size_t close = code.find(close_char, p + 2);
            if (close == std::string_view::npos || close == p + 2)
                return fault(std::min<std::size_t>(n - p, 2), 0, Fault{0, "token not closed", "jeton non fermé"});
            const std::string_view inner = code.substr(p + 2, close - p - 2);
            if (next == '[') {
                auto glyphs = Predicate(inner, facts).glyphs();
                if (!glyphs) return fault(close + 1 - p, 2 + glyphs.error().at, std::move(glyphs.error()));
                for (std::size_t k = 0; k < glyphs->size(); ++k) out += (k ? " " : "") + (*glyphs)[k];
            } else {
                auto value = number_value(font, inner, true);
                if (!value) return fault(close + 1 - p, 2 + value.error().at, std::move(value.error()));
                out += *value;
            }
            p = close + 1;
            continue;
        }
        std::size_t end = p + 1;
        while (end < n && tokens::word_char(code[end])) ++end;
        if (end == p + 1) return fault(1, 0, Fault{0, "unknown token", "jeton inconnu"});
        auto value = number_value(font, code.substr(p + 1, end - p - 1), false);
        if (!value) return fault(end - p, 1, std::move(value.error()));
        out += *value;
        p = end;
    }
    return out;
}

std::optional<SourcePlace> source_place(const model::Font& font, std::string_view code, std::size_t line) {
    const model::FeatureOrigin* origin = font.feature_origin.get();
    if (!origin || line == 0 || origin->text != code) return std::nullopt;
    std::size_t at = 0;
    for (std::size_t k = 1; k < line; ++k) {
        at = code.find('\n', at);
        if (at == std::string_view::npos) return std::nullopt;
        ++at;
    }
    auto placed = origin->place(at);
    if (!placed) return std::nullopt;
    // A class is named as the code refers to it, with its "@".
    const model::FeaturePiece& piece = *placed->first;
    const bool bare_class = piece.kind == model::FeaturePiece::Kind::class_ && !piece.name.starts_with('@');
    return SourcePlace{piece.kind, bare_class ? "@" + piece.name : piece.name, placed->second};
}

std::string place_words(const SourcePlace& place, bool english) {
    using Kind = model::FeaturePiece::Kind;
    const char* fr = place.kind == Kind::class_ ? "classe {}, ligne {}" : place.kind == Kind::prefix ? "préfixe {}, ligne {}" : "feature {}, ligne {}";
    const char* en = place.kind == Kind::class_ ? "class {}, line {}" : place.kind == Kind::prefix ? "prefix {}, line {}" : "feature {}, line {}";
    return fmt::format(fmt::runtime(english ? en : fr), place.name, place.line);
}

std::expected<std::string, std::string> build_code(const model::Font& font, const std::string& code, bool english) {
    auto plain = expand_tokens(font, code);
    if (plain) return std::move(*plain);
    const TokenFault& f = plain.error();
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(std::min(f.offset, code.size())), '\n'));
    const auto place = source_place(font, code, line);
    const std::string where = place ? place_words(*place, english) : fmt::format(fmt::runtime(lang::tr(english, "ligne {}", "line {}")), line);
    return std::unexpected(
        fmt::format(fmt::runtime(lang::tr(english, "code de features : {} : {}", "feature code: {}: {}")), where, f.message_in(english)));
}

std::expected<std::string, lang::Text> build_code(const model::Font& font, const std::string& code) {
    auto english = build_code(font, code, true);
    if (english) return std::move(*english);
    return std::unexpected(lang::Text{std::move(english.error()), build_code(font, code, false).error()});
}

}  // namespace quillery::features
