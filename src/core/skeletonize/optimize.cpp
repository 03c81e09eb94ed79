// Greedy nudging of a skeleton: each on-curve node tries a wider and a narrower width, a step
// to either side and, at free ends, a step along the stroke; a trial stays when the raster
// overlap of the inked layer with the drawing grows. Per-pixel coverage counters make a trial
// cost one stroke's runs and the pixels where they change instead of re-inking the layer.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/model/layer.h"
#include "core/skeletonize/internal.h"

namespace quillery::skeletonize {

namespace {

struct Grid {
    std::size_t columns = 1;
    std::vector<double> ys;
    double x0 = 0.0;
    double res = 0.5;
};

// Calls f(row, x0, x1, +1) for each stretch of a row inked by `now` only and f(…, −1) for each
// inked by `was` only.
template <class F>
void each_difference(const brush::Runs& was, const brush::Runs& now, F&& f) {
    const std::size_t rows = was.rows.size() - 1;
    for (std::size_t r = 0; r < rows; ++r) {
        std::uint32_t i = was.rows[r], j = now.rows[r];
        const std::uint32_t ie = was.rows[r + 1], je = now.rows[r + 1];
        // The ends toggle each side in and out: walked in order, both sides at once.
        bool in_was = false, in_now = false;
        std::uint32_t prev = 0;
        while (i < ie || j < je) {
            const std::uint32_t x = j >= je || (i < ie && was.ends[i] <= now.ends[j]) ? was.ends[i] : now.ends[j];
            if (in_was != in_now && x > prev) f(r, prev, x, in_now ? 1 : -1);
            while (i < ie && was.ends[i] == x) {
                in_was = !in_was;
                ++i;
            }
            while (j < je && now.ends[j] == x) {
                in_now = !in_now;
                ++j;
            }
            prev = x;
        }
    }
}

// The overlap of the target with the pixels any stroke covers, kept as two counts that follow
// the coverage as strokes come and go, so that a trial costs the pixels where the two masks it
// swaps differ instead of the whole grid.
struct Scorer {
    const std::vector<std::uint8_t>& target;
    std::size_t columns;
    std::vector<std::uint16_t> coverage;
    std::size_t both = 0;    // target pixels covered
    std::size_t either = 0;  // target or covered pixels

    Scorer(const std::vector<std::uint8_t>& t, std::size_t cols) : target(t), columns(cols), coverage(t.size(), 0) {
        for (std::uint8_t v : t) either += v != 0;
    }
    static double ratio(std::size_t both, std::size_t either) {
        return either == 0 ? 1.0 : static_cast<double>(both) / static_cast<double>(either);
    }
    double score() const { return ratio(both, either); }
    void add(const brush::Runs& m) {
        for (std::size_t r = 0; r + 1 < m.rows.size(); ++r)
            for (std::uint32_t k = m.rows[r]; k < m.rows[r + 1]; k += 2)
                for (std::size_t i = r * columns + m.ends[k]; i < r * columns + m.ends[k + 1]; ++i)
                    if (coverage[i]++ == 0) count(i, +1);
    }
    // The score with `now` in place of `was`, the coverage unchanged.
    double score_swapped(const brush::Runs& was, const brush::Runs& now) const {
        std::ptrdiff_t d_both = 0, d_either = 0;
        each_difference(was, now, [&](std::size_t r, std::uint32_t x0, std::uint32_t x1, int sign) {
            // A pixel gained turns covered from 0; a pixel lost turns uncovered from 1.
            const std::uint16_t turning = sign > 0 ? 0 : 1;
            for (std::size_t i = r * columns + x0; i < r * columns + x1; ++i) {
                if (coverage[i] != turning) continue;
                if (target[i] != 0) d_both += sign;
                else d_either += sign;
            }
        });
        return ratio(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(both) + d_both),
                     static_cast<std::size_t>(static_cast<std::ptrdiff_t>(either) + d_either));
    }
    void swap(const brush::Runs& was, const brush::Runs& now) {
        each_difference(was, now, [&](std::size_t r, std::uint32_t x0, std::uint32_t x1, int sign) {
            for (std::size_t i = r * columns + x0; i < r * columns + x1; ++i) {
                if (sign > 0 ? coverage[i]++ == 0 : --coverage[i] == 0) count(i, sign);
            }
        });
    }

private:
    // A pixel's coverage turns from none to some (+1) or back (−1).
    void count(std::size_t i, int sign) {
        if (target[i] != 0) both = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(both) + sign);
        else either = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(either) + sign);
    }
};

// The raster of the optimisation: the box of the target and the inked layer grown by the brush,
// at `resolution` pixels per unit; none when empty or over MAX_OPTIMIZE_PIXELS.
std::optional<Grid> optimize_grid(const model::Layer& layer, const BezPath& target, const Brush& brush,
                                  double resolution) {
    geom::Rect box = geom::bbox(target).union_with(geom::bbox(layer.outline()));
    if (box.is_empty()) return std::nullopt;
    const double grow = brush.max + 4.0;
    box.x0 -= grow;
    box.y0 -= grow;
    box.x1 += grow;
    box.y1 += grow;
    const double cols_d = std::max(1.0, std::ceil(resolution * box.width()));
    const double rows_d = std::max(1.0, std::ceil(resolution * box.height()));
    // Refused before anything is allocated, in floating point so that no product overflows.
    if (!std::isfinite(cols_d) || !std::isfinite(rows_d) || cols_d * rows_d > double(MAX_OPTIMIZE_PIXELS))
        return std::nullopt;
    Grid g;
    g.columns = static_cast<std::size_t>(cols_d);
    g.ys.resize(static_cast<std::size_t>(rows_d));
    for (std::size_t i = 0; i < g.ys.size(); ++i) g.ys[i] = box.y0 + (static_cast<double>(i) + 0.5) / resolution;
    g.x0 = box.x0;
    g.res = resolution;
    return g;
}

// One change tried on a node: its width by dw, or its place by offset.
struct Trial {
    bool width;
    double dw;
    Point offset;
};

// The trials of the k-th on-curve node (on: the on-curve indices): a wider and a narrower width,
// a step to either side, and at a free end a step along the stroke either way.
std::vector<Trial> trials_at(const model::Contour& contour, const std::vector<std::size_t>& on, std::size_t k,
                             double delta) {
    const bool closed = contour.closed;
    const std::size_t pi = closed ? on[(k + on.size() - 1) % on.size()] : on[k == 0 ? 0 : k - 1];
    const std::size_t ni = closed ? on[(k + 1) % on.size()] : on[std::min(k + 1, on.size() - 1)];
    Point t = contour.nodes[ni].pos() - contour.nodes[pi].pos();
    const double tl = geom::length(t);
    t = tl < 1e-9 ? Point{1, 0} : t * (1.0 / tl);
    const Point nu{-t.y, t.x};
    std::vector<Trial> trials = {{true, delta, {}}, {true, -delta, {}}, {false, 0, nu}, {false, 0, -nu}};
    if (!closed && (k == 0 || k + 1 == on.size())) {
        trials.push_back({false, 0, t * 2.0});
        trials.push_back({false, 0, t * -2.0});
    }
    return trials;
}

// Applies the trial to node idx of the copy, a step moving its handles with it; false when the
// width would not change.
bool apply_trial(model::Contour& copy, std::size_t idx, const Trial& trial) {
    if (trial.width) {
        const double w = copy.nodes[idx].w && std::isfinite(*copy.nodes[idx].w) ? *copy.nodes[idx].w : 1.0;
        const double w2 = detail::round_to(detail::clamp(w + trial.dw, 0.0, 1.0), 100.0);
        if (std::fabs(w2 - w) < 1e-9) return false;
        copy.nodes[idx].w = w2;
        return true;
    }
    const bool closed = copy.closed;
    const std::size_t nn = copy.nodes.size();
    auto shift = [&](model::Node& nd) {
        nd.x = detail::round_half(nd.x + trial.offset.x);
        nd.y = detail::round_half(nd.y + trial.offset.y);
    };
    std::optional<std::size_t> before, after;
    if (idx > 0) before = idx - 1;
    else if (closed) before = nn - 1;
    if (idx + 1 < nn) after = idx + 1;
    else if (closed) after = 0;
    shift(copy.nodes[idx]);
    if (before && *before != idx && copy.nodes[*before].kind == model::NodeKind::Off) shift(copy.nodes[*before]);
    if (after && *after != idx && *after != before && copy.nodes[*after].kind == model::NodeKind::Off)
        shift(copy.nodes[*after]);
    return true;
}

}  // namespace

void optimize_layer(model::Layer& layer, const BezPath& target, unsigned rounds, double resolution) {
    if (!layer.ink || layer.contours.empty() || rounds == 0 || !(resolution > 0)) return;
    const Brush brush = *layer.ink;
    const std::optional<Grid> grid = optimize_grid(layer, target, brush, resolution);
    if (!grid) return;
    const Grid& g = *grid;

    const auto tmask = scanline_mask(target, g.columns, g.ys, g.x0, g.res);
    Scorer sc(tmask, g.columns);
    auto mask_of = [&](const model::Contour& c) {
        return brush::scanline_runs(detail::contours_outline({c}, brush), g.columns, g.ys, g.x0, g.res);
    };
    std::vector<brush::Runs> masks;
    for (const auto& c : layer.contours) {
        masks.push_back(mask_of(c));
        sc.add(masks.back());
    }
    double score = sc.score();

    // The contour each accepted trial replaced, with its mask: the opposite trial that follows
    // (wider after narrower, one side after the other) often brings it back, and is then not
    // inked again.
    struct Replaced {
        model::Contour contour;
        brush::Runs mask;
    };
    std::vector<std::optional<Replaced>> replaced(layer.contours.size());
    for (unsigned r = 0; r < rounds; ++r) {
        const double delta = 0.04 / std::pow(2.0, r);
        bool improved = false;
        for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
            std::vector<std::size_t> on;
            for (std::size_t i = 0; i < layer.contours[ci].nodes.size(); ++i)
                if (layer.contours[ci].nodes[i].kind != model::NodeKind::Off) on.push_back(i);
            if (on.size() < 2) continue;
            for (std::size_t k = 0; k < on.size(); ++k) {
                for (const Trial& trial : trials_at(layer.contours[ci], on, k, delta)) {
                    model::Contour copy = layer.contours[ci];
                    if (!apply_trial(copy, on[k], trial)) continue;
                    // The trial stays when the overlap grows.
                    const bool again = replaced[ci] && replaced[ci]->contour == copy;
                    brush::Runs m2 = again ? replaced[ci]->mask : mask_of(copy);
                    const double s2 = sc.score_swapped(masks[ci], m2);
                    if (s2 > score + 1e-7) {
                        sc.swap(masks[ci], m2);
                        replaced[ci] = Replaced{std::move(layer.contours[ci]), std::move(masks[ci])};
                        layer.contours[ci] = std::move(copy);
                        masks[ci] = std::move(m2);
                        score = s2;
                        improved = true;
                    }
                }
            }
        }
        if (!improved) break;
    }
}

}  // namespace quillery::skeletonize
