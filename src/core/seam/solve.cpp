// Solving seams: the one entry point that finds a seam's node and dispatches by kind, and the
// tangent solve, which rests a node on another contour.
#include <cmath>
#include <limits>

#include "core/curvature/curvature.h"
#include "core/model/layer.h"
#include "core/seam/internal.h"

namespace quillery::seam {

namespace {

geom::PathSeg path_seg(const model::Segment& s) {
    switch (s.kind) {
        case model::Segment::Kind::Line: return geom::Line{s.p0, s.p1};
        case model::Segment::Kind::Quad: return geom::QuadBez{s.p0, s.p1, s.p2};
        case model::Segment::Kind::Cubic: break;
    }
    return geom::CubicBez{s.p0, s.p1, s.p2, s.p3};
}

}  // namespace

bool solve_seam(model::Layer& layer, std::uint32_t id, bool force) {
    Seam* seam = detail::find_seam(layer, id);
    if (!seam) return false;
    const auto at = detail::find_mark(layer, id);
    if (!at) {
        // Nothing carries it any more: only the record goes.
        layer.seams.erase(layer.seams.begin() + (seam - layer.seams.data()));
        return false;
    }
    switch (seam->kind) {
        case SeamKind::Bridge: {
            const Params params = seam->params;
            const auto cache = seam->cache;
            const auto got = detail::solve_bridge(layer, at->contour, at->node, params, detail::pieces(seam->parts),
                                                  force, cache);
            if (!got) break;
            detail::find_seam(layer, id)->cache = *got;
            return true;
        }
        case SeamKind::Tangent: {
            const auto target = seam->target;
            if (!target || *target == at->contour || *target >= layer.contours.size()) break;
            if (!detail::solve_tangent(layer, at->contour, at->node, static_cast<std::size_t>(*target),
                                       seam->params.continuity))
                break;
            return true;
        }
        case SeamKind::Spiro: {
            const auto got = detail::solve_spiro(layer.contours[at->contour], seam->cache);
            if (!got) break;
            seam->cache = detail::Cache{*got, true};
            return true;
        }
    }
    detail::drop(layer, id);
    return false;
}

std::size_t solve_all(model::Layer& layer, bool live_only) {
    std::size_t solved = 0;
    for (std::uint32_t id : seam_ids(layer.seams, live_only))
        if (solve_seam(layer, id, false)) ++solved;
    return solved;
}

namespace detail {

namespace {

// Node i's neighbour one step before or after, wrapping on a closed contour of at least 2
// nodes; none past the ends of an open one.
std::optional<std::size_t> step(const model::Contour& c, std::size_t i, bool forward) {
    const std::size_t n = c.nodes.size();
    if (c.closed && n >= 2) return forward ? (i + 1) % n : (i + n - 1) % n;
    if (forward) return i + 1 < n ? std::optional(i + 1) : std::nullopt;
    return i > 0 ? std::optional(i - 1) : std::nullopt;
}

std::optional<std::size_t> handle(const model::Contour& c, std::size_t i, bool forward) {
    const auto h = step(c, i, forward);
    if (h && c.nodes[*h].kind == model::NodeKind::Off) return h;
    return std::nullopt;
}

void place_node(model::Node& n, Point p) {
    n.x = p.x;
    n.y = p.y;
}

}  // namespace

bool solve_tangent(model::Layer& layer, std::size_t ci, std::size_t ni, std::size_t target, Continuity continuity) {
    const std::vector<model::Segment> segs = layer.contours[target].segments();
    if (segs.empty()) return false;
    const Point at = layer.contours[ci].nodes[ni].pos();
    std::size_t best = 0;
    double best_t = 0.0;
    double best_d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const model::Segment& s = segs[i];
        double t = 0.0, d = 0.0;
        if (s.kind == model::Segment::Kind::Line) {
            const Vec2 v = s.p1 - s.p0;
            const double len2 = geom::length_sq(v);
            t = len2 > 0 ? geom::dot(at - s.p0, v) / len2 : 0.0;
            t = !(t > 0) ? 0.0 : t > 1 ? 1.0 : t;
            d = geom::length_sq(geom::lerp(s.p0, s.p1, t) - at);
        } else {
            const geom::Nearest near = geom::nearest(path_seg(s), at, 1e-6);
            t = near.t;
            d = near.distance_sq;
        }
        if (d < best_d) {
            best_d = d;
            best = i;
            best_t = t;
        }
    }
    const model::Segment& s = segs[best];
    const Point p = geom::eval(path_seg(s), best_t);
    const Vec2 tangent = curvature::tangent(s, best_t);
    const double k = curvature::curvature(s, best_t);

    model::Contour& c = layer.contours[ci];
    const auto next = handle(c, ni, true);
    const auto prev = handle(c, ni, false);
    const Vec2 shift = p - c.nodes[ni].pos();
    place_node(c.nodes[ni], p);
    if (prev) place_node(c.nodes[*prev], c.nodes[*prev].pos() + shift);
    if (next) place_node(c.nodes[*next], c.nodes[*next].pos() + shift);
    if (continuity == Continuity::Angle) return true;

    const Point node = c.nodes[ni].pos();
    double sign = 0.0;
    if (next && geom::length(c.nodes[*next].pos() - node) > 1e-6) {
        sign = geom::dot(tangent, c.nodes[*next].pos() - node) >= 0 ? 1.0 : -1.0;
    } else if (prev && geom::length(c.nodes[*prev].pos() - node) > 1e-6) {
        sign = geom::dot(tangent, c.nodes[*prev].pos() - node) >= 0 ? -1.0 : 1.0;
    } else {
        return true;
    }
    const Vec2 dir = tangent * sign;
    const double ks = k * sign;
    // The length that gives the cubic beyond the handle the target's curvature at the node.
    auto length = [&](std::size_t h, bool forward) {
        const double l0 = std::fmax(1.0, geom::length(c.nodes[h].pos() - node));
        if (continuity != Continuity::Curvature || std::fabs(ks) < 1e-9) return l0;
        const auto far = step(c, h, forward);
        if (!far || model::is_on_curve(c.nodes[*far].kind)) return l0;
        const double d = (2.0 / 3.0) * geom::cross(dir, c.nodes[*far].pos() - node) / ks;
        if (!(d > 0)) return l0;
        return std::fmin(std::fmax(std::sqrt(d), l0 / 4), 4 * l0);
    };
    if (next) place_node(c.nodes[*next], node + dir * length(*next, true));
    if (prev) place_node(c.nodes[*prev], node - dir * length(*prev, false));
    if (next && prev) c.nodes[ni].smooth = true;
    return true;
}

}  // namespace detail

}  // namespace quillery::seam
