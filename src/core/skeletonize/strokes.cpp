// The skeleton graph walked into strokes: chains of paired edges with a half-width at every
// point, ends pushed out to the ink or pulled back, points smoothed, dots for lone pixels and
// for ink that thinning removed, and stubs dropped beside real strokes.
#include <algorithm>
#include <cmath>

#include "core/model/layer.h"
#include "core/skeletonize/internal.h"

namespace quillery::skeletonize {

namespace {

using Pixel = std::pair<std::int64_t, std::int64_t>;

double polyline_length(const std::vector<Point>& pts) {
    double L = 0.0;
    for (std::size_t i = 1; i < pts.size(); ++i) L += geom::distance(pts[i - 1], pts[i]);
    return L;
}

std::int64_t pixel_index(double v) { return std::max<std::int64_t>(detail::round_index(v), 0); }

PixelStroke walk_chain(const Graph& g, std::size_t edge, bool forward, std::vector<bool>& walked, bool closed) {
    const auto maxr = static_cast<std::size_t>(g.maxr);
    PixelStroke s;
    s.closed = closed;
    const bool start_end = g.nodes[forward ? g.edges[edge].a : g.edges[edge].b].is_end;
    walked[edge] = true;
    std::size_t stop_node = 0;
    std::vector<std::size_t> centroids;  // points standing for a junction's centroid
    for (;;) {
        const SkelEdge& e = g.edges[edge];
        auto add = [&](const Pixel& p) { s.points.push_back({static_cast<double>(p.first), static_cast<double>(p.second)}); };
        if (forward) {
            for (std::size_t i = s.points.empty() ? 0 : 1; i < e.path.size(); ++i) add(e.path[i]);
        } else {
            for (std::size_t i = e.path.size() - (s.points.empty() ? 0 : 1); i-- > 0;) add(e.path[i]);
        }
        const std::size_t far = forward ? e.b : e.a;
        stop_node = far;
        const auto& cont = g.next[2 * edge + (forward ? 1 : 0)];
        if (!cont || walked[cont->edge]) break;
        Point c{0, 0};
        for (const Pixel& p : g.nodes[far].pixels) c = c + Point{static_cast<double>(p.first), static_cast<double>(p.second)};
        c = c * (1.0 / static_cast<double>(g.nodes[far].pixels.size()));
        s.points.push_back(c);
        if (g.nodes[far].is_junction) centroids.push_back(s.points.size() - 1);
        walked[cont->edge] = true;
        edge = cont->edge;
        forward = cont->forward;
    }
    const bool stop_end = g.nodes[stop_node].is_end;

    const std::size_t n = s.points.size();
    s.radii.resize(n);
    std::vector<bool> in_junction(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t x = pixel_index(s.points[i].x), y = pixel_index(s.points[i].y);
        s.radii[i] = radius_at(g.solid, x, y, maxr);
        if (x < static_cast<std::int64_t>(g.skeleton.width) && y < static_cast<std::int64_t>(g.skeleton.height)) {
            const std::int64_t l = g.labels[static_cast<std::size_t>(x) + g.skeleton.width * static_cast<std::size_t>(y)];
            in_junction[i] = l >= 0 && g.nodes[static_cast<std::size_t>(l)].is_junction;
        }
    }
    // A junction's centroid lies in the crossing even when thinning removed its very pixel
    // (the middle of a plus): its radius measures the crossing too.
    for (std::size_t i : centroids) in_junction[i] = true;
    // Radii inside a junction measure the crossing, not the strokes: cap them to the radii
    // just outside it.
    for (std::size_t i = 0; i < n;) {
        if (!in_junction[i]) {
            ++i;
            continue;
        }
        const std::size_t rs = i;
        std::size_t re = i;
        while (re + 1 < n && in_junction[re + 1]) ++re;
        double rmax = 0.0;
        for (std::size_t k = rs; k <= re; ++k) rmax = detail::nmax(rmax, s.radii[k]);
        const auto K = static_cast<std::size_t>(std::ceil(1.5 * rmax) + 2);
        std::size_t l = rs, steps = 0;
        while (l > 0 && steps < K && s.radii[l] - 0.01 > s.radii[l - 1]) {
            --l;
            ++steps;
        }
        const bool before = rs != 0;
        std::size_t o = re;
        bool after = false;
        steps = 0;
        for (;;) {
            if (o == n - 1 || steps == K) {
                after = !(o == re && o == n - 1);
                break;
            }
            ++steps;
            if (!(s.radii[o] - 0.01 > s.radii[o + 1])) {
                after = true;
                break;
            }
            ++o;
        }
        if (before || after) {
            double cap = 0.0;
            if (before && after) cap = std::max(s.radii[l], s.radii[o]);
            else cap = before ? s.radii[l] : s.radii[o];
            const std::size_t from = before ? l : 0, to = after ? o : re;
            for (std::size_t k = from; k <= to; ++k) s.radii[k] = detail::nmin(s.radii[k], cap);
        }
        i = re + 1;
    }
    double sum = 0.0;
    for (double r : s.radii) sum += r;
    const double mean = sum / static_cast<double>(std::max<std::size_t>(n, 1));
    s.dot = !closed && start_end && stop_end && 2.0 * mean > polyline_length(s.points);
    return s;
}

// Pushes the first point out to where the ink ends along the stroke, or pulls it back.
void adjust_start(PixelStroke& s, const Graph& g) {
    const std::size_t n = std::min<std::size_t>(s.points.size(), 6);
    Point u = s.points[0] - s.points[n - 1];
    const double len = geom::length(u);
    if (!(len >= 1e-9)) return;
    u = u * (1.0 / len);
    const Point p0 = s.points[0];
    const double r0 = s.radii[0];
    const double limit = 4.0 * r0 + 8.0;
    double t = 0.0;
    while (t < limit) {
        const double t2 = t + 0.5;
        if (!g.solid.at(pixel_index(p0.x + u.x * t2), pixel_index(p0.y + u.y * t2))) break;
        t = t2;
    }
    const double d = t - r0;
    if (d > 0.75) {
        const Point q = p0 + u * d;
        const double r = radius_at(g.solid, pixel_index(q.x), pixel_index(q.y), static_cast<std::size_t>(g.maxr));
        s.points.insert(s.points.begin(), q);
        s.radii.insert(s.radii.begin(), detail::nmin(r, r0));
    } else if (d < -0.75 && s.points.size() >= 3) {
        double along = 0.0;
        std::size_t keep = 0;
        for (std::size_t i = 1; i < s.points.size(); ++i) {
            along += geom::distance(s.points[i - 1], s.points[i]);
            keep = i;
            if (along >= -d) break;
        }
        keep = std::min(keep, s.points.size() - 2);
        s.points.erase(s.points.begin(), s.points.begin() + static_cast<std::ptrdiff_t>(keep));
        s.radii.erase(s.radii.begin(), s.radii.begin() + static_cast<std::ptrdiff_t>(keep));
    }
}

// The chains of edges: first those with a free end, walked from it, then the closed ones.
std::vector<PixelStroke> walk_chains(const Graph& g) {
    std::vector<bool> walked(g.edges.size(), false);
    std::vector<PixelStroke> out;
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
        if (!g.edges[i].active || walked[i]) continue;
        const bool a_free = !g.next[2 * i], b_free = !g.next[2 * i + 1];
        if (!a_free && !b_free) continue;
        out.push_back(walk_chain(g, i, a_free, walked, false));
    }
    for (std::size_t i = 0; i < g.edges.size(); ++i)
        if (g.edges[i].active && !walked[i]) out.push_back(walk_chain(g, i, true, walked, true));
    return out;
}

// A moving average of 2h + 1 points along each stroke; an open stroke keeps its ends and
// averages over what it has near them.
void smooth_points(std::vector<PixelStroke>& out, std::int64_t h) {
    for (auto& s : out) {
        if (s.dot || s.points.size() < 3) continue;
        const std::vector<Point> src = s.points;
        const auto n = static_cast<std::int64_t>(src.size());
        if (!s.closed) {
            for (std::int64_t k = 1; k + 1 < n; ++k) {
                const std::int64_t a = std::max<std::int64_t>(0, k - h), b = std::min(n - 1, k + h);
                Point sum{0, 0};
                for (std::int64_t j = a; j <= b; ++j) sum = sum + src[static_cast<std::size_t>(j)];
                s.points[static_cast<std::size_t>(k)] = sum * (1.0 / static_cast<double>(b - a + 1));
            }
        } else {
            for (std::int64_t k = 0; k < n; ++k) {
                Point sum{0, 0};
                for (std::int64_t j = k - h; j <= k + h; ++j) sum = sum + src[static_cast<std::size_t>(((j % n) + n) % n)];
                s.points[static_cast<std::size_t>(k)] = sum * (1.0 / static_cast<double>(2 * h + 1));
            }
            s.points.back() = s.points.front();
        }
    }
}

// Ink that thinning removed altogether: one dot per 4-connected piece without skeleton, at its
// centre with the radius of a disc of its area (m: the margin taken off).
void lost_ink_dots(const Graph& g, double m, std::vector<PixelStroke>& out) {
    const Mask& solid = g.solid;
    const std::size_t W = solid.width, H = solid.height;
    std::vector<std::uint8_t> seen(solid.data.size(), 0);
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < solid.data.size(); ++start) {
        if (!solid.data[start] || seen[start]) continue;
        seen[start] = 1;
        stack.assign(1, start);
        double sx = 0, sy = 0, area = 0;
        bool has_skeleton = false;
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            const std::size_t x = i % W, y = i / W;
            sx += static_cast<double>(x);
            sy += static_cast<double>(y);
            area += 1;
            has_skeleton = has_skeleton || g.skeleton.data[i];
            auto visit = [&](std::size_t j) {
                if (solid.data[j] && !seen[j]) {
                    seen[j] = 1;
                    stack.push_back(j);
                }
            };
            if (x > 0) visit(i - 1);
            if (x + 1 < W) visit(i + 1);
            if (y > 0) visit(i - W);
            if (y + 1 < H) visit(i + W);
        }
        if (has_skeleton) continue;
        const Point c{sx / area - m, sy / area - m};
        const double r = std::max(std::sqrt(area / 3.141592653589793), 0.5);
        out.push_back({{c, c + Point{0.5, 0}}, {r, r}, false, true});
    }
}

// Drops the strokes of fewer than two points, and the stubs (shorter than one and a half of
// their mean radius, dots aside) when some stroke is not one.
void drop_stubs(std::vector<PixelStroke>& out) {
    std::erase_if(out, [](const PixelStroke& s) { return s.points.size() < 2; });
    if (out.size() < 2) return;
    std::vector<bool> stub(out.size(), false);
    bool any_real = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto& s = out[i];
        double sum = 0.0;
        for (double r : s.radii) sum += r;
        const double mean = sum / static_cast<double>(std::max<std::size_t>(s.radii.size(), 1));
        stub[i] = !s.dot && polyline_length(s.points) < 1.5 * mean;
        any_real = any_real || !stub[i];
    }
    if (!any_real) return;
    std::vector<PixelStroke> kept;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!stub[i]) kept.push_back(std::move(out[i]));
    out = std::move(kept);
}

}  // namespace

std::vector<PixelStroke> strokes(const scan::Blob& blob, const SkeletonParams& params) {
    const Graph g = build_graph(blob, params);
    const double m = static_cast<double>(g.margin);
    std::vector<PixelStroke> out = walk_chains(g);
    // Both ends of the open strokes adjusted, the far one with the stroke reversed.
    for (auto& s : out) {
        if (s.closed || s.dot || s.points.size() < 3) continue;
        adjust_start(s, g);
        std::reverse(s.points.begin(), s.points.end());
        std::reverse(s.radii.begin(), s.radii.end());
        adjust_start(s, g);
        std::reverse(s.points.begin(), s.points.end());
        std::reverse(s.radii.begin(), s.radii.end());
    }
    for (auto& s : out)
        for (auto& p : s.points) p = p - Point{m, m};
    if (params.smooth > 0) smooth_points(out, static_cast<std::int64_t>(params.smooth));

    const auto maxr = static_cast<std::size_t>(g.maxr);
    for (const Pixel& p : g.isolated) {
        const double r = radius_at(g.solid, p.first, p.second, maxr);
        const Point c{static_cast<double>(p.first) - m, static_cast<double>(p.second) - m};
        out.push_back({{c, c + Point{0.5, 0}}, {r, r}, false, true});
    }
    lost_ink_dots(g, m, out);
    drop_stubs(out);
    return out;
}

std::optional<std::vector<SkeletonStroke>> outline_strokes(const geom::Rect& box, const BezPath& path,
                                                           const SkeletonParams& params, double s) {
    if (!(s > 0) || !std::isfinite(s) || box.is_empty()) return std::nullopt;
    const double origin_x = box.x0 - 2.0 / s, top = box.y1 + 2.0 / s;
    const double wd = std::ceil((box.x1 - box.x0 + 4.0 / s) * s), hd = std::ceil((box.y1 - box.y0 + 4.0 / s) * s);
    // Checked in floating point first: a huge box must not overflow the product.
    if (!std::isfinite(wd) || !std::isfinite(hd) || std::max(wd, 1.0) * std::max(hd, 1.0) > double(MAX_RASTER_PIXELS))
        return std::nullopt;
    const auto W = static_cast<std::size_t>(std::max(wd, 1.0)), H = static_cast<std::size_t>(std::max(hd, 1.0));
    std::vector<double> ys(H);
    for (std::size_t i = 0; i < H; ++i) ys[i] = top - (static_cast<double>(i) + 0.5) / s;
    scan::Blob blob;
    blob.mask = scanline_mask(path, W, ys, origin_x, s);
    blob.x1 = W;
    blob.y1 = H;
    for (auto v : blob.mask) blob.count += v;
    if (blob.count == 0) return std::nullopt;
    std::vector<SkeletonStroke> out;
    for (const auto& ps : strokes(blob, params)) {
        SkeletonStroke k;
        k.points.reserve(ps.points.size());
        for (const auto& p : ps.points) k.points.push_back({origin_x + (p.x + 0.5) / s, top - (p.y + 0.5) / s});
        for (double r : ps.radii) k.widths.push_back(2.0 * r / s);
        k.pixel = 1.0 / s;
        k.closed = ps.closed;
        k.dot = ps.dot;
        out.push_back(std::move(k));
    }
    return out;
}

}  // namespace quillery::skeletonize
