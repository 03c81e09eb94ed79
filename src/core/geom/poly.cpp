#include "core/geom/poly.h"

#include <cmath>

namespace quillery::geom::detail {

namespace {

// Leading coefficients this small relative to the others are treated as zero, so a cubic that
// is really a quadratic does not lose its roots to cancellation.
constexpr double LEADING_EPSILON = 1e-14;

int effective_degree(const double* c, int degree) {
    double scale = 0.0;
    // As fmax, a NaN left out, without the library call.
    for (int i = 0; i <= degree; ++i) {
        const double v = std::fabs(c[i]);
        scale = scale < v ? v : scale;
    }
    while (degree > 0 && std::fabs(c[degree]) <= scale * LEADING_EPSILON) --degree;
    return degree;
}

// One root in [a, b] where p(a) and p(b) have opposite signs.
double refine_root(const double* c, int degree, double a, double b, double fa) {
    double dc[5];
    for (int i = 1; i <= degree; ++i) dc[i - 1] = c[i] * i;
    double t = 0.5 * (a + b);
    for (int iter = 0; iter < 100; ++iter) {
        double f = poly_eval(c, degree, t);
        if (f == 0.0) return t;
        if ((f < 0.0) == (fa < 0.0)) {
            a = t;
            fa = f;
        } else {
            b = t;
        }
        double df = poly_eval(dc, degree - 1, t);
        double next = df != 0.0 ? t - f / df : 0.5 * (a + b);
        if (!(next > a && next < b)) next = 0.5 * (a + b);
        if (std::fabs(next - t) <= 1e-16 + 4e-16 * std::fabs(t) || b - a <= 1e-16 + 4e-16 * std::fabs(a)) return next;
        t = next;
    }
    return t;
}

}  // namespace

double poly_eval(const double* c, int degree, double t) {
    double v = c[degree];
    for (int i = degree - 1; i >= 0; --i) v = v * t + c[i];
    return v;
}

int roots_in(const double* c, int degree, double lo, double hi, double* out) {
    degree = effective_degree(c, degree);
    if (degree <= 0) return 0;
    if (degree == 1) {
        double t = -c[0] / c[1];
        if (t >= lo && t <= hi) {
            out[0] = t;
            return 1;
        }
        return 0;
    }
    if (degree == 2) {
        double a = c[2], b = c[1], cc = c[0];
        double disc = b * b - 4 * a * cc;
        if (disc < 0) {
            // A double root slightly lost to rounding still touches zero.
            if (disc > -1e-14 * b * b) disc = 0;
            else return 0;
        }
        double s = std::sqrt(disc);
        double q = -0.5 * (b + std::copysign(s, b));
        double r1 = q / a;
        double r2 = q != 0.0 ? cc / q : r1;
        if (r1 > r2) std::swap(r1, r2);
        int n = 0;
        if (r1 >= lo && r1 <= hi) out[n++] = r1;
        if (r2 >= lo && r2 <= hi && (n == 0 || r2 != out[0])) out[n++] = r2;
        return n;
    }
    double dc[5];
    for (int i = 1; i <= degree; ++i) dc[i - 1] = c[i] * i;
    double crit[6];
    int ncrit = roots_in(dc, degree - 1, lo, hi, crit);
    double knots[8];
    int nk = 0;
    knots[nk++] = lo;
    for (int i = 0; i < ncrit; ++i)
        if (crit[i] > knots[nk - 1]) knots[nk++] = crit[i];
    if (hi > knots[nk - 1]) knots[nk++] = hi;
    int n = 0;
    double fa = poly_eval(c, degree, knots[0]);
    if (fa == 0.0) out[n++] = knots[0];
    for (int i = 0; i + 1 < nk; ++i) {
        double a = knots[i], b = knots[i + 1];
        double fb = poly_eval(c, degree, b);
        if (fb == 0.0) {
            if (n == 0 || out[n - 1] != b) out[n++] = b;
        } else if (fa != 0.0 && (fa < 0.0) != (fb < 0.0)) {
            double r = refine_root(c, degree, a, b, fa);
            if (n == 0 || out[n - 1] != r) out[n++] = r;
        } else if (fa != 0.0 && i + 1 < nk - 1) {
            // A critical point that touches zero without crossing (a double root).
            double scale = std::fabs(fa) + std::fabs(fb);
            if (std::fabs(fb) <= 1e-13 * scale && (n == 0 || out[n - 1] != b)) out[n++] = b;
        }
        fa = fb;
        if (n >= degree) break;
    }
    return n;
}

}  // namespace quillery::geom::detail
