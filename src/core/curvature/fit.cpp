// The constrained cubic fit: end points and end directions are given, only the two handle
// lengths are solved for, by least squares alternating with re-parameterisation.
#include <cmath>

#include "core/curvature/curvature.h"

namespace quillery::curvature {

namespace {

constexpr int FIT_ITERATIONS = 4;
constexpr double MIN_CHORD = 1e-9;
// Shorter handles would let the fit fold the curve onto its chord.
constexpr double MIN_HANDLE_FRACTION = 0.001;
constexpr double SINGULAR_DET = 1e-12;
constexpr double NEAREST_ACCURACY = 1e-6;

}  // namespace

CubicBez fit_cubic_tangents(std::span<const Point> points, Vec2 t0, Vec2 t1) {
    if (points.empty()) return {};
    const std::size_t k = points.size() - 1;
    const Point p0 = points.front();
    const Point p3 = points.back();

    std::vector<double> u(points.size(), 0.0);
    for (std::size_t i = 1; i <= k; ++i) u[i] = u[i - 1] + geom::distance(points[i], points[i - 1]);
    const double total = u[k] < MIN_CHORD ? MIN_CHORD : u[k];
    for (double& v : u) v /= total;

    double chord = geom::distance(p0, p3);
    if (!(chord >= MIN_CHORD)) chord = MIN_CHORD;
    const double min_len = MIN_HANDLE_FRACTION * chord;
    double a1 = chord / 3.0;
    double a2 = chord / 3.0;

    CubicBez c{p0, p0 + a1 * t0, p3 - a2 * t1, p3};
    for (int iter = 0; iter < FIT_ITERATIONS; ++iter) {
        double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
        for (std::size_t i = 0; i <= k; ++i) {
            const double s = 1.0 - u[i];
            const double b0 = s * s * s;
            const double b1 = 3.0 * s * s * u[i];
            const double b2 = 3.0 * s * u[i] * u[i];
            const double b3 = u[i] * u[i] * u[i];
            const Vec2 A1 = b1 * t0;
            const Vec2 A2 = -b2 * t1;
            const Vec2 R = points[i] - (b0 + b1) * p0 - (b2 + b3) * p3;
            c11 += geom::dot(A1, A1);
            c12 += geom::dot(A1, A2);
            c22 += geom::dot(A2, A2);
            x1 += geom::dot(A1, R);
            x2 += geom::dot(A2, R);
        }
        const double det = c11 * c22 - c12 * c12;
        if (std::fabs(det) > SINGULAR_DET) {
            const double n1 = (c22 * x1 - c12 * x2) / det;
            const double n2 = (c11 * x2 - c12 * x1) / det;
            if (n1 > min_len && n2 > min_len) {
                a1 = n1;
                a2 = n2;
            }
        }
        c = {p0, p0 + a1 * t0, p3 - a2 * t1, p3};
        for (std::size_t i = 0; i <= k; ++i) u[i] = geom::nearest(c, points[i], NEAREST_ACCURACY).t;
        u[0] = 0.0;
        u[k] = 1.0;
    }
    return c;
}

}  // namespace quillery::curvature
