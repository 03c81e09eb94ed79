// Axis arithmetic: user-to-design mapping, normalisation, distances, brace keys of
// intermediate layers, and substitution rules applied for one location.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/model/detail.h"
#include "core/model/model.h"

namespace quillery::model {

namespace detail {

std::size_t decode_utf8_at(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + len > s.size()) len = 1;
    if (len == 1) {
        cp = b;
        return 1;
    }
    cp = b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return len;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace detail

namespace {

std::vector<std::pair<double, double>> finite_pairs_by_user(const std::vector<std::pair<double, double>>& map) {
    std::vector<std::pair<double, double>> pairs;
    for (const auto& p : map) {
        if (std::isfinite(p.first) && std::isfinite(p.second)) pairs.push_back(p);
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return pairs;
}

// Keeps NaN as it is instead of the undefined behaviour of std::clamp.
double clamp_keep_nan(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

}  // namespace

double Axis::to_design(double user) const {
    const auto pairs = finite_pairs_by_user(map);
    if (pairs.size() < 2) return user;
    if (user <= pairs.front().first) return pairs.front().second;
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        const auto& p = pairs[i - 1];
        const auto& q = pairs[i];
        if (user <= q.first) {
            const double t = q.first > p.first ? (user - p.first) / (q.first - p.first) : 0.0;
            return p.second + (q.second - p.second) * t;
        }
    }
    return pairs.back().second;
}

double Axis::to_user(double design) const {
    auto pairs = finite_pairs_by_user(map);
    if (pairs.size() < 2) return design;
    for (auto& p : pairs) std::swap(p.first, p.second);
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (design <= pairs.front().first) return pairs.front().second;
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        const auto& p = pairs[i - 1];
        const auto& q = pairs[i];
        if (design <= q.first) {
            const double t = q.first > p.first ? (design - p.first) / (q.first - p.first) : 0.0;
            return p.second + (q.second - p.second) * t;
        }
    }
    return pairs.back().second;
}

double Axis::normalize(double user) const {
    // An axis stored with its bounds swapped still normalises instead of failing.
    const double lo_user = min <= max ? min : max;
    const double hi_user = min <= max ? max : min;
    const double v = to_design(clamp_keep_nan(user, lo_user, hi_user));
    const double lo = to_design(lo_user);
    const double d = to_design(default_);
    const double hi = to_design(hi_user);
    double r = 0.0;
    if (v < d && lo < d) {
        r = -(d - v) / (d - lo);
    } else if (v > d && hi > d) {
        r = (v - d) / (hi - d);
    }
    return std::isfinite(r) ? r : 0.0;
}

double location_distance_sq(const std::vector<Axis>& axes, const Master& master, const Location& location) {
    double sum = 0.0;
    for (const auto& axis : axes) {
        auto value_in = [&](const Location& loc) {
            auto it = loc.find(axis.tag);
            return it != loc.end() ? it->second : axis.default_;
        };
        const double a = axis.normalize(value_in(master.location));
        const double b = axis.normalize(value_in(location));
        sum += (a - b) * (a - b);
    }
    return sum;
}

std::string brace_key(const Location& location) {
    std::string out = "{";
    bool first = true;
    for (const auto& [tag, value] : location) {
        if (!first) out += ',';
        first = false;
        out += tag;
        out += '=';
        char buf[512];
        // Shortest text that reads back as the same number, never with an exponent.
        const double v = value == 0.0 ? 0.0 : value;
        auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        out.append(buf, res.ptr);
    }
    out += '}';
    return out;
}

namespace {

std::string_view trim_unicode_space(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        const std::size_t len = detail::decode_utf8_at(s, i, cp);
        if (!detail::is_unicode_space(cp)) break;
        i += len;
    }
    s.remove_prefix(i);
    // Walk forward to find where the trailing run of spaces begins.
    std::size_t end = 0;
    for (std::size_t j = 0; j < s.size();) {
        char32_t cp;
        const std::size_t len = detail::decode_utf8_at(s, j, cp);
        j += len;
        if (!detail::is_unicode_space(cp)) end = j;
    }
    return s.substr(0, end);
}

// The standard decimal reader: optional sign, digits, point, exponent, "inf", "nan".
std::optional<double> parse_decimal(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double v = 0.0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow reads as an infinity and underflow as zero, as the standard reader does.
        const bool negative = text.starts_with('-');
        const auto exp = text.find_first_of("eE");
        const bool tiny = exp != std::string_view::npos && text.find('-', exp) != std::string_view::npos;
        if (res.ptr != text.data() + text.size()) return std::nullopt;
        v = tiny ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
        return v;
    }
    if (res.ec != std::errc{} || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<Location> brace_location(std::string_view text) {
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
    std::string_view inner = text.substr(1, text.size() - 2);
    Location loc;
    while (true) {
        const auto comma = inner.find(',');
        std::string_view piece = inner.substr(0, comma);
        if (!piece.empty()) {
            const auto eq = piece.find('=');
            if (eq == std::string_view::npos) return std::nullopt;
            const auto tag = trim_unicode_space(piece.substr(0, eq));
            const auto value = parse_decimal(trim_unicode_space(piece.substr(eq + 1)));
            if (!value) return std::nullopt;
            loc.insert_or_assign(std::string(tag), *value);
        }
        if (comma == std::string_view::npos) break;
        inner.remove_prefix(comma + 1);
    }
    return loc;
}

void Font::apply_rules(const Location& location) {
    // The rules belong to the variable design: a static style made from it keeps none.
    std::vector<Rule> taken = std::move(rules);
    rules.clear();
    if (taken.empty() || axes.empty()) return;
    for (const auto& rule : taken) {
        auto axis = std::find_if(axes.begin(), axes.end(), [&](const Axis& a) { return a.tag == rule.axis; });
        if (axis == axes.end()) continue;
        auto it = location.find(axis->tag);
        const double x = it != location.end() ? it->second : axis->default_;
        if (x < rule.min || x > rule.max || rule.subs.empty()) continue;
        for (const auto& [from, to] : rule.subs) {
            auto f = glyph_index(from);
            auto t = glyph_index(to);
            if (!f || !t) continue;
            if (*f != *t) glyphs[*f].layers = glyphs[*t].layers;
        }
    }
}

}  // namespace quillery::model
