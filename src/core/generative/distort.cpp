// Outline distortion styles: Rough, Teeth and Shards.
#include <cmath>
#include <numbers>
#include <numeric>
#include <optional>

#include "core/generative/internal.h"
#include "core/model/layer.h"

namespace quillery::generative {

using namespace detail;
using geom::Point;

void simplify_marks(const std::vector<Point>& points, std::size_t count, std::size_t first, std::size_t last,
                    std::vector<bool>& marks) {
    if (count == 0) return;
    for (;;) {
        const Point a = points[first % count], b = points[last % count];
        const Point chord = b - a;
        const double clen = geom::length(chord);
        double best = -1.0;
        std::size_t far = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const Point p = points[i % count];
            const double d = clen < 1e-9 ? geom::distance(p, a) : std::abs(geom::cross(chord, p - a)) / clen;
            if (d > best) {
                best = d;
                far = i;
            }
        }
        if (last - first <= 5 && best <= 1.0) return;
        const std::size_t split = best > 1.0 ? far : (first + last) / 2;
        marks[split % count] = true;
        simplify_marks(points, count, first, split, marks);
        first = split;
    }
}

namespace detail {

namespace {

using C = std::vector<model::Contour>;

// The flattened contour, closed by repeating its first point when it does not end on it.
std::vector<Point> polyline(const model::Contour& c) {
    const geom::BezPath flat = geom::flatten(c.path(), 0.2);
    std::vector<Point> pts;
    for (const auto& el : flat.elements) {
        if (el.kind == geom::PathEl::Kind::MoveTo || el.kind == geom::PathEl::Kind::LineTo) pts.push_back(el.p[0]);
    }
    if (!pts.empty() && geom::distance(pts.back(), pts.front()) > 1e-6) pts.push_back(pts.front());
    return pts;
}

std::vector<Point> sample(const std::vector<Point>& pts, double total, std::size_t n) {
    std::vector<Point> out;
    std::size_t seg = 0;
    double start = 0.0;
    const std::size_t nseg = pts.size() < 2 ? 0 : pts.size() - 1;
    auto seg_len = [&](std::size_t i) { return nan_max(geom::distance(pts[i], pts[i + 1]), 1e-9); };
    for (std::size_t j = 0; j < n; ++j) {
        const double s = static_cast<double>(j) * total / static_cast<double>(n);
        while (seg < nseg && s > start + seg_len(seg)) {
            start += seg_len(seg);
            ++seg;
        }
        if (seg >= nseg) break;
        const double t = clamp_lo_hi((s - start) / seg_len(seg), 0.0, 1.0);
        out.push_back(geom::lerp(pts[seg], pts[seg + 1], t));
    }
    return out;
}

model::Contour catmull_rom(const std::vector<Point>& q) {
    const std::size_t M = q.size();
    model::Contour c;
    c.closed = true;
    auto at = [&](std::ptrdiff_t i) { return q[static_cast<std::size_t>((i % static_cast<std::ptrdiff_t>(M) + M) % M)]; };
    auto node = [](Point p, model::NodeKind k, bool smooth) {
        return model::Node{.x = std::round(p.x), .y = std::round(p.y), .kind = k, .smooth = smooth};
    };
    for (std::size_t m = 0; m < M; ++m) {
        const auto mi = static_cast<std::ptrdiff_t>(m);
        const Point P0 = at(mi - 1), P1 = at(mi), P2 = at(mi + 1), P3 = at(mi + 2);
        const double d1 = nan_max(std::sqrt(geom::distance(P1, P0)), 1e-6);
        const double d2 = nan_max(std::sqrt(geom::distance(P2, P1)), 1e-6);
        const double d3 = nan_max(std::sqrt(geom::distance(P3, P2)), 1e-6);
        const Point c1 = (d1 * d1 * P2 - d2 * d2 * P0 + (2 * d1 * d1 + 3 * d1 * d2 + d2 * d2) * P1) *
                         (1.0 / (3 * d1 * (d1 + d2)));
        const Point c2 = (d3 * d3 * P1 - d2 * d2 * P3 + (2 * d3 * d3 + 3 * d3 * d2 + d2 * d2) * P2) *
                         (1.0 / (3 * d3 * (d3 + d2)));
        c.nodes.push_back(node(c1, model::NodeKind::Off, false));
        c.nodes.push_back(node(c2, model::NodeKind::Off, false));
        c.nodes.push_back(node(P2, model::NodeKind::Curve, true));
    }
    // Begin with the first on-curve node.
    std::rotate(c.nodes.begin(), c.nodes.begin() + 2, c.nodes.end());
    return c;
}

std::size_t on_curve_count(const model::Contour& c) {
    std::size_t n = 0;
    for (const auto& node : c.nodes) n += model::is_on_curve(node.kind) ? 1 : 0;
    return n;
}

C rough_or_teeth(const Prepared& s, const GenParams& q, bool rough) {
    const double step0 = rough ? s.p / 5.0 : s.p / 2.0;
    const double step = nan_max(step0, 2.0);
    C outputs;
    for (std::size_t ci = 0; ci < s.u.size(); ++ci) {
        const model::Contour& contour = s.u[ci];
        const auto pts = polyline(contour);
        double L = 0.0;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) L += geom::distance(pts[i], pts[i + 1]);
        if (!(L >= 3.0 * step)) {
            outputs.push_back(contour);
            continue;
        }
        const std::size_t n = static_cast<std::size_t>(nan_max(std::round(L / step), 3.0));
        const auto p = sample(pts, L, n);
        if (p.size() < 4) {
            outputs.push_back(contour);
            continue;
        }
        // The walk may stop early; the ring is the samples it produced.
        const std::size_t m = p.size();
        std::vector<Point> moved(m);
        std::uint64_t period = 1;
        if (rough) period = static_cast<std::uint64_t>(nan_max(std::round(static_cast<double>(n) * step0 / s.p), 1.0));
        for (std::size_t i = 0; i < m; ++i) {
            const Point v = p[(i + 1) % m] - p[(i + m - 1) % m];
            const Point normal = Point{-v.y, v.x} * (1.0 / nan_max(geom::length(v), 1e-9));
            double d;
            if (rough) {
                d = noise(q.seed, ci, period, static_cast<double>(period) * static_cast<double>(i) / static_cast<double>(n)) *
                    q.amount;
            } else {
                d = i % 2 == 0 ? q.amount : -q.amount;
            }
            moved[i] = p[i] + d * normal;
        }
        if (!rough) {
            outputs.push_back(polygon(moved));
            continue;
        }
        std::vector<bool> marks(m, false);
        const std::size_t half = m / 2;
        marks[0] = true;
        marks[half] = true;
        simplify_marks(moved, m, 0, half, marks);
        simplify_marks(moved, m, half, m, marks);
        std::vector<Point> kept;
        for (std::size_t i = 0; i < m; ++i) {
            if (!marks[i]) continue;
            if (!kept.empty() && geom::distance(kept.back(), moved[i]) < 1e-6) continue;
            kept.push_back(moved[i]);
        }
        if (kept.size() >= 3) {
            model::Contour curve = catmull_rom(kept);
            edit::tidy_contour_with(curve, true);
            if (on_curve_count(curve) >= 3) {
                outputs.push_back(std::move(curve));
                continue;
            }
        }
        outputs.push_back(polygon(moved));
    }
    return unite(outputs);
}

// A point strictly inside the region a contour encloses: a little way off the middle of its
// longest segment, on the side its direction keeps inside. None for a contour too thin to hold one.
std::optional<Point> inside_point(const geom::BezPath& path) {
    const auto segs = geom::segments(path);
    std::vector<std::size_t> order(segs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<double> lengths(segs.size());
    for (std::size_t i = 0; i < segs.size(); ++i) lengths[i] = geom::distance(segs[i].start(), segs[i].end());
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lengths[a] > lengths[b]; });
    const double side = geom::signed_area(path) > 0.0 ? 1.0 : -1.0;
    for (std::size_t i : order) {
        const Point m = geom::eval(segs[i], 0.5);
        const Point d = geom::deriv(segs[i], 0.5);
        const double l = geom::length(d);
        if (!(l > 1e-9)) continue;
        for (double e : {0.25, 0.05}) {
            const Point p = m + Point{-d.y, d.x} * (side * e / l);
            if (geom::winding(path, p) != 0) return p;
        }
    }
    return std::nullopt;
}

C shards(const Prepared& s, const GenParams& q) {
    const double gap = s.t;
    const std::uint64_t cuts = static_cast<std::uint64_t>(clamp_lo_hi(std::round(q.amount), 1.0, 24.0));
    const double D = std::hypot(s.w, s.h);
    model::Layer layer;
    layer.contours = s.u;
    for (std::uint64_t k = 0; k < cuts; ++k) {
        const std::uint64_t word = gen_stream(q.seed, k);
        const double dx = (2.0 * gen_unit(word, 0x7eb08eda39c9cb72ULL) - 1.0) * s.w * 0.35;
        const double dy = (2.0 * gen_unit(word, 0x3e08d64756aeb12bULL) - 1.0) * s.h * 0.35;
        const double th = (2.0 * gen_unit(word, 0xbf58476d1ce4e5b9ULL) - 1.0) * std::numbers::pi;
        const Point Q = s.centre + Point{dx, dy};
        const Point r{D * std::cos(th), D * std::sin(th)};
        edit::knife(layer, Q.x - r.x, Q.y - r.y, Q.x + r.x, Q.y + r.y);
    }
    // The knife cuts a counter along with the contour that holds it and leaves each counter
    // piece inside its outer piece, touching it along the cut; the directions it leaves on
    // thin pieces along a cut are not to be trusted. Each piece's nesting is read again from a
    // point inside it: the larger contours around that point.
    auto& cs = layer.contours;
    const std::size_t n = cs.size();
    std::vector<geom::BezPath> paths(n);
    std::vector<double> sizes(n);
    std::vector<std::optional<Point>> inner(n);
    for (std::size_t i = 0; i < n; ++i) {
        paths[i] = cs[i].path();
        sizes[i] = std::abs(geom::signed_area(paths[i]));
        inner[i] = inside_point(paths[i]);
    }
    // owner: the smallest contour around a piece, or the piece itself when none holds it.
    std::vector<std::size_t> owner(n);
    for (std::size_t k = 0; k < n; ++k) {
        owner[k] = k;
        if (!inner[k]) continue;
        std::size_t depth = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == k || !(sizes[j] > sizes[k]) || geom::winding(paths[j], *inner[k]) == 0) continue;
            ++depth;
            if (owner[k] == k || sizes[j] < sizes[owner[k]]) owner[k] = j;
        }
        if ((geom::signed_area(paths[k]) > 0.0) != (depth % 2 == 0)) cs[k].reverse();
        // A piece inside a counter is a piece of its own.
        if (depth % 2 == 0) owner[k] = k;
    }
    if (!(gap > 0.0)) return std::move(cs);
    // A piece and its counters fly away together, by the centre of the outer piece, so that
    // no counter crosses the outline that holds it.
    std::vector<Point> push(n);
    for (std::size_t j = 0; j < n; ++j) {
        if (owner[j] != j) continue;
        const Point d = geom::bbox(paths[j]).center() - s.centre;
        push[j] = d * (gap / nan_max(geom::length(d), 1e-9));
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Point d = push[owner[i]];
        for (auto& node : cs[i].nodes) {
            node.x += d.x;
            node.y += d.y;
        }
    }
    // Pieces flying away from the centre along different lines can still run into each other:
    // where they overlap they are joined into one outline, so that the result never holds two
    // contours over one another. Pieces that part stay as they are.
    // Crumbs of 4 u² or less, which the result would not keep, go first.
    drop_small(cs);
    if (auto joined = edit::boolean_contours(cs, {}, geom::BoolOp::Union)) return std::move(*joined);
    // Where the one union cannot close its outlines (thin pieces crossing at grazing angles),
    // the pieces are joined one at a time; a piece that still cannot be joined stays apart.
    std::vector<model::Contour> joined;
    for (auto& c : cs) {
        auto next = edit::boolean_contours(joined, {c}, geom::BoolOp::Union);
        if (next)
            joined = std::move(*next);
        else
            joined.push_back(std::move(c));
    }
    return joined;
}

}  // namespace

std::vector<model::Contour> distort_style(const Prepared& s, const GenParams& q) {
    switch (q.kind) {
        case GenStyle::Rough: return rough_or_teeth(s, q, true);
        case GenStyle::Zigzag: return rough_or_teeth(s, q, false);
        case GenStyle::Shards: return shards(s, q);
        default: return {};
    }
}

}  // namespace detail

}  // namespace quillery::generative
