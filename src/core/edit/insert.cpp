// Inserting, deleting, merging and offsetting nodes, and blending with the background.
#include <algorithm>
#include <cmath>

#include "core/edit/internal.h"
#include "core/model/layer.h"

namespace quillery::edit {

using namespace detail;
using model::NodeKind;

std::optional<std::size_t> insert_point(model::Contour& contour, std::size_t segment_index, double t) {
    const auto segs = contour.segments();
    if (segment_index >= segs.size()) return std::nullopt;
    const auto& s = segs[segment_index];
    t = clamp(t, 0.02, 0.98);
    auto& nodes = contour.nodes;
    if (s.kind == model::Segment::Kind::Quad) return std::nullopt;
    if (s.kind == model::Segment::Kind::Line) {
        model::Node n;
        const Point p = geom::lerp(s.p0, s.p1, t);
        n.x = p.x;
        n.y = p.y;
        n.kind = NodeKind::Line;
        const std::size_t at = s.start + 1;
        nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(at), n);
        return at;
    }
    const auto [a, b] = geom::split(geom::CubicBez{s.p0, s.p1, s.p2, s.p3}, t);
    const std::size_t first = s.offs.front(), last = s.offs.back();
    nodes[first].x = a.p1.x;
    nodes[first].y = a.p1.y;
    nodes[last].x = b.p2.x;
    nodes[last].y = b.p2.y;
    model::Node o1, m, o2;
    o1.kind = o2.kind = NodeKind::Off;
    o1.x = a.p2.x, o1.y = a.p2.y;
    o2.x = b.p1.x, o2.y = b.p1.y;
    m.kind = NodeKind::Curve;
    m.smooth = true;
    m.x = a.p3.x, m.y = a.p3.y;
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(first + 1), {o1, m, o2});
    return first + 2;
}

void delete_nodes(model::Layer& layer, const NodeSelection& sel) {
    std::vector<model::Contour> out;
    out.reserve(layer.contours.size());
    for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
        const auto& c = layer.contours[ci];
        const auto lo = sel.lower_bound({ci, 0});
        if (lo == sel.end() || lo->first != ci) {
            out.push_back(c);
            continue;
        }
        auto knots = to_knots(c);
        const auto idx = knot_nodes(c);
        auto knot_at = [&](std::size_t node) {
            return static_cast<std::size_t>(std::find(idx.begin(), idx.end(), node) - idx.begin());
        };
        for (const auto& s : c.segments()) {
            const bool hit = std::any_of(s.offs.begin(), s.offs.end(), [&](std::size_t o) { return sel.contains({ci, o}); });
            if (!hit) continue;
            knots[knot_at(s.start)].handle_out.reset();
            knots[knot_at(s.end)].handle_in.reset();
        }
        std::vector<Knot> kept;
        for (std::size_t k = 0; k < knots.size(); ++k)
            if (!sel.contains({ci, idx[k]})) kept.push_back(knots[k]);
        const bool any_handle = std::any_of(kept.begin(), kept.end(),
                                            [](const Knot& k) { return k.handle_in || k.handle_out; });
        const bool keep = c.closed ? (kept.size() >= 3 || (kept.size() == 2 && any_handle)) : kept.size() >= 2;
        if (!keep) continue;
        model::Contour nc = c;
        rebuild(nc, kept);
        out.push_back(std::move(nc));
    }
    layer.contours = std::move(out);
}

std::size_t merge_close_nodes(model::Contour& contour, double distance) {
    // One pass along the contour: each knot too close to the last one kept is absorbed by it
    // (the kept knot stays where it is and takes the absorbed one's outgoing handle). A closed
    // contour then lets its last knot absorb the first ones while they are too close to it.
    // A closed contour keeps at least two knots; an open one at least one.
    const auto knots = to_knots(contour);
    const std::size_t count = knots.size();
    const std::size_t minimum = contour.closed ? 2 : 1;
    if (count <= minimum) return 0;
    std::vector<Knot> kept;
    kept.reserve(count);
    std::size_t removed = 0;
    auto absorb = [](Knot& into, const Knot& from) {
        into.handle_out = from.handle_out;
        into.smooth = into.smooth || from.smooth;
    };
    for (std::size_t k = 0; k < count; ++k) {
        const bool room = count - removed > minimum;
        if (!kept.empty() && room && len(knots[k].pos() - kept.back().pos()) < distance) {
            absorb(kept.back(), knots[k]);
            ++removed;
        } else {
            kept.push_back(knots[k]);
        }
    }
    std::size_t front = 0;
    if (contour.closed) {
        while (kept.size() - front > minimum && len(kept[front].pos() - kept.back().pos()) < distance) {
            absorb(kept.back(), kept[front]);
            ++front;
            ++removed;
        }
    }
    if (removed == 0) return 0;
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(front));
    rebuild(contour, kept);
    contour.detect_smooth();
    return removed;
}

std::size_t offset_nodes(model::Layer& layer, double dx, double dy) {
    std::size_t count = 0;
    for (auto& c : layer.contours) {
        const auto old = to_knots(c);
        const std::size_t n = old.size();
        if (n < 2) continue;
        const double s = c.area() >= 0 ? 1.0 : -1.0;
        auto knots = old;
        for (std::size_t k = 0; k < n; ++k) {
            const Knot& K = old[k];
            const Point P = K.pos();
            Point m{}, l{};
            if (k > 0 || c.closed) {
                const Knot& pv = old[(k + n - 1) % n];
                const Point A = K.handle_in ? *K.handle_in : pv.handle_out ? *pv.handle_out : pv.pos();
                m = P - A;
                if (len(m) < 1e-6) m = P - pv.pos();
            }
            if (k + 1 < n || c.closed) {
                const Knot& nx = old[(k + 1) % n];
                const Point B = K.handle_out ? *K.handle_out : nx.handle_in ? *nx.handle_in : nx.pos();
                l = B - P;
                if (len(l) < 1e-6) l = nx.pos() - P;
            }
            const double lm = len(m), ll = len(l);
            if (!(lm > 1e-9) && !(ll > 1e-9)) continue;
            const Point h = lm > 1e-9 ? m * (1.0 / lm) : l * (1.0 / ll);
            const Point I = ll > 1e-9 ? h + l * (1.0 / ll) : h + m * (1.0 / lm);
            Point normal;
            double factor = 1.0;
            const double li = len(I);
            if (li < 1e-6) {
                normal = {h.y, -h.x};
            } else {
                const Point iu = I * (1.0 / li);
                normal = {iu.y, -iu.x};
                factor = std::min(1.0 / clamp(geom::dot(h, iu), 0.2, 1.0), 3.0);
            }
            const Point d{factor * s * normal.x * dx, factor * s * normal.y * dy};
            Knot& out = knots[k];
            out.x += d.x;
            out.y += d.y;
            if (out.handle_in) *out.handle_in = *out.handle_in + d;
            if (out.handle_out) *out.handle_out = *out.handle_out + d;
        }
        rebuild(c, knots);
        round_nodes(c);
        c.detect_smooth();
        ++count;
    }
    return count;
}

std::size_t interpolate_with_background(model::Layer& layer, double t) {
    std::size_t count = 0;
    const std::size_t pairs = std::min(layer.contours.size(), layer.background.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        auto& c = layer.contours[i];
        const auto& b = layer.background[i];
        if (c.closed != b.closed || c.nodes.size() != b.nodes.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < c.nodes.size() && same; ++k)
            same = model::is_on_curve(c.nodes[k].kind) == model::is_on_curve(b.nodes[k].kind);
        if (!same) continue;
        for (std::size_t k = 0; k < c.nodes.size(); ++k) {
            auto& n = c.nodes[k];
            n.x = round_unit(n.x + (b.nodes[k].x - n.x) * t);
            n.y = round_unit(n.y + (b.nodes[k].y - n.y) * t);
        }
        ++count;
    }
    return count;
}

}  // namespace quillery::edit
