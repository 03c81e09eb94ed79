// Helpers shared by the files of the crossing module.
#pragma once

#include <cmath>

#include "core/morph/morph.h"

namespace quillery::morph::detail {

using geom::nan_max;
using geom::nan_min;
inline double clamp_lo_hi(double v, double lo, double hi) { return nan_min(nan_max(v, lo), hi); }

// The box from (0, 0) to (1, 1) stands in for an empty outline.
inline geom::Rect box_or_unit(const geom::BezPath& path) {
    const geom::Rect r = path.empty() ? geom::Rect{} : geom::bbox(path);
    return r.is_empty() ? geom::Rect{0.0, 0.0, 1.0, 1.0} : r;
}

inline bool inside(const geom::BezPath& path, geom::Point p) { return geom::winding(path, p) != 0; }

}  // namespace quillery::morph::detail
