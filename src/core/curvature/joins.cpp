// Operations on the joins of a contour: curve to line without a curvature kink, Tunni
// balancing, and sliding a tangent node along the outline.
#include <cmath>

#include "core/curvature/curvature.h"
#include "core/model/layer.h"

namespace quillery::curvature {

namespace {

constexpr double MIN_JOIN_LENGTH = 1e-6;
constexpr double CORNER_SIN = 0.035;
constexpr double ON_LINE = 0.001;
constexpr double FLAT_CURVATURE = 4e-4;
constexpr double PARALLEL_JOIN = 1e-9;
constexpr double MIN_REACH = 0.001;
constexpr double MAX_GROWTH = 3.0;
constexpr double BALANCED = 0.005;
constexpr double SLIDE_LIMIT = 0.9;
constexpr double ARC_ACCURACY = 0.001;
constexpr int SLIDE_SAMPLES = 12;
constexpr double DUPLICATE = 1e-9;

void put_node(model::Node& n, Point p) {
    n.x = p.x;
    n.y = p.y;
}

model::Segment as_segment(const CubicBez& c) {
    model::Segment s;
    s.kind = model::Segment::Kind::Cubic;
    s.p0 = c.p0;
    s.p1 = c.p1;
    s.p2 = c.p2;
    s.p3 = c.p3;
    return s;
}

// Index `k` steps from `i` (k may be negative), or none past the ends of an open contour.
std::optional<std::size_t> step(const model::Contour& c, std::size_t i, long long k) {
    const long long n = static_cast<long long>(c.nodes.size());
    long long j = static_cast<long long>(i) + k;
    if (c.closed) {
        j = ((j % n) + n) % n;
    } else if (j < 0 || j >= n) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(j);
}

// One line–curve join at node `j`; returns +1 smoothed, −1 left, 0 not a join to touch.
int smooth_join(model::Contour& c, std::size_t ci, std::size_t j) {
    const std::size_t n = c.nodes.size();
    if (!c.closed && (j == 0 || j + 1 >= n)) return 0;
    const auto before = step(c, j, -1);
    const auto after = step(c, j, 1);
    if (!before || !after) return 0;
    const bool line_before = model::is_on_curve(c.nodes[*before].kind);
    const bool line_after = model::is_on_curve(c.nodes[*after].kind);
    if (line_before == line_after) return 0;
    const long long dir = line_before ? 1 : -1;
    const std::size_t a = line_before ? *before : *after;
    const std::size_t h1 = line_before ? *after : *before;
    const auto h2 = step(c, j, 2 * dir);
    const auto q = step(c, j, 3 * dir);
    if (!h2 || !q) return 0;
    if (c.nodes[*h2].kind != model::NodeKind::Off || !model::is_on_curve(c.nodes[*q].kind)) return 0;

    const Point J = c.nodes[j].pos();
    const Point A = c.nodes[a].pos();
    const Point H1 = c.nodes[h1].pos();
    const Point H2 = c.nodes[*h2].pos();
    const Point Q = c.nodes[*q].pos();
    const double line_len = geom::distance(J, A);
    if (!(line_len >= MIN_JOIN_LENGTH)) return 0;
    const Vec2 g = (J - A) * (1.0 / line_len);
    const double near_len = geom::distance(H1, J);
    if (near_len > MIN_JOIN_LENGTH) {
        const Vec2 h = (H1 - J) * (1.0 / near_len);
        if (geom::dot(g, h) < 0 || std::fabs(geom::cross(g, h)) > CORNER_SIN) return 0;
    }
    if (std::fabs(geom::cross(g, H2 - J)) < ON_LINE) return 0;
    const Point P1 = near_len > MIN_JOIN_LENGTH ? H1 : J + g;
    if (!(std::fabs(curvature(as_segment({J, P1, H2, Q}), 0.0)) >= FLAT_CURVATURE)) return 0;

    const Vec2 w = H2 - Q;
    const double gw = geom::cross(g, w);
    if (std::fabs(gw) < PARALLEL_JOIN || geom::length(w) < MIN_JOIN_LENGTH) return -1;
    const Vec2 d = Q - J;
    const double s = geom::cross(d, w) / gw;
    const double r = geom::cross(d, g) / gw;
    if (!(s > MIN_REACH) || !(r > 0) || r > MAX_GROWTH) return -1;

    put_node(c.nodes[*h2], J + s * g);
    const double near = near_len >= s ? 0.6 * s : near_len < 0.05 * s ? 0.4 * s : near_len;
    put_node(c.nodes[h1], J + near * g);
    harmonize_contour(c, ci, NodeSelection{{ci, *q}}, false, 0.0);
    return 1;
}

}  // namespace

CurveToLineCount curve_to_line(model::Layer& layer, const NodeSelection& sel) {
    CurveToLineCount count;
    for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
        model::Contour& c = layer.contours[ci];
        for (std::size_t j = 0; j < c.nodes.size(); ++j) {
            if (!model::is_on_curve(c.nodes[j].kind)) continue;
            if (!sel.empty() && !sel.contains({ci, j})) continue;
            const int r = smooth_join(c, ci, j);
            if (r > 0) ++count.smoothed;
            if (r < 0) ++count.left;
        }
    }
    return count;
}

std::size_t balance(model::Layer& layer, const NodeSelection& sel) {
    std::size_t count = 0;
    for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
        model::Contour& c = layer.contours[ci];
        const std::size_t n = c.nodes.size();
        for (std::size_t a = 0; a < n; ++a) {
            const auto r = tunni_ratios(c, a);  // also checks the shape of nodes a … a+3
            if (!r) continue;
            if (!sel.empty()) {
                bool any = false;
                for (std::size_t k = 0; k < 4; ++k) any = any || sel.contains({ci, (a + k) % n});
                if (!any) continue;
            }
            if (std::fabs(r->r1 - r->r2) < BALANCED) continue;
            const double mean = (r->r1 + r->r2) / 2.0;
            if (set_tunni(c, a, mean, mean)) ++count;
        }
    }
    return count;
}

bool slide_node(model::Contour& c, std::size_t a, double d0) {
    const std::size_t n = c.nodes.size();
    if (a >= n || !(d0 != 0) || std::isnan(d0) || !model::is_on_curve(c.nodes[a].kind)) return false;
    const auto nb = node_neighbours(c, a);
    if (!nb) return false;
    const auto s0 = step(c, a, -3);
    const auto s3 = step(c, a, 3);
    if (!s0 || !s3) return false;
    using model::NodeKind;
    if (c.nodes[nb->before2].kind != NodeKind::Off || c.nodes[nb->after2].kind != NodeKind::Off) return false;
    if (!model::is_on_curve(c.nodes[*s0].kind) || !model::is_on_curve(c.nodes[*s3].kind)) return false;
    if (*s0 == *s3 && n < 6) return false;

    const CubicBez c1{c.nodes[*s0].pos(), c.nodes[nb->before2].pos(), c.nodes[nb->before].pos(), c.nodes[a].pos()};
    const CubicBez c2{c.nodes[a].pos(), c.nodes[nb->after].pos(), c.nodes[nb->after2].pos(), c.nodes[*s3].pos()};
    const Vec2 u = tangent(as_segment(c1), 1.0);
    const Vec2 v = tangent(as_segment(c2), 0.0);
    if (geom::dot(u, v) < 0 || std::fabs(geom::cross(u, v)) > CORNER_SIN) return false;

    const double l1 = geom::arc_length(c1, ARC_ACCURACY);
    const double l2 = geom::arc_length(c2, ARC_ACCURACY);
    double d = d0;
    if (d < -SLIDE_LIMIT * l1) d = -SLIDE_LIMIT * l1;
    if (d > SLIDE_LIMIT * l2) d = SLIDE_LIMIT * l2;

    std::vector<Point> pts;
    auto add = [&pts](Point p) {
        if (pts.empty() || geom::distance(p, pts.back()) >= DUPLICATE) pts.push_back(p);
    };
    CubicBez first, second;
    Point node;
    if (d > 0) {
        const double t = geom::inv_arc_length(c2, d, ARC_ACCURACY);
        second = geom::subsegment(c2, t, 1.0);
        for (int i = 0; i <= SLIDE_SAMPLES; ++i) add(geom::eval(c1, static_cast<double>(i) / SLIDE_SAMPLES));
        for (int i = 0; i <= SLIDE_SAMPLES; ++i) add(geom::eval(c2, t * i / SLIDE_SAMPLES));
        first = fit_cubic_tangents(pts, tangent(as_segment(c1), 0.0), tangent(as_segment(c2), t));
        node = geom::eval(c2, t);
    } else {
        const double t = geom::inv_arc_length(c1, l1 + d, ARC_ACCURACY);
        first = geom::subsegment(c1, 0.0, t);
        for (int i = 0; i <= SLIDE_SAMPLES; ++i) add(geom::eval(c1, t + (1.0 - t) * i / SLIDE_SAMPLES));
        for (int i = 0; i <= SLIDE_SAMPLES; ++i) add(geom::eval(c2, static_cast<double>(i) / SLIDE_SAMPLES));
        second = fit_cubic_tangents(pts, tangent(as_segment(c1), t), tangent(as_segment(c2), 1.0));
        node = geom::eval(c1, t);
    }
    put_node(c.nodes[nb->before2], first.p1);
    put_node(c.nodes[nb->before], first.p2);
    put_node(c.nodes[a], node);
    put_node(c.nodes[nb->after], second.p1);
    put_node(c.nodes[nb->after2], second.p2);
    return true;
}

}  // namespace quillery::curvature
