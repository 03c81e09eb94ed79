// Raster inflation of an outline: drawn into 2-unit pixels, inflated, traced back.
#include <cmath>

#include "core/inflate/inflate.h"
#include "core/model/layer.h"
#include "core/poster/poster.h"
#include "core/scan/scan.h"

namespace quillery::inflate {

namespace {

double non_negative(double v) { return v > 0 ? v : 0.0; }

}  // namespace

std::vector<model::Contour> inflate(const std::vector<model::Contour>& contours, const InflateModel& model) {
    geom::BezPath path;
    for (const auto& contour : contours)
        if (contour.closed) contour.append_to(path);
    if (path.empty() || !geom::is_finite(path)) return contours;

    const geom::Rect box = geom::bbox(path);
    const double x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
    const double k = model.elasticity > 0 ? 1.8 : 1.0;
    const double margin = non_negative(model.softness) + non_negative(model.tension) +
                          non_negative(model.amount) * (non_negative(model.pressure) + 1) * k + 16;
    const double fw = std::ceil((x1 - x0 + 2 * margin) / 2) + 2;
    const double fh = std::ceil((y1 - y0 + 2 * margin) / 2) + 2;
    if (!(fw >= 8) || !(fh >= 8) || !(fw * fh <= 16000000.0)) return contours;
    const auto width = static_cast<unsigned>(fw), height = static_cast<unsigned>(fh);

    // Pixel space: the top-left corner is the font point (x0 − M, y1 + M), y downwards.
    std::vector<sfnt::PathElement> raster_path;
    raster_path.reserve(path.elements.size());
    auto to_pixel = [&](geom::Point p) { return cff::Point{(p.x - (x0 - margin)) / 2, ((y1 + margin) - p.y) / 2}; };
    for (const auto& el : path.elements) {
        sfnt::PathElement out;
        switch (el.kind) {
        case geom::PathEl::Kind::MoveTo: out.kind = sfnt::PathElement::move_to; out.p[0] = to_pixel(el.p[0]); break;
        case geom::PathEl::Kind::LineTo: out.kind = sfnt::PathElement::line_to; out.p[0] = to_pixel(el.p[0]); break;
        case geom::PathEl::Kind::QuadTo:
            out.kind = sfnt::PathElement::quad_to;
            out.p[0] = to_pixel(el.p[0]);
            out.p[1] = to_pixel(el.p[1]);
            break;
        case geom::PathEl::Kind::CubicTo:
            out.kind = sfnt::PathElement::curve_to;
            for (int i = 0; i < 3; ++i) out.p[i] = to_pixel(el.p[i]);
            break;
        case geom::PathEl::Kind::ClosePath: out.kind = sfnt::PathElement::close; break;
        }
        raster_path.push_back(out);
    }
    const std::vector<float> coverage = poster::rasterize(raster_path, width, height, 1.0);

    const std::size_t total = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> mask(total, 0);
    bool any = false;
    for (std::size_t i = 0; i < total && i < coverage.size(); ++i)
        if (coverage[i] >= 0.5f) {
            mask[i] = 1;
            any = true;
        }
    if (!any) return contours;

    scan::Blob mark;
    mark.mask = inflate_mask(width, height, mask, model);
    mark.x0 = 0;
    mark.y0 = 0;
    mark.x1 = width;
    mark.y1 = height;
    mark.count = 0;
    for (std::uint8_t v : mark.mask) mark.count += v ? 1 : 0;
    mark.line = 0;

    scan::VecParams params;
    params.engine = scan::VecEngine::Precise;
    params.close = 0;
    params.ink = 0;
    params.speckle = 0;
    params.smooth = 1.6;
    params.corner = 33;
    params.straighten = 0;
    const scan::ToFont to_font = [&](geom::Point p) {
        return geom::Point{2 * p.x + x0 - margin, (y1 + margin) - 2 * p.y};
    };
    return scan::vectorize_with(mark, params, to_font, 2.0);
}

}  // namespace quillery::inflate
