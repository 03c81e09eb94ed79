// The two-piece bridge fit: damped least squares over the middle node, its direction and the
// four handle lengths, for equal curvature at both ends and across the middle node with the
// curvature varying evenly along each piece.
#include <cmath>

#include "core/curvature/curvature.h"
#include "core/model/layer.h"
#include "core/seam/internal.h"

namespace quillery::seam::detail {

namespace {

constexpr std::size_t N = 7;
constexpr std::size_t R = 27;
using Vec = std::array<double, N>;
using Res = std::array<double, R>;

struct Pieces {
    model::Segment c1, c2;
};

Pieces pieces_of(const FitContext& c, const Vec& x) {
    const Point m{x[0], x[1]};
    const Vec2 b{std::cos(x[2]), std::sin(x[2])};
    return {cubic(c.p0, c.p0 + c.t0 * std::exp(x[3]), m - b * std::exp(x[4]), m),
            cubic(m, m + b * std::exp(x[5]), c.p3 - c.t1 * std::exp(x[6]), c.p3)};
}

double cost_of(const Res& r) {
    double s = 0;
    for (double v : r) s += v * v;
    return s;
}

// Solves A δ = g in place by Gaussian elimination with partial pivoting. False: a pivot
// below 1e-18 in absolute value.
bool solve7(std::array<std::array<double, N>, N> A, Vec g, Vec& out) {
    for (std::size_t col = 0; col < N; ++col) {
        std::size_t pivot = col;
        for (std::size_t row = col + 1; row < N; ++row)
            if (std::fabs(A[row][col]) > std::fabs(A[pivot][col])) pivot = row;
        if (!(std::fabs(A[pivot][col]) >= 1e-18)) return false;
        std::swap(A[pivot], A[col]);
        std::swap(g[pivot], g[col]);
        for (std::size_t row = col + 1; row < N; ++row) {
            const double f = A[row][col] / A[col][col];
            if (f == 0) continue;
            for (std::size_t k = col; k < N; ++k) A[row][k] -= f * A[col][k];
            g[row] -= f * g[col];
        }
    }
    for (std::size_t i = N; i-- > 0;) {
        double s = g[i];
        for (std::size_t k = i + 1; k < N; ++k) s -= A[i][k] * out[k];
        out[i] = s / A[i][i];
    }
    return true;
}

}  // namespace

std::array<double, 27> fit_residuals(const FitContext& c, const std::array<double, 7>& x,
                                     const std::array<double, 7>& x0) {
    const Pieces p = pieces_of(c, x);
    const double L = c.L;
    std::array<double, 9> k1{}, k2{};
    for (int i = 0; i <= 8; ++i) {
        k1[i] = curvature::curvature(p.c1, i / 8.0);
        k2[i] = curvature::curvature(p.c2, i / 8.0);
    }
    Res r{};
    r[0] = 40 * L * (k1[0] - c.k0);
    r[1] = 40 * L * (k2[8] - c.k1);
    r[2] = 40 * L * (k1[8] - k2[0]);
    for (int i = 1; i <= 8; ++i) r[2 + i] = L * (k1[i] - k1[i - 1]);
    r[11] = L * (k2[0] - k1[8]);
    for (int i = 1; i <= 8; ++i) r[11 + i] = L * (k2[i] - k2[i - 1]);
    r[20] = 0.02 * (x[0] - x0[0]) / L;
    r[21] = 0.02 * (x[1] - x0[1]) / L;
    r[22] = 0.02 * (x[2] - x0[2]);
    for (int i = 0; i < 4; ++i) r[23 + i] = 0.02 * (x[3 + i] - x0[3 + i]);
    return r;
}

std::optional<FitResult> fit_two_pieces(const FitContext& c, const FitStart& s) {
    const double L = c.L;
    if (!(L > 0) || !(s.a1 > 0) || !(s.b1 > 0) || !(s.a2 > 0) || !(s.b2 > 0)) return std::nullopt;
    const Vec x0{s.m.x, s.m.y, std::atan2(s.d.y, s.d.x), std::log(s.a1), std::log(s.b1), std::log(s.a2), std::log(s.b2)};
    Vec x = x0;
    Res r = fit_residuals(c, x, x0);
    double cost = cost_of(r);
    double lambda = 0.001;
    for (int iter = 0; iter < 80; ++iter) {
        std::array<Res, N> J{};  // by column
        for (std::size_t j = 0; j < N; ++j) {
            const double h = j < 2 ? 1e-5 * L : 1e-6;
            Vec xs = x;
            xs[j] += h;
            const Res rs = fit_residuals(c, xs, x0);
            for (std::size_t i = 0; i < R; ++i) J[j][i] = (rs[i] - r[i]) / h;
        }
        std::array<std::array<double, N>, N> A{};
        Vec g{};
        for (std::size_t a = 0; a < N; ++a) {
            for (std::size_t b = 0; b < N; ++b) {
                double sum = 0;
                for (std::size_t i = 0; i < R; ++i) sum += J[a][i] * J[b][i];
                A[a][b] = sum;
            }
            double sum = 0;
            for (std::size_t i = 0; i < R; ++i) sum += J[a][i] * r[i];
            g[a] = sum;
        }
        bool accepted = false;
        bool ended = false;
        for (int attempt = 0; attempt < 10; ++attempt) {
            auto damped = A;
            for (std::size_t j = 0; j < N; ++j) damped[j][j] = A[j][j] + lambda * (A[j][j] + 1);
            Vec delta{};
            if (!solve7(damped, g, delta)) {
                ended = true;
                break;
            }
            Vec xn;
            for (std::size_t j = 0; j < N; ++j) xn[j] = x[j] - delta[j];
            const Res rn = fit_residuals(c, xn, x0);
            const double cn = cost_of(rn);
            if (std::isfinite(cn) && cn < cost) {
                x = xn;
                r = rn;
                cost = cn;
                lambda = std::fmax(0.3 * lambda, 1e-9);
                accepted = true;
                break;
            }
            lambda *= 10;
        }
        if (ended || !accepted) break;
        if (cost < 1e-12) break;
    }

    // Acceptance: matched ends and middle, handles of sane length, no loop or sharp bend.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(r[i] / 40) < 0.002)) return std::nullopt;
    for (int i = 3; i < 7; ++i) {
        const double len = std::exp(x[i]);
        if (!(len > 0.01 * L && len < 1.5 * L)) return std::nullopt;
    }
    const double turn = std::atan2(geom::cross(c.t0, c.t1), geom::dot(c.t0, c.t1));
    const double bound =
        2 * std::fmax(std::fmax(std::fabs(c.k0), std::fabs(c.k1)), std::fmax(std::fabs(turn) / L, 0.05 / L));
    const Pieces p = pieces_of(c, x);
    for (const model::Segment* seg : {&p.c1, &p.c2})
        for (int i = 0; i <= 16; ++i) {
            const double k = curvature::curvature(*seg, i / 16.0);
            if (!std::isfinite(k) || std::fabs(k) > bound) return std::nullopt;
        }
    return FitResult{{x[0], x[1]}, {std::cos(x[2]), std::sin(x[2])}, std::exp(x[3]), std::exp(x[4]),
                     std::exp(x[5]), std::exp(x[6])};
}

}  // namespace quillery::seam::detail
