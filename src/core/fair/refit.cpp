// Fairing of a run of contour segments: the run is cut at its corners, each piece sampled densely,
// optionally cleared of spurs and smoothed, and fitted again with cubics within a tolerance.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/curvature/curvature.h"
#include "core/fair/fair.h"

namespace quillery::fair {

using edit::Knot;
using geom::CubicBez;
using geom::Vec2;

namespace {

// Refits part or all of a contour with cubics that stay near the drawn path. refit_run checks the
// range, derives one Params from the amounts, finds the corners with is_corner and cuts the run
// there. Each piece goes through sample_piece and fit_piece, which resamples it evenly, removes
// spurs and smooths it when an amount is given, then lets PieceFitter split recursively until the
// tolerance holds. append_knots turns the cubics back into knots, straighten reduces flat ones to
// lines, and the knots outside the run are put back unchanged. A piece that cannot be fitted makes
// the whole call return nothing.
constexpr double TINY = 0.000001;
// Lengths at or below this count as zero before a division by them, as in unit and resample.
constexpr double VANISHING = 1e-9;
constexpr double ARC_ACCURACY = 0.1;
constexpr double INVERSE_ARC_ACCURACY = 0.05;
constexpr double NEAREST_ACCURACY = 0.0001;
// Bounds the work for one segment. At the finest spacing of 0.125 a segment longer than 500 units
// is sampled more coarsely than asked.
constexpr std::size_t MAX_SAMPLES_PER_SEGMENT = 4000;
// Deeper than this a fit is accepted whatever its error.
constexpr int MAX_DEPTH = 13;
// Two walk ends closer than this cannot tell a corner from noise.
constexpr double CORNER_SPREAD = 1.5;
// Control points this close to the chord make a cubic a line.
constexpr double STRAIGHT_SLACK = 0.5;
// Smoothing amounts and tolerances beyond any drawing are taken at this size, so that counts of
// samples derived from them stay representable.
constexpr double LARGEST_LENGTH = 1e6;
// Also bounds the search window of cut_spurs.
constexpr std::size_t MAX_RESAMPLE_INTERVALS = 2'000'000;

// ⌈v⌉ clamped to lo … hi; NaN gives lo.
std::size_t count_of(double v, std::size_t lo, std::size_t hi) {
    // The comparisons are written negated so that NaN fails the first one. The cast is reached
    // with values inside the range, since casting a double that does not fit is undefined. 2.1 in
    // 1 … 4000 gives 3.
    const double c = std::ceil(v);
    if (!(c >= double(lo))) return lo;
    if (!(c <= double(hi))) return hi;
    return std::size_t(c);
}

// Lengths derived once per refit; the fitter keeps a reference, so the struct must outlive it.
struct Params {
    double h;          // fit tolerance
    double delta;      // sample spacing
    double reach;      // corner reach
    double corner_cos;
    double spacing;    // piece spacing
    std::size_t k;     // tangent offset in samples
    double s;
};

// With s = 12 and d = 2: h = 2, delta = 1, reach = 12, spacing = 1 and k = 6. With both at 0: h =
// 0.25, delta = 0.125, reach = 0.5, spacing = 0.25 and k = 1.
Params params(double s, double d, double theta) {
    Params p{};
    // NaN and negative amounts fail the comparison and become 0, which switches off spur cutting
    // and smoothing in fit_piece.
    p.s = s > 0.0 ? std::min(s, LARGEST_LENGTH) : 0.0;
    s = p.s;
    p.h = d > 0.25 ? std::min(d, LARGEST_LENGTH) : 0.25;
    p.delta = std::min(p.h / 2.0, std::clamp(s / 12.0, 0.25, 1.0));
    p.reach = std::max(2.0 * p.h, s);
    // Theta is in degrees. A turn sharper than theta has a smaller cosine, so is_corner tests for
    // less than this value.
    p.corner_cos = std::cos(theta * 0.017453292519943295);
    p.spacing = std::min(std::clamp(s / 6.0, 0.5, 2.0), std::max(p.h / 2.0, 0.25));
    p.k = std::size_t(std::max(1.0, std::round(std::max(2.0 * p.h, s) / p.spacing * 0.5)));
    return p;
}

double round2(double v) { return std::round(v * 100.0) / 100.0; }
double round1(double v) { return std::round(v * 10.0) / 10.0; }
// Refitted points land on whole units, which is why straighten allows for a small distance from
// the chord.
Point round_point(Point p) { return {std::round(p.x), std::round(p.y)}; }

// Gives the zero vector for a vanishing length instead of dividing by it; is_corner and fit_piece
// test for that result.
Vec2 unit(Vec2 v) {
    const double l = geom::length(v);
    return l > VANISHING ? v * (1.0 / l) : Vec2{};
}

// A view of the knots that owns nothing, so the vector must outlive it. Indices wrap in at and
// segment whether or not the contour is closed; prev and next are the ones that stop at the ends
// of an open one.
struct Ring {
    const std::vector<Knot>& knots;
    bool closed;
    std::size_t n() const { return knots.size(); }
    const Knot& at(std::size_t i) const { return knots[i % knots.size()]; }
    // The cubic from knot i to the next one, missing handles on their knots.
    CubicBez segment(std::size_t i) const {
        const Knot& a = at(i);
        const Knot& b = at(i + 1);
        return {a.pos(), a.handle_out.value_or(a.pos()), b.handle_in.value_or(b.pos()), b.pos()};
    }
    std::optional<std::size_t> prev(std::size_t i) const {
        if (i > 0) return i - 1;
        if (closed) return n() - 1;
        return std::nullopt;
    }
    std::optional<std::size_t> next(std::size_t i) const {
        if (i + 1 < n()) return i + 1;
        if (closed) return std::size_t{0};
        return std::nullopt;
    }
    // Direction arriving at knot i: from its incoming handle, else from the previous knot's
    // outgoing handle or the previous knot.
    Vec2 incoming(std::size_t i) const {
        const Knot& k = knots[i];
        Vec2 d = k.handle_in ? k.pos() - *k.handle_in : Vec2{};
        // A handle lying on its knot gives no direction, so it is treated like a missing one. The
        // result can still be tiny when the neighbour coincides too.
        if (geom::length(d) < TINY) {
            if (const auto p = prev(i)) d = k.pos() - knots[*p].handle_out.value_or(knots[*p].pos());
        }
        return d;
    }
    Vec2 outgoing(std::size_t i) const {
        const Knot& k = knots[i];
        Vec2 d = k.handle_out ? *k.handle_out - k.pos() : Vec2{};
        if (geom::length(d) < TINY) {
            if (const auto q = next(i)) d = knots[*q].handle_in.value_or(knots[*q].pos()) - k.pos();
        }
        return d;
    }
};

// The walked length is less than the distance asked for when the contour ended first.
struct Walk {
    Point end;
    double walked;
};

// Walks along the contour from knot i by `distance`, forward or backward.
Walk walk(const Ring& r, std::size_t i, double distance, bool forward) {
    double left = distance;
    std::size_t at = i;
    // At most one step per knot, so a closed contour shorter than the distance cannot loop for
    // ever.
    for (std::size_t steps = 0; steps < r.n(); ++steps) {
        std::optional<std::size_t> other = forward ? r.next(at) : r.prev(at);
        if (!other) break;
        CubicBez c = forward ? r.segment(at) : r.segment(*other);
        // Going backward, the segment is reversed so that arc length is measured from the knot the
        // walk stands on.
        if (!forward) c = {c.p3, c.p2, c.p1, c.p0};
        const double len = geom::arc_length(c, ARC_ACCURACY);
        if (left <= len) {
            const double t = left < len ? geom::inv_arc_length(c, left, INVERSE_ARC_ACCURACY) : 1.0;
            return {geom::eval(c, t), distance};
        }
        left -= len;
        at = *other;
    }
    // The contour ran out: 12 asked over segments of 5 and 4 leaves 3, so 9 is reported as walked.
    return {r.knots[at].pos(), distance - left};
}

// A corner must turn sharply twice: between the directions right at the knot, and between the
// chords to points one reach away on both sides. The second test discards small kinks in an
// otherwise even path.
bool is_corner(const Ring& r, std::size_t i, const Params& p) {
    const Knot& k = r.knots[i];
    if (k.smooth) return false;
    const Vec2 din = unit(r.incoming(i));
    const Vec2 dout = unit(r.outgoing(i));
    if (geom::length_sq(din) == 0.0 || geom::length_sq(dout) == 0.0) return false;
    if (!(geom::dot(din, dout) < p.corner_cos)) return false;
    const Walk back = walk(r, i, p.reach, false);
    const Walk fwd = walk(r, i, p.reach, true);
    // Too close to an open end to judge: with a reach of 12, at least 6 must be walkable on both
    // sides.
    if (back.walked < p.reach / 2.0 || fwd.walked < p.reach / 2.0) return false;
    if (!(geom::distance(back.end, fwd.end) > CORNER_SPREAD)) return false;
    const Vec2 a = k.pos() - back.end;
    const Vec2 b = fwd.end - k.pos();
    // A walk that came back onto the knot has no direction to compare, so the first test decides.
    if (geom::length(a) < TINY || geom::length(b) < TINY) return true;
    return geom::dot(unit(a), unit(b)) < p.corner_cos;
}

// When one side has no value the other side's is used unchanged; with neither, the result stays
// empty.
std::optional<double> mix(std::optional<double> a, std::optional<double> b, double t) {
    if (a && b) return *a + (*b - *a) * t;
    return a ? a : b;
}

// Angles of a stroke are directions modulo 180°: blend along the shorter way.
std::optional<double> mix_angle(std::optional<double> a, std::optional<double> b, double t) {
    if (!(a && b)) return a ? a : b;
    // From 170 to 10 the difference is −160, which becomes 20; halfway gives 180, folded back to
    // 0.
    double d = std::fmod(*b - *a, 180.0);
    if (d > 90.0) d -= 180.0;
    if (d < -90.0) d += 180.0;
    double v = std::fmod(*a + d * t, 180.0);
    if (v < 0.0) v += 180.0;
    return v;
}

Sample sample_at(Point p, std::optional<double> w, std::optional<double> a) { return {p.x, p.y, w, a}; }

// Samples of the segments from knot `from`, `count` of them, ending with the last knot.
std::vector<Sample> sample_piece(const Ring& r, std::size_t from, std::size_t count, double delta) {
    std::vector<Sample> out;
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t i = (from + j) % r.n();
        const CubicBez c = r.segment(i);
        const Knot& a = r.at(i);
        const Knot& b = r.at(i + 1);
        const double len = geom::arc_length(c, ARC_ACCURACY);
        const std::size_t steps = count_of(len / delta, 1, MAX_SAMPLES_PER_SEGMENT);
        // Stops before t = 1, because that point is the next segment's first sample; the final
        // knot is added after the loop. Steps are even in t, not in length, so fit_piece resamples
        // afterwards.
        for (std::size_t q = 0; q < steps; ++q) {
            const double t = double(q) / double(steps);
            out.push_back(sample_at(geom::eval(c, t), mix(a.w, b.w, t), mix_angle(a.a, b.a, t)));
        }
    }
    const Knot& last = r.at(from + count);
    out.push_back(sample_at(last.pos(), last.w, last.a));
    return out;
}

// Samples at even arc-length spacing along the polyline (closing edge included when closed).
std::vector<Sample> resample(const std::vector<Sample>& in, bool closed, double spacing) {
    const std::size_t n = in.size();
    if (n < 2) return in;
    const std::size_t edges = closed ? n : n - 1;
    std::vector<double> cum(edges + 1, 0.0);
    for (std::size_t i = 0; i < edges; ++i) cum[i + 1] = cum[i] + geom::distance(in[i].pos(), in[(i + 1) % n].pos());
    const double total = cum[edges];
    // A path without length, or with a coordinate that is not finite, is returned as it came.
    if (!(total >= VANISHING) || !std::isfinite(total)) return in;
    // Rounding up makes the real step at most the one asked for, unless the cap applies. An open
    // length of 10 at 0.75 gives 14 intervals, hence 15 samples; a closed one gives 14 samples.
    const std::size_t intervals = count_of(total / spacing, closed ? 6 : 3, MAX_RESAMPLE_INTERVALS);
    const std::size_t count = closed ? intervals : intervals + 1;
    std::vector<Sample> out;
    out.reserve(count);
    std::size_t e = 0;
    for (std::size_t q = 0; q < count; ++q) {
        // The end is copied rather than interpolated, so that the piece finishes exactly on its
        // knot.
        if (!closed && q + 1 == count) {
            out.push_back(in.back());
            break;
        }
        const double at = total * double(q) / double(intervals);
        while (e + 1 < edges && cum[e + 1] < at) ++e;
        const double len = cum[e + 1] - cum[e];
        const double t = len > 0.0 ? std::clamp((at - cum[e]) / len, 0.0, 1.0) : 0.0;
        const Sample& a = in[e];
        const Sample& b = in[(e + 1) % n];
        out.push_back(sample_at(geom::lerp(a.pos(), b.pos(), t), mix(a.w, b.w, t), mix_angle(a.a, b.a, t)));
    }
    return out;
}

double path_length(const std::vector<Sample>& s, std::size_t a, std::size_t b) {
    double len = 0.0;
    for (std::size_t i = a; i < b; ++i) len += geom::distance(s[i].pos(), s[i + 1].pos());
    return len;
}

// Shoelace sum over the samples, closed by the chord from b back to a.
double loop_area(const std::vector<Sample>& s, std::size_t a, std::size_t b) {
    double twice = 0.0;
    for (std::size_t i = a; i <= b; ++i) {
        const Point p = s[i].pos();
        const Point q = s[i == b ? a : i + 1].pos();
        twice += geom::cross(p, q);
    }
    return std::abs(twice) * 0.5;
}

// Removes small loops that a brushed stroke leaves behind; true when anything was cut.
bool cut_spurs(std::vector<Sample>& s, const Params& p) {
    std::size_t window = count_of(std::max(8.0 * p.s, 40.0) / p.spacing, 0, MAX_RESAMPLE_INTERVALS);
    if (window < 5) window = 4;
    bool cut = false;
    for (std::size_t k = 0; k + 4 < s.size(); ++k) {
        const std::size_t top = std::min(s.size() - 1, k + window);
        // Starts from the farthest partner, so that the longest qualifying loop goes in one cut.
        for (std::size_t o = top; o >= k + 3; --o) {
            if (geom::distance(s[k].pos(), s[o].pos()) > 1.5 * p.spacing) continue;
            const double len = path_length(s, k, o);
            if (!(len > 4.0 * p.spacing)) continue;
            // Twice the area over the path length is about the width of a thin loop: a sliver 20
            // by 0.5 gives about 0.5 and is cut, a square of side 10 gives about 5 and stays.
            if (2.0 * loop_area(s, k, o) / len > std::max(p.spacing, 1.0)) continue;
            // Both ends of the loop stay. The gap makes the spacing uneven, hence the second
            // resample in fit_piece.
            s.erase(s.begin() + std::ptrdiff_t(k + 1), s.begin() + std::ptrdiff_t(o));
            cut = true;
            break;
        }
    }
    return cut;
}

void smooth_samples(std::vector<Sample>& s, bool closed, const Params& p) {
    const double sigma = p.s / p.spacing;
    if (sigma < 0.3 || s.size() < 3) return;
    // Beyond eight reflections of the run a wider kernel adds nothing but work.
    const std::size_t radius = count_of(3.0 * sigma, 1, 8 * s.size());
    const auto weights = gaussian_weights(sigma, radius);
    double sum = 0.0;
    for (double w : weights) sum += w;
    std::vector<Point> pts;
    pts.reserve(s.size());
    for (const auto& q : s) pts.push_back(q.pos());
    const auto s1 = convolve_run(pts, closed, weights, sum, radius);
    // What the first pass took away is smoothed as well, and faired_points adds it back, which
    // reduces the shrinking that one pass causes.
    std::vector<Point> residual(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) residual[i] = pts[i] - s1[i];
    const auto s2 = convolve_run(residual, closed, weights, sum, radius);
    const auto faired = faired_points(pts, s1, s2, closed, p.spacing, p.s);
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i].x = faired[i].x;
        s[i].y = faired[i].y;
    }
}

struct Fitted {
    CubicBez cubic;
    std::size_t end;  // index of the sample at the cubic's end
};

class PieceFitter {
public:
    PieceFitter(const std::vector<Point>& pts, bool closed, const Params& p) : pts_(pts), closed_(closed), p_(p) {}

    // Appends cubics from left to right, so each begins at the sample where the one before it
    // ended. Needs a < b.
    void fit(std::size_t a, std::size_t b, Vec2 t0, Vec2 t1, int depth, std::vector<Fitted>& out) const {
        const std::size_t count = b - a + 1;
        const Point p0 = pts_[a], p3 = pts_[b];
        const double chord = geom::distance(p0, p3);
        if (count < 4) {
            out.push_back({simple(p0, p3, t0, t1, chord), b});
            return;
        }
        if (depth <= MAX_DEPTH && count >= 6) {
            std::size_t far = a;
            double far_d = -1.0;
            for (std::size_t i = a; i <= b; ++i) {
                const double d = geom::distance(pts_[i], p0);
                if (d >= far_d) {
                    far_d = d;
                    far = i;
                }
            }
            // The run goes far out and comes back near its start, which one cubic follows badly:
            // with a chord of 1 and a farthest sample at 10 it is cut at that sample before any
            // fit is tried.
            if (far_d / 4.0 > chord) {
                split(a, b, std::clamp(far, a + 2, b - 3), t0, t1, depth, out);
                return;
            }
        }
        const std::span<const Point> run(pts_.data() + a, count);
        CubicBez c = curvature::fit_cubic_tangents(run, t0, t1);
        if (!geom::is_finite(c.p1) || !geom::is_finite(c.p2)) c = simple(p0, p3, t0, t1, chord);
        double e1 = 0.0;
        std::size_t worst = a;
        for (std::size_t i = a; i <= b; ++i) {
            const double d = std::sqrt(geom::nearest(c, pts_[i], NEAREST_ACCURACY).distance_sq);
            if (d > e1) {
                e1 = d;
                worst = i;
            }
        }
        double e2 = 0.0;
        // Checks the other direction, from the cubic to the samples, so that a bulge or loop
        // between samples is noticed.
        for (int q = 1; q <= 15; ++q) e2 = std::max(e2, polyline_distance(geom::eval(c, q / 16.0), a, b));
        if ((e1 <= p_.h && e2 <= 1.5 * p_.h) || depth > MAX_DEPTH || count < 6) {
            out.push_back({c, b});
            return;
        }
        // When only the second error is too large there is no worst sample to cut at, so the
        // middle is taken. The clamp leaves samples on both sides and is valid because count is at
        // least 6 here.
        const std::size_t at = e1 <= p_.h ? a + count / 2 : std::clamp(worst, a + 2, b - 3);
        split(a, b, at, t0, t1, depth, out);
    }

private:
    static CubicBez simple(Point p0, Point p3, Vec2 t0, Vec2 t1, double chord) {
        return {p0, p0 + t0 * (chord / 3.0), p3 - t1 * (chord / 3.0), p3};
    }

    void split(std::size_t a, std::size_t b, std::size_t at, Vec2 t0, Vec2 t1, int depth,
               std::vector<Fitted>& out) const {
        // Both halves share this direction, which is what lets append_knots mark the join as
        // smooth.
        const Vec2 d = direction_at(at);
        fit(a, at, t0, d, depth + 1, out);
        fit(at, b, d, t1, depth + 1, out);
    }

    Point point(long i) const {
        // A closed piece repeats its first point at the end: wrap over the distinct ones.
        const long n = long(pts_.size()) - (closed_ ? 1 : 0);
        if (closed_) return pts_[std::size_t(((i % n) + n) % n)];
        return pts_[std::size_t(std::clamp(i, 0L, n - 1))];
    }

    Vec2 direction_at(std::size_t i) const {
        const long k = long(p_.k);
        // Spans k samples each way so that noise between neighbours hardly turns the tangent; the
        // direct neighbours serve when that span closes on itself.
        const Vec2 wide = point(long(i) + k) - point(long(i) - k);
        if (geom::length(wide) >= VANISHING) return unit(wide);
        return unit(point(long(i) + 1) - point(long(i) - 1));
    }

    double polyline_distance(Point q, std::size_t a, std::size_t b) const {
        double best = INFINITY;
        for (std::size_t i = a; i < b; ++i) {
            const Point u = pts_[i], v = pts_[i + 1];
            const Vec2 uv = v - u;
            const double l2 = geom::length_sq(uv);
            double t = l2 > 0.0 ? geom::dot(q - u, uv) / l2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            best = std::min(best, geom::length_sq(q - geom::lerp(u, v, t)));
        }
        return std::sqrt(best);
    }

    const std::vector<Point>& pts_;
    bool closed_;
    const Params& p_;
};

struct PieceFit {
    std::vector<Fitted> cubics;
    std::vector<Sample> samples;  // the resampled points, a closed piece's first one repeated
};

std::optional<PieceFit> fit_piece(std::vector<Sample> samples, std::optional<Vec2> start, std::optional<Vec2> end,
                                  bool closed, const Params& p) {
    samples = resample(samples, closed, p.spacing);
    if (p.s > 0.0) {
        if (cut_spurs(samples, p)) samples = resample(samples, closed, p.spacing);
        smooth_samples(samples, closed, p);
    }
    // Counted before a closed piece repeats its first sample, since the tangent indices must wrap
    // over the distinct ones.
    const std::size_t distinct = samples.size();
    if (distinct < 2) return std::nullopt;
    if (closed) samples.push_back(samples.front());
    std::vector<Point> pts;
    pts.reserve(samples.size());
    for (const auto& s : samples) pts.push_back(s.pos());
    const std::size_t last = pts.size() - 1;
    const std::size_t k = p.k;

    Vec2 t0{}, t1{};
    // Given tangents have length 1, or 0 when no direction was found; the zero ones fall through
    // to an estimate from the samples.
    if (start && geom::length(*start) > 0.5) {
        t0 = *start;
    } else if (closed) {
        const Vec2 d = pts[k % distinct] - pts[(distinct - k % distinct) % distinct];
        t0 = geom::length(d) < VANISHING ? Vec2{} : d * (1.0 / geom::length(d));
    } else {
        const Vec2 d = pts[std::min(k, last)] - pts[0];
        // Coinciding samples divide by zero here; the finite check below turns that into a failed
        // fit.
        t0 = d * (1.0 / geom::length(d));
    }
    if (end && geom::length(*end) > 0.5) {
        t1 = *end;
    } else if (closed) {
        // The same tangent on both sides of the seam keeps a closed piece smooth there.
        t1 = t0;
    } else {
        const Vec2 d = pts[last] - pts[last >= k ? last - k : 0];
        t1 = d * (1.0 / geom::length(d));
    }
    if (!geom::is_finite(t0) || !geom::is_finite(t1)) return std::nullopt;
    PieceFit out;
    PieceFitter(pts, closed, p).fit(0, last, t0, t1, 0, out.cubics);
    out.samples = std::move(samples);
    return out;
}

struct Attributes {
    bool w = false;
    bool a = false;
};

// The run's knots rebuilt from the fitted cubics: `first` and `last` keep their fields.
void append_knots(std::vector<Knot>& out, const PieceFit& fit, Knot last, Attributes attrs) {
    Knot& first = out.back();
    // Must be written before the loop pushes knots, because growing the vector invalidates the
    // reference.
    first.handle_out = round_point(fit.cubics.front().cubic.p1);
    for (std::size_t i = 0; i + 1 < fit.cubics.size(); ++i) {
        const Fitted& c = fit.cubics[i];
        const Sample& at = fit.samples[c.end];
        Knot k;
        const Point join = round_point(c.cubic.p3);
        k.x = join.x;
        k.y = join.y;
        k.handle_in = round_point(c.cubic.p2);
        k.handle_out = round_point(fit.cubics[i + 1].cubic.p1);
        k.smooth = true;
        if (attrs.w && at.w) k.w = round2(*at.w);
        if (attrs.a && at.a) k.a = round1(*at.a);
        out.push_back(k);
    }
    last.handle_in = round_point(fit.cubics.back().cubic.p2);
    out.push_back(last);
}

// The chord must have length, which straighten checks first. On a chord of 100, a control point
// 0.4 off the line passes, while one 1 off, or 1 before the start, does not.
bool nearly_straight(Point p0, Point c, Point p3) {
    const Vec2 chord = p3 - p0;
    const double len = geom::length(chord);
    const Vec2 u = chord * (1.0 / len);
    const double along = geom::dot(c - p0, u);
    const double off = std::abs(geom::cross(u, c - p0));
    return along >= -STRAIGHT_SLACK && along <= len + STRAIGHT_SLACK && off <= STRAIGHT_SLACK;
}

// Cubics that hardly leave their chord become lines; knots left without handles are corners.
void straighten(std::vector<Knot>& run, bool ring) {
    const std::size_t n = run.size();
    const std::size_t segs = ring ? n : n - 1;
    for (std::size_t i = 0; i < segs; ++i) {
        Knot& a = run[i];
        Knot& b = run[(i + 1) % n];
        if (!a.handle_out || !b.handle_in) continue;
        if (geom::distance(a.pos(), b.pos()) < TINY) continue;
        if (nearly_straight(a.pos(), *a.handle_out, b.pos()) && nearly_straight(a.pos(), *b.handle_in, b.pos())) {
            a.handle_out.reset();
            b.handle_in.reset();
        }
    }
    for (auto& k : run) {
        if (!k.handle_in && !k.handle_out && !k.cap && !k.seam) k.smooth = false;
    }
}

// The samples of a refit along the chords of `m` segments from knot `i0`.
double chord_samples(const std::vector<Knot>& knots, std::size_t i0, std::size_t m, const Params& p) {
    // Uses chords instead of arc lengths, so the size of a refit can be judged before anything is
    // sampled.
    double length = 0.0;
    for (std::size_t j = 0; j < m; ++j)
        length += geom::distance(knots[(i0 + j) % knots.size()].pos(), knots[(i0 + j + 1) % knots.size()].pos());
    return length / p.spacing;
}

// A length that is not finite comes from a coordinate that is not: such a run is broken, not
// long, and its fit fails on its own at once.
bool within_samples(double samples) { return !std::isfinite(samples) || samples <= double(MAX_FIT_SAMPLES); }

}  // namespace

bool within_fit_samples(const std::vector<Knot>& knots, bool closed, double s, double d) {
    if (knots.size() < 2) return true;
    return within_samples(chord_samples(knots, 0, closed ? knots.size() : knots.size() - 1, params(s, d, 0.0)));
}

std::optional<std::vector<Knot>> refit_run(const std::vector<Knot>& knots, bool closed, std::size_t i0,
                                           std::size_t m, double s, double d, double theta) {
    const std::size_t n = knots.size();
    // An open run must end at an existing knot, and only a closed contour may use all n segments.
    if (n < 2 || m == 0 || m > (closed ? n : n - 1) || (!closed && i0 + m > n - 1) || i0 >= n) return std::nullopt;
    const Params p = params(s, d, theta);
    if (!within_samples(chord_samples(knots, i0, m, p))) return std::nullopt;
    const Ring ring{knots, closed};
    const bool whole = closed && m == n;
    Attributes attrs;
    for (const auto& k : knots) {
        attrs.w = attrs.w || k.w.has_value();
        attrs.a = attrs.a || k.a.has_value();
    }

    std::vector<std::size_t> corners;  // positions along the run
    // The end knots of a partial run are split points already, so the search covers its interior;
    // a whole contour has no ends and tests each knot.
    for (std::size_t i = whole ? 0 : 1; i < (whole ? n : m); ++i) {
        if (is_corner(ring, (i0 + i) % n, p)) corners.push_back(i);
    }

    if (whole && corners.empty()) {
        auto samples = sample_piece(ring, 0, n, p.delta);
        // The last sample repeats the first, while the closed resampling adds the closing edge
        // itself.
        samples.pop_back();
        const auto fit = fit_piece(std::move(samples), std::nullopt, std::nullopt, true, p);
        if (!fit) return std::nullopt;
        std::vector<Knot> out{knots[0]};
        append_knots(out, *fit, knots[0], attrs);
        // The first knot was appended again as the last one; its incoming handle moves to the
        // front and the copy goes.
        out.front().handle_in = out.back().handle_in;
        out.pop_back();
        straighten(out, true);
        return out;
    }

    // Split points as positions from `base`, the last one the run's end.
    std::size_t base = i0;
    std::size_t length = m;
    std::vector<std::size_t> splits;
    if (whole) {
        // Starting at a corner avoids an artificial cut. With 8 knots, i0 = 0 and corners 2 and 5,
        // base is 2 and the splits are 0, 3, 8.
        base = (i0 + corners.front()) % n;
        for (std::size_t c : corners) splits.push_back(c - corners.front());
        length = n;
    } else {
        splits.push_back(0);
        splits.insert(splits.end(), corners.begin(), corners.end());
    }
    splits.push_back(length);

    std::vector<Knot> run{knots[base]};
    for (std::size_t q = 0; q + 1 < splits.size(); ++q) {
        const std::size_t from = (base + splits[q]) % n;
        const std::size_t count = splits[q + 1] - splits[q];
        const std::size_t to = (from + count) % n;
        std::optional<Vec2> start, end;
        // Where the run meets an untouched segment at a smooth knot, that segment's direction is
        // imposed, so that the join stays smooth.
        if (!whole && q == 0 && knots[from].smooth && (closed || from != 0)) start = unit(ring.incoming(from));
        if (!whole && q + 2 == splits.size() && knots[to].smooth && (closed || to != n - 1)) end = unit(ring.outgoing(to));
        const auto fit = fit_piece(sample_piece(ring, from, count, p.delta), start, end, false, p);
        if (!fit) return std::nullopt;
        append_knots(run, *fit, knots[to], attrs);
    }

    if (whole) {
        run.front().handle_in = run.back().handle_in;
        run.pop_back();
        straighten(run, true);
        return run;
    }
    straighten(run, false);
    std::vector<Knot> out;
    if (!closed) {
        out.insert(out.end(), knots.begin(), knots.begin() + std::ptrdiff_t(i0));
        out.insert(out.end(), run.begin(), run.end());
        out.insert(out.end(), knots.begin() + std::ptrdiff_t(i0 + m + 1), knots.end());
        return out;
    }
    out = std::move(run);
    // The result begins at knot i0. With n = 6, i0 = 4 and m = 3 the run holds knots 4, 5, 0, 1,
    // and knots 2 and 3 follow.
    for (std::size_t j = i0 + m + 1; j < i0 + n; ++j) out.push_back(knots[j % n]);
    return out;
}

}  // namespace quillery::fair
