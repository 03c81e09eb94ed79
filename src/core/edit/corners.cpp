// Open corners and rounded corners.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "core/edit/internal.h"
#include "core/model/layer.h"

namespace quillery::edit {

using namespace detail;

std::size_t open_corners(model::Layer& layer, const NodeSelection& sel, double d) {
    // Only contours with a selected on-curve node are rewritten: handles alone change nothing.
    std::map<std::size_t, bool> visited;
    for (const auto& r : sel)
        if (detail::in_range(layer, r) && model::is_on_curve(layer.contours[r.first].nodes[r.second].kind))
            visited[r.first] = true;
    std::size_t count = 0;
    std::vector<model::Contour> out = layer.contours;
    for (const auto& [ci, _] : visited) {
        if (ci >= out.size()) continue;
        auto& c = out[ci];
        const auto knots = to_knots(c);
        const auto idx = knot_nodes(c);
        const std::size_t n = knots.size();
        std::vector<Knot> built;
        for (std::size_t k = 0; k < n; ++k) {
            const Knot& K = knots[k];
            const bool inner = c.closed || (k > 0 && k + 1 < n);
            bool open = inner && n >= 2 && sel.contains({ci, idx[k]}) && !K.smooth;
            Point O{}, P{};
            if (open) {
                const Knot& pv = knots[(k + n - 1) % n];
                const Knot& nx = knots[(k + 1) % n];
                const Point Q = K.pos();
                const Point R = K.handle_in ? *K.handle_in : pv.handle_out ? *pv.handle_out : pv.pos();
                const Point S = K.handle_out ? *K.handle_out : nx.handle_in ? *nx.handle_in : nx.pos();
                O = Q - R;
                P = S - Q;
                const double lo = len(O), lp = len(P);
                open = lo > 1e-9 && lp > 1e-9;
                if (open) {
                    O = O * (1.0 / lo);
                    P = P * (1.0 / lp);
                    open = geom::dot(O, P) <= 0.996;
                }
            }
            if (!open) {
                built.push_back(K);
                continue;
            }
            const Knot& pv = knots[(k + n - 1) % n];
            const Knot& nx = knots[(k + 1) % n];
            if (K.handle_in || pv.handle_out) {
                Knot copy = K;
                copy.handle_out.reset();
                copy.smooth = false;
                built.push_back(copy);
            }
            Knot a, b;
            const Point qa = K.pos() + O * d, qb = K.pos() - P * d;
            a.x = qa.x, a.y = qa.y;
            b.x = qb.x, b.y = qb.y;
            built.push_back(a);
            built.push_back(b);
            if (K.handle_out || nx.handle_in) {
                Knot copy = K;
                copy.handle_in.reset();
                copy.smooth = false;
                built.push_back(copy);
            }
            ++count;
        }
        rebuild(c, built);
    }
    layer.contours = std::move(out);
    return count;
}

namespace {
geom::PathSeg segment_between(const Knot& a, const Knot& b) {
    if (!a.handle_out && !b.handle_in) return geom::Line{a.pos(), b.pos()};
    return geom::CubicBez{a.pos(), a.handle_out.value_or(a.pos()), b.handle_in.value_or(b.pos()), b.pos()};
}
Point unit_or_x(Point v) {
    const double l = len(v);
    return l < 1e-9 ? Point{1, 0} : v * (1.0 / l);
}
Point dir_in(const geom::PathSeg& s) { return unit_or_x(s.end() - geom::eval(s, 0.999)); }
Point dir_out(const geom::PathSeg& s) { return unit_or_x(geom::eval(s, 0.001) - s.start()); }
double seg_length(const geom::PathSeg& s) {
    return s.kind == geom::PathSeg::Kind::Line ? len(s.end() - s.start()) : geom::arc_length(s, 0.1);
}
struct Corner {
    double trim = 0.0;
    double radius = 0.0;
    double sweep = 0.0;
};
std::optional<Point> first_control(const geom::PathSeg& s) {
    if (s.kind == geom::PathSeg::Kind::Line) return std::nullopt;
    return s.p[1];
}
std::optional<Point> last_control(const geom::PathSeg& s) {
    if (s.kind == geom::PathSeg::Kind::Line) return std::nullopt;
    return s.p[2];
}
// Every segment trimmed by the corners at its ends (corner k between segments k - 1 and k).
std::vector<geom::PathSeg> trimmed_segments(const std::vector<geom::PathSeg>& segs, const std::vector<std::optional<Corner>>& corners) {
    const std::size_t nseg = segs.size(), n = corners.size();
    std::vector<geom::PathSeg> pieces;
    for (std::size_t s = 0; s < nseg; ++s) {
        const auto& seg = segs[s];
        const double ds = corners[s] ? corners[s]->trim : 0.0;
        const double de = corners[(s + 1) % n] ? corners[(s + 1) % n]->trim : 0.0;
        const double L = seg_length(seg);
        auto at = [&](double dist) {
            if (seg.kind == geom::PathSeg::Kind::Line) return L > 0 ? dist / L : 0.0;
            return geom::inv_arc_length(seg, dist, 0.05);
        };
        const double t0 = ds == 0.0 ? 0.0 : at(ds);
        double t1 = de == 0.0 ? 1.0 : at(L - de);
        t1 = std::max(t1, t0 + 1e-6);
        pieces.push_back(geom::subsegment(seg, t0, t1));
    }
    return pieces;
}
}  // namespace

std::size_t round_corners(model::Layer& layer, const NodeSelection& sel, double radius) {
    if (!(radius > 0)) return 0;
    std::size_t total = 0;
    std::vector<model::Contour> out = layer.contours;
    for (std::size_t ci = 0; ci < out.size(); ++ci) {
        auto& c = out[ci];
        const auto knots = to_knots(c);
        const std::size_t n = knots.size();
        if (n < 3) continue;
        const bool closed = c.closed;
        const std::size_t nseg = closed ? n : n - 1;
        std::vector<geom::PathSeg> segs;
        for (std::size_t s = 0; s < nseg; ++s) segs.push_back(segment_between(knots[s], knots[(s + 1) % n]));
        const auto mask = knot_mask(c, ci, sel);
        std::vector<std::optional<Corner>> corners(n);
        bool any = false;
        for (std::size_t k = 0; k < n; ++k) {
            if (!mask[k] || knots[k].smooth) continue;
            if (!closed && (k == 0 || k + 1 == n)) continue;
            const std::size_t si = (k + nseg - 1) % nseg, so = k % nseg;
            const Point u = dir_in(segs[si]), o = dir_out(segs[so]);
            const double theta = std::acos(clamp(-geom::dot(u, o), -1.0, 1.0));
            if (theta > 3.0543261909900767 || theta < 0.03490658503988659) continue;
            const double m = std::min(seg_length(segs[si]), seg_length(segs[so])) * 0.5 - 0.01;
            if (m <= 0.5) continue;
            const double tn = std::tan(theta / 2);
            const double trim = std::min(radius / tn, m);
            corners[k] = Corner{trim, tn * trim, std::numbers::pi - theta};
            any = true;
        }
        if (!any) continue;
        const std::vector<geom::PathSeg> pieces = trimmed_segments(segs, corners);
        std::vector<Knot> built;
        if (!closed) {
            Knot k0;
            k0.x = pieces[0].start().x;
            k0.y = pieces[0].start().y;
            k0.handle_out = first_control(pieces[0]);
            k0.smooth = knots[0].smooth;
            k0.w = knots[0].w;
            built.push_back(k0);
        }
        std::size_t rounded = 0;
        for (std::size_t s = 0; s < nseg; ++s) {
            const std::size_t kk = (s + 1) % n;
            const auto& piece = pieces[s];
            const bool has_next = closed || s + 1 < nseg;
            const geom::PathSeg* next = has_next ? &pieces[(s + 1) % nseg] : nullptr;
            if (corners[kk]) {
                const auto& cr = *corners[kk];
                const double h = 4.0 / 3.0 * std::tan(cr.sweep / 4) * cr.radius;
                const Point u = dir_in(piece), o = dir_out(*next);
                Knot a, b;
                a.x = piece.end().x, a.y = piece.end().y;
                a.handle_in = last_control(piece);
                a.handle_out = piece.end() + u * h;
                a.smooth = true;
                a.w = knots[kk].w;
                b.x = next->start().x, b.y = next->start().y;
                b.handle_in = next->start() - o * h;
                b.handle_out = first_control(*next);
                b.smooth = true;
                b.w = knots[kk].w;
                built.push_back(a);
                built.push_back(b);
                ++rounded;
            } else {
                Knot a;
                a.x = piece.end().x, a.y = piece.end().y;
                a.handle_in = last_control(piece);
                if (next) a.handle_out = first_control(*next);
                a.smooth = knots[kk].smooth;
                a.w = knots[kk].w;
                built.push_back(a);
            }
        }
        if (closed) {
            // The last knot built belongs to knot 0: it starts the ring.
            std::rotate(built.begin(), built.end() - 1, built.end());
        }
        rebuild(c, built);
        for (auto& node : c.nodes) {
            node.x = round_tenth(node.x);
            node.y = round_tenth(node.y);
        }
        c.detect_smooth();
        total += rounded;
    }
    layer.contours = std::move(out);
    return total;
}

}  // namespace quillery::edit
