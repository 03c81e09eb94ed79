// Raster inflation: a glyph's filled outline drawn into pixels, swollen around its outline by
// the Inflate model (thickness-driven growth, crowding pressure, blur, round ends, creases where
// swellings meet, an opening, no new holes) and traced back into contours; with the raster tools
// it is built on (exact distance transform, background labels, skeleton graph, averaging along
// an outline). Masks hold one byte per pixel, row by row from the top, 1 for ink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/model/declarations.h"

namespace quillery::inflate {

// The twelve values of the Inflate model. Lengths are in font units; a negative value counts as
// 0 wherever it is used.
struct InflateModel {
    double amount = 50.0;      // how far the shape swells beyond its outline
    double tip = 1.0;          // crease width where two swellings first meet
    double lip = 8.0;          // crease width at its open end
    double fusion = 0.0;       // below this distance meeting swellings merge without a crease
    double pressure = 1.2;     // extra swelling where neighbouring parts crowd each other (factor)
    double tension = 20.0;     // radius of the opening that removes thin swellings
    double flare = 18.0;       // extra crease width near the outer edge
    double elasticity = 1.2;   // exponent: thick parts swell more than thin ones
    double softness = 26.0;    // blur radius that rounds the swollen shape
    double round_ends = 0.0;   // 0 square stroke ends, 1 round (clamped to 0..1)
    double entry = 0.0;        // how deep crease tips cut into the drawing (factor)
    double calm = 0.0;         // averaging of the thickness along the outline (clamped to 0..1)

    friend bool operator==(const InflateModel&, const InflateModel&) = default;
};

// ---- The model ----

// The inflated outline of the closed contours, in font units at their place (pixels of 2 × 2
// units). Copies of every input contour, open ones included, when there is no closed contour,
// the raster would be under 8 or over 16,000,000 pixels, or nothing is ink at half coverage.
std::vector<model::Contour> inflate(const std::vector<model::Contour>& contours, const InflateModel& model);

// The Inflate model on a W × H ink mask (lengths of `model` converted at 0.5 pixel per unit).
std::vector<std::uint8_t> inflate_mask(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& mask,
                                       const InflateModel& model);

// ---- Raster tools ----

// Per pixel, the exact Euclidean distance to the nearest set pixel (0 on set pixels, +infinity
// everywhere when none is set) and that pixel's index (y × W + x; 0 when there is none).
struct DistanceField {
    std::vector<double> distance;
    std::vector<std::uint32_t> nearest;
};
DistanceField distance_transform(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& mask);

// The 4-connected components of the unset pixels: label 0 on set pixels, 1..count elsewhere, in
// the row-major order of each component's first pixel.
struct Labels {
    std::vector<std::uint32_t> labels;
    std::uint32_t count = 0;
};
Labels label_background(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& mask);

// A thinned skeleton as a graph: the degree (set 8-neighbours) of each set pixel and its
// branches, each an ordered pixel list from its first node to its second (none at a dead end).
// Junction pixels are never listed in a branch; end pixels are.
struct Branch {
    std::vector<std::uint32_t> pixels;
    std::uint32_t first = 0;
    std::optional<std::uint32_t> second;
};
struct SkeletonGraph {
    std::vector<std::uint8_t> degree;
    std::vector<Branch> branches;
};
SkeletonGraph skeleton_graph(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& skeleton);

// Per outline point (pixel x, y), the mean of the values of the points in the square window of
// half-width `half` around it.
struct OutlinePoint {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};
std::vector<double> smooth_on_outline(std::size_t width, std::size_t height, const std::vector<OutlinePoint>& points,
                                      const std::vector<double>& values, std::size_t half);

}  // namespace quillery::inflate
