// Douglas–Peucker reductions of traced polylines and rings, in the namespace of the scan tools
// that trace them. They sit with the model so that the outline editing below the scan tools
// (pointer paths, the brush, the module grid) shares the very same reduction.
#pragma once

#include <vector>

#include "core/geom/geom.h"

namespace quillery::scan {

// Reduction of an open run at `tolerance`: the first and the last point stay, and between them
// only the points that lie farther than the tolerance from the chord of their sub-run (from its
// start, when the sub-run loops back onto it). Runs of fewer than 3 points come back unchanged.
std::vector<geom::Point> simplify_polyline(const std::vector<geom::Point>& points, double tolerance);

// Appends to `out` the kept points of the open run p0 … p_{a−1}, all but its last point: the
// farthest interior point from the chord (from p0 when the chord is shorter than 1e-9; the first
// on ties) splits the run when it lies farther than the tolerance.
void simplify_run(const std::vector<geom::Point>& run, double tolerance, std::vector<geom::Point>& out);

// The same reduction of a closed ring (first vertex not repeated at the end): cut at the first
// vertex and the vertex farthest from it (the later one on ties), both halves reduced. Starts with
// the first vertex and does not repeat it; a ring of 3 vertices or fewer comes back unchanged.
std::vector<geom::Point> simplify_ring(const std::vector<geom::Point>& ring, double tolerance);

}  // namespace quillery::scan
