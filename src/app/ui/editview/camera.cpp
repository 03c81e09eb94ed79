// The canvas camera: fitting, zooming about a point, and the mapping between the screen
// and font units.
#include <algorithm>
#include <cmath>

#include "app/ui/editview/editview.h"

namespace quillery::ui::editview {

namespace {

float clamp_zoom(float z) {
    if (!(z >= min_zoom)) return min_zoom;  // NaN too
    return std::min(z, max_zoom);
}

}  // namespace

void fit(EditView& view, ImVec2 size, const std::vector<LineItem>& items, const Metrics& m,
         std::optional<double> advance) {
    const double w = size.x;
    const double h = size.y;
    double zoom = 0.0;
    double cx = 0.0;
    double cy = 0.0;
    if (view.side_by_side && !items.empty()) {
        double x0 = items.front().x0, y0 = items.front().y0, x1 = items.front().x1, y1 = items.front().y1;
        for (const LineItem& it : items) {
            x0 = std::min(x0, it.x0);
            y0 = std::min(y0, it.y0);
            x1 = std::max(x1, it.x1);
            y1 = std::max(y1, it.y1);
        }
        // Leaves 24 pixels free on each side. A canvas under 48 pixels gives a negative zoom,
        // which clamp_zoom raises to the minimum.
        zoom = std::min((w - 48.0) / (x1 - x0), (h - 48.0) / (y1 - y0));
        cx = (x0 + x1) / 2.0;
        cy = (y0 + y1) / 2.0;
    } else {
        const double width = advance ? std::max(*advance, 200.0) : 600.0;
        const double span = m.ascender - m.descender;
        // The tighter direction wins: a height of 900 over a span of 1000 gives 0.6, a width of
        // 1200 over 600 units gives 1.25, so the zoom is 0.6.
        zoom = std::min(h / (1.5 * span), w / (1.6 * width));
        double ox = 0.0, oy = 0.0;
        for (const LineItem& it : items) {
            if (it.entry == view.current) {
                ox = it.x;
                oy = it.y;
                break;
            }
        }
        cx = width / 2.0 + ox;
        cy = (m.ascender + m.descender) / 2.0 + oy;
    }
    view.zoom = clamp_zoom(static_cast<float>(zoom));
    // Computed from the clamped zoom, so the centre stays in the middle even at a limit. The signs
    // differ because font y runs up and screen y down.
    view.pan = ImVec2(static_cast<float>(w / 2.0 - view.zoom * cx), static_cast<float>(h / 2.0 + view.zoom * cy));
    view.fit_pending = false;
}

void zoom_about(EditView& view, float factor, ImVec2 p) {
    const float old = view.zoom;
    const float next = clamp_zoom(old * factor);
    // Taken from the clamped zoom, so at a limit the ratio is 1 and the view doesn't drift.
    // Otherwise the point under `p` stays put: p 300, pan 100 and ratio 2 give pan -100.
    const float ratio = next / old;
    view.pan = ImVec2(p.x - (p.x - view.pan.x) * ratio, p.y - (p.y - view.pan.y) * ratio);
    view.zoom = next;
}

double round_to_step(double v, double step) { return std::round(v / step) * step; }

// The exact inverse of font_to_screen; a change to one needs the same change in the other.
Vec2d screen_to_font(const EditView& view, ImVec2 canvas_min, ImVec2 screen) {
    const double ox = canvas_min.x + view.pan.x;
    const double oy = canvas_min.y + view.pan.y;
    return {(screen.x - ox) / view.zoom, (oy - screen.y) / view.zoom};
}

ImVec2 font_to_screen(const EditView& view, ImVec2 canvas_min, double x, double y) {
    return ImVec2(static_cast<float>(canvas_min.x + view.pan.x + x * view.zoom),
                  static_cast<float>(canvas_min.y + view.pan.y - y * view.zoom));
}

ImVec2 glyph_to_screen(const ViewMapping& mapping, double x, double y) {
    // The offset is in font units, so it is added before scaling.
    return ImVec2(static_cast<float>(mapping.ox + (x + mapping.dx) * mapping.s),
                  static_cast<float>(mapping.oy - (y + mapping.dy) * mapping.s));
}

std::array<ImVec2, 4> quad_to_screen(const ViewMapping& mapping, const std::array<geom::Point, 4>& corners) {
    std::array<ImVec2, 4> out;
    for (std::size_t i = 0; i < 4; ++i) out[i] = glyph_to_screen(mapping, corners[i].x, corners[i].y);
    return out;
}

double ruler_step(float zoom) {
    for (double step : {10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0}) {
        // Labelled marks stay at least 56 pixels apart: at zoom 0.5, step 100 gives 50 and is
        // passed over, 200 gives 100 and is taken.
        if (step * zoom >= 56.0) return step;
    }
    return 10000.0;
}

std::optional<double> grid_step(double step, float zoom) {
    // Also refuses NaN. A zoom of zero would keep the loop below from reaching 8 pixels. Doubling
    // keeps the lines on multiples of the given step: 10 at zoom 0.25 becomes 40.
    if (!(step >= 1.0) || !(zoom > 0.f)) return std::nullopt;
    while (step * zoom < 8.0) step *= 2.0;
    return step;
}

}  // namespace quillery::ui::editview
