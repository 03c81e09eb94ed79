// Raster images that enter the editor: decoding to one 8-bit grey raster and encoding it back as
// PNG; and the reductions of traced polylines and rings. The scan records themselves
// (`ScanImage`, `ScanGlyph`) live with the font model.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "core/model/model.h"

namespace quillery::scan {

using geom::Point;

// 8-bit grey, row by row from the top; 0 is black, 255 white.
struct GreyImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    friend bool operator==(const GreyImage&, const GreyImage&) = default;
};

// PNG or JPEG bytes, recognised by their content, to grey: colour becomes the luma
// 0.2126·R + 0.7152·G + 0.0722·B, transparency is composed on white. The error text is the
// decoder's own message.
std::expected<GreyImage, std::string> decode_grey(std::span<const std::uint8_t> bytes);

// An 8-bit greyscale PNG file holding the image.
std::expected<std::vector<std::uint8_t>, std::string> encode_grey_png(const GreyImage& image);

// Ramer–Douglas–Peucker reduction of an open run at `tolerance` (font units): the first and the
// last point stay, and between them only the points that lie farther than the tolerance from the
// chord of their sub-run (from its start, when the sub-run loops back onto it). Runs of fewer than
// 3 points come back unchanged.
std::vector<Point> simplify_polyline(const std::vector<Point>& points, double tolerance);

// The same reduction of a closed ring (first vertex not repeated at the end): cut at the first
// vertex and the vertex farthest from it, both halves reduced. Starts with the first vertex and
// does not repeat it; a ring of 3 vertices or fewer comes back unchanged.
std::vector<Point> simplify_ring(const std::vector<Point>& ring, double tolerance);

}  // namespace quillery::scan
