// Edge lists of outlines for scan-line filling.
#pragma once

#include <vector>

#include "core/geom/geom.h"

namespace quillery::model {

// --- edge lists for scan-line filling (non-zero winding) ---
struct Edge {
    geom::Point from;
    geom::Point to;

    friend bool operator==(const Edge&, const Edge&) = default;
};
// Every subpath closed; in the path's units.
std::vector<Edge> edge_list(const geom::BezPath& path, double tolerance);
// Points multiplied by `scale` after flattening; closed only where the path closes.
std::vector<Edge> scaled_edge_list(const geom::BezPath& path, double tolerance, double scale);

}  // namespace quillery::model
