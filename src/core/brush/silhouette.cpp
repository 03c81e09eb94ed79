// The outline of one stroke's ink: the union of its stamp hulls, cut at capped ends, walked
// around between corners and long straight edges, each run between them fitted with curves,
// and the fit checked against the polygon it came from.
#include <cmath>

#include <fmt/format.h>

#include "core/brush/internal.h"
#include "core/model/font.h"
#include "core/model/layer.h"

namespace quillery::brush {

namespace detail {

std::optional<std::vector<BezPath>> boolean(const BezPath& a, const BezPath& b, geom::BoolOp op,
                                            const edit::BooleanFacility* facility) {
    if (facility && *facility) return edit::safe_binary_op(a, b, geom::FillRule::NonZero, op, *facility);
    return edit::safe_binary_op(a, b, geom::FillRule::NonZero, op);
}

}  // namespace detail

namespace {

using detail::nmax;
using detail::nmin;

struct Tolerances {
    double precision;
    double simplification;
    double long_edge;
    double run_reduction;
    double fit_accuracy;
};

Tolerances tolerances(double s, double t) {
    Tolerances tol{};
    tol.precision = nmin(nmax(0.25 * s, 0.8), nmax(0.1 * t, 0.8));
    tol.simplification = nmin(nmax(0.15 * t, 0.5), tol.precision);
    tol.long_edge = nmax(1.5 * s, 4.0 * tol.simplification);
    tol.run_reduction = nmin(tol.simplification, 1.0);
    tol.fit_accuracy = tol.precision / 2.0;
    return tol;
}

std::vector<Point> ring_of(const BezPath& sub) {
    std::vector<Point> ring;
    for (const auto& el : sub.elements) {
        switch (el.kind) {
            case geom::PathEl::Kind::MoveTo:
            case geom::PathEl::Kind::LineTo: ring.push_back(el.p[0]); break;
            case geom::PathEl::Kind::QuadTo: ring.push_back(el.p[1]); break;
            case geom::PathEl::Kind::CubicTo: ring.push_back(el.p[2]); break;
            case geom::PathEl::Kind::ClosePath: break;
        }
    }
    if (ring.size() >= 2 && geom::distance(ring.back(), ring.front()) < 1e-6) ring.pop_back();
    return ring;
}

// Drops points lying within 0.1 of the line through their neighbours and between them.
void remove_spikes(std::vector<Point>& ring) {
    while (ring.size() >= 4) {
        const std::size_t n = ring.size();
        bool removed = false;
        for (std::size_t j = 0; j < n; ++j) {
            const Point prev = ring[(j + n - 1) % n], next = ring[(j + 1) % n], p = ring[j];
            const Vec2 chord = next - prev;
            const double len = geom::length(chord);
            if (!(len > 1e-9)) continue;
            if (std::fabs(geom::cross(chord, p - prev)) / len >= 0.1) continue;
            if (geom::dot(chord, p - prev) > 0 && geom::dot(chord, p - next) < 0) {
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(j));
                removed = true;
                break;
            }
        }
        if (!removed) return;
    }
}

std::vector<model::Contour> contour_steps(const BezPath& sub, std::size_t union_elements, bool allow_optimised_fit,
                                          const Tolerances& tol) {
    const std::vector<Point> ring = ring_of(sub);
    const std::vector<Point> coarse = scan::simplify_ring(ring, tol.simplification);
    if (coarse.size() < 3) return {};
    const bool optimise = allow_optimised_fit && coarse.size() <= 400;
    std::vector<Point> fine = scan::simplify_ring(ring, 0.1);
    if (fine.size() < 3) return {};
    remove_spikes(fine);
    const std::size_t n = fine.size();
    std::vector<char> is_long(n, 0), corner(n, 0);
    for (std::size_t i = 0; i < n; ++i) is_long[i] = geom::distance(fine[i], fine[(i + 1) % n]) >= tol.long_edge;
    const std::vector<Point> corners = scan::simplify_ring(fine, tol.simplification);
    for (std::size_t v = 0; v < corners.size(); ++v) {
        const std::size_t m = corners.size();
        const double a = geom::distance(corners[(v + m - 1) % m], corners[v]);
        const double b = geom::distance(corners[v], corners[(v + 1) % m]);
        if (!(a > 1e-9 && b > 1e-9) || turn_angle(corners, v) < 1.0) continue;
        for (std::size_t i = 0; i < n; ++i)
            if (geom::distance(fine[i], corners[v]) < 1e-9) {
                corner[i] = 1;
                break;
            }
    }
    auto ends_long = [&](std::size_t i) { return is_long[(i + n - 1) % n] != 0; };
    auto breaks_at = [&](std::size_t i) { return corner[i] || is_long[i] || ends_long(i); };
    std::size_t start = n;
    for (std::size_t i = 0; i < n; ++i)
        if (breaks_at(i)) {
            start = i;
            break;
        }
    const bool broken = start < n;
    if (!broken) {
        start = 0;
        double best = -1.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double a = turn_angle(fine, i);
            if (a >= best) {
                best = a;
                start = i;
            }
        }
    }

    BezPath F;
    std::vector<Point> R;
    F.move_to(fine[start]);
    std::size_t g = start;
    do {
        if (is_long[g]) {
            R.push_back(fine[g]);
            g = (g + 1) % n;
            F.line_to(fine[g]);
            continue;
        }
        std::vector<Point> run{fine[g]};
        std::size_t j = g;
        while (true) {
            j = (j + 1) % n;
            run.push_back(fine[j]);
            if (j == start || breaks_at(j)) break;
        }
        const std::size_t m = j;
        if (run.size() == 2) {
            R.push_back(run[0]);
            F.line_to(run[1]);
        } else {
            Point before, after;
            if (broken) {
                before = ends_long(g) ? fine[(g + n - 1) % n] : run[0] * 2.0 - run[1];
                after = is_long[m] ? fine[(m + 1) % n] : run.back() * 2.0 - run[run.size() - 2];
            } else {
                before = fine[(g + n - 1) % n];
                after = fine[(m + 1) % n];
            }
            const RunFit fit = fit_run(run, before, after, tol.run_reduction, tol.fit_accuracy, optimise);
            for (const auto& c : fit.curves) F.curve_to(c.p1, c.p2, c.p3);
            R.insert(R.end(), fit.refined.begin(), fit.refined.end() - 1);
        }
        g = m;
    } while (g != start);
    F.close_path();
    if (R.size() < 3) return {};

    const BezPath chosen = check_and_choose(R, F, tol.precision, union_elements);
    std::vector<model::Contour> out;
    for (auto& c : model::Contour::from_path_elements(chosen.elements)) {
        c.round_nodes();
        edit::tidy_contour_with(c, true);
        edit::repair_handles(c);
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace

double turn_angle(const std::vector<Point>& ring, std::size_t i) {
    const std::size_t n = ring.size();
    if (n < 2) return 0.0;
    const Vec2 a = ring[i] - ring[(i + n - 1) % n];
    const Vec2 b = ring[(i + 1) % n] - ring[i];
    const double la = geom::length(a), lb = geom::length(b);
    if (la < 1e-9 || lb < 1e-9) return 0.0;
    return std::acos(detail::clamp(geom::dot(a, b) / (la * lb), -1.0, 1.0));
}

std::vector<model::Contour> detail::silhouette_with(const BezPath& polygons, bool allow_optimised_fit,
                                                    const std::vector<CapCut>& cuts, double step, double thin,
                                                    const edit::BooleanFacility* facility) {
    if (polygons.empty()) return {};
    const auto started = std::chrono::steady_clock::now();
    auto united = boolean(polygons, BezPath{}, geom::BoolOp::Union, facility);
    if (!united) return {};
    if (!cuts.empty()) {
        BezPath cut_path;
        for (const CapCut& c : cuts) {
            const Point a = c.point - c.direction * c.half_length;
            const Point b = c.point + c.direction * c.half_length;
            cut_path.move_to(a);
            cut_path.line_to(b);
            cut_path.line_to(b + c.normal * c.depth);
            cut_path.line_to(a + c.normal * c.depth);
            cut_path.close_path();
        }
        BezPath joined;
        for (const auto& p : *united) joined.append(p);
        if (auto cut = boolean(joined, cut_path, geom::BoolOp::Difference, facility)) united = std::move(cut);
    }
    profile_trace(fmt::format("union ({} éléments)", polygons.elements.size()), started);
    const Tolerances tol = tolerances(step, thin);
    std::vector<model::Contour> all;
    for (const BezPath& sub : *united) {
        auto got = contour_steps(sub, sub.elements.size(), allow_optimised_fit, tol);
        for (auto& c : got) all.push_back(std::move(c));
    }
    model::Layer scratch;
    for (auto& c : all) {
        if (on_curve_count(c) < 2) continue;
        if (!(std::fabs(geom::signed_area(c.path())) > 2.0)) continue;
        scratch.contours.push_back(std::move(c));
    }
    edit::correct_directions(scratch);
    return std::move(scratch.contours);
}

std::vector<model::Contour> silhouette(const BezPath& polygons, bool allow_optimised_fit, const std::vector<CapCut>& cuts,
                                       double step, double thin) {
    return detail::silhouette_with(polygons, allow_optimised_fit, cuts, step, thin, nullptr);
}

}  // namespace quillery::brush
