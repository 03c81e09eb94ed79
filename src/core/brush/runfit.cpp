// Fitting one run of a stroke's outline (the points between two corners or long edges) with
// cubic curves: thinned, refined by interpolating subdivision that respects sharp and soft
// vertices, fitted, and with folded control points repaired.
#include <algorithm>
#include <cmath>

#include "core/brush/internal.h"
#include "core/panic/panic.h"

namespace quillery::brush {

namespace {

Vec2 unit_or(Vec2 v, Vec2 fallback) {
    const double l = geom::length(v);
    return l > 1e-9 ? v * (1.0 / l) : fallback;
}

// P pulled in towards `to` to the distance `len` when it lies farther.
Point pull(Point p, Point to, double len) {
    const double d = geom::distance(p, to);
    if (d < 1e-9 || d <= len) return p;
    return to + (p - to) * (len / d);
}

bool controls_ok(Point a, Point b, Point c1, Point c2) {
    const Vec2 u = b - a;
    const double D = geom::length_sq(u);
    const double s1 = geom::dot(c1 - a, u) / D;
    const double s2 = geom::dot(c2 - a, u) / D;
    if (!(s1 >= -1e-9 && s2 <= 1.0 + 1e-9)) return false;
    return s1 <= s2 || s1 * (1.0 - s2) >= (s2 - s1) * (s2 - s1);
}

}  // namespace

ArcPolyline::ArcPolyline(std::vector<Point> points) : pts_(std::move(points)) {
    cum_.assign(pts_.size(), 0.0);
    for (std::size_t i = 1; i < pts_.size(); ++i) cum_[i] = cum_[i - 1] + geom::distance(pts_[i - 1], pts_[i]);
    total_ = std::max(cum_.empty() ? 0.0 : cum_.back(), 1e-9);
}

std::pair<Point, Vec2> ArcPolyline::sample(double t) const {
    const std::size_t n = pts_.size();
    if (n == 0) return {{}, {1, 0}};
    if (n == 1) return {pts_[0], {1, 0}};
    const double x = detail::clamp(t, 0.0, 1.0) * total_;
    std::size_t k = static_cast<std::size_t>(std::upper_bound(cum_.begin(), cum_.end(), x) - cum_.begin());
    k = std::clamp<std::size_t>(k, 1, n - 1);
    const double u = detail::clamp((x - cum_[k - 1]) / std::max(cum_[k] - cum_[k - 1], 1e-9), 0.0, 1.0);
    const Point p = geom::lerp(pts_[k - 1], pts_[k], u);
    auto dir = [&](std::size_t e) { return unit_or(pts_[e + 1] - pts_[e], {1, 0}); };
    const std::size_t e = k - 1;  // this edge
    const Vec2 here = dir(e);
    const Vec2 before = dir(e == 0 ? e : e - 1);
    const Vec2 after = dir(e + 2 < n ? e + 1 : e);
    Vec2 blend;
    if (u < 0.5) {
        const Vec2 from = (before + here) * 0.5;
        blend = geom::lerp(from, here, u / 0.5);
    } else {
        const Vec2 to = (here + after) * 0.5;
        blend = geom::lerp(here, to, (u - 0.5) / 0.5);
    }
    const double bl = geom::length(blend);
    return {p, bl < 1e-9 ? here : blend * (1.0 / bl)};
}

Vec2 ArcPolyline::deriv(double t) const { return sample(t).second * total_; }

void ArcPolyline::breaks(double t0, double t1, std::vector<double>& out) const {
    for (std::size_t i = 1; i + 1 < pts_.size(); ++i) {
        const double t = cum_[i] / total_;
        if (t > t0 && t < t1) out.push_back(t);
    }
}

std::vector<Point> refine_round(const std::vector<Point>& p, Point before, Point after) {
    const std::size_t n = p.size();
    if (n < 3) return p;
    std::vector<char> sharp(n, 0), soft(n, 0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double l1 = geom::distance(p[i], p[i - 1]);
        const double l2 = geom::distance(p[i + 1], p[i]);
        double theta = 0.0;
        if (l1 >= 1e-9 && l2 >= 1e-9)
            theta = std::acos(detail::clamp(geom::dot(p[i] - p[i - 1], p[i + 1] - p[i]) / (l1 * l2), -1.0, 1.0));
        sharp[i] = l1 >= 3.0 && l2 >= 3.0 && theta >= 1.0;
        soft[i] = theta >= 0.35 && !sharp[i] && (l1 < 6.0 || l2 < 6.0);
    }
    std::vector<Point> out{p[0]};
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (i != 0) out.push_back(soft[i] ? p[i] + (p[i + 1] - p[i]) * 0.25 : p[i]);
        const Point a = p[i], b = p[i + 1];
        Point ins;
        if (sharp[i] || soft[i] || sharp[i + 1] || soft[i + 1]) {
            ins = (a + b) * 0.5;
        } else {
            const double len = geom::distance(a, b);
            const Point P = pull(i == 0 ? before : p[i - 1], a, len);
            const Point Q = pull(i + 2 < n ? p[i + 2] : after, b, len);
            ins = (a * 9.0 + b * 9.0 - P - Q) * (1.0 / 16.0);
        }
        out.push_back(ins);
        if (soft[i + 1]) out.push_back(a + (b - a) * 0.75);
    }
    out.push_back(p[n - 1]);
    return out;
}

void repair_controls(geom::CubicBez& c) {
    const Vec2 u = c.p3 - c.p0;
    const double D = geom::length_sq(u);
    if (D < 1e-12) return;
    if (controls_ok(c.p0, c.p3, c.p1, c.p2)) return;
    const double third = std::sqrt(D) / 3.0;
    const Vec2 v1 = c.p1 - c.p0;
    const Vec2 v2 = c.p2 - c.p3;
    const Vec2 d1 = geom::length(v1) > 1e-9 && geom::dot(v1, u) > 0 ? unit_or(v1, u) : unit_or(u, {1, 0});
    const Vec2 d2 = geom::length(v2) > 1e-9 && geom::dot(v2, u) < 0 ? unit_or(v2, -u) : unit_or(-u, {-1, 0});
    const Point n1 = c.p0 + d1 * third;
    const Point n2 = c.p3 + d2 * third;
    if (controls_ok(c.p0, c.p3, n1, n2)) {
        c.p1 = n1;
        c.p2 = n2;
    } else {
        c.p1 = c.p0 + u * (1.0 / 3.0);
        c.p2 = c.p3 - u * (1.0 / 3.0);
    }
}

BezPath single_cubic(const std::vector<Point>& p, Point S, Point E) {
    const double third = geom::distance(S, E) / 3.0;
    const Point p1 = p.size() > 1 ? p[1] : E;
    const Point pm = p.size() > 1 ? p[p.size() - 2] : S;
    const Point c1 = geom::distance(p1, S) < 1e-9 ? S + (E - S) * (1.0 / 3.0) : S + unit_or(p1 - S, {1, 0}) * third;
    const Point c2 = geom::distance(pm, E) < 1e-9 ? E + (S - E) * (1.0 / 3.0) : E + unit_or(pm - E, {1, 0}) * third;
    BezPath out;
    out.move_to(S);
    out.curve_to(c1, c2, E);
    return out;
}

RunFit fit_run(const std::vector<Point>& run, Point before, Point after, double reduction, double accuracy,
               bool optimise, const RunFitter& fitter) {
    const Point first = run.front(), last = run.back();
    std::vector<Point> list = reduce_polyline(run, reduction);
    for (int round = 0; round < 3 && list.size() >= 3; ++round) list = refine_round(list, before, after);
    list = reduce_polyline(list, 0.3);
    std::vector<Point> kept;
    for (const Point& p : list)
        if (kept.empty() || geom::distance(p, kept.back()) >= 0.5) kept.push_back(p);
    if (kept.size() < 2) kept = {first, last};
    kept.back() = last;

    RunFit out;
    auto from_path = [&](const BezPath& path) {
        Point cur = first;
        for (std::size_t i = 1; i < path.elements.size(); ++i) {
            const auto& el = path.elements[i];
            geom::CubicBez c{cur, el.p[0], el.p[1], el.p[2]};
            out.curves.push_back(c);
            cur = el.p[2];
        }
    };
    if (kept.size() == 2) {
        from_path(single_cubic(kept, first, last));
        out.refined = std::move(kept);
        return out;
    }
    const ArcPolyline source(kept);
    const geom::FitLevel level = optimise ? geom::FitLevel::Optimize : geom::FitLevel::Subdivide;
    std::optional<BezPath> fitted;
    {
        // A failing fit is contained here: its panic is shown to the hook while the guard
        // silences it, so no crash report comes of a run that simply gets one cubic.
        const edit::SweepGuard guard;
        try {
            fitted = fitter ? fitter(source, accuracy, level) : geom::fit_to_bezpath(source, accuracy, level);
        } catch (...) {
            panic::report_current_exception();
            fitted.reset();
        }
    }
    bool usable = fitted && fitted->elements.size() >= 2 && fitted->elements.front().kind == geom::PathEl::Kind::MoveTo;
    if (usable)
        for (std::size_t i = 1; i < fitted->elements.size(); ++i)
            usable = usable && fitted->elements[i].kind == geom::PathEl::Kind::CubicTo;
    if (!usable) {
        from_path(single_cubic(kept, first, last));
        out.refined = std::move(kept);
        return out;
    }
    fitted->elements.front().p[0] = first;
    fitted->elements.back().p[2] = last;
    from_path(*fitted);
    // A cubic that sweeps half a turn or more has controls leaning back over its chord; the
    // repair would straighten a good fit into a line across the ink. Split at its middle
    // (the same curve) until the halves stand, then repair what still folds back.
    std::vector<geom::CubicBez> chain;
    for (const auto& c : out.curves) {
        std::vector<geom::CubicBez> pending{c};
        for (int depth = 0; depth < 3 && !pending.empty(); ++depth) {
            std::vector<geom::CubicBez> next;
            for (const auto& p : pending) {
                if (controls_ok(p.p0, p.p3, p.p1, p.p2) || geom::length_sq(p.p3 - p.p0) < 1e-12) {
                    next.push_back(p);
                    continue;
                }
                const auto [a, b] = geom::split(p, 0.5);
                next.push_back(a);
                next.push_back(b);
            }
            pending = std::move(next);
            bool all_ok = true;
            for (const auto& p : pending) all_ok = all_ok && (controls_ok(p.p0, p.p3, p.p1, p.p2) || geom::length_sq(p.p3 - p.p0) < 1e-12);
            if (all_ok) break;
        }
        chain.insert(chain.end(), pending.begin(), pending.end());
    }
    out.curves = std::move(chain);
    for (auto& c : out.curves) repair_controls(c);
    // Repairs keep end points, so the chain stays joined.
    out.refined = std::move(kept);
    return out;
}

}  // namespace quillery::brush
