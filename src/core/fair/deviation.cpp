// How far two drawings lie apart: the larger of the two one-sided distances between their
// flattened polylines.
#include <cmath>
#include <limits>

#include "core/fair/fair.h"

namespace quillery::fair {

namespace {

constexpr double FLATTEN_TOLERANCE = 0.25;
constexpr double SHORT_EDGE_SQ = 1e-12;

std::vector<Point> flat_points(const geom::BezPath& path) {
    std::vector<Point> out;
    for (const auto& el : geom::flatten(path, FLATTEN_TOLERANCE).elements) {
        switch (el.kind) {
            case geom::PathEl::Kind::ClosePath: break;
            case geom::PathEl::Kind::MoveTo:
            case geom::PathEl::Kind::LineTo: out.push_back(el.p[0]); break;
            case geom::PathEl::Kind::QuadTo: out.push_back(el.p[1]); break;
            case geom::PathEl::Kind::CubicTo: out.push_back(el.p[2]); break;
        }
    }
    return out;
}

double edge_distance_sq(Point p, Point a, Point b) {
    const geom::Vec2 ab = b - a;
    const double l2 = geom::length_sq(ab);
    if (l2 < SHORT_EDGE_SQ) return geom::length_sq(p - a);
    double t = geom::dot(p - a, ab) / l2;
    t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
    return geom::length_sq(p - geom::lerp(a, b, t));
}

double one_sided(const std::vector<Point>& from, const std::vector<Point>& to) {
    double worst = 0.0;
    for (const Point p : from) {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i + 1 < to.size() && best > 0.0; ++i) best = std::min(best, edge_distance_sq(p, to[i], to[i + 1]));
        worst = std::max(worst, best);
    }
    return std::sqrt(worst);
}

}  // namespace

double deviation(const geom::BezPath& a, const geom::BezPath& b) {
    const auto pa = flat_points(a);
    const auto pb = flat_points(b);
    if (pa.size() < 2 || pb.size() < 2) return std::numeric_limits<double>::max();
    return std::max(one_sided(pa, pb), one_sided(pb, pa));
}

}  // namespace quillery::fair
