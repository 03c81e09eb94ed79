// Private to the geom module and its tests: what the boolean sweep did.
#pragma once

#include <cstddef>

namespace quillery::geom {

// What this thread's last sweep did: its segments, the boxes it tested in its search for
// crossings, the points it tested when merging vertices, and the boxes it tested for winding
// numbers. The two searches by pairs together stop, and the operation is refused ("boolean
// operation too complex"), past 400 tests per segment (at least 1,000,000).
struct SweepWork {
    std::size_t segments = 0, box_tests = 0, point_tests = 0, winding_tests = 0;
};
SweepWork last_sweep_work();

}  // namespace quillery::geom
