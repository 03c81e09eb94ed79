// Curvature tools of the outline editor: derivatives and signed curvature of contour segments,
// the curvature comb and curvature jumps, Tunni handles, harmonizing, curve to line, handle
// balancing, node sliding, and the constrained cubic fit they share with the fitting pipelines.
// Curvature is in 1/font unit, positive where the outline turns counter-clockwise (y up).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/declarations.h"
#include "core/model/knot.h"

namespace quillery::curvature {

using geom::CubicBez;
using geom::Point;
using geom::Vec2;

// ---- Measures of one segment ----

// First and second derivative with respect to t; t is not clamped.
struct Derivatives {
    Vec2 first;
    Vec2 second;
};
Derivatives derivatives(const model::Segment& segment, double t);
// Unit tangent at t (clamped to [0, 1]); where the curve stands still (a retracted handle) it is
// measured a little towards the middle, and a segment that never moves gives its chord direction
// or (1, 0).
Vec2 tangent(const model::Segment& segment, double t);
// Signed curvature at t, measured like the tangent; 0 where the curve never moves.
double curvature(const model::Segment& segment, double t);

// ---- Comb and jumps ----

// One tooth of the comb: the point, the unit normal (the tangent turned counter-clockwise) and
// the curvature there.
struct CombSample {
    double x = 0.0;
    double y = 0.0;
    double nx = 0.0;
    double ny = 0.0;
    double k = 0.0;
};
// max(n, 2) + 1 samples per curved segment, in segment order; lines give none.
std::vector<std::vector<CombSample>> comb(const model::Contour& contour, std::size_t n);

// An abrupt change of curvature at a tangent join.
struct CurvatureJump {
    std::size_t contour = 0;
    std::size_t node = 0;
    double x = 0.0;
    double y = 0.0;
    double k_in = 0.0;
    double k_out = 0.0;
    bool line = false;
    friend bool operator==(const CurvatureJump&, const CurvatureJump&) = default;
};
std::vector<CurvatureJump> contour_jumps(const model::Contour& contour, std::size_t contour_index);
// Every contour's jumps, contour after contour.
std::vector<CurvatureJump> collect_jumps(std::span<const model::Contour> contours);
std::vector<CurvatureJump> jumps(const model::Layer& layer);

// ---- Tunni handles ----

// The cubic segment starting at on-curve node `a`: nodes a … a+3 on, off, off, on (wrapping in a
// closed contour). T is where the two handle lines meet; r1, r2 are each handle's length over
// its node's distance to T.
struct TunniRatios {
    Point t;
    double r1 = 0.0;
    double r2 = 0.0;
};
std::optional<TunniRatios> tunni_ratios(const model::Contour& contour, std::size_t a);
// The midpoint of the segment's two handles, when it has a Tunni point.
std::optional<Point> tunni_handle(const model::Contour& contour, std::size_t a);
// Puts the handles at the wanted ratios (each clamped to [0.02, 1.5]) along their directions.
bool set_tunni(model::Contour& contour, std::size_t a, double r1, double r2);
// Moves the mean ratio to the pointer's projection on the axis from the chord midpoint to T,
// keeping the difference of the two ratios.
bool drag_tunni(model::Contour& contour, std::size_t a, double x, double y);

// ---- Harmonize ----

using NodeSelection = edit::NodeSelection;

// Harmonized and held-back counts. A node held back was moved only as far as the fidelity
// allows, short of equal curvature on both sides.
struct HarmonizeCount {
    std::size_t harmonized = 0;
    std::size_t held_back = 0;
    friend bool operator==(const HarmonizeCount&, const HarmonizeCount&) = default;
};

// Makes the curvature continuous at smooth nodes joining two curves: node mode (`handles`
// clear) slides the node between its handles, handles mode changes the two handle lengths.
// Fidelity 0 allows the largest changes, 1 the smallest. An empty selection means every node.
HarmonizeCount harmonize(std::vector<model::Contour>& contours, const NodeSelection& selection, bool handles,
                         double fidelity);
HarmonizeCount harmonize_contour(model::Contour& contour, std::size_t contour_index, const NodeSelection& selection,
                                 bool handles, double fidelity);

// The nodes one and two steps before and after a node whose both neighbours are handles.
struct Neighbours {
    std::size_t before2 = 0;
    std::size_t before = 0;
    std::size_t after = 0;
    std::size_t after2 = 0;
};
std::optional<Neighbours> node_neighbours(const model::Contour& contour, std::size_t node);

// ---- Curve to line, balance and node sliding ----

struct CurveToLineCount {
    std::size_t smoothed = 0;
    std::size_t left = 0;  // joins that would need the far handle to grow beyond three times
    friend bool operator==(const CurveToLineCount&, const CurveToLineCount&) = default;
};
// Where a straight line runs tangentially into a curve, gives the curve zero curvature at the
// join by putting its far handle on the line's extension (the far end is harmonized again).
CurveToLineCount curve_to_line(model::Layer& layer, const NodeSelection& selection);
// Sets both Tunni ratios of every (selected) cubic segment to their mean; returns the number of
// segments changed.
std::size_t balance(model::Layer& layer, const NodeSelection& selection);
// Moves the tangent node `node` between two cubics along the outline by the signed arc length
// `distance` (at most nine tenths into the curve it moves into), refitting the shortened curve
// so that the drawing stays the same.
bool slide_node(model::Contour& contour, std::size_t node, double distance);

// ---- Constrained cubic fit ----

// A least-squares cubic through `points` (at least one) that starts at the first point along
// `start_tangent` and ends at the last point arriving along `end_tangent`. With unit tangents the
// fitted numbers are the handle lengths; a singular or degenerate solve keeps a third of the chord.
CubicBez fit_cubic_tangents(std::span<const Point> points, Vec2 start_tangent, Vec2 end_tangent);

}  // namespace quillery::curvature
