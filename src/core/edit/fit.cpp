// Curves fitted to traced points, the guarded simplification behind them, and handles drawn out
// toward the meeting point of their directions.
#include <cmath>

#include "core/edit/internal.h"
#include "core/curvature/curvature.h"
#include "core/model/font.h"
#include "core/model/layer.h"

namespace quillery::edit {

// SWEEP_GUARD, shared with the guarded boolean operation, lives with it (sweep.cpp).
thread_local constinit std::uint64_t SIMPLIFY_FAILURES = 0;

using namespace detail;

namespace {

// The smallest working tolerance: below half a unit a rounded result cannot follow anyway.
constexpr double MIN_TOLERANCE = 0.5;
// Joins where |cross| exceeds this times |dot| of the two directions stay corners (about 31°).
constexpr double TRACE_CORNER_THRESHOLD = 0.6;
// cos 30°: a join of a fitted trace bending less than this is made smooth.
constexpr double NEARLY_SMOOTH_COS = 0.8660254037844387;
constexpr double TINY = 0.000001;

Point unit(Point v) {
    const double l = len(v);
    return v * (1.0 / l);
}

// One fitting try of the kernel, silent and without letting anything escape.
std::optional<geom::BezPath> guarded_simplify(const geom::BezPath& path, double accuracy, double corner,
                                              geom::FitLevel level, double arc_fraction, bool quick) {
    const SweepGuard guard;
    try {
        return geom::simplify(path, accuracy, {.angle_threshold = corner, .level = level, .arc_fraction = arc_fraction, .quick = quick});
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<Point> reduce_trace(const std::vector<Point>& trace, bool closed, double close_dist, double r) {
    if (closed) {
        std::vector<Point> pts = trace;
        if (pts.size() >= 4) {
            while (pts.size() > 3 && geom::distance(pts.back(), pts.front()) <= close_dist) pts.pop_back();
        }
        return scan::simplify_ring(pts, r);
    }
    return scan::simplify_polyline(trace, r);
}

// Selects the on-curve nodes of knots whose two directions turn by less than 30°, unless they
// already have both handles.
NodeSelection nearly_smooth_knots(const model::Contour& c) {
    NodeSelection sel;
    const auto knots = to_knots(c);
    const auto idx = knot_nodes(c);
    const std::size_t n = knots.size();
    if (n < 2) return sel;
    for (std::size_t k = 0; k < n; ++k) {
        if (!c.closed && (k == 0 || k + 1 == n)) continue;
        const Knot& kn = knots[k];
        if (kn.handle_in && kn.handle_out) continue;
        const Point prev = knots[(k + n - 1) % n].pos();
        const Point next = knots[(k + 1) % n].pos();
        const Point din = kn.pos() - kn.handle_in.value_or(prev);
        const Point dout = kn.handle_out.value_or(next) - kn.pos();
        const double li = len(din), lo = len(dout);
        if (li > TINY && lo > TINY && geom::dot(din, dout) / (li * lo) > NEARLY_SMOOTH_COS) sel.insert({0, idx[k]});
    }
    return sel;
}

// Perpendicular distance from p to the line through a and b; to a when a and b coincide.
double line_distance(Point p, Point a, Point b) {
    const Point ab = b - a;
    const double chord = len(ab);
    if (chord < 1e-9) return len(p - a);
    return std::abs(geom::cross(ab, p - a)) / chord;
}

// Index of the kept point nearest to p (squared distance, the lower index on ties).
std::size_t nearest_kept(const std::vector<Point>& kept, Point p) {
    std::size_t best = 0;
    double best_d = INFINITY;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const double d = geom::length_sq(kept[i] - p);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

// Gives handles back to straight segments of a fitted trace whose kept points bulge more than a
// unit away from them: the kernel's fit drew a line where the trace had a gentle curve.
void restore_curves(model::Contour& c, const std::vector<Point>& kept) {
    auto knots = to_knots(c);
    const std::size_t nk = knots.size();
    const std::size_t n = kept.size();
    const std::size_t segs = c.closed ? nk : nk - 1;
    bool changed = false;
    for (std::size_t i = 0; i < segs; ++i) {
        Knot& k0 = knots[i];
        Knot& k1 = knots[(i + 1) % nk];
        if (k0.handle_out || k1.handle_in) continue;
        const std::size_t a = nearest_kept(kept, k0.pos());
        const std::size_t b = nearest_kept(kept, k1.pos());
        std::size_t s = 0;
        if (c.closed) s = (n - a + b) % n;
        else s = b < a ? 0 : b - a;
        if (s < 3 || (c.closed && 2 * s > n)) continue;
        std::vector<Point> run;
        for (std::size_t j = 0; j <= s; ++j) run.push_back(kept[(a + j) % n]);
        run.front() = k0.pos();
        run.back() = k1.pos();
        const Point p0 = run.front(), p1 = run.back();
        if (len(p1 - p0) < TINY) continue;
        bool bulges = false;
        for (const Point p : run) bulges = bulges || line_distance(p, p0, p1) > 1.0;
        if (!bulges) continue;
        std::size_t reach = s / 4;
        reach = reach < 1 ? 1 : reach > 4 ? 4 : reach;
        const Point t0 = run[reach] - run.front();
        const Point t1 = run.back() - run[run.size() - 1 - reach];
        if (len(t0) < TINY || len(t1) < TINY) continue;
        const geom::CubicBez cubic = curvature::fit_cubic_tangents(run, unit(t0), unit(t1));
        if (!geom::is_finite(cubic.p1) || !geom::is_finite(cubic.p2)) continue;
        k0.handle_out = round_point(cubic.p1);
        k1.handle_in = round_point(cubic.p2);
        changed = true;
    }
    if (!changed) return;
    c = from_knots(knots, c.closed);
    c.detect_smooth();
}

std::size_t on_curve_count(const model::Contour& c) {
    std::size_t n = 0;
    for (const auto& node : c.nodes) n += model::is_on_curve(node.kind) ? 1 : 0;
    return n;
}

}  // namespace

std::optional<geom::BezPath> safe_simplify(const geom::BezPath& path, double accuracy, double corner_threshold,
                                           double arc_fraction, bool quick) {
    for (const geom::FitLevel level : {geom::FitLevel::Optimize, geom::FitLevel::Subdivide})
        if (auto out = guarded_simplify(path, accuracy, corner_threshold, level, arc_fraction, quick)) return out;
    ++SIMPLIFY_FAILURES;
    return std::nullopt;
}

std::optional<model::Contour> fit_trace(const std::vector<Point>& trace, bool closed, bool keep_curves,
                                        double tolerance) {
    const double t = std::isnan(tolerance) || tolerance < MIN_TOLERANCE ? MIN_TOLERANCE : tolerance;
    const double r = keep_curves ? std::min(0.5 * t, 1.0) : 0.5 * t;
    const double close_dist = keep_curves ? TINY : std::max(6.0 * t, 12.0);
    const double merge_dist = clamp(2.0 * t, 2.0, 6.0);

    const std::vector<Point> kept = reduce_trace(trace, closed, close_dist, r);
    if (kept.size() < 2 || (closed && kept.size() == 2)) return std::nullopt;

    geom::BezPath poly;
    poly.move_to(kept.front());
    for (std::size_t i = 1; i < kept.size(); ++i) poly.line_to(kept[i]);
    if (closed) poly.close_path();
    const auto fitted = safe_simplify(poly, t, TRACE_CORNER_THRESHOLD);
    if (!fitted) return std::nullopt;
    // The contour is worked on inside a layer of its own, as the layer operations expect.
    model::Layer layer;
    layer.contours = model::Contour::from_path_elements(fitted->elements);
    if (layer.contours.empty()) return std::nullopt;
    layer.contours.resize(1);
    model::Contour& c = layer.contours[0];

    round_nodes(c);
    c.closed = closed;
    if (closed) {
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            if (!model::is_on_curve(c.nodes[i].kind)) continue;
            std::rotate(c.nodes.begin(), c.nodes.begin() + std::ptrdiff_t(i), c.nodes.end());
            break;
        }
    }
    tidy_contour_with(c, true);
    add_extremes(layer);
    const NodeSelection sel = nearly_smooth_knots(c);
    if (!sel.empty()) smooth_nodes(layer, sel);

    merge_close_nodes(c, merge_dist);
    tidy_contour_with(c, true);
    repair_handles(c);

    if (keep_curves && kept.size() > 3 && to_knots(c).size() >= 2) restore_curves(c, kept);

    const std::size_t on = on_curve_count(c);
    if (on < (c.closed ? 3u : 2u)) return std::nullopt;
    return std::move(c);
}

std::size_t fit_curves(model::Layer& layer, const NodeSelection& sel, double ratio) {
    std::size_t total = 0;
    for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
        model::Contour& c = layer.contours[ci];
        auto knots = to_knots(c);
        const std::size_t n = knots.size();
        if (n < 2) continue;
        const auto mask = knot_mask(c, ci, sel);
        const std::size_t segs = c.closed ? n : n - 1;
        std::size_t reshaped = 0;
        for (std::size_t j = 0; j < segs; ++j) {
            const std::size_t j1 = (j + 1) % n;
            if (!mask[j] && !mask[j1]) continue;
            Knot& s = knots[j];
            Knot& e = knots[j1];
            if (!s.handle_out || !e.handle_in) continue;
            const Point p = s.pos(), q = e.pos();
            const Point hu = *s.handle_out - p, hv = *e.handle_in - q;
            if (len(hu) < TINY || len(hv) < TINY) continue;
            const Point u = unit(hu), v = unit(hv);
            const double uv = geom::cross(u, v);
            if (std::abs(uv) < 1e-9) continue;
            // P + a·u = Q + b·v.
            const Point d = q - p;
            const double a = geom::cross(d, v) / uv;
            const double b = geom::cross(d, u) / uv;
            if (!(a > 0.0 && b > 0.0)) continue;
            s.handle_out = p + u * (ratio * a);
            e.handle_in = q + v * (ratio * b);
            ++reshaped;
        }
        if (reshaped == 0) continue;
        model::Contour rebuilt = from_knots(knots, c.closed);
        round_nodes(rebuilt);
        rebuilt.detect_smooth();
        c.nodes = std::move(rebuilt.nodes);
        c.closed = rebuilt.closed;
        total += reshaped;
    }
    return total;
}

}  // namespace quillery::edit
