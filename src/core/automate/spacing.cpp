// Automatic spacing measured on 48 scanlines of the drawing.
#include <algorithm>
#include <cmath>

#include "core/automate/automate.h"
#include "core/glyphdata/glyphdata.h"

namespace quillery::automate {

std::optional<std::pair<double, double>> extent_at_height(std::span<const geom::PathEl> path, double y) {
    geom::BezPath p;
    p.elements.assign(path.begin(), path.end());
    const geom::Line probe{{-1'000'000.0, y}, {1'000'000.0, y}};
    std::optional<std::pair<double, double>> out;
    for (const auto& seg : geom::segments(p)) {
        for (const auto& hit : geom::intersect_line(seg, probe)) {
            const double x = geom::eval(seg, hit.segment_t).x;
            if (!out) out = std::pair{x, x};
            out->first = std::min(out->first, x);
            out->second = std::max(out->second, x);
        }
    }
    return out;
}

std::optional<std::pair<double, double>> spacing_for(const model::Font& font, const model::Glyph& glyph,
                                                     std::string_view master_id, const SpacingParams& params) {
    const auto it = glyph.layers.find(master_id);
    if (it == glyph.layers.end()) return std::nullopt;
    const auto& layer = it->second;
    if (layer.contours.empty() && layer.components.empty()) return std::nullopt;
    const auto path = font.layer_path(layer, master_id);
    if (path.elements.empty()) return std::nullopt;
    const auto box = geom::bbox(path);
    const auto* master = font.master(master_id);
    if (!master) return std::nullopt;
    const double H =
        glyphdata::category(glyph) == glyphdata::Category::Lowercase ? master->x_height : master->cap_height;
    double top = std::max(1.0, std::isnan(box.y1) ? H : std::min(box.y1, H));
    double bottom = std::min(H - 1.0, std::max(box.y0, 0.0));
    if (top - bottom < 10.0) {
        top = box.y1;
        bottom = box.y0;
    }
    const double h = top - bottom;
    if (!(h > 0.0)) return std::nullopt;
    const double D = params.depth * h / 100.0;
    constexpr int lines = 48;
    std::optional<std::pair<double, double>> ext[lines];
    double L = 0, R = 0;
    bool crossed = false;
    for (int i = 0; i < lines; ++i) {
        ext[i] = extent_at_height(path.elements, bottom + (i + 0.5) * h / lines);
        if (!ext[i]) continue;
        L = crossed ? std::min(L, ext[i]->first) : ext[i]->first;
        R = crossed ? std::max(R, ext[i]->second) : ext[i]->second;
        crossed = true;
    }
    if (!crossed) {
        L = box.x0;
        R = box.x1;
    }
    double sum_l = 0, sum_r = 0;
    for (int i = 0; i < lines; ++i) {
        double dl = D, dr = D;
        if (ext[i]) {
            const double a = ext[i]->first - L, b = R - ext[i]->second;
            if (!std::isnan(a)) dl = std::min(D, a);
            if (!std::isnan(b)) dr = std::min(D, b);
        }
        sum_l += dl;
        sum_r += dr;
    }
    const double left = std::round(params.space - (sum_l / lines) / 2 - (L - box.x0));
    const double right = std::round(params.space - (sum_r / lines) / 2 - (box.x1 - R));
    return std::pair{left, right};
}

}  // namespace quillery::automate
