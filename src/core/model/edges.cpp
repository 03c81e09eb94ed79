// Outlines as lists of straight edges for scan-line filling under the non-zero rule.
#include "core/model/font.h"

namespace quillery::model {

std::vector<Edge> edge_list(const BezPath& path, double tolerance) {
    std::vector<Edge> edges;
    Point cur, start;
    for (const auto& el : geom::flatten(path, tolerance).elements) {
        switch (el.kind) {
        case PathEl::Kind::MoveTo:
            // An open subpath is filled as if a straight line joined its ends.
            if (cur != start) edges.push_back({cur, start});
            start = cur = el.p[0];
            break;
        case PathEl::Kind::LineTo:
            edges.push_back({cur, el.p[0]});
            cur = el.p[0];
            break;
        case PathEl::Kind::ClosePath:
            if (cur != start) edges.push_back({cur, start});
            cur = start;
            break;
        case PathEl::Kind::QuadTo:
        case PathEl::Kind::CubicTo: break;
        }
    }
    if (cur != start) edges.push_back({cur, start});
    return edges;
}

std::vector<Edge> scaled_edge_list(const BezPath& path, double tolerance, double scale) {
    std::vector<Edge> edges;
    Point cur, start;
    for (const auto& el : geom::flatten(path, tolerance).elements) {
        switch (el.kind) {
        case PathEl::Kind::MoveTo: start = cur = el.p[0] * scale; break;
        case PathEl::Kind::LineTo: {
            const Point p = el.p[0] * scale;
            edges.push_back({cur, p});
            cur = p;
            break;
        }
        case PathEl::Kind::ClosePath:
            edges.push_back({cur, start});
            cur = start;
            break;
        case PathEl::Kind::QuadTo:
        case PathEl::Kind::CubicTo: break;
        }
    }
    return edges;
}

}  // namespace quillery::model
