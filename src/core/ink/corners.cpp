// Corners of the outlines and the square ends of strokes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/ink/ink.h"

namespace quillery::ink {

namespace {

// Must equal the step used by resample_polygon(), since arc and perimeter are computed as point
// counts times this value.
constexpr double RESAMPLE_STEP = 3.0;
// A polygon of this many resampled points or fewer is too small to hold a corner.
constexpr std::size_t MIN_CORNER_POINTS = 11;
// The reaches count resampled points: 2, 5 and 8 points are about 6, 15 and 24 units along the
// outline.
constexpr int NEAR_REACH = 2;
constexpr int FAR_REACH = 5;
constexpr int DIRECTION_REACH = 8;
// A sharp corner turns almost entirely within two points; a gentle curve turns in proportion.
constexpr double FAR_TURN_SHARE = 0.6;
// Accepted corners are more than this many points apart.
constexpr long CORNER_SEPARATION = 5;
constexpr double STROKE_END_ANGLE = 32.0;

double deg(double rad) { return rad * 180.0 / std::numbers::pi; }

// Rounding can push a cosine just past 1 or -1, where acos would return NaN.
double clamp_unit(double v) { return v < -1.0 ? -1.0 : v > 1.0 ? 1.0 : v; }

Vec2 unit_or_zero(Vec2 v) {
    const double len = geom::length(v);
    return len > 0.0 ? v * (1.0 / len) : Vec2{};
}

// Treats the points as a ring, so negative indices work: with 12 points, -1 gives point 11. The
// list must not be empty.
Point at(const std::vector<Point>& p, long i) {
    const long n = long(p.size());
    return p[std::size_t(((i % n) + n) % n)];
}

// Unsigned angle in degrees between the chord arriving at point i and the chord leaving it: 0 on a
// straight run, 90 at a right angle, whichever way the outline bends.
double turn(const std::vector<Point>& p, long i, int reach) {
    const Vec2 a = at(p, i) - at(p, i - reach);
    const Vec2 b = at(p, i + reach) - at(p, i);
    const double la = geom::length(a);
    const double lb = geom::length(b);
    if (la < 1e-9 || lb < 1e-9) return 0.0;
    return deg(std::acos(clamp_unit(geom::dot(a, b) / (la * lb))));
}

// Averages each point with its two neighbours, which damps small jitter before turns are measured.
// Indices stay aligned with the input, so a corner found here can be looked up in the unsmoothed
// points.
std::vector<Point> smoothed(const std::vector<Point>& p) {
    std::vector<Point> out(p.size());
    for (long i = 0; i < long(p.size()); ++i) out[std::size_t(i)] = (at(p, i - 1) + at(p, i) + at(p, i + 1)) * (1.0 / 3.0);
    return out;
}

// Takes the shorter way round: on a ring of 40, indices 2 and 38 are 4 apart, not 36.
long ring_distance(long a, long b, long n) {
    const long d = std::abs(a - b) % n;
    return std::min(d, n - d);
}

void polygon_corners(const Polygon& poly, std::size_t c, double min_angle, std::vector<Corner>& out) {
    const auto res = resample_polygon(poly);
    if (res.size() <= MIN_CORNER_POINTS) return;
    const auto sm = smoothed(res);
    const long n = long(sm.size());
    struct Candidate {
        double turn;
        long index;
    };
    std::vector<Candidate> cands;
    for (long i = 0; i < n; ++i) {
        const double near = turn(sm, i, NEAR_REACH);
        const double far = turn(sm, i, FAR_REACH);
        // On a circular arc the turn grows with the reach, so near is about 2/5 = 0.4 of far and
        // fails the 0.6 test. At a sharp corner near and far are almost equal, and it passes.
        if (near > min_angle && near > FAR_TURN_SHARE * far) cands.push_back({near, i});
    }
    // Strongest turns come first, so where several neighbouring points qualify, the sharpest is
    // accepted and blocks the others.
    std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) { return a.turn > b.turn; });
    std::vector<long> accepted;
    for (const auto& cand : cands) {
        const bool apart = std::all_of(accepted.begin(), accepted.end(), [&](long j) {
            return ring_distance(cand.index, j, n) > CORNER_SEPARATION;
        });
        if (apart) accepted.push_back(cand.index);
    }
    // Back to outline order, because stroke_end() takes neighbours in the list as neighbours along
    // the outline.
    std::sort(accepted.begin(), accepted.end());
    for (long i : accepted) {
        Corner k;
        // Both directions skip the two points next to the corner, where smoothing has rounded it.
        // The angle stored below comes from these longer runs, so it can differ from the turn
        // tested against min_angle.
        k.dir_in = unit_or_zero(at(sm, i - NEAR_REACH) - at(sm, i - DIRECTION_REACH));
        k.dir_out = unit_or_zero(at(sm, i + DIRECTION_REACH) - at(sm, i + NEAR_REACH));
        k.angle = deg(std::acos(clamp_unit(geom::dot(k.dir_in, k.dir_out))));
        const Point r = res[std::size_t(i)];
        // A resampled point rarely falls exactly on the corner, so the position snaps to the
        // nearest polygon vertex. The arc still follows the resampled index.
        double best = INFINITY;
        for (const Point v : poly) {
            const double d = geom::length_sq(v - r);
            if (d < best) {
                best = d;
                k.pos = v;
            }
        }
        k.c = c;
        k.arc = double(i) * RESAMPLE_STEP;
        k.perimeter = double(n) * RESAMPLE_STEP;
        out.push_back(k);
    }
}

// Distance forward along the outline, through the first point if needed: from arc 105 to arc 15 on
// a perimeter of 120 it is 30. Both corners must belong to the same polygon.
double gap(const Corner& from, const Corner& to) {
    double g = std::fmod(to.arc - from.arc, from.perimeter);
    if (g < 0.0) g += from.perimeter;
    return g;
}

double segment_distance_sq(Point a, Point b, Point p) {
    const Vec2 ab = b - a;
    const double l2 = geom::length_sq(ab);
    // Clamping t keeps the nearest point on the segment; a segment of no length uses t = 0.
    double t = l2 > 0.0 ? geom::dot(p - a, ab) / l2 : 0.0;
    t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
    return geom::length_sq(p - geom::lerp(a, b, t));
}

}  // namespace

std::vector<Corner> corners(const BezPath& path, double min_angle_deg) {
    std::vector<Corner> out;
    const auto polys = polygons(path);
    for (std::size_t c = 0; c < polys.size(); ++c) polygon_corners(polys[c], c, min_angle_deg, out);
    return out;
}

// Looks for an end as a short edge between two neighbouring corners, with a longer side on either
// hand. best_a and best_b point into all, which must stay unchanged until they have been read.
std::optional<StrokeEnd> stroke_end(const BezPath& path, Point p) {
    const auto all = corners(path, STROKE_END_ANGLE);
    std::size_t groups = 0;
    for (const auto& k : all) groups = std::max(groups, k.c + 1);
    const Corner* best_a = nullptr;
    const Corner* best_b = nullptr;
    double best_d = INFINITY;
    for (std::size_t c = 0; c < groups; ++c) {
        std::vector<const Corner*> ks;
        for (const auto& k : all) {
            if (k.c == c) ks.push_back(&k);
        }
        const std::size_t m = ks.size();
        if (m < 3) continue;
        for (std::size_t j = 0; j < m; ++j) {
            const Corner& a = *ks[j];
            const Corner& b = *ks[(j + 1) % m];
            const Corner& before = *ks[(j + m - 1) % m];
            const Corner& after = *ks[(j + 2) % m];
            const double g = gap(a, b);
            // For a 12 by 60 bar the perimeter is 144: the edges of 12 pass the limit of 36 and
            // are shorter than their neighbours, while the sides of 60 fail. A square gives no
            // end, as its gaps are equal.
            if (g > a.perimeter / 4.0) continue;
            if (!(g < gap(before, a)) || !(g < gap(b, after))) continue;
            // Two corners can snap to the same vertex, which would leave the end without a
            // direction.
            if (geom::length_sq(b.pos - a.pos) < 1e-9) continue;
            // The edge must be nearly straight: a half circle has a chord of only about 0.64 of
            // its arc and is rejected.
            if (geom::distance(a.pos, b.pos) < 0.85 * g) continue;
            const double d = segment_distance_sq(a.pos, b.pos, p);
            if (d < best_d) {
                best_d = d;
                best_a = &a;
                best_b = &b;
            }
        }
    }
    if (!best_a) return std::nullopt;
    StrokeEnd e;
    e.a = best_a->pos;
    e.b = best_b->pos;
    const Vec2 ab = e.b - e.a;
    e.width = geom::length(ab);
    double ang = std::fmod(deg(std::atan2(ab.y, ab.x)), 180.0);
    if (ang < 0.0) ang += 180.0;
    // A tiny negative angle plus 180 can round to exactly 180, which must become 0 to stay in
    // range.
    e.angle = ang >= 180.0 ? 0.0 : ang;
    // The outline runs towards the end at a and away from it at b, so subtracting combines both
    // sides into one stroke direction. If that is at 80 degrees to the edge, the skew is 10; if
    // the sides cancel out, it stays 0.
    const Vec2 along = best_a->dir_in - best_b->dir_out;
    if (geom::length(along) >= 1e-6) {
        const double phi = deg(std::acos(clamp_unit(std::abs(geom::dot(unit_or_zero(ab), unit_or_zero(along))))));
        e.skew = std::abs(90.0 - phi);
    }
    return e;
}

}  // namespace quillery::ink
