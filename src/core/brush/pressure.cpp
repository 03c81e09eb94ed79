// Pressure along a stroke: a monotone piecewise-cubic profile through the node pressures over
// arc length, broken at the stroke's corners and linear along straight segments next to curves.
#include <cmath>

#include "core/brush/internal.h"
#include "core/model/layer.h"

namespace quillery::brush {

namespace detail {

geom::PathSeg to_pathseg(const model::Segment& s) {
    switch (s.kind) {
        case model::Segment::Kind::Line: return geom::Line{s.p0, s.p1};
        case model::Segment::Kind::Quad: return geom::QuadBez{s.p0, s.p1, s.p2};
        case model::Segment::Kind::Cubic: return geom::CubicBez{s.p0, s.p1, s.p2, s.p3};
    }
    return geom::Line{s.p0, s.p1};
}

double segment_length(const model::Segment& s, double accuracy) {
    if (s.kind == model::Segment::Kind::Line) return geom::distance(s.p0, s.p1);
    // A quadratic's length has a closed form; a tight accuracy stands for it.
    return geom::arc_length(to_pathseg(s), s.kind == model::Segment::Kind::Quad ? 1e-7 : accuracy);
}

double knot_pressure(const model::Node& n) { return n.w && std::isfinite(*n.w) ? *n.w : 1.0; }

BezPath polygon_path(const std::vector<Point>& pts) {
    BezPath p;
    if (pts.empty()) return p;
    p.move_to(pts.front());
    for (std::size_t i = 1; i < pts.size(); ++i) p.line_to(pts[i]);
    p.close_path();
    return p;
}

std::size_t on_curve_count(const model::Contour& c) {
    std::size_t n = 0;
    for (const auto& node : c.nodes) n += model::is_on_curve(node.kind) ? 1 : 0;
    return n;
}

}  // namespace detail

namespace {

constexpr double COS_25 = 0.9063077870366499;

bool is_line(const model::Segment& s) { return s.kind == model::Segment::Kind::Line; }

double harmonic(double d0, double d1, double h0, double h1) {
    // d0, h0: the segment before the knot; d1, h1: the one after.
    if (d0 * d1 <= 0.0) return 0.0;
    const double w1 = 2.0 * h1 + h0;
    const double w2 = h1 + 2.0 * h0;
    return (w1 + w2) / (w1 / d0 + w2 / d1);
}

double end_slope(double h0, double h1, double d0, double d1) {
    double m = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
    if (m * d0 <= 0.0) m = 0.0;
    else if (d0 * d1 < 0.0 && std::fabs(m) > 3.0 * std::fabs(d0)) m = 3.0 * d0;
    return m;
}

}  // namespace

double profile_value(const PressureSegment& s, double u) {
    if (u > 1.0) u = 1.0;
    const double u2 = u * u, u3 = u2 * u;
    const double p = (2 * u3 - 3 * u2 + 1) * s.p0 + (u3 - 2 * u2 + u) * s.m0 + (-2 * u3 + 3 * u2) * s.p1 + (u3 - u2) * s.m1;
    const double lo = std::min(s.p0, s.p1), hi = std::max(s.p0, s.p1);
    return detail::clamp(p, lo, hi);
}

double profile_slope(const PressureSegment& s, double u) {
    const double u2 = u * u;
    return (6 * u2 - 6 * u) * s.p0 + (3 * u2 - 4 * u + 1) * s.m0 + (6 * u - 6 * u2) * s.p1 + (3 * u2 - 2 * u) * s.m1;
}

Vec2 segment_tangent(const model::Segment& segment, bool at_end) {
    const geom::CubicBez c = detail::to_pathseg(segment).to_cubic();
    const Vec2 d = at_end ? (c.p3 - c.p2) * 3.0 : (c.p1 - c.p0) * 3.0;
    if (geom::length(d) < 1e-6) return c.p3 - c.p0;
    return d;
}

std::vector<std::size_t> corner_nodes(const model::Contour& contour) {
    const auto segs = contour.segments();
    std::vector<std::size_t> out;
    if (segs.size() < 2) return out;
    for (std::size_t k = 0; k + 1 < segs.size(); ++k) {
        const Vec2 a = segment_tangent(segs[k], true);
        const Vec2 b = segment_tangent(segs[k + 1], false);
        const double la = geom::length(a), lb = geom::length(b);
        if (la < 1e-9 || lb < 1e-9) continue;
        const double c = detail::clamp(geom::dot(a, b) / (la * lb), -1.0, 1.0);
        if (c < COS_25) out.push_back(segs[k].end);
    }
    return out;
}

std::vector<PressureSegment> pressure_profile(const model::Contour& contour) {
    const auto segs = contour.segments();
    const std::size_t n = segs.size();
    if (n == 0) return {};
    std::vector<double> v(n + 1), h(n), delta(n);
    for (std::size_t k = 0; k < n; ++k) v[k] = detail::knot_pressure(contour.nodes[segs[k].start]);
    v[n] = detail::knot_pressure(contour.nodes[segs[n - 1].end]);
    for (std::size_t k = 0; k < n; ++k) {
        h[k] = std::max(detail::segment_length(segs[k], 0.1), 1e-6);
        delta[k] = (v[k + 1] - v[k]) / h[k];
    }
    const auto corners = corner_nodes(contour);
    bool periodic = false;
    if (n > 1 && corners.empty()) {
        const Point a = contour.nodes[segs[0].start].pos();
        const Point b = contour.nodes[segs[n - 1].end].pos();
        const Vec2 te = segment_tangent(segs[n - 1], true);
        const Vec2 ts = segment_tangent(segs[0], false);
        const double le = geom::length(te), ls = geom::length(ts);
        periodic = geom::distance(a, b) < 2.0 && std::fabs(v[0] - v[n]) < 1e-6 && le > 1e-9 && ls > 1e-9 &&
                   geom::dot(te, ts) / (le * ls) >= COS_25;
    }
    std::vector<std::size_t> breaks{0};
    for (std::size_t k = 1; k < n; ++k) {
        for (std::size_t c : corners)
            if (c == segs[k - 1].end) {
                breaks.push_back(k);
                break;
            }
    }
    breaks.push_back(n);

    std::vector<double> m(n + 1, 0.0);
    std::vector<PressureSegment> out(n);
    for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
        const std::size_t i = breaks[b], j = breaks[b + 1];
        for (std::size_t k = i + 1; k < j; ++k) m[k] = harmonic(delta[k - 1], delta[k], h[k - 1], h[k]);
        if (periodic) {
            m[0] = m[n] = harmonic(delta[n - 1], delta[0], h[n - 1], h[0]);
        } else if (j - i == 1) {
            m[i] = m[j] = delta[i];
        } else {
            m[i] = end_slope(h[i], h[i + 1], delta[i], delta[i + 1]);
            m[j] = end_slope(h[j - 1], h[j - 2], delta[j - 1], delta[j - 2]);
        }
        for (std::size_t k = i; k <= j; ++k) {
            std::optional<std::size_t> prev, next;
            if (k > i) prev = k - 1;
            else if (periodic) prev = n - 1;
            if (k < j) next = k;
            else if (periodic) next = 0;
            const bool pl = prev && is_line(segs[*prev]);
            const bool nl = next && is_line(segs[*next]);
            if (pl != nl) m[k] = pl ? delta[*prev] : delta[*next];
        }
        for (std::size_t k = i; k < j; ++k) {
            const double d = v[k + 1] - v[k];
            PressureSegment s{v[k], v[k + 1], 0.0, 0.0};
            if (is_line(segs[k])) {
                s.m0 = s.m1 = d;
            } else if (std::fabs(d) >= 1e-12) {
                const double alpha = std::max(m[k] * h[k] / d, 0.0);
                const double beta = std::max(m[k + 1] * h[k] / d, 0.0);
                const double r2 = alpha * alpha + beta * beta;
                const double tau = r2 > 9.0 ? 3.0 / std::sqrt(r2) : 1.0;
                s.m0 = alpha * tau * d;
                s.m1 = beta * tau * d;
            }
            out[k] = s;
        }
    }
    return out;
}

}  // namespace quillery::brush
