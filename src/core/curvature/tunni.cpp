// Tunni points and handles of cubic segments: reading the two handle ratios, setting them, and
// dragging their mean along the chord-midpoint–Tunni-point axis.
#include <cmath>

#include "core/curvature/curvature.h"
#include "core/model/layer.h"

namespace quillery::curvature {

namespace {

constexpr double MIN_HANDLE = 1e-6;
constexpr double PARALLEL = 1e-9;
constexpr double MIN_AXIS_SQ = 1e-9;
// Ratio 0 would retract a handle and lose its direction for good.
constexpr double MIN_RATIO = 0.02;
constexpr double MAX_RATIO = 1.5;

struct CubicAt {
    std::size_t i0, i1, i2, i3;
};

std::optional<CubicAt> cubic_at(const model::Contour& c, std::size_t a) {
    const std::size_t n = c.nodes.size();
    if (a >= n) return std::nullopt;
    if (!c.closed && a + 3 >= n) return std::nullopt;
    const CubicAt at{a, (a + 1) % n, (a + 2) % n, (a + 3) % n};
    using model::NodeKind;
    if (!model::is_on_curve(c.nodes[at.i0].kind) || c.nodes[at.i1].kind != NodeKind::Off ||
        c.nodes[at.i2].kind != NodeKind::Off || !model::is_on_curve(c.nodes[at.i3].kind))
        return std::nullopt;
    return at;
}

double clamp_ratio(double r) {
    if (!(r >= MIN_RATIO)) r = MIN_RATIO;
    if (r > MAX_RATIO) r = MAX_RATIO;
    return r;
}

}  // namespace

std::optional<TunniRatios> tunni_ratios(const model::Contour& contour, std::size_t a) {
    const auto at = cubic_at(contour, a);
    if (!at) return std::nullopt;
    const Point p0 = contour.nodes[at->i0].pos();
    const Point p3 = contour.nodes[at->i3].pos();
    const Vec2 h1 = contour.nodes[at->i1].pos() - p0;
    const Vec2 h2 = contour.nodes[at->i2].pos() - p3;
    if (geom::length(h1) < MIN_HANDLE || geom::length(h2) < MIN_HANDLE) return std::nullopt;
    const double c = geom::cross(h1, h2);
    if (!(std::fabs(c) >= PARALLEL)) return std::nullopt;
    const Vec2 d = p3 - p0;
    const double s = geom::cross(d, h2) / c;
    const double u = geom::cross(d, h1) / c;
    if (!(s > 0 && u > 0)) return std::nullopt;
    const Point t = p0 + s * h1;
    return TunniRatios{t, geom::length(h1) / geom::distance(t, p0), geom::length(h2) / geom::distance(t, p3)};
}

std::optional<Point> tunni_handle(const model::Contour& contour, std::size_t a) {
    if (!tunni_ratios(contour, a)) return std::nullopt;
    const std::size_t n = contour.nodes.size();
    return geom::lerp(contour.nodes[(a + 1) % n].pos(), contour.nodes[(a + 2) % n].pos(), 0.5);
}

bool set_tunni(model::Contour& contour, std::size_t a, double r1, double r2) {
    if (std::isnan(r1) || std::isnan(r2)) return false;
    const auto tr = tunni_ratios(contour, a);
    if (!tr) return false;
    const std::size_t n = contour.nodes.size();
    const Point p0 = contour.nodes[a].pos();
    const Point p3 = contour.nodes[(a + 3) % n].pos();
    const Point h1 = p0 + clamp_ratio(r1) * (tr->t - p0);
    const Point h2 = p3 + clamp_ratio(r2) * (tr->t - p3);
    model::Node& n1 = contour.nodes[(a + 1) % n];
    model::Node& n2 = contour.nodes[(a + 2) % n];
    n1.x = h1.x;
    n1.y = h1.y;
    n2.x = h2.x;
    n2.y = h2.y;
    return true;
}

bool drag_tunni(model::Contour& contour, std::size_t a, double x, double y) {
    // A pointer position that is not a number would retract both handles to the smallest ratio.
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const auto tr = tunni_ratios(contour, a);
    if (!tr) return false;
    const std::size_t n = contour.nodes.size();
    const Point m = geom::lerp(contour.nodes[a].pos(), contour.nodes[(a + 3) % n].pos(), 0.5);
    const Vec2 e = tr->t - m;
    const double e2 = geom::length_sq(e);
    if (!(e2 >= MIN_AXIS_SQ)) return false;
    const double t = geom::dot(Point{x, y} - m, e) / e2;
    const double delta = t - (tr->r1 + tr->r2) / 2.0;
    return set_tunni(contour, a, tr->r1 + delta, tr->r2 + delta);
}

}  // namespace quillery::curvature
