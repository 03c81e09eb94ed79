// Reading a path one subpath at a time, as segments (internal to geom).
#pragma once

#include <cstddef>
#include <vector>

#include "core/geom/geom.h"

namespace quillery::geom::detail {

struct SubpathEnds {
    Point start;
    Point last;  // where the drawn segments end
    bool closed = false;
};

// Reads the subpath that begins at element `i` and leaves `i` after it. `segs` receives its
// drawn segments in order, without the straight closing one; a segment for which `skip`
// answers true is left out (but still moves the pen). `cur` is the pen before the subpath,
// used when it does not begin with a MoveTo.
inline SubpathEnds read_subpath(const std::vector<PathEl>& els, std::size_t& i, Point cur, std::vector<PathSeg>& segs,
                                bool (*skip)(const PathSeg&) = nullptr) {
    SubpathEnds ends{cur, cur, false};
    if (els[i].kind == PathEl::Kind::MoveTo) ends.start = els[i++].p[0];
    segs.clear();
    ends.last = ends.start;
    while (i < els.size() && els[i].kind != PathEl::Kind::MoveTo) {
        const PathEl& el = els[i++];
        if (el.kind == PathEl::Kind::ClosePath) {
            ends.closed = true;
            break;
        }
        PathSeg s;
        if (el.kind == PathEl::Kind::LineTo) s = Line{ends.last, el.p[0]};
        else if (el.kind == PathEl::Kind::QuadTo) s = QuadBez{ends.last, el.p[0], el.p[1]};
        else s = CubicBez{ends.last, el.p[0], el.p[1], el.p[2]};
        ends.last = s.end();
        if (skip && skip(s)) continue;
        segs.push_back(s);
    }
    return ends;
}

}  // namespace quillery::geom::detail
