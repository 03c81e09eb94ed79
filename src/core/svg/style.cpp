// The CSS subset that decides whether a shape is drawn: style sheets keyed by "*", element
// name, class and id, declaration blocks, and the cascade in which presentation attributes
// and the "style" attribute come last.
#include <charconv>
#include <cmath>

#include "core/svg/svg.h"

namespace quillery::svg {

namespace {

bool is_style_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v'; }

std::string_view trim_style(std::string_view s) {
    while (!s.empty() && is_style_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_style_space(s.back())) s.remove_suffix(1);
    return s;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool is_none(std::string_view v) { return equals_ignoring_case(v, "none") || equals_ignoring_case(v, "transparent"); }

// The whole text as one decimal number (sign, digits, point, exponent).
std::optional<double> whole_number(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    // from_chars accepts "inf" and "nan"; only digits, signs, points and exponents are numbers.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (end != s.data() + s.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return std::nullopt;
    if (ec != std::errc()) return std::nullopt;
    return value;
}

// Unicode white space of the class attribute (ASCII and the common wide spaces).
std::vector<std::string_view> split_classes(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    auto space_at = [&](std::size_t k) -> std::size_t {
        const auto b = static_cast<unsigned char>(s[k]);
        if (is_style_space(s[k]) || b == 0x1C || b == 0x1D || b == 0x1E || b == 0x1F) return 1;
        if (b == 0xC2 && k + 1 < s.size() && (static_cast<unsigned char>(s[k + 1]) == 0x85 || static_cast<unsigned char>(s[k + 1]) == 0xA0)) return 2;
        if (b == 0xE1 && s.substr(k, 3) == "\xE1\x9A\x80") return 3;
        if (b == 0xE2 && k + 2 < s.size()) {
            const auto b1 = static_cast<unsigned char>(s[k + 1]), b2 = static_cast<unsigned char>(s[k + 2]);
            if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
            if (b1 == 0x81 && b2 == 0x9F) return 3;
        }
        if (b == 0xE3 && s.substr(k, 3) == "\xE3\x80\x80") return 3;
        return 0;
    };
    std::size_t start = 0;
    while (i < s.size()) {
        if (const std::size_t n = space_at(i)) {
            if (i > start) out.push_back(s.substr(start, i - start));
            i += n;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < s.size()) out.push_back(s.substr(start));
    return out;
}

}  // namespace

std::vector<Declaration> parse_declarations(std::string_view block) {
    std::vector<Declaration> out;
    std::size_t start = 0;
    while (start <= block.size()) {
        std::size_t end = block.find(';', start);
        if (end == std::string_view::npos) end = block.size();
        const std::string_view piece = block.substr(start, end - start);
        const std::size_t colon = piece.find(':');
        if (colon != std::string_view::npos) {
            std::string property(trim_style(piece.substr(0, colon)));
            for (char& c : property) c = lower(c);
            out.push_back({std::move(property), std::string(trim_style(piece.substr(colon + 1)))});
        }
        start = end + 1;
    }
    return out;
}

void StyleRules::add_sheet(std::string_view sheet) {
    // Comments out first; an unterminated one takes the rest of the sheet.
    std::string text;
    text.reserve(sheet.size());
    std::size_t pos = 0;
    while (pos < sheet.size()) {
        const std::size_t open = sheet.find("/*", pos);
        if (open == std::string_view::npos) {
            text.append(sheet.substr(pos));
            break;
        }
        text.append(sheet.substr(pos, open - pos));
        const std::size_t close = sheet.find("*/", open + 2);
        if (close == std::string_view::npos) break;
        pos = close + 2;
    }
    const std::string_view all(text);
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find('}', start);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view piece = all.substr(start, end - start);
        start = end + 1;
        const std::size_t brace = piece.find('{');
        if (brace == std::string_view::npos) continue;
        const std::vector<Declaration> declarations = parse_declarations(piece.substr(brace + 1));
        const std::string_view selectors = piece.substr(0, brace);
        std::size_t s = 0;
        while (s <= selectors.size()) {
            std::size_t comma = selectors.find(',', s);
            if (comma == std::string_view::npos) comma = selectors.size();
            const std::string_view selector = trim_style(selectors.substr(s, comma - s));
            s = comma + 1;
            if (selector.empty() || selector.find(':') != std::string_view::npos) continue;
            bool spaced = false;
            for (char c : selector) spaced = spaced || is_style_space(c);
            if (spaced) continue;
            auto& list = rules[std::string(selector)];
            list.insert(list.end(), declarations.begin(), declarations.end());
        }
    }
}

const std::vector<Declaration>* StyleRules::find(std::string_view key) const {
    if (rules.empty()) return nullptr;
    auto it = rules.find(std::string(key));
    return it == rules.end() ? nullptr : &it->second;
}

void apply_property(PaintState& state, std::string_view property, std::string_view value) {
    value = trim_style(value);
    while (value.ends_with("!important")) value = trim_style(value.substr(0, value.size() - 10));
    if (property == "fill") {
        state.fill = !is_none(value);
    } else if (property == "stroke") {
        state.stroke = !is_none(value);
    } else if (property == "opacity") {
        if (auto v = whole_number(value); v && *v <= 0.0) state.hidden = true;
    } else if (property == "display") {
        if (equals_ignoring_case(value, "none")) state.hidden = true;
    } else if (property == "visibility") {
        if (equals_ignoring_case(value, "hidden") || equals_ignoring_case(value, "collapse")) state.hidden = true;
    }
}

PaintState cascade(const StyleRules& rules, std::string_view name, const std::vector<Attribute>& attributes,
                   const PaintState& parent) {
    PaintState state = parent;
    auto apply_key = [&](std::string_view key) {
        if (const auto* list = rules.find(key))
            for (const Declaration& d : *list) apply_property(state, d.property, d.value);
    };
    if (!rules.rules.empty()) {
        apply_key("*");
        apply_key(name);
        if (auto classes = attr(attributes, "class"))
            for (std::string_view c : split_classes(*classes)) apply_key("." + std::string(c));
        if (auto id = attr(attributes, "id")) apply_key("#" + std::string(*id));
    }
    for (const Attribute& a : attributes) {
        if (a.name == "fill" || a.name == "stroke" || a.name == "display" || a.name == "opacity" || a.name == "visibility")
            apply_property(state, a.name, a.value);
    }
    if (auto style = attr(attributes, "style"))
        for (const Declaration& d : parse_declarations(*style)) apply_property(state, d.property, d.value);
    state.hidden = state.hidden || parent.hidden;
    return state;
}

geom::Affine parse_transform(std::string_view value) {
    geom::Affine total;
    std::size_t pos = 0;
    while (pos < value.size()) {
        const std::size_t open = value.find('(', pos);
        if (open == std::string_view::npos) break;
        std::string_view name = trim_style(value.substr(pos, open - pos));
        while (name.starts_with(',')) name.remove_prefix(1);
        name = trim_style(name);
        const std::size_t close = value.find(')', open + 1);
        if (close == std::string_view::npos) break;
        const std::vector<double> a = number_list(value.substr(open + 1, close - open - 1));
        geom::Affine f;
        const std::size_t n = a.size();
        constexpr double degrees = 0.017453292519943295;
        if (name == "matrix" && n == 6) {
            f = {a[0], a[1], a[2], a[3], a[4], a[5]};
        } else if (name == "translate" && (n == 1 || n == 2)) {
            f = geom::Affine::translate(a[0], n == 2 ? a[1] : 0.0);
        } else if (name == "scale" && (n == 1 || n == 2)) {
            f = geom::Affine::scale(a[0], n == 2 ? a[1] : a[0]);
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            const double t = a[0] * degrees, c = std::cos(t), s = std::sin(t);
            f = {c, s, -s, c, 0.0, 0.0};
            if (n == 3) {
                f.e = a[1] - a[1] * c + a[2] * s;
                f.f = a[2] - a[1] * s - a[2] * c;
            }
        } else if (name == "skewX" && n == 1) {
            f = {1.0, 0.0, std::tan(a[0] * degrees), 1.0, 0.0, 0.0};
        } else if (name == "skewY" && n == 1) {
            f = {1.0, std::tan(a[0] * degrees), 0.0, 1.0, 0.0, 0.0};
        }
        total = total * f;
        pos = close + 1;
    }
    return total;
}

}  // namespace quillery::svg
