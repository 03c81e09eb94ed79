// Exact geometric constructions for scripts: ovals, rings, ring segments, bands, strokes along a
// skeleton of lines and oval arcs, and the common tangent of two ovals. Angles are in degrees,
// counter-clockwise from +x, measured on the oval's own unit circle; results are closed contours
// rounded to 1/100 unit.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/geom/geom.h"
#include "core/lang/lang.h"
#include "core/model/declarations.h"

namespace quillery::construct {

using geom::Point;

// Centre, radii and tension (handle length over radius; 0.5523 follows a circle closely).
struct Oval {
    double x = 0.0;
    double y = 0.0;
    double rx = 0.0;
    double ry = 0.0;
    double k = 0.5523;

    // The point at `angle` degrees (any real value; 360 apart name the same point).
    Point point(double angle) const;
};

// The longest sweep one skeleton arc may have: a script could otherwise ask for millions of
// quarter curves in one call.
constexpr double MAX_ARC_SWEEP = 3600.0;

struct LinePiece {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};
// Runs from a0 to a1, counter-clockwise when a1 > a0; drawn with the stroke's tension.
struct ArcPiece {
    double cx = 0.0, cy = 0.0, rx = 0.0, ry = 0.0, a0 = 0.0, a1 = 0.0;
};
using Piece = std::variant<LinePiece, ArcPiece>;

// Why a construction was refused, in both languages.
using Error = lang::Text;

using ContourResult = std::expected<model::Contour, Error>;

ContourResult oval(const Oval& oval);
// The outer oval and its counter (clockwise), both starting at their rightmost point. `flank` is
// the thickness at the left and right extremes, `head` at the top and bottom.
std::expected<std::vector<model::Contour>, Error> ring(const Oval& oval, double flank, double head);
// The piece of the ring between a0 and a1 on the outer curve and b0 and b1 on the counter.
ContourResult ring_arc(const Oval& oval, double flank, double head, double a0, double a1, double b0, double b1);
// A straight band from A to B, wa wide at A and wb at B, its ends optionally cut at an angle.
ContourResult band(Point a, Point b, double wa, double wb, std::optional<double> cut_a, std::optional<double> cut_b);
// A stroke along the skeleton: `width` across lines and horizontally across arcs, `head`
// vertically across arcs; the ends optionally cut at an angle.
ContourResult stroke(const std::vector<Piece>& pieces, double width, double head, double k,
                     std::optional<double> cut_start, std::optional<double> cut_end);

struct Tangent {
    Point p1, p2;
    double a1 = 0.0;  // degrees in (−180, 180], on each oval's own unit circle
    double a2 = 0.0;
};
// The common tangent of two exact ellipses; side +1 keeps that oval on the left of the directed
// tangent from p1 to p2, −1 on its right. None when there is none (one oval inside the other).
std::optional<Tangent> tangent(double cx1, double cy1, double rx1, double ry1, double s1, double cx2, double cy2,
                               double rx2, double ry2, double s2);

}  // namespace quillery::construct
