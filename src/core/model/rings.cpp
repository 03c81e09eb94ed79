#include "core/model/rings.h"

#include <cmath>

namespace quillery::scan {

using geom::Point;

namespace {

// Closer ends than this make a run a loop, measured from its start instead of its chord.
constexpr double LOOP_ENDS = 1e-9;

double distance_to_chord(Point p, Point a, Point b) {
    const geom::Vec2 ab = b - a;
    const double chord = geom::length(ab);
    if (chord < LOOP_ENDS) return geom::distance(p, a);
    return std::abs(geom::cross(ab, p - a)) / chord;
}

// Appends the kept points of the run from..to, all but its last point. `at(i)` reads point i of
// the run in ring order.
template <class At>
void reduce(const At& at, std::size_t from, std::size_t to, double tolerance, std::vector<Point>& out) {
    if (to - from + 1 < 3) {
        for (std::size_t i = from; i < to; ++i) out.push_back(at(i));
        return;
    }
    const Point a = at(from), b = at(to);
    std::size_t split = from + 1;
    double worst = -1.0;
    for (std::size_t i = from + 1; i < to; ++i) {
        const double d = distance_to_chord(at(i), a, b);
        if (d > worst) {
            worst = d;
            split = i;
        }
    }
    if (!(worst > tolerance)) {
        out.push_back(a);
        return;
    }
    reduce(at, from, split, tolerance, out);
    reduce(at, split, to, tolerance, out);
}

}  // namespace

std::vector<Point> simplify_polyline(const std::vector<Point>& points, double tolerance) {
    if (points.size() < 3) return points;
    std::vector<Point> out;
    reduce([&](std::size_t i) { return points[i]; }, 0, points.size() - 1, tolerance, out);
    out.push_back(points.back());
    return out;
}

void simplify_run(const std::vector<Point>& run, double tolerance, std::vector<Point>& out) {
    if (run.empty()) return;
    reduce([&](std::size_t i) { return run[i]; }, 0, run.size() - 1, tolerance, out);
}

std::vector<Point> simplify_ring(const std::vector<Point>& ring, double tolerance) {
    const std::size_t n = ring.size();
    if (n <= 3) return ring;
    std::size_t far = 0;
    double far_d = -1.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = geom::distance(ring[i], ring[0]);
        if (d >= far_d) {
            far_d = d;
            far = i;
        }
    }
    std::vector<Point> out;
    const auto at = [&](std::size_t i) { return ring[i % n]; };
    reduce(at, 0, far, tolerance, out);
    reduce(at, far, n, tolerance, out);
    return out;
}

}  // namespace quillery::scan
