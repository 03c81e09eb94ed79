// Sewing: creating bridges, tangents, edge-to-edge welds and spiros, and describing a seam's
// shape for drawing. Every operation works on a copy of the layer and writes it back only
// when the seams it made survived their solve.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/curvature/curvature.h"
#include "core/edit/edit.h"
#include "core/model/layer.h"
#include "core/model/seam_targets.h"
#include "core/seam/internal.h"

namespace quillery::seam {

namespace {

model::Node handle_at(Point p) {
    model::Node n;
    n.x = p.x;
    n.y = p.y;
    n.kind = model::NodeKind::Off;
    return n;
}

// Removes every record with the id, appends the new seam and solves it. False: the solve
// dropped it.
bool register_seam(model::Layer& layer, Seam seam, bool force = false) {
    const std::uint32_t id = seam.id;
    std::erase_if(layer.seams, [&](const Seam& s) { return s.id == id; });
    seam.cache.reset();
    layer.seams.push_back(std::move(seam));
    return solve_seam(layer, id, force);
}

Seam make_seam(std::uint32_t id, SeamKind kind, const Params& params, std::optional<std::uint64_t> target) {
    Seam s;
    s.id = id;
    s.kind = kind;
    s.params = params;
    s.target = target;
    s.parts = 1;
    return s;
}

bool open_end(const model::Layer& layer, std::size_t c, std::size_t n) {
    if (c >= layer.contours.size()) return false;
    const model::Contour& k = layer.contours[c];
    if (k.closed || k.nodes.size() < 2 || n >= k.nodes.size()) return false;
    if (!model::is_on_curve(k.nodes[n].kind)) return false;
    return n == 0 || n + 1 == k.nodes.size();
}

std::unexpected<SewError> fail(SewError::Code code) { return std::unexpected(SewError{code}); }

// The bridge's structure without its solve: the joined (or closed) path and its seam record.
std::expected<NodeAt, SewError> join_ends(model::Layer& layer, std::size_t a, std::size_t na, std::size_t b,
                                          std::size_t nb, std::uint32_t id, const Params& params) {
    if (!open_end(layer, a, na) || !open_end(layer, b, nb)) return fail(SewError::NotOpenEnds);
    const bool smooth = params.continuity != Continuity::Angle;
    if (a == b) {
        model::Contour& c = layer.contours[a];
        const std::size_t last = c.nodes.size() - 1;
        if (na == nb) return fail(SewError::SameEnd);
        const Point l = c.nodes[last].pos();
        const Point m = c.nodes[0].pos();
        c.nodes[last].seam = id;
        c.nodes[last].smooth = smooth;
        c.nodes.push_back(handle_at(l + (m - l) * (1.0 / 3.0)));
        c.nodes.push_back(handle_at(l + (m - l) * (2.0 / 3.0)));
        c.nodes[0].kind = model::NodeKind::Curve;
        c.nodes[0].smooth = smooth;
        c.closed = true;
        layer.seams.push_back(make_seam(id, SeamKind::Bridge, params, std::nullopt));
        return NodeAt{a, last};
    }
    model::Contour first = layer.contours[a];
    model::Contour second = layer.contours[b];
    if (na == 0) first.reverse();
    if (nb + 1 == second.nodes.size()) second.reverse();
    const std::size_t last = first.nodes.size() - 1;
    const Point l = first.nodes[last].pos();
    const Point m = second.nodes[0].pos();
    first.nodes[last].seam = id;
    first.nodes[last].smooth = smooth;
    first.nodes.push_back(handle_at(l + (m - l) * (1.0 / 3.0)));
    first.nodes.push_back(handle_at(l + (m - l) * (2.0 / 3.0)));
    second.nodes[0].kind = model::NodeKind::Curve;
    second.nodes[0].smooth = smooth;
    first.nodes.insert(first.nodes.end(), second.nodes.begin(), second.nodes.end());
    first.closed = false;
    if (!first.ink) first.ink = second.ink;

    const std::size_t before = layer.contours.size();
    const std::size_t joined = b < a ? a - 1 : a;
    layer.contours[a] = std::move(first);
    layer.contours.erase(layer.contours.begin() + static_cast<std::ptrdiff_t>(b));
    std::vector<std::optional<std::size_t>> moved(before);
    for (std::size_t i = 0; i < before; ++i) moved[i] = i == a || i == b ? joined : i > b ? i - 1 : i;
    renumber_targets(layer, moved);
    layer.seams.push_back(make_seam(id, SeamKind::Bridge, params, std::nullopt));
    return NodeAt{joined, last};
}

std::optional<std::size_t> node_after(const model::Contour& c, std::size_t s, std::size_t k) {
    const std::size_t n = c.nodes.size();
    if (c.closed) return n == 0 ? std::nullopt : std::optional((s + k) % n);
    return s + k < n ? std::optional(s + k) : std::nullopt;
}

// The two curve pieces around a junction, as the knots give them.
struct Side {
    geom::PathSeg seg;
    double length = 0.0;
};

Side side(Point from, std::optional<Point> out, std::optional<Point> in, Point to) {
    Side s;
    if (out || in) {
        s.seg = geom::CubicBez{from, out.value_or(from), in.value_or(to), to};
        s.length = geom::arc_length(s.seg, 1e-3);
    } else {
        s.seg = geom::Line{from, to};
        s.length = geom::distance(from, to);
    }
    return s;
}

// Rounds one junction of a closed result contour with a bridge's ends; false: left sharp.
bool fillet(model::Contour& contour, Point junction, double radius, std::uint32_t id) {
    if (!contour.closed) return false;
    std::optional<std::size_t> node;
    for (std::size_t i = 0; i < contour.nodes.size() && !node; ++i)
        if (model::is_on_curve(contour.nodes[i].kind) && geom::distance(contour.nodes[i].pos(), junction) <= 1e-6)
            node = i;
    if (!node) return false;
    std::vector<edit::Knot> knots = edit::to_knots(contour);
    if (knots.size() < 3) return false;
    std::size_t k = 0;
    for (std::size_t i = 0; i < *node; ++i)
        if (model::is_on_curve(contour.nodes[i].kind)) ++k;
    const std::size_t n = knots.size();
    const std::size_t p = (k + n - 1) % n, x = (k + 1) % n;
    const Side in = side(knots[p].pos(), knots[p].handle_out, knots[k].handle_in, knots[k].pos());
    const Side out = side(knots[k].pos(), knots[k].handle_out, knots[x].handle_in, knots[x].pos());
    const double cut_in = std::fmin(0.45 * in.length, radius);
    const double cut_out = std::fmin(0.45 * out.length, radius);
    if (!(cut_in >= 0.5) || !(cut_out >= 0.5)) return false;
    const double t1 = geom::inv_arc_length(in.seg, in.length - cut_in, 1e-3);
    const double t2 = geom::inv_arc_length(out.seg, cut_out, 1e-3);
    const geom::PathSeg kept_in = geom::split(in.seg, t1).first;
    const geom::PathSeg kept_out = geom::split(out.seg, t2).second;
    const Point a1 = kept_in.end();
    const Point b1 = kept_out.start();
    const Vec2 d = (b1 - a1) * (1.0 / 3.0);

    if (kept_in.kind == geom::PathSeg::Kind::Cubic) {
        knots[p].handle_out = kept_in.p[1];
        knots[k].handle_in = kept_in.p[2];
    } else {
        knots[k].handle_in.reset();
    }
    edit::Knot& nk = knots[k];
    nk.x = a1.x;
    nk.y = a1.y;
    nk.handle_out = a1 + d;
    nk.seam = id;
    nk.smooth = true;
    nk.w.reset();
    nk.cap.reset();
    nk.a.reset();
    edit::Knot added;
    added.x = b1.x;
    added.y = b1.y;
    added.handle_in = b1 - d;
    added.smooth = true;
    if (kept_out.kind == geom::PathSeg::Kind::Cubic) {
        added.handle_out = kept_out.p[1];
        knots[x].handle_in = kept_out.p[2];
    }
    knots.insert(knots.begin() + static_cast<std::ptrdiff_t>(k + 1), added);
    model::Contour rebuilt = edit::from_knots(knots, true);
    rebuilt.ink = contour.ink;
    contour = std::move(rebuilt);
    return true;
}

}  // namespace

std::expected<NodeAt, SewError> sew_bridge(model::Layer& layer, std::size_t a, std::size_t na, std::size_t b,
                                           std::size_t nb, std::uint32_t id, const Params& params) {
    model::Layer work = layer;
    const auto at = join_ends(work, a, na, b, nb, id, params);
    if (!at) return at;
    if (!solve_seam(work, id, false)) return fail(SewError::Unsolved);
    layer = std::move(work);
    return at;
}

std::expected<BridgeSewn, SewError> sew_bridge_parts(model::Layer& layer, std::size_t a, std::size_t na,
                                                     std::size_t b, std::size_t nb, std::uint32_t id,
                                                     const Params& params, std::optional<std::uint8_t> parts) {
    model::Layer work = layer;
    auto at = join_ends(work, a, na, b, nb, id, params);
    if (!at) return std::unexpected(at.error());
    if (!solve_seam(work, id, false)) return fail(SewError::Unsolved);

    // A trial in one piece tells whether two are worth trying.
    const auto trial = detail::solve_bridge(work, at->contour, at->node, params, 1, false, std::nullopt);
    const bool try_two = parts ? *parts == 2
                               : trial && params.continuity == Continuity::Curvature && !trial->second;
    std::uint8_t used = 1;
    if (try_two) {
        model::Contour& c = work.contours[at->contour];
        const auto h2 = node_after(c, at->node, 2);
        if (h2) {
            const Point p = c.nodes[*h2].pos();
            model::Node middle;
            middle.x = p.x;
            middle.y = p.y;
            middle.kind = model::NodeKind::Curve;
            middle.smooth = true;
            const std::size_t where = *h2 + 1;
            c.nodes.insert(c.nodes.begin() + static_cast<std::ptrdiff_t>(where), {middle, handle_at(p), handle_at(p)});
            if (where <= at->node) at->node += 3;
            detail::find_seam(work, id)->parts = 2;
            used = 2;
            const auto two = detail::solve_bridge(work, at->contour, at->node, params, 2, false, std::nullopt);
            if (!parts && (!two || !two->second)) {
                c.nodes.erase(c.nodes.begin() + static_cast<std::ptrdiff_t>(where),
                              c.nodes.begin() + static_cast<std::ptrdiff_t>(where + 3));
                if (where <= at->node) at->node -= 3;
                detail::find_seam(work, id)->parts = 1;
                used = 1;
            }
        }
    }
    if (!solve_seam(work, id, true)) return fail(SewError::Unsolved);
    layer = std::move(work);
    return BridgeSewn{*at, used};
}

std::expected<void, SewError> sew_tangent(model::Layer& layer, std::size_t contour, std::size_t node,
                                          std::size_t target, std::uint32_t id, const Params& params) {
    if (contour >= layer.contours.size() || node >= layer.contours[contour].nodes.size() ||
        !model::is_on_curve(layer.contours[contour].nodes[node].kind))
        return fail(SewError::NotOnCurve);
    if (target == contour || target >= layer.contours.size()) return fail(SewError::SameContour);
    model::Layer work = layer;
    model::Node& n = work.contours[contour].nodes[node];
    if (n.seam) {
        const std::uint32_t old = *n.seam;
        std::erase_if(work.seams, [&](const Seam& s) { return s.id == old; });
    }
    n.seam = id;
    if (!register_seam(work, make_seam(id, SeamKind::Tangent, params, target))) return fail(SewError::Unsolved);
    layer = std::move(work);
    return {};
}

std::expected<std::vector<std::uint32_t>, SewError> sew_edge(model::Layer& layer, std::size_t a, std::size_t b,
                                                             std::uint32_t first_id, const Params& params,
                                                             double radius) {
    if (a == b) return fail(SewError::SameContour);
    if (a >= layer.contours.size() || b >= layer.contours.size() || !layer.contours[a].closed ||
        !layer.contours[b].closed)
        return fail(SewError::NotClosed);

    std::vector<Point> inputs;
    for (std::size_t c : {a, b})
        for (const auto& n : layer.contours[c].nodes)
            if (model::is_on_curve(n.kind)) inputs.push_back(n.pos());

    std::vector<model::Contour> result =
        edit::boolean_contours({layer.contours[a]}, {layer.contours[b]}, geom::BoolOp::Union)
            .value_or(std::vector<model::Contour>{});

    // Junctions: corners of the union that neither input had.
    std::vector<std::vector<Point>> junctions(result.size());
    bool any = false;
    for (std::size_t r = 0; r < result.size(); ++r) {
        const model::Contour& c = result[r];
        const std::vector<model::Segment> segs = c.segments();
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            if (!model::is_on_curve(c.nodes[i].kind)) continue;
            const Point p = c.nodes[i].pos();
            const bool known =
                std::any_of(inputs.begin(), inputs.end(), [&](Point q) { return geom::distance(p, q) < 0.6; });
            if (known) continue;
            const model::Segment* in = nullptr;
            const model::Segment* out = nullptr;
            for (const auto& s : segs) {
                if (!in && s.end == i) in = &s;
                if (!out && s.start == i) out = &s;
            }
            if (!in || !out) continue;
            if (geom::dot(curvature::tangent(*in, 1.0), curvature::tangent(*out, 0.0)) < 0.996) {
                junctions[r].push_back(p);
                any = true;
            }
        }
    }
    if (!any) return fail(SewError::NoContact);

    std::vector<std::uint32_t> ids;
    if (radius > 0) {
        std::uint64_t next = first_id;
        for (std::size_t r = 0; r < result.size(); ++r)
            for (Point j : junctions[r]) {
                // Ids are never wrapped round onto seams that may still exist.
                if (next > std::numeric_limits<std::uint32_t>::max()) return fail(SewError::Unsolved);
                if (fillet(result[r], j, radius, static_cast<std::uint32_t>(next))) {
                    ids.push_back(static_cast<std::uint32_t>(next));
                    ++next;
                }
            }
    }

    model::Layer work = layer;
    const std::size_t before = work.contours.size();
    work.contours.erase(work.contours.begin() + static_cast<std::ptrdiff_t>(std::max(a, b)));
    work.contours.erase(work.contours.begin() + static_cast<std::ptrdiff_t>(std::min(a, b)));
    const std::size_t union_at = work.contours.size();
    for (auto& c : result) work.contours.push_back(std::move(c));
    std::vector<std::optional<std::size_t>> moved(before);
    for (std::size_t i = 0; i < before; ++i) {
        if (i == a || i == b) moved[i] = union_at;  // the weld takes the place of both
        else moved[i] = i - (i > a ? 1 : 0) - (i > b ? 1 : 0);
    }
    renumber_targets(work, moved);
    for (std::uint32_t id : ids)
        if (!register_seam(work, make_seam(id, SeamKind::Bridge, params, std::nullopt))) return fail(SewError::Unsolved);
    layer = std::move(work);
    return ids;
}

bool make_spiro(model::Layer& layer, std::size_t contour, std::uint32_t id) {
    if (contour >= layer.contours.size()) return false;
    const model::Contour& c = layer.contours[contour];
    if (c.nodes.empty()) return false;
    if (std::count_if(c.nodes.begin(), c.nodes.end(), [](const model::Node& n) { return model::is_on_curve(n.kind); }) <
        2)
        return false;
    for (const auto& s : c.segments())
        if (s.kind == model::Segment::Kind::Quad) return false;

    model::Layer work = layer;
    std::vector<std::uint32_t> held;
    for (const auto& n : c.nodes)
        if (n.seam) held.push_back(*n.seam);
    for (std::uint32_t old : held) {
        const bool spiro =
            std::any_of(work.seams.begin(), work.seams.end(), [&](const Seam& s) { return s.id == old && s.kind == SeamKind::Spiro; });
        if (!spiro) continue;
        std::erase_if(work.seams, [&](const Seam& s) { return s.id == old && s.kind == SeamKind::Spiro; });
        detail::clear_marks(work, old);
    }
    work.contours[contour].nodes[0].seam = id;
    if (!register_seam(work, make_seam(id, SeamKind::Spiro, Params{Continuity::Curvature, 0.45, 0.2, true}, std::nullopt)))
        return false;
    layer = std::move(work);
    return true;
}

SeamShape shape(const model::Layer& layer, const Seam& seam) {
    SeamShape out;
    const auto at = detail::find_mark(layer, seam.id);
    if (!at) return out;
    const model::Contour& c = layer.contours[at->contour];
    const std::size_t n = c.nodes.size();
    switch (seam.kind) {
        case SeamKind::Bridge: {
            // Whole pieces only: a piece that would run past the end of an open contour is
            // left out, and a bridge without one has no shape.
            const bool wraps = c.closed && n >= 2;
            const std::size_t pieces = static_cast<std::size_t>(detail::pieces(seam.parts));
            std::size_t whole = 0;
            while (whole < pieces && (wraps || at->node + 3 * (whole + 1) < n)) ++whole;
            if (whole == 0) return out;
            for (std::size_t k = 0; k <= 3 * whole; ++k) out.p.push_back(c.nodes[(at->node + k) % n].pos());
            out.kind = SeamShape::Kind::Bridge;
            return out;
        }
        case SeamKind::Tangent: {
            const Point p = c.nodes[at->node].pos();
            const bool wraps = c.closed && n >= 2;
            std::optional<std::size_t> next, prev;
            if (wraps) {
                next = (at->node + 1) % n;
                prev = (at->node + n - 1) % n;
            } else {
                if (at->node + 1 < n) next = at->node + 1;
                if (at->node > 0) prev = at->node - 1;
            }
            Vec2 d{1, 0};
            if (next && c.nodes[*next].kind == model::NodeKind::Off) d = c.nodes[*next].pos() - p;
            else if (prev && c.nodes[*prev].kind == model::NodeKind::Off) d = p - c.nodes[*prev].pos();
            const double len = geom::length(d);
            out.kind = SeamShape::Kind::Tangent;
            out.p = {p};
            out.direction = len > 1e-6 ? d * (1.0 / len) : Vec2{1, 0};
            return out;
        }
        case SeamKind::Spiro: break;
    }
    return out;
}

}  // namespace quillery::seam
