// Grid and cell styles: Halftone, Mosaic, Truchet and Voronoi.
#include <cmath>
#include <numbers>

#include "core/generative/internal.h"
#include "core/model/layer.h"

namespace quillery::generative::detail {

namespace {

using geom::Point;

bool inside(const geom::BezPath& path, Point p) { return geom::winding(path, p) != 0; }

double distance_to_outline(const std::vector<geom::PathSeg>& segs, Point p) {
    double best = std::numeric_limits<double>::infinity();
    for (const auto& s : segs) {
        double d2;
        if (s.kind == geom::PathSeg::Kind::Line) {
            const Point a = s.p[0], b = s.p[1];
            const double len2 = geom::length_sq(b - a);
            double t = len2 > 0.0 ? geom::dot(p - a, b - a) / len2 : 0.0;
            t = clamp_lo_hi(t, 0.0, 1.0);
            d2 = geom::length_sq(p - geom::lerp(a, b, t));
        } else {
            d2 = geom::nearest(s, p, 0.001).distance_sq;
        }
        best = nan_min(best, d2);
    }
    return std::sqrt(best);
}

// Arc of centre c and radius r from angle a0 by the sweep s, appended as cubic segments.
void arc_to(geom::BezPath& path, Point c, double r, double a0, double s) {
    const double e = nan_max(std::pow(1.1163 * r / 0.05, 1.0 / 6.0), 3.999999);
    const std::uint64_t n = std::max<std::uint64_t>(ceil_count(std::abs(s) * e / (2.0 * std::numbers::pi)), 1);
    const double step = s / static_cast<double>(n);
    const double k = (4.0 / 3.0) * std::tan(step / 4.0) * r;
    for (std::uint64_t i = 0; i < n; ++i) {
        const double t0 = a0 + step * static_cast<double>(i), t1 = t0 + step;
        const Point p0 = c + r * Point{std::cos(t0), std::sin(t0)};
        const Point p1 = c + r * Point{std::cos(t1), std::sin(t1)};
        const Point c1 = p0 + k * Point{-std::sin(t0), std::cos(t0)};
        const Point c2 = p1 - k * Point{-std::sin(t1), std::cos(t1)};
        path.curve_to(c1, c2, p1);
    }
}

model::Contour quarter_ring(Point c, double start, double r_in, double r_out) {
    const double deg = std::numbers::pi / 180.0;
    const double a0 = start - 2.0 * deg, a1 = start + 92.0 * deg;
    geom::BezPath path;
    path.move_to(c + r_out * Point{std::cos(a0), std::sin(a0)});
    arc_to(path, c, r_out, a0, a1 - a0);
    path.line_to(c + r_in * Point{std::cos(a1), std::sin(a1)});
    arc_to(path, c, r_in, a1, a0 - a1);
    path.close_path();
    auto contours = model::Contour::from_path_elements(path.elements);
    return contours.empty() ? model::Contour{} : contours.front();
}

// Whole grid indices ⌊lo / cell⌋ … hi, held to a range a drawing can use.
std::int64_t grid_index(double v) { return saturating_i64(clamp_lo_hi(v, -1e6, 1e6)); }

std::vector<model::Contour> halftone(const Prepared& s, const GenParams& q) {
    const double depth = q.thickness > 1.0 ? q.thickness : 1.0;
    const double S = s.p / 2.0 * q.amount;
    const auto segs = geom::segments(s.path);
    const std::uint64_t rows = ceil_count(s.h / (0.866 * s.p)) + 1;
    const std::uint64_t cols = ceil_count(s.w / s.p) + 1;
    std::vector<model::Contour> dots;
    for (std::uint64_t r = 0; r <= rows; ++r) {
        const double y = s.y0 + static_cast<double>(r) * s.p * 0.866;
        const double off = (r % 2 == 1) ? s.p / 2.0 : 0.0;
        for (std::uint64_t c = 0; c <= cols; ++c) {
            const double x = s.x0 + off + static_cast<double>(c) * s.p;
            if (!inside(s.path, {x, y})) continue;
            const double k = clamp_lo_hi(distance_to_outline(segs, {x, y}) / depth, 0.18, 1.0);
            const double radius = k * S;
            if (radius >= 1.5) dots.push_back(edit::ellipse(x - radius, y - radius, x + radius, y + radius));
        }
    }
    return unite(dots);
}

std::vector<model::Contour> mosaic(const Prepared& s, const GenParams& q) {
    const double cell = s.p;
    const double size = clamp_lo_hi(q.amount, 0.05, 1.0);
    const double half = cell / 2.0 * size;
    std::vector<model::Contour> squares;
    for (std::int64_t i = grid_index(std::floor(s.x0 / cell)); i <= grid_index(std::ceil(s.x1 / cell)); ++i) {
        for (std::int64_t j = grid_index(std::floor(s.y0 / cell)); j <= grid_index(std::ceil(s.y1 / cell)); ++j) {
            const double cx = (static_cast<double>(i) + 0.5) * cell, cy = (static_cast<double>(j) + 0.5) * cell;
            if (!inside(s.path, {cx, cy})) continue;
            squares.push_back(
                polygon({{cx - half, cy - half}, {cx + half, cy - half}, {cx + half, cy + half}, {cx - half, cy + half}}));
        }
    }
    return unite(squares);
}

std::vector<model::Contour> truchet(const Prepared& s, const GenParams& q) {
    const double cell = s.p;
    double t = q.thickness > 1.0 ? q.thickness : 1.0;
    t = nan_min(t, 0.9 * cell);
    const double r_in = (cell - t) / 2.0, r_out = (cell + t) / 2.0;
    const double pi = std::numbers::pi;
    std::vector<model::Contour> tiles;
    for (std::int64_t i = grid_index(std::floor(s.x0 / cell)); i < grid_index(std::ceil(s.x1 / cell)); ++i) {
        const std::uint64_t word = gen_stream(q.seed, static_cast<std::uint64_t>(i));
        for (std::int64_t j = grid_index(std::floor(s.y0 / cell)); j < grid_index(std::ceil(s.y1 / cell)); ++j) {
            const double u = gen_unit(word, static_cast<std::uint64_t>(j) * 0xbf58476d1ce4e5b9ULL);
            const double x = static_cast<double>(i) * cell, y = static_cast<double>(j) * cell;
            if (2.0 * u - 1.0 >= 0.0) {
                tiles.push_back(quarter_ring({x, y}, 0.0, r_in, r_out));
                tiles.push_back(quarter_ring({x + cell, y + cell}, pi, r_in, r_out));
            } else {
                tiles.push_back(quarter_ring({x + cell, y}, pi / 2.0, r_in, r_out));
                tiles.push_back(quarter_ring({x, y + cell}, 3.0 * pi / 2.0, r_in, r_out));
            }
        }
    }
    return intersect(s.u, tiles);
}

std::vector<model::Contour> voronoi(const Prepared& s, const GenParams& q) {
    const double nr = clamp_lo_hi(std::round(q.amount), 2.0, 60.0);
    const std::size_t n = static_cast<std::size_t>(nr);
    std::vector<Point> seeds;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t word = gen_stream(q.seed, k);
        seeds.push_back({s.x0 + s.w * gen_unit(word, 0x38cb11b03dd5def3ULL),
                         s.y0 + s.h * gen_unit(word, 0xf823591d5abac4acULL)});
    }
    const double g = nan_max(s.t / 2.0, 0.5);
    std::vector<model::Contour> cells;
    for (std::size_t k = 0; k < n; ++k) {
        std::vector<Point> poly{{s.x0 - 10, s.y0 - 10}, {s.x1 + 10, s.y0 - 10}, {s.x1 + 10, s.y1 + 10},
                                {s.x0 - 10, s.y1 + 10}};
        for (std::size_t m = 0; m < n && poly.size() >= 3; ++m) {
            if (m == k) continue;
            const double d = geom::distance(seeds[k], seeds[m]);
            if (!(d >= 1e-6)) continue;
            const Point nv = (seeds[k] - seeds[m]) * (1.0 / d);
            const Point mid = (seeds[k] + seeds[m]) * 0.5;
            std::vector<Point> next;
            for (std::size_t v = 0; v < poly.size(); ++v) {
                const Point A = poly[v], B = poly[(v + 1) % poly.size()];
                const double fa = geom::dot(A - mid, nv) - g, fb = geom::dot(B - mid, nv) - g;
                if (fa >= 0.0) {
                    next.push_back(A);
                    if (fb < 0.0) next.push_back(A + (B - A) * (fa / (fa - fb)));
                } else if (fb >= 0.0) {
                    next.push_back(A + (B - A) * (fa / (fa - fb)));
                }
            }
            poly = std::move(next);
        }
        if (poly.size() < 3) continue;
        cells.push_back(polygon(poly));
    }
    return intersect(s.u, cells);
}

}  // namespace

std::vector<model::Contour> cells_style(const Prepared& s, const GenParams& q) {
    switch (q.kind) {
        case GenStyle::Halftone: return halftone(s, q);
        case GenStyle::Pixels: return mosaic(s, q);
        case GenStyle::Truchet: return truchet(s, q);
        case GenStyle::Voronoi: return voronoi(s, q);
        default: return {};
    }
}

}  // namespace quillery::generative::detail
