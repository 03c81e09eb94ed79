// Simple closed shapes for geometry tests, drawn the way designers draw them: four cubics for a
// circle, starting at the rightmost point.
#pragma once

#include "core/geom/geom.h"

namespace quillery::test {

// Handle length that makes four cubics the usual approximation of a circle.
inline constexpr double KAPPA = 0.5522847498307936;

inline geom::BezPath rect(double x0, double y0, double x1, double y1, bool ccw = true) {
    geom::BezPath p;
    p.move_to({x0, y0});
    if (ccw) {
        p.line_to({x1, y0});
        p.line_to({x1, y1});
        p.line_to({x0, y1});
    } else {
        p.line_to({x0, y1});
        p.line_to({x1, y1});
        p.line_to({x1, y0});
    }
    p.close_path();
    return p;
}

inline geom::BezPath circle(geom::Point c, double r, bool ccw = true) {
    const double k = KAPPA * r;
    geom::BezPath p;
    p.move_to({c.x + r, c.y});
    p.curve_to({c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r});
    p.curve_to({c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y});
    p.curve_to({c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r});
    p.curve_to({c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y});
    p.close_path();
    return ccw ? p : geom::reverse(p);
}

// Both paths as one, each contour kept as it is.
inline geom::BezPath concat(geom::BezPath a, const geom::BezPath& b) {
    a.append(b);
    return a;
}

}  // namespace quillery::test
