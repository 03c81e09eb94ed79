// Private to the geom module and its tests: what the boolean sweep did.
#pragma once

#include <cstddef>
#include <vector>

#include "core/geom/geom.h"

namespace quillery::geom {

// What this thread's last sweep did: its segments, the boxes it tested in its search for
// crossings, the points it tested when merging vertices, and the boxes it tested for winding
// numbers. The two searches by pairs together stop, and the operation is refused ("boolean
// operation too complex"), past 400 tests per segment (at least 1,000,000).
struct SweepWork {
    std::size_t segments = 0, box_tests = 0, point_tests = 0, winding_tests = 0;
};
SweepWork last_sweep_work();

namespace detail {

// A crossing of two curves: its parameter on each, and the point between their two positions.
struct CurveCrossing {
    double ta = 0.0, tb = 0.0;
    Point p;
};

// The crossings of two quadratic or cubic curves, into `out`, each once. Pieces whose boxes are
// both under `leaf` (width plus height) are solved from their chords; where both parameters lie
// within `shared_end` of an end point the two curves share, crossings may be left out. Returns
// false (and nothing) when the curves run so close along each other that the search gives up.
bool curve_crossings(const PathSeg& a, const PathSeg& b, double leaf, double shared_end,
                     std::vector<CurveCrossing>& out);

// The winding number of one segment around p as the sweep counts it when it classifies its
// pieces (the segment made ready once, most crossings' sides told without solving for them):
// always winding(s, p).
int sweep_winding(const PathSeg& s, Point p);

}  // namespace detail

}  // namespace quillery::geom
