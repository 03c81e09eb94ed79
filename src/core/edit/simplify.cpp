// Re-drawing contours with fewer nodes: a fit of the flattened contour first, a fairing of its
// segments second, and a contour replaced only by a close enough, leaner drawing.
#include <algorithm>
#include <cmath>

#include "core/edit/internal.h"
#include "core/fair/fair.h"
#include "core/model/layer.h"

namespace quillery::edit {

namespace {

constexpr double FLATTEN_TOLERANCE = 0.1;
constexpr double CORNER_ANGLE = 40.0;

std::size_t on_curve_nodes(const model::Contour& c) {
    std::size_t n = 0;
    for (const auto& node : c.nodes) n += model::is_on_curve(node.kind) ? 1 : 0;
    return n;
}

constexpr double FAIRING_TOLERANCE = 0.8;

// Whether the contour's flattened outline stays within the bound of points, counted from its
// segments before anything is flattened, and its fairing within the bound of samples.
bool within_points_bound(const model::Contour& c, double tolerance) {
    if (!fair::within_fit_samples(to_knots(c), c.closed, 0.0, FAIRING_TOLERANCE * tolerance)) return false;
    geom::BezPath path;
    c.append_to(path);
    const std::vector<geom::PathSeg> segs = geom::segments(path);
    const std::size_t bound = SIMPLIFY_POINTS_PER_SEGMENT * std::max<std::size_t>(segs.size(), 1);
    std::size_t points = 0;
    for (const geom::PathSeg& s : segs) {
        points += static_cast<std::size_t>(geom::flatten_steps(s, FLATTEN_TOLERANCE));
        if (points > bound) return false;
    }
    return true;
}

std::vector<Point> flattened_points(const model::Contour& c) {
    geom::BezPath path;
    c.append_to(path);
    std::vector<Point> pts;
    for (const auto& el : geom::flatten(path, FLATTEN_TOLERANCE).elements) {
        if (el.kind == geom::PathEl::Kind::MoveTo || el.kind == geom::PathEl::Kind::LineTo) pts.push_back(el.p[0]);
    }
    if (c.closed && pts.size() >= 2 && geom::distance(pts.back(), pts.front()) > 0.000001) pts.push_back(pts.front());
    return pts;
}

std::optional<model::Contour> candidate(const model::Contour& c, bool keep_curves, double tolerance) {
    const double limit = 1.5 * tolerance + 1.0;
    const geom::BezPath original = c.path();
    if (auto fitted = fit_trace(flattened_points(c), c.closed, keep_curves, tolerance)) {
        if (fair::deviation(original, fitted->path()) <= limit) return fitted;
    }
    const auto knots = to_knots(c);
    const std::size_t segs = c.closed ? knots.size() : knots.size() - 1;
    const auto faired = fair::refit_run(knots, c.closed, 0, segs, 0.0, FAIRING_TOLERANCE * tolerance, CORNER_ANGLE);
    if (!faired) return std::nullopt;
    model::Contour out = from_knots(*faired, c.closed);
    repair_handles(out);
    if (fair::deviation(original, out.path()) <= limit) return out;
    return std::nullopt;
}

}  // namespace

SimplifyCounts simplify_with(model::Layer& layer, const std::set<std::size_t>& contours, bool keep_curves,
                             double tolerance) {
    SimplifyCounts counts;
    for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
        if (!contours.empty() && !contours.contains(ci)) continue;
        model::Contour& c = layer.contours[ci];
        if (on_curve_nodes(c) < 2) continue;
        if (!within_points_bound(c, tolerance)) {
            ++counts.refused;
            continue;
        }
        const std::uint64_t failures = SIMPLIFY_FAILURES;
        const auto next = candidate(c, keep_curves, tolerance);
        if (!next) {
            if (SIMPLIFY_FAILURES > failures) ++counts.skipped;
            else ++counts.unchanged;
            continue;
        }
        bool has_off = false;
        for (const auto& node : c.nodes) has_off = has_off || !model::is_on_curve(node.kind);
        const bool leaner =
            next->nodes.size() < c.nodes.size() || (!has_off && on_curve_nodes(*next) < c.nodes.size());
        if (!leaner) {
            ++counts.unchanged;
            continue;
        }
        c.nodes = next->nodes;
        ++counts.simplified;
    }
    if (counts.simplified > 0) correct_directions(layer);
    return counts;
}

}  // namespace quillery::edit
