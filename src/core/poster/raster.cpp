// The scan-line rasteriser: edges from the flattened path, crossings per sub-scanline sorted
// and walked with a winding sum. No active-edge table: the edge list is scanned for every
// sub-scanline, which is plenty for previews and glyph-sized images.
#include <algorithm>
#include <cmath>

#include "core/poster/poster.h"

namespace quillery::poster {

namespace {

// Turns a filled path into a row-major grid of coverage values from 0 to 1. edges_of scales the
// points to pixels and reduces every segment to straight edges, cutting curves up through
// flatten_cubic. rasterize then samples each pixel row at four heights, sorts the places where
// edges cross each height, and adds a quarter of the horizontal overlap to the pixels between
// crossings wherever the running winding is not zero.
struct Edge {
    double x0, y0, x1, y1;
};

struct Crossing {
    double x;
    int winding;
};

// In pixels, because edges_of scales the points before it flattens them.
constexpr double PIXEL_TOLERANCE = 0.02;
constexpr int MAX_DEPTH = 16;

struct P {
    double x, y;
};

double distance_to_chord(P p, P a, P b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    // When a curve ends where it starts, the chord has no direction, so the distance to the shared
    // end is used and the division by zero is avoided.
    if (len == 0) return std::hypot(p.x - a.x, p.y - a.y);
    return std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

// Cubic split in halves until its control points lie within the tolerance of the chord: the
// curve stays inside the hull of its control points, so every point of it does too.
void flatten_cubic(P a, P b, P c, P d, int depth, std::vector<Edge>& out) {
    // The depth limit bounds one curve to 2^16 edges even if the tolerance is never met.
    if (depth >= MAX_DEPTH || std::max(distance_to_chord(b, a, d), distance_to_chord(c, a, d)) <= PIXEL_TOLERANCE) {
        out.push_back({a.x, a.y, d.x, d.y});
        return;
    }
    auto mid = [](P u, P v) { return P{(u.x + v.x) / 2, (u.y + v.y) / 2}; };
    const P ab = mid(a, b), bc = mid(b, c), cd = mid(c, d);
    const P abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
    flatten_cubic(a, ab, abc, m, depth + 1, out);
    flatten_cubic(m, bcd, cd, d, depth + 1, out);
}

std::vector<Edge> edges_of(std::span<const sfnt::PathElement> path, double scale) {
    std::vector<Edge> out;
    P current{0, 0}, start{0, 0};
    auto sc = [&](const sfnt::Point& p) { return P{p.x * scale, p.y * scale}; };
    for (const auto& e : path) {
        switch (e.kind) {
        case sfnt::PathElement::move_to: current = start = sc(e.p[0]); break;
        case sfnt::PathElement::line_to: {
            const P p = sc(e.p[0]);
            out.push_back({current.x, current.y, p.x, p.y});
            current = p;
            break;
        }
        case sfnt::PathElement::quad_to: {
            const P q = sc(e.p[0]), p = sc(e.p[1]);
            // Raises the quadratic to a cubic of the same shape: with x going 0, 3, 6 the two
            // controls land at 2 and 4.
            const P c1{current.x + 2.0 / 3 * (q.x - current.x), current.y + 2.0 / 3 * (q.y - current.y)};
            const P c2{p.x + 2.0 / 3 * (q.x - p.x), p.y + 2.0 / 3 * (q.y - p.y)};
            flatten_cubic(current, c1, c2, p, 0, out);
            current = p;
            break;
        }
        case sfnt::PathElement::curve_to: {
            const P p = sc(e.p[2]);
            flatten_cubic(current, sc(e.p[0]), sc(e.p[1]), p, 0, out);
            current = p;
            break;
        }
        case sfnt::PathElement::close:
            out.push_back({current.x, current.y, start.x, start.y});
            current = start;
            break;
        }
    }
    return out;
}

}  // namespace

std::vector<float> rasterize(std::span<const sfnt::PathElement> path, unsigned width, unsigned height, double scale) {
    if (width == 0 || height == 0) return {};
    std::vector<float> out(std::size_t{width} * height, 0.0f);
    const std::vector<Edge> edges = edges_of(path, scale);
    if (edges.empty()) return out;
    double y_min = edges.front().y0, y_max = edges.front().y0;
    for (const auto& e : edges) {
        y_min = std::min({y_min, e.y0, e.y1});
        y_max = std::max({y_max, e.y0, e.y1});
    }
    // Written as a negation so that a not-a-number bound, which fails every comparison, also
    // returns the blank grid.
    if (!(y_min <= y_max)) return out;
    // Clamping to the grid here keeps the row index below in range; a path wholly above or below
    // the grid leaves first >= last and no rows to visit.
    const double first = std::max(std::floor(y_min), 0.0);
    const double last = std::min(std::ceil(y_max), static_cast<double>(height));
    std::vector<Crossing> crossings;
    for (double row = first; row < last; ++row) {
        const auto py = static_cast<std::size_t>(row);
        float* line = out.data() + py * width;
        for (int j = 0; j < 4; ++j) {
            const double ys = row + (j + 0.5) * 0.25;
            crossings.clear();
            for (const auto& e : edges) {
                // Half-open at the larger y, so a vertex shared by two edges that run on in the
                // same direction counts once. A horizontal edge never matches, which keeps the
                // divisor below from being zero.
                if ((e.y0 <= ys && ys < e.y1) || (e.y1 <= ys && ys < e.y0))
                    crossings.push_back({(e.x1 - e.x0) * ((ys - e.y0) / (e.y1 - e.y0)) + e.x0, e.y1 > e.y0 ? 1 : -1});
            }
            if (crossings.size() < 2) continue;
            std::stable_sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
            std::int32_t winding = 0;
            for (std::size_t m = 0; m + 1 < crossings.size(); ++m) {
                winding += crossings[m].winding;
                if (winding == 0) continue;
                const double xa = std::max(crossings[m].x, 0.0);
                const double xb = std::min(crossings[m + 1].x, static_cast<double>(width));
                if (xa >= xb) continue;
                const auto px_end = static_cast<std::size_t>(std::min(std::ceil(xb), static_cast<double>(width)));
                for (auto px = static_cast<std::size_t>(std::floor(xa)); px < px_end; ++px) {
                    // A span from 1.25 to 3.5 covers 0.75 of pixel 1, all of pixel 2 and 0.5 of
                    // pixel 3, adding 0.1875, 0.25 and 0.125.
                    const double cover = std::min(static_cast<double>(px + 1), xb) - std::max(static_cast<double>(px), xa);
                    if (cover > 0) line[px] += static_cast<float>(cover * 0.25);
                }
            }
        }
    }
    for (float& v : out) v = std::min(v, 1.0f);
    return out;
}

}  // namespace quillery::poster
