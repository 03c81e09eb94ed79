// The knot form of an outline and the node selection: the working records that the
// editing operations share with the fairing and the curvature tools below them, declared
// in the namespace of `edit`, which owns their behaviour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#include "core/geom/geom.h"

namespace quillery::edit {

// One on-curve node with the handles of the cubic segments that meet at it. Quadratic
// segments have no knot form: they come back as lines.
struct Knot {
    double x = 0.0;
    double y = 0.0;
    std::optional<geom::Point> handle_in;
    std::optional<geom::Point> handle_out;
    bool smooth = false;
    bool star = false;
    std::optional<double> w;
    std::optional<double> cap;
    std::optional<double> a;
    std::optional<std::uint32_t> seam;
    geom::Point pos() const { return {x, y}; }
    friend bool operator==(const Knot&, const Knot&) = default;
};

// (contour index, node index): the node index counts off-curve nodes too.
using NodeRef = std::pair<std::size_t, std::size_t>;
using NodeSelection = std::set<NodeRef>;

}  // namespace quillery::edit
