// Tracing the zero level of a sampled liquid field into closed cubic contours.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/edit/edit.h"
#include "core/liquid/internal.h"
#include "core/liquid/liquid.h"
#include "core/model/layer.h"

namespace quillery::liquid {

namespace {

// Edge point parameter between two corner values, clamped; the middle when they are equal.
double crossing(double a, double b) {
    if (std::fabs(a - b) < 1e-12) return 0.5;
    return detail::clamp(a / (a - b), 0.0, 1.0);
}

}  // namespace

std::vector<std::vector<Point>> march(const FieldGrid& grid) {
    std::vector<std::vector<Point>> loops;
    if (grid.nx == 0 || grid.ny == 0 || grid.values.size() < (grid.nx + 1) * (grid.ny + 1)) return loops;
    const std::uint64_t row = grid.nx + 1;
    std::map<std::uint64_t, Point> position;
    std::map<std::uint64_t, std::vector<std::uint64_t>> adjacency;
    const double c = grid.c;

    for (std::size_t j = 0; j < grid.ny; ++j) {
        for (std::size_t i = 0; i < grid.nx; ++i) {
            const double a = grid.at(i, j), b = grid.at(i + 1, j), e = grid.at(i + 1, j + 1), d = grid.at(i, j + 1);
            const int kase = (a < 0 ? 1 : 0) | (b < 0 ? 2 : 0) | (e < 0 ? 4 : 0) | (d < 0 ? 8 : 0);
            if (kase == 0 || kase == 15) continue;
            const double x0 = grid.ox + static_cast<double>(i) * c;
            const double y0 = grid.oy + static_cast<double>(j) * c;
            const std::uint64_t p = i + j * row;
            auto edge = [&](int which) -> std::pair<std::uint64_t, Point> {
                switch (which) {
                case 0: return {2 * p, {x0 + crossing(a, b) * c, y0}};
                case 1: return {2 * (p + 1) + 1, {x0 + c, y0 + crossing(b, e) * c}};
                case 2: return {2 * (p + row), {x0 + crossing(d, e) * c, y0 + c}};
                default: return {2 * p + 1, {x0, y0 + crossing(a, d) * c}};
                }
            };
            auto join = [&](int u, int v) {
                const auto [ku, pu] = edge(u);
                const auto [kv, pv] = edge(v);
                position.try_emplace(ku, pu);
                position.try_emplace(kv, pv);
                adjacency[ku].push_back(kv);
                adjacency[kv].push_back(ku);
            };
            const bool inside_mean = a + b + e + d < 0;
            switch (kase) {
            case 1: case 14: join(3, 0); break;
            case 2: case 13: join(0, 1); break;
            case 3: case 12: join(3, 1); break;
            case 4: case 11: join(1, 2); break;
            case 6: case 9: join(0, 2); break;
            case 7: case 8: join(2, 3); break;
            case 5:
                if (inside_mean) { join(0, 1); join(2, 3); } else { join(3, 0); join(1, 2); }
                break;
            case 10:
                if (inside_mean) { join(3, 0); join(1, 2); } else { join(0, 1); join(2, 3); }
                break;
            default: break;
            }
        }
    }

    std::set<std::uint64_t> visited;
    for (const auto& [start, _] : adjacency) {
        if (visited.count(start)) continue;
        std::vector<Point> chain;
        std::uint64_t current = start;
        std::optional<std::uint64_t> previous;
        while (true) {
            visited.insert(current);
            chain.push_back(position.at(current));
            std::optional<std::uint64_t> next;
            for (std::uint64_t k : adjacency.at(current)) {
                if ((previous && k == *previous) || visited.count(k)) continue;
                next = k;
                break;
            }
            if (!next) break;
            previous = current;
            current = *next;
        }
        if (chain.size() >= 3) loops.push_back(std::move(chain));
    }
    return loops;
}

namespace {

Point cubic_at(const Cubic& q, double t) {
    const double s = 1 - t;
    return q[0] * (s * s * s) + q[1] * (3 * t * s * s) + q[2] * (3 * t * t * s) + q[3] * (t * t * t);
}

Point cubic_deriv(const Cubic& q, double t) {
    const double s = 1 - t;
    return (q[1] - q[0]) * (3 * s * s) + (q[2] - q[1]) * (6 * s * t) + (q[3] - q[2]) * (3 * t * t);
}

Point cubic_deriv2(const Cubic& q, double t) {
    return (q[2] - q[1] * 2.0 + q[0]) * (6 * (1 - t)) + (q[3] - q[2] * 2.0 + q[1]) * (6 * t);
}

// The ends of a span and their tangents, with the chord between them.
struct SpanEnds {
    Point p0, p3, t0, t3;
    double chord;
};

// The cubic through the span's ends along their tangents whose handle lengths fit the points at
// the parameters u best in the least-squares sense; a third of the chord when that fails.
Cubic least_squares_cubic(const std::vector<Point>& points, const std::vector<std::size_t>& idx,
                          const std::vector<double>& u, const SpanEnds& e) {
    const Point p0 = e.p0, p3 = e.p3, t0 = e.t0, t3 = e.t3;
    const double chord = e.chord;
    double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
    for (std::size_t k = 0; k < idx.size(); ++k) {
        const double t = u[k], s = 1 - t;
        const double b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
        const Point a1 = t0 * b1, a2 = (-t3) * b2;
        const Point r = points[idx[k]] - p0 * (b0 + b1) - p3 * (b2 + b3);
        c11 += geom::dot(a1, a1);
        c12 += geom::dot(a1, a2);
        c22 += geom::dot(a2, a2);
        x1 += geom::dot(a1, r);
        x2 += geom::dot(a2, r);
    }
    const double det = c11 * c22 - c12 * c12;
    double alpha1 = 0, alpha2 = 0;
    if (std::fabs(det) > 1e-12) {
        alpha1 = (c22 * x1 - c12 * x2) / det;
        alpha2 = (c11 * x2 - c12 * x1) / det;
    }
    if (!(alpha1 >= 1e-6 * chord) || !(alpha2 >= 1e-6 * chord) || alpha1 > 2 * chord || alpha2 > 2 * chord)
        alpha1 = alpha2 = chord / 3.0;
    return {p0, p0 + t0 * alpha1, p3 - t3 * alpha2, p3};
}

// The largest distance of a point from the curve at its parameter, and where (the middle when
// every point lies on it).
std::pair<double, std::size_t> worst_point(const Cubic& curve, const std::vector<Point>& points,
                                           const std::vector<std::size_t>& idx, const std::vector<double>& u) {
    const std::size_t count = idx.size();
    double error = 0.0;
    std::size_t worst = count / 2;
    bool any = false;
    for (std::size_t k = 0; k < count; ++k) {
        const double dist = geom::distance(cubic_at(curve, u[k]), points[idx[k]]);
        if (dist > error) {
            error = dist;
            worst = k;
            any = true;
        }
    }
    if (!any) worst = count / 2;
    return {error, worst};
}

// One Newton step towards each inner point's nearest parameter on the curve.
void reparametrize(const Cubic& curve, const std::vector<Point>& points, const std::vector<std::size_t>& idx,
                   std::vector<double>& u) {
    for (std::size_t k = 1; k + 1 < idx.size(); ++k) {
        const Point q = cubic_at(curve, u[k]) - points[idx[k]];
        const Point d1 = cubic_deriv(curve, u[k]);
        const Point d2 = cubic_deriv2(curve, u[k]);
        const double denominator = geom::dot(d1, d1) + geom::dot(q, d2);
        if (!(std::fabs(denominator) > 1e-12)) continue;
        u[k] = detail::clamp(u[k] - geom::dot(q, d1) / denominator, 0.0, 1.0);
    }
}

}  // namespace

void fit_span(const std::vector<Point>& points, const std::vector<Point>& tangents, std::size_t start,
              std::size_t end, double tolerance, std::vector<Cubic>& out) {
    const std::size_t n = points.size();
    if (n == 0 || start == end || start >= n || end >= n || tangents.size() < n) return;
    std::vector<std::size_t> idx;
    for (std::size_t k = start;; k = (k + 1) % n) {
        idx.push_back(k);
        if (k == end) break;
    }
    const SpanEnds e{points[start], points[end], tangents[start], tangents[end],
                     geom::distance(points[start], points[end])};
    if (idx.size() == 2) {
        out.push_back({e.p0, e.p0 + e.t0 * (e.chord / 3.0), e.p3 - e.t3 * (e.chord / 3.0), e.p3});
        return;
    }

    // Parameters by chord length.
    const std::size_t count = idx.size();
    std::vector<double> u(count, 0.0);
    for (std::size_t k = 1; k < count; ++k) u[k] = u[k - 1] + geom::distance(points[idx[k - 1]], points[idx[k]]);
    const double total = std::max(u.back(), 1e-9);
    for (double& v : u) v /= total;

    // Up to five fits, the parameters refined between them, the best one kept.
    Cubic best{};
    double best_error = 0.0;
    std::size_t best_index = count / 2;
    bool have_best = false;
    for (int iteration = 0; iteration < 5; ++iteration) {
        const Cubic curve = least_squares_cubic(points, idx, u, e);
        const auto [error, worst] = worst_point(curve, points, idx, u);
        if (!have_best || error < best_error) {
            best = curve;
            best_error = error;
            best_index = worst;
            have_best = true;
        }
        if (error <= tolerance || error > 4 * tolerance) break;
        reparametrize(curve, points, idx, u);
    }

    // Split at the worst point when the best fit is not close enough.
    if (count < 4 || best_error <= tolerance) {
        out.push_back(best);
        return;
    }
    std::size_t split = best_index;
    if (split == 0) split = 1;
    if (split == count - 1) split = count - 2;
    fit_span(points, tangents, start, idx[split], tolerance, out);
    fit_span(points, tangents, idx[split], end, tolerance, out);
}

namespace {

std::optional<model::Contour> trace_loop(const std::vector<Point>& loop, double c, double rmin, double smooth,
                                         bool base_mode) {
    const std::size_t m = loop.size();
    double perimeter = 0.0;
    std::vector<double> sides(m);
    for (std::size_t k = 0; k < m; ++k) {
        sides[k] = geom::distance(loop[k], loop[(k + 1) % m]);
        perimeter += sides[k];
    }
    const double wanted = detail::round_half_away(perimeter / (c / 2.0));
    // A loop is at most a few million cells long; the count is bounded by the grid cap.
    const std::size_t n = static_cast<std::size_t>(std::max(8.0, std::isfinite(wanted) ? wanted : 8.0));

    // Even resampling along the closed polygon.
    std::vector<Point> p(n);
    std::size_t side = 0;
    double reached = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = static_cast<double>(i) * perimeter / static_cast<double>(n);
        while (side + 1 < m && reached + sides[side] < s) {
            reached += sides[side];
            ++side;
        }
        const double len = sides[side];
        const double t = len < 1e-12 ? 0.0 : detail::clamp((s - reached) / len, 0.0, 1.0);
        p[i] = geom::lerp(loop[side], loop[(side + 1) % m], t);
    }

    const int passes = 2 * static_cast<int>(detail::round_half_away(8.0 * detail::clamp(smooth, 0.0, 1.0))) + 6;
    std::vector<Point> q(n);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i < n; ++i)
            q[i] = (p[i] * 2.0 + p[(i + n - 1) % n] + p[(i + 1) % n]) * 0.25;
        p.swap(q);
    }

    std::vector<Point> tangents(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Point v = p[(i + 1) % n] - p[(i + n - 1) % n];
        const double len = geom::length(v);
        tangents[i] = len < 1e-9 ? Point{1, 0} : v * (1.0 / len);
    }

    std::size_t k = 0;
    double sharpest = -1.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = p[i] - p[(i + n - 1) % n];
        const Point b = p[(i + 1) % n] - p[i];
        const double la = geom::length(a), lb = geom::length(b);
        double angle = 0.0;
        if (!(la < 1e-9) && !(lb < 1e-9)) angle = std::acos(detail::clamp(geom::dot(a, b) / (la * lb), -1.0, 1.0));
        if (angle >= sharpest) {
            sharpest = angle;
            k = i;
        }
    }
    const std::array<std::size_t, 4> anchors{k, (k + n / 4) % n, (k + n / 2) % n, (k + 3 * n / 4) % n};
    const double tolerance = base_mode ? std::max(0.4 * c, 1.0) : std::max(c, detail::clamp(0.5 * rmin, 1.0, 3.0));

    std::vector<Cubic> cubics;
    for (std::size_t s = 0; s < 4; ++s) fit_span(p, tangents, anchors[s], anchors[(s + 1) % 4], tolerance, cubics);
    if (cubics.empty()) return std::nullopt;

    std::vector<geom::PathEl> path;
    path.push_back(geom::PathEl::move_to(cubics.front()[0]));
    for (const auto& cubic : cubics) path.push_back(geom::PathEl::cubic_to(cubic[1], cubic[2], cubic[3]));
    path.push_back(geom::PathEl::close_path());
    auto contours = model::Contour::from_path_elements(path);
    if (contours.empty()) return std::nullopt;
    model::Contour contour = std::move(contours.front());
    for (auto& node : contour.nodes) {
        node.x = detail::round_half_away(node.x);
        node.y = detail::round_half_away(node.y);
    }
    edit::tidy_contour_with(contour, false);
    const auto on_curve = std::count_if(contour.nodes.begin(), contour.nodes.end(),
                                        [](const model::Node& nd) { return model::is_on_curve(nd.kind); });
    if (on_curve < 3) return std::nullopt;
    return contour;
}

}  // namespace

std::vector<model::Contour> trace(const FieldGrid& grid, double rmin, double smooth, bool base_mode) {
    std::vector<model::Contour> out;
    for (const auto& loop : march(grid))
        if (auto contour = trace_loop(loop, grid.c, rmin, smooth, base_mode)) out.push_back(std::move(*contour));
    return out;
}

}  // namespace quillery::liquid
