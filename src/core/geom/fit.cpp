#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/geom/arc.h"
#include "core/geom/geom.h"
#include "core/geom/subpath.h"

namespace quillery::geom {

void CurveSource::breaks(double, double, std::vector<double>&) const {}

namespace {

// Even samples per parameter range for the least-squares fit and the error measure.
constexpr int FIT_SAMPLES = 20;
// Rounds of parameter correction (each sample re-projected onto the current cubic).
constexpr int FIT_ROUNDS = 3;
// Deepest subdivision: 2^16 cubics per source before the fit gives up refining.
constexpr int MAX_FIT_DEPTH = 16;
// A parameter range shorter than this is accepted whatever its error (a cusp of the source).
constexpr double MIN_RANGE = 1e-7;
// A quick fit moves each sample's parameter by this many Newton steps a round.
constexpr int QUICK_NEWTON_STEPS = 2;
// A quick fit's end is searched until it is known to this fraction of the curve's reach.
constexpr double QUICK_END_RESOLUTION = 1.0 / 128;

// Two lanes of doubles: each lane does the arithmetic of the scalar code, in the same order.
using Lanes = double __attribute__((vector_size(16)));
using LaneMask = long long __attribute__((vector_size(16)));

// Both square roots, correctly rounded as std::sqrt's.
Lanes lane_sqrt(Lanes v) {
#ifdef __SSE2__
    return (Lanes)_mm_sqrt_pd((__m128d)v);
#else
    return Lanes{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}

Vec2 unit_or_zero(Vec2 v) {
    double len = length(v);
    return len > 0.0 && std::isfinite(len) ? v * (1.0 / len) : Vec2{0, 0};
}

// The tangent of the source at t, looking into the range [t0, t1]; a vanishing derivative is
// replaced by the direction to a nearby point.
Vec2 tangent(const CurveSource& s, double t, double t0, double t1, bool at_start) {
    Vec2 d = unit_or_zero(s.deriv(t));
    if (d.x != 0.0 || d.y != 0.0) return d;
    for (double frac : {1e-6, 1e-3, 0.05, 0.5, 1.0}) {
        double u = at_start ? t + (t1 - t0) * frac : t - (t1 - t0) * frac;
        Vec2 chord = at_start ? s.point(u) - s.point(t) : s.point(t) - s.point(u);
        d = unit_or_zero(chord);
        if (d.x != 0.0 || d.y != 0.0) return d;
    }
    return {0, 0};
}

struct Sample {
    Point p;
    double u;  // parameter on the cubic
};

struct FitResult {
    CubicBez cubic;
    double error;
};

// Least-squares lengths of the two handles along fixed end directions.
CubicBez fit_handles(Point p0, Point p3, Vec2 d0, Vec2 d1, const std::vector<Sample>& samples) {
    double chord = distance(p0, p3);
    double a11 = 0, a12 = 0, a22 = 0, r1 = 0, r2 = 0;
    double cos01 = dot(d0, d1);
    for (const Sample& s : samples) {
        double u = s.u, mu = 1.0 - u;
        double b0 = mu * mu * mu, b1 = 3 * mu * mu * u, b2 = 3 * mu * u * u, b3 = u * u * u;
        Vec2 r = s.p - (p0 * (b0 + b1) + p3 * (b2 + b3));
        a11 += b1 * b1;
        a12 -= b1 * b2 * cos01;
        a22 += b2 * b2;
        r1 += b1 * dot(d0, r);
        r2 -= b2 * dot(d1, r);
    }
    double det = a11 * a22 - a12 * a12;
    double alpha = chord / 3.0, beta = chord / 3.0;
    if (std::fabs(det) > 1e-12 * (a11 * a22 + 1e-300)) {
        double a = (r1 * a22 - a12 * r2) / det;
        double b = (a11 * r2 - a12 * r1) / det;
        // Handles that point backwards or reach far beyond the chord are not a fit but a loop.
        if (a > 1e-3 * chord && b > 1e-3 * chord && a < 3 * chord && b < 3 * chord) {
            alpha = a;
            beta = b;
        }
    }
    return {p0, p0 + d0 * alpha, p3 - d1 * beta, p3};
}

// The point of `c` nearest to `p`, searched by Newton's method on the derivative of the squared
// distance from the parameter `u`, where the sample lay on the last cubic: a fitted cubic moves
// little from round to round, so a few steps settle. When they do not (the distance is not convex
// along the way, or the steps wander), the full root search answers. The ends are candidates as
// in the full search.
Nearest nearest_from(const CubicBez& c, Point p, double u) {
    // Power basis: B(t) = ((a·t + b)·t + e)·t + p0.
    const Vec2 a = c.p3 - c.p0 + (c.p1 - c.p2) * 3.0, b = (c.p0 - c.p1 * 2.0 + c.p2) * 3.0, e = (c.p1 - c.p0) * 3.0;
    const Vec2 r0 = c.p0 - p;
    double t = u < 0.0 ? 0.0 : u > 1.0 ? 1.0 : u;
    bool settled = false;
    for (int step = 0; step < 8; ++step) {
        const Vec2 r = r0 + ((a * t + b) * t + e) * t;
        const Vec2 d1 = (a * (3.0 * t) + b * 2.0) * t + e;
        const Vec2 d2 = a * (6.0 * t) + b * 2.0;
        const double f = dot(r, d1), df = dot(d1, d1) + dot(r, d2);
        if (!(df > 0.0)) break;
        double next = t - f / df;
        next = next < 0.0 ? 0.0 : next > 1.0 ? 1.0 : next;
        if (std::fabs(next - t) <= 1e-12) {
            t = next;
            settled = true;
            break;
        }
        t = next;
    }
    if (!settled) return nearest(c, p, 1e-9);
    Nearest best{0.0, length_sq(c.p0 - p)};
    const double d1 = length_sq(c.p3 - p);
    if (d1 < best.distance_sq) best = {1.0, d1};
    const double dd = length_sq(eval(c, t) - p);
    if (dd < best.distance_sq) best = {t, dd};
    return best;
}

// A few Newton steps of the nearest point from `u`, kept in [0, 1], without the full search: the
// distance where they land bounds the nearest distance from above (the ends are candidates too).
Nearest nearest_steps(const CubicBez& c, Point p, double u, int steps) {
    const Vec2 a = c.p3 - c.p0 + (c.p1 - c.p2) * 3.0, b = (c.p0 - c.p1 * 2.0 + c.p2) * 3.0, e = (c.p1 - c.p0) * 3.0;
    const Vec2 r0 = c.p0 - p;
    double t = u < 0.0 ? 0.0 : u > 1.0 ? 1.0 : u;
    for (int step = 0; step < steps; ++step) {
        const Vec2 r = r0 + ((a * t + b) * t + e) * t;
        const Vec2 d1 = (a * (3.0 * t) + b * 2.0) * t + e;
        const Vec2 d2 = a * (6.0 * t) + b * 2.0;
        const double f = dot(r, d1), df = dot(d1, d1) + dot(r, d2);
        if (!(df > 0.0)) break;
        const double next = t - f / df;
        t = next < 0.0 ? 0.0 : next > 1.0 ? 1.0 : next;
    }
    Nearest best{t, length_sq(r0 + ((a * t + b) * t + e) * t)};
    const double d0 = length_sq(r0), d1 = length_sq(c.p3 - p);
    if (d0 < best.distance_sq) best = {0.0, d0};
    if (d1 < best.distance_sq) best = {1.0, d1};
    return best;
}

// nearest_steps for N samples at once (lanes of type L, masks of type M): lane k's operations
// are those of nearest_steps(c, samples[k].p, samples[k].u, steps), so are its answers.
template <class L, class M, int N>
[[gnu::always_inline]] inline void nearest_lanes(const CubicBez& c, const Sample* samples, int steps, Nearest* out) {
    const Vec2 a = c.p3 - c.p0 + (c.p1 - c.p2) * 3.0, b = (c.p0 - c.p1 * 2.0 + c.p2) * 3.0, e = (c.p1 - c.p0) * 3.0;
    L px, py, u;
    for (int k = 0; k < N; ++k) px[k] = samples[k].p.x, py[k] = samples[k].p.y, u[k] = samples[k].u;
    const L zero = L{}, one = zero + 1.0;
    const L r0x = c.p0.x - px, r0y = c.p0.y - py;
    L t = u < zero ? zero : u > one ? one : u;
    M active = zero == zero;
    for (int step = 0; step < steps; ++step) {
        const L rx = r0x + ((a.x * t + b.x) * t + e.x) * t, ry = r0y + ((a.y * t + b.y) * t + e.y) * t;
        const L d1x = (a.x * (3.0 * t) + b.x * 2.0) * t + e.x, d1y = (a.y * (3.0 * t) + b.y * 2.0) * t + e.y;
        const L d2x = a.x * (6.0 * t) + b.x * 2.0, d2y = a.y * (6.0 * t) + b.y * 2.0;
        const L f = rx * d1x + ry * d1y, df = (d1x * d1x + d1y * d1y) + (rx * d2x + ry * d2y);
        active &= df > zero;
        bool any = false;
        for (int k = 0; k < N; ++k) any = any || active[k] != 0;
        if (!any) break;
        L next = t - f / df;
        next = next < zero ? zero : next > one ? one : next;
        t = active ? next : t;
    }
    const L rx = r0x + ((a.x * t + b.x) * t + e.x) * t, ry = r0y + ((a.y * t + b.y) * t + e.y) * t;
    L dist = rx * rx + ry * ry;
    const L d0 = r0x * r0x + r0y * r0y;
    const L ex = c.p3.x - px, ey = c.p3.y - py;
    const L d1 = ex * ex + ey * ey;
    const M m0 = d0 < dist;
    t = m0 ? zero : t;
    dist = m0 ? d0 : dist;
    const M m1 = d1 < dist;
    t = m1 ? one : t;
    dist = m1 ? d1 : dist;
    for (int k = 0; k < N; ++k) out[k] = {t[k], dist[k]};
}

void nearest_steps2(const CubicBez& c, const Sample* samples, int steps, Nearest* out) {
    nearest_lanes<Lanes, LaneMask, 2>(c, samples, steps, out);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Four at a time where the processor has AVX2 (without fused multiply-adds: the same roundings).
using Lanes4 = double __attribute__((vector_size(32)));
using LaneMask4 = long long __attribute__((vector_size(32)));
[[gnu::target("avx2")]] void nearest_steps4(const CubicBez& c, const Sample* samples, int steps, Nearest* out) {
    nearest_lanes<Lanes4, LaneMask4, 4>(c, samples, steps, out);
}
// (The processor is looked at before the built-in tests are used: this runs among the constructors.)
const bool HAS_AVX2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#else
constexpr bool HAS_AVX2 = false;
void nearest_steps4(const CubicBez& c, const Sample* samples, int steps, Nearest* out) {
    nearest_steps2(c, samples, steps, out);
    nearest_steps2(c, samples + 2, steps, out + 2);
}
#endif

class Fitter {
public:
    Fitter(const CurveSource& source, double accuracy, const std::atomic<bool>* cancel, bool quick)
        : src_(source), accuracy_(accuracy), cancel_(cancel), quick_(quick) {}

    bool failed() const { return failed_; }

    FitResult fit_range(double t0, double t1) {
        Point p0 = src_.point(t0), p3 = src_.point(t1);
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
            failed_ = true;
            return {{p0, p0, p3, p3}, 0};
        }
        if (!is_finite(p0) || !is_finite(p3)) {
            failed_ = true;
            return {{p0, p0, p3, p3}, 0};
        }
        // Every range of one curve's end search starts at the same parameter, so with the same
        // tangent unless the derivative vanishes there (its stand-in looks along the range).
        if (!(t0 == start_t_)) {
            start_t_ = t0;
            start_d_ = unit_or_zero(src_.deriv(t0));
        }
        Vec2 d0 = start_d_.x != 0.0 || start_d_.y != 0.0 ? start_d_ : tangent(src_, t0, t0, t1, true);
        Vec2 d1 = tangent(src_, t1, t0, t1, false);
        samples_.clear();
        for (int i = 1; i < FIT_SAMPLES; ++i) {
            double u = double(i) / FIT_SAMPLES;
            samples_.push_back({src_.point(t0 + (t1 - t0) * u), u});
        }
        extra_.clear();
        src_.breaks(t0, t1, extra_);
        for (double t : extra_) samples_.push_back({src_.point(t), (t - t0) / (t1 - t0)});
        for (const Sample& s : samples_) {
            if (!is_finite(s.p)) {
                failed_ = true;
                return {{p0, p0, p3, p3}, 0};
            }
        }
        double best_err = 1e300, last_err = 1e300;
        CubicBez best{p0, p0, p3, p3};
        for (int round = 0; round <= FIT_ROUNDS; ++round) {
            CubicBez c = fit_handles(p0, p3, d0, d1, samples_);
            // The same cubic as the last round's projects the samples to the same parameters:
            // every further round would repeat it.
            if (round > 0 && c.p1 == last_.p1 && c.p2 == last_.p2) break;
            last_ = c;
            double err = 0;
            if (quick_) {
                // The samples four or two at a time, then as one by one (the same nearest points).
                const std::size_t count = samples_.size();
                const double stop = best_err * best_err;
                const std::size_t group = HAS_AVX2 ? 4 : 2;
                std::size_t j = 0;
                bool cut = false;
                for (std::size_t width = group; width >= 2; width /= 2) {
                    for (; j + width <= count && !cut; j += width) {
                        Nearest n[4];
                        if (width == 4) nearest_steps4(c, &samples_[j], QUICK_NEWTON_STEPS, n);
                        else nearest_steps2(c, &samples_[j], QUICK_NEWTON_STEPS, n);
                        for (std::size_t k = 0; k < width; ++k) {
                            samples_[j + k].u = n[k].t;
                            // As fmax: a NaN distance is passed over.
                            if (n[k].distance_sq > err) err = n[k].distance_sq;
                            if (round == FIT_ROUNDS && err >= stop) {
                                cut = true;
                                break;
                            }
                        }
                    }
                }
                if (!cut && j < count) {
                    Sample& s = samples_[j];
                    const Nearest n = nearest_steps(c, s.p, s.u, QUICK_NEWTON_STEPS);
                    s.u = n.t;
                    if (n.distance_sq > err) err = n.distance_sq;
                }
            } else {
                for (Sample& s : samples_) {
                    Nearest n = nearest_from(c, s.p, s.u);
                    s.u = n.t;
                    if (n.distance_sq > err) err = n.distance_sq;  // as fmax: a NaN distance is passed over
                    // The last round's parameters serve no further round: once it cannot beat the
                    // best cubic, the rest of its samples need not be measured.
                    if (round == FIT_ROUNDS && std::sqrt(err) >= best_err) break;
                }
            }
            err = std::sqrt(err);
            if (err < best_err) {
                best_err = err;
                best = c;
            }
            if (best_err <= accuracy_ * (quick_ ? 1.0 : 0.25)) break;
            // A quick fit whose error is still far above the accuracy after a round or two will
            // not come within it: on a sheet of text no fit that did was above 4.4 times the
            // accuracy after its second round or 1.9 times after its third. Nor will one whose
            // error, shrinking round by round as it last did, would stay above it.
            if (quick_ && ((round == 1 && best_err > 8 * accuracy_) || (round == 2 && best_err > 3 * accuracy_))) break;
            if (quick_ && round >= 1 && round < FIT_ROUNDS) {
                const double q = err / last_err;
                if (!(q < 1.0) || err * std::pow(q, FIT_ROUNDS - round) > accuracy_) break;
            }
            last_err = err;
        }
        // A fit beyond the accuracy is refused whatever its length.
        if (best_err > accuracy_) return {best, best_err};
        // Samples measure source-to-curve only; a cubic that loops between them is longer
        // than the source by far, which the arc lengths reveal.
        double src_len = 0;
        Point prev = p0;
        for (int i = 1; i <= FIT_SAMPLES; ++i) {
            // A quick fit reads the source's points at its samples' places.
            Point q = i == FIT_SAMPLES ? p3 : quick_ ? samples_[i - 1].p : src_.point(t0 + (t1 - t0) * i / FIT_SAMPLES);
            src_len += distance(prev, q);
            prev = q;
        }
        // The control polygon is at least as long as the cubic: within the bound it needs no
        // measure.
        const double bound = 1.2 * src_len + 2 * accuracy_;
        const double polygon = distance(best.p0, best.p1) + distance(best.p1, best.p2) + distance(best.p2, best.p3);
        if (!(polygon <= bound) && arc_length(best, accuracy_) > bound) best_err = std::fmax(best_err, 2 * accuracy_ + 1);
        return {best, best_err};
    }

    void subdivide(double t0, double t1, int depth, BezPath& out) {
        FitResult r = fit_range(t0, t1);
        if (failed_) return;
        if (r.error <= accuracy_ || depth >= MAX_FIT_DEPTH || t1 - t0 < MIN_RANGE) {
            out.curve_to(r.cubic.p1, r.cubic.p2, r.cubic.p3);
            return;
        }
        double m = 0.5 * (t0 + t1);
        subdivide(t0, m, depth + 1, out);
        subdivide(m, t1, depth + 1, out);
    }

    // Greedy: each cubic is stretched as far as the accuracy allows (found by bisection on its
    // end parameter), which minimises the count when shorter ranges always fit at least as well.
    void optimize(BezPath& out) {
        double t0 = 0.0;
        int guard = 0;
        while (t0 < 1.0 && !failed_ && guard++ < (1 << MAX_FIT_DEPTH)) {
            FitResult whole = fit_range(t0, 1.0);
            if (failed_) return;
            if (whole.error <= accuracy_) {
                out.curve_to(whole.cubic.p1, whole.cubic.p2, whole.cubic.p3);
                return;
            }
            double lo = t0, hi = 1.0;
            FitResult good{};
            bool have = false;
            for (int i = 0; i < 14 || !have; ++i) {
                // A quick fit's end is found to a fraction of the curve's reach, not of the rest.
                if (quick_ && have && hi - lo <= (lo - t0) * QUICK_END_RESOLUTION) break;
                double mid = 0.5 * (lo + hi);
                if (mid - t0 < MIN_RANGE) {
                    good = fit_range(t0, t0 + MIN_RANGE);
                    lo = t0 + MIN_RANGE;
                    have = true;
                    break;
                }
                FitResult r = fit_range(t0, mid);
                if (failed_) return;
                if (r.error <= accuracy_) {
                    lo = mid;
                    good = r;
                    have = true;
                } else {
                    hi = mid;
                }
            }
            out.curve_to(good.cubic.p1, good.cubic.p2, good.cubic.p3);
            t0 = lo;
        }
    }

private:
    const CurveSource& src_;
    double accuracy_;
    const std::atomic<bool>* cancel_;
    bool quick_;
    bool failed_ = false;
    std::vector<Sample> samples_;
    std::vector<double> extra_;
    CubicBez last_{};  // the cubic of the previous round of a fit
    double start_t_ = std::numeric_limits<double>::quiet_NaN();  // where start_d_ was measured
    Vec2 start_d_{0, 0};  // the unit derivative there
};

}  // namespace

namespace {

// `quick`: the tracer's fit (SimplifyOptions::quick).
std::optional<BezPath> fit_source(const CurveSource& source, double accuracy, FitLevel level,
                                  const std::atomic<bool>* cancel, bool quick) {
    if (!(accuracy > 0.0) || !std::isfinite(accuracy)) return std::nullopt;
    Point start = source.point(0.0);
    if (!is_finite(start)) return std::nullopt;
    BezPath out;
    out.move_to(start);
    Fitter fitter(source, accuracy, cancel, quick);
    if (level == FitLevel::Optimize) fitter.optimize(out);
    else fitter.subdivide(0.0, 1.0, 0, out);
    if (fitter.failed()) return std::nullopt;
    return out;
}

}  // namespace

std::optional<BezPath> fit_to_bezpath(const CurveSource& source, double accuracy, FitLevel level,
                                      const std::atomic<bool>* cancel) {
    return fit_source(source, accuracy, level, cancel, false);
}

// ---------------------------------------------------------------------------------------------
// Simplification

namespace {

// A run of segments between two corners, parametrised by arc length over [0, 1]. A closed run
// without corners wraps around, so its tangents at the seam look across it.
class RunSource final : public CurveSource {
public:
    RunSource(std::vector<PathSeg> segs, bool cyclic, double accuracy, double arc_fraction, bool quick)
        : segs_(std::move(segs)), inversion_(arc_fraction > 0.0 ? arc_fraction * accuracy : 0.0), cyclic_(cyclic),
          quick_(quick) {
        ends_.reserve(segs_.size() + 1);
        ends_.push_back(0.0);
        for (const PathSeg& s : segs_) ends_.push_back(ends_.back() + arc_length(s, accuracy * 1e-3));
        total_ = ends_.back();
        // Derivatives of a polyline jump at its vertices; the tangent is taken over a window
        // instead, wide enough to see past a vertex or two and narrow against the run.
        window_ = std::fmin(0.5, std::fmax(4.0 * accuracy / std::fmax(total_, 1e-12), 0.01));
    }

    double total() const { return total_; }
    bool straight() const {
        for (const PathSeg& s : segs_)
            if (s.kind != PathSeg::Kind::Line) return false;
        return true;
    }

    Point point(double t) const override {
        if (segs_.empty()) return {};
        if (t <= 0.0) return segs_.front().start();
        if (t >= 1.0) return segs_.back().end();
        // A fit asks for the same parameters again and again (a range's start and its tangents
        // while its end is sought, the length check at the samples' parameters): they are
        // remembered, as the inverse arc length of a curve is the costly part.
        // Parameters inside (0, 1) are never all zero bits, which marks a free slot.
        const auto bits = std::bit_cast<std::uint64_t>(t);
        const std::size_t slot = (bits * 0x9E3779B97F4A7C15ull) >> (64 - REMEMBERED_BITS);
        if (remembered_[slot] == bits) return remembered_points_[slot];
        const Point p = measure(t);
        remembered_[slot] = bits;
        remembered_points_[slot] = p;
        return p;
    }

    Vec2 deriv(double t) const override {
        double h = window_;
        double a = t - h, b = t + h;
        Point pa, pb;
        if (cyclic_) {
            pa = point(a < 0 ? a + 1 : a);
            pb = point(b > 1 ? b - 1 : b);
        } else {
            pa = point(std::fmax(a, 0.0));
            pb = point(std::fmin(b, 1.0));
            // At an end the tangent of the run's own first or last segment is exact.
            if (a < 0.0 && !segs_.empty()) return end_tangent(segs_.front(), true) * total_;
            if (b > 1.0 && !segs_.empty()) return end_tangent(segs_.back(), false) * total_;
        }
        return unit_or_zero(pb - pa) * total_;
    }

    void breaks(double t0, double t1, std::vector<double>& out) const override {
        if (total_ <= 0.0) return;
        for (size_t i = 1; i < segs_.size(); ++i) {
            double t = ends_[i] / total_;
            if (t > t0 && t < t1) out.push_back(t);
        }
    }

    static Vec2 end_tangent(const PathSeg& s, bool start) {
        int n = s.kind == PathSeg::Kind::Line ? 2 : s.kind == PathSeg::Kind::Quad ? 3 : 4;
        if (start) {
            for (int i = 1; i < n; ++i)
                if (!(s.p[i] == s.p[0])) return unit_or_zero(s.p[i] - s.p[0]);
        } else {
            for (int i = n - 2; i >= 0; --i)
                if (!(s.p[i] == s.p[n - 1])) return unit_or_zero(s.p[n - 1] - s.p[i]);
        }
        return {0, 0};
    }

private:
    static constexpr int REMEMBERED_BITS = 8;

    Point measure(double t) const {
        double s = t * total_;
        size_t i = std::upper_bound(ends_.begin(), ends_.end(), s) - ends_.begin();
        i = i == 0 ? 0 : i - 1;
        if (i >= segs_.size()) return segs_.back().end();
        double len = ends_[i + 1] - ends_[i];
        double local = len > 0.0 ? (s - ends_[i]) / len : 0.0;
        const PathSeg& seg = segs_[i];
        if (seg.kind == PathSeg::Kind::Line) return lerp(seg.p[0], seg.p[1], local);
        // inv_arc_length(seg, s − ends_[i], 1e-9 · (1 + len)) unless a coarser inversion was
        // asked for, searched from the segment's table of lengths, measured once.
        const double target = s - ends_[i];
        const double accuracy = detail::arc_accuracy(inversion_ > 0.0 ? inversion_ : 1e-9 * (1 + len));
        if (!(target > 0.0)) return eval(seg, 0.0);
        if (tables_.empty()) tables_.resize(segs_.size());
        const CubicBez cubic = seg.to_cubic();
        if (!tables_[i]) tables_[i] = quick_ ? quick_table(cubic, accuracy) : detail::arc_table(cubic, accuracy);
        if (quick_ && inversion_ > 0.0) {
            if (const auto t = quick_inversion(target, *tables_[i]))
                return seg.kind == PathSeg::Kind::Cubic ? eval_here(cubic, *t) : eval(seg, *t);
        }
        return eval(seg, detail::inv_arc_length_in(cubic, target, accuracy, *tables_[i]));
    }

    // geom::eval of a cubic, written out here where it is called most: the same arithmetic.
    static Point eval_here(const CubicBez& c, double t) {
        const double mt = 1.0 - t;
        const double a = mt * mt * mt, b = 3 * mt * mt * t, cc = 3 * mt * t * t, d = t * t * t;
        return {a * c.p0.x + b * c.p1.x + cc * c.p2.x + d * c.p3.x, a * c.p0.y + b * c.p1.y + cc * c.p2.y + d * c.p3.y};
    }

    // On a smooth step of the table (one rule measures it whole), the parameter at a length is
    // taken as the cubic through the step's ends with the slopes 1 / speed there, without the
    // search: the point lies on the curve, at most 0.03 px from its place along it on a traced
    // sheet. None elsewhere.
    static std::optional<double> quick_inversion(double target, const detail::ArcTable& table) {
        constexpr int STEPS = detail::ARC_STEPS;
        if (!(target > 0.0) || target >= table.lengths[STEPS]) return std::nullopt;
        int j = static_cast<int>(std::upper_bound(table.lengths.begin(), table.lengths.end(), target) -
                                 table.lengths.begin()) - 1;
        j = std::clamp(j, 0, STEPS - 1);
        if (!table.smooth[j] || !(table.speeds[j] > 0.0) || !(table.speeds[j + 1] > 0.0)) return std::nullopt;
        const double lo = double(j) / STEPS, hi = double(j + 1) / STEPS;
        const double span = table.lengths[j + 1] - table.lengths[j];
        if (!(span > 0.0)) return std::nullopt;
        const double u = std::clamp((target - table.lengths[j]) / span, 0.0, 1.0);
        const double m0 = span / table.speeds[j], m1 = span / table.speeds[j + 1];
        const double u2 = u * u, u3 = u2 * u;
        double t = (2 * u3 - 3 * u2 + 1) * lo + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * hi + (u3 - u2) * m1;
        if (!(t > lo && t < hi)) t = lo + (hi - lo) * u;
        return t;
    }

    // The table of a quick fit: each step measured by 5-point rules, whole and in halves, which
    // agree to the step's share of the accuracy on a smooth piece; the full table when a step's
    // do not.
    static detail::ArcTable quick_table(const CubicBez& c, double accuracy) {
        constexpr int STEPS = detail::ARC_STEPS;
        constexpr double X[3] = {0.0, 0.5384693101056831, 0.9061798459386640};
        constexpr double W[3] = {0.5688888888888889, 0.4786286704993665, 0.2369268850561891};
        const auto speed = [&](double t) { return length(geom::deriv(c, t)); };
        // The speeds at two parameters at once, by geom::deriv's arithmetic in each lane.
        const Vec2 e0 = c.p1 - c.p0, e1 = c.p2 - c.p1, e2 = c.p3 - c.p2;
        const auto speeds = [&](double ta, double tb) {
            const Lanes t = {ta, tb}, mt = 1.0 - t;
            const Lanes m0 = mt * mt, m1 = 2 * mt * t, m2 = t * t;
            const Lanes dx = (e0.x * m0 + e1.x * m1 + e2.x * m2) * 3.0, dy = (e0.y * m0 + e1.y * m1 + e2.y * m2) * 3.0;
            return lane_sqrt(dx * dx + dy * dy);
        };
        const auto gauss5 = [&](double a, double b) {
            const double h = 0.5 * (b - a), m = 0.5 * (a + b);
            const Lanes s1 = speeds(m - h * X[1], m + h * X[1]), s2 = speeds(m - h * X[2], m + h * X[2]);
            return h * (W[0] * speed(m) + W[1] * (s1[0] + s1[1]) + W[2] * (s2[0] + s2[1]));
        };
        const double step_accuracy = accuracy * 0.25 / STEPS;
        detail::ArcTable table;
        for (int j = 0; j < STEPS; ++j) {
            const double t0 = double(j) / STEPS, t1 = double(j + 1) / STEPS, m = 0.5 * (t0 + t1);
            const double whole = gauss5(t0, t1), halves = gauss5(t0, m) + gauss5(m, t1);
            if (!(std::fabs(halves - whole) <= step_accuracy)) return detail::arc_table(c, accuracy);
            table.smooth[j] = true;
            table.lengths[j + 1] = table.lengths[j] + halves;
        }
        for (int j = 0; j + 1 <= STEPS; j += 2) {
            const Lanes v = speeds(double(j) / STEPS, double(j + 1) / STEPS);
            table.speeds[j] = v[0];
            table.speeds[j + 1] = v[1];
        }
        if (STEPS % 2 == 0) table.speeds[STEPS] = speed(1.0);
        return table;
    }

    std::vector<PathSeg> segs_;
    double inversion_;  // accuracy of the arc-length inversion; 0: 1e-9 · (1 + segment length)
    std::vector<double> ends_;
    double total_ = 0;
    double window_ = 0.01;
    bool cyclic_;
    bool quick_;  // the coarse inversion on smooth steps, when `inversion_` is set
    mutable std::vector<std::optional<detail::ArcTable>> tables_;  // per curved segment, once measured
    mutable std::array<std::uint64_t, (1u << REMEMBERED_BITS)> remembered_{};  // parameter bits, 0 when free
    mutable std::array<Point, (1u << REMEMBERED_BITS)> remembered_points_;
};

bool is_corner(Vec2 in, Vec2 out, double threshold) {
    if ((in.x == 0 && in.y == 0) || (out.x == 0 && out.y == 0)) return false;
    double c = cross(in, out), d = dot(in, out);
    return d < 0.0 || std::fabs(c) > threshold * std::fabs(d);
}

// A run drawn as a line when every point of it lies within the accuracy of its chord and it
// moves forward along it.
bool run_is_straight(const std::vector<PathSeg>& run, double accuracy) {
    Point a = run.front().start(), b = run.back().end();
    Vec2 d = b - a;
    double len = length(d);
    if (!(len > 0.0)) return false;
    Vec2 u = d * (1.0 / len);
    double along = -accuracy;
    for (const PathSeg& s : run) {
        int steps = s.kind == PathSeg::Kind::Line ? 1 : 8;
        for (int i = 1; i <= steps; ++i) {
            Point q = eval(s, double(i) / steps);
            if (std::fabs(cross(u, q - a)) > accuracy) return false;
            double pos = dot(u, q - a);
            if (pos < along - accuracy) return false;
            along = std::fmax(along, pos);
        }
    }
    return true;
}

bool emit_run(const std::vector<PathSeg>& run, bool cyclic, double accuracy, const SimplifyOptions& options,
              BezPath& out) {
    if (run.empty()) return true;
    if (!cyclic && run_is_straight(run, accuracy)) {
        out.line_to(run.back().end());
        return true;
    }
    RunSource src(run, cyclic, accuracy, options.arc_fraction, options.quick);
    if (!(src.total() > 0.0)) {
        out.line_to(run.back().end());
        return true;
    }
    std::optional<BezPath> fitted = fit_source(src, accuracy, options.level, options.cancel, options.quick);
    if (!fitted) return false;
    for (size_t i = 1; i < fitted->elements.size(); ++i) out.elements.push_back(fitted->elements[i]);
    // The run's end point is kept exactly, not as the fit's evaluation of it.
    if (out.elements.back().kind == PathEl::Kind::CubicTo) out.elements.back().p[2] = run.back().end();
    return true;
}

}  // namespace

std::optional<BezPath> simplify(const BezPath& path, double accuracy, const SimplifyOptions& options) {
    if (!(accuracy > 0.0) || !std::isfinite(accuracy) || !is_finite(path)) return std::nullopt;
    BezPath out;
    const auto& els = path.elements;
    size_t i = 0;
    Point cur{};
    std::vector<PathSeg> segs;
    while (i < els.size()) {
        // Segments that do not move contribute nothing and have no direction.
        const auto [start, last, closed] = detail::read_subpath(els, i, cur, segs, [](const PathSeg& s) {
            return s.kind == PathSeg::Kind::Line ? s.p[0] == s.p[1] : bbox(s).width() == 0 && bbox(s).height() == 0;
        });
        if (closed && !(last == start)) segs.push_back(Line{last, start});
        cur = closed ? start : last;
        out.move_to(start);
        if (segs.empty()) {
            if (closed) out.close_path();
            continue;
        }
        // Corners between consecutive segments (and across the seam of a closed subpath).
        size_t n = segs.size();
        std::vector<bool> corner(n + 1, false);  // corner[k]: at the start of segment k
        for (size_t k = 1; k < n; ++k)
            corner[k] = is_corner(RunSource::end_tangent(segs[k - 1], false), RunSource::end_tangent(segs[k], true),
                                  options.angle_threshold);
        bool seam_corner = !closed || is_corner(RunSource::end_tangent(segs[n - 1], false),
                                                RunSource::end_tangent(segs[0], true), options.angle_threshold);
        bool any_corner = seam_corner;
        for (size_t k = 1; k < n; ++k) any_corner = any_corner || corner[k];
        if (closed && !any_corner) {
            if (!emit_run(segs, true, accuracy, options, out)) return std::nullopt;
            out.close_path();
            continue;
        }
        // A closed subpath whose seam is smooth starts its runs at its first corner instead, so
        // that no run is cut at a point that is not a corner.
        size_t first = 0;
        if (closed && !seam_corner) {
            for (size_t k = 1; k < n; ++k)
                if (corner[k]) {
                    first = k;
                    break;
                }
            out.elements.back() = PathEl::move_to(segs[first].start());
        }
        std::vector<PathSeg> run;
        for (size_t step = 0; step < n; ++step) {
            size_t k = (first + step) % n;
            bool starts_run = step > 0 && (k == 0 ? seam_corner : corner[k]);
            if (starts_run) {
                if (!emit_run(run, false, accuracy, options, out)) return std::nullopt;
                run.clear();
            }
            run.push_back(segs[k]);
        }
        if (!emit_run(run, false, accuracy, options, out)) return std::nullopt;
        if (closed) {
            // The straight closing line is left to the ClosePath, as in the input.
            Point out_start = segs[first].start();
            if (out.elements.back().kind == PathEl::Kind::LineTo && out.elements.back().p[0] == out_start)
                out.elements.pop_back();
            out.close_path();
        }
    }
    return out;
}

}  // namespace quillery::geom
