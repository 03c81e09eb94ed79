// Greedy nudging of a skeleton: each on-curve node tries a wider and a narrower width, a step
// to either side and, at free ends, a step along the stroke; a trial stays when the raster
// overlap of the inked layer with the drawing grows. Per-pixel coverage counters make a trial
// cost one stroke mask instead of re-inking the layer.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/skeletonize/internal.h"

namespace quillery::skeletonize {

namespace {

struct Grid {
    std::size_t columns = 1;
    std::vector<double> ys;
    double x0 = 0.0;
    double res = 0.5;
};

struct Scorer {
    const std::vector<std::uint8_t>& target;
    std::vector<std::uint16_t> coverage;

    double score() const {
        std::size_t both = 0, either = 0;
        for (std::size_t i = 0; i < target.size(); ++i) {
            const bool t = target[i] != 0, c = coverage[i] != 0;
            both += t && c;
            either += t || c;
        }
        return either == 0 ? 1.0 : static_cast<double>(both) / static_cast<double>(either);
    }
    void add(const std::vector<std::uint8_t>& m) {
        for (std::size_t i = 0; i < m.size(); ++i) coverage[i] = static_cast<std::uint16_t>(coverage[i] + m[i]);
    }
    void remove(const std::vector<std::uint8_t>& m) {
        for (std::size_t i = 0; i < m.size(); ++i) coverage[i] = static_cast<std::uint16_t>(coverage[i] - m[i]);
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
    Scorer sc{tmask, std::vector<std::uint16_t>(tmask.size(), 0)};
    auto mask_of = [&](const model::Contour& c) { return stroke_mask(brush, c, g.columns, g.ys, g.x0, g.res); };
    std::vector<std::vector<std::uint8_t>> masks;
    for (const auto& c : layer.contours) {
        masks.push_back(mask_of(c));
        sc.add(masks.back());
    }
    double score = sc.score();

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
                    // The trial stays when the overlap grows, else the coverage is put back.
                    auto m2 = mask_of(copy);
                    sc.remove(masks[ci]);
                    sc.add(m2);
                    const double s2 = sc.score();
                    if (s2 > score + 1e-7) {
                        layer.contours[ci] = std::move(copy);
                        masks[ci] = std::move(m2);
                        score = s2;
                        improved = true;
                    } else {
                        sc.remove(m2);
                        sc.add(masks[ci]);
                    }
                }
            }
        }
        if (!improved) break;
    }
}

}  // namespace quillery::skeletonize
