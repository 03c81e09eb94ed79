// A sheet cut into ink marks: the threshold between ink and paper, the 8-connected pieces of
// ink, and the rules that join dots, accents and broken strokes to their sign.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/model/layer.h"
#include "core/scan/scan.h"

namespace quillery::scan {

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// A horizontal stretch of ink pixels [x0, x1) on row y.
struct Run {
    std::uint32_t y, x0, x1;
};

struct Component {
    u64 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<Run> runs;

    i64 w() const { return static_cast<i64>(x1 - x0); }
    i64 h() const { return static_cast<i64>(y1 - y0); }
};

i64 overlap(u64 a0, u64 a1, u64 b0, u64 b1) {
    return static_cast<i64>(std::min(a1, b1)) - static_cast<i64>(std::max(a0, b0));
}
i64 gap(u64 a0, u64 a1, u64 b0, u64 b1) {
    return static_cast<i64>(std::max(a0, b0)) - static_cast<i64>(std::min(a1, b1));
}

// The 8-connected pieces of ink in the order of their first pixel, row by row: the sheet is read
// as runs of ink, each run joined to the runs of the row above that touch it (corners included)
// by a union-find whose root is always the earliest run, so the first run of a piece names it.
std::vector<Component> components(const Specimen& s, std::uint8_t threshold) {
    std::vector<Component> out;
    const u64 w = s.w, h = s.h;
    if (w == 0 || h == 0 || s.pixels.size() < w * h) return out;
    std::array<std::uint8_t, 256> inky{};
    for (int v = 0; v < 256; ++v) inky[v] = s.dark ? v > threshold : v <= threshold;
    // The first pixel from x on (w when none) that is ink when `ink`, paper when not: sixteen
    // pixels at a time where the comparison allows it (paper above the threshold on a light
    // ground, at most the threshold on a dark one).
#ifdef __SSE2__
    const bool wide = s.dark || threshold < 255;
    const __m128i bound = _mm_set1_epi8(static_cast<char>(s.dark ? threshold : threshold + 1));
#endif
    const auto next_of = [&](const std::uint8_t* row, u64 x, u64 w, bool ink) {
#ifdef __SSE2__
        if (wide) {
            for (; x + 16 <= w; x += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                const __m128i paper = _mm_cmpeq_epi8(s.dark ? _mm_min_epu8(v, bound) : _mm_max_epu8(v, bound), v);
                const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(paper)) ^ (ink ? 0xFFFFu : 0u);
                if (bits != 0) return x + static_cast<u64>(std::countr_zero(bits));
            }
        }
#endif
        while (x < w && (inky[row[x]] != 0) != ink) ++x;
        return x;
    };
    std::vector<Run> runs;
    std::vector<std::uint32_t> parent;
    const auto root = [&](std::uint32_t r) {
        while (parent[r] != r) {
            parent[r] = parent[parent[r]];
            r = parent[r];
        }
        return r;
    };
    const auto join = [&](std::uint32_t a, std::uint32_t b) {
        a = root(a), b = root(b);
        if (a < b) parent[b] = a;
        else if (b < a) parent[a] = b;
    };
    std::size_t above = 0, above_end = 0;  // the runs of the row above
    for (u64 y = 0; y < h; ++y) {
        const std::uint8_t* row = s.pixels.data() + y * w;
        const std::size_t first = runs.size();
        for (u64 x = 0; x < w;) {
            x = next_of(row, x, w, true);
            if (x == w) break;
            const u64 x0 = x;
            x = next_of(row, x, w, false);
            const auto id = static_cast<std::uint32_t>(runs.size());
            runs.push_back(
                {static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(x)});
            parent.push_back(id);
            // The runs above that end before this one's left neighbour touch no later run.
            while (above < above_end && runs[above].x1 < x0) ++above;
            for (std::size_t a = above; a < above_end && runs[a].x0 <= x; ++a) join(static_cast<std::uint32_t>(a), id);
        }
        above = first;
        above_end = runs.size();
    }
    std::vector<std::uint32_t> piece(runs.size());
    for (std::uint32_t r = 0; r < runs.size(); ++r) {
        const std::uint32_t top = root(r);
        const Run& run = runs[r];
        if (top == r) {
            piece[r] = static_cast<std::uint32_t>(out.size());
            out.push_back({run.x0, run.y, run.x1, static_cast<u64>(run.y) + 1, {}});
        } else {
            piece[r] = piece[top];
        }
        Component& c = out[piece[r]];
        c.x0 = std::min<u64>(c.x0, run.x0), c.x1 = std::max<u64>(c.x1, run.x1);
        c.y1 = static_cast<u64>(run.y) + 1;
        c.runs.push_back(run);
    }
    return out;
}

Blob to_blob(const Component& c) {
    Blob b;
    b.x0 = c.x0, b.y0 = c.y0, b.x1 = c.x1, b.y1 = c.y1;
    const u64 w = c.x1 - c.x0;
    b.mask.assign(w * (c.y1 - c.y0), 0);
    b.count = 0;
    for (const Run& r : c.runs) {
        std::fill_n(b.mask.begin() + static_cast<std::ptrdiff_t>((r.y - c.y0) * w + (r.x0 - c.x0)), r.x1 - r.x0, 1);
        b.count += r.x1 - r.x0;
    }
    return b;
}

// The joining of 8b: the first qualifying pair, again and again, until none qualifies.
void join_pieces(std::vector<Blob>& run, double H) {
    for (;;) {
        bool merged = false;
        for (std::size_t i = 0; i < run.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < run.size() && !merged; ++j) {
                const Blob& a = run[i];
                const Blob& b = run[j];
                const double ha = static_cast<double>(a.height()), hb = static_cast<double>(b.height());
                if (!(ha < 0.6 * H) || !(hb < 0.6 * H)) continue;
                const double uw = static_cast<double>(std::max(a.x1, b.x1) - std::min(a.x0, b.x0));
                const double uh = static_cast<double>(std::max(a.y1, b.y1) - std::min(a.y0, b.y0));
                if (!(uw < 0.75 * H) || !(uh < 0.75 * H)) continue;
                const i64 gx = gap(a.x0, a.x1, b.x0, b.x1), gy = gap(a.y0, a.y1, b.y0, b.y1);
                const bool close = ha < 0.3 * H && hb < 0.3 * H && gx <= 2 && gy <= 2;
                if (!close && !(gx < 0 && gy < 0)) continue;
                run[i] = Blob::merge(a, b);
                run.erase(run.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
        }
        if (!merged) return;
    }
}

// 8d: a mark over another (an i's dot, a colon) or two twin strokes side by side (a quote).
bool pairs_up(const Blob& a, const Blob& b, double H) {
    const double ha = static_cast<double>(a.height()), hb = static_cast<double>(b.height());
    const double qa = std::max(ha, 1.0), qb = std::max(hb, 1.0);
    const double wa = std::max(static_cast<double>(a.width()), 1.0), wb = std::max(static_cast<double>(b.width()), 1.0);
    const double uw = static_cast<double>(std::max(a.x1, b.x1) - std::min(a.x0, b.x0));
    const double uh = static_cast<double>(std::max(a.y1, b.y1) - std::min(a.y0, b.y0));
    const bool top_a = a.y0 <= b.y0;
    const double top_q = top_a ? qa : qb, top_w = top_a ? wa : wb;
    const double gy = static_cast<double>(gap(a.y0, a.y1, b.y0, b.y1));
    const double ovx = static_cast<double>(overlap(a.x0, a.x1, b.x0, b.x1));
    const bool small = ha < 0.6 * H && hb < 0.6 * H && uw < 0.75 * H && uh < 0.75 * H;
    if (!small) return false;
    const bool stacked = gy >= 0 && gy <= 1.2 * std::min(qa, qb) && ovx >= 0.7 * std::min(wa, wb) &&
                         top_q <= 1.5 * top_w && top_w <= 1.5 * top_q;
    if (stacked) return true;
    const double ovy = static_cast<double>(overlap(a.y0, a.y1, b.y0, b.y1));
    const double dist = static_cast<double>(static_cast<i64>(b.x0) - static_cast<i64>(a.x1));
    return std::max(qa, qb) / std::min(qa, qb) <= 1.35 && std::max(wa, wb) / std::min(wa, wb) <= 1.6 &&
           ovy >= 0.7 * std::min(qa, qb) && dist >= 0 && dist <= 0.6 * std::min(wa, wb) && qa >= 1.25 * wa &&
           qb >= 1.25 * wb;
}

}  // namespace

std::uint8_t otsu_of(std::span<const std::uint64_t, 256> hist) {
    double n = 0.0, total = 0.0;
    for (int i = 0; i < 256; ++i) {
        n += static_cast<double>(hist[i]);
        total += static_cast<double>(i) * static_cast<double>(hist[i]);
    }
    double wb = 0.0, sb = 0.0, best = 0.0;
    int threshold = 128;
    for (int t = 0; t < 256; ++t) {
        wb += static_cast<double>(hist[t]);
        if (wb == 0.0) continue;
        const double wf = n - wb;
        if (wf == 0.0) break;
        sb += static_cast<double>(t) * static_cast<double>(hist[t]);
        const double mb = sb / wb, mf = (total - sb) / wf;
        const double v = wb * wf * (mb - mf) * (mb - mf);
        if (v > best) {
            best = v;
            threshold = t;
        }
    }
    return static_cast<std::uint8_t>(threshold);
}

Specimen Specimen::from_grey(GreyImage grey) {
    Specimen s;
    s.w = grey.width;
    s.h = grey.height;
    s.pixels = std::move(grey.pixels);
    u64 sum = 0;
    for (std::uint8_t p : s.pixels) sum += p;
    s.dark = sum / std::max<u64>(s.pixels.size(), 1) < 110;
    return s;
}

std::expected<Specimen, std::string> Specimen::load(std::span<const std::uint8_t> bytes) {
    auto grey = decode_grey(bytes);
    if (!grey) return std::unexpected(grey.error());
    if (grey->width < 8 || grey->height < 8) return std::unexpected(std::string("image trop petite"));
    return from_grey(std::move(*grey));
}

std::uint8_t Specimen::otsu() const {
    // Four histograms, so that a run of equal pixels does not wait on its own counts.
    std::array<std::array<std::uint64_t, 256>, 4> part{};
    const std::size_t n = pixels.size(), quads = n / 4 * 4;
    const std::uint8_t* p = pixels.data();
    for (std::size_t i = 0; i < quads; i += 4) {
        ++part[0][p[i]];
        ++part[1][p[i + 1]];
        ++part[2][p[i + 2]];
        ++part[3][p[i + 3]];
    }
    for (std::size_t i = quads; i < n; ++i) ++part[0][p[i]];
    std::array<std::uint64_t, 256> hist{};
    for (int v = 0; v < 256; ++v) hist[v] = part[0][v] + part[1][v] + part[2][v] + part[3][v];
    return otsu_of(hist);
}

double Blob::thickness() const {
    const u64 w = width(), h = height();
    if (h == 0) return 2.0 * static_cast<double>(count);
    if (mask.size() < w * h) return 0.0;
    u64 perimeter = 0;
    for (u64 y = 0; y < h; ++y) {
        for (u64 x = 0; x < w; ++x) {
            if (!mask[y * w + x]) continue;
            perimeter += (x == 0 || !mask[y * w + x - 1]) + (x + 1 == w || !mask[y * w + x + 1]) +
                         (y == 0 || !mask[(y - 1) * w + x]) + (y + 1 == h || !mask[(y + 1) * w + x]);
        }
    }
    return 2.0 * static_cast<double>(count) / static_cast<double>(std::max<u64>(perimeter, 1));
}

Blob Blob::merge(const Blob& a, const Blob& b) {
    Blob out;
    out.x0 = std::min(a.x0, b.x0), out.y0 = std::min(a.y0, b.y0);
    out.x1 = std::max(a.x1, b.x1), out.y1 = std::max(a.y1, b.y1);
    const u64 w = out.width();
    out.mask.assign(w * out.height(), 0);
    for (const Blob* s : {&a, &b}) {
        const u64 sw = s->width();
        if (s->mask.size() < sw * s->height()) continue;
        for (u64 y = 0; y < s->height(); ++y)
            for (u64 x = 0; x < sw; ++x)
                if (s->mask[y * sw + x]) out.mask[(y + s->y0 - out.y0) * w + (x + s->x0 - out.x0)] = 1;
    }
    out.count = static_cast<u64>(std::count(out.mask.begin(), out.mask.end(), std::uint8_t{1}));
    out.line = a.line;
    return out;
}

std::vector<Blob> Specimen::components(std::uint8_t threshold) const {
    std::vector<Blob> out;
    for (const Component& c : scan::components(*this, threshold)) out.push_back(to_blob(c));
    return out;
}

std::vector<Blob> Specimen::blobs(std::uint8_t threshold) const {
    std::vector<Component> comps = scan::components(*this, threshold);
    if (comps.empty()) return {};

    std::vector<i64> heights;
    for (const Component& c : comps) heights.push_back(c.h());
    std::sort(heights.begin(), heights.end());
    const i64 m = std::max<i64>(heights[heights.size() / 2], 1);

    std::erase_if(comps, [&](const Component& c) { return 8 * c.h() < m && 8 * c.w() < m; });
    std::stable_sort(comps.begin(), comps.end(),
                     [](const Component& a, const Component& b) { return a.w() * a.h() > b.w() * b.h(); });

    std::vector<Component> accepted;
    for (Component& c : comps) {
        const i64 hc = c.h(), wc = c.w();
        std::optional<std::size_t> winner;
        i64 best_gap = 0;
        for (std::size_t k = 0; k < accepted.size(); ++k) {
            const Component& t = accepted[k];
            const i64 ht = t.h(), wt = t.w();
            const i64 ov = overlap(c.x0, c.x1, t.x0, t.x1);
            i64 g = 0;
            if (c.y0 >= t.y1) g = static_cast<i64>(c.y0 - t.y1);
            else if (t.y0 >= c.y1) g = static_cast<i64>(t.y0 - c.y1);
            const bool strong = 100 * hc < 50 * ht && 100 * hc >= 15 * ht && wc <= wt && 10 * ov >= 7 * wc &&
                                100 * g <= 80 * hc && 100 * g <= 35 * ht;
            const bool fits = 100 * hc < 55 * m ? 10 * ov >= 3 * wc && (100 * g <= 35 * m || strong) : strong;
            if (fits && (!winner || g < best_gap)) {
                winner = k;
                best_gap = g;
            }
        }
        if (!winner) {
            accepted.push_back(std::move(c));
            continue;
        }
        Component& t = accepted[*winner];
        t.x0 = std::min(t.x0, c.x0), t.y0 = std::min(t.y0, c.y0);
        t.x1 = std::max(t.x1, c.x1), t.y1 = std::max(t.y1, c.y1);
        t.runs.insert(t.runs.end(), c.runs.begin(), c.runs.end());
    }

    std::vector<Blob> marks;
    marks.reserve(accepted.size());
    for (const Component& c : accepted) marks.push_back(to_blob(c));
    relines(marks);

    std::vector<Blob> out;
    for (std::size_t start = 0; start < marks.size();) {
        std::size_t end = start;
        while (end < marks.size() && marks[end].line == marks[start].line) ++end;
        std::vector<Blob> run(std::make_move_iterator(marks.begin() + static_cast<std::ptrdiff_t>(start)),
                              std::make_move_iterator(marks.begin() + static_cast<std::ptrdiff_t>(end)));
        start = end;
        std::vector<u64> hs;
        for (const Blob& b : run) hs.push_back(b.height());
        std::sort(hs.begin(), hs.end());
        const double H = static_cast<double>(std::max<u64>(hs[(9 * hs.size() - 9) / 10], 1));
        join_pieces(run, H);
        std::stable_sort(run.begin(), run.end(), [](const Blob& a, const Blob& b) { return a.x0 < b.x0; });
        for (std::size_t i = 0; i < run.size();) {
            if (i + 1 < run.size() && pairs_up(run[i], run[i + 1], H)) {
                out.push_back(Blob::merge(run[i], run[i + 1]));
                i += 2;
            } else {
                out.push_back(std::move(run[i]));
                i += 1;
            }
        }
    }
    relines(out);
    return out;
}

}  // namespace quillery::scan
