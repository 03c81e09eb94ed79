// Reading a node list as segments and paths, and the direction and smoothness of a
// contour.
#include <algorithm>
#include <cmath>

#include "core/model/font.h"
#include "core/model/layer.h"

namespace quillery::model {

namespace {

// The node a contour's path starts at: the first on-curve node of a closed contour,
// node 0 of an open one (which must be on-curve).
std::optional<std::size_t> start_node(const Contour& c) {
    if (c.nodes.empty()) return std::nullopt;
    if (c.closed) {
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            if (is_on_curve(c.nodes[i].kind)) return i;
        }
        return std::nullopt;
    }
    if (!is_on_curve(c.nodes[0].kind)) return std::nullopt;
    return 0;
}

// Calls `visit(from, to, handles)` for each segment from the start node `start`: its two
// on-curve nodes and how many off-curve nodes lie between them (those following `from`, the
// list wrapping round). A closed contour's last segment ends at `start`.
template <class Visit>
void each_segment(const Contour& c, std::size_t start, Visit&& visit) {
    const std::size_t n = c.nodes.size();
    const std::size_t steps = c.closed ? n : n - 1;
    std::size_t prev = start, handles = 0;
    for (std::size_t step = 1; step <= steps; ++step) {
        const std::size_t i = (start + step) % n;
        if (!is_on_curve(c.nodes[i].kind)) {
            ++handles;
            continue;
        }
        if (!(i == prev && handles == 0)) visit(prev, i, handles);
        handles = 0;
        prev = i;
    }
}

}  // namespace

std::vector<Segment> Contour::segments() const {
    std::vector<Segment> out;
    const auto s = start_node(*this);
    if (!s) return out;
    const std::size_t n = nodes.size();
    each_segment(*this, *s, [&](std::size_t from, std::size_t to, std::size_t handles) {
        Segment seg;
        seg.start = from;
        seg.end = to;
        seg.p0 = nodes[from].pos();
        for (std::size_t k = 1; k <= handles; ++k) seg.offs.push_back((from + k) % n);
        if (handles == 0) {
            seg.kind = Segment::Kind::Line;
            seg.p1 = nodes[to].pos();
        } else if (handles == 1) {
            seg.kind = Segment::Kind::Quad;
            seg.p1 = nodes[seg.offs[0]].pos();
            seg.p2 = nodes[to].pos();
        } else {
            seg.kind = Segment::Kind::Cubic;
            seg.p1 = nodes[seg.offs.front()].pos();
            seg.p2 = nodes[seg.offs.back()].pos();
            seg.p3 = nodes[to].pos();
        }
        out.push_back(std::move(seg));
    });
    return out;
}

// The segments as `segments` reads them, written straight into the path: the first and last
// handle of a run are all a curve takes.
void Contour::append_to(BezPath& path) const {
    const auto s = start_node(*this);
    if (!s) return;
    path.move_to(nodes[*s].pos());
    const std::size_t n = nodes.size();
    each_segment(*this, *s, [&](std::size_t from, std::size_t to, std::size_t handles) {
        if (handles == 0) path.line_to(nodes[to].pos());
        else if (handles == 1) path.quad_to(nodes[(from + 1) % n].pos(), nodes[to].pos());
        else path.curve_to(nodes[(from + 1) % n].pos(), nodes[(from + handles) % n].pos(), nodes[to].pos());
    });
    if (closed) path.close_path();
}

BezPath Contour::path() const {
    BezPath p;
    append_to(p);
    return p;
}

double Contour::area() const { return geom::signed_area(path()); }

void Contour::reverse() {
    // Each on-curve node takes the kind of the next one, so that it keeps describing
    // the segment that arrives at it once the direction is turned.
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t last_on = none;
    NodeKind first_kind = NodeKind::Move;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!is_on_curve(nodes[i].kind)) continue;
        if (last_on == none) first_kind = nodes[i].kind;
        else nodes[last_on].kind = nodes[i].kind;
        last_on = i;
    }
    if (last_on == none) {
        std::reverse(nodes.begin(), nodes.end());
        return;
    }
    nodes[last_on].kind = closed ? first_kind : NodeKind::Move;
    if (!closed) {
        std::reverse(nodes.begin(), nodes.end());
        return;
    }
    // Turned and started again at an on-curve node: the last one comes first, then the nodes
    // before it backwards, then those after it backwards (both halves turned in place).
    const auto split = nodes.begin() + static_cast<std::ptrdiff_t>(last_on) + 1;
    std::reverse(nodes.begin(), split);
    std::reverse(split, nodes.end());
}

void Contour::detect_smooth() {
    const std::size_t n = nodes.size();
    if (n < 2) return;
    for (std::size_t i = 0; i < n; ++i) {
        Node& node = nodes[i];
        if (!is_on_curve(node.kind)) continue;
        std::size_t prev, next;
        if (closed) {
            prev = (i + n - 1) % n;
            next = (i + 1) % n;
        } else {
            if (i == 0 || i + 1 >= n) continue;
            prev = i - 1;
            next = i + 1;
        }
        if (is_on_curve(nodes[prev].kind) && is_on_curve(nodes[next].kind)) continue;
        const Point u = nodes[prev].pos() - node.pos();
        const Point v = nodes[next].pos() - node.pos();
        const double lu = std::hypot(u.x, u.y);
        const double lv = std::hypot(v.x, v.y);
        if (lu < 1e-6 || lv < 1e-6) continue;
        const double cosine = geom::dot(u, v) / (lu * lv);
        const double sine = std::fabs(geom::cross(u, v)) / (lu * lv);
        node.smooth = cosine < -0.5 && sine < 0.02;
    }
}

std::vector<Contour> Contour::from_path_elements(std::span<const PathEl> elements) {
    std::vector<Contour> out;
    std::optional<Contour> current;
    Point last;

    auto finish = [&]() {
        if (!current) return;
        Contour c = std::move(*current);
        current.reset();
        if (c.nodes.empty()) return;
        if (c.closed) {
            const std::size_t n = c.nodes.size();
            if (n >= 2 && std::fabs(c.nodes.front().x - c.nodes.back().x) < 1e-6 &&
                std::fabs(c.nodes.front().y - c.nodes.back().y) < 1e-6) {
                c.nodes.front().kind = c.nodes.back().kind;
                c.nodes.pop_back();
            } else if (n >= 2) {
                c.nodes.front().kind = NodeKind::Line;
            }
        }
        out.push_back(std::move(c));
    };
    auto add = [&](Point p, NodeKind kind) { current->nodes.push_back(Node{p.x, p.y, kind}); };

    for (const auto& el : elements) {
        switch (el.kind) {
        case PathEl::Kind::MoveTo:
            finish();
            current.emplace();
            add(el.p[0], NodeKind::Move);
            last = el.p[0];
            break;
        case PathEl::Kind::LineTo:
            if (current) add(el.p[0], NodeKind::Line);
            last = el.p[0];
            break;
        case PathEl::Kind::QuadTo: {
            const Point c = el.p[0], p = el.p[1];
            if (current) {
                add(last + (c - last) * (2.0 / 3.0), NodeKind::Off);
                add(p + (c - p) * (2.0 / 3.0), NodeKind::Off);
                add(p, NodeKind::Curve);
            }
            last = p;
            break;
        }
        case PathEl::Kind::CubicTo:
            if (current) {
                add(el.p[0], NodeKind::Off);
                add(el.p[1], NodeKind::Off);
                add(el.p[2], NodeKind::Curve);
            }
            last = el.p[2];
            break;
        case PathEl::Kind::ClosePath:
            if (current) {
                current->closed = true;
                finish();
            }
            break;
        }
    }
    finish();
    for (auto& c : out) c.detect_smooth();
    return out;
}

}  // namespace quillery::model
