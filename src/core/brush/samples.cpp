// Stroke samples: smoothing a drawn line, even resampling, the stamp hulls whose union is the
// stroke's ink, and the timing lines of the inking.
#include <cmath>
#include <cstdio>
#include <numbers>

#include <fmt/format.h>

#include "core/brush/internal.h"

namespace quillery::brush {

using detail::axial_norm;
using detail::axial_turn;
using detail::clamp;
using detail::nmax;

namespace {

// Halfway from A towards b, the short way round modulo 180.
double half_towards(double a, double b) {
    double h = std::fmod(b - a + 90.0, 180.0);
    if (h < 0) h += 180.0;
    return axial_norm((h - 90.0) * 0.5 + a);
}

}  // namespace

double detail::polyline_length(const std::vector<StrokeSample>& samples) {
    double L = 0.0;
    for (std::size_t i = 1; i < samples.size(); ++i) L += geom::distance(samples[i - 1].pos(), samples[i].pos());
    return L;
}

std::vector<StrokeSample> smooth(const std::vector<StrokeSample>& samples, double r) {
    if (samples.size() < 3 || !(r > 0.0)) return samples;
    std::vector<StrokeSample> out{samples.front()};
    Point P = samples.front().pos();
    double q = samples.front().pressure;
    std::optional<double> A = samples.front().angle;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const StrokeSample& s = samples[i];
        const Vec2 v = s.pos() - P;
        const double len = geom::length(v);
        if (!(len > r)) continue;
        q = q + (s.pressure - q) * 0.5;
        if (A && s.angle) A = half_towards(*A, *s.angle);
        else if (!A) A = s.angle;
        P = P + v * ((len - r) / len);
        out.push_back({A, P.x, P.y, q});
    }
    const StrokeSample& last = samples.back();
    if (geom::distance(last.pos(), P) > 0.5) out.push_back({last.angle, last.x, last.y, q});
    if (out.size() < 3) return out;

    const std::size_t n = out.size();
    std::vector<double> s(n, 0.0);
    for (std::size_t k = 1; k < n; ++k) s[k] = s[k - 1] + geom::distance(out[k - 1].pos(), out[k].pos());
    const double u = 0.75 * r;
    std::vector<StrokeSample> res = out;
    std::size_t lo = 0;
    std::size_t hi = 0;  // window [lo, hi)
    for (std::size_t i = 1; i + 1 < n; ++i) {
        while (lo < n && s[lo] < s[i] - u) ++lo;
        if (hi < lo) hi = lo;
        while (hi < n && s[hi] <= s[i] + u) ++hi;
        double x = 0, y = 0, p = 0, ss = 0, cc = 0;
        bool any_angle = false;
        for (std::size_t k = lo; k < hi; ++k) {
            x += out[k].x;
            y += out[k].y;
            p += out[k].pressure;
            if (out[k].angle) {
                const double t = *out[k].angle * std::numbers::pi / 90.0;
                ss += std::sin(t);
                cc += std::cos(t);
                any_angle = true;
            }
        }
        const double m = static_cast<double>(hi - lo);
        res[i].x = x / m;
        res[i].y = y / m;
        res[i].pressure = p / m;
        if (!any_angle || std::hypot(ss, cc) < 1e-9) res[i].angle.reset();
        else res[i].angle = axial_norm(std::atan2(ss, cc) * 180.0 / std::numbers::pi / 2.0);
    }
    return res;
}

std::vector<StrokeSample> resample(const std::vector<StrokeSample>& samples, double h) {
    if (samples.empty()) return {};
    std::vector<StrokeSample> out{samples.front()};
    // A step that is no positive number, or a segment of unbounded length, would never end.
    if (!(h > 0.0) || !std::isfinite(h)) {
        if (samples.size() > 1) out.push_back(samples.back());
        return out;
    }
    double carry = 0.0;
    for (std::size_t k = 0; k + 1 < samples.size(); ++k) {
        const StrokeSample& a = samples[k];
        const StrokeSample& b = samples[k + 1];
        const double len = geom::distance(a.pos(), b.pos());
        if (!(len >= 1e-9) || !std::isfinite(len)) continue;
        double e = h - carry;
        while (e <= len) {
            const double t = e / len;
            std::optional<double> angle;
            if (a.angle && b.angle) angle = axial_norm(*a.angle + axial_turn(*a.angle, *b.angle) * t);
            else angle = a.angle ? a.angle : b.angle;
            out.push_back({angle, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.pressure + t * (b.pressure - a.pressure)});
            e += h;
        }
        carry = len - (e - h);
    }
    if (geom::distance(samples.back().pos(), out.back().pos()) > h / 4.0) out.push_back(samples.back());
    return out;
}

void stroke_hulls(const Brush& brush, const std::vector<StrokeSample>& samples, BezPath& path) {
    if (samples.empty()) return;
    const double smoothing = clamp(brush.smoothing, 0.0, 1.0);
    const double M = std::isnan(brush.max) ? brush.min : nmax(brush.min, brush.max);
    const double radius = smoothing > 0.0 ? nmax(M * smoothing * 0.6, 4.0) : 0.0;
    const std::vector<StrokeSample> smoothed = smooth(samples, radius);
    const double step = detail::bounded_step(clamp(M / 3.0, 5.0, 50.0), detail::polyline_length(smoothed));
    const std::vector<StrokeSample> res = resample(smoothed, step);
    const std::size_t n = res.size();
    std::vector<double> d(n, 0.0);
    for (std::size_t i = 1; i < n; ++i) d[i] = d[i - 1] + geom::distance(res[i - 1].pos(), res[i].pos());
    const double L = d.back();
    std::vector<std::vector<Point>> stamps;
    stamps.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        stamps.push_back(nib_polygon(brush, res[i], sample_width(brush, res[i].pressure, d[i], L)));
    auto emit = [&](const std::vector<Point>& hull) {
        if (hull.size() <= 2) return;
        path.move_to(hull.front());
        for (std::size_t i = 1; i < hull.size(); ++i) path.line_to(hull[i]);
        path.close_path();
    };
    if (n == 1) {
        emit(convex_hull(stamps.front()));
        return;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::vector<Point> both = stamps[i];
        both.insert(both.end(), stamps[i + 1].begin(), stamps[i + 1].end());
        emit(convex_hull(std::move(both)));
    }
}

void profile_trace(std::string_view label, std::chrono::steady_clock::time_point start) {
    if (!detail::env_set("QUILLERY_PROFILE")) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const std::string line = fmt::format("encrage · {} : {} ms\n", label, ms.count());
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quillery::brush
