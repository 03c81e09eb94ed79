// The Inflate model on an ink mask.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

#include "core/inflate/inflate.h"
#include "core/inflate/internal.h"

namespace quillery::inflate {

namespace {

using Mask = std::vector<std::uint8_t>;

// A length that counts as 0 when negative or not a number.
double at_least_zero(double v) { return v > 0 ? v : 0.0; }
double clamp01(double v) { return v > 0 ? (v < 1 ? v : 1.0) : 0.0; }
double clamp(double v, double lo, double hi) { return v > lo ? (v < hi ? v : hi) : lo; }

struct Grid {
    std::size_t w, h;
    std::size_t index(std::int64_t x, std::int64_t y) const {
        return static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
    }
    bool inside(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && x < static_cast<std::int64_t>(w) && y < static_cast<std::int64_t>(h);
    }
    bool interior(std::size_t p) const {
        const std::size_t x = p % w, y = p / w;
        return x >= 1 && y >= 1 && x + 2 <= w && y + 2 <= h;
    }
    // Calls row(first, count) for every row of the disc of radius rho around (cx, cy) inside the
    // grid: the pixels first .. first + count − 1, those at (dx, dy) from the centre with
    // dx² + dy² ≤ rho² and |dx|, |dy| ≤ ⌈rho⌉.
    template <class F>
    void disc_rows(std::int64_t cx, std::int64_t cy, double rho, F&& row) const {
        if (!(rho >= 0)) return;
        const double r2 = rho * rho;
        const auto reach = static_cast<std::int64_t>(std::min(std::ceil(rho), static_cast<double>(w + h)));
        auto within = [&](std::int64_t dx, std::int64_t dy) { return !(static_cast<double>(dx * dx + dy * dy) > r2); };
        for (std::int64_t dy = -reach; dy <= reach; ++dy) {
            if (cy + dy < 0 || cy + dy >= static_cast<std::int64_t>(h) || !within(0, dy)) continue;
            // The widest half-row: a first guess from the square root, then settled by the test itself.
            auto m = static_cast<std::int64_t>(std::sqrt(std::max(r2 - static_cast<double>(dy * dy), 0.0)));
            m = std::min(m, reach);
            while (m > 0 && !within(m, dy)) --m;
            while (m < reach && within(m + 1, dy)) ++m;
            const std::int64_t x0 = std::max<std::int64_t>(cx - m, 0);
            const std::int64_t x1 = std::min<std::int64_t>(cx + m, static_cast<std::int64_t>(w) - 1);
            if (x0 > x1) continue;
            row(index(x0, cy + dy), static_cast<std::size_t>(x1 - x0 + 1));
        }
    }
};

// The columns x0 .. x1 − 1 and rows y0 .. y1 − 1 holding every pixel where `set` holds, grown by
// `grow` pixels on each side within the grid; empty when there is none.
struct Window {
    std::size_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

template <class F>
Window window_of(const Grid& g, std::size_t grow, F&& set) {
    Window b{g.w, g.h, 0, 0};
    for (std::size_t y = 0; y < g.h; ++y)
        for (std::size_t x = 0; x < g.w; ++x)
            if (set(y * g.w + x)) {
                b.x0 = std::min(b.x0, x);
                b.x1 = std::max(b.x1, x + 1);
                b.y0 = std::min(b.y0, y);
                b.y1 = std::max(b.y1, y + 1);
            }
    if (b.x0 >= b.x1) return {};
    b.x0 = b.x0 > grow ? b.x0 - grow : 0;
    b.y0 = b.y0 > grow ? b.y0 - grow : 0;
    b.x1 = std::min(b.x1 + grow, g.w);
    b.y1 = std::min(b.y1 + grow, g.h);
    return b;
}

// The distance of every pixel to the nearest one where `set` is false. Past one pixel around
// the pixels where it is true every pixel is such a one, at distance 0, and the nearest such
// pixel of any pixel within lies within too: only that window is transformed.
void distances_to_unset(const Grid& g, const Mask& set, std::vector<double>& out) {
    const Window b = window_of(g, 1, [&](std::size_t i) { return set[i] != 0; });
    detail::distances_in(g.w, g.h, set, true, b.x0, b.y0, b.x1, b.y1, 0.0, out);
}

// Three horizontal-then-vertical box blurs of half-width k, zero outside, always divided by 2k + 1.
std::vector<double> box_blur(const Grid& g, std::vector<double> f, std::size_t k) {
    const double window = static_cast<double>(2 * k + 1);
    std::vector<double> prefix, tmp(f.size());
    for (int round = 0; round < 3; ++round) {
        prefix.assign(g.w + 1, 0.0);
        for (std::size_t y = 0; y < g.h; ++y) {
            for (std::size_t x = 0; x < g.w; ++x) prefix[x + 1] = prefix[x] + f[y * g.w + x];
            for (std::size_t x = 0; x < g.w; ++x) {
                const std::size_t lo = x > k ? x - k : 0, hi = std::min(x + k + 1, g.w);
                tmp[y * g.w + x] = (prefix[hi] - prefix[lo]) / window;
            }
        }
        // Down the columns, all of them a row at a time: row y of tmp becomes the sum of the
        // rows 0 .. y, and row y of f the sums of its window, as a column at a time would make them.
        for (std::size_t y = 1; y < g.h; ++y) {
            const double* above = &tmp[(y - 1) * g.w];
            double* here = &tmp[y * g.w];
            for (std::size_t x = 0; x < g.w; ++x) here[x] = above[x] + here[x];
        }
        for (std::size_t y = 0; y < g.h; ++y) {
            const std::size_t lo = y > k ? y - k : 0, hi = std::min(y + k + 1, g.h);
            const double* upper = &tmp[(hi - 1) * g.w];
            double* out = &f[y * g.w];
            if (lo == 0) {
                for (std::size_t x = 0; x < g.w; ++x) out[x] = (upper[x] - 0.0) / window;
            } else {
                const double* lower = &tmp[(lo - 1) * g.w];
                for (std::size_t x = 0; x < g.w; ++x) out[x] = (upper[x] - lower[x]) / window;
            }
        }
    }
    return f;
}

// Zhang–Suen thinning over the interior, then one in-place pass clearing staircase corners.
void thin(const Grid& g, Mask& s) {
    auto at = [&](std::size_t x, std::size_t y) -> int { return s[y * g.w + x] ? 1 : 0; };
    std::vector<std::size_t> marked;
    bool changed = true;
    while (changed) {
        changed = false;
        for (int sub = 0; sub < 2; ++sub) {
            marked.clear();
            for (std::size_t y = 1; y + 1 < g.h; ++y)
                for (std::size_t x = 1; x + 1 < g.w; ++x) {
                    if (!s[y * g.w + x]) continue;
                    const int n = at(x, y - 1), ne = at(x + 1, y - 1), e = at(x + 1, y), se = at(x + 1, y + 1),
                              so = at(x, y + 1), sw = at(x - 1, y + 1), w = at(x - 1, y), nw = at(x - 1, y - 1);
                    const int ring[9] = {n, ne, e, se, so, sw, w, nw, n};
                    const int nb = n + ne + e + se + so + sw + w + nw;
                    int nt = 0;
                    for (int i = 0; i < 8; ++i) nt += (ring[i] == 0 && ring[i + 1] == 1) ? 1 : 0;
                    if (nb < 2 || nb > 6 || nt != 1) continue;
                    if (sub == 0 ? (n * e * so == 0 && e * so * w == 0) : (n * e * w == 0 && n * so * w == 0))
                        marked.push_back(y * g.w + x);
                }
            for (std::size_t p : marked) s[p] = 0;
            if (!marked.empty()) changed = true;
        }
    }
    for (std::size_t y = 1; y + 1 < g.h; ++y)
        for (std::size_t x = 1; x + 1 < g.w; ++x) {
            if (!s[y * g.w + x]) continue;
            const int n = at(x, y - 1), ne = at(x + 1, y - 1), e = at(x + 1, y), se = at(x + 1, y + 1),
                      so = at(x, y + 1), sw = at(x - 1, y + 1), w = at(x - 1, y), nw = at(x - 1, y - 1);
            if ((n && e && !so && !w && !sw) || (!n && e && so && !w && !nw) || (!e && !so && n && w && !se) ||
                (!e && so && w && !n && !ne))
                s[y * g.w + x] = 0;
        }
}

double pixel_distance(const Grid& g, std::size_t p, std::size_t q) {
    const double dx = static_cast<double>(p % g.w) - static_cast<double>(q % g.w);
    const double dy = static_cast<double>(p / g.w) - static_cast<double>(q / g.w);
    return std::sqrt(dx * dx + dy * dy);
}

// The model's amounts, halved where they act as radii, clamped where they act as fractions.
struct Amounts {
    double r, tau, tip, mouth, flare, fusion, soft, pressure, elastic, smooth, round_amount, entry;
};

Amounts amounts_of(const InflateModel& model) {
    Amounts a;
    a.r = at_least_zero(model.amount) * 0.5;
    a.tau = at_least_zero(model.tension) * 0.5;
    a.tip = at_least_zero(model.tip) * 0.5;
    a.mouth = at_least_zero(model.lip) * 0.5;
    a.flare = at_least_zero(model.flare) * 0.5;
    a.fusion = at_least_zero(model.fusion) * 0.5;
    a.soft = at_least_zero(model.softness) * 0.5;
    a.pressure = at_least_zero(model.pressure);
    a.elastic = at_least_zero(model.elasticity);
    a.smooth = clamp01(model.calm);
    a.round_amount = clamp01(model.round_ends);
    a.entry = at_least_zero(model.entry);
    return a;
}

// The thickness field: every ridge pixel paints its inner distance over the disc it spans.
std::vector<double> ridge_thickness(const Grid& g, const Mask& M, const std::vector<double>& d_in) {
    const std::size_t total = M.size(), width = g.w;
    std::vector<double> R(total, 0.0);
    for (std::size_t p = 0; p < total; ++p) {
        if (!M[p] || !g.interior(p)) continue;
        const double around = std::max({d_in[p - 1], d_in[p + 1], d_in[p - width], d_in[p + width]});
        if (!(d_in[p] >= around - 0.5)) continue;
        const double v = d_in[p];
        g.disc_rows(static_cast<std::int64_t>(p % width), static_cast<std::int64_t>(p / width), v,
                    [&](std::size_t first, std::size_t count) {
                        double* r = R.data() + first;
                        for (std::size_t k = 0; k < count; ++k) r[k] = std::max(r[k], v);
                    });
    }
    return R;
}

// The ink pixels on the edge of the drawing, with their pixel and local thickness.
struct Outline {
    std::vector<OutlinePoint> points;
    std::vector<std::size_t> pixel;
    std::vector<double> thickness;
};

Outline outline_of(const Grid& g, const Mask& M, const std::vector<double>& R) {
    const std::size_t total = M.size(), width = g.w;
    Outline o;
    for (std::size_t p = 0; p < total; ++p) {
        if (!M[p] || !g.interior(p)) continue;
        if (M[p - 1] && M[p + 1] && M[p - width] && M[p + width]) continue;
        o.points.push_back({static_cast<std::uint32_t>(p % width), static_cast<std::uint32_t>(p / width)});
        o.pixel.push_back(p);
        o.thickness.push_back(std::max(R[p], 1.0));
    }
    return o;
}

// What the swelling leaves for the later steps: the grown pixels, the outline point owning each
// background pixel, and the thickness along the outline smoothed once (T1) and as the model asks (T2).
struct Swelling {
    Mask G;
    std::vector<std::int64_t> owner;
    std::vector<double> T1, T2;
};

// Gives each background pixel within reach of the outline to its nearest outline point (the
// first in outline order among equally near ones, only points within `span` pixels on both axes
// counting); best holds that distance. The nearest ink pixel, which the distance transform gives,
// lies on the outline unless it lies on the grid's rim: its distance is the least, and the
// pixels at exactly that distance are the only candidates. A pixel whose nearest ink is not an
// outline point is searched through every outline point.
void own_background(const Grid& g, const Mask& M, const DistanceField& outside, const Outline& o,
                    const std::vector<std::int32_t>& point_at, double reach, std::vector<double>& best,
                    std::vector<std::int64_t>& owner) {
    const std::size_t total = M.size(), width = g.w, n = o.points.size();
    const auto span = static_cast<std::int64_t>(std::min(std::ceil(reach), static_cast<double>(g.w + g.h))) + 2;
    const auto& d_out = outside.distance;
    // The offsets of each squared length up to span², shortest first: those of length² D are
    // offsets[first[D]] .. offsets[first[D + 1]].
    const std::int64_t longest = span * span;
    std::vector<std::uint32_t> first(static_cast<std::size_t>(longest) + 2, 0);
    for (std::int64_t dy = -span; dy <= span; ++dy)
        for (std::int64_t dx = -span; dx <= span; ++dx)
            if (dx * dx + dy * dy <= longest) ++first[static_cast<std::size_t>(dx * dx + dy * dy) + 1];
    for (std::size_t d = 1; d < first.size(); ++d) first[d] += first[d - 1];
    std::vector<std::array<std::int32_t, 2>> offsets(first.back());
    {
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (std::int64_t dy = -span; dy <= span; ++dy)
            for (std::int64_t dx = -span; dx <= span; ++dx)
                if (dx * dx + dy * dy <= longest)
                    offsets[fill[static_cast<std::size_t>(dx * dx + dy * dy)]++] = {static_cast<std::int32_t>(dx),
                                                                                     static_cast<std::int32_t>(dy)};
    }
    for (std::size_t q = 0; q < total; ++q) {
        if (M[q] || !(d_out[q] <= reach)) continue;
        const auto qx = static_cast<std::int64_t>(q % width), qy = static_cast<std::int64_t>(q / width);
        const std::size_t ink = outside.nearest[q];
        const std::int64_t ix = static_cast<std::int64_t>(ink % width) - qx, iy = static_cast<std::int64_t>(ink / width) - qy;
        const std::int64_t least = ix * ix + iy * iy;
        std::int64_t chosen = -1;
        if (least <= longest && std::sqrt(static_cast<double>(least)) == d_out[q]) {
            const auto d = static_cast<std::size_t>(least);
            // The offsets of one length run in row-major order, as the outline points do: the
            // first outline point met is the first of them.
            for (std::uint32_t e = first[d]; e < first[d + 1]; ++e) {
                const std::int64_t x = qx + offsets[e][0], y = qy + offsets[e][1];
                if (!g.inside(x, y) || !M[g.index(x, y)]) continue;
                const std::int64_t k = point_at[g.index(x, y)];
                if (k >= 0) {
                    chosen = k;
                    break;
                }
            }
        }
        if (chosen >= 0) {
            best[q] = std::sqrt(static_cast<double>(least));
            owner[q] = chosen;
            continue;
        }
        for (std::size_t k = 0; k < n; ++k) {
            const std::int64_t dx = qx - static_cast<std::int64_t>(o.points[k].x);
            const std::int64_t dy = qy - static_cast<std::int64_t>(o.points[k].y);
            if (dx < -span || dx > span || dy < -span || dy > span) continue;
            const double dist = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            if (dist < best[q]) {
                best[q] = dist;
                owner[q] = static_cast<std::int64_t>(k);
            }
        }
    }
}

// The crowding of each outline point: how much less room than r its neighbourhood has, smoothed
// along the outline.
std::vector<double> crowding(const Grid& g, const Mask& M, const std::vector<double>& d_out, const Outline& o,
                             const std::vector<std::int32_t>& point_at, const std::vector<double>& best,
                             const std::vector<std::int64_t>& owner, const Amounts& a,
                             detail::OutlineWindows& windows) {
    const std::size_t total = M.size(), n = o.points.size();
    const double r = a.r;
    std::vector<double> room(n, 0.0);
    for (std::size_t q = 0; q < total; ++q) {
        if (M[q] || owner[q] < 0 || !(d_out[q] <= r)) continue;
        const auto k = static_cast<std::size_t>(owner[q]);
        room[k] = std::max(room[k], std::min(r, best[q]));
    }
    std::vector<double> crowd(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        const auto px = static_cast<std::int64_t>(o.points[k].x), py = static_cast<std::int64_t>(o.points[k].y);
        double e = 0.0;
        for (std::int64_t dy = -2; dy <= 2; ++dy)
            for (std::int64_t dx = -2; dx <= 2; ++dx) {
                if (!g.inside(px + dx, py + dy)) continue;
                const auto other = point_at[g.index(px + dx, py + dy)];
                if (other >= 0) e = std::max(e, room[static_cast<std::size_t>(other)]);
            }
        crowd[k] = std::max(r - e - 1, 0.0);
    }
    const auto half = static_cast<std::size_t>(std::max(2.0, std::round((45 + 25 * a.smooth) * 0.5)));
    return windows.smooth(windows.smooth(crowd, half), half);
}

// Grows a disc at every outline point, sized by its thickness against the median and by its crowding.
Swelling swell(const Grid& g, const Mask& M, const DistanceField& outside, const Outline& o, const Amounts& a) {
    const auto& d_out = outside.distance;
    const std::size_t total = M.size(), n = o.points.size();
    const std::size_t width = g.w, height = g.h;
    Swelling sw{Mask(total, 0), std::vector<std::int64_t>(total, -1), {}, {}};
    if (n == 0) return sw;
    // Thickness along the outline.
    detail::OutlineWindows windows;
    windows.prepare(width, height, o.points, n);
    sw.T1 = windows.smooth(windows.smooth(o.thickness, 15), 15);
    sw.T2 = a.smooth > 0 ? windows.smooth(windows.smooth(sw.T1, 40), 40) : sw.T1;
    std::vector<double> sorted = sw.T2;
    std::sort(sorted.begin(), sorted.end());
    const double median = std::max(sorted[n / 2], 1e-6);

    const double kf = a.elastic > 0 ? 1.8 : 1.0;
    const double reach = (1 + a.pressure) * a.r * kf + 2;
    std::vector<double> best(total, std::numeric_limits<double>::infinity());
    std::vector<std::int32_t> point_at(total, -1);
    for (std::size_t k = 0; k < n; ++k) point_at[o.pixel[k]] = static_cast<std::int32_t>(k);
    own_background(g, M, outside, o, point_at, reach, best, sw.owner);
    const auto A = crowding(g, M, d_out, o, point_at, best, sw.owner, a, windows);
    std::vector<std::int32_t> cover((width + 1) * height, 0);  // rows of width + 1

    for (std::size_t k = 0; k < n; ++k) {
        const double ratio = (sw.T1[k] + (sw.T2[k] - sw.T1[k]) * a.smooth) / median;
        const double grow = clamp(std::pow(ratio, a.elastic), 0.45, 1.8);
        const double rho = grow * (A[k] * a.pressure + a.r);
        // Each row of the disc is marked where it begins and past where it ends; the rows are
        // summed up below.
        g.disc_rows(o.points[k].x, o.points[k].y, rho, [&](std::size_t first, std::size_t count) {
            const std::size_t y = first / width;
            ++cover[first + y];
            --cover[first + y + count];
        });
    }
    for (std::size_t y = 0; y < height; ++y) {
        const std::int32_t* c = &cover[y * (width + 1)];
        const std::uint8_t* m = &M[y * width];
        std::uint8_t* grown = &sw.G[y * width];
        std::int32_t discs = 0;
        for (std::size_t x = 0; x < width; ++x) {
            discs += c[x];
            grown[x] = discs > 0 && !m[x] ? 1 : 0;
        }
    }
    return sw;
}

// Softness: a blur that rounds the swollen shape, accepted only in the outside region.
void soften(const Grid& g, const Mask& M, Mask& G, double soft) {
    const std::size_t total = M.size();
    Mask U(total);
    std::vector<double> F(total);
    for (std::size_t i = 0; i < total; ++i) {
        U[i] = (M[i] || G[i]) ? 1 : 0;
        F[i] = U[i];
    }
    F = box_blur(g, std::move(F), static_cast<std::size_t>(std::round(soft)));
    const Labels background = label_background(g.w, g.h, U);
    const std::uint32_t outside_label = background.labels[0];
    for (std::size_t i = 0; i < total; ++i) {
        if (M[i]) {
            G[i] = 0;
        } else if (F[i] > 0.5) {
            if (!G[i]) G[i] = (outside_label != 0 && background.labels[i] == outside_label) ? 1 : 0;
        } else {
            G[i] = 0;
        }
    }
}

// Clears, in up to four rounds, the short spurs that run from a free end into a junction; returns
// the graph of what stays of the skeleton S.
SkeletonGraph prune_spurs(const Grid& g, Mask& S, const std::vector<double>& d_in) {
    SkeletonGraph graph = skeleton_graph(g.w, g.h, S);
    for (int round = 0; round < 4; ++round) {
        bool cleared = false;
        for (const auto& branch : graph.branches) {
            if (!branch.second) continue;
            const std::uint8_t d1 = graph.degree[branch.first], d2 = graph.degree[*branch.second];
            std::uint32_t junction;
            if (d1 == 1 && d2 >= 3) junction = *branch.second;
            else if (d2 == 1 && d1 >= 3) junction = branch.first;
            else continue;
            if (!(static_cast<double>(branch.pixels.size()) < 1.5 * d_in[junction])) continue;
            for (std::uint32_t p : branch.pixels) S[p] = 0;
            cleared = true;
        }
        if (!cleared) break;
        graph = skeleton_graph(g.w, g.h, S);
    }
    return graph;
}

// A free end of the skeleton with its outward direction and how far the shape reaches past it.
struct End {
    std::uint32_t pixel;
    double dx, dy;
    double extent = 0.0;
};

// The free ends of the branches long enough to have a direction, keyed by their pixel.
void stroke_ends(const Grid& g, const SkeletonGraph& graph, const std::vector<double>& d_in, std::vector<End>& ends,
                 std::map<std::uint32_t, std::size_t>& end_at) {
    const std::size_t width = g.w;
    for (const auto& branch : graph.branches) {
        const std::size_t len = branch.pixels.size();
        if (len < 8) continue;
        for (int side = 0; side < 2; ++side) {
            const std::uint32_t end = side == 0 ? branch.pixels.front() : branch.pixels.back();
            if (graph.degree[end] != 1 || end_at.count(end)) continue;
            double j = std::floor(d_in[end]);
            if (j < 7) j = 6;
            const auto steps = static_cast<std::size_t>(std::min(j, static_cast<double>(len - 1)));
            const std::uint32_t inner = side == 0 ? branch.pixels[steps] : branch.pixels[len - 1 - steps];
            double dx = static_cast<double>(end % width) - static_cast<double>(inner % width);
            double dy = static_cast<double>(end / width) - static_cast<double>(inner / width);
            const double l = std::max(std::sqrt(dx * dx + dy * dy), 1e-6);
            end_at[end] = ends.size();
            ends.push_back({end, dx / l, dy / l});
        }
    }
}

// Round ends: the swelling past a stroke end is cut to a round cap around the end.
void round_ends(const Grid& g, const Mask& M, Mask& G, const std::vector<double>& d_in, double round_amount) {
    const std::size_t total = M.size(), width = g.w;
    Mask S = M;
    thin(g, S);
    const SkeletonGraph graph = prune_spurs(g, S, d_in);
    const DistanceField to_skeleton = distance_transform(g.w, g.h, S);
    std::vector<End> ends;
    std::map<std::uint32_t, std::size_t> end_at;
    stroke_ends(g, graph, d_in, ends, end_at);
    if (ends.empty()) return;
    auto projection = [&](const End& e, std::size_t p) {
        return (static_cast<double>(p % width) - static_cast<double>(e.pixel % width)) * e.dx +
               (static_cast<double>(p / width) - static_cast<double>(e.pixel / width)) * e.dy;
    };
    auto end_of = [&](std::size_t p) -> End* {
        if (!std::isfinite(to_skeleton.distance[p])) return nullptr;
        const auto it = end_at.find(to_skeleton.nearest[p]);
        return it == end_at.end() ? nullptr : &ends[it->second];
    };
    for (std::size_t p = 0; p < total; ++p) {
        if (!M[p] && !G[p]) continue;
        if (End* e = end_of(p)) e->extent = std::max(e->extent, projection(*e, p));
    }
    const double factor = 1 + 0.414 * (1 - round_amount);
    for (std::size_t p = 0; p < total; ++p) {
        if (!G[p]) continue;
        const End* e = end_of(p);
        if (!e) continue;
        if (projection(*e, p) > 0 && pixel_distance(g, p, e->pixel) > e->extent * factor) G[p] = 0;
    }
}

// A crease pixel: the mean distance of the two swellings that meet there, and the thinner thickness.
struct Crease {
    double mean;
    std::size_t pixel;
    double thickness;
};

// Creases where two swellings meet: marks them in C and returns them.
std::vector<Crease> find_creases(const Grid& g, const Mask& M, const Mask& G, const Outline& o, const Swelling& sw,
                                 const Amounts& a, Mask& C) {
    const std::size_t total = M.size(), width = g.w;
    const double r = a.r, fusion = a.fusion, flare = a.flare;
    std::vector<Crease> creases;
    // The distance to the free pixels, neither drawing nor swelling.
    DistanceField d_free;
    {
        Mask taken(total);
        for (std::size_t i = 0; i < total; ++i) taken[i] = (M[i] || G[i]) ? 1 : 0;
        distances_to_unset(g, taken, d_free.distance);
    }
    const double flare_reach = std::max(flare + r / 2, 1.0);
    const double span = std::max(r - fusion, 1.0);
    const auto& owner = sw.owner;
    const auto& points = o.points;
    const auto& point_pixel = o.pixel;
    for (std::size_t p = 0; p < total; ++p) {
        if (!g.interior(p) || M[p] || !G[p] || owner[p] < 0) continue;
        const auto k = static_cast<std::size_t>(owner[p]);
        const double da = std::max(pixel_distance(g, p, point_pixel[k]), 1e-6);
        const double ux = (static_cast<double>(p % width) - points[k].x) / da;
        const double uy = (static_cast<double>(p / width) - points[k].y) / da;
        for (std::size_t q : {p + 1, p + width}) {
            if (M[q] || !G[q] || owner[q] < 0) continue;
            const auto k2 = static_cast<std::size_t>(owner[q]);
            const double b = std::max(pixel_distance(g, q, point_pixel[k2]), 1e-6);
            const double vx = (static_cast<double>(q % width) - points[k2].x) / b;
            const double vy = (static_cast<double>(q / width) - points[k2].y) / b;
            if (!(ux * vx + uy * vy < 0.5)) continue;
            const double mean = (da + b) / 2;
            if (fusion > mean) continue;
            if (pixel_distance(g, point_pixel[k], point_pixel[k2]) < std::max(0.45 * (da + b), 2.5)) continue;
            const double t = clamp((mean - fusion) / span, 0.0, 1.0);
            const double f = std::max(1 - d_free.distance[p] / flare_reach, 0.0);
            const double rho = (a.tip + t * (a.mouth - a.tip)) / 2 + flare * f * f;
            if (!(rho >= 0.6)) continue;
            creases.push_back({mean, p, std::min(sw.T1[k], sw.T1[k2])});
            g.disc_rows(static_cast<std::int64_t>(p % width), static_cast<std::int64_t>(p / width), rho,
                        [&](std::size_t first, std::size_t count) { std::fill_n(C.begin() + static_cast<std::ptrdiff_t>(first), count, 1); });
        }
    }
    return creases;
}

// Cuts one tapering entry from the crease tip (tx, ty) along (wx, wy) into the drawing, marking it
// in C and C1; it stops where the ink grows thinner again.
void cut_entry(const Grid& g, const std::vector<double>& d_in, double tx, double ty, double wx, double wy, double L,
               double r_start, Mask& C, Mask& C1) {
    const auto width = static_cast<double>(g.w), height = static_cast<double>(g.h);
    double deepest = -std::numeric_limits<double>::infinity();
    for (double s = -3; s <= L; s += 0.5) {
        const double cx = tx + s * wx, cy = ty + s * wy;
        if (!(cx >= 1 && cx < width - 1 && cy >= 1 && cy < height - 1)) break;
        if (s > 0) {
            const double read =
                d_in[g.index(static_cast<std::int64_t>(std::round(cx)), static_cast<std::int64_t>(std::round(cy)))];
            if (read < deepest - 1) break;
            deepest = std::max(deepest, read);
        }
        const double radius = std::max(s, 0.0) / L * (0.8 - r_start) + r_start;
        const auto rx = static_cast<std::int64_t>(std::round(cx)), ry = static_cast<std::int64_t>(std::round(cy));
        const auto reach = static_cast<std::int64_t>(std::ceil(radius)) + 1;
        for (std::int64_t dy = -reach; dy <= reach; ++dy)
            for (std::int64_t dx = -reach; dx <= reach; ++dx) {
                if (!g.inside(rx + dx, ry + dy)) continue;
                const double ex = static_cast<double>(rx + dx) - cx, ey = static_cast<double>(ry + dy) - cy;
                if (ex * ex + ey * ey > radius * radius) continue;
                const std::size_t q = g.index(rx + dx, ry + dy);
                C1[q] = 1;
                C[q] = 1;
            }
    }
}

// Crease entries: small cuts into the drawing at the tips of the creases, pointing away from the
// creases around each tip.
void crease_entries(const Grid& g, const std::vector<double>& d_in, const std::vector<Crease>& creases,
                    const Amounts& a, Mask& C, Mask& C1) {
    const std::size_t width = g.w;
    std::vector<Crease> sorted = creases;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Crease& x, const Crease& y) { return x.mean < y.mean; });
    std::vector<std::size_t> used;
    for (const auto& rec : sorted) {
        if (rec.mean > 4) break;
        bool near_used = false;
        for (std::size_t u : used)
            if (pixel_distance(g, u, rec.pixel) < 12.5) near_used = true;
        if (near_used) continue;
        used.push_back(rec.pixel);
        double sx = 0, sy = 0;
        std::size_t count = 0;
        for (const auto& other : creases) {
            const double d = pixel_distance(g, other.pixel, rec.pixel);
            if (d > 4 && d < 15) {
                sx += static_cast<double>(other.pixel % width);
                sy += static_cast<double>(other.pixel / width);
                ++count;
            }
        }
        if (count < 3) continue;
        const double tx = static_cast<double>(rec.pixel % width), ty = static_cast<double>(rec.pixel / width);
        double wx = tx - sx / static_cast<double>(count), wy = ty - sy / static_cast<double>(count);
        const double wl = std::max(std::sqrt(wx * wx + wy * wy), 1e-6);
        wx /= wl;
        wy /= wl;
        const double L = 3 + rec.thickness * a.entry * 1.4;
        const double r_start = std::max(2.5, a.tip) / 2;
        cut_entry(g, d_in, tx, ty, wx, wy, L, r_start, C, C1);
    }
}

// Tension: an opening that removes swellings thinner than tau, leaving the uncut drawing alone.
void apply_tension(const Grid& g, const Mask& M, const Mask& C1, Mask& O, double tau) {
    const std::size_t total = M.size();
    std::vector<double> d;
    distances_to_unset(g, O, d);
    Mask K(total, 0);
    bool any = false;
    for (std::size_t i = 0; i < total; ++i)
        if (O[i] && d[i] > tau) {
            K[i] = 1;
            any = true;
        }
    if (!any) return;
    // To the core K, which lies inside O: only the pixels of O are read, and the nearest core
    // pixel of each lies within O's window.
    const Window b = window_of(g, 0, [&](std::size_t i) { return O[i] != 0; });
    detail::distances_in(g.w, g.h, K, false, b.x0, b.y0, b.x1, b.y1, std::numeric_limits<double>::infinity(), d);
    for (std::size_t i = 0; i < total; ++i) {
        if (M[i] && !C1[i]) continue;
        O[i] = (O[i] && d[i] <= tau) ? 1 : 0;
    }
}

// No new holes: each hole of the drawing, and its outside, keeps its largest piece; the others fill.
void keep_holes(const Grid& g, const Mask& M, Mask& O) {
    const std::size_t total = M.size();
    const Labels m_labels = label_background(g.w, g.h, M);
    const Labels o_labels = label_background(g.w, g.h, O);
    std::vector<std::size_t> size(o_labels.count + 1, 0);
    std::vector<std::uint32_t> noted(o_labels.count + 1, 0);
    for (std::size_t i = 0; i < total; ++i) {
        const std::uint32_t l = o_labels.labels[i];
        if (!l) continue;
        ++size[l];
        if (!noted[l] && m_labels.labels[i]) noted[l] = m_labels.labels[i];
    }
    std::vector<std::uint32_t> kept(m_labels.count + 1, 0);
    for (std::uint32_t l = 1; l <= o_labels.count; ++l) {
        const std::uint32_t ml = noted[l];
        if (!ml) continue;
        if (!kept[ml] || size[l] > size[kept[ml]]) kept[ml] = l;
    }
    for (std::size_t i = 0; i < total; ++i) {
        const std::uint32_t l = o_labels.labels[i];
        if (!l) continue;
        if (!noted[l] || kept[noted[l]] != l) O[i] = 1;
    }
}

}  // namespace

std::vector<std::uint8_t> inflate_mask(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& mask,
                                       const InflateModel& model) {
    const Grid g{width, height};
    const std::size_t total = width * height;
    if (total == 0 || mask.size() < total) return Mask(mask.begin(), mask.begin() + static_cast<std::ptrdiff_t>(std::min(mask.size(), total)));
    Mask M(total);
    for (std::size_t i = 0; i < total; ++i) M[i] = mask[i] ? 1 : 0;
    const Amounts a = amounts_of(model);

    std::vector<double> d_in;
    distances_to_unset(g, M, d_in);
    const DistanceField outside = distance_transform(width, height, M);

    const Outline outline = outline_of(g, M, ridge_thickness(g, M, d_in));
    Swelling sw = swell(g, M, outside, outline, a);
    if (a.soft >= 1) soften(g, M, sw.G, a.soft);
    if (a.round_amount > 0) round_ends(g, M, sw.G, d_in, a.round_amount);

    Mask C(total, 0), C1(total, 0);
    std::vector<Crease> creases;
    if (!outline.points.empty()) creases = find_creases(g, M, sw.G, outline, sw, a, C);
    if (a.entry > 0 && !creases.empty()) crease_entries(g, d_in, creases, a, C, C1);

    // The drawing less its entries, with the swelling less its creases.
    Mask O(total);
    for (std::size_t i = 0; i < total; ++i) O[i] = ((M[i] && !C1[i]) || (sw.G[i] && !C[i])) ? 1 : 0;
    if (a.tau > 0) apply_tension(g, M, C1, O, a.tau);
    keep_holes(g, M, O);
    return O;
}

}  // namespace quillery::inflate
