// Smooth and star nodes.
#include <algorithm>
#include <cmath>

#include "core/edit/internal.h"
#include "core/model/layer.h"

namespace quillery::edit {

using namespace detail;
using model::NodeKind;

namespace {
bool is_off(const model::Contour& c, std::optional<std::size_t> i) {
    return i && c.nodes[*i].kind == NodeKind::Off;
}
// Both neighbours and the two nodes beyond them are handles: the node joins two cubics.
bool star_shape(const model::Contour& c, std::size_t i) {
    const auto p = prev_index(c, i), n = next_index(c, i);
    if (!is_off(c, p) || !is_off(c, n)) return false;
    return is_off(c, prev_index(c, *p)) && is_off(c, next_index(c, *n));
}
}  // namespace

void toggle_smooth(model::Layer& layer, const NodeSelection& sel) {
    for (const auto& r : sel) {
        if (!in_range(layer, r)) continue;
        auto& n = layer.contours[r.first].nodes[r.second];
        if (model::is_on_curve(n.kind)) n.smooth = !n.smooth;
    }
    for (const auto& r : sel) {
        if (!in_range(layer, r)) continue;
        auto& c = layer.contours[r.first];
        const auto& n = c.nodes[r.second];
        if (!model::is_on_curve(n.kind) || !n.smooth) continue;
        const auto p = prev_index(c, r.second), nx = next_index(c, r.second);
        if (!is_off(c, p) || !is_off(c, nx)) continue;
        const Point v = n.pos(), A = c.nodes[*p].pos(), B = c.nodes[*nx].pos();
        const double d = len(A - B);
        if (!(d > 1e-6)) continue;
        const Point u = (A - B) * (1.0 / d);
        const Point na = v + u * len(A - v), nb = v - u * len(B - v);
        c.nodes[*p].x = na.x, c.nodes[*p].y = na.y;
        c.nodes[*nx].x = nb.x, c.nodes[*nx].y = nb.y;
    }
}

std::size_t solve_star_nodes(model::Contour& c) {
    std::size_t count = 0;
    const std::size_t nn = c.nodes.size();
    for (std::size_t i = 0; i < nn; ++i) {
        const auto& node = c.nodes[i];
        if (!node.star || !model::is_on_curve(node.kind)) continue;
        if (!c.closed && (i < 2 || i + 2 >= nn)) continue;
        if (!star_shape(c, i)) continue;
        const std::size_t ip = *prev_index(c, i), in = *next_index(c, i);
        const std::size_t ic1 = *prev_index(c, ip), ic2 = *next_index(c, in);
        const Point N = node.pos(), Hin = c.nodes[ip].pos(), Hout = c.nodes[in].pos();
        const Point C1 = c.nodes[ic1].pos(), C2 = c.nodes[ic2].pos();
        Point d = Hout - Hin;
        const double dl = len(d);
        if (!(dl >= 1e-6)) continue;
        d = d * (1.0 / dl);
        const double h1 = d.x * (N.y - C1.y) - d.y * (N.x - C1.x);
        const double h2 = d.x * (C2.y - N.y) - d.y * (C2.x - N.x);
        if (!(std::fabs(h1) >= 1e-6) || !(std::fabs(h2) >= 1e-6)) continue;
        if ((h1 > 0) == (h2 > 0)) continue;
        const double A = len(N - Hin) + len(Hout - N);
        const double r = clamp(std::sqrt(std::fabs(h2) / std::fabs(h1)), 0.2, 5.0);
        const Point nin = N - d * (A / (r + 1)), nout = N + d * (r * A / (r + 1));
        if (len(nin - Hin) < 1e-4 && len(nout - Hout) < 1e-4) continue;
        c.nodes[ip].x = nin.x, c.nodes[ip].y = nin.y;
        c.nodes[in].x = nout.x, c.nodes[in].y = nout.y;
        ++count;
    }
    return count;
}

std::size_t toggle_star(model::Layer& layer, const NodeSelection& sel) {
    std::size_t count = 0;
    for (const auto& r : sel) {
        if (!in_range(layer, r)) continue;
        auto& c = layer.contours[r.first];
        if (!model::is_on_curve(c.nodes[r.second].kind)) continue;
        if (c.nodes[r.second].star) {
            c.nodes[r.second].star = false;
            ++count;
        } else if (star_shape(c, r.second)) {
            if (!c.nodes[r.second].smooth) toggle_smooth(layer, NodeSelection{r});
            c.nodes[r.second].star = true;
            solve_star_nodes(c);
            ++count;
        }
    }
    return count;
}

std::size_t smooth_nodes(model::Layer& layer, const NodeSelection& sel) {
    std::size_t total = 0;
    for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
        auto& c = layer.contours[ci];
        auto knots = to_knots(c);
        const std::size_t n = knots.size();
        if (n < 2) continue;
        const auto mask = knot_mask(c, ci, sel);
        std::size_t count = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (!mask[k]) continue;
            if (!c.closed && (k == 0 || k + 1 == n)) continue;
            Knot& K = knots[k];
            Knot& Pk = knots[(k + n - 1) % n];
            Knot& Nk = knots[(k + 1) % n];
            const Point m = K.pos(), P = Pk.pos(), Nx = Nk.pos();
            const bool hin = K.handle_in && len(*K.handle_in - m) > 1e-6;
            const bool hout = K.handle_out && len(*K.handle_out - m) > 1e-6;
            auto unit = [](Point v) { return v * (1.0 / len(v)); };
            Point dir;
            if (hin && hout) dir = unit(*K.handle_out - m) - unit(*K.handle_in - m);
            else if (hout) dir = *K.handle_out - m;
            else if (hin) dir = m - *K.handle_in;
            else dir = Nx - P;
            const double dl = len(dir);
            if (!std::isfinite(dl) || dl < 1e-6) continue;
            const Point d = dir * (1.0 / dl);
            const double lin = hin ? len(*K.handle_in - m) : len(m - P) / 3;
            const double lout = hout ? len(*K.handle_out - m) : len(Nx - m) / 3;
            K.handle_in = m - d * lin;
            K.handle_out = m + d * lout;
            K.smooth = true;
            const std::size_t pk = (k + n - 1) % n, nk = (k + 1) % n;
            if (!hin && !Pk.handle_out && !mask[pk]) Pk.handle_out = P + (m - P) * (1.0 / 3.0);
            if (!hout && !Nk.handle_in && !mask[nk]) Nk.handle_in = Nx + (m - Nx) * (1.0 / 3.0);
            ++count;
        }
        if (count == 0) continue;
        rebuild(c, knots);
        round_nodes(c);
        c.detect_smooth();
        const auto idx = knot_nodes(c);
        for (std::size_t k = 0; k < n; ++k)
            if (mask[k] && knots[k].smooth) c.nodes[idx[k]].smooth = true;
        total += count;
    }
    return total;
}

}  // namespace quillery::edit
