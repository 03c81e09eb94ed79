// Polygons of a path, resampling, spans along a line, cuts and thickness.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/ink/ink.h"

namespace quillery::ink {

namespace {

constexpr double FLATTEN_TOLERANCE = 0.1;
// Two points closer than 0.000001 are one point.
constexpr double SAME_POINT_SQ = 1e-12;
constexpr double POLYGON_RESAMPLE_STEP = 3.0;
// Edges shorter than this are skipped in resampling, which divides by the edge length.
constexpr double SHORT_EDGE = 1e-9;

void push_distinct(Polygon& poly, Point p) {
    if (poly.empty() || geom::length_sq(p - poly.back()) > SAME_POINT_SQ) poly.push_back(p);
}

// A place where the outline crosses the line: t is the position along the line, step the change in
// winding there.
struct Crossing {
    double t;
    int step;
};

}  // namespace

// Each subpath becomes one polygon whether or not it ends in ClosePath, since the last point is
// always taken as joined to the first.
std::vector<Polygon> polygons(const BezPath& path) {
    const BezPath flat = geom::flatten(path, FLATTEN_TOLERANCE);
    std::vector<Polygon> out;
    bool open = false;
    Point start{};
    for (const auto& el : flat.elements) {
        switch (el.kind) {
            case geom::PathEl::Kind::MoveTo:
                out.push_back({el.p[0]});
                start = el.p[0];
                open = true;
                break;
            case geom::PathEl::Kind::ClosePath:
                open = false;
                break;
            default: {
                // Drawing without a current subpath goes on from where the last one started.
                if (!open) {
                    out.push_back({start});
                    open = true;
                }
                // Flattening leaves only lines, but an unflattened element still ends at its end.
                const int last = el.kind == geom::PathEl::Kind::LineTo  ? 0
                                 : el.kind == geom::PathEl::Kind::QuadTo ? 1
                                                                         : 2;
                push_distinct(out.back(), el.p[last]);
                break;
            }
        }
    }
    for (auto& poly : out) {
        // An outline that returns to its start explicitly would repeat the first point and add an
        // edge of no length.
        if (poly.size() >= 2 && geom::length_sq(poly.back() - poly.front()) <= SAME_POINT_SQ) poly.pop_back();
    }
    // Fewer than three points enclose no area. Polygon indices, such as the one stored in a
    // corner, therefore count only the polygons that remain here.
    std::erase_if(out, [](const Polygon& p) { return p.size() < 3; });
    return out;
}

std::vector<Point> resample_polygon(const std::vector<Point>& points) {
    std::vector<Point> out;
    if (points.empty()) return out;
    out.push_back(points.front());
    // Distance still to go to the next point, carried across vertices so that spacing follows the
    // perimeter and does not restart at each edge. On a square of side 10, the first edge gets
    // points at 0, 3, 6 and 9; 1 unit is left over, so the next edge starts with a point at 2.
    double need = POLYGON_RESAMPLE_STEP;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = points[i];
        const Point b = points[(i + 1) % n];
        const double len = geom::distance(a, b);
        if (!(len >= SHORT_EDGE)) continue;
        double along = 0.0;
        while (len - along >= need) {
            along += need;
            out.push_back(geom::lerp(a, b, along / len));
            need = POLYGON_RESAMPLE_STEP;
        }
        need -= len - along;
    }
    // The last step rarely fits exactly, so a point less than 1.5 from the first is dropped. The
    // square of side 10 reaches 39 of its 40 units, 1 short of the start, and ends with 13 points.
    if (out.size() > 1 && geom::distance(out.back(), out.front()) < POLYGON_RESAMPLE_STEP * 0.5) out.pop_back();
    return out;
}

std::vector<Span> line_spans(const std::vector<Polygon>& polys, Point origin, Vec2 dir) {
    std::vector<Crossing> xs;
    // Signed distance from the line, given that dir has unit length; its sign tells the two sides
    // apart.
    auto side = [&](Point p) { return (p.y - origin.y) * dir.x - (p.x - origin.x) * dir.y; };
    for (const auto& poly : polys) {
        const std::size_t n = poly.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Point p0 = poly[i];
            const Point p1 = poly[(i + 1) % n];
            const double s0 = side(p0);
            const double s1 = side(p1);
            // A point exactly on the line counts with the negative side. An outline passing
            // through a vertex there is thus counted once, and an edge lying along the line is not
            // counted itself. It also guarantees that s0 - s1 below is not zero.
            if ((s0 <= 0.0) == (s1 <= 0.0)) continue;
            // The sides give the fraction of the edge at the hit: s0 = -1 and s1 = 3 meet the line
            // at -1 / -4 = 0.25.
            const Point hit = geom::lerp(p0, p1, s0 / (s0 - s1));
            xs.push_back({geom::dot(hit - origin, dir), s1 > s0 ? 1 : -1});
        }
    }
    std::stable_sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.t < b.t; });
    std::vector<Span> out;
    // Ink is wherever the winding is not zero. Steps +1, +1, -1, -1 at 0, 4, 6 and 10 give one
    // span from 0 to 10; if the inner outline runs the other way, the steps are +1, -1, +1, -1 and
    // leave a hole from 4 to 6.
    int winding = 0;
    double start = 0.0;
    for (const auto& x : xs) {
        const int before = winding;
        winding += x.step;
        if (before == 0 && winding != 0) {
            start = x.t;
        } else if (before != 0 && winding == 0 && x.t > start) {
            // When the outline only touches the line at a vertex, both crossings have the same t,
            // and the strict test above drops the empty span.
            out.push_back({start, x.t});
        }
    }
    return out;
}

std::vector<Span> cut(const BezPath& path, bool vertical, double position) {
    const auto polys = polygons(path);
    // The origin is 0 along the cutting direction, so span positions are plain y or x coordinates.
    if (vertical) return line_spans(polys, {position, 0.0}, {0.0, 1.0});
    return line_spans(polys, {0.0, position}, {1.0, 0.0});
}

namespace {

// The span through `p` along the direction of `deg` degrees: the first holding p.
std::optional<Span> span_through(const std::vector<Polygon>& polys, Point p, double deg) {
    const double rad = deg * std::numbers::pi / 180.0;
    // The line is measured from p, so p itself is at position 0. A point on the edge of the ink
    // counts as inside.
    for (const Span& s : line_spans(polys, p, {std::cos(rad), std::sin(rad)})) {
        if (s.start <= 0.0 && 0.0 <= s.end) return s;
    }
    return std::nullopt;
}

double angle_mod_180(double deg) {
    double a = std::fmod(deg, 180.0);
    // Brings -2 to 178. The check after it catches a tiny negative value that rounds up to 180.
    if (a < 0.0) a += 180.0;
    if (a >= 180.0) a = 0.0;
    return a;
}

}  // namespace

// Tries chords through p every 2 degrees over a half turn, as the opposite direction gives the
// same chord, then refines around the shortest. Directions in which p is outside the ink are
// passed over.
std::optional<Thickness> thickness(const BezPath& path, Point p) {
    const auto polys = polygons(path);
    std::optional<Span> best;
    double best_deg = 0.0;
    for (int i = 0; i < 90; ++i) {
        const double deg = 2.0 * i;
        const auto s = span_through(polys, p, deg);
        if (s && (!best || s->end - s->start < best->end - best->start)) {
            best = s;
            best_deg = deg;
        }
    }
    if (!best) return std::nullopt;
    // Kept apart from best_deg, which changes during the fine search; the range must stay centred
    // on the coarse result, 2 degrees either way in steps of 0.1.
    const double coarse = best_deg;
    for (int i = -20; i <= 20; ++i) {
        const double deg = coarse + 0.1 * i;
        const auto s = span_through(polys, p, deg);
        if (s && s->end - s->start < best->end - best->start) {
            best = s;
            best_deg = deg;
        }
    }
    const double rad = best_deg * std::numbers::pi / 180.0;
    const Vec2 u{std::cos(rad), std::sin(rad)};
    // start is zero or negative and end zero or positive, so a and b lie on opposite sides of p:
    // -3 and 5 give a thickness of 8. The fine search can go below 0 degrees, so the angle is
    // folded back into range.
    return Thickness{p + u * best->start, p + u * best->end, best->end - best->start, angle_mod_180(best_deg)};
}

}  // namespace quillery::ink
