// The liquid outline: strokes sampled as a smooth-minimum distance field, optionally melted
// into the glyph's earlier drawing, traced and finished into contours and an advance width.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/edit/edit.h"
#include "core/liquid/internal.h"
#include "core/liquid/liquid.h"
#include "core/model/layer.h"

namespace quillery::liquid {

namespace {

using detail::clamp;

struct Seg {
    double x0, y0, r0, x1, y1, r1;
};

struct Edge {
    Point a, b;
};

double segment_distance(Point q, Point a, Point b) {
    const Point d = b - a;
    const double len2 = geom::length_sq(d);
    const double t = len2 < 1e-24 ? 0.0 : clamp(geom::dot(q - a, d) / len2, 0.0, 1.0);
    return geom::distance(q, a + d * t);
}

// Floor as a 64-bit signed integer, saturating; NaN gives 0.
std::int64_t floor_i64(double v) {
    if (std::isnan(v)) return 0;
    const double f = std::floor(v);
    if (f <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    if (f >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(f);
}

double lattice(std::int64_t i, std::int64_t j) {
    std::uint64_t h = (static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull) ^
                      (static_cast<std::uint64_t>(j) * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 31;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 29;
    return 2.0 * static_cast<double>(h & 0xFFFFFFull) / 16777215.0 - 1.0;
}

double value_noise(double x, double y) {
    const std::int64_t i = floor_i64(x), j = floor_i64(y);
    const double fx = x - static_cast<double>(i), fy = y - static_cast<double>(j);
    // Wrapping neighbours, as the lattice hash wraps.
    const auto i1 = static_cast<std::int64_t>(static_cast<std::uint64_t>(i) + 1);
    const auto j1 = static_cast<std::int64_t>(static_cast<std::uint64_t>(j) + 1);
    const double c00 = lattice(i, j), c10 = lattice(i1, j), c01 = lattice(i, j1), c11 = lattice(i1, j1);
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    return c00 + sx * (c10 - c00) + sy * (c01 - c00) + sx * sy * (c00 - c10 - c01 + c11);
}

bool finite_inputs(const std::vector<LiquidStroke>& strokes, const LiquidStyle& s, double width) {
    for (const auto& stroke : strokes)
        for (const auto& n : stroke.nodes)
            if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.r)) return false;
    for (double v : {s.mass, s.melt, s.tension, s.wobble, s.smooth, s.step, width})
        if (!std::isfinite(v)) return false;
    return true;
}

// The flattened closed base as polylines of more than two points.
std::vector<std::vector<Point>> base_polygons(const std::vector<model::Contour>& base) {
    geom::BezPath path;
    for (const auto& contour : base)
        if (contour.closed) contour.append_to(path);
    std::vector<std::vector<Point>> polygons;
    if (path.empty()) return polygons;
    const geom::BezPath flat = geom::flatten(path, 0.5);
    std::vector<Point> current;
    auto finish = [&]() {
        if (current.size() > 2) polygons.push_back(std::move(current));
        current.clear();
    };
    for (const auto& el : flat.elements) {
        switch (el.kind) {
        case geom::PathEl::Kind::MoveTo:
            finish();
            current.push_back(el.p[0]);
            break;
        case geom::PathEl::Kind::LineTo: current.push_back(el.p[0]); break;
        case geom::PathEl::Kind::ClosePath: finish(); break;
        default: break;  // flattening leaves no curve
        }
    }
    finish();
    for (const auto& polygon : polygons)
        for (const auto& p : polygon)
            if (!geom::is_finite(p)) return {};
    return polygons;
}

// The segments of the strokes, a lone node standing as a segment of no length.
std::vector<Seg> segments_of(const std::vector<LiquidStroke>& strokes) {
    std::vector<Seg> segs;
    for (const auto& stroke : strokes) {
        const auto& n = stroke.nodes;
        if (n.size() == 1) segs.push_back({n[0].x, n[0].y, n[0].r, n[0].x, n[0].y, n[0].r});
        for (std::size_t i = 0; i + 1 < n.size(); ++i)
            segs.push_back({n[i].x, n[i].y, n[i].r, n[i + 1].x, n[i + 1].y, n[i + 1].r});
    }
    return segs;
}

struct Box {
    double left, right, bottom, top;
};

// The box of the stroke nodes with their radii scaled by the mass m.
Box stroke_box(const std::vector<LiquidStroke>& strokes, double m) {
    double left = std::numeric_limits<double>::infinity(), right = -left, bottom = left, top = -left;
    for (const auto& stroke : strokes)
        for (const auto& n : stroke.nodes) {
            const double a = n.r * m;
            left = std::min({left, n.x - a, n.x + a});
            right = std::max({right, n.x - a, n.x + a});
            bottom = std::min({bottom, n.y - a, n.y + a});
            top = std::max({top, n.y - a, n.y + a});
        }
    return {left, right, bottom, top};
}

// Adds the reflection of every segment over the middle of the advance (or of the box without
// one), and widens the box to hold them.
void mirror_segments(std::vector<Seg>& segs, Box& box, double width) {
    const double axis = (width > 0 ? width : box.left + box.right) / 2.0;
    const std::size_t count = segs.size();
    for (std::size_t i = 0; i < count; ++i) {
        Seg s = segs[i];
        s.x0 = 2 * axis - s.x0;
        s.x1 = 2 * axis - s.x1;
        segs.push_back(s);
    }
    const double l2 = std::min(box.left, 2 * axis - box.right), r2 = std::max(box.right, 2 * axis - box.left);
    box.left = l2;
    box.right = r2;
}

// The signed distance to the base polygons at every grid point (negative inside by the nonzero
// rule), capped at `far`. Edges are sorted into square buckets of at least `far` so that each
// point reads only the nine buckets around it.
std::vector<double> base_field(const std::vector<std::vector<Point>>& polygons, const FieldGrid& grid, double far) {
    const double ox = grid.ox, oy = grid.oy, c = grid.c;
    const std::size_t row = grid.nx + 1;
    std::vector<Edge> edges;
    for (const auto& polygon : polygons)
        for (std::size_t i = 0; i < polygon.size(); ++i) edges.push_back({polygon[i], polygon[(i + 1) % polygon.size()]});
    const double bucket = std::max(c, far);
    // Only the buckets around grid points are ever read: one ring beyond them is kept.
    const auto nbx = static_cast<std::int64_t>(std::floor(static_cast<double>(grid.nx) * c / bucket)) + 3;
    const auto nby = static_cast<std::int64_t>(std::floor(static_cast<double>(grid.ny) * c / bucket)) + 3;
    std::vector<std::vector<std::uint32_t>> buckets(static_cast<std::size_t>(nbx * nby));
    auto bucket_of = [&](double v, double o) { return std::floor((v - o) / bucket); };
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const auto& ed = edges[e];
        const double bx0 = std::max(bucket_of(std::min(ed.a.x, ed.b.x), ox), -1.0);
        const double bx1 = std::min(bucket_of(std::max(ed.a.x, ed.b.x), ox), static_cast<double>(nbx - 2));
        const double by0 = std::max(bucket_of(std::min(ed.a.y, ed.b.y), oy), -1.0);
        const double by1 = std::min(bucket_of(std::max(ed.a.y, ed.b.y), oy), static_cast<double>(nby - 2));
        for (double by = by0; by <= by1; ++by)
            for (double bx = bx0; bx <= bx1; ++bx)
                buckets[static_cast<std::size_t>((static_cast<std::int64_t>(by) + 1) * nbx +
                                                 static_cast<std::int64_t>(bx) + 1)]
                    .push_back(static_cast<std::uint32_t>(e));
    }
    std::vector<double> base_value(grid.values.size(), 0.0);
    std::vector<std::pair<double, int>> crossings;
    for (std::size_t j = 0; j <= grid.ny; ++j) {
        const double y = oy + static_cast<double>(j) * c;
        crossings.clear();
        for (const auto& ed : edges) {
            if ((ed.a.y <= y) == (ed.b.y <= y)) continue;
            const double x = ed.a.x + (ed.b.x - ed.a.x) * (y - ed.a.y) / (ed.b.y - ed.a.y);
            crossings.push_back({x, ed.a.y < ed.b.y ? 1 : -1});
        }
        std::stable_sort(crossings.begin(), crossings.end(), [](const auto& p, const auto& q) { return p.first < q.first; });
        std::size_t next = 0;
        int winding = 0;
        const auto by = static_cast<std::int64_t>(std::floor((y - oy) / bucket));
        for (std::size_t i = 0; i <= grid.nx; ++i) {
            const double x = ox + static_cast<double>(i) * c;
            while (next < crossings.size() && crossings[next].first < x) winding += crossings[next++].second;
            const auto bx = static_cast<std::int64_t>(std::floor((x - ox) / bucket));
            double d = far;
            for (std::int64_t yy = by - 1; yy <= by + 1; ++yy)
                for (std::int64_t xx = bx - 1; xx <= bx + 1; ++xx) {
                    if (yy + 1 < 0 || yy + 1 >= nby || xx + 1 < 0 || xx + 1 >= nbx) continue;
                    for (std::uint32_t e : buckets[static_cast<std::size_t>((yy + 1) * nbx + xx + 1)])
                        d = std::min(d, segment_distance({x, y}, edges[e].a, edges[e].b));
                }
            base_value[i + j * row] = winding != 0 ? -d : d;
        }
    }
    return base_value;
}

// A run of consecutive segments with the box of their centre lines and their largest scaled
// radius: a run whose every segment lies at least the melt distance beyond the value so far
// leaves it unchanged, so it is passed over whole, in order.
struct Run {
    std::size_t begin, end;
    double x0, y0, x1, y1, reach;
};

std::vector<Run> runs_of(const std::vector<Seg>& segs, double m) {
    constexpr std::size_t run_length = 16;
    std::vector<Run> runs;
    for (std::size_t b = 0; b < segs.size(); b += run_length) {
        Run run{b, std::min(b + run_length, segs.size()), segs[b].x0, segs[b].y0, segs[b].x0, segs[b].y0, 0.0};
        for (std::size_t s = run.begin; s < run.end; ++s) {
            run.x0 = std::min({run.x0, segs[s].x0, segs[s].x1});
            run.x1 = std::max({run.x1, segs[s].x0, segs[s].x1});
            run.y0 = std::min({run.y0, segs[s].y0, segs[s].y1});
            run.y1 = std::max({run.y1, segs[s].y0, segs[s].y1});
            run.reach = std::max({run.reach, segs[s].r0 * m, segs[s].r1 * m});
        }
        runs.push_back(run);
    }
    return runs;
}

// The strokes' distance at (x, y): the tapered segments blended by a smooth minimum of melt k.
double strokes_value(double x, double y, const std::vector<Run>& runs, const std::vector<Seg>& segs, double m,
                     double k) {
    double v = std::numeric_limits<double>::max();
    for (const auto& run : runs) {
        const double bx = std::max({run.x0 - x, 0.0, x - run.x1});
        const double by = std::max({run.y0 - y, 0.0, y - run.y1});
        const double nearest = std::sqrt(bx * bx + by * by) - run.reach;
        if (nearest >= v + (k <= 1e-9 ? 0.0 : k)) continue;
        for (std::size_t si = run.begin; si < run.end; ++si) {
            const Seg& s = segs[si];
            const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
            const double len2 = dx * dx + dy * dy;
            const double t = len2 < 1e-12 ? 0.0 : clamp(((x - s.x0) * dx + (y - s.y0) * dy) / len2, 0.0, 1.0);
            const double px = s.x0 + t * dx - x, py = s.y0 + t * dy - y;
            const double sd = std::sqrt(px * px + py * py) - (s.r0 + (s.r1 - s.r0) * t) * m;
            if (k <= 1e-9) {
                v = std::min(v, sd);
            } else {
                const double h = clamp(0.5 + 0.5 * (sd - v) / k, 0.0, 1.0);
                v = sd + (v - sd) * h - k * h * (1 - h);
            }
        }
    }
    return v;
}

// How the stroke field is shaped: mass m, melt k, wobble amplitude A over the noise scale S,
// tension offset T, and the padding of the base (base mode only).
struct Shaping {
    double m, k, A, S, T, pad;
    bool base_mode;
};

// Fills the grid with the stroke field, wobbled, offset and melted into the base field.
void stroke_field(FieldGrid& grid, const std::vector<Seg>& segs, const std::vector<double>& base_value,
                  const Shaping& f) {
    const double ox = grid.ox, oy = grid.oy, c = grid.c, k = f.k;
    const std::size_t row = grid.nx + 1;
    const std::vector<Run> runs = runs_of(segs, f.m);
    for (std::size_t j = 0; j <= grid.ny; ++j) {
        const double y = oy + static_cast<double>(j) * c;
        for (std::size_t i = 0; i <= grid.nx; ++i) {
            const double x = ox + static_cast<double>(i) * c;
            double v = strokes_value(x, y, runs, segs, f.m, k);
            if (f.A > 0) v += f.A * value_noise(x / f.S, y / f.S);
            v += f.T;
            if (f.base_mode) {
                const double g = clamp((v - k) / (2 * c), 0.0, 1.0);
                const double b = base_value[i + j * row] + g * f.pad;
                if (k <= 1e-9) {
                    v = std::min(v, b);
                } else {
                    const double h = clamp(0.5 + 0.5 * (v - b) / k, 0.0, 1.0);
                    v = v + (b - v) * h - k * h * (1 - h);
                }
                if (i == 0 || i == grid.nx || j == 0 || j == grid.ny) v = std::max(v, c);
            }
            grid.values[i + j * row] = v;
        }
    }
}

// The traced contours made ready: directions corrected, extremes added, and in base mode united
// with the base's closed contours; with the advance width.
std::optional<std::pair<std::vector<model::Contour>, double>> finish(std::vector<model::Contour> traced,
                                                                     const std::vector<model::Contour>& base,
                                                                     bool base_mode, double box_width,
                                                                     const LiquidStyle& style, double width) {
    model::Layer layer;
    layer.contours = std::move(traced);
    if (!base_mode) {
        if (layer.contours.empty()) return std::nullopt;
        edit::correct_directions(layer);
        edit::add_extremes(layer);
        const double advance = style.mirror && width > 0 ? width : box_width;
        return std::pair{std::move(layer.contours), advance};
    }
    edit::correct_directions(layer);
    edit::add_extremes(layer);
    model::Layer merged;
    merged.contours = closed_contours(base);
    edit::correct_directions(merged);
    for (auto& contour : layer.contours) merged.contours.push_back(std::move(contour));
    if (!edit::remove_overlap(merged)) return std::nullopt;
    const double advance = width > 0 ? width : box_width;
    return std::pair{std::move(merged.contours), advance};
}

}  // namespace

std::vector<model::Contour> closed_contours(const std::vector<model::Contour>& contours) {
    std::vector<model::Contour> out;
    for (const auto& contour : contours)
        if (contour.closed) out.push_back(contour);
    return out;
}

std::optional<std::pair<std::vector<model::Contour>, double>> build_with(const std::vector<LiquidStroke>& strokes,
                                                                       const std::vector<model::Contour>& base,
                                                                       const LiquidStyle& style, double width) {
    if (!finite_inputs(strokes, style, width)) return std::nullopt;
    const double m = std::max(style.mass, 0.05);
    const double k = std::max(style.melt, 0.0);

    std::vector<Seg> segs = segments_of(strokes);
    if (segs.empty()) return std::nullopt;
    Box box = stroke_box(strokes, m);
    if (!(box.right > box.left)) return std::nullopt;
    if (style.mirror) mirror_segments(segs, box, width);
    const double left = box.left, right = box.right, bottom = box.bottom, top = box.top;

    // Radius statistics and the preliminary cell.
    double sum = 0.0, smallest = std::numeric_limits<double>::infinity();
    for (const auto& s : segs) {
        sum += (s.r0 + s.r1) / 2.0;
        smallest = std::min({smallest, s.r0, s.r1});
    }
    const double R = m * sum / static_cast<double>(segs.size());
    const double rmin = m * smallest;
    double c0 = std::min(clamp(style.step, 2.0, 40.0), std::max(0.6 * rmin, 1.0));

    const auto polygons = base_polygons(base);
    const bool base_mode = !polygons.empty();
    double pad = 0.0;
    if (base_mode) {
        c0 = std::min(c0, 4.0);
        pad = c0;
    }

    // Field parameters.
    const double S = std::max(2 * c0, 1.4 * R);
    const double A = clamp(style.wobble, 0.0, 1.0) * R * 0.35;
    const double T = clamp(style.tension, -1.0, 1.0) * R * 0.3;
    const double margin = std::fabs(T) + k + A + pad;

    // The grid, its size checked in floating point before anything is allocated.
    const double ex = std::max((right - left) + 2 * margin, 1.0);
    const double ey = std::max((top - bottom) + 2 * margin, 1.0);
    const double c = std::max(std::sqrt(ex * ey / 600000.0), c0);
    const double m2 = margin + 2 * c;
    const double ox = left - m2, oy = bottom - m2;
    const double fnx = std::max(std::ceil((right + m2 - ox) / c), 2.0);
    const double fny = std::max(std::ceil((top + m2 - oy) / c), 2.0);
    if (!(fnx * fny <= 4000000.0)) return std::nullopt;
    FieldGrid grid;
    grid.ox = ox;
    grid.oy = oy;
    grid.c = c;
    grid.nx = static_cast<std::size_t>(fnx);
    grid.ny = static_cast<std::size_t>(fny);
    grid.values.assign((grid.nx + 1) * (grid.ny + 1), 0.0);

    std::vector<double> base_value;
    if (base_mode) base_value = base_field(polygons, grid, m2 + k);
    stroke_field(grid, segs, base_value, Shaping{m, k, A, S, T, pad, base_mode});

    std::vector<model::Contour> traced = trace(grid, rmin, style.smooth, base_mode);
    const double box_width = std::max(0.0, detail::round_half_away(left + right));
    return finish(std::move(traced), base, base_mode, box_width, style, width);
}

}  // namespace quillery::liquid
