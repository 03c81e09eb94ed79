// Whether a fitted silhouette may stand in for the ink polygon it was fitted to: the largest
// distance between the two, and the pixels where their rasters disagree. The traces of the
// check go to standard error, and a picture of the last traced contour to a folder.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include <fmt/format.h>

#include "core/brush/internal.h"
#include "core/files/files.h"
#include "core/panic/panic.h"

namespace quillery::brush {

namespace {

const double HUGE_DEVIATION = std::sqrt(DBL_MAX);

double point_segment(Point p, Point a, Point b) {
    const Vec2 d = b - a;
    const double l2 = geom::length_sq(d);
    if (l2 <= 0.0) return geom::distance(p, a);
    const double t = detail::clamp(geom::dot(p - a, d) / l2, 0.0, 1.0);
    return geom::distance(p, a + d * t);
}

std::vector<geom::PathSeg> flat_segments(const BezPath& path, double tolerance) {
    return geom::segments(geom::flatten(path, tolerance));
}

std::string svg_path_data(const BezPath& path) {
    std::string out;
    for (const auto& el : path.elements) {
        if (!out.empty()) out += ' ';
        switch (el.kind) {
            case geom::PathEl::Kind::MoveTo: out += fmt::format("M{},{}", el.p[0].x, el.p[0].y); break;
            case geom::PathEl::Kind::LineTo: out += fmt::format("L{},{}", el.p[0].x, el.p[0].y); break;
            case geom::PathEl::Kind::QuadTo:
                out += fmt::format("Q{},{} {},{}", el.p[0].x, el.p[0].y, el.p[1].x, el.p[1].y);
                break;
            case geom::PathEl::Kind::CubicTo:
                out += fmt::format("C{},{} {},{} {},{}", el.p[0].x, el.p[0].y, el.p[1].x, el.p[1].y, el.p[2].x,
                                   el.p[2].y);
                break;
            case geom::PathEl::Kind::ClosePath: out += 'Z'; break;
        }
    }
    return out;
}

void write_line(const std::string& line) { std::fwrite(line.data(), 1, line.size(), stderr); }

// The picture of R and F, replacing the earlier one of this process; written whole through a
// fresh temporary sibling (never following a planted link) and renamed over.
void write_svg(const std::vector<Point>& reference, const BezPath& r_path, const BezPath& fitted) {
    const char* folder = std::getenv("QUILLERY_INK_SVG");
    if (!folder || !files::is_valid_utf8(folder)) return;
    geom::Rect box;
    for (const Point& p : reference) box = box.union_point(p);
    if (box.is_empty()) return;
    const double left = box.x0 - 20, top = box.y1 + 20, w = box.width() + 40, h = box.height() + 40;
    std::string doc = fmt::format(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='{} {} {} {}' width='1200'><g transform='scale(1,-1)'>", left,
        -top, w, h);
    doc += fmt::format("<path d='{}' fill='none' stroke='#888' stroke-width='1'/>", svg_path_data(r_path));
    doc += fmt::format("<path d='{}' fill='none' stroke='#d33' stroke-width='1.5'/></g></svg>", svg_path_data(fitted));
    const auto file = std::filesystem::path(folder) / fmt::format("silhouette-{}.svg", ::getpid());
    (void)files::write_atomic(file, doc);  // a diagnostic: errors are ignored
}

struct Verdict {
    double deviation = 0.0;
    double differing = 0.0;  // share of R's ink pixels
    bool pass = false;
};

}  // namespace

double outline_deviation(const std::vector<Point>& reference, const std::vector<geom::PathSeg>& reference_segments,
                         const BezPath& candidate) {
    // Each side's largest distance to the other: a point whose nearest distance cannot raise the
    // largest one so far stops its search as soon as some segment is that close, and the search
    // starts at the segment nearest to the point before (neighbours are near one another). The
    // nearest distance of every point that raises the largest is found in full, so the result
    // is the same as the search over every pair.
    const auto flat = flat_segments(candidate, 0.2);
    double e = 0.0;
    if (flat.empty()) {
        e = HUGE_DEVIATION;
    } else {
        std::size_t start = 0;
        for (const Point& p : reference) {
            double best = HUGE_DEVIATION;
            const std::size_t from = start;
            for (std::size_t k = 0; k < flat.size(); ++k) {
                const std::size_t i = (from + k) % flat.size();
                const double dist = point_segment(p, flat[i].p[0], flat[i].p[1]);
                if (dist < best) {
                    best = dist;
                    start = i;
                }
                if (best <= e) break;
            }
            e = std::max(e, best);
        }
    }
    double d = 0.0;
    if (reference_segments.empty()) {
        d = HUGE_DEVIATION;
    } else {
        std::size_t start = 0;
        auto nearest_r = [&](Point p, double enough) {
            double best = HUGE_DEVIATION;
            const std::size_t from = start;
            for (std::size_t k = 0; k < reference_segments.size(); ++k) {
                const std::size_t i = (from + k) % reference_segments.size();
                const auto& s = reference_segments[i];
                const double dist = s.kind == geom::PathSeg::Kind::Line
                                        ? point_segment(p, s.p[0], s.p[1])
                                        : std::sqrt(geom::nearest(s, p, 0.1).distance_sq);
                if (dist < best) {
                    best = dist;
                    start = i;
                }
                if (best <= enough) break;
            }
            return best;
        };
        for (const auto& s : flat) {
            d = std::max(d, nearest_r(s.p[0], d));
            d = std::max(d, nearest_r(s.p[1], d));
        }
    }
    return std::max(d, e);
}

CheckGrid check_grid(const std::vector<Point>& reference) {
    geom::Rect box;
    for (const Point& p : reference) box = box.union_point(p);
    CheckGrid g;
    if (box.is_empty()) return g;
    g.x0 = box.x0 - 2;
    g.y0 = box.y0 - 2;
    const double w0 = box.width() + 4, h0 = box.height() + 4;
    g.scale = std::min(std::sqrt(40000.0 / std::max(w0 * h0, 1.0)), 0.5);
    g.columns = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(w0 * g.scale)));
    g.rows = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(h0 * g.scale)));
    g.row_ys.resize(g.rows);
    for (std::size_t r = 0; r < g.rows; ++r) g.row_ys[r] = g.y0 + (static_cast<double>(r) + 0.5) / g.scale;
    return g;
}

namespace {

// The crossings of a row by abscissa, equal ones in the order they came: a few as a rule, sorted
// by insertion.
void sort_crossings(std::vector<std::pair<double, int>>& xs) {
    if (xs.size() > 32) {
        std::stable_sort(xs.begin(), xs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return;
    }
    for (std::size_t i = 1; i < xs.size(); ++i) {
        const auto v = xs[i];
        std::size_t j = i;
        for (; j > 0 && v.first < xs[j - 1].first; --j) xs[j] = xs[j - 1];
        xs[j] = v;
    }
}

// A straight edge of a flattened outline, from (x0, y0) to (x1, y1).
struct Edge {
    double x0, y0, x1, y1;
};

// The edges of the outline flattened finely enough for the scale, each subpath closed.
std::vector<Edge> path_edges(const BezPath& path, double scale) {
    std::vector<Edge> edges;
    const BezPath flat = geom::flatten(path, 0.2 / std::max(scale, 1e-9));
    Point start{}, cur{};
    bool open = false;
    auto close_sub = [&] {
        if (open && !(cur == start)) edges.push_back({cur.x, cur.y, start.x, start.y});
        cur = start;
    };
    for (const auto& el : flat.elements) {
        switch (el.kind) {
            case geom::PathEl::Kind::MoveTo:
                close_sub();
                start = cur = el.p[0];
                open = true;
                break;
            case geom::PathEl::Kind::LineTo:
                edges.push_back({cur.x, cur.y, el.p[0].x, el.p[0].y});
                cur = el.p[0];
                break;
            case geom::PathEl::Kind::ClosePath: close_sub(); break;
            default: break;  // flattened: no curves remain
        }
    }
    close_sub();
    return edges;
}

// The rows with an ordinate, in the order of an upward sweep. Rows come upwards or downwards
// as a rule; rows at the same ordinate may come in any order.
std::vector<std::size_t> sweep_order(const std::vector<double>& row_ys) {
    std::vector<std::size_t> upward;
    for (std::size_t r = 0; r < row_ys.size(); ++r)
        if (!std::isnan(row_ys[r])) upward.push_back(r);
    auto below = [&](std::size_t a, std::size_t b) { return row_ys[a] < row_ys[b]; };
    if (std::is_sorted(upward.rbegin(), upward.rend(), below)) std::reverse(upward.begin(), upward.end());
    else if (!std::is_sorted(upward.begin(), upward.end(), below)) std::stable_sort(upward.begin(), upward.end(), below);
    return upward;
}

// The columns a row fills between its crossings (sorted by abscissa) where the winding is not
// zero, clipped to the width.
void row_fills(const std::vector<std::pair<double, int>>& xs, double origin_x, double scale, std::size_t width,
               std::vector<std::pair<std::uint32_t, std::uint32_t>>& fills) {
    int sum = 0;
    fills.clear();
    for (std::size_t k = 0; k < xs.size(); ++k) {
        sum += xs[k].second;
        if (sum == 0 || k + 1 >= xs.size()) continue;
        double a = std::ceil((xs[k].first - origin_x) * scale - 0.5);
        double b = std::ceil((xs[k + 1].first - origin_x) * scale - 0.5);
        a = std::max(a, 0.0);
        b = std::min(b, static_cast<double>(width));
        if (!(a < b)) continue;
        fills.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)});
    }
}

}  // namespace

Runs scanline_runs(const BezPath& path, std::size_t width, const std::vector<double>& row_ys, double origin_x,
                   double scale) {
    Runs runs;
    runs.rows.assign(row_ys.size() + 1, 0);
    if (width == 0 || row_ys.empty()) return runs;
    const std::vector<Edge> edges = path_edges(path, scale);
    // A row at ordinate y crosses the edges from min(y0, y1) up to, not including, max(y0, y1):
    // the rows are swept upwards, each edge active from its low end to its high end (an edge with
    // no ordinate to sort by is tried on every row). The order of crossings with the same abscissa
    // does not change the runs: the fills between them are empty and the winding after them is
    // their sum.
    auto low = [&](std::size_t i) { return std::min(edges[i].y0, edges[i].y1); };
    auto high = [&](std::size_t i) { return std::max(edges[i].y0, edges[i].y1); };
    std::vector<std::size_t> by_low, always;
    for (std::size_t i = 0; i < edges.size(); ++i)
        (std::isnan(edges[i].y0) || std::isnan(edges[i].y1) ? always : by_low).push_back(i);
    std::sort(by_low.begin(), by_low.end(), [&](std::size_t a, std::size_t b) { return low(a) < low(b); });
    const std::vector<std::size_t> upward = sweep_order(row_ys);
    // Runs of each row in the order of the sweep, put in the order of the rows at the end.
    std::vector<std::uint32_t> swept;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> row_runs(row_ys.size(), {0, 0});
    std::vector<std::size_t> active;
    std::vector<std::pair<double, int>> xs;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> fills;
    std::size_t next = 0;
    for (std::size_t r : upward) {
        const double y = row_ys[r];
        while (next < by_low.size() && low(by_low[next]) <= y) active.push_back(by_low[next++]);
        std::erase_if(active, [&](std::size_t i) { return high(i) <= y; });
        xs.clear();
        auto cross = [&](const Edge& e) {
            xs.push_back({e.x0 + (e.x1 - e.x0) * (y - e.y0) / (e.y1 - e.y0), e.y0 < e.y1 ? 1 : -1});
        };
        for (std::size_t i : active) cross(edges[i]);
        for (std::size_t i : always)
            if ((y >= edges[i].y0) != (y >= edges[i].y1)) cross(edges[i]);
        if (xs.empty()) continue;
        sort_crossings(xs);
        row_fills(xs, origin_x, scale, width, fills);
        // The fills may touch or overlap (a winding that changes without reaching zero): merged.
        std::sort(fills.begin(), fills.end());
        const auto first = static_cast<std::uint32_t>(swept.size());
        for (const auto& [a, b] : fills) {
            if (swept.size() > first && a <= swept.back()) {
                swept.back() = std::max(swept.back(), b);
                continue;
            }
            swept.push_back(a);
            swept.push_back(b);
        }
        row_runs[r] = {first, static_cast<std::uint32_t>(swept.size())};
    }
    runs.ends.reserve(swept.size());
    for (std::size_t r = 0; r < row_ys.size(); ++r) {
        runs.rows[r] = static_cast<std::uint32_t>(runs.ends.size());
        runs.ends.insert(runs.ends.end(), swept.begin() + row_runs[r].first, swept.begin() + row_runs[r].second);
    }
    runs.rows.back() = static_cast<std::uint32_t>(runs.ends.size());
    return runs;
}

std::vector<std::uint8_t> scanline_mask(const BezPath& path, std::size_t width, const std::vector<double>& row_ys,
                                        double origin_x, double scale) {
    std::vector<std::uint8_t> mask(width * row_ys.size(), 0);
    if (mask.empty()) return mask;
    const Runs runs = scanline_runs(path, width, row_ys, origin_x, scale);
    for (std::size_t r = 0; r < row_ys.size(); ++r) {
        std::uint8_t* row = mask.data() + r * width;
        for (std::uint32_t k = runs.rows[r]; k < runs.rows[r + 1]; k += 2)
            std::fill(row + runs.ends[k], row + runs.ends[k + 1], std::uint8_t{1});
    }
    return mask;
}

BezPath check_and_choose(const std::vector<Point>& reference, const BezPath& fitted, double precision,
                         std::size_t union_elements) {
    const BezPath r_path = detail::polygon_path(reference);
    const auto r_segs = geom::segments(r_path);
    const double limit = std::max(3.0 * precision, 2.0);
    const CheckGrid grid = check_grid(reference);
    const auto r_mask = scanline_mask(r_path, grid.columns, grid.row_ys, grid.x0, grid.scale);
    double ink = 0.0;
    for (auto v : r_mask) ink += v;
    ink = std::max(ink, 1.0);
    const bool tracing = detail::env_set("QUILLERY_INK_TRACE");

    auto judge = [&](const BezPath& c, bool always_mask) {
        Verdict v;
        v.deviation = outline_deviation(reference, r_segs, c);
        const bool close = v.deviation <= limit;
        if (close || always_mask) {
            const auto m = scanline_mask(c, grid.columns, grid.row_ys, grid.x0, grid.scale);
            double diff = 0.0;
            for (std::size_t i = 0; i < m.size(); ++i) diff += m[i] != r_mask[i] ? 1.0 : 0.0;
            v.differing = diff / ink;
        } else {
            v.differing = 1.0;
        }
        v.pass = close && v.differing <= 0.03;
        return v;
    };

    const Verdict f = judge(fitted, tracing);
    if (tracing) {
        write_line(fmt::format("silhouette : {} sommets → {} après éclaircissement, écart maximal {:.1f} pour une "
                               "précision {:.1f}, masques différents de {:.1f} % ({} éléments)\n",
                               union_elements, reference.size(), f.deviation, precision, f.differing * 100.0,
                               fitted.elements.size()));
        write_svg(reference, r_path, fitted);
    }
    if (f.pass) return fitted;

    std::optional<BezPath> simpler;
    {
        const edit::SweepGuard guard;
        try {
            simpler = geom::simplify(r_path, precision, {0.3, geom::FitLevel::Subdivide});
        } catch (...) {
            panic::report_current_exception();
        }
    }
    const BezPath candidate = simpler.value_or(BezPath{});
    const Verdict s = judge(candidate, tracing);
    if (tracing)
        write_line(fmt::format("   reprise avec plus d'angles : écart {:.1f}, masques différents de {:.1f} % ({} éléments)\n",
                               s.deviation, s.differing * 100.0, candidate.elements.size()));
    if (simpler && s.pass) return candidate;
    if (tracing) write_line("   polygone gardé tel quel\n");
    return r_path;
}

}  // namespace quillery::brush
