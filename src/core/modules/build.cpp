// One master's module outline: modules, bridges, their union, the fitted contours.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_set>

#include "core/edit/edit.h"
#include "core/model/rings.h"
#include "core/modules/modules.h"

namespace quillery::modules {

namespace {

// Turns a set of grid cells into closed contours for one style and one cell side. build runs the
// whole path: build_shapes draws a polygon per cell, joins neighbouring cells with convex hulls
// and merges everything, then fit_outline turns each merged ring into lines and curves on whole
// units. Rows count downwards while y grows upwards, with y = 0 at the bottom edge of row rows -
// 1. A step that ends with no outline returns nullopt, and build passes that on.
double finite_or(double v, double d) { return std::isfinite(v) ? v : d; }

double clamp_num(double v, double lo, double hi) { return geom::nan_max(lo, geom::nan_min(v, hi)); }

// Column in the high bits, row in the low 16, so pairs stay distinct while both are below 65536:
// (2, 3) gives 131075.
std::uint32_t key(std::uint64_t c, std::uint64_t r) { return static_cast<std::uint32_t>((c << 16) | r); }

model::Contour line_contour(const std::vector<Point>& pts) {
    model::Contour c;
    c.closed = true;
    c.nodes.reserve(pts.size());
    for (Point p : pts) c.nodes.push_back(model::Node{.x = p.x, .y = p.y, .kind = model::NodeKind::Line});
    return c;
}

// Scales about the mean of the vertices, which is the module's centre for the symmetric polygons
// passed in. The list must not be empty, because the mean divides by its size.
std::vector<Point> scaled(const std::vector<Point>& pts, double f) {
    Point m{};
    for (Point p : pts) m = m + p;
    m = m * (1.0 / static_cast<double>(pts.size()));
    std::vector<Point> out;
    out.reserve(pts.size());
    for (Point p : pts) out.push_back(m + (p - m) * f);
    return out;
}

// Positive when the path o, a, b turns left, zero when the three points are in line.
double cross3(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Convex hull by two monotone chains over the points sorted by x, then y. The result runs
// counter-clockwise without repeating its first point. Popping on a zero cross product also drops
// points in the middle of a straight side.
std::vector<Point> hull(std::vector<Point> pts) {
    std::sort(pts.begin(), pts.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Point> uniq;
    for (Point p : pts)
        if (uniq.empty() || std::abs(p.x - uniq.back().x) > 1e-9 || std::abs(p.y - uniq.back().y) > 1e-9)
            uniq.push_back(p);
    // Callers must check the size: too few distinct points give an empty list, and points all on
    // one line give just two.
    if (uniq.size() < 3) return {};
    std::vector<Point> lower, upper;
    for (Point p : uniq) {
        while (lower.size() >= 2 && cross3(lower[lower.size() - 2], lower.back(), p) <= 0) lower.pop_back();
        lower.push_back(p);
    }
    for (auto it = uniq.rbegin(); it != uniq.rend(); ++it) {
        while (upper.size() >= 2 && cross3(upper[upper.size() - 2], upper.back(), *it) <= 0) upper.pop_back();
        upper.push_back(*it);
    }
    // Each chain ends on the point where the other begins, so both last points go before joining;
    // otherwise the two end points would appear twice.
    lower.pop_back();
    upper.pop_back();
    lower.insert(lower.end(), upper.begin(), upper.end());
    return lower;
}

double seg_distance(Point p, Point a, Point b) {
    const Point d = b - a;
    const double l2 = d.x * d.x + d.y * d.y;
    // A segment of zero length keeps t at 0, so the distance is measured to a instead of dividing
    // by zero.
    double t = l2 > 0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const Point q = a + d * t;
    return std::hypot(p.x - q.x, p.y - q.y);
}

}  // namespace

// At least one row and one column remain, while below may stay 0. The upper limits also bound the
// sum rows + below used as the row count.
void bound_dimensions(ModuleGrid& g) {
    g.cols = std::clamp<std::uint64_t>(g.cols, 1, MAX_COLS);
    g.rows = std::clamp<std::uint64_t>(g.rows, 1, MAX_ROWS);
    g.below = std::min(g.below, MAX_BELOW);
}

// A master without an entry of its own gets the shared style, so writing through this reference
// then changes every master that has no entry.
ModuleStyle& style_mut(ModuleGrid& grid, std::string_view master) {
    auto it = grid.per_master.find(master);
    return it != grid.per_master.end() ? it->second : grid.style;
}
const ModuleStyle& style_for(const ModuleGrid& grid, std::string_view master) {
    auto it = grid.per_master.find(master);
    return it != grid.per_master.end() ? it->second : grid.style;
}

// Works on a copy, so the stored grid keeps its values. A cell of 0 is meaningful: cell_side then
// derives the side from the cap height.
ModuleGrid usable(const ModuleGrid& grid) {
    ModuleGrid g = grid;
    bound_dimensions(g);
    g.cell = finite_or(g.cell, 0.0);
    g.bridge = finite_or(g.bridge, 1.0);
    g.fillet = finite_or(g.fillet, 0.0);
    auto fix = [](ModuleStyle& s) {
        // The fallbacks, shape 2 and size 1, make a round module exactly one cell wide.
        for (auto& v : s.shape) v = finite_or(v, 2.0);
        for (auto& v : s.size) v = finite_or(v, 1.0);
    };
    fix(g.style);
    for (auto& [id, s] : g.per_master) fix(s);
    return g;
}

// An explicit cell wins over the cap height. Otherwise a cap height of 700 over 7 rows gives 100,
// and the side does not go below 1.
double cell_side(const ModuleGrid& grid, double cap_height) {
    if (grid.cell > 0) return grid.cell;
    const double rows = static_cast<double>(std::max<std::uint64_t>(grid.rows, 1));
    return geom::nan_max(cap_height / rows, 1.0);
}

// Blends four corner values, stored as top left, top right, bottom left, bottom right. With
// corners 1.0, 0.6, 0.8, 0.4, a cell in the middle column gets 0.8 on top and 0.6 at the bottom;
// in row 4 of 9 it ends at 0.7.
CellStyle style_at(const ModuleGrid& grid, const ModuleStyle& style, std::uint64_t cmin, std::uint64_t cmax,
                   std::uint64_t c, std::uint64_t r) {
    // Columns are measured across cmin to cmax, rows over the full grid height. A single column
    // would divide zero by zero, so it takes the middle value.
    const double tx = cmin == cmax ? 0.5 : (static_cast<double>(c) - static_cast<double>(cmin)) /
                                               (static_cast<double>(cmax) - static_cast<double>(cmin));
    const std::uint64_t n = grid.rows + grid.below;
    const double ty = n < 2 ? 0.5 : static_cast<double>(r) / static_cast<double>(n - 1);
    auto corner = [&](const std::array<double, 4>& e) {
        const double top = e[0] + (e[1] - e[0]) * tx;
        const double bottom = e[2] + (e[3] - e[2]) * tx;
        return top + (bottom - top) * ty;
    };
    // The shape range matches the limits module_polygon tells apart. The lower size limit also
    // matters to build_shapes, which divides by the size.
    return {clamp_num(corner(style.shape), 1.0, 12.0), clamp_num(corner(style.size), 0.05, 2.0)};
}

// Samples the curve |x/h|^e + |y/h|^e = 1: a diamond at 1, a circle at 2, nearly a square at high
// e. The two ends of the range are returned as exact four-point polygons. All branches run
// counter-clockwise.
std::vector<Point> module_polygon(double cx, double cy, double h, double e) {
    if (e >= 12) return {{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}};
    if (e <= 1.001) return {{cx, cy - h}, {cx + h, cy}, {cx, cy + h}, {cx - h, cy}};
    const int n = e > 6 ? 72 : 48;
    std::vector<Point> out;
    out.reserve(static_cast<std::size_t>(n));
    const double q = 2.0 / e;
    for (int i = 0; i < n; ++i) {
        // The half step keeps samples off the axes: with n = 48 the angles are 3.75, 11.25, 18.75
        // degrees and so on.
        const double th = (i + 0.5) * 2.0 * std::numbers::pi / n;
        const double c = std::cos(th), s = std::sin(th);
        // The power is taken of the absolute value, since a negative base with a fractional
        // exponent gives NaN; copysign then puts the quadrant back.
        out.push_back({cx + h * std::copysign(std::pow(std::abs(c), q), c),
                       cy + h * std::copysign(std::pow(std::abs(s), q), s)});
    }
    return out;
}

// Each string is one row, the first at the top, and unmarked characters still take up a column.
// Both indices stop at 254, so they fit the 8-bit cell fields.
std::vector<Cell> cells_from_pattern(std::span<const std::string> lines) {
    std::vector<Cell> out;
    for (std::size_t j = 0; j < lines.size() && j < 255; ++j) {
        const std::string& line = lines[j];
        std::size_t k = 0;
        // k counts characters while i counts bytes, so a two-byte character followed by # marks
        // column 1, not column 2.
        for (std::size_t i = 0; i < line.size() && k < 255; ++k) {
            const unsigned char b = static_cast<unsigned char>(line[i]);
            // One character: its lead byte and the continuation bytes after it.
            std::size_t len = 1;
            while (i + len < line.size() && (static_cast<unsigned char>(line[i + len]) & 0xC0) == 0x80) ++len;
            if (len == 1 && (b == '#' || b == 'X' || b == 'x'))
                out.emplace_back(static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(j));
            i += len;
        }
    }
    return out;
}

std::optional<Shapes> build_shapes(const ModuleGrid& grid_in, const ModuleStyle& style, std::span<const Cell> cells,
                                   double s) {
    const ModuleGrid grid = usable(grid_in);
    const std::uint64_t n = grid.rows + grid.below;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> inside;
    std::unordered_set<std::uint32_t> set;
    for (auto [c, r] : cells)
        if (c < grid.cols && r < n) {
            // The list keeps the order of the input and any repeated cell; the set only answers
            // whether a neighbour is on.
            inside.emplace_back(c, r);
            set.insert(key(c, r));
        }
    // Written as a negation so that a NaN side is rejected too.
    if (inside.empty() || !(s > 0) || !std::isfinite(s)) return std::nullopt;
    std::uint64_t cmin = inside.front().first, cmax = cmin;
    for (auto [c, r] : inside) {
        cmin = std::min(cmin, c);
        cmax = std::max(cmax, c);
    }
    auto has = [&](std::uint64_t c, std::uint64_t r) { return set.contains(key(c, r)); };
    // Columns start half a cell in from the left. With s = 100 and 7 rows, cell (0, 0) is centred
    // on (100, 650) and a cell in row 7 on y = -50.
    auto polygon = [&](std::uint64_t c, std::uint64_t r, CellStyle cs) {
        return module_polygon((static_cast<double>(c) + 1) * s,
                              (static_cast<double>(grid.rows) - static_cast<double>(r) - 0.5) * s, cs.size * s / 2,
                              cs.shape);
    };
    Shapes out;
    for (auto [c, r] : inside) {
        const CellStyle a = style_at(grid, style, cmin, cmax, c, r);
        const std::vector<Point> pa = polygon(c, r, a);
        if (pa.size() > 2) out.layer.contours.push_back(line_contour(pa));
        if (!(grid.bridge > 0)) continue;
        // Looking only right and down meets each pair of neighbours once. Neighbours beyond the
        // grid need no check, because the set holds only cells inside it.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> cand{{c + 1, r}, {c, r + 1}};
        if (grid.diagonals) {
            // A diagonal is bridged only when both cells beside it are off; if either is on, the
            // side bridges already lead round the corner.
            if (!has(c + 1, r) && !has(c, r + 1)) cand.emplace_back(c + 1, r + 1);
            // The test on c comes first because c - 1 would wrap round at column 0.
            if (c > 0 && !has(c - 1, r) && !has(c, r + 1)) cand.emplace_back(c - 1, r + 1);
        }
        for (auto [bc, br] : cand) {
            if (!has(bc, br)) continue;
            const CellStyle b = style_at(grid, style, cmin, cmax, bc, br);
            // Both ends shrink to the same width, set by the smaller module. Sizes 1.0 and 0.5
            // with a bridge of 0.8 give k = 0.4, so the polygons are scaled by 0.4 and 0.8 before
            // their hull is taken.
            const double k = std::min(a.size, b.size) * grid.bridge;
            std::vector<Point> pts = scaled(pa, k / a.size);
            const std::vector<Point> pb = scaled(polygon(bc, br, b), k / b.size);
            pts.insert(pts.end(), pb.begin(), pb.end());
            const std::vector<Point> h = hull(std::move(pts));
            if (h.size() >= 3) out.layer.contours.push_back(line_contour(h));
        }
    }
    if (!edit::remove_overlap(out.layer)) return std::nullopt;
    // Centres follow the order of the cells, whatever the style or side, so one index means the
    // same cell in every master. Anchors rely on this.
    for (auto [c, r] : inside)
        out.centres.push_back(
            {(static_cast<double>(c) + 1) * s, (static_cast<double>(grid.rows) - static_cast<double>(r) - 0.5) * s});
    // Leaves half a cell after the last used column: cmax = 4 and s = 100 give 600.
    out.width = std::round((static_cast<double>(cmax) + 2) * s);
    return out;
}

// Distance runs from the given points to the path, and the worst point decides. No points give 0;
// a path without segments gives infinity, which fails the caller's limit.
double fit_deviation(std::span<const Point> points, const geom::BezPath& path) {
    if (points.empty()) return 0.0;
    const geom::BezPath flat = geom::flatten(path, 0.25);
    std::vector<std::pair<Point, Point>> segs;
    Point start{}, last{};
    for (const auto& el : flat.elements) {
        switch (el.kind) {
            case geom::PathEl::Kind::MoveTo: start = last = el.p[0]; break;
            case geom::PathEl::Kind::ClosePath:
                // The closing edge is added only when the path has not already returned to its
                // start.
                if (!(last == start)) segs.emplace_back(last, start);
                last = start;
                break;
            default: {
                const Point p = el.kind == geom::PathEl::Kind::LineTo ? el.p[0] : el.p[2];
                segs.emplace_back(last, p);
                last = p;
            }
        }
    }
    if (segs.empty()) return std::numeric_limits<double>::infinity();
    double worst = 0.0;
    for (Point p : points) {
        double best = std::numeric_limits<double>::infinity();
        for (auto [a, b] : segs) best = std::min(best, seg_distance(p, a, b));
        worst = std::max(worst, best);
    }
    return worst;
}

std::optional<std::vector<model::Contour>> fit_outline(const std::vector<model::Contour>& contours, double fillet,
                                                       double s) {
    // A fortieth of the cell side, with a floor of 0.8 that takes over below a side of 32; a side
    // of 100 gives 2.5.
    const double tol = std::max(0.025 * s, 0.8);
    std::vector<model::Contour> kept;
    for (const model::Contour& contour : contours) {
        std::vector<Point> on;
        for (const model::Node& nd : contour.nodes)
            if (model::is_on_curve(nd.kind)) on.push_back(nd.pos());
        std::vector<Point> ring = scan::simplify_ring(on, tol / 2);
        // The neighbour lookups below wrap round, so a repeated end point would count as an edge
        // of no length.
        if (ring.size() >= 2 && std::hypot(ring.back().x - ring.front().x, ring.back().y - ring.front().y) <= 1e-6)
            ring.pop_back();
        if (ring.size() < 3) continue;
        // Start at the sharpest corner (the last one among equals).
        const std::size_t m = ring.size();
        std::size_t best = 0;
        double best_angle = -1.0;
        for (std::size_t i = 0; i < m; ++i) {
            const Point in = ring[i] - ring[(i + m - 1) % m];
            const Point out = ring[(i + 1) % m] - ring[i];
            const double li = std::hypot(in.x, in.y), lo = std::hypot(out.x, out.y);
            // The angle is the turn between the two edges: 0 when straight on, pi when doubling
            // back. Edges too short to have a direction count as 0.
            double angle = 0.0;
            if (li >= 1e-9 && lo >= 1e-9)
                angle = std::acos(std::clamp((in.x * out.x + in.y * out.y) / (li * lo), -1.0, 1.0));
            if (angle >= best_angle) {
                best_angle = angle;
                best = i;
            }
        }
        // The path now starts at that corner, so its seam does not land in the middle of a smooth
        // curve.
        std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(best), ring.end());
        geom::BezPath poly;
        poly.move_to(ring[0]);
        for (std::size_t i = 1; i < m; ++i) poly.line_to(ring[i]);
        poly.close_path();
        auto attempt = [&](double accuracy, double radians) -> std::optional<geom::BezPath> {
            geom::SimplifyOptions opt;
            opt.angle_threshold = std::tan(radians);
            opt.level = geom::FitLevel::Subdivide;
            auto fit = geom::simplify(poly, accuracy, opt);
            // A fit is accepted only if every ring point lies within four tolerances of it, 10
            // units at a side of 100.
            if (fit && fit_deviation(ring, *fit) <= 4 * tol) return fit;
            return std::nullopt;
        };
        // Tries the loose fit, then a tighter one; if neither is accepted, the polygon itself
        // stays as the outline.
        geom::BezPath path = poly;
        if (auto f = attempt(tol, 0.35))
            path = std::move(*f);
        else if (auto g = attempt(0.4 * tol, 0.2))
            path = std::move(*g);
        std::vector<model::Contour> made = model::Contour::from_path_elements(path.elements);
        if (made.empty()) continue;
        model::Contour c = std::move(made.front());
        c.round_nodes();
        edit::tidy_contour_with(c, true);
        const auto on_count = std::count_if(c.nodes.begin(), c.nodes.end(),
                                            [](const model::Node& nd) { return model::is_on_curve(nd.kind); });
        if (on_count >= 3) kept.push_back(std::move(c));
    }
    if (kept.empty()) return std::nullopt;
    model::Layer layer;
    layer.contours = std::move(kept);
    edit::correct_directions(layer);
    edit::add_extremes(layer);
    if (fillet > 0) {
        // The fillet is a fraction of the cell side: 0.1 at a side of 100 gives 10, and 0.004
        // rounds to 0 and is skipped.
        const double radius = std::round(fillet * s);
        if (radius > 0) edit::round_corners(layer, {}, radius);
    }
    // The nodes at the extremes, the rounded corners and the merged nodes fall between units:
    // the outline is brought back to whole units, as the fit left it. Nodes kept 1.5 units
    // apart by the merge stay distinct after rounding (each coordinate moves by half a unit at
    // most), and a node at an extreme keeps its handles level with it.
    for (model::Contour& c : layer.contours) {
        edit::merge_close_nodes(c, 1.5);
        c.round_nodes();
    }
    std::vector<model::Contour> out;
    for (model::Contour& c : layer.contours) {
        // Counted again because merging close nodes can leave a contour with fewer than three.
        const auto on_count = std::count_if(c.nodes.begin(), c.nodes.end(),
                                            [](const model::Node& nd) { return model::is_on_curve(nd.kind); });
        if (on_count >= 3) out.push_back(std::move(c));
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<Built> build(const ModuleGrid& grid, const ModuleStyle& style, std::span<const Cell> cells, double s) {
    auto shapes = build_shapes(grid, style, cells, s);
    if (!shapes) return std::nullopt;
    // build_shapes cleans only its own copy of the grid, so the fillet must be made finite here as
    // well.
    auto fitted = fit_outline(shapes->layer.contours, finite_or(grid.fillet, 0.0), s);
    if (!fitted) return std::nullopt;
    return Built{std::move(*fitted), shapes->width};
}

}  // namespace quillery::modules
