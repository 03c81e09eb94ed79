// Derivatives, tangent and signed curvature of contour segments; the comb and the jumps.
#include <cmath>

#include "core/curvature/curvature.h"
#include "core/model/layer.h"

namespace quillery::curvature {

namespace {

// Below this speed the curve is taken as standing still at the parameter.
constexpr double MIN_SPEED = 1e-6;
constexpr double NUDGE = 0.001;
constexpr int NUDGES = 3;
constexpr double MEASURE_MIN_CHORD = 1e-9;
// |sin| of the angle between the two tangents above which a join is a corner.
constexpr double MEASURE_CORNER_SIN = 0.035;
// Below this curvature (1/units) both sides count as straight.
constexpr double MEASURE_FLAT_CURVATURE = 4e-4;
constexpr double JUMP_RATIO = 0.25;

// The first derivative evaluation that moves, from t clamped and nudged towards the middle.
std::optional<Derivatives> moving_derivatives(const model::Segment& seg, double t) {
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    for (int i = 0; i <= NUDGES; ++i) {
        const Derivatives d = derivatives(seg, t);
        if (geom::length(d.first) > MIN_SPEED) return d;
        t += t < 0.5 ? NUDGE : -NUDGE;
    }
    return std::nullopt;
}

Point bernstein(const model::Segment& seg, double t) {
    const double s = 1.0 - t;
    switch (seg.kind) {
    case model::Segment::Kind::Line: return geom::lerp(seg.p0, seg.p1, t);
    case model::Segment::Kind::Quad: return s * s * seg.p0 + 2 * s * t * seg.p1 + t * t * seg.p2;
    case model::Segment::Kind::Cubic: break;
    }
    return s * s * s * seg.p0 + 3 * s * s * t * seg.p1 + 3 * s * t * t * seg.p2 + t * t * t * seg.p3;
}

}  // namespace

Derivatives derivatives(const model::Segment& seg, double t) {
    const double s = 1.0 - t;
    switch (seg.kind) {
    case model::Segment::Kind::Line: return {seg.p1 - seg.p0, {0, 0}};
    case model::Segment::Kind::Quad:
        return {2.0 * (s * (seg.p1 - seg.p0) + t * (seg.p2 - seg.p1)), 2.0 * (seg.p2 - 2.0 * seg.p1 + seg.p0)};
    case model::Segment::Kind::Cubic: break;
    }
    return {3.0 * (s * s * (seg.p1 - seg.p0) + 2 * s * t * (seg.p2 - seg.p1) + t * t * (seg.p3 - seg.p2)),
            6.0 * (s * (seg.p2 - 2.0 * seg.p1 + seg.p0) + t * (seg.p3 - 2.0 * seg.p2 + seg.p1))};
}

Vec2 tangent(const model::Segment& seg, double t) {
    if (const auto d = moving_derivatives(seg, t)) return d->first * (1.0 / geom::length(d->first));
    const Vec2 chord = seg.end_point() - seg.p0;
    const double len = geom::length(chord);
    return len > MEASURE_MIN_CHORD ? chord * (1.0 / len) : Vec2{1, 0};
}

double curvature(const model::Segment& seg, double t) {
    const auto d = moving_derivatives(seg, t);
    if (!d) return 0.0;
    const double speed = geom::length(d->first);
    return geom::cross(d->first, d->second) / (speed * speed * speed);
}

std::vector<std::vector<CombSample>> comb(const model::Contour& contour, std::size_t n) {
    if (n < 2) n = 2;
    std::vector<std::vector<CombSample>> out;
    for (const model::Segment& seg : contour.segments()) {
        if (seg.kind == model::Segment::Kind::Line) continue;
        std::vector<CombSample> teeth;
        teeth.reserve(n + 1);
        for (std::size_t i = 0; i <= n; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(n);
            const Point p = bernstein(seg, t);
            const Vec2 tg = tangent(seg, t);
            teeth.push_back({p.x, p.y, -tg.y, tg.x, curvature(seg, t)});
        }
        out.push_back(std::move(teeth));
    }
    return out;
}

std::vector<CurvatureJump> contour_jumps(const model::Contour& contour, std::size_t contour_index) {
    std::vector<CurvatureJump> out;
    const std::vector<model::Segment> segs = contour.segments();
    for (std::size_t i = 0; i < contour.nodes.size(); ++i) {
        const model::Node& node = contour.nodes[i];
        if (!model::is_on_curve(node.kind)) continue;
        const model::Segment* in = nullptr;
        const model::Segment* out_seg = nullptr;
        for (const model::Segment& s : segs) {
            if (!in && s.end == i) in = &s;
            if (!out_seg && s.start == i) out_seg = &s;
        }
        if (!in || !out_seg) continue;
        const bool in_line = in->kind == model::Segment::Kind::Line;
        const bool out_line = out_seg->kind == model::Segment::Kind::Line;
        if (in_line && out_line) continue;
        const Vec2 u = tangent(*in, 1.0);
        const Vec2 v = tangent(*out_seg, 0.0);
        if (geom::dot(u, v) < 0 || std::fabs(geom::cross(u, v)) > MEASURE_CORNER_SIN) continue;
        const double k_in = curvature(*in, 1.0);
        const double k_out = curvature(*out_seg, 0.0);
        const double m = std::fmax(std::fabs(k_in), std::fabs(k_out));
        if (!(m >= MEASURE_FLAT_CURVATURE)) continue;
        if (std::fabs(k_in - k_out) / m > JUMP_RATIO)
            out.push_back({contour_index, i, node.x, node.y, k_in, k_out, in_line || out_line});
    }
    return out;
}

std::vector<CurvatureJump> collect_jumps(std::span<const model::Contour> contours) {
    std::vector<CurvatureJump> out;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        std::vector<CurvatureJump> one = contour_jumps(contours[i], i);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

std::vector<CurvatureJump> jumps(const model::Layer& layer) { return collect_jumps(layer.contours); }

}  // namespace quillery::curvature
