// Comparing two inks: each is cut into rows 2 units high, and the rows are slid over each other
// (coarse, then medium, then fine search) for the shift where they overlap best.
#include <algorithm>
#include <cmath>

#include "core/ink/ink.h"

namespace quillery::ink {

namespace {

constexpr double ROW_HEIGHT = 2.0;

// rows[i] holds the spans of grid row k0 + i. Rows without ink stay in the list as empty entries,
// because the index alone gives a row its height.
struct Profile {
    long k0 = 0;
    std::vector<std::vector<Span>> rows;
    double area = 0.0;
    double min_x = 0.0;
};

// With no spans min_x stays infinite. Both callers reject a profile of zero area, so align() does
// not see that value.
void measure(Profile& p) {
    double sum = 0.0;
    double min_x = INFINITY;
    for (const auto& row : p.rows) {
        for (const Span& s : row) {
            sum += s.end - s.start;
            min_x = std::min(min_x, s.start);
        }
    }
    p.area = ROW_HEIGHT * sum;
    p.min_x = min_x;
}

std::optional<Profile> profile(const BezPath& path) {
    const auto polys = polygons(path);
    double lo = INFINITY;
    double hi = -INFINITY;
    for (const auto& poly : polys) {
        for (const Point q : poly) {
            lo = std::min(lo, q.y);
            hi = std::max(hi, q.y);
        }
    }
    // A path without polygons leaves both limits infinite and a flat one has hi == lo; neither has
    // rows to measure.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return std::nullopt;
    Profile p;
    // The grid is anchored at y = 0, not at the ink, so rows of two profiles differ by a whole
    // number. Ink from y = 3 to 8 gives k0 = 1 and k1 = 4, sampled at 3, 5 and 7.
    p.k0 = long(std::floor(lo / ROW_HEIGHT));
    const long k1 = long(std::ceil(hi / ROW_HEIGHT));  // one past the last row
    for (long k = p.k0; k < k1; ++k) {
        p.rows.push_back(line_spans(polys, {0.0, ROW_HEIGHT * double(k) + 1.0}, {1.0, 0.0}));
    }
    measure(p);
    if (!(p.area > 0.0)) return std::nullopt;
    return p;
}

std::optional<Profile> clipped(std::optional<Profile> p, const geom::Rect& r) {
    if (!p) return std::nullopt;
    for (std::size_t i = 0; i < p->rows.size(); ++i) {
        const double y = ROW_HEIGHT * double(p->k0 + long(i)) + 1.0;
        auto& row = p->rows[i];
        // A row is kept or dropped whole by its middle. It is emptied, not erased, so that k0 + i
        // still names the right row.
        if (y < r.y0 || y > r.y1) {
            row.clear();
            continue;
        }
        std::vector<Span> kept;
        for (const Span& s : row) {
            const double a = std::max(s.start, r.x0);
            const double b = std::min(s.end, r.x1);
            if (b > a) kept.push_back({a, b});
        }
        row = std::move(kept);
    }
    measure(*p);
    if (!(p->area > 0.0)) return std::nullopt;
    return p;
}

// Length shared by two sorted lists of disjoint spans, the first moved by dx.
double shared_length(const std::vector<Span>& a, const std::vector<Span>& b, double dx) {
    double sum = 0.0;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const double a0 = a[i].start + dx, a1 = a[i].end + dx;
        const double lo = std::max(a0, b[j].start);
        const double hi = std::min(a1, b[j].end);
        if (hi > lo) sum += hi - lo;
        // The span that ends first can meet nothing further, so only that list advances. With
        // {0,4},{6,10} moved by 1 against {3,8}, the shared parts are 3 to 5 and 7 to 8, together
        // 3.
        if (a1 < b[j].end) ++i;
        else ++j;
    }
    return sum;
}

// Moves a by dx and by r whole rows. The result is a summed length, which the caller must multiply
// by the row height to get an area.
double overlap(const Profile& a, const Profile& b, double dx, long r) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        const long kb = a.k0 + long(i) + r - b.k0;
        if (kb < 0 || kb >= long(b.rows.size())) continue;
        sum += shared_length(a.rows[i], b.rows[std::size_t(kb)], dx);
    }
    return sum;
}

struct Best {
    double score = 0.0;
    double overlap = 0.0;
    double dx = 0.0;
    long r = 0;
};

Comparison align(const Profile& a, const Profile& b) {
    auto try_shift = [&](Best& best, double dx, long r) {
        const double ov = overlap(a, b, dx, r);
        // Intersection over union: areas 100 and 80 with ov = 30 share 60, so the score is 60 /
        // (180 - 60) = 0.5.
        const double score = 2.0 * ov / (a.area + b.area - 2.0 * ov);
        if (score > best.score) best = {score, ov, dx, r};
    };
    // The unshifted position is scored first. Since try_shift() replaces only on a strictly higher
    // score, it wins any tie.
    Best best;
    best.overlap = overlap(a, b, 0.0, 0);
    best.score = 2.0 * best.overlap / (a.area + b.area - 2.0 * best.overlap);
    // Horizontal search starts with the left edges lined up; vertical search stays relative to the
    // original rows.
    const double dx0 = b.min_x - a.min_x;
    for (long r = -21; r <= 19; r += 4) {
        for (int v = -112; v <= 112; v += 14) try_shift(best, dx0 + v, r);
    }
    // The loops need a fixed copy, because try_shift() overwrites best while they run.
    Best centre = best;
    for (long r = centre.r - 4; r <= centre.r + 4; ++r) {
        for (int v = -14; v <= 14; v += 4) try_shift(best, centre.dx + v, r);
    }
    centre = best;
    for (long r = centre.r - 2; r <= centre.r + 2; ++r) {
        for (int v = -4; v <= 4; ++v) try_shift(best, centre.dx + v, r);
    }
    Comparison c;
    c.score = best.score;
    // Rounding can make the shared area slightly exceed the ink's own area, hence the floor at 0.
    c.uncovered_a = std::max(a.area - 2.0 * best.overlap, 0.0) * 100.0 / a.area;
    c.uncovered_b = std::max(b.area - 2.0 * best.overlap, 0.0) * 100.0 / b.area;
    c.dx = best.dx;
    c.dy = ROW_HEIGHT * double(best.r);
    return c;
}

}  // namespace

std::optional<Comparison> compare(const BezPath& a, const BezPath& b) {
    const auto pa = profile(a);
    const auto pb = profile(b);
    if (!pa || !pb) return std::nullopt;
    return align(*pa, *pb);
}

std::optional<Comparison> compare_in(const BezPath& a, const BezPath& b, const geom::Rect& rect_a,
                                     const geom::Rect& rect_b) {
    const auto pa = clipped(profile(a), rect_a);
    const auto pb = clipped(profile(b), rect_b);
    if (!pa || !pb) return std::nullopt;
    return align(*pa, *pb);
}

}  // namespace quillery::ink
