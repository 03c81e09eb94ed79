// The Smooth tool: the stretch of a contour that the pointer brushed over is faired again.
#include <cmath>
#include <limits>

#include "core/edit/internal.h"
#include "core/fair/fair.h"
#include "core/model/layer.h"

namespace quillery::edit {

namespace {

constexpr int SEGMENT_PROBES = 12;  // 13 points at t = 0, 1/12 … 1
constexpr double SPAN_CORNER_ANGLE = 40.0;

double distance_to_stroke(Point p, const std::vector<Point>& stroke) {
    if (stroke.size() == 1) return geom::distance(p, stroke[0]);
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < stroke.size(); ++i) {
        const Point a = stroke[i], b = stroke[i + 1];
        const geom::Vec2 ab = b - a;
        const double l2 = geom::length_sq(ab);
        double t = l2 > 0.0 ? geom::dot(p - a, ab) / l2 : 0.0;
        t = detail::clamp(t, 0.0, 1.0);
        best = std::min(best, geom::distance(p, geom::lerp(a, b, t)));
    }
    return best;
}

// First segment and length of the longest run of touched segments (ties to the earlier run).
std::pair<std::size_t, std::size_t> longest_run(const std::vector<bool>& touched, bool closed) {
    const std::size_t m = touched.size();
    std::size_t best_start = 0, best_len = 0;
    bool all = true;
    for (bool t : touched) all = all && t;
    if (closed && all) return {0, m};
    for (std::size_t i = 0; i < m; ++i) {
        if (!touched[i]) continue;
        const bool starts = closed ? !touched[(i + m - 1) % m] : (i == 0 || !touched[i - 1]);
        if (!starts) continue;
        std::size_t len = 0;
        while (len < m && touched[(i + len) % m] && (closed || i + len < m)) ++len;
        if (len > best_len) {
            best_len = len;
            best_start = i;
        }
    }
    return {best_start, best_len};
}

}  // namespace

bool smooth_span(model::Contour& contour, const std::vector<Point>& stroke, double radius, double strength) {
    const auto knots = to_knots(contour);
    const std::size_t n = knots.size();
    if (n < 2 || stroke.empty() || !(radius > 0.0)) return false;
    const std::size_t m = contour.closed ? n : n - 1;
    std::vector<bool> touched(m, false);
    bool any = false;
    for (std::size_t i = 0; i < m; ++i) {
        const Knot& a = knots[i];
        const Knot& b = knots[(i + 1) % n];
        const geom::CubicBez c{a.pos(), a.handle_out.value_or(a.pos()), b.handle_in.value_or(b.pos()), b.pos()};
        for (int q = 0; q <= SEGMENT_PROBES && !touched[i]; ++q) {
            touched[i] = distance_to_stroke(geom::eval(c, double(q) / SEGMENT_PROBES), stroke) <= radius;
        }
        any = any || touched[i];
    }
    if (!any) return false;
    const auto [start, len] = longest_run(touched, contour.closed);
    const double s = std::max(strength * radius * 1.5, 0.5);
    const double d = std::min(6.0, std::max(0.5, 0.3 * s));
    const auto faired = fair::refit_run(knots, contour.closed, start, len, s, d, SPAN_CORNER_ANGLE);
    if (!faired) return false;
    detail::rebuild(contour, *faired);
    repair_handles(contour);
    return true;
}

}  // namespace quillery::edit
