// What is stamped at one point of a stroke: the nib's width there and its polygon, and the hull
// that joins two neighbouring stamps.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/brush/internal.h"

namespace quillery::brush {

using detail::clamp;
using detail::nmax;
using detail::nmin;

// A third of the wider end width, held between 5 and 50: widths 10 and 60 give a step of 20,
// widths 4 and 9 give 5.
double stroke_step(const Brush& b) { return clamp(nmax(b.min, b.max) / 3.0, 5.0, 50.0); }

double thin_width(const Brush& b) {
    const double smaller = nmin(b.min, b.max);
    // The edge counts as at least 1 here, yet the result can drop below 1 when the smaller width
    // does; other nibs are floored at 1.
    if (b.nib == Nib::Broad) return nmin(smaller, nmax(b.edge, 1.0));
    return nmax(smaller, 1.0);
}

namespace {

double untapered(const Brush& b, double p) {
    if (!std::isfinite(p)) p = 1.0;
    p = clamp(p, 0.0, 1.0);
    // NaN is tested first because std::max would hand it back. The floor of 0.1 keeps the exponent
    // positive, so zero pressure yields b.min.
    const double g = std::isnan(b.gamma) ? 0.1 : std::max(b.gamma, 0.1);
    return nmax(b.min + (b.max - b.min) * std::pow(p, g), 1.0);
}

}  // namespace

double sample_width(const Brush& b, double pressure, double d, double L) {
    double w = untapered(b, pressure);
    if (b.taper > 0.0 && L > 0.0) {
        // The nearer end of the stroke decides: with taper 40 and L 100, d = 10 gives 0.25 from
        // the start and 2.25 from the end, so the width is quartered.
        double f = d / b.taper;
        const double back = (L - d) / b.taper;
        f = std::isnan(f) ? back : std::min(f, back);
        f = clamp(f, 0.08, 1.0);
        w = nmax(w * f, 1.0);
    }
    return w;
}

double half_width(const Brush& b, std::optional<double> pressure) {
    return 0.5 * untapered(b, pressure.value_or(1.0));
}

std::vector<Point> nib_polygon(const Brush& b, const StrokeSample& s, double w) {
    const Point c = s.pos();
    if (b.nib == Nib::Broad) {
        const double theta = s.angle.value_or(b.angle) * std::numbers::pi / 180.0;
        const Vec2 l = Vec2{std::cos(theta), std::sin(theta)} * (w / 2.0);
        // The floor avoids a division by zero when w is 0; l and n are then zero too and the four
        // corners meet in c.
        const double ll = std::max(geom::length(l), 1e-9);
        const Vec2 n = Vec2{-l.y, l.x} * (1.0 / ll) * (nmax(b.edge, 1.0) / 2.0);
        return {c - l - n, c + l - n, c + l + n, c - l + n};
    }
    const double r = nmax(w / 2.0, 0.5);
    // About one vertex per 12 units of circumference: a radius of 30 gives 188.5 / 12, rounded to
    // 16.
    const int k = static_cast<int>(clamp(std::round(2.0 * std::numbers::pi * r / 12.0), 8.0, 20.0));
    std::vector<Point> out;
    out.reserve(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) {
        const double a = 2.0 * std::numbers::pi * i / k;
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return out;
}

std::vector<Point> convex_hull(std::vector<Point> pts) {
    std::stable_sort(pts.begin(), pts.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Point> u;
    u.reserve(pts.size());
    for (const Point& p : pts) {
        // Sorting has brought equal points together, so comparing with the last kept point is
        // enough.
        if (!u.empty() && std::fabs(p.x - u.back().x) <= 1e-9 && std::fabs(p.y - u.back().y) <= 1e-9) continue;
        u.push_back(p);
    }
    if (u.size() <= 2) return u;
    auto turn = [](Point o, Point a, Point b) { return geom::cross(a - o, b - o); };
    std::vector<Point> lower, upper;
    // Turns of zero are popped as well, so points lying on a straight edge leave the hull.
    for (const Point& p : u) {
        while (lower.size() >= 2 && turn(lower[lower.size() - 2], lower.back(), p) <= 0) lower.pop_back();
        lower.push_back(p);
    }
    for (auto it = u.rbegin(); it != u.rend(); ++it) {
        while (upper.size() >= 2 && turn(upper[upper.size() - 2], upper.back(), *it) <= 0) upper.pop_back();
        upper.push_back(*it);
    }
    // Each chain ends on the point where the other begins; dropping both ends keeps those two from
    // appearing twice.
    lower.pop_back();
    upper.pop_back();
    lower.insert(lower.end(), upper.begin(), upper.end());
    return lower;
}

}  // namespace quillery::brush
