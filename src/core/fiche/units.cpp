// Transcription units, word runs, and the cutting of a sign that holds two touching letters.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/fiche/fiche.h"
#include "core/fiche/internal.h"
#include "core/files/files.h"

namespace quillery::fiche {

namespace detail {

std::vector<char32_t> chars_of(std::string_view text) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        const unsigned char c = byte(i);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > text.size() || !files::is_valid_utf8(text.substr(i, len))) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string utf8_of(char32_t c) {
    std::string out;
    files::append_utf8(out, c);
    return out;
}

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool debug_on() {
    const char* v = std::getenv("FICHE_DEBUG");
    return v != nullptr && files::is_valid_utf8(v);
}

}  // namespace detail

using detail::chars_of;
using detail::utf8_of;

std::vector<std::string> text_units(std::string_view text) {
    const std::vector<char32_t> cs = chars_of(text);
    std::vector<std::string> units;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const char32_t c = cs[i];
        if (detail::is_space(c)) continue;
        if (c == U'[' && i + 1 < cs.size()) {
            const auto close = std::find(cs.begin() + static_cast<std::ptrdiff_t>(i) + 1, cs.end(), U']');
            if (close != cs.end()) {
                std::u32string group;
                for (auto it = cs.begin() + static_cast<std::ptrdiff_t>(i) + 1; it != close; ++it)
                    if (*it != U'+') group.push_back(*it);
                const bool unit = group.size() >= 2 &&
                                  std::none_of(group.begin(), group.end(),
                                               [](char32_t g) { return detail::is_space(g) || g == U'['; });
                if (unit) {
                    std::string u;
                    for (char32_t g : group) u += utf8_of(g);
                    units.push_back(std::move(u));
                    i = static_cast<std::size_t>(close - cs.begin());
                    continue;
                }
            }
        }
        units.push_back(utf8_of(c));
    }
    return units;
}

namespace {

using u64 = std::uint64_t;

// The column the cut line (x, k) crosses on mask row r of a mark of height h.
double cut_column(double x, double k, u64 h, u64 r) {
    return x + k * (static_cast<double>(h) - 1.0 - static_cast<double>(r));
}

}  // namespace

std::optional<Blob> blob_part(const Blob& mark, double x, double k, Side side) {
    const u64 w = mark.width(), h = mark.height();
    if (mark.mask.size() < w * h) return std::nullopt;
    std::optional<u64> c0, c1, r0, r1;
    const auto mine = [&](u64 r, u64 j) {
        const bool left = static_cast<double>(j) < cut_column(x, k, h, r);
        return side == Side::Left ? left : !left;
    };
    for (u64 r = 0; r < h; ++r)
        for (u64 j = 0; j < w; ++j) {
            if (!mark.mask[r * w + j] || !mine(r, j)) continue;
            if (!c0 || j < *c0) c0 = j;
            if (!c1 || j > *c1) c1 = j;
            if (!r0) r0 = r;
            r1 = r;
        }
    if (!c0) return std::nullopt;
    Blob part;
    const u64 pw = *c1 - *c0 + 1, ph = *r1 - *r0 + 1;
    part.mask.assign(pw * ph, 0);
    for (u64 r = *r0; r <= *r1; ++r)
        for (u64 j = *c0; j <= *c1; ++j)
            if (mark.mask[r * w + j] && mine(r, j)) {
                part.mask[(r - *r0) * pw + (j - *c0)] = 1;
                ++part.count;
            }
    part.x0 = mark.x0 + *c0, part.y0 = mark.y0 + *r0;
    part.x1 = mark.x0 + *c1 + 1, part.y1 = mark.y0 + *r1 + 1;
    part.line = mark.line;
    return part;
}

std::optional<std::pair<Blob, Blob>> split_blob(const Blob& mark, double f) {
    const u64 w = mark.width(), h = mark.height();
    if (w <= 5 || mark.mask.size() < w * h) return std::nullopt;
    const double W = static_cast<double>(w);
    const double c = f * W, m = 0.15 * W;
    const double hi = std::min(c + m, W - 1.0), lo = std::max(c - m, 1.0);
    if (!(hi >= lo)) return std::nullopt;

    std::optional<std::pair<double, double>> chosen;  // (x, k)
    double best = 0.0;
    for (double k : {0.0, 0.1, 0.17, 0.24, 0.31, -0.1}) {
        for (double x = lo; x <= hi; x += 1.0) {
            u64 ink = 0;
            for (u64 r = 0; r < h; ++r) {
                const double col = std::round(cut_column(x, k, h, r));
                if (col < 0.0 || col > W - 1.0) continue;
                ink += mark.mask[r * w + static_cast<u64>(col)];
            }
            const double score = static_cast<double>(ink) + 0.02 * std::abs(x - c);
            if (!chosen || score < best) {
                chosen = {x, k};
                best = score;
            }
        }
    }
    if (!chosen) return std::nullopt;
    auto left = blob_part(mark, chosen->first, chosen->second, Side::Left);
    if (!left) return std::nullopt;
    auto right = blob_part(mark, chosen->first, chosen->second, Side::Right);
    if (!right) return std::nullopt;
    return std::pair{std::move(*left), std::move(*right)};
}

std::optional<std::pair<Sign, Sign>> split_sign(std::vector<Blob>& blobs, const std::vector<std::size_t>& marks,
                                                double f) {
    if (marks.empty()) return std::nullopt;
    std::size_t d = marks[0];
    for (std::size_t i : marks)
        if (blobs[i].width() >= blobs[d].width()) d = i;
    auto parts = split_blob(blobs[d], f);
    if (!parts) return std::nullopt;
    const std::size_t e = blobs.size();
    blobs[d] = std::move(parts->first);
    blobs.push_back(std::move(parts->second));
    const Blob& l = blobs[d];
    const Blob& r = blobs[e];
    Sign left{{d}, l.x0, l.x1, l.y0, l.y1};
    Sign right{{e}, r.x0, r.x1, r.y0, r.y1};
    const u64 right_x0 = r.x0;
    for (std::size_t i : marks) {
        if (i == d) continue;
        const Blob& b = blobs[i];
        Sign& to = (b.x0 + b.x1) / 2 < right_x0 ? left : right;
        to.blobs.push_back(i);
        to.x0 = std::min(to.x0, b.x0), to.y0 = std::min(to.y0, b.y0);
        to.x1 = std::max(to.x1, b.x1), to.y1 = std::max(to.y1, b.y1);
    }
    return std::pair{std::move(left), std::move(right)};
}

std::vector<std::pair<std::size_t, std::size_t>> word_ranges(const std::vector<Sign>& signs, double threshold) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (signs.empty()) return out;
    std::size_t start = 0;
    for (std::size_t j = 1; j < signs.size(); ++j) {
        const double gap = static_cast<double>(signs[j].x0) - static_cast<double>(signs[j - 1].x1);
        if (gap > threshold) {
            out.emplace_back(start, j);
            start = j;
        }
    }
    out.emplace_back(start, signs.size());
    return out;
}

}  // namespace quillery::fiche
