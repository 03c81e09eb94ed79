// Scanning and vectorising: the reductions of traced polylines and rings.
#pragma once

#include <vector>

#include "core/geom/geom.h"

namespace quillery::scan {

using geom::Point;

// Ramer–Douglas–Peucker reduction of an open run at `tolerance` (font units): the first and the
// last point stay, and between them only the points that lie farther than the tolerance from the
// chord of their sub-run (from its start, when the sub-run loops back onto it). Runs of fewer than
// 3 points come back unchanged.
std::vector<Point> simplify_polyline(const std::vector<Point>& points, double tolerance);

// The same reduction of a closed ring (first vertex not repeated at the end): cut at the first
// vertex and the vertex farthest from it, both halves reduced. Starts with the first vertex and
// does not repeat it; a ring of 3 vertices or fewer comes back unchanged.
std::vector<Point> simplify_ring(const std::vector<Point>& ring, double tolerance);

}  // namespace quillery::scan
