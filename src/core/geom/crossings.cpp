// Crossings of two curves, for the boolean sweep: each curve cut at its extrema into pieces
// monotone in x and y (whose boxes are the boxes of their end points), pairs of pieces whose
// boxes meet halved until their tangent directions cannot be parallel, where the two pieces
// cross at most once and Newton steps from their chords' crossing find it.
#include <cmath>

#include "core/geom/geom.h"
#include "core/geom/internal.h"

namespace quillery::geom::detail {

namespace {

inline double lo(double a, double b) { return a < b ? a : b; }
inline double hi(double a, double b) { return a < b ? b : a; }

inline double box_size(const CubicBez& c) { return std::fabs(c.p3.x - c.p0.x) + std::fabs(c.p3.y - c.p0.y); }

// A piece of one of the curves: its control points and its parameters on the whole curve, and
// what the tests below work out from it alone, kept once worked out (a piece meets several
// halves of the other curve's piece).
struct Span {
    CubicBez c;
    double t0, t1;
    // The box of its end points (which is its box: the piece is monotone) and that box's
    // width plus height.
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0, size = 0.0;
    // Its band (see outside_band) without the slack, as the distances of its control points
    // from its chord: `inv` is 1 / |chord|, or 0 when the chord has no length (no band).
    mutable bool banded = false;
    mutable double inv = 0.0, below = 0.0, above = 0.0;
    // The tangent of its cone's half-width (see cone), negative for none.
    mutable bool coned = false;
    mutable double width = 0.0;

    Span() = default;
    Span(const CubicBez& c_, double t0_, double t1_)
        : c(c_), t0(t0_), t1(t1_), x0(lo(c_.p0.x, c_.p3.x)), x1(hi(c_.p0.x, c_.p3.x)), y0(lo(c_.p0.y, c_.p3.y)),
          y1(hi(c_.p0.y, c_.p3.y)), size(box_size(c_)) {}
};

// Pairs of pieces looked at before the search gives up (curves running along each other).
constexpr std::size_t PAIR_BUDGET = 4096;
// Newton steps tried from a pair's chords before the pair is halved again.
constexpr int NEWTON_STEPS = 12;
// Deepest halving (a piece of 2^-48 of its curve is far below any tolerance).
constexpr int MAX_DEPTH = 48;


bool boxes_meet(const Span& a, const Span& b, double slack) {
    return a.x0 <= b.x1 + slack && b.x0 <= a.x1 + slack && a.y0 <= b.y1 + slack && b.y0 <= a.y1 + slack;
}

// The tangent of the half-width of a cone about the piece's chord that holds every tangent of
// the piece (the derivative is a positive blend of the control polygon's legs); none (a negative
// value) when a leg turns back from the chord. The chord is returned in `chord`.
double cone(const CubicBez& c, Vec2& chord) {
    chord = c.p3 - c.p0;
    if (chord.x == 0.0 && chord.y == 0.0) return -1.0;
    double widest = 0.0;
    for (Vec2 leg : {c.p1 - c.p0, c.p2 - c.p1, c.p3 - c.p2}) {
        if (leg.x == 0.0 && leg.y == 0.0) continue;
        const double d = dot(chord, leg);
        if (!(d > 0.0)) return -1.0;
        widest = hi(widest, std::fabs(cross(chord, leg)) / d);
    }
    return widest;
}

// The same, kept in the span.
double cone_of(const Span& s) {
    if (!s.coned) {
        s.coned = true;
        Vec2 chord;
        s.width = cone(s.c, chord);
    }
    return s.width;
}

// Whether no tangent of one piece is parallel to a tangent of the other: then the two cross at
// most once (between two crossings each would have a tangent parallel to the line through them).
// The chords' angle (folded below a right angle) must exceed the two half-widths together:
// tan(angle) > tan(wa + wb) = (ta + tb) / (1 - ta·tb).
bool cones_apart(const Span& a, const Span& b) {
    const double ta = cone_of(a);
    if (!(ta >= 0.0)) return false;
    const double tb = cone_of(b);
    if (!(tb >= 0.0) || !(ta * tb < 1.0)) return false;
    const Vec2 ca = a.c.p3 - a.c.p0, cb = b.c.p3 - b.c.p0;
    const double sine = std::fabs(cross(ca, cb)), cosine = std::fabs(dot(ca, cb));
    return sine * (1.0 - ta * tb) > (ta + tb) * cosine * (1.0 + 1e-9) + 1e-300;
}

// Whether cones_apart may hold, told from the pieces' bands (both worked out) without their
// cones: a cone is at least as wide as its band is wide over its chord's length (the legs'
// steps across the chord add up to the band, their steps along it to the chord, when no leg
// turns back), so chords closer in angle than the two bands allow cannot have cones apart. The
// margin is far above the rounding of either test.
bool cones_may_part(const Span& a, const Span& b) {
    if (a.inv == 0.0 || b.inv == 0.0) return false;
    const Vec2 ca = a.c.p3 - a.c.p0, cb = b.c.p3 - b.c.p0;
    const double sine = std::fabs(cross(ca, cb)), cosine = std::fabs(dot(ca, cb));
    const double narrowest = (a.above - a.below) * a.inv + (b.above - b.below) * b.inv;
    return !(sine <= narrowest * cosine * (1.0 - 1e-6));
}

// Whether the piece `b` lies wholly on one side of the band about `a`'s chord that holds `a`
// (the band of its control points).
bool outside_band(const CubicBez& a, const CubicBez& b, double slack) {
    const Vec2 chord = a.p3 - a.p0;
    const double len2 = length_sq(chord);
    if (!(len2 > 0.0)) return false;
    const double inv = 1.0 / std::sqrt(len2);
    auto dist = [&](Point q) { return cross(chord, q - a.p0) * inv; };
    const double d1 = dist(a.p1), d2 = dist(a.p2);
    const double below = lo(0.0, lo(d1, d2)) - slack, above = hi(0.0, hi(d1, d2)) + slack;
    const double e0 = dist(b.p0), e1 = dist(b.p1), e2 = dist(b.p2), e3 = dist(b.p3);
    return (e0 > above && e1 > above && e2 > above && e3 > above) || (e0 < below && e1 < below && e2 < below && e3 < below);
}

// The same test with `a`'s band kept in the span.
bool outside_band(const Span& a, const CubicBez& b, double slack) {
    const CubicBez& c = a.c;
    const Vec2 chord = c.p3 - c.p0;
    if (!a.banded) {
        a.banded = true;
        const double len2 = length_sq(chord);
        if (len2 > 0.0) {
            a.inv = 1.0 / std::sqrt(len2);
            const double d1 = cross(chord, c.p1 - c.p0) * a.inv, d2 = cross(chord, c.p2 - c.p0) * a.inv;
            a.below = lo(0.0, lo(d1, d2));
            a.above = hi(0.0, hi(d1, d2));
        }
    }
    if (a.inv == 0.0) return false;
    auto dist = [&](Point q) { return cross(chord, q - c.p0) * a.inv; };
    const double below = a.below - slack, above = a.above + slack;
    const double e0 = dist(b.p0), e1 = dist(b.p1), e2 = dist(b.p2), e3 = dist(b.p3);
    return (e0 > above && e1 > above && e2 > above && e3 > above) || (e0 < below && e1 < below && e2 < below && e3 < below);
}


// Two pieces leaving one point P: whether they cannot meet again. A second meeting point Q would
// make Q − P a blend of each piece's tangents taken outward from P, so it is enough that the
// cones of those outward tangents lie apart: the angle between the outward chords exceeds the
// two half-widths together.
bool leave_apart(const Span& a, bool a_from_end, const Span& b, bool b_from_end) {
    const double ta = cone_of(a);
    if (!(ta >= 0.0)) return false;
    const double tb = cone_of(b);
    if (!(tb >= 0.0) || !(ta * tb < 1.0)) return false;
    Vec2 ca = a.c.p3 - a.c.p0, cb = b.c.p3 - b.c.p0;
    if (a_from_end) ca = -ca;
    if (b_from_end) cb = -cb;
    // angle(ca, cb) > wa + wb, with wa + wb below a right angle: either the chords point apart
    // by more than a right angle, or tan(angle) exceeds tan(wa + wb).
    const double sine = std::fabs(cross(ca, cb)), cosine = dot(ca, cb);
    if (cosine <= 0.0) return true;
    return sine * (1.0 - ta * tb) > (ta + tb) * cosine * (1.0 + 1e-9) + 1e-300;
}

struct Search {
    CubicBez a, b;
    double slack;   // boxes this close are taken as meeting
    double leaf;    // pieces whose boxes are both smaller are solved from their chords
    double shared;  // parameters this close to an end shared by the curves are that end
    bool shared_end[2][2] = {};
    bool any_shared = false;
    std::size_t pairs = 0;
    std::vector<CurveCrossing>* out;

    void record(double s, double t) {
        s = s < 0.0 ? 0.0 : s > 1.0 ? 1.0 : s;
        t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
        for (const CurveCrossing& x : *out)
            if (std::fabs(x.ta - s) <= 1e-9 && std::fabs(x.tb - t) <= 1e-9) return;
        out->push_back({s, t, lerp(eval(a, s), eval(b, t), 0.5)});
    }

    // Newton steps on a(s) = b(t) from (s, t), kept near the pieces' spans; true when they
    // settle on a point of both spans.
    bool newton(double& s, double& t, const Span& pa, const Span& pb) const {
        const double wa = pa.t1 - pa.t0, wb = pb.t1 - pb.t0;
        for (int i = 0; i < NEWTON_STEPS; ++i) {
            const Vec2 f = eval(a, s) - eval(b, t);
            const Vec2 da = deriv(a, s), db = deriv(b, t);
            const double det = cross(da, db);
            if (!(std::fabs(det) > 0.0)) return false;
            const double ds = -cross(f, db) / det, dt = cross(da, f) / det;
            if (!std::isfinite(ds) || !std::isfinite(dt)) return false;
            s += ds;
            t += dt;
            if (s < pa.t0 - wa || s > pa.t1 + wa || t < pb.t0 - wb || t > pb.t1 + wb) return false;
            if (std::fabs(ds) <= 1e-15 + 1e-13 * wa && std::fabs(dt) <= 1e-15 + 1e-13 * wb) {
                constexpr double IN = 1e-12;
                return s >= pa.t0 - IN && s <= pa.t1 + IN && t >= pb.t0 - IN && t <= pb.t1 + IN;
            }
        }
        return false;
    }

    // The crossing of the two pieces' chords, as parameters on the whole curves.
    bool chords(const Span& pa, const Span& pb, double& s, double& t) const {
        const Vec2 ca = pa.c.p3 - pa.c.p0, cb = pb.c.p3 - pb.c.p0, d = pb.c.p0 - pa.c.p0;
        const double den = cross(ca, cb);
        if (!(std::fabs(den) > 0.0)) return false;
        const double u = cross(d, cb) / den, v = cross(d, ca) / den;
        if (!(u >= -1e-9 && u <= 1.0 + 1e-9 && v >= -1e-9 && v <= 1.0 + 1e-9)) return false;
        s = pa.t0 + (pa.t1 - pa.t0) * std::fmin(std::fmax(u, 0.0), 1.0);
        t = pb.t0 + (pb.t1 - pb.t0) * std::fmin(std::fmax(v, 0.0), 1.0);
        return true;
    }

    // Both pieces within the stretch by an end the curves share, where the caller takes any
    // crossing for that end.
    bool at_shared_end(const Span& pa, const Span& pb) const {
        for (int ea = 0; ea < 2; ++ea)
            for (int eb = 0; eb < 2; ++eb) {
                if (!shared_end[ea][eb]) continue;
                const bool na = ea ? pa.t0 >= 1.0 - shared : pa.t1 <= shared;
                const bool nb = eb ? pb.t0 >= 1.0 - shared : pb.t1 <= shared;
                if (na && nb) return true;
            }
        return false;
    }

    // False when the pairs exceed the budget.
    bool pair(const Span& pa, const Span& pb, int depth) {
        if (!boxes_meet(pa, pb, slack)) return true;
        if (++pairs > PAIR_BUDGET) return false;
        if (any_shared) {
            if (at_shared_end(pa, pb)) return true;
            // Pieces leaving an end the curves share, which cannot meet again beyond it.
            for (int ea = 0; ea < 2; ++ea)
                for (int eb = 0; eb < 2; ++eb)
                    if (shared_end[ea][eb] && (ea ? pa.t1 == 1.0 : pa.t0 == 0.0) && (eb ? pb.t1 == 1.0 : pb.t0 == 0.0) &&
                        leave_apart(pa, ea == 1, pb, eb == 1))
                        return true;
        }
        if (outside_band(pa, pb.c, slack) || outside_band(pb, pa.c, slack)) return true;
        const double sa = pa.size, sb = pb.size;
        if ((sa <= leaf && sb <= leaf) || depth >= MAX_DEPTH) {
            double s, t;
            if (chords(pa, pb, s, t)) {
                double ns = s, nt = t;
                if (newton(ns, nt, pa, pb)) record(ns, nt);
                else record(s, t);
            }
            return true;
        }
        if (cones_may_part(pa, pb) && cones_apart(pa, pb)) {
            double s = 0.5 * (pa.t0 + pa.t1), t = 0.5 * (pb.t0 + pb.t1);
            chords(pa, pb, s, t);
            if (newton(s, t, pa, pb)) {
                record(s, t);
                return true;
            }
        }
        const bool halve_a = sa >= sb;
        const Span& big = halve_a ? pa : pb;
        const auto [l, r] = split(big.c, 0.5);
        const double tm = 0.5 * (big.t0 + big.t1);
        const Span left(l, big.t0, tm), right(r, tm, big.t1);
        if (halve_a) return pair(left, pb, depth + 1) && pair(right, pb, depth + 1);
        return pair(pa, left, depth + 1) && pair(pa, right, depth + 1);
    }
};

// The pieces of a curve between its extrema.
int monotone_spans(const CubicBez& c, Span* out) {
    const Extrema ex = extrema(c);
    int n = 0;
    double t0 = 0.0;
    for (double t : ex) {
        if (t - t0 <= 0.0) continue;
        out[n++] = Span(subsegment(c, t0, t), t0, t);
        t0 = t;
    }
    out[n++] = Span(subsegment(c, t0, 1.0), t0, 1.0);
    return n;
}

}  // namespace

bool curve_crossings(const PathSeg& a, const PathSeg& b, double leaf, double shared_end,
                     std::vector<CurveCrossing>& out) {
    out.clear();
    Search search{a.to_cubic(), b.to_cubic(), leaf * 1e-3, leaf, shared_end};
    search.out = &out;
    for (int ea = 0; ea < 2; ++ea)
        for (int eb = 0; eb < 2; ++eb)
            search.any_shared |= search.shared_end[ea][eb] = (ea ? a.end() : a.start()) == (eb ? b.end() : b.start());
    // The whole curves first: apart across either one's band, or leaving their shared end
    // apart, they meet nowhere else.
    if (outside_band(search.a, search.b, search.slack) || outside_band(search.b, search.a, search.slack)) return true;
    const Span whole_a(search.a, 0.0, 1.0), whole_b(search.b, 0.0, 1.0);
    for (int ea = 0; ea < 2; ++ea)
        for (int eb = 0; eb < 2; ++eb)
            if (search.shared_end[ea][eb] && leave_apart(whole_a, ea == 1, whole_b, eb == 1)) return true;
    Span sa[5], sb[5];
    const int na = monotone_spans(search.a, sa), nb = monotone_spans(search.b, sb);
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j)
            if (!search.pair(sa[i], sb[j], 0)) {
                out.clear();
                return false;
            }
    return true;
}

}  // namespace quillery::geom::detail
