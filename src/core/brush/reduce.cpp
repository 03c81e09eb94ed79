// Ramer–Douglas–Peucker reduction of an open polyline.
#include <cmath>

#include "core/brush/internal.h"

namespace quillery::brush {

namespace {

// Appends the kept points of pts[a..b] except pts[b].
void reduce_part(const std::vector<Point>& pts, std::size_t a, std::size_t b, double tol, std::vector<Point>& out) {
    while (true) {
        if (b - a + 1 < 3) {
            for (std::size_t i = a; i < b; ++i) out.push_back(pts[i]);
            return;
        }
        const Point A = pts[a];
        const Point B = pts[b];
        const Vec2 chord = B - A;
        const double len = geom::length(chord);
        double best = 0.0;
        std::size_t far = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double d = len < 1e-9 ? geom::distance(pts[i], A) : std::fabs(geom::cross(chord, pts[i] - A)) / len;
            if (d > best) {
                best = d;
                far = i;
            }
        }
        if (!(best > tol)) {
            out.push_back(A);
            return;
        }
        reduce_part(pts, a, far, tol, out);
        a = far;  // the second part, iteratively: F is appended as its first point
    }
}

}  // namespace

std::vector<Point> reduce_polyline(const std::vector<Point>& points, double tolerance) {
    if (points.size() <= 2) return points;
    std::vector<Point> out;
    reduce_part(points, 0, points.size() - 1, tolerance, out);
    out.push_back(points.back());
    return out;
}

}  // namespace quillery::brush
