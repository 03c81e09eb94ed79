// Liquid strokes turned into outlines: the strokes of a glyph are read as one field of signed
// distances (tapered segments blended by a smooth minimum, melted into the glyph's earlier
// drawing when it has one), the zero level of that field is traced with marching squares and
// fitted with cubic curves, and the result is written into a master's layer. The records
// themselves (`LiquidNode`, `LiquidStroke`, `LiquidStyle`) live with the font model.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/declarations.h"
#include "core/model/liquid.h"

namespace quillery::liquid {

using geom::Point;

// ---- The outline ----

// The outline of the strokes with the matter `style`, melted into the closed contours of
// `base`, for a layer whose current advance width is `width` (0: no layer). Nothing when there
// is no stroke node, the strokes' box is empty, the sampling grid would exceed 4,000,000 cells,
// nothing was traced (without a base), the union with the base failed, or an input number is
// not finite. Otherwise the contours (integer coordinates, extremes added) and the advance width.
std::optional<std::pair<std::vector<model::Contour>, double>> build_with(const std::vector<LiquidStroke>& strokes,
                                                                       const std::vector<model::Contour>& base,
                                                                       const LiquidStyle& style, double width);

// Copies of the closed contours of the list, in order.
std::vector<model::Contour> closed_contours(const std::vector<model::Contour>& contours);

// ---- Per master ----

// Replaces the glyph's whole liquid base: for every master layer, in identifier order, the
// closed contours of more than one node of the layer with its components decomposed. A layer
// that leaves none gets no entry. The layers are not changed.
void capture_base(model::Font& font, std::size_t glyph_index);

// Writes the liquid outline of the glyph for the master into that master's layer (created when
// missing): its contours replaced, its components removed, its width set; everything else kept.
// False, font unchanged, when no outline could be built.
bool apply(model::Font& font, std::size_t glyph_index, std::string_view master_id);

// ---- Surface tracing ----

// Field values sampled on a square grid: point (i, j), at (ox + i·c, oy + j·c), holds
// values[i + j·(nx + 1)] for i in 0..nx and j in 0..ny. Below 0 is inside the matter.
struct FieldGrid {
    double ox = 0.0;
    double oy = 0.0;
    double c = 1.0;
    std::size_t nx = 0;
    std::size_t ny = 0;
    std::vector<double> values;

    double at(std::size_t i, std::size_t j) const { return values[i + j * (nx + 1)]; }
};

// The zero-level loops of the field by marching squares, as chains of edge points (each at
// least 3 points long), in the order of their smallest edge key.
std::vector<std::vector<Point>> march(const FieldGrid& grid);

// The traced loops resampled, smoothed, cut into four spans at the sharpest turn, fitted with
// cubics, rounded to whole units and tidied; only contours of 3 on-curve nodes or more.
std::vector<model::Contour> trace(const FieldGrid& grid, double rmin, double smooth, bool base_mode);

using Cubic = std::array<Point, 4>;

// Appends the cubics that fit points[start..end] (walking forward, wrapping; both ends
// included) within `tolerance`, with end tangents taken from `tangents`.
void fit_span(const std::vector<Point>& points, const std::vector<Point>& tangents, std::size_t start,
              std::size_t end, double tolerance, std::vector<Cubic>& out);

}  // namespace quillery::liquid
