// Point-level steps of the fairing: smoothing with odd reflection, bounded displacement.
#include <algorithm>
#include <cmath>

#include "core/fair/fair.h"

namespace quillery::fair {

namespace {

// Past this many reflections a far index is simply held at the nearer end: the kernel is then
// wider than eight times the run, and the exact extension no longer matters.
constexpr int MAX_REFLECTIONS = 8;
constexpr double MIN_AMOUNT = 1e-9;
constexpr double MAX_MOVE_FRACTION = 0.75;

Point extended(std::span<const Point> p, long long j, int depth) {
    const long long n = static_cast<long long>(p.size());
    if (j >= 0 && j < n) return p[static_cast<std::size_t>(j)];
    if (depth >= MAX_REFLECTIONS) return j < 0 ? p.front() : p.back();
    if (j < 0) return 2.0 * p.front() - extended(p, -j, depth + 1);
    return 2.0 * p.back() - extended(p, 2 * (n - 1) - j, depth + 1);
}

}  // namespace

std::vector<double> gaussian_weights(double sigma, std::size_t radius) {
    std::vector<double> w;
    w.reserve(2 * radius + 1);
    const long long r = static_cast<long long>(radius);
    for (long long k = -r; k <= r; ++k) {
        // A zero or negative width would give 0/0 at the centre: keep the point itself only.
        if (!(sigma > 0)) {
            w.push_back(k == 0 ? 1.0 : 0.0);
            continue;
        }
        const double kk = static_cast<double>(k);
        w.push_back(std::exp(-kk * kk / (2.0 * sigma * sigma)));
    }
    return w;
}

std::vector<Point> convolve_run(std::span<const Point> points, bool closed, std::span<const double> weights,
                                double weight_sum, std::size_t radius) {
    std::vector<Point> out;
    const std::size_t n = points.size();
    out.reserve(n);
    if (n == 0) return out;
    const long long r = static_cast<long long>(radius);
    const long long nn = static_cast<long long>(n);
    for (long long i = 0; i < nn; ++i) {
        Point acc{};
        for (long long k = -r; k <= r; ++k) {
            const std::size_t wi = static_cast<std::size_t>(k + r);
            if (wi >= weights.size()) break;
            const long long j = i + k;
            const Point p = closed ? points[static_cast<std::size_t>(((j % nn) + nn) % nn)] : extended(points, j, 0);
            acc = acc + weights[wi] * p;
        }
        out.push_back(acc * (1.0 / weight_sum));
    }
    return out;
}

std::vector<Point> faired_points(std::span<const Point> points, std::span<const Point> s1, std::span<const Point> s2,
                                 bool closed, double spacing, double amount) {
    const std::size_t n = std::min({points.size(), s1.size(), s2.size()});
    const double limit = MAX_MOVE_FRACTION * std::fmax(amount, 0.0);
    std::vector<Point> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Point e = s1[i] + s2[i] - points[i];
        if (!closed) {
            const double ends = static_cast<double>(std::min(i, n - 1 - i));
            double g = ends * spacing / std::fmax(amount, MIN_AMOUNT);
            g = g < 0 ? 0 : g > 1 ? 1 : g;
            e = e * ((3.0 - 2.0 * g) * g * g);
        }
        const double len = geom::length(e);
        if (len > limit) e = len > 0 ? e * (limit / len) : Point{};
        out.push_back(points[i] + e);
    }
    return out;
}

std::vector<std::size_t> relative_indices(std::span<const std::size_t> indices, std::size_t base,
                                          std::optional<std::size_t> closing) {
    std::vector<std::size_t> out;
    out.reserve(indices.size() + 1);
    for (std::size_t i : indices) out.push_back(i - base);
    if (closing) out.push_back(*closing);
    return out;
}

std::vector<SegmentEnd> segment_ends(std::span<const std::size_t> end_indices, std::span<const Sample> samples,
                                     std::span<const Point> faired) {
    std::vector<SegmentEnd> out;
    if (samples.empty() || faired.empty()) return out;
    out.reserve(end_indices.size());
    for (std::size_t k : end_indices) {
        // An end index past the faired points would read outside them; it names the last one.
        const Point p = faired[std::min(k, faired.size() - 1)];
        out.push_back({samples[k % samples.size()], p});
    }
    return out;
}

}  // namespace quillery::fair
