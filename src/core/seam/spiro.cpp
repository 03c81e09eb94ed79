// The spiro solver: the handles of every smooth run of curves follow from its on-curve nodes
// through a cubic spline continuous in its second derivative, with centripetal spacing.
#include <cmath>
#include <vector>

#include "core/curvature/curvature.h"
#include "core/model/layer.h"
#include "core/seam/internal.h"

namespace quillery::seam::detail {

namespace {

struct Run {
    std::vector<std::size_t> segs;  // segment indices in order
    bool closed = false;
};

bool is_curve(const model::Segment& s) { return !s.offs.empty(); }

// Solves A D = R (two right-hand columns) by Gaussian elimination with partial pivoting.
bool solve(std::vector<std::vector<double>> A, std::vector<Vec2> rhs, std::vector<Vec2>& out) {
    const std::size_t m = A.size();
    for (std::size_t col = 0; col < m; ++col) {
        std::size_t pivot = col;
        for (std::size_t row = col + 1; row < m; ++row)
            if (std::fabs(A[row][col]) > std::fabs(A[pivot][col])) pivot = row;
        if (!(std::fabs(A[pivot][col]) >= 1e-14)) return false;
        std::swap(A[pivot], A[col]);
        std::swap(rhs[pivot], rhs[col]);
        for (std::size_t row = col + 1; row < m; ++row) {
            const double f = A[row][col] / A[col][col];
            if (f == 0) continue;
            for (std::size_t k = col; k < m; ++k) A[row][k] -= f * A[col][k];
            rhs[row] = rhs[row] - rhs[col] * f;
        }
    }
    out.assign(m, {});
    for (std::size_t i = m; i-- > 0;) {
        Vec2 s = rhs[i];
        for (std::size_t k = i + 1; k < m; ++k) s = s - out[k] * A[i][k];
        out[i] = s * (1.0 / A[i][i]);
    }
    return true;
}

void set_node_at(model::Node& n, Point p) {
    n.x = p.x;
    n.y = p.y;
}

// The inputs of a solve: the on-curve nodes, their smoothness and the segments' shapes.
std::uint64_t spiro_fingerprint(const model::Contour& contour, const std::vector<model::Segment>& segs) {
    // Handles are not part of the inputs: dragging one alone keeps it where it was dropped.
    Fingerprint fp;
    for (const auto& n : contour.nodes) {
        if (!model::is_on_curve(n.kind)) continue;
        fp.add_quantised(n.x, 1e6);
        fp.add_quantised(n.y, 1e6);
        fp.add(n.smooth ? 1 : 0);
    }
    for (const auto& s : segs) {
        fp.add(s.start);
        fp.add(s.end);
        fp.add(s.offs.size());
    }
    fp.add(contour.closed ? 1 : 0);
    return fp.value();
}

// The runs of curves to solve together: from a corner, an open end or a line on, through
// smooth nodes; a closed contour of curves alone is one closed run.
std::vector<Run> curve_runs(const model::Contour& contour, const std::vector<model::Segment>& segs) {
    const std::size_t ns = segs.size();
    const bool closed = contour.closed;
    auto smooth_start = [&](std::size_t i) { return contour.nodes[segs[i].start].smooth; };
    auto has_prev = [&](std::size_t i) { return i > 0 || closed; };
    auto prev_of = [&](std::size_t i) { return i > 0 ? i - 1 : ns - 1; };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < ns; ++i) {
        if (!is_curve(segs[i])) continue;
        const bool starts = !smooth_start(i) || (!closed && i == 0) || (has_prev(i) && !is_curve(segs[prev_of(i)]));
        if (!starts) continue;
        Run run;
        run.segs.push_back(i);
        for (std::size_t j = i + 1;; ++j) {
            if (j == ns) {
                if (!closed) break;
                j = 0;
            }
            if (j == i || !is_curve(segs[j]) || !smooth_start(j)) break;
            run.segs.push_back(j);
        }
        runs.push_back(std::move(run));
    }
    if (runs.empty()) {
        bool all_curves = closed;
        for (const auto& s : segs) all_curves = all_curves && is_curve(s);
        if (all_curves) {
            Run whole;
            whole.closed = true;
            for (std::size_t i = 0; i < ns; ++i) whole.segs.push_back(i);
            runs.push_back(std::move(whole));
        }
    }
    return runs;
}

}  // namespace

std::optional<std::uint64_t> solve_spiro(model::Contour& contour, std::optional<Cache> cache) {
    const std::vector<model::Segment> segs = contour.segments();
    if (segs.empty()) return std::nullopt;
    for (const auto& s : segs)
        if (s.kind == model::Segment::Kind::Quad) return std::nullopt;

    const std::uint64_t print = spiro_fingerprint(contour, segs);
    if (cache && cache->first == print) return print;

    const std::size_t ns = segs.size();
    const bool closed = contour.closed;
    auto has_prev = [&](std::size_t i) { return i > 0 || closed; };
    auto prev_of = [&](std::size_t i) { return i > 0 ? i - 1 : ns - 1; };
    const std::vector<Run> runs = curve_runs(contour, segs);

    for (const Run& run : runs) {
        const std::size_t k = run.segs.size();
        const std::size_t m = run.closed ? k : k + 1;
        std::vector<Point> P(m);
        for (std::size_t i = 0; i < k; ++i) P[i] = contour.nodes[segs[run.segs[i]].start].pos();
        if (!run.closed) P[k] = contour.nodes[segs[run.segs.back()].end].pos();

        // End directions from straight neighbours; next to a curve or at an open end, free.
        std::optional<Vec2> ts, te;
        if (!run.closed) {
            const std::size_t first = run.segs.front(), last = run.segs.back();
            if (has_prev(first) && !is_curve(segs[prev_of(first)])) ts = curvature::tangent(segs[prev_of(first)], 1.0);
            const bool has_next = last + 1 < ns || closed;
            const std::size_t next = last + 1 < ns ? last + 1 : 0;
            if (has_next && !is_curve(segs[next])) te = curvature::tangent(segs[next], 0.0);
        }

        const std::size_t intervals = run.closed ? m : m - 1;
        std::vector<double> h(intervals);
        for (std::size_t i = 0; i < intervals; ++i)
            h[i] = std::fmax(1e-6, std::sqrt(geom::distance(P[(i + 1) % m], P[i])));

        std::vector<std::vector<double>> A(m, std::vector<double>(m, 0.0));
        std::vector<Vec2> rhs(m);
        for (std::size_t i = 0; i < m; ++i) {
            const bool inner = run.closed || (i > 0 && i + 1 < m);
            if (inner) {
                const std::size_t ip = (i + m - 1) % m, in = (i + 1) % m;
                const double hp = h[run.closed ? ip : i - 1], hi = h[i % intervals];
                A[i][ip] += hi;
                A[i][i] += 2 * (hp + hi);
                A[i][in] += hp;
                rhs[i] = ((P[in] - P[i]) * (hp / hi) + (P[i] - P[ip]) * (hi / hp)) * 3.0;
            } else if (i == 0) {
                if (ts) {
                    A[0][0] = 1;
                    rhs[0] = *ts * (geom::distance(P[1], P[0]) / h[0]);
                } else {
                    A[0][0] = 2;
                    A[0][1] = 1;
                    rhs[0] = (P[1] - P[0]) * (3.0 / h[0]);
                }
            } else {
                if (te) {
                    A[i][i] = 1;
                    rhs[i] = *te * (geom::distance(P[i], P[i - 1]) / h[i - 1]);
                } else {
                    A[i][i - 1] = 1;
                    A[i][i] = 2;
                    rhs[i] = (P[i] - P[i - 1]) * (3.0 / h[i - 1]);
                }
            }
        }
        std::vector<Vec2> D;
        if (!solve(std::move(A), std::move(rhs), D)) continue;  // singular: this run keeps its handles

        for (std::size_t i = 0; i < k; ++i) {
            const model::Segment& s = segs[run.segs[i]];
            set_node_at(contour.nodes[s.offs.front()], P[i] + D[i] * (h[i] / 3));
            set_node_at(contour.nodes[s.offs.back()], P[(i + 1) % m] - D[(i + 1) % m] * (h[i] / 3));
        }
    }
    return print;
}

}  // namespace quillery::seam::detail
