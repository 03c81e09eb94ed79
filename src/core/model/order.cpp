// Ordering keys of the outputs that come out in a fixed order; each user applies its
// key with a stable sort, so equal elements keep their previous order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>

#include "core/model/detail.h"
#include "core/model/font.h"

namespace quillery::model::order {

std::uint32_t alt_number(std::string_view glyph_name) {
    std::string_view part = glyph_name;
    if (auto pos = glyph_name.rfind(".alt"); pos != std::string_view::npos) part = glyph_name.substr(pos + 4);
    if (part.starts_with('+')) part.remove_prefix(1);
    if (part.empty()) return 0;
    std::uint64_t v = 0;
    for (char ch : part) {
        if (ch < '0' || ch > '9') return 0;
        v = v * 10 + static_cast<std::uint64_t>(ch - '0');
        if (v > std::numeric_limits<std::uint32_t>::max()) return 0;
    }
    return static_cast<std::uint32_t>(v);
}

bool language_system_order(const std::pair<std::string, std::string>& a,
                           const std::pair<std::string, std::string>& b) {
    auto key = [](const std::pair<std::string, std::string>& p) {
        return std::tuple(p.first != "DFLT", std::string_view(p.first), p.second != "dflt",
                          std::string_view(p.second));
    };
    return key(a) < key(b);
}

namespace {

std::size_t word_count(std::string_view s) {
    std::size_t words = 0;
    bool in_word = false;
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        i += detail::decode_utf8_at(s, i, cp);
        const bool space = detail::is_unicode_space(cp);
        if (!space && !in_word) ++words;
        in_word = !space;
    }
    return words;
}

std::size_t pieces(std::string_view name) { return static_cast<std::size_t>(std::count(name.begin(), name.end(), '_')) + 1; }

// |v| × 1,000,000 truncated toward zero; NaN gives 0 and overflow the largest value.
std::int64_t scaled_magnitude(double v) {
    const double s = std::fabs(v) * 1'000'000.0;
    if (std::isnan(s)) return 0;
    if (s >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(s);
}

}  // namespace

bool word_count_order(std::string_view a, std::string_view b) {
    const std::size_t wa = word_count(a), wb = word_count(b);
    if (wa != wb) return wa > wb;
    return a < b;
}

bool ligature_pair_order(const std::pair<std::string, std::string>& a,
                         const std::pair<std::string, std::string>& b) {
    const std::size_t pa = pieces(a.first) + pieces(a.second);
    const std::size_t pb = pieces(b.first) + pieces(b.second);
    if (pa != pb) return pa > pb;
    if (a.first != b.first) return a.first < b.first;
    return a.second < b.second;
}

bool location_order(const Location& a, const Location& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first) return ia->first < ib->first;
        const auto ma = scaled_magnitude(ia->second), mb = scaled_magnitude(ib->second);
        if (ma != mb) return ma < mb;
    }
    return false;
}

std::uint64_t line_key(std::span<const std::size_t> group, std::span<const PixelBox> marks) {
    std::vector<std::uint64_t> values;
    values.reserve(group.size());
    for (std::size_t i : group) {
        values.push_back(static_cast<std::uint64_t>(marks[i].top) + marks[i].bottom);
    }
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace quillery::model::order
