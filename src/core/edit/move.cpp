// Moving, nudging, aligning and distributing selected nodes.
#include <algorithm>
#include <cmath>

#include "core/edit/internal.h"
#include "core/model/layer.h"

namespace quillery::edit {

using namespace detail;
using model::NodeKind;

void move_nodes(model::Layer& layer, const NodeSelection& sel, double dx, double dy) {
    auto& cs = layer.contours;
    NodeSelection moving = sel;
    for (const auto& r : sel) {
        if (!in_range(layer, r)) continue;
        const auto& c = cs[r.first];
        if (!model::is_on_curve(c.nodes[r.second].kind)) continue;
        for (auto nb : {prev_index(c, r.second), next_index(c, r.second)})
            if (nb && c.nodes[*nb].kind == NodeKind::Off) moving.insert({r.first, *nb});
    }
    for (const auto& r : moving) {
        if (!in_range(layer, r)) continue;
        auto& n = cs[r.first].nodes[r.second];
        n.x += dx;
        n.y += dy;
    }
    // A handle dragged alone: the smooth anchor keeps its tangent.
    for (const auto& r : sel) {
        if (!in_range(layer, r)) continue;
        auto& c = cs[r.first];
        if (c.nodes[r.second].kind != NodeKind::Off) continue;
        const auto pv = prev_index(c, r.second), nx = next_index(c, r.second);
        std::optional<std::size_t> anchor, opposite;
        if (pv && model::is_on_curve(c.nodes[*pv].kind)) {
            anchor = pv;  // H is the anchor's next neighbour
            opposite = prev_index(c, *pv);
        } else if (nx && model::is_on_curve(c.nodes[*nx].kind)) {
            anchor = nx;
            opposite = next_index(c, *nx);
        }
        if (!anchor) continue;
        if (!c.nodes[*anchor].smooth || moving.contains({r.first, *anchor})) continue;
        if (!opposite || moving.contains({r.first, *opposite})) continue;
        const Point A = c.nodes[*anchor].pos();
        const Point H = c.nodes[r.second].pos();
        auto& o = c.nodes[*opposite];
        if (o.kind == NodeKind::Off) {
            const double l = len(A - H);
            if (l > 1e-6) {
                const Point q = A + (A - H) * (len(o.pos() - A) / l);
                o.x = q.x;
                o.y = q.y;
            }
        } else {
            const Point O = o.pos();
            const double l = len(A - O);
            if (l > 1e-6) {
                const Point u = (A - O) * (1.0 / l);
                const Point q = A + u * std::max(geom::dot(H - A, u), 0.0);
                c.nodes[r.second].x = q.x;
                c.nodes[r.second].y = q.y;
            }
        }
    }
    // A smooth neighbour across a straight segment turns its far handle to stay tangent.
    for (const auto& r : sel) {
        if (!in_range(layer, r)) continue;
        auto& c = cs[r.first];
        if (!model::is_on_curve(c.nodes[r.second].kind)) continue;
        const auto pv = prev_index(c, r.second), nx = next_index(c, r.second);
        if (!pv || !nx) continue;
        const Point N = c.nodes[r.second].pos();
        for (int side = 0; side < 2; ++side) {
            const std::size_t p = side == 0 ? *pv : *nx;
            const auto& P = c.nodes[p];
            if (!model::is_on_curve(P.kind) || !P.smooth || moving.contains({r.first, p})) continue;
            const auto f = side == 0 ? prev_index(c, p) : next_index(c, p);
            if (!f || c.nodes[*f].kind != NodeKind::Off || moving.contains({r.first, *f})) continue;
            const double l = len(P.pos() - N);
            if (l <= 1e-6) continue;
            const Point q = P.pos() + (P.pos() - N) * (len(c.nodes[*f].pos() - P.pos()) / l);
            c.nodes[*f].x = q.x;
            c.nodes[*f].y = q.y;
        }
    }
}

void nudge(model::Layer& layer, const NodeSelection& sel, double dx, double dy) {
    for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
        auto& c = layer.contours[ci];
        auto knots = to_knots(c);
        if (knots.empty()) continue;
        const auto idx = knot_nodes(c);
        std::vector<bool> picked(knots.size());
        bool any = false;
        for (std::size_t k = 0; k < knots.size(); ++k) any |= picked[k] = sel.contains({ci, idx[k]});
        if (!any) continue;
        const auto old = knots;
        const std::size_t n = knots.size();
        const std::size_t segs = c.closed ? n : n - 1;
        for (std::size_t k = 0; k < segs; ++k) {
            const std::size_t e = (k + 1) % n;
            if (picked[k] == picked[e] || !old[k].handle_out || !old[e].handle_in) continue;
            const Point w = old[k].pos(), E = old[e].pos(), G = E - w;
            const Point s = picked[e] ? Point{dx, dy} : Point{-dx, -dy};
            auto factor = [](double g, double s) {
                return std::fabs(g) < 1e-6 ? 1.0 : clamp((g + s) / g, 0.0, 4.0);
            };
            const double fx = factor(G.x, s.x), fy = factor(G.y, s.y);
            const Point ho = *old[k].handle_out, hi = *old[e].handle_in;
            knots[k].handle_out = Point{w.x + (ho.x - w.x) * fx, w.y + (ho.y - w.y) * fy};
            knots[e].handle_in = Point{E.x + (hi.x - E.x) * fx, E.y + (hi.y - E.y) * fy};
        }
        const Point d{dx, dy};
        for (std::size_t k = 0; k < n; ++k) {
            if (!picked[k]) continue;
            knots[k].x += dx;
            knots[k].y += dy;
            if (knots[k].handle_in) *knots[k].handle_in = *knots[k].handle_in + d;
            if (knots[k].handle_out) *knots[k].handle_out = *knots[k].handle_out + d;
        }
        rebuild(c, knots);
        round_nodes(c);
        c.detect_smooth();
    }
}

namespace {
struct Picked {
    NodeRef ref;
    Point pos;
};
std::vector<Picked> collect_on_curve(const model::Layer& layer, const NodeSelection& sel) {
    std::vector<Picked> out;
    for (const auto& r : sel)
        if (in_range(layer, r) && model::is_on_curve(layer.contours[r.first].nodes[r.second].kind))
            out.push_back({r, layer.contours[r.first].nodes[r.second].pos()});
    return out;
}
}  // namespace

std::size_t align_nodes(model::Layer& layer, const NodeSelection& sel, std::uint8_t alignment) {
    const auto nodes = collect_on_curve(layer, sel);
    if (nodes.size() < 2) return 0;
    geom::Rect box;
    for (const auto& p : nodes) box = box.union_point(p.pos);
    const double hc = round_unit((box.x0 + box.x1) / 2), vc = round_unit((box.y0 + box.y1) / 2);
    std::size_t count = 0;
    for (const auto& p : nodes) {
        Point t = p.pos;
        switch (std::min<std::uint8_t>(alignment, 5)) {
        case 0: t.x = box.x0; break;
        case 1: t.x = hc; break;
        case 2: t.x = box.x1; break;
        case 3: t.y = box.y1; break;
        case 4: t.y = vc; break;
        default: t.y = box.y0; break;
        }
        const Point d = t - p.pos;
        if (d.x == 0.0 && d.y == 0.0) continue;
        move_nodes(layer, NodeSelection{p.ref}, d.x, d.y);
        ++count;
    }
    return count;
}

std::size_t distribute_nodes(model::Layer& layer, const NodeSelection& sel, bool horizontal) {
    auto nodes = collect_on_curve(layer, sel);
    if (nodes.size() < 3) return 0;
    auto coord = [horizontal](Point p) { return horizontal ? p.x : p.y; };
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&](const Picked& l, const Picked& r) { return coord(l.pos) < coord(r.pos); });
    const double a = coord(nodes.front().pos), b = coord(nodes.back().pos);
    const double n = static_cast<double>(nodes.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const double target = round_unit(a + static_cast<double>(i) / (n - 1) * (b - a));
        const double d = target - coord(nodes[i].pos);
        if (d == 0.0) continue;
        move_nodes(layer, NodeSelection{nodes[i].ref}, horizontal ? d : 0.0, horizontal ? 0.0 : d);
        ++count;
    }
    return count;
}

}  // namespace quillery::edit
