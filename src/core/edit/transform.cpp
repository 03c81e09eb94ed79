// Polygons, affine transforms of nodes and layers, repeated copies, warps and envelopes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/edit/internal.h"
#include "core/model/layer.h"

namespace quillery::edit {

using namespace detail;
using model::NodeKind;

model::Contour polygon(unsigned sides, bool star, double cx, double cy, double radius, double inner_ratio) {
    const unsigned n = std::min(sides >= 4 ? sides : 3u, 64u);
    const unsigned count = star ? 2 * n : n;
    const double inner = clamp(inner_ratio, 0.05, 1.0) * radius;
    model::Contour c;
    c.closed = true;
    for (unsigned i = 0; i < count; ++i) {
        const double angle = i * 2 * std::numbers::pi / count + std::numbers::pi / 2;
        const double r = star && i % 2 == 1 ? inner : radius;
        model::Node node;
        node.kind = NodeKind::Line;
        node.x = round_unit(cx + std::cos(angle) * r);
        node.y = round_unit(cy + std::sin(angle) * r);
        c.nodes.push_back(node);
    }
    return c;
}

void transform(model::Layer& layer, const NodeSelection& sel, const geom::Affine& m, bool backdrop_follows) {
    if (sel.empty()) {
        layer.transform_all(m, backdrop_follows);
        return;
    }
    if (backdrop_follows) {
        bool any = false, all = true;
        for (std::size_t ci = 0; ci < layer.contours.size() && all; ++ci) {
            const auto& c = layer.contours[ci];
            const bool has_on = std::any_of(c.nodes.begin(), c.nodes.end(),
                                            [](const model::Node& n) { return model::is_on_curve(n.kind); });
            for (std::size_t i = 0; i < c.nodes.size(); ++i) {
                any = true;
                if ((!has_on || model::is_on_curve(c.nodes[i].kind)) && !sel.contains({ci, i})) {
                    all = false;
                    break;
                }
            }
        }
        if (any && all) layer.transform_backdrop(m);
    }
    NodeSelection moving = sel;
    for (const auto& r : sel) {
        if (!in_range(layer, r)) continue;
        const auto& c = layer.contours[r.first];
        if (!model::is_on_curve(c.nodes[r.second].kind)) continue;
        for (auto nb : {prev_index(c, r.second), next_index(c, r.second)})
            if (nb && c.nodes[*nb].kind == NodeKind::Off) moving.insert({r.first, *nb});
    }
    for (const auto& r : moving) {
        if (!in_range(layer, r)) continue;
        auto& n = layer.contours[r.first].nodes[r.second];
        const Point p = m.apply(n.pos());
        n.x = p.x;
        n.y = p.y;
    }
}

std::vector<std::size_t> transform_copies(model::Layer& layer, const std::set<std::size_t>& contours,
                                          const geom::Affine& m, unsigned copies) {
    std::vector<model::Contour> sources;
    for (std::size_t i : contours)
        if (i < layer.contours.size()) sources.push_back(layer.contours[i]);
    std::vector<std::size_t> added;
    if (sources.empty() || copies == 0) return added;
    for (unsigned k = 0; k < copies; ++k) {
        for (auto& s : sources) {
            for (auto& n : s.nodes) {
                const Point p = round_point(m.apply(n.pos()));
                n.x = p.x;
                n.y = p.y;
            }
            added.push_back(layer.contours.size());
            layer.contours.push_back(s);
        }
    }
    return added;
}

namespace {
// Selected nodes, and handles whose nearest on-curve node on either side is selected.
std::vector<NodeRef> affected_nodes(const model::Layer& layer, const NodeSelection& sel) {
    std::vector<NodeRef> out;
    for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
        const auto& c = layer.contours[ci];
        const std::size_t n = c.nodes.size();
        for (std::size_t i = 0; i < n; ++i) {
            bool hit = sel.empty() || sel.contains({ci, i});
            if (!hit && c.nodes[i].kind == NodeKind::Off) {
                for (std::size_t s = 1; s < n; ++s) {
                    const std::size_t j = (i + n - s) % n;
                    if (model::is_on_curve(c.nodes[j].kind)) {
                        hit = sel.contains({ci, j});
                        break;
                    }
                }
                if (!hit)
                    for (std::size_t s = 1; s < n; ++s) {
                        const std::size_t j = (i + s) % n;
                        if (model::is_on_curve(c.nodes[j].kind)) {
                            hit = sel.contains({ci, j});
                            break;
                        }
                    }
            }
            if (hit) out.push_back({ci, i});
        }
    }
    return out;
}

std::optional<geom::Rect> reference_box(const model::Layer& layer, const NodeSelection& sel) {
    const auto box = selection_bounds(layer, sel);
    if (!box || !(box->width() >= 1.0) || !(box->height() >= 1.0)) return std::nullopt;
    return box;
}
}  // namespace

bool warp(model::Layer& layer, const NodeSelection& sel, WarpStyle style, double amount) {
    const auto box = reference_box(layer, sel);
    if (!box) return false;
    const double W = box->width(), H = box->height(), cx = (box->x0 + box->x1) / 2;
    const double f = clamp(amount, -1.0, 1.0);
    for (const auto& r : affected_nodes(layer, sel)) {
        auto& n = layer.contours[r.first].nodes[r.second];
        const double u = clamp((n.x - box->x0) / W, 0.0, 1.0), v = clamp((n.y - box->y0) / H, 0.0, 1.0);
        const double s = 2 * u - 1, t = 2 * v - 1;
        switch (style) {
        case WarpStyle::Arc: n.y += (1 - s * s) * f * H / 2; break;
        case WarpStyle::Bulge: n.x = cx + (n.x - cx) * (1 + f * (1 - t * t)); break;
        case WarpStyle::Perspective: n.x = cx + (n.x - cx) * (1 + f * t); break;
        case WarpStyle::Wave: n.y += std::sin(2 * std::numbers::pi * u) * f * H / 4; break;
        case WarpStyle::Flag: n.y += s * f * H / 2; break;
        }
        n.x = round_unit(n.x);
        n.y = round_unit(n.y);
    }
    return true;
}

bool envelope(model::Layer& layer, const NodeSelection& sel, const std::array<double, 8>& o) {
    const auto box = reference_box(layer, sel);
    if (!box) return false;
    const double W = box->width(), H = box->height();
    const Point p00{box->x0 + o[0], box->y0 + o[1]}, p10{box->x1 + o[2], box->y0 + o[3]};
    const Point p11{box->x1 + o[4], box->y1 + o[5]}, p01{box->x0 + o[6], box->y1 + o[7]};
    for (const auto& r : affected_nodes(layer, sel)) {
        auto& n = layer.contours[r.first].nodes[r.second];
        const double u = (n.x - box->x0) / W, v = (n.y - box->y0) / H;
        const Point q = p00 * ((1 - u) * (1 - v)) + p10 * (u * (1 - v)) + p11 * (u * v) + p01 * ((1 - u) * v);
        n.x = round_unit(q.x);
        n.y = round_unit(q.y);
    }
    return true;
}

}  // namespace quillery::edit
