// Redrawing contours and layers: a contour is replaced only when its rebuilt outline is lighter
// and its ink still agrees with the old ink.
#include <algorithm>
#include <cmath>

#include "core/ink/ink.h"
#include "core/model/font.h"
#include "core/model/layer.h"
#include "core/redraw/redraw.h"

namespace quillery::redraw {

namespace {

constexpr double MIN_AGREEMENT = 0.8;
constexpr double SMOOTH_COS = 0.995;
constexpr double SHORT = 1e-6;

model::Node node_at(Point p, double back, model::NodeKind kind) {
    model::Node n;
    n.x = std::round(p.x * back);
    n.y = std::round(p.y * back);
    n.kind = kind;
    return n;
}

bool eligible(const model::Contour& contour) {
    if (!contour.closed || contour.ink) return false;
    for (const auto& n : contour.nodes)
        if (n.seam) return false;
    return true;
}

void mark_smooth(model::Contour& contour) {
    auto& nodes = contour.nodes;
    const std::size_t n = nodes.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto& node = nodes[i];
        if (!model::is_on_curve(node.kind)) continue;
        const auto& prev = nodes[(i + n - 1) % n];
        const auto& next = nodes[(i + 1) % n];
        if (prev.kind != model::NodeKind::Off && next.kind != model::NodeKind::Off) continue;
        const Vec2 a = node.pos() - prev.pos();
        const Vec2 b = next.pos() - node.pos();
        const double la = geom::length(a);
        const double lb = geom::length(b);
        if (!(la > SHORT) || !(lb > SHORT)) continue;
        node.smooth = geom::dot(a, b) / (la * lb) > SMOOTH_COS;
    }
}

}  // namespace

std::optional<model::Contour> redraw_contour(const model::Contour& contour, double tol, double upm) {
    if (!eligible(contour)) return std::nullopt;
    const double c = 1000.0 / std::max(upm, 1.0);
    model::Contour scaled = contour;
    for (auto& n : scaled.nodes) {
        n.x *= c;
        n.y *= c;
    }
    const auto pieces = rebuild(scaled, tol * c);
    if (!pieces) return std::nullopt;

    const double back = 1.0 / c;
    model::Contour out;
    out.closed = true;
    for (const auto& piece : *pieces) {
        if (const auto* line = std::get_if<LinePiece>(&piece)) {
            out.nodes.push_back(node_at(line->p1, back, model::NodeKind::Line));
        } else {
            const auto& curve = std::get<CurvePiece>(piece);
            out.nodes.push_back(node_at(curve.p1, back, model::NodeKind::Off));
            out.nodes.push_back(node_at(curve.p2, back, model::NodeKind::Off));
            out.nodes.push_back(node_at(curve.p3, back, model::NodeKind::Curve));
        }
    }
    std::rotate(out.nodes.rbegin(), out.nodes.rbegin() + 1, out.nodes.rend());
    mark_smooth(out);

    geom::BezPath before;
    geom::BezPath after;
    contour.append_to(before);
    out.append_to(after);
    const auto agreement = ink::compare(before, after);
    if (!agreement || !(agreement->score >= MIN_AGREEMENT)) return std::nullopt;
    return out;
}

RedrawStats redraw_layer(model::Layer& layer, const std::set<std::size_t>& selection, double tol, double upm) {
    RedrawStats stats;
    for (std::size_t i = 0; i < layer.contours.size(); ++i) {
        if (!selection.empty() && !selection.contains(i)) continue;
        auto& contour = layer.contours[i];
        const std::size_t before = contour.nodes.size();
        stats.points_before += before;
        auto redrawn = redraw_contour(contour, tol, upm);
        if (!redrawn) {
            ++stats.skipped;
            stats.points_after += before;
        } else if (redrawn->nodes.size() < before) {
            ++stats.redrawn;
            stats.points_after += redrawn->nodes.size();
            contour = std::move(*redrawn);
        } else {
            ++stats.left;
            stats.points_after += before;
        }
    }
    return stats;
}

}  // namespace quillery::redraw
