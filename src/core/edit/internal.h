// Small helpers shared by the editing operations.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

#include "core/edit/edit.h"
#include "core/model/layer.h"

namespace quillery::edit::detail {

// Nearest whole unit, halves away from zero (std::round does exactly that).
inline double round_unit(double v) { return std::round(v); }
inline double round_tenth(double v) { return std::round(v * 10.0) / 10.0; }
inline Point round_point(Point p) { return {round_unit(p.x), round_unit(p.y)}; }

inline double len(Point p) { return std::hypot(p.x, p.y); }

// NaN-aware: a NaN bound is ignored, a NaN value gives the lower bound.
inline double clamp(double v, double lo, double hi) {
    if (!(v >= lo)) return lo;
    if (v > hi) return hi;
    return v;
}

// Neighbours in node order wrap only on a closed contour of at least two nodes.
inline std::optional<std::size_t> prev_index(const model::Contour& c, std::size_t i) {
    if (i > 0) return i - 1;
    if (c.closed && c.nodes.size() >= 2) return c.nodes.size() - 1;
    return std::nullopt;
}
inline std::optional<std::size_t> next_index(const model::Contour& c, std::size_t i) {
    if (i + 1 < c.nodes.size()) return i + 1;
    if (c.closed && c.nodes.size() >= 2) return std::size_t{0};
    return std::nullopt;
}

inline bool in_range(const model::Layer& l, const NodeRef& r) {
    return r.first < l.contours.size() && r.second < l.contours[r.first].nodes.size();
}

// Node indices of the on-curve nodes, one per knot.
std::vector<std::size_t> knot_nodes(const model::Contour& c);

// Rewrites a contour from knots keeping its brush.
inline void rebuild(model::Contour& c, const std::vector<Knot>& knots) {
    auto brush = c.ink;
    const bool closed = c.closed;
    c = from_knots(knots, closed);
    c.ink = std::move(brush);
}

inline void round_nodes(model::Contour& c) {
    for (auto& n : c.nodes) {
        n.x = round_unit(n.x);
        n.y = round_unit(n.y);
    }
}

// The layer's contours become the tidied output of a boolean operation followed by the contours
// it left alone (open ones, unselected ones), with directions corrected.
void install_sweep_result(model::Layer& layer, const std::vector<geom::BezPath>& output,
                          std::vector<model::Contour> kept);

}  // namespace quillery::edit::detail
