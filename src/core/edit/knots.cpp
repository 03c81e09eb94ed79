// The knot form of contours and the small queries built on it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/edit/internal.h"
#include "core/model/layer.h"

namespace quillery::edit {

namespace detail {
std::vector<std::size_t> knot_nodes(const model::Contour& c) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < c.nodes.size(); ++i)
        if (model::is_on_curve(c.nodes[i].kind)) out.push_back(i);
    return out;
}
}  // namespace detail

using namespace detail;

std::vector<Knot> to_knots(const model::Contour& contour) {
    std::vector<Knot> knots;
    std::vector<std::size_t> knot_of(contour.nodes.size(), 0);
    for (std::size_t i = 0; i < contour.nodes.size(); ++i) {
        const auto& n = contour.nodes[i];
        if (!model::is_on_curve(n.kind)) continue;
        knot_of[i] = knots.size();
        Knot k;
        k.x = n.x;
        k.y = n.y;
        k.smooth = n.smooth;
        k.star = n.star;
        k.w = n.w;
        k.cap = n.cap;
        k.seam = n.seam;
        k.a = n.a;
        knots.push_back(k);
    }
    for (const auto& seg : contour.segments()) {
        if (seg.offs.size() < 2) continue;
        knots[knot_of[seg.start]].handle_out = contour.nodes[seg.offs.front()].pos();
        knots[knot_of[seg.end]].handle_in = contour.nodes[seg.offs.back()].pos();
    }
    return knots;
}

namespace {
model::Node knot_node(const Knot& k, model::NodeKind kind) {
    model::Node n;
    n.x = k.x;
    n.y = k.y;
    n.kind = kind;
    n.smooth = k.smooth;
    n.star = k.star;
    n.w = k.w;
    n.cap = k.cap;
    n.seam = k.seam;
    n.a = k.a;
    return n;
}
model::Node off_node(Point p) {
    model::Node n;
    n.x = p.x;
    n.y = p.y;
    n.kind = model::NodeKind::Off;
    return n;
}
}  // namespace

model::Contour from_knots(const std::vector<Knot>& knots, bool closed) {
    model::Contour c;
    c.closed = closed;
    if (knots.empty()) return c;
    c.nodes.push_back(knot_node(knots[0], closed ? model::NodeKind::Line : model::NodeKind::Move));
    for (std::size_t i = 1; i < knots.size(); ++i) {
        const Knot& p = knots[i - 1];
        const Knot& k = knots[i];
        if (p.handle_out || k.handle_in) {
            c.nodes.push_back(off_node(p.handle_out.value_or(p.pos())));
            c.nodes.push_back(off_node(k.handle_in.value_or(k.pos())));
            c.nodes.push_back(knot_node(k, model::NodeKind::Curve));
        } else {
            c.nodes.push_back(knot_node(k, model::NodeKind::Line));
        }
    }
    if (closed && knots.size() >= 2) {
        const Knot& l = knots.back();
        const Knot& f = knots.front();
        if (l.handle_out || f.handle_in) {
            c.nodes.push_back(off_node(l.handle_out.value_or(l.pos())));
            c.nodes.push_back(off_node(f.handle_in.value_or(f.pos())));
            c.nodes[0].kind = model::NodeKind::Curve;
        }
    }
    return c;
}

std::vector<bool> knot_mask(const model::Contour& contour, std::size_t contour_index, const NodeSelection& sel) {
    const auto idx = knot_nodes(contour);
    std::vector<bool> mask(idx.size(), true);
    if (sel.empty()) return mask;
    for (std::size_t k = 0; k < idx.size(); ++k) mask[k] = sel.contains({contour_index, idx[k]});
    return mask;
}

std::optional<model::Contour> close_run(const std::vector<Knot>& knots, std::size_t start, std::size_t end) {
    const std::size_t n = knots.size();
    if (start >= n || end >= n) return std::nullopt;
    std::vector<Knot> run;
    for (std::size_t i = start;; i = (i + 1) % n) {
        run.push_back(knots[i]);
        if (i == end) break;
    }
    if (run.size() < 3) return std::nullopt;
    run.front().handle_in.reset();
    run.back().handle_out.reset();
    run.front().smooth = false;
    run.back().smooth = false;
    return from_knots(run, true);
}

std::optional<geom::Rect> selection_bounds(const model::Layer& layer, const NodeSelection& sel) {
    if (sel.empty() && !layer.ink) {
        // Contour by contour through one path kept between calls: the panels measure the
        // edited layer on every frame, and a layer of a million nodes copied whole into a
        // fresh path each time cost more than the rest of the frame. The box is the same.
        thread_local geom::BezPath one;
        geom::Rect r;
        bool any = false;
        for (const model::Contour& c : layer.contours) {
            one.elements.clear();
            c.append_to(one);
            if (one.elements.empty()) continue;
            any = true;
            r = r.union_with(geom::bbox(one));
        }
        if (one.elements.capacity() > 4096) one = geom::BezPath{};
        if (!any || r.is_empty()) return std::nullopt;
        return r;
    }
    if (sel.empty()) {
        const auto path = layer.outline();
        if (path.elements.empty()) return std::nullopt;
        const auto r = geom::bbox(path);
        if (r.is_empty()) return std::nullopt;
        return r;
    }
    geom::Rect r;
    bool any = false;
    for (const auto& ref : sel) {
        if (!in_range(layer, ref)) continue;
        r = r.union_point(layer.contours[ref.first].nodes[ref.second].pos());
        any = true;
    }
    if (!any) return std::nullopt;
    return r;
}

std::optional<SegmentHit> nearest_segment(const model::Layer& layer, Point p) {
    std::optional<SegmentHit> best;
    for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
        const auto segs = layer.contours[ci].segments();
        for (std::size_t si = 0; si < segs.size(); ++si) {
            const auto& s = segs[si];
            double t = 0.0, d = 0.0;
            if (s.kind == model::Segment::Kind::Line) {
                const Point v = s.p1 - s.p0;
                const double l2 = geom::length_sq(v);
                if (l2 > 0.0) t = clamp(geom::dot(p - s.p0, v) / l2, 0.0, 1.0);
                d = len(p - (s.p0 + v * t));
            } else {
                const geom::PathSeg ps = s.kind == model::Segment::Kind::Quad
                                             ? geom::PathSeg(geom::QuadBez{s.p0, s.p1, s.p2})
                                             : geom::PathSeg(geom::CubicBez{s.p0, s.p1, s.p2, s.p3});
                const auto n = geom::nearest(ps, p, 0.1);
                t = n.t;
                d = std::sqrt(n.distance_sq);
            }
            if (!best || d < best->distance) best = SegmentHit{ci, si, t, d};
        }
    }
    return best;
}

std::pair<std::optional<Point>, std::optional<Point>> knot_tangents(const std::vector<Knot>& knots, std::size_t k,
                                                                     bool closed) {
    const std::size_t n = knots.size();
    std::optional<Point> in, out;
    if (n < 2 || k >= n) return {in, out};
    auto unit = [](Point v) -> std::optional<Point> {
        const double l = len(v);
        if (!(l >= 1e-9)) return std::nullopt;
        return v * (1.0 / l);
    };
    const Knot& K = knots[k];
    if (k > 0 || closed) {
        const Knot& P = knots[(k + n - 1) % n];
        const Point from = K.handle_in ? *K.handle_in : P.handle_out ? *P.handle_out : P.pos();
        in = unit(K.pos() - from);
    }
    if (k + 1 < n || closed) {
        const Knot& N = knots[(k + 1) % n];
        const Point to = K.handle_out ? *K.handle_out : N.handle_in ? *N.handle_in : N.pos();
        out = unit(to - K.pos());
    }
    return {in, out};
}

}  // namespace quillery::edit
