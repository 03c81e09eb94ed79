// The precise tracing engine: straight runs, optimal polygon, sub-pixel vertices, curves.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/precise/precise.h"

namespace quillery::precise {

namespace {

constexpr double CONE_EPS = 1e-12;
constexpr double TINY = 1e-9;
constexpr double PULL = 0.001;  // weight of the pull towards the original vertex
constexpr double HALF_PIXEL = 0.5;
constexpr int TERNARY_STEPS = 40;
constexpr double SINGULAR = 1e-12;
constexpr std::size_t RESTARTS = 4;
constexpr double MIN_ALPHA = 0.55;
constexpr double MAX_ALPHA = 1.0;
constexpr std::size_t UNREACHED = std::numeric_limits<std::size_t>::max();

// Halves away from zero; not-a-number becomes 0.
double snap(double v) {
    if (std::isnan(v)) return 0.0;
    return std::round(v);
}

// Right, up, left, or anything else.
int step_class(Point from, Point to) {
    const Point d = to - from;
    if (d.x == 1 && d.y == 0) return 0;
    if (d.x == 0 && d.y == 1) return 1;
    if (d.x == -1 && d.y == 0) return 2;
    return 3;
}

// A point whose coordinates are whole numbers of type T: doubles in general, integers where
// every product the runs take is exact in a double, so that both give the same runs.
template <class T>
struct RunPoint {
    T x, y;
    RunPoint operator-(RunPoint o) const { return {x - o.x, y - o.y}; }
};

template <class T>
T run_cross(RunPoint<T> a, RunPoint<T> b) {
    return a.x * b.y - a.y * b.x;
}

template <class T>
T magnitude(T v) {
    return v < 0 ? -v : v;
}

// Of the corners (x ± 1, y ± 1) of the square around an offset, the most clockwise and the most
// counter-clockwise seen from point i, as steps from the offset, by the signs of its x and y
// ((sign x + 1) · 3 + sign y + 1); where two corners line up with point i either serves, as only
// their direction counts.
struct CornerSteps {
    int x0, y0, x1, y1;
};
constexpr std::array<CornerSteps, 9> CORNER_STEPS = [] {
    std::array<CornerSteps, 9> t{};
    for (int sy = -1; sy <= 1; ++sy)
        for (int sx = -1; sx <= 1; ++sx)
            t[static_cast<std::size_t>((sy + 1) * 3 + sx + 1)] = {sx != 0 ? sx : -sy, sy != 0 ? -sy : -sx,
                                                                  sx != 0 ? -sx : -sy, sy != 0 ? sy : -sx};
    return t;
}();

// `stretch[j]`: how many points from j on (in the doubled list) are each one unit step from the
// one before in the same direction along an axis; 1 where the step into j is anything else.
template <class T>
std::vector<std::size_t> straight_runs_of(const std::vector<RunPoint<T>>& p, const std::vector<std::uint8_t>& into,
                                          const std::vector<std::uint32_t>& stretch) {
    const std::size_t n = p.size() / 2;
    std::vector<std::size_t> lon(n, 1);
    // Whole-number crosses pass the margin exactly when they pass zero.
    const auto outside = [](T cross0, T cross1) {
        if constexpr (std::is_integral_v<T>) return cross0 < 0 || cross1 > 0;
        else return cross0 < -CONE_EPS || cross1 > CONE_EPS;
    };
    const auto corner_index = [](RunPoint<T> c) {
        return static_cast<std::size_t>(((c.x > 0) - (c.x < 0) + 1) * 3 + (c.y > 0) - (c.y < 0) + 1);
    };
    for (std::size_t i = 0; i < n; ++i) {
        unsigned seen = 0;
        RunPoint<T> c0{}, c1{};
        std::size_t last = 0, k = 1;
        // `at` is i + k: the lists hold the loop twice over.
        std::size_t at = i + 1;
        const auto advance = [&] {
            ++k;
            ++at;
        };
        // The points next to point i do not narrow the cone, and it has none before.
        bool has_cone = false;
        for (; k <= n - 2; advance()) {
            seen |= into[at];
            if (seen == 15) break;
            const RunPoint<T> cur = p[at] - p[i];
            last = k;
            if (magnitude(cur.x) <= 1 && magnitude(cur.y) <= 1) continue;
            const CornerSteps& o = CORNER_STEPS[corner_index(cur)];
            c0 = {cur.x + o.x0, cur.y + o.y0};
            c1 = {cur.x + o.x1, cur.y + o.y1};
            // A square seen from outside spans less than a half turn: never empty.
            has_cone = run_cross(c0, c1) >= 0;
            advance();
            break;
        }
        if (has_cone) {
            // Points along one axis-parallel stretch need not be met one by one: with whole
            // numbers, the cone from point i narrowed by the stretch's last point is, as a set of
            // directions, the cone narrowed by every point of it, and the last point's direction
            // lies in the one when it lies in the other. So the stretch is taken whole when its
            // last point neither leaves nor empties the cone and adds no fourth step direction;
            // else its points are met one by one as below, with the cone seen as the same set.
            std::size_t single_until = 0;  // `at` up to which points are met one by one
            for (; k <= n - 2; advance()) {
                if constexpr (std::is_integral_v<T>) {
                    if (at > single_until && stretch[at] > 1) {
                        const std::size_t ke = std::min<std::size_t>(k + stretch[at] - 1, n - 2);
                        const std::size_t ae = at + (ke - k);
                        bool whole = ke > k && (seen | into[at]) != 15;
                        const RunPoint<T> cur = p[ae] - p[i];
                        whole = whole && !outside(run_cross(c0, cur), run_cross(c1, cur));
                        RunPoint<T> n0 = c0, n1 = c1;
                        if (whole && !(magnitude(cur.x) <= 1 && magnitude(cur.y) <= 1)) {
                            const CornerSteps& o = CORNER_STEPS[corner_index(cur)];
                            const RunPoint<T> a0{cur.x + o.x0, cur.y + o.y0};
                            const RunPoint<T> a1{cur.x + o.x1, cur.y + o.y1};
                            if (run_cross(n0, a0) > 0) n0 = a0;
                            if (run_cross(n1, a1) < 0) n1 = a1;
                            whole = run_cross(n0, n1) >= 0;
                        }
                        if (whole) {
                            seen |= into[at];
                            c0 = n0, c1 = n1;
                            last = ke;
                            at = ae;
                            k = ke;
                            continue;
                        }
                        single_until = ae;
                    }
                }
                seen |= into[at];
                if (seen == 15) break;
                const RunPoint<T> cur = p[at] - p[i];
                if (outside(run_cross(c0, cur), run_cross(c1, cur))) break;
                last = k;
                if (magnitude(cur.x) <= 1 && magnitude(cur.y) <= 1) continue;
                const CornerSteps& o = CORNER_STEPS[corner_index(cur)];
                const RunPoint<T> a0{cur.x + o.x0, cur.y + o.y0};
                const RunPoint<T> a1{cur.x + o.x1, cur.y + o.y1};
                if (run_cross(c0, a0) > 0) c0 = a0;
                if (run_cross(c1, a1) < 0) c1 = a1;
                if (run_cross(c0, c1) < 0) break;  // this offset still counts
            }
        }
        lon[i] = std::max<std::size_t>(last, 1);
    }
    return lon;
}

// Coordinates within ±2^24: differences and their products stay below 2^53, exact in a double.
constexpr double EXACT_LIMIT = 16777216.0;

std::vector<std::size_t> straight_runs(const std::vector<Point>& p) {
    const std::size_t n = p.size();
    // The class of the step into each point, as one of four bits.
    // Both lists below hold the loop twice over.
    std::vector<std::uint8_t> into(2 * n);
    for (std::size_t k = 0; k < n; ++k)
        into[k] = into[k + n] = static_cast<std::uint8_t>(1u << step_class(p[k == 0 ? n - 1 : k - 1], p[k]));
    const bool exact = std::all_of(p.begin(), p.end(), [](Point q) {
        return std::fabs(q.x) <= EXACT_LIMIT && std::fabs(q.y) <= EXACT_LIMIT;
    });
    if (exact) {
        std::vector<RunPoint<std::int64_t>> ip(2 * n);
        for (std::size_t k = 0; k < n; ++k)
            ip[k] = ip[k + n] = {static_cast<std::int64_t>(p[k].x), static_cast<std::int64_t>(p[k].y)};
        std::vector<std::uint32_t> stretch(2 * n, 1);
        const auto step_into = [&](std::size_t j) { return ip[j] - ip[j == 0 ? 2 * n - 1 : j - 1]; };
        for (std::size_t j = 2 * n - 1; j-- > 0;) {
            const RunPoint<std::int64_t> d = step_into(j), e = step_into(j + 1);
            if (magnitude(d.x) + magnitude(d.y) == 1 && d.x == e.x && d.y == e.y && stretch[j + 1] < UINT32_MAX)
                stretch[j] = stretch[j + 1] + 1;
        }
        return straight_runs_of(ip, into, stretch);
    }
    std::vector<RunPoint<double>> dp(2 * n);
    for (std::size_t k = 0; k < n; ++k) dp[k] = dp[k + n] = {p[k].x, p[k].y};
    return straight_runs_of(dp, into, {});
}

Point point_at(const PrefixSums& sums, std::size_t i) {
    const std::size_t size = sums.points.size();
    return sums.points[i < size ? i : i % size];
}

double segment_penalty(const PrefixSums& sums, std::size_t j, std::size_t m) {
    const Point D = point_at(sums, m) - point_at(sums, j);
    const double len = std::sqrt(D.x * D.x + D.y * D.y);  // geom::length, in place
    if (len < TINY) return 0.0;
    const Point u{-D.y / len, D.x / len};
    const Point N = point_at(sums, j);
    const RangeSums r = range_sums(sums, j, m);
    const double a = r.sxx - 2 * N.x * r.sx + r.count * N.x * N.x;
    const double b = r.sxy - N.y * r.sx - N.x * r.sy + r.count * N.x * N.y;
    const double c = r.syy - 2 * N.y * r.sy + r.count * N.y * N.y;
    const double v = u.x * u.x * a + 2 * u.x * u.y * b + u.y * u.y * c;
    // std::fmax(0.0, v) without the call where its answer is plain.
    return v > 0.0 ? v : v < 0.0 || std::isnan(v) ? 0.0 : std::fmax(0.0, v);
}

double turning_angle(const std::vector<Point>& p, const Polygon& poly, std::size_t k) {
    const std::size_t n = p.size();
    const std::size_t m = poly.vertices.size();
    const Point prev = p[poly.vertices[(k + m - 1) % m] % n];
    const Point cur = p[poly.vertices[k] % n];
    const Point next = p[poly.vertices[(k + 1) % m] % n];
    const Point a = cur - prev;
    const Point b = next - cur;
    return std::fabs(std::atan2(geom::cross(a, b), geom::dot(a, b)));
}

// The penalties of the segments from outline point i (modulo n) over `len` points, measured
// once for the several starts the polygon is sought from: they depend on nothing else.
class Penalties {
public:
    explicit Penalties(std::span<const std::size_t> lon) : first_(lon.size() + 1, 0) {
        for (std::size_t i = 0; i < lon.size(); ++i) first_[i + 1] = first_[i] + lon[i];
        values_.assign(first_.back(), std::numeric_limits<double>::quiet_NaN());
    }
    // The penalties of the segments from j < 2n within its straight run: entry d holds
    // segment_penalty(sums, j, j + d + 1), not a number until measured.
    double* row(const PrefixSums& sums, std::size_t j) { return values_.data() + first_[j >= sums.n ? j - sums.n : j]; }

private:
    std::vector<std::size_t> first_;
    std::vector<double> values_;
};

// The working lists of one polygon search, kept from one start to the next of a loop.
struct SearchLists {
    std::vector<std::size_t> reach, ends, pred;
    std::vector<std::uint8_t> kept;
    std::vector<double> pen;
};

std::optional<Polygon> best_polygon_from(std::span<const std::size_t> lon, const PrefixSums& sums, std::size_t s,
                                         Penalties* penalties, SearchLists& lists);

bool better(const Polygon& a, const Polygon& b) {
    return a.segments < b.segments || (a.segments == b.segments && a.penalty < b.penalty);
}

EdgeLine edge_line(const PrefixSums& sums, std::size_t from, std::size_t to) {
    const RangeSums r = range_sums(sums, from, to);
    const double k = r.count;
    const double mx = r.sx / k, my = r.sy / k;
    const double a = r.sxx / k - mx * mx;
    const double b = r.sxy / k - mx * my;
    const double c = r.syy / k - my * my;
    const double theta = std::atan2(2 * b, a - c) / 2;
    const Point normal{-std::sin(theta), std::cos(theta)};
    return {normal, geom::dot(normal, {mx, my})};
}

}  // namespace

PrefixSums prefix_sums(std::span<const Point> points) {
    PrefixSums s;
    s.n = points.size();
    const std::size_t total = 2 * s.n;
    s.points.reserve(total);
    s.points.insert(s.points.end(), points.begin(), points.end());
    s.points.insert(s.points.end(), points.begin(), points.end());
    for (auto* v : {&s.x, &s.y, &s.xx, &s.xy, &s.yy}) v->assign(total + 1, 0.0);
    for (std::size_t i = 0; i < total; ++i) {
        const Point p = s.points[i];
        s.x[i + 1] = s.x[i] + p.x;
        s.y[i + 1] = s.y[i] + p.y;
        s.xx[i + 1] = s.xx[i] + p.x * p.x;
        s.xy[i + 1] = s.xy[i] + p.x * p.y;
        s.yy[i + 1] = s.yy[i] + p.y * p.y;
    }
    return s;
}

RangeSums range_sums(const PrefixSums& s, std::size_t a, std::size_t b) {
    if (s.n == 0 || b < a) return {};
    const std::size_t lo = a < s.n ? a : a - s.n < s.n ? a - s.n : a % s.n;
    // A run longer than the doubled sequence cannot be summed; it is cut at its end.
    const std::size_t hi = std::min(lo + (b - a + 1), 2 * s.n);
    return {static_cast<double>(hi - lo), s.x[hi] - s.x[lo],   s.y[hi] - s.y[lo],
            s.xx[hi] - s.xx[lo],          s.xy[hi] - s.xy[lo], s.yy[hi] - s.yy[lo]};
}

std::optional<Polygon> best_polygon(std::span<const std::size_t> lon, const PrefixSums& sums, std::size_t s) {
    SearchLists lists;
    return best_polygon_from(lon, sums, s, nullptr, lists);
}

namespace {

std::optional<Polygon> best_polygon_from(std::span<const std::size_t> lon, const PrefixSums& sums, std::size_t s,
                                         Penalties* penalties, SearchLists& lists) {
    const std::size_t n = sums.n;
    if (n == 0 || lon.size() != n) return std::nullopt;
    // Offsets t = 0 … n from s. A segment from t may end anywhere up to reach[t]: its straight
    // run, within the loop, and never the whole loop from s.
    std::vector<std::size_t>& reach = lists.reach;
    reach.resize(n);
    for (std::size_t t = 0, i = s % n; t < n; ++t, i = i + 1 == n ? 0 : i + 1)
        reach[t] = std::min(t + std::min(lon[i], n), n);
    if (reach[0] == n) reach[0] = n - 1;
    // The offsets that k segments reach and k − 1 do not form the interval (ends[k − 1], ends[k]]:
    // every segment's ends form an interval too.
    std::vector<std::size_t>& ends = lists.ends;
    ends.assign(1, 0);
    for (std::size_t t = 0, far = 0; ends.back() < n;) {
        for (; t <= ends.back(); ++t) far = std::max(far, reach[t]);
        if (far <= ends.back()) return std::nullopt;
        ends.push_back(far);
    }
    const std::size_t layers = ends.size() - 1;
    // Only offsets on some polygon of the fewest segments can carry the best one: an offset of
    // layer k is kept when its run reaches a kept offset of layer k + 1. Every segment into a
    // kept offset comes from a kept offset, so the kept offsets' penalties and predecessors are
    // those of the search over all offsets.
    std::vector<std::uint8_t>& kept = lists.kept;
    kept.assign(n + 1, 0);
    kept[n] = 1;
    for (std::size_t k = layers, first_kept = n; k-- > 0;) {
        std::size_t first = UNREACHED;
        for (std::size_t t = k == 0 ? 0 : ends[k - 1] + 1; t <= ends[k]; ++t)
            if (reach[t] >= first_kept) {
                kept[t] = 1;
                first = std::min(first, t);
            }
        first_kept = first;
    }
    std::vector<double>& pen = lists.pen;
    pen.assign(n + 1, 0.0);
    std::vector<std::size_t>& pred = lists.pred;
    pred.assign(n + 1, UNREACHED);
    // Within a layer, each kept offset j offers a segment to the kept offsets of the next layer
    // that its run reaches, in increasing order of j: a point keeps the least penalty, and on a
    // tie the latest j (the vertex nearest to it).
    for (std::size_t k = 1; k <= layers; ++k) {
        const std::size_t lo = ends[k - 1] + 1, hi = ends[k];
        for (std::size_t j = k == 1 ? 0 : ends[k - 2] + 1; j < lo; ++j) {
            if (!kept[j]) continue;
            const std::size_t last = std::min(reach[j], hi);
            double* const row = penalties ? penalties->row(sums, s + j) : nullptr;
            const double from = pen[j];
            for (std::size_t m = lo; m <= last; ++m) {
                if (!kept[m]) continue;
                double segment;
                if (row) {
                    double& v = row[m - j - 1];
                    if (std::isnan(v)) v = segment_penalty(sums, s + j, s + m);
                    segment = v;
                } else {
                    segment = segment_penalty(sums, s + j, s + m);
                }
                const double p = from + segment;
                if (pred[m] == UNREACHED || p <= pen[m]) {
                    pen[m] = p;
                    pred[m] = s + j;
                }
            }
        }
    }
    Polygon poly;
    poly.segments = layers;
    poly.penalty = pen[n];
    for (std::size_t at = pred[n];; at = pred[at - s]) {
        if (at == UNREACHED) return std::nullopt;
        poly.vertices.push_back(at);
        if (at == s) break;
    }
    std::reverse(poly.vertices.begin(), poly.vertices.end());
    return poly;
}

}  // namespace

Point adjust_vertex(const EdgeLine& l1, const EdgeLine& l2, Point v) {
    auto F = [&](Point p) {
        const double e1 = geom::dot(l1.normal, p) - l1.c;
        const double e2 = geom::dot(l2.normal, p) - l2.c;
        return e1 * e1 + e2 * e2 + PULL * geom::length_sq(p - v);
    };
    const double a11 = l1.normal.x * l1.normal.x + l2.normal.x * l2.normal.x + PULL;
    const double a12 = l1.normal.x * l1.normal.y + l2.normal.x * l2.normal.y;
    const double a22 = l1.normal.y * l1.normal.y + l2.normal.y * l2.normal.y + PULL;
    const double b1 = l1.c * l1.normal.x + l2.c * l2.normal.x + PULL * v.x;
    const double b2 = l1.c * l1.normal.y + l2.c * l2.normal.y + PULL * v.y;
    const double det = a11 * a22 - a12 * a12;
    if (std::fabs(det) > SINGULAR) {
        const Point p{(a22 * b1 - a12 * b2) / det, (a11 * b2 - a12 * b1) / det};
        if (std::fabs(p.x - v.x) <= HALF_PIXEL && std::fabs(p.y - v.y) <= HALF_PIXEL) return p;
    }
    // The unconstrained best lies outside the pixel: the best on its border.
    // The best of each side by ternary search, the four sides side by side: the left and right
    // ones (x fixed) in the two lanes of one pair, the lower and upper ones (y fixed) in the
    // other, each lane doing F's arithmetic in F's order.
    using Lanes = double __attribute__((vector_size(16)));
    using LaneMask = long long __attribute__((vector_size(16)));
    const auto F2 = [&](Lanes x, Lanes y) {
        const Lanes e1 = (l1.normal.x * x + l1.normal.y * y) - l1.c;
        const Lanes e2 = (l2.normal.x * x + l2.normal.y * y) - l2.c;
        const Lanes dx = x - v.x, dy = y - v.y;
        return e1 * e1 + e2 * e2 + PULL * (dx * dx + dy * dy);
    };
    const Lanes fixed_x = {v.x - HALF_PIXEL, v.x + HALF_PIXEL}, fixed_y = {v.y - HALF_PIXEL, v.y + HALF_PIXEL};
    Lanes lo_v = {-HALF_PIXEL, -HALF_PIXEL}, hi_v = {HALF_PIXEL, HALF_PIXEL}, lo_h = lo_v, hi_h = hi_v;
    for (int i = 0; i < TERNARY_STEPS; ++i) {
        const Lanes third_v = (hi_v - lo_v) / 3, third_h = (hi_h - lo_h) / 3;
        const Lanes m1_v = lo_v + third_v, m2_v = hi_v - third_v, m1_h = lo_h + third_h, m2_h = hi_h - third_h;
        const LaneMask left_v = F2(fixed_x, v.y + m1_v) <= F2(fixed_x, v.y + m2_v);
        const LaneMask left_h = F2(v.x + m1_h, fixed_y) <= F2(v.x + m2_h, fixed_y);
        hi_v = left_v ? m2_v : hi_v;
        lo_v = left_v ? lo_v : m1_v;
        hi_h = left_h ? m2_h : hi_h;
        lo_h = left_h ? lo_h : m1_h;
    }
    const Lanes mid_v = v.y + (lo_v + hi_v) / 2, mid_h = v.x + (lo_h + hi_h) / 2;
    const Point candidates[5] = {v, {fixed_x[0], mid_v[0]}, {fixed_x[1], mid_v[1]}, {mid_h[0], fixed_y[0]},
                                 {mid_h[1], fixed_y[1]}};
    Point best = candidates[0];
    double best_f = F(best);
    for (int i = 1; i < 5; ++i) {
        const double f = F(candidates[i]);
        if (f < best_f) {
            best_f = f;
            best = candidates[i];
        }
    }
    return best;
}

double vertex_alpha(Point prev, Point vertex, Point next) {
    const Point P = geom::lerp(prev, vertex, 0.5);
    const Point Q = geom::lerp(vertex, next, 0.5);
    const double pq = geom::distance(P, Q);
    if (!(pq >= TINY)) return std::numeric_limits<double>::infinity();
    const Point u{-(Q.y - P.y) / pq, (Q.x - P.x) / pq};
    const double d = (std::fabs(u.x) + std::fabs(u.y)) / 2;
    const double h = std::fabs(geom::dot(vertex - P, u));
    return d >= h ? 0.0 : (1 - d / h) / 0.75;
}

std::optional<geom::BezPath> fit_loop(std::span<const Point> input, double alphamax) {
    if (input.size() < 4) return std::nullopt;
    std::vector<Point> p;
    p.reserve(input.size());
    for (const Point& q : input) p.push_back({snap(q.x), snap(q.y)});
    const std::size_t n = p.size();

    const std::vector<std::size_t> lon = straight_runs(p);
    const PrefixSums sums = prefix_sums(p);
    const std::size_t s0 = static_cast<std::size_t>(std::min_element(lon.begin(), lon.end()) - lon.begin());
    Penalties penalties(lon);
    SearchLists lists;
    std::optional<Polygon> best = best_polygon_from(lon, sums, s0, &penalties, lists);
    if (!best) return std::nullopt;

    std::vector<std::size_t> order(best->vertices.size());
    std::vector<double> angle(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
        angle[k] = turning_angle(p, *best, k);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return angle[a] > angle[b]; });
    const std::vector<std::size_t> starts = [&] {
        std::vector<std::size_t> v;
        for (std::size_t k = 0; k < order.size() && k < RESTARTS; ++k) v.push_back(best->vertices[order[k]] % n);
        return v;
    }();
    for (std::size_t s : starts)
        if (auto poly = best_polygon_from(lon, sums, s, &penalties, lists); poly && better(*poly, *best))
            best = std::move(poly);
    const std::vector<std::size_t>& vx = best->vertices;
    const std::size_t m = vx.size();
    if (m < 3) return std::nullopt;

    std::vector<EdgeLine> edges(m);
    for (std::size_t i = 0; i < m; ++i) edges[i] = edge_line(sums, vx[i], i + 1 < m ? vx[i + 1] : vx[0] + n);
    std::vector<Point> A(m);
    for (std::size_t i = 0; i < m; ++i) A[i] = adjust_vertex(edges[(i + m - 1) % m], edges[i], p[vx[i] % n]);

    geom::BezPath path;
    path.move_to(geom::lerp(A[m - 1], A[0], 0.5));
    for (std::size_t i = 0; i < m; ++i) {
        const Point P = geom::lerp(A[(i + m - 1) % m], A[i], 0.5);
        const Point Q = geom::lerp(A[i], A[(i + 1) % m], 0.5);
        double alpha = vertex_alpha(A[(i + m - 1) % m], A[i], A[(i + 1) % m]);
        if (alpha > alphamax) {
            path.line_to(A[i]);
            path.line_to(Q);
        } else {
            alpha = std::clamp(alpha, MIN_ALPHA, MAX_ALPHA);
            path.curve_to(P + alpha * (A[i] - P), Q + alpha * (A[i] - Q), Q);
        }
    }
    path.close_path();
    return path;
}

}  // namespace quillery::precise
