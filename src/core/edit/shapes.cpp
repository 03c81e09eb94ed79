// Ready-made contours for the rectangle and ellipse tools.
#include <cmath>

#include "core/edit/edit.h"
#include "core/model/layer.h"

namespace quillery::edit {
namespace {

model::Node on_curve(double x, double y, model::NodeKind kind, bool smooth) {
    model::Node n;
    n.x = x;
    n.y = y;
    n.kind = kind;
    n.smooth = smooth;
    return n;
}

model::Node handle(double x, double y) { return on_curve(x, y, model::NodeKind::Off, false); }

}  // namespace

model::Contour rect(double x0, double y0, double x1, double y1) {
    // fmin and fmax return the other value when one is NaN.
    const double lx = std::fmin(x0, x1), hx = std::fmax(x0, x1);
    const double ly = std::fmin(y0, y1), hy = std::fmax(y0, y1);
    model::Contour c;
    c.closed = true;
    c.nodes = {on_curve(lx, ly, model::NodeKind::Line, false), on_curve(hx, ly, model::NodeKind::Line, false),
               on_curve(hx, hy, model::NodeKind::Line, false), on_curve(lx, hy, model::NodeKind::Line, false)};
    return c;
}

model::Contour ellipse(double x0, double y0, double x1, double y1) {
    // The handle length of a quarter circle drawn with one cubic.
    constexpr double k = 0.5522847498;
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double rx = std::fabs(x1 - x0) / 2, ry = std::fabs(y1 - y0) / 2;
    using K = model::NodeKind;
    model::Contour c;
    c.closed = true;
    c.nodes = {
        on_curve(cx + rx, cy, K::Curve, true),  // right
        handle(cx + rx, cy + k * ry),           // its outgoing handle
        handle(cx + k * rx, cy + ry),           // top's incoming handle
        on_curve(cx, cy + ry, K::Curve, true),  // top
        handle(cx - k * rx, cy + ry),
        handle(cx - rx, cy + k * ry),
        on_curve(cx - rx, cy, K::Curve, true),  // left
        handle(cx - rx, cy - k * ry),
        handle(cx - k * rx, cy - ry),
        on_curve(cx, cy - ry, K::Curve, true),  // bottom
        handle(cx + k * rx, cy - ry),
        handle(cx + rx, cy - k * ry),           // right's incoming handle closes the ring
    };
    return c;
}

}  // namespace quillery::edit
