// Seams: joints between contours, or along one contour, that stay smooth through every edit.
// A bridge links two ends (or fillets a weld) with one or two cubic pieces, a tangent rests a
// node on another contour, a spiro recomputes a whole contour's handles for continuous
// curvature. The records and their file form belong to the model (core/model/seam.h); this
// module creates, solves and removes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/declarations.h"
#include "core/model/seam.h"

namespace quillery::seam {

using geom::Point;
using geom::Vec2;

// The ids of the seams in list order; with `only_live`, only those recalculated after
// every edit.
std::vector<std::uint32_t> seam_ids(const std::vector<Seam>& seams, bool only_live);

// ---- Ids and errors ----

// Why a sewing operation refused. Every refusal leaves the layer as it was.
struct SewError {
    enum Code : std::uint8_t {
        NotOpenEnds = 0,  // bridge: not two ends of open paths
        SameEnd = 1,      // bridge: one end chosen twice
        NotOnCurve = 2,   // tangent (and spiro): not an on-curve node
        SameContour = 3,  // tangent: target is the node's own contour; edge: one contour twice
        NotClosed = 4,    // edge to edge: not two closed contours
        NoContact = 5,    // edge to edge: the union has no junction
        Unsolved = 6,     // the new seam could not be solved, or no id is left for it
    };
    Code code = NotOpenEnds;

    // In English when `english`, else in French.
    std::string message(bool english) const;
    friend bool operator==(const SewError&, const SewError&) = default;
};

// One more than the largest id among the seams and the node marks of the given layers (all
// layers of one glyph, so that one id names one seam in every master); 1 when there is none.
// Refused with `Unsolved` when the largest id is already the last one.
std::expected<std::uint32_t, SewError> next_id(std::span<const model::Layer* const> layers);
std::expected<std::uint32_t, SewError> next_id(const model::Glyph& glyph);

// ---- Sewing ----

// Each operation changes the layer only when it succeeds, and ends by solving the seams it
// made; a seam that its own solve would drop refuses the whole operation with `Unsolved`.

struct NodeAt {
    std::size_t contour = 0;
    std::size_t node = 0;
    friend bool operator==(const NodeAt&, const NodeAt&) = default;
};

// Joins the end (a, node_a) to the end (b, node_b) of open paths with a one-piece bridge;
// the two ends of one path close it. Gives the seam node.
std::expected<NodeAt, SewError> sew_bridge(model::Layer& layer, std::size_t a, std::size_t node_a, std::size_t b,
                                           std::size_t node_b, std::uint32_t id, const Params& params);

struct BridgeSewn {
    NodeAt at;
    std::uint8_t parts = 1;
    friend bool operator==(const BridgeSewn&, const BridgeSewn&) = default;
};
// As `sew_bridge`, in one or two pieces: `parts` 2 imposes two, any other given value one;
// none chooses two only when one piece cannot reach curvature continuity and two can.
std::expected<BridgeSewn, SewError> sew_bridge_parts(model::Layer& layer, std::size_t a, std::size_t node_a,
                                                     std::size_t b, std::size_t node_b, std::uint32_t id,
                                                     const Params& params, std::optional<std::uint8_t> parts);

// Rests the on-curve node on the target contour.
std::expected<void, SewError> sew_tangent(model::Layer& layer, std::size_t contour, std::size_t node,
                                          std::size_t target, std::uint32_t id, const Params& params);

// Welds two closed contours into their union, appended at the end of the contour list, and
// fillets each junction with a bridge of the given radius. Gives the ids used, consecutive
// from `first_id` (none when nothing was filleted).
std::expected<std::vector<std::uint32_t>, SewError> sew_edge(model::Layer& layer, std::size_t a, std::size_t b,
                                                             std::uint32_t first_id, const Params& params,
                                                             double radius);

// Makes the contour a spiro: its on-curve nodes stay, its handles follow them. False, layer
// unchanged, when the contour cannot be one.
bool make_spiro(model::Layer& layer, std::size_t contour, std::uint32_t id);

// Removes the seam and clears its id from every node; the drawing stays as it is. True when
// a seam record had that id.
bool unsew(model::Layer& layer, std::uint32_t id);

// ---- Solving ----

// Reshapes the nodes of the (first) seam with that id. False when there is no such seam or
// when it was dropped because its nodes are gone or its shape broke. `force` solves a
// bridge again even when its inputs did not change, and lets it fall back on harmonising.
bool solve_seam(model::Layer& layer, std::uint32_t id, bool force);
// Every seam (only the live ones with `live_only`), not forced; how many were solved.
std::size_t solve_all(model::Layer& layer, bool live_only);

// ---- Drawing ----

// What the editor draws of a seam: a bridge's cubic pieces end to end, or a tangent seam's
// point and unit direction.
struct SeamShape {
    enum class Kind : std::uint8_t { None, Bridge, Tangent };
    Kind kind = Kind::None;
    // Bridge: the seam node, then for each piece (one, or two for a two-piece bridge) its two
    // handles and the on-curve node it ends on: 4 or 7 points. Tangent: the joint point alone.
    std::vector<Point> p;
    Vec2 direction;  // Tangent
};
SeamShape shape(const model::Layer& layer, const Seam& seam);

}  // namespace quillery::seam
