// Offsetting chosen contours by an elliptic pen, and the round-tipped outline of a drawn
// polyline (the eraser's shape).
#include <cmath>

#include "core/edit/internal.h"
#include "core/model/layer.h"

namespace quillery::edit {

using namespace detail;

namespace {

using geom::BezPath;
using geom::PathEl;

// No offset distance is smaller than this, whatever the caller asks.
constexpr double MIN_DISTANCE = 0.25;
constexpr double OFFSET_TOLERANCE = 0.1;
constexpr double ERASER_TOLERANCE = 0.25;
// How far a single eraser point is drawn out, so that the stroke has a direction.
constexpr double DOT_LENGTH = 0.01;

// NaN-aware: a NaN distance gives way to the floor.
double at_least(double v, double floor) { return v > floor ? v : floor; }

geom::StrokeStyle offset_style(double width, bool round_joins) {
    geom::StrokeStyle style;
    style.width = width;
    if (round_joins) {
        style.join = geom::Join::Round;
        style.miter_limit = 4.0;
        style.start_cap = style.end_cap = geom::Cap::Round;
    } else {
        style.join = geom::Join::Miter;
        style.miter_limit = 8.0;
        style.start_cap = style.end_cap = geom::Cap::Square;
    }
    return style;
}

// Every subpath ends with a ClosePath, so that the stroke's bands are read as filled regions.
void append_closed(const BezPath& stroke, BezPath& out) {
    bool open = false;
    for (const PathEl& el : stroke.elements) {
        if (el.kind == PathEl::Kind::MoveTo && open) out.close_path();
        out.elements.push_back(el);
        open = el.kind != PathEl::Kind::ClosePath;
    }
    if (open) out.close_path();
}

BezPath joined_paths(const std::vector<BezPath>& contours) {
    BezPath out;
    for (const BezPath& c : contours) out.append(c);
    return out;
}

}  // namespace

bool offset(model::Layer& layer, const std::set<std::size_t>& chosen, OffsetMode mode, bool round_joins, double dx,
            double dy) {
    return offset(layer, chosen, mode, round_joins, dx, dy, BooleanFacility{});
}

bool offset(model::Layer& layer, const std::set<std::size_t>& chosen, OffsetMode mode, bool round_joins, double dx,
            double dy, const BooleanFacility& facility) {
    // An empty facility is the default one.
    auto safe_binary_op = [&facility](const BezPath& a, const BezPath& b, geom::FillRule fill, geom::BoolOp op) {
        return facility ? edit::safe_binary_op(a, b, fill, op, facility) : edit::safe_binary_op(a, b, fill, op);
    };
    const double rx = at_least(std::fabs(dx), MIN_DISTANCE), ry = at_least(std::fabs(dy), MIN_DISTANCE);
    const double ratio = rx / ry;
    // An infinite distance has no outline to give.
    if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(ratio)) return false;
    const geom::StrokeStyle style = offset_style(2.0 * rx, round_joins);
    if (layer.contours.empty()) return false;
    const bool stroke_mode = mode != OffsetMode::Outward && mode != OffsetMode::Inward;

    const geom::Affine squash = geom::Affine::scale(1.0, ratio);
    BezPath rings, bodies;
    std::vector<model::Contour> untouched;
    bool any = false;
    for (std::size_t i = 0; i < layer.contours.size(); ++i) {
        const auto& c = layer.contours[i];
        if (!chosen.empty() && !chosen.contains(i)) {
            untouched.push_back(c);
            continue;
        }
        any = true;
        // In the scaled space a round pen of radius rx is the ellipse of radii rx, ry.
        const BezPath scaled = geom::transform(c.path(), squash);
        append_closed(geom::stroke(scaled, style, OFFSET_TOLERANCE), rings);
        if (!stroke_mode && c.closed) bodies.append(scaled);
    }
    if (!any) return false;

    const auto ring_union = safe_binary_op(rings, BezPath{}, geom::FillRule::NonZero, geom::BoolOp::Union);
    if (!ring_union) return false;
    const BezPath band = joined_paths(*ring_union);
    std::optional<std::vector<BezPath>> out;
    if (mode == OffsetMode::Outward)
        out = safe_binary_op(bodies, band, geom::FillRule::NonZero, geom::BoolOp::Union);
    else if (mode == OffsetMode::Inward)
        out = safe_binary_op(bodies, band, geom::FillRule::NonZero, geom::BoolOp::Difference);
    else
        out = safe_binary_op(band, BezPath{}, geom::FillRule::NonZero, geom::BoolOp::Union);
    if (!out) return false;

    const geom::Affine unsquash = geom::Affine::scale(1.0, 1.0 / ratio);
    for (BezPath& p : *out) geom::transform_in_place(p, unsquash);
    install_sweep_result(layer, *out, std::move(untouched));
    return true;
}

std::vector<model::Contour> stroke_outline(const std::vector<Point>& points, double r) {
    if (points.empty() || !(r > 0.0)) return {};
    BezPath path;
    path.move_to(points.front());
    if (points.size() == 1) path.line_to(points.front() + Point{DOT_LENGTH, 0.0});
    for (std::size_t i = 1; i < points.size(); ++i) path.line_to(points[i]);
    geom::StrokeStyle style;
    style.width = 2.0 * r;
    style.join = geom::Join::Round;
    style.miter_limit = 4.0;
    style.start_cap = style.end_cap = geom::Cap::Round;
    auto contours = model::Contour::from_path_elements(geom::stroke(path, style, ERASER_TOLERANCE).elements);
    for (auto& c : contours) c.closed = true;
    return contours;
}

}  // namespace quillery::edit
