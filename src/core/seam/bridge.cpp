// The bridge solver: handles (and, for two pieces, the middle node) of the curve that a bridge
// seam owns, so that it leaves and enters its neighbours with the continuity asked for.
#include <cmath>
#include <limits>
#include <vector>

#include "core/curvature/curvature.h"
#include "core/model/layer.h"
#include "core/seam/internal.h"

namespace quillery::seam::detail {

namespace {

constexpr double GOLDEN = 0.6180339887498949;      // (√5 − 1)/2
constexpr double GOLDEN_REST = 0.3819660112501051;  // (3 − √5)/2

// NaN-aware: a missing number takes the lower bound.
double clamp(double v, double lo, double hi) { return !(v > lo) ? lo : v > hi ? hi : v; }

Vec2 unit_or(Vec2 v, Vec2 fallback) {
    const double l = geom::length(v);
    return l > 1e-12 && std::isfinite(l) ? v * (1.0 / l) : fallback;
}

void place(model::Node& n, Point p) {
    n.x = p.x;
    n.y = p.y;
}

double turn_of(Vec2 t0, Vec2 t1) { return std::atan2(geom::cross(t0, t1), geom::dot(t0, t1)); }

// The end-curvature solve: handle lengths (a, b) along t0 and t1 that give the cubic the
// signed curvature k0 at its start and k1 at its end. Newton with a backtracking line search.
std::optional<std::pair<double, double>> end_curvature(const FitContext& c, double alpha, double beta) {
    const double L = c.L;
    auto F = [&](double a, double b) {
        const Point p1 = c.p0 + c.t0 * a;
        const Point p2 = c.p3 - c.t1 * b;
        return std::array<double, 2>{L * ((2.0 / 3.0) * geom::cross(c.t0, p2 - c.p0) / (a * a) - c.k0),
                                     L * ((2.0 / 3.0) * geom::cross(c.t1, p1 - c.p3) / (b * b) - c.k1)};
    };
    auto norm = [](const std::array<double, 2>& f) { return std::hypot(f[0], f[1]); };
    double a = alpha, b = beta;
    std::array<double, 2> f = F(a, b);
    double fn = norm(f);
    const double lo = 0.02 * L, hi = 2 * L;
    for (int iter = 0; iter < 60; ++iter) {
        if (fn < 1e-6) break;
        const double h = 1e-4 * L;
        const auto fa = F(a + h, b);
        const auto fb = F(a, b + h);
        const double j00 = (fa[0] - f[0]) / h, j10 = (fa[1] - f[1]) / h;
        const double j01 = (fb[0] - f[0]) / h, j11 = (fb[1] - f[1]) / h;
        const double det = j00 * j11 - j01 * j10;
        if (!(std::fabs(det) >= 1e-14)) return std::nullopt;
        const double da = (j11 * f[0] - j01 * f[1]) / det;
        const double db = (-j10 * f[0] + j00 * f[1]) / det;
        bool accepted = false;
        double lambda = 1.0;
        for (int tries = 0; tries < 12; ++tries, lambda *= 0.5) {
            const double na = clamp(a - lambda * da, lo, hi);
            const double nb = clamp(b - lambda * db, lo, hi);
            const auto nf = F(na, nb);
            const double nn = norm(nf);
            if (nn < fn) {
                a = na;
                b = nb;
                f = nf;
                fn = nn;
                accepted = true;
                break;
            }
        }
        if (!accepted) break;
    }
    if (!(fn < 1e-3)) return std::nullopt;
    if (!(a > 1.01 * lo && a < 0.99 * hi && b > 1.01 * lo && b < 0.99 * hi)) return std::nullopt;
    return std::pair{a, b};
}

// Rejects one-piece results with loops or sharp bends.
bool curvature_check(const FitContext& c, double a, double b) {
    const double bound = 4 * std::fmax(std::fmax(std::fabs(c.k0), std::fabs(c.k1)),
                                       std::fmax(std::fabs(turn_of(c.t0, c.t1)) / c.L, 0.05 / c.L));
    const model::Segment s = cubic(c.p0, c.p0 + c.t0 * a, c.p3 - c.t1 * b, c.p3);
    for (int i = 0; i <= 16; ++i) {
        const double k = curvature::curvature(s, i / 16.0);
        if (!std::isfinite(k) || std::fabs(k) > bound) return false;
    }
    return true;
}

// Node `k` steps after `s` on the contour; none past the end of an open one.
std::optional<std::size_t> after(const model::Contour& c, std::size_t s, std::size_t k) {
    const std::size_t n = c.nodes.size();
    if (c.closed) return n == 0 ? std::nullopt : std::optional((s + k) % n);
    return s + k < n ? std::optional(s + k) : std::nullopt;
}

}  // namespace

std::pair<double, double> hobby_lengths(Vec2 u, Vec2 t0, Vec2 t1, double L, double tension) {
    const double theta = std::atan2(geom::cross(u, t0), geom::dot(u, t0));
    const double phi = std::atan2(geom::cross(t1, u), geom::dot(u, t1));
    auto rho = [](double a, double b) {
        return (2 + std::sqrt(2.0) * (std::sin(a) - std::sin(b) / 16) * (std::sin(b) - std::sin(a) / 16) *
                        (std::cos(a) - std::cos(b))) /
               (1 + GOLDEN * std::cos(a) + GOLDEN_REST * std::cos(b));
    };
    const double tau = 0.6 + 0.9 * clamp(tension, 0.0, 1.0);
    const double alpha = clamp(L * rho(theta, phi) / (3 * tau), 0.05 * L, 1.5 * L);
    const double beta = clamp(L * rho(phi, theta) / (3 * tau), 0.05 * L, 1.5 * L);
    return {alpha, beta};
}

namespace {

// The nodes a bridge owns after its start `si`: two handles and its end for one piece; for two,
// two handles, the middle node, two handles and the end.
struct BridgeNodes {
    std::size_t h1 = 0, h2 = 0, m = 0, h3 = 0, h4 = 0, e = 0;
};

std::optional<BridgeNodes> bridge_nodes(const model::Contour& c, std::size_t si, bool two) {
    const std::size_t count = two ? 6 : 3;
    std::vector<std::size_t> at;
    for (std::size_t k = 1; k <= count; ++k) {
        const auto i = after(c, si, k);
        if (!i) return std::nullopt;
        at.push_back(*i);
    }
    auto off = [&](std::size_t i) { return c.nodes[i].kind == model::NodeKind::Off; };
    BridgeNodes b;
    b.h1 = at[0];
    b.h2 = at[1];
    b.e = at[count - 1];
    if (!off(b.h1) || !off(b.h2) || b.e == si || off(b.e)) return std::nullopt;
    if (two) {
        b.m = at[2];
        b.h3 = at[3];
        b.h4 = at[4];
        if (off(b.m) || !off(b.h3) || !off(b.h4)) return std::nullopt;
    }
    return b;
}

// The fingerprint of what shapes a bridge: an unchanged neighbourhood keeps the handles as they are.
std::uint64_t bridge_print(const FitContext& ctx, const Params& params, int pieces, std::size_t e) {
    Fingerprint fp;
    for (double v : {ctx.p0.x, ctx.p0.y, ctx.p3.x, ctx.p3.y, ctx.t0.x, ctx.t0.y, ctx.t1.x, ctx.t1.y, ctx.k0, ctx.k1,
                     params.tension, params.ease})
        fp.add_quantised(v, 1e9);
    fp.add(static_cast<std::uint64_t>(params.continuity));
    fp.add(params.live ? 1 : 0);
    fp.add(static_cast<std::uint64_t>(pieces));
    fp.add(e);
    return fp.value();
}

// Angle continuity: straight thirds (sixths) on the chord.
void place_on_chord(model::Contour& c, const BridgeNodes& b, bool two, Point p0, Vec2 chord) {
    if (!two) {
        place(c.nodes[b.h1], p0 + chord * (1.0 / 3.0));
        place(c.nodes[b.h2], p0 + chord * (2.0 / 3.0));
        return;
    }
    place(c.nodes[b.h1], p0 + chord * (1.0 / 6.0));
    place(c.nodes[b.h2], p0 + chord * (1.0 / 3.0));
    place(c.nodes[b.m], p0 + chord * 0.5);
    place(c.nodes[b.h3], p0 + chord * (2.0 / 3.0));
    place(c.nodes[b.h4], p0 + chord * (5.0 / 6.0));
}

// One piece: Hobby's lengths, or the lengths that match the ends' curvature when asked for and
// found; false when they were asked for and not found.
bool place_one_piece(model::Contour& c, const BridgeNodes& b, const FitContext& ctx, double alpha, double beta,
                     bool curvature_wanted) {
    double a = alpha, l = beta;
    bool matched = true;
    if (curvature_wanted) {
        const auto got = end_curvature(ctx, alpha, beta);
        if (got && curvature_check(ctx, got->first, got->second)) {
            a = got->first;
            l = got->second;
        } else {
            matched = false;
        }
    }
    place(c.nodes[b.h1], ctx.p0 + ctx.t0 * a);
    place(c.nodes[b.h2], ctx.p3 - ctx.t1 * l);
    return matched;
}

// Two pieces. The fit always starts from Hobby's curve split at its middle, never from where
// the middle node and its handles stand now: the fit pulls towards its start, so starting from
// the last result would carry every solve a little further (a bridge read back from the file
// without its memo, or an end dragged away and back, would not find its shape again), and the
// fingerprint, which leaves those nodes out, would stand for more than one shape. False when a
// curvature match was asked for and not found.
bool place_two_pieces(model::Contour& c, const BridgeNodes& b, const FitContext& ctx, Vec2 u, double alpha,
                      double beta, bool curvature_wanted) {
    const Point p0 = ctx.p0, p3 = ctx.p3;
    const auto [q, r] = geom::split(geom::CubicBez{p0, p0 + ctx.t0 * alpha, p3 - ctx.t1 * beta, p3}, 0.5);
    const FitStart split{q.p3,
                         q.p3 - q.p2,
                         geom::distance(q.p1, q.p0),
                         geom::distance(q.p3, q.p2),
                         geom::distance(r.p1, r.p0),
                         geom::distance(r.p3, r.p2)};
    FitStart chosen = split;
    bool matched = true;
    if (curvature_wanted) {
        if (const auto fit = fit_two_pieces(ctx, split)) {
            chosen = FitStart{fit->m, fit->b, fit->a1, fit->b1, fit->a2, fit->b2};
        } else {
            matched = false;
        }
    }
    const Vec2 d = unit_or(chosen.d, u);
    place(c.nodes[b.h1], p0 + ctx.t0 * chosen.a1);
    place(c.nodes[b.h2], chosen.m - d * chosen.b1);
    place(c.nodes[b.m], chosen.m);
    place(c.nodes[b.h3], chosen.m + d * chosen.a2);
    place(c.nodes[b.h4], p3 - ctx.t1 * chosen.b2);
    c.nodes[b.m].smooth = true;
    return matched;
}

}  // namespace

std::optional<Cache> solve_bridge(model::Layer& layer, std::size_t ci, std::size_t si, const Params& params,
                                  int pieces, bool force, std::optional<Cache> cache) {
    if (ci >= layer.contours.size()) return std::nullopt;
    model::Contour& c = layer.contours[ci];
    if (si >= c.nodes.size()) return std::nullopt;
    const bool two = pieces == 2;
    const auto nodes = bridge_nodes(c, si, two);
    if (!nodes) return std::nullopt;
    const std::size_t e = nodes->e;

    // The neighbours the bridge leaves and enters.
    const std::vector<model::Segment> segs = c.segments();
    const model::Segment* in = nullptr;
    const model::Segment* out = nullptr;
    for (const auto& s : segs)
        if (!in && s.end == si && s.start != e) in = &s;
    for (const auto& s : segs)
        if (!out && s.start == e && s.end != si) out = &s;

    // A bridge of no length has nothing to shape.
    const Point p0 = c.nodes[si].pos();
    const Point p3 = c.nodes[e].pos();
    const Vec2 chord = p3 - p0;
    const double L = geom::length(chord);
    if (!(L >= 1e-6)) return Cache{0, true};
    const Vec2 u = chord * (1.0 / L);

    // End conditions.
    const Vec2 t0 = in ? curvature::tangent(*in, 1.0) : u;
    const Vec2 t1 = out ? curvature::tangent(*out, 0.0) : u;
    const double k0 = in ? curvature::curvature(*in, 1.0) : 0.0;
    const double k1 = out ? curvature::curvature(*out, 0.0) : 0.0;
    const FitContext ctx{p0, p3, t0, t1, k0, k1, L};

    const std::uint64_t print = bridge_print(ctx, params, pieces, e);
    if (cache && !force && cache->first == print) return cache;

    if (params.continuity == Continuity::Angle) {
        place_on_chord(c, *nodes, two, p0, chord);
        c.nodes[si].smooth = false;
        c.nodes[e].smooth = false;
        return Cache{print, true};
    }

    const auto [alpha, beta] = hobby_lengths(u, t0, t1, L, params.tension);
    const bool curvature_wanted = params.continuity == Continuity::Curvature;
    const bool matched = two ? place_two_pieces(c, *nodes, ctx, u, alpha, beta, curvature_wanted)
                             : place_one_piece(c, *nodes, ctx, alpha, beta, curvature_wanted);

    // Smooth where a neighbour continues the bridge.
    c.nodes[si].smooth = in != nullptr;
    c.nodes[e].smooth = out != nullptr;

    // Fallback: bring the two ends' curvature closer by harmonising them.
    if (force && params.ease > 0 && curvature_wanted && !matched) {
        const double fidelity = 1 - std::fmin(params.ease, 1.0);
        curvature::harmonize(layer.contours, {{ci, si}, {ci, e}}, true, fidelity);
        return Cache{0, false};
    }
    return Cache{print, matched};
}

}  // namespace quillery::seam::detail
