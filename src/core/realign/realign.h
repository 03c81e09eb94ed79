// Realignment of a scanned background onto the glyph's drawing: the translation, scales and slant
// that make the dark ink of the image cover the filled outline best (intersection over union).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/declarations.h"
#include "core/model/image.h"

namespace quillery::realign {

using geom::Affine;
using geom::Point;

// The placement found, as the transform R to apply after the image's current placement, with the
// overlap scores before and after.
struct Realignment {
    Affine r;
    double before = 0.0;
    double after = 0.0;
};

// Sampled dark pixels in font units.
struct InkPoints {
    std::vector<Point> points;
    Point centroid;
    double area = 0.0;  // of all the ink, in square font units
};

// The filled outline on a grid of square cells.
struct OutlineRaster {
    Point origin;
    double cell = 1.0;
    std::size_t cols = 0;
    std::size_t rows = 0;
    std::vector<std::uint8_t> inside;  // row by row from the bottom
    double area = 0.0;
};

// Around the ink centroid c: p ↦ c + (tx, ty) + [[sx, k·sy], [0, sy]]·(p − c).
struct FitParams {
    double tx = 0.0;
    double ty = 0.0;
    double k = 0.0;
    double sx = 1.0;
    double sy = 1.0;
};

// Intersection over union of the moved ink and the outline.
double overlap(const InkPoints& ink, const OutlineRaster& raster, const FitParams& params);

// `placing` puts the image (with its own `xform`) on the layer. None when the image does not
// decode to its recorded size, has no dark pixel, or the outline encloses nothing.
std::optional<Realignment> realign(const scan::ScanImage& image, const Affine& placing, const geom::BezPath& outline);

// Realigns the layer's own image, or else the font's scan of the glyph (`scan`, may be null)
// through the layer's scan transform; stores the new placement only when it raises the overlap
// by at least 0.02, and returns the realignment only then.
std::optional<Realignment> realign_layer(model::Layer& layer, const scan::ScanGlyph* scan);

}  // namespace quillery::realign
