// Outlines sampled at pixel centres, and the overlap of two filled shapes.
#include <algorithm>
#include <cmath>

#include "core/model/layer.h"
#include "core/skeletonize/internal.h"

namespace quillery::skeletonize {

std::vector<std::uint8_t> scanline_mask(const BezPath& path, std::size_t width, const std::vector<double>& row_ys,
                                        double origin_x, double scale) {
    // The brush's silhouette check samples outlines the same way; one rasteriser serves both.
    return brush::scanline_mask(path, width, row_ys, origin_x, scale);
}

BezPath detail::contours_outline(const std::vector<model::Contour>& contours, const std::optional<Brush>& ink) {
    model::Layer scratch;
    scratch.contours = contours;
    scratch.ink = ink;
    return scratch.outline();
}

std::vector<std::uint8_t> stroke_mask(const Brush& brush, const model::Contour& contour, std::size_t width,
                                      const std::vector<double>& row_ys, double origin_x, double scale) {
    const BezPath outline = detail::contours_outline({contour}, brush);
    return scanline_mask(outline, width, row_ys, origin_x, scale);
}

std::vector<geom::PathSeg> path_segments(const BezPath& path) { return geom::segments(path); }

double overlap(const BezPath& a, const BezPath& b) {
    const geom::Rect ba = geom::bbox(a), bb = geom::bbox(b);
    geom::Rect box = ba.union_with(bb);
    if (box.is_empty() || !std::isfinite(box.width()) || !std::isfinite(box.height())) {
        // Both empty: the same nothing. Otherwise one shape has no box worth sampling.
        return ba.is_empty() && bb.is_empty() ? 1.0 : 0.0;
    }
    box.x0 -= 4;
    box.y0 -= 4;
    box.x1 += 4;
    box.y1 += 4;
    const double w = box.width(), h = box.height();
    const double res = std::min(0.3, std::sqrt(1'000'000.0 / std::max(w * h, 1.0)));
    const auto columns = static_cast<std::size_t>(std::max(1.0, std::ceil(w * res)));
    const auto rows = static_cast<std::size_t>(std::max(1.0, std::ceil(h * res)));
    std::vector<double> ys(rows);
    for (std::size_t i = 0; i < rows; ++i) ys[i] = box.y0 + (static_cast<double>(i) + 0.5) / res;
    const auto ma = scanline_mask(a, columns, ys, box.x0, res);
    const auto mb = scanline_mask(b, columns, ys, box.x0, res);
    std::size_t inter = 0, uni = 0;
    for (std::size_t i = 0; i < ma.size(); ++i) {
        inter += (ma[i] & mb[i]) != 0;
        uni += (ma[i] | mb[i]) != 0;
    }
    return uni == 0 ? 1.0 : static_cast<double>(inter) / static_cast<double>(uni);
}

}  // namespace quillery::skeletonize
