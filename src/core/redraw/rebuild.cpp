// Rebuilding a closed outline from its ink: flattened, cleaned of back-tracking points and hairline
// spikes, resampled, smoothed, cut at corners, extremes and straight stretches, and fitted again
// with as few lines and cubics as the tolerance allows.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/curvature/curvature.h"
#include "core/ink/ink.h"
#include "core/model/font.h"
#include "core/model/layer.h"
#include "core/redraw/redraw.h"

namespace quillery::redraw {

namespace {

constexpr double DUPLICATE = 1e-9;
constexpr double BACKTRACK_COS = -0.985;
constexpr std::size_t MIN_SAMPLES = 12;
constexpr long SPIKE_OFFSET = 3;
constexpr double SPIKE_COS = -0.95;
constexpr double SPIKE_WIDTH = 2.5;
constexpr long SPIKE_MIN = 4;
constexpr long CORNER_NEAR = 2;
constexpr long CORNER_FAR = 5;
constexpr double CORNER_ANGLE = 32.0;
constexpr double CORNER_RATIO = 0.6;
constexpr long CORNER_SPACING = 5;
constexpr double SPAN_MIN_CHORD = 15.0;
constexpr double SPAN_MAX_DEVIATION = 1.68;
constexpr std::size_t WINDOW_FIRST = 4;
constexpr std::size_t WINDOW_STEP = 2;
constexpr double WINDOW_MAX_DEVIATION = 1.2;
constexpr double WINDOW_MAX_MEAN = 0.3;
constexpr double STRAIGHT_MIN_CHORD = 60.0;
constexpr std::size_t EXTREME_MIN_RUN = 8;
constexpr std::size_t EXTREME_MARGIN_START = 4;
constexpr std::size_t EXTREME_MARGIN_END = 3;
constexpr std::size_t EXTREME_HALF_WINDOW = 12;
constexpr double EXTREME_DEPTH = 1.2;
constexpr std::size_t EXTREME_GROUP_GAP = 7;
constexpr std::size_t EXTREME_SPLIT_SPACING = 7;
constexpr std::size_t TANGENT_REACH = 5;
constexpr long AXIS_TANGENT_REACH = 2;
constexpr double HANDLE_LIMIT = 1.6;
constexpr std::size_t MIN_SPLIT_POINTS = 6;
constexpr double STRAIGHT_CUBIC = 0.5;
constexpr double COLLINEAR_COS = 0.9986295347545738;  // cos 3°
constexpr double FOLD_COS = -0.985;
constexpr double NEAREST_ACCURACY = 0.001;
// A glyph outline resamples to a few hundred points; an ink that would need more than this is no
// drawing on the em (a stray coordinate far out) and is not rebuilt.
constexpr double MAX_SAMPLES = 1e6;

Vec2 unit_or_x(Vec2 v) {
    const double l = geom::length(v);
    if (!(l > DUPLICATE)) return {1.0, 0.0};
    return v * (1.0 / l);
}

// Both vectors longer than the duplicate distance and the cosine of their angle.
std::optional<double> cosine(Vec2 a, Vec2 b) {
    const double la = geom::length(a);
    const double lb = geom::length(b);
    if (!(la > DUPLICATE) || !(lb > DUPLICATE)) return std::nullopt;
    return geom::dot(a, b) / (la * lb);
}

bool turns_back(Vec2 a, Vec2 b) {
    const auto c = cosine(a, b);
    return c && *c < BACKTRACK_COS;
}

std::size_t wrap(long i, std::size_t n) {
    const long m = long(n);
    return std::size_t(((i % m) + m) % m);
}

std::vector<Point> cleaned(const std::vector<Point>& poly) {
    std::vector<Point> out;
    for (const Point p : poly) {
        while (out.size() >= 2) {
            const Point a = out[out.size() - 2];
            const Point b = out.back();
            if (geom::distance(a, b) > DUPLICATE && geom::distance(p, b) > DUPLICATE && turns_back(b - a, p - b))
                out.pop_back();
            else
                break;
        }
        if (out.empty() || geom::distance(p, out.back()) > DUPLICATE) out.push_back(p);
    }
    while (out.size() >= 4) {
        const std::size_t n = out.size();
        if (turns_back(out[n - 1] - out[n - 2], out[0] - out[n - 1])) {
            out.pop_back();
        } else if (turns_back(out[0] - out[n - 1], out[1] - out[0])) {
            out.erase(out.begin());
        } else {
            break;
        }
    }
    return out;
}

// Cuts the longest hairline spike, one per pass. False when too few samples remain.
bool remove_spikes(std::vector<Point>& p) {
    for (;;) {
        const std::size_t n = p.size();
        if (n < MIN_SAMPLES) return false;
        const long half = long(n / 2);
        long best_k = 0;
        long best_i = -1;
        for (long i = 0; i < long(n); ++i) {
            const Vec2 e = p[i] - p[wrap(i - SPIKE_OFFSET, n)];
            const Vec2 f = p[wrap(i + SPIKE_OFFSET, n)] - p[i];
            const auto c = cosine(e, f);
            if (!c || *c > SPIKE_COS) continue;
            long k = 0;
            while (k + 2 < half) {
                const double d = geom::distance(p[wrap(i - 1 - k, n)], p[wrap(i + 1 + k, n)]);
                ++k;
                if (!(d < SPIKE_WIDTH)) break;
            }
            if (k == half - 2) k = half - 1;
            if (k >= SPIKE_MIN && k > best_k) {
                best_k = k;
                best_i = i;
            }
        }
        if (best_i < 0) return true;
        std::vector<bool> drop(n, false);
        for (long j = best_i - best_k + 1; j <= best_i + best_k - 1; ++j) drop[wrap(j, n)] = true;
        std::vector<Point> kept;
        kept.reserve(n);
        for (std::size_t j = 0; j < n; ++j)
            if (!drop[j]) kept.push_back(p[j]);
        p = std::move(kept);
    }
}

std::vector<Point> circular_mean(const std::vector<Point>& p, long half) {
    const std::size_t n = p.size();
    std::vector<Point> out(n);
    const double count = double(2 * half + 1);
    for (std::size_t i = 0; i < n; ++i) {
        Point sum{};
        for (long d = -half; d <= half; ++d) sum = sum + p[wrap(long(i) + d, n)];
        out[i] = sum * (1.0 / count);
    }
    return out;
}

double turn_degrees(const std::vector<Point>& p, std::size_t i, long reach) {
    const std::size_t n = p.size();
    const Vec2 a = p[i] - p[wrap(long(i) - reach, n)];
    const Vec2 b = p[wrap(long(i) + reach, n)] - p[i];
    const auto c = cosine(a, b);
    if (!c) return 0.0;
    return std::acos(std::clamp(*c, -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

std::vector<std::size_t> find_corners(const std::vector<Point>& p) {
    const std::size_t n = p.size();
    struct Candidate {
        double angle;
        std::size_t index;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < n; ++i) {
        const double a2 = turn_degrees(p, i, CORNER_NEAR);
        const double a5 = turn_degrees(p, i, CORNER_FAR);
        if (a2 > CORNER_ANGLE && a2 > CORNER_RATIO * a5) candidates.push_back({a2, i});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.angle > b.angle; });
    std::vector<std::size_t> accepted;
    for (const auto& c : candidates) {
        const bool apart = std::all_of(accepted.begin(), accepted.end(), [&](std::size_t j) {
            const std::size_t d = c.index > j ? c.index - j : j - c.index;
            return long(std::min(d, n - d)) > CORNER_SPACING;
        });
        if (apart) accepted.push_back(c.index);
    }
    std::sort(accepted.begin(), accepted.end());
    return accepted;
}

// Signed distance of `q` from the line through a and b (b − a not degenerate).
double signed_distance(Point a, Point b, Point q) {
    const Vec2 d = b - a;
    return geom::cross(d, q - a) / geom::length(d);
}

double line_distance(Point a, Point b, Point q) {
    if (!(geom::distance(a, b) > DUPLICATE)) return geom::distance(a, q);
    return std::abs(signed_distance(a, b, q));
}

bool straight_span(const std::vector<Point>& p, std::size_t a, std::size_t b) {
    if (geom::distance(p[a], p[b]) < SPAN_MIN_CHORD) return false;
    for (std::size_t k = a; k <= b; ++k)
        if (!(std::abs(signed_distance(p[a], p[b], p[k])) <= SPAN_MAX_DEVIATION)) return false;
    return true;
}

bool valid_window(const std::vector<Point>& p, std::size_t s, std::size_t e) {
    if (!(geom::distance(p[s], p[e]) >= 1e-6)) return false;
    double sum = 0.0;
    for (std::size_t k = s; k <= e; ++k) {
        const double d = signed_distance(p[s], p[e], p[k]);
        if (!(std::abs(d) <= WINDOW_MAX_DEVIATION)) return false;
        sum += d;
    }
    const double mean = sum / double(e - s + 1);
    return std::abs(mean) <= WINDOW_MAX_MEAN;
}

// The straight stretches inside one span between corners, in order.
std::vector<Run> straight_runs_inside(const std::vector<Point>& p, std::size_t a, std::size_t b) {
    std::vector<Run> found;
    std::size_t s = a;
    while (s + 2 < b) {
        std::optional<std::size_t> last_valid;
        std::size_t e = std::min(s + WINDOW_FIRST, b);
        for (;;) {
            if (!valid_window(p, s, e)) break;
            last_valid = e;
            if (e == b) break;
            e = std::min(e + WINDOW_STEP, b);
        }
        if (last_valid && geom::distance(p[s], p[*last_valid]) >= STRAIGHT_MIN_CHORD) {
            found.push_back({s, *last_valid, true});
            s = *last_valid;
        } else {
            ++s;
        }
    }
    return found;
}

double sign_of(double v) { return v < 0.0 ? -1.0 : 1.0; }

Vec2 axis_tangent(const std::vector<Point>& p, std::size_t n, std::size_t i, Extreme kind) {
    const Point after = p[wrap(long(i) + AXIS_TANGENT_REACH, n)];
    const Point before = p[wrap(long(i) - AXIS_TANGENT_REACH, n)];
    if (kind == Extreme::Horizontal) return {sign_of(after.x - before.x), 0.0};
    return {0.0, sign_of(after.y - before.y)};
}

bool is_line(const Piece& piece) { return std::holds_alternative<LinePiece>(piece); }

Vec2 direction(const LinePiece& l) { return l.p1 - l.p0; }

void merge(std::vector<Piece>& pieces) {
    std::vector<Piece> out;
    for (const auto& piece : pieces) {
        if (is_line(piece) && !out.empty() && is_line(out.back())) {
            auto& prev = std::get<LinePiece>(out.back());
            const auto& line = std::get<LinePiece>(piece);
            const auto c = cosine(direction(prev), direction(line));
            if (c && *c > COLLINEAR_COS) {
                prev.p1 = line.p1;
                continue;
            }
        }
        out.push_back(piece);
    }
    if (out.size() > 1 && is_line(out.front()) && is_line(out.back())) {
        const auto last = std::get<LinePiece>(out.back());
        auto& first = std::get<LinePiece>(out.front());
        const auto c = cosine(direction(last), direction(first));
        if (c && *c > COLLINEAR_COS) {
            first.p0 = last.p0;
            out.pop_back();
        }
    }
    std::size_t i = 0;
    while (out.size() >= 3 && i < out.size()) {
        const std::size_t j = (i + 1) % out.size();
        if (is_line(out[i]) && is_line(out[j])) {
            auto& line = std::get<LinePiece>(out[i]);
            const auto& next = std::get<LinePiece>(out[j]);
            const auto c = cosine(direction(line), next.p1 - line.p1);
            if (c && *c < FOLD_COS) {
                line.p1 = next.p1;
                out.erase(out.begin() + long(j));
                if (j < i) --i;
                if (i > 0) --i;
                continue;
            }
        }
        ++i;
    }
    pieces = std::move(out);
}

}  // namespace

Point piece_start(const Piece& piece) {
    return std::visit([](const auto& p) { return p.p0; }, piece);
}

Point piece_end(const Piece& piece) {
    if (const auto* line = std::get_if<LinePiece>(&piece)) return line->p1;
    return std::get<CurvePiece>(piece).p3;
}

std::vector<Point> smooth_between(std::span<const Point> points, std::span<const std::size_t> fixed) {
    std::vector<Point> out(points.begin(), points.end());
    for (std::size_t f = 0; f + 1 < fixed.size(); ++f) {
        const std::size_t a = fixed[f];
        const std::size_t b = fixed[f + 1];
        for (std::size_t k = a + 1; k < b; ++k) {
            const std::size_t h = std::min({k - a, b - k, std::size_t(3)});
            Point sum{};
            for (std::size_t j = k - h; j <= k + h; ++j) sum = sum + points[j];
            out[k] = sum * (1.0 / double(2 * h + 1));
        }
    }
    return out;
}

std::vector<geom::CubicBez> fit_run(std::span<const Point> q, Vec2 t0, Vec2 t1, double tol) {
    const Point first = q.front();
    const Point last = q.back();
    if (q.size() <= 2) return {{first, geom::lerp(first, last, 1.0 / 3.0), geom::lerp(first, last, 2.0 / 3.0), last}};
    geom::CubicBez c = curvature::fit_cubic_tangents(q, t0, t1);
    const double chord = geom::distance(first, last);
    if (geom::distance(c.p1, c.p0) > HANDLE_LIMIT * chord || geom::distance(c.p2, c.p3) > HANDLE_LIMIT * chord) {
        c.p1 = first + t0 * (chord / 3.0);
        c.p2 = last - t1 * (chord / 3.0);
    }
    double worst = -1.0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < q.size(); ++i) {
        const double d = std::sqrt(geom::nearest(c, q[i], NEAREST_ACCURACY).distance_sq);
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    if (q.size() > MIN_SPLIT_POINTS - 1 && worst > tol) {
        const std::size_t m = q.size() - 1;
        const std::size_t i = std::clamp<std::size_t>(at, 2, m - 2);
        const Vec2 ts = unit_or_x(q[i + 1] - q[i - 1]);
        auto left = fit_run(q.subspan(0, i + 1), t0, ts, tol);
        const auto right = fit_run(q.subspan(i), ts, t1, tol);
        left.insert(left.end(), right.begin(), right.end());
        return left;
    }
    return {c};
}

void split_at_extremes(std::span<const Point> p, std::size_t a, std::size_t b, ExtremeMap& extremes,
                       std::vector<Run>& runs) {
    if (b < a + EXTREME_MIN_RUN) {
        if (a != b) runs.push_back({a, b, false});
        return;
    }
    struct Split {
        std::size_t index;
        Extreme kind;
    };
    std::vector<Split> splits;
    for (const Extreme kind : {Extreme::Vertical, Extreme::Horizontal}) {
        const auto coord = [&](std::size_t i) { return kind == Extreme::Vertical ? p[i].x : p[i].y; };
        std::vector<std::size_t> group;
        const auto close_group = [&] {
            if (!group.empty()) splits.push_back({group[group.size() / 2], kind});
            group.clear();
        };
        for (std::size_t c = a + EXTREME_MARGIN_START; c + EXTREME_MARGIN_END < b; ++c) {
            const std::size_t w0 = c >= a + EXTREME_HALF_WINDOW ? c - EXTREME_HALF_WINDOW : a;
            const std::size_t w1 = std::min(b, c + EXTREME_HALF_WINDOW);
            double lo = coord(w0);
            double hi = coord(w0);
            for (std::size_t j = w0; j <= w1; ++j) {
                lo = std::min(lo, coord(j));
                hi = std::max(hi, coord(j));
            }
            const double v = coord(c);
            const bool candidate = (v == lo || v == hi) && std::abs(v - coord(w0)) > EXTREME_DEPTH &&
                                   std::abs(v - coord(w1)) > EXTREME_DEPTH;
            if (!candidate) continue;
            if (!group.empty() && c - group.back() >= EXTREME_GROUP_GAP) close_group();
            group.push_back(c);
        }
        close_group();
    }
    std::stable_sort(splits.begin(), splits.end(), [](const Split& x, const Split& y) { return x.index < y.index; });
    std::size_t previous = a;
    std::optional<std::size_t> last_kept;
    for (const auto& s : splits) {
        if (last_kept && s.index < *last_kept + EXTREME_SPLIT_SPACING) continue;
        last_kept = s.index;
        extremes[s.index] = s.kind;
        runs.push_back({previous, s.index, false});
        previous = s.index;
    }
    runs.push_back({previous, b, false});
}

namespace {

// The contour's outline as evenly spaced points, cleaned of spikes and lightly smoothed; none
// when it is too small or too long to sample.
std::optional<std::vector<Point>> outline_samples(const model::Contour& contour) {
    geom::BezPath path;
    contour.append_to(path);
    const auto polys = ink::polygons(path);
    if (polys.empty()) return std::nullopt;
    std::vector<Point> pts = cleaned(polys.front());
    if (pts.size() < 3) return std::nullopt;
    double perimeter = 0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) perimeter += geom::distance(pts[i], pts[(i + 1) % pts.size()]);
    if (!(perimeter / 3.0 <= MAX_SAMPLES)) return std::nullopt;
    pts = ink::resample_polygon(pts);
    if (!remove_spikes(pts)) return std::nullopt;
    return circular_mean(pts, 1);
}

}  // namespace

std::optional<std::vector<Piece>> rebuild(const model::Contour& contour, double tol) {
    auto sampled = outline_samples(contour);
    if (!sampled) return std::nullopt;
    std::vector<Point> pts = std::move(*sampled);

    const std::size_t n = pts.size();
    std::vector<std::size_t> corners = find_corners(pts);
    const bool has_corners = !corners.empty();
    ExtremeMap extremes;
    if (has_corners) {
        const std::size_t first = corners.front();
        std::rotate(pts.begin(), pts.begin() + long(first), pts.end());
        for (auto& c : corners) c -= first;
        pts.push_back(pts.front());
        corners.push_back(n);
        pts = smooth_between(pts, corners);
        pts = smooth_between(pts, corners);
    } else {
        std::size_t low = 0;
        for (std::size_t i = 1; i < n; ++i)
            if (pts[i].y < pts[low].y || (pts[i].y == pts[low].y && pts[i].x < pts[low].x)) low = i;
        std::rotate(pts.begin(), pts.begin() + long(low), pts.end());
        pts = circular_mean(circular_mean(pts, 3), 3);
        pts.push_back(pts.front());
        corners = {0, n};
        extremes[0] = Extreme::Horizontal;
        extremes[n] = Extreme::Horizontal;
    }

    std::vector<Run> runs;
    for (std::size_t c = 0; c + 1 < corners.size(); ++c) {
        const std::size_t a = corners[c];
        const std::size_t b = corners[c + 1];
        if (has_corners && straight_span(pts, a, b)) {
            runs.push_back({a, b, true});
            continue;
        }
        std::size_t at = a;
        for (const auto& line : straight_runs_inside(pts, a, b)) {
            split_at_extremes(pts, at, line.start, extremes, runs);
            runs.push_back(line);
            at = line.end;
        }
        split_at_extremes(pts, at, b, extremes, runs);
    }

    std::unordered_map<std::size_t, std::size_t> line_from_end;
    std::unordered_map<std::size_t, std::size_t> line_from_start;
    for (const auto& r : runs)
        if (r.straight) {
            line_from_start[r.start] = r.end;
            line_from_end[r.end] = r.start;
        }
    const auto is_corner = [&](std::size_t i) {
        return has_corners && std::binary_search(corners.begin(), corners.end(), i);
    };

    std::vector<Piece> pieces;
    for (const auto& r : runs) {
        const std::size_t s = r.start;
        const std::size_t e = r.end;
        if (r.straight || e < s + 2) {
            pieces.push_back(LinePiece{pts[s], pts[e]});
            continue;
        }
        Vec2 t0;
        if (const auto x = extremes.find(s); x != extremes.end()) {
            t0 = axis_tangent(pts, n, s, x->second);
        } else if (const auto l = line_from_end.find(s); l != line_from_end.end() && !is_corner(s)) {
            t0 = unit_or_x(pts[s] - pts[l->second]);
        } else {
            t0 = unit_or_x(pts[std::min(e, s + TANGENT_REACH)] - pts[s]);
        }
        Vec2 t1;
        if (const auto x = extremes.find(e); x != extremes.end()) {
            t1 = axis_tangent(pts, n, e, x->second);
        } else if (const auto l = line_from_start.find(e); l != line_from_start.end() && !is_corner(e)) {
            t1 = unit_or_x(pts[l->second] - pts[e]);
        } else {
            t1 = unit_or_x(pts[e] - pts[std::max(s, e >= TANGENT_REACH ? e - TANGENT_REACH : 0)]);
        }
        const std::span<const Point> run(pts.data() + s, e - s + 1);
        for (const auto& c : fit_run(run, t0, t1, tol)) {
            if (line_distance(c.p0, c.p3, c.p1) <= STRAIGHT_CUBIC && line_distance(c.p0, c.p3, c.p2) <= STRAIGHT_CUBIC)
                pieces.push_back(LinePiece{c.p0, c.p3});
            else
                pieces.push_back(CurvePiece{c.p0, c.p1, c.p2, c.p3});
        }
    }
    merge(pieces);
    if (pieces.size() <= 1) return std::nullopt;
    return pieces;
}

}  // namespace quillery::redraw
