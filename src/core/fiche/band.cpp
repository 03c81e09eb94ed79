// The band of large signs of a card, the grouping of a line's marks into signs and the measure
// of a line of signs.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/fiche/fiche.h"

namespace quillery::fiche {

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

i64 s(u64 v) { return static_cast<i64>(v); }
double f(u64 v) { return static_cast<double>(v); }

// b lies inside t: its box within t's (2 pixels of slack), at most half its ink, and t's ink on
// both sides of b's centre along its row and its column.
bool enclosed(const Blob& b, const Blob& t) {
    if (!(s(b.y1) <= s(t.y1) + 2 && s(t.x0) <= s(b.x0) + 2 && s(b.x1) <= s(t.x1) + 2 && s(t.y0) <= s(b.y0) + 2))
        return false;
    if (2 * b.count > t.count) return false;
    const u64 my = (b.y0 + b.y1) / 2, mx = (b.x0 + b.x1) / 2;
    if (!(my < t.y1)) return false;
    if (!(mx >= t.x0 && mx < t.x1 && my >= t.y0 && my < t.y1)) return false;
    const u64 w = t.width(), h = t.height();
    if (t.mask.size() < w * h) return false;
    const u64 cx = mx - t.x0, cy = my - t.y0;
    bool left = false, right = false, above = false, below = false;
    for (u64 x = 0; x < w; ++x) {
        if (!t.mask[cy * w + x]) continue;
        if (x < cx) left = true;
        if (x > cx) right = true;
    }
    for (u64 y = 0; y < h; ++y) {
        if (!t.mask[y * w + cx]) continue;
        if (y < cy) above = true;
        if (y > cy) below = true;
    }
    return left && right && above && below;
}

// A small mark above or below t (a dot, an accent): the horizontal distance from b's centre to
// t's ink along its edge facing b, when the two belong together.
std::optional<double> stacked(const Blob& b, const Blob& t) {
    const i64 hb = s(b.height()), ht = s(t.height());
    const i64 ov = std::max<i64>(0, std::min(s(b.y1), s(t.y1)) - std::max(s(b.y0), s(t.y0)));
    if (!(static_cast<double>(ov) < 0.3 * static_cast<double>(std::min(hb, ht)))) return std::nullopt;
    i64 dv = 0;
    if (b.y0 >= t.y1) dv = s(b.y0) - s(t.y1);
    else if (t.y0 >= b.y1) dv = s(t.y0) - s(b.y1);
    const i64 k = std::max<i64>(ht / 8, 1);
    const u64 w = t.width(), h = t.height();
    if (t.mask.size() < w * h || h == 0) return std::nullopt;
    u64 r0 = 0, r1 = 0;
    if (s(t.y0) + k < s(b.y1)) {
        const u64 kk = std::min<u64>(static_cast<u64>(k), h);
        r0 = h - kk, r1 = h;
    } else {
        r0 = 0, r1 = std::min<u64>(static_cast<u64>(k), h);
    }
    std::optional<u64> lo, hi;
    for (u64 y = r0; y < r1; ++y)
        for (u64 x = 0; x < w; ++x)
            if (t.mask[y * w + x]) {
                if (!lo || x < *lo) lo = x;
                if (!hi || x > *hi) hi = x;
            }
    if (!lo) return std::nullopt;
    const double cb = (f(b.x0) + f(b.x1)) / 2.0, ct = (f(t.x0) + f(t.x1)) / 2.0;
    const double span0 = f(t.x0 + *lo), span1 = f(t.x0 + *hi + 1);
    const double dh = cb < span0 ? span0 - cb : cb > span1 ? cb - span1 : 0.0;
    const bool share = (cb >= f(t.x0) && cb <= f(t.x1)) || (ct >= f(b.x0) && ct <= f(b.x1));
    const bool near = dh <= 1.5 * f(b.width()) && static_cast<double>(dv) <= 2.0 * static_cast<double>(hb) &&
                      static_cast<double>(ht) >= 2.5 * static_cast<double>(hb);
    if (share || near) return dh;
    return std::nullopt;
}

void widen(Sign& sign, const Blob& b) {
    sign.x0 = std::min(sign.x0, b.x0), sign.y0 = std::min(sign.y0, b.y0);
    sign.x1 = std::max(sign.x1, b.x1), sign.y1 = std::max(sign.y1, b.y1);
}

void sort_by_left(std::vector<Sign>& signs) {
    std::stable_sort(signs.begin(), signs.end(), [](const Sign& a, const Sign& b) { return a.x0 < b.x0; });
}

// The darkest value of every 4 × 4 block.
Specimen reduce_by_four(const Specimen& card) {
    Specimen out;
    out.w = card.w / 4, out.h = card.h / 4;
    out.pixels.assign(out.w * out.h, 255);
    for (u64 y = 0; y < out.h; ++y)
        for (u64 x = 0; x < out.w; ++x) {
            std::uint8_t v = 255;
            for (u64 dy = 0; dy < 4; ++dy)
                for (u64 dx = 0; dx < 4; ++dx) v = std::min(v, card.pixels[(4 * y + dy) * card.w + 4 * x + dx]);
            out.pixels[y * out.w + x] = v;
        }
    u64 sum = 0;
    for (std::uint8_t p : out.pixels) sum += p;
    out.dark = sum / std::max<u64>(out.pixels.size(), 1) < 110;
    return out;
}

struct LineStats {
    std::size_t signs = 0;
    double median_height = 0.0;
    u64 top = 0, bottom = 0;
    std::vector<double> heights;
};

}  // namespace

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<Sign> signs_of(const std::vector<Blob>& blobs, const std::vector<std::size_t>& indices) {
    std::vector<std::size_t> sorted = indices;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](std::size_t a, std::size_t b) { return blobs[a].x0 < blobs[b].x0; });
    std::vector<double> heights;
    for (std::size_t i : sorted) heights.push_back(f(blobs[i].height()));
    const double H = median(heights);
    std::vector<std::size_t> order;
    for (std::size_t i : sorted)
        if (f(blobs[i].height()) >= 0.45 * H) order.push_back(i);
    const std::size_t large = order.size();
    for (std::size_t i : sorted)
        if (!(f(blobs[i].height()) >= 0.45 * H)) order.push_back(i);

    std::vector<Sign> signs;
    for (std::size_t n = 0; n < order.size(); ++n) {
        const std::size_t bi = order[n];
        const Blob& b = blobs[bi];
        const std::size_t first = n < large && signs.size() > 3 ? signs.size() - 3 : 0;
        std::optional<std::size_t> joined;
        std::optional<std::pair<std::size_t, double>> best;
        for (std::size_t c = first; c < signs.size() && !joined; ++c) {
            for (std::size_t ti : signs[c].blobs) {
                const Blob& t = blobs[ti];
                if (enclosed(b, t) || enclosed(t, b)) {
                    joined = c;
                    break;
                }
                if (auto dh = stacked(b, t); dh && (!best || *dh < best->second)) best = {c, *dh};
            }
        }
        if (!joined && best) joined = best->first;
        if (joined) {
            signs[*joined].blobs.push_back(bi);
            widen(signs[*joined], b);
        } else {
            signs.push_back(Sign{{bi}, b.x0, b.x1, b.y0, b.y1});
        }
    }
    sort_by_left(signs);
    return signs;
}

LineMeasure measure_line(const std::vector<Sign>& signs, const std::vector<Blob>& blobs) {
    LineMeasure m;
    const std::size_t n = signs.size();
    std::vector<double> tops, bottoms, heights, weights;
    for (std::size_t i = 0; i < n; ++i) {
        const Sign& g = signs[i];
        m.widths.push_back(f(g.width()));
        m.gaps.push_back(i + 1 < n ? std::max(0.0, f(signs[i + 1].x0) - f(g.x1)) : 0.0);
        m.ys.emplace_back(f(g.y0), f(g.y1));
        m.xs.emplace_back(f(g.x0), f(g.x1));
        tops.push_back(f(g.y0));
        bottoms.push_back(f(g.y1));
        heights.push_back(f(g.height()));
        double w = 0.0;
        for (std::size_t b : g.blobs) w = std::max(w, blobs[b].thickness());
        weights.push_back(w);
    }
    const double B = median(bottoms), T = median(tops);
    const double h = std::max(B - T, 1.0);
    for (std::size_t i = 0; i < n; ++i) m.reach.emplace_back(m.ys[i].first < T - 0.3 * h, m.ys[i].second > B + 0.25 * h);

    const double hmax = heights.empty() ? 0.0 : *std::max_element(heights.begin(), heights.end());
    std::vector<double> tall_weights;
    for (std::size_t i = 0; i < n; ++i)
        if (heights[i] >= 0.5 * hmax) tall_weights.push_back(weights[i]);
    const double W = median(tall_weights);
    std::vector<bool> thin(n);
    for (std::size_t i = 0; i < n; ++i) thin[i] = weights[i] < 0.55 * W && weights[i] < 0.3 * std::max(heights[i], 1.0);
    std::vector<double> sorted = heights;
    std::sort(sorted.begin(), sorted.end());
    const double P = n == 0 ? 0.0 : sorted[9 * (n - 1) / 10];
    for (std::size_t i = 0; i < n; ++i) {
        const bool neighbour_thin = (i > 0 && thin[i - 1]) || (i + 1 < n && thin[i + 1]);
        bool suspect = thin[i] && neighbour_thin;
        if (!suspect) suspect = heights[i] >= 1.05 * P && heights[i] > 10.0 * m.widths[i];
        m.suspect.push_back(suspect);
    }
    return m;
}

std::optional<CardBand> find_band(const Specimen& card) {
    if (card.w < 16 || card.h < 16 || card.pixels.size() < card.w * card.h) return std::nullopt;
    const Specimen small = reduce_by_four(card);
    const std::uint8_t t0 = small.otsu();
    std::vector<Blob> marks = small.blobs(t0);
    std::erase_if(marks, [](const Blob& b) { return b.count < 7; });
    scan::relines(marks);

    std::vector<LineStats> lines;
    u64 last = 0;
    for (const Blob& b : marks) last = std::max(last, b.line);
    double M = 0.0;
    for (u64 L = 0; !marks.empty() && L <= last; ++L) {
        std::vector<std::size_t> idx;
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (marks[i].line == L) idx.push_back(i);
        const std::vector<Sign> signs = signs_of(marks, idx);
        LineStats st;
        st.signs = signs.size();
        if (!signs.empty()) {
            st.top = std::numeric_limits<u64>::max();
            for (const Sign& g : signs) {
                st.heights.push_back(f(g.height()));
                st.top = std::min(st.top, g.y0);
                st.bottom = std::max(st.bottom, g.y1);
            }
        }
        st.median_height = median(st.heights);
        if (st.signs >= 15) M = std::max(M, st.median_height);
        lines.push_back(std::move(st));
    }

    std::vector<const LineStats*> kept;
    for (const LineStats& st : lines) {
        const bool typical = st.signs > 3 && st.median_height >= 0.45 * M && st.median_height <= 1.6 * M;
        const auto tall = std::count_if(st.heights.begin(), st.heights.end(),
                                        [&](double h) { return h >= 0.6 * M && h <= 1.6 * M; });
        if (typical || tall >= 3) kept.push_back(&st);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const LineStats* a, const LineStats* b) { return a->top < b->top; });
    if (kept.empty() || M <= 0.0) return std::nullopt;

    const u64 m = static_cast<u64>(0.8 * M);
    const u64 start = (kept.front()->top > m ? kept.front()->top - m : 0) * 4;
    const u64 end = std::min<u64>((kept.back()->bottom + m) * 4, card.h);
    if (end <= start) return std::nullopt;

    Specimen rows;
    rows.w = card.w, rows.h = end - start;
    rows.pixels.assign(card.pixels.begin() + static_cast<std::ptrdiff_t>(start * card.w),
                       card.pixels.begin() + static_cast<std::ptrdiff_t>(end * card.w));
    u64 sum = 0;
    for (std::uint8_t p : rows.pixels) sum += p;
    rows.dark = sum / std::max<u64>(rows.pixels.size(), 1) < 110;
    const std::uint8_t threshold = rows.otsu();
    std::vector<Blob> found = rows.blobs(threshold);

    CardBand band;
    band.size = 4.0 * M;
    const double least = std::max((0.02 * band.size) * (0.02 * band.size), 30.0);
    const u64 floor_count = static_cast<u64>(least);
    for (Blob& b : found) {
        if (b.count <= floor_count) continue;
        b.y0 += start, b.y1 += start;
        band.blobs.push_back(std::move(b));
    }
    scan::relines(band.blobs);
    band.top = start;
    band.bottom = end;
    band.lines = kept.size();
    band.threshold = threshold;
    return band;
}

}  // namespace quillery::fiche
