// The segment form of contour equalisation: run equalisation by arc-length fractions, the
// blend check and the arc-length method for whole contours.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/model/layer.h"
#include "core/morph/internal.h"

namespace quillery::morph {

using namespace detail;
using geom::Point;

namespace {

constexpr double LENGTH_ACCURACY = 0.05;
constexpr std::size_t SAMPLES = 72;

enum class RunMove : std::uint8_t { None, Match, SkipA, SkipB };

}  // namespace

Segments knot_segments(const std::vector<edit::Knot>& knots, std::size_t first, std::size_t last) {
    Segments out;
    const std::size_t n = knots.size();
    if (n == 0) return out;
    for (std::size_t i = first; i < last; ++i) {
        const edit::Knot& k = knots[i % n];
        const edit::Knot& next = knots[(i + 1) % n];
        const Point P = k.pos(), Q = next.pos();
        MorphSegment s{P, {}, {}, Q, false};
        if (k.handle_out) {
            s.c1 = *k.handle_out;
            s.c2 = next.handle_in ? *next.handle_in : Q;
        } else if (next.handle_in) {
            s.c1 = P;
            s.c2 = *next.handle_in;
        } else {
            s.c1 = P + (Q - P) * (1.0 / 3.0);
            s.c2 = Q + (P - Q) * (1.0 / 3.0);
            s.line = true;
        }
        out.push_back(s);
    }
    return out;
}

std::vector<double> length_fractions(const Segments& segments, std::size_t n) {
    std::vector<double> lengths;
    double total = 0.0;
    for (const auto& s : segments) {
        lengths.push_back(geom::arc_length(s.cubic(), LENGTH_ACCURACY));
        total += lengths.back();
    }
    const double L = nan_max(total, 1e-9);
    std::vector<double> out;
    double run = 0.0;
    for (std::size_t k = 0; k + 1 < n && k < lengths.size(); ++k) {
        run += lengths[k];
        out.push_back(run / L);
    }
    return out;
}

Segments split_at_fractions(const Segments& segments, const std::vector<double>& fractions) {
    std::vector<double> lengths;
    double total = 0.0;
    for (const auto& s : segments) {
        lengths.push_back(geom::arc_length(s.cubic(), LENGTH_ACCURACY));
        total += lengths.back();
    }
    const double L = nan_max(total, 1e-9);
    Segments out;
    double start = 0.0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const double li = lengths[i];
        const auto cubic = segments[i].cubic();
        std::vector<double> params;
        for (double f : fractions) {
            const double at = f * L;
            if (!(start < at && at <= start + li)) continue;
            double t;
            if (li < 1e-6) {
                t = 0.5;
            } else {
                const double v = at - start;
                if (li <= v) {
                    t = 1.0;
                } else if (!(v > 0.0)) {
                    t = 0.0;
                } else {
                    t = geom::inv_arc_length(cubic, v, LENGTH_ACCURACY);
                }
            }
            params.push_back(clamp_lo_hi(t, 0.04, 0.96));
        }
        start += li;
        if (params.empty()) {
            out.push_back(segments[i]);
            continue;
        }
        std::sort(params.begin(), params.end());
        double prev = 0.0;
        auto emit = [&](double t0, double t1) {
            const auto c = geom::subsegment(cubic, t0, t1);
            out.push_back(MorphSegment{c.p0, c.p1, c.p2, c.p3, segments[i].line});
        };
        for (double t : params) {
            const double tp = std::isnan(t) ? prev + 0.02 : nan_min(nan_max(t, prev + 0.02), 0.98);
            emit(prev, tp);
            prev = tp;
        }
        emit(prev, 1.0);
    }
    return out;
}

namespace {

double place(double x, double lo, double hi) {
    if (lo + 0.03 >= hi - 0.03) return (lo + hi) / 2.0;
    return nan_min(hi - 0.03, nan_max(lo + 0.03, x));
}

Segments slice(const Segments& s, std::size_t from, std::size_t to_inclusive) {
    return Segments(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to_inclusive) + 1);
}

}  // namespace

std::pair<Segments, Segments> equalize_run(const Segments& a, const Segments& b, double gap) {
    if (a.empty() || b.empty()) return {a, b};
    const auto fa = length_fractions(a, a.size());
    const auto fb = length_fractions(b, b.size());
    const std::size_t rows = fa.size() + 1, cols = fb.size() + 1;
    std::vector<double> E(rows * cols, 0.0);
    std::vector<RunMove> M(rows * cols, RunMove::None);
    auto at = [&](std::size_t k, std::size_t j) -> std::size_t { return k * cols + j; };
    for (std::size_t j = 1; j < cols; ++j) {
        E[at(0, j)] = E[at(0, j - 1)] + gap;
        M[at(0, j)] = RunMove::SkipB;
    }
    const double inf = std::numeric_limits<double>::infinity();
    for (std::size_t k = 1; k < rows; ++k) {
        for (std::size_t j = 0; j < cols; ++j) {
            const double diag = j >= 1 ? std::abs(fa[k - 1] - fb[j - 1]) + E[at(k - 1, j - 1)] : inf;
            const double up = E[at(k - 1, j)] + gap;
            double v = diag;
            RunMove m = RunMove::Match;
            if (diag > up) {
                v = up;
                m = RunMove::SkipA;
            }
            if (j >= 1 && E[at(k, j - 1)] + gap < v) {
                v = E[at(k, j - 1)] + gap;
                m = RunMove::SkipB;
            }
            E[at(k, j)] = v;
            M[at(k, j)] = m;
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t k = fa.size(), j = fb.size(); k > 0 || j > 0;) {
        const RunMove m = M[at(k, j)];
        if (m == RunMove::Match) {
            pairs.emplace_back(k - 1, j - 1);
            --k;
            --j;
        } else if (m == RunMove::SkipA) {
            --k;
        } else {
            --j;
        }
    }
    std::reverse(pairs.begin(), pairs.end());
    pairs.emplace_back(a.size() - 1, b.size() - 1);

    Segments outA, outB;
    std::size_t sa = 0, sb = 0;
    for (const auto& [l, m] : pairs) {
        Segments pa = slice(a, sa, l), pb = slice(b, sb, m);
        const std::size_t p = pa.size(), q = pb.size();
        sa = l + 1;
        sb = m + 1;
        if (p == q) {
        } else if (q == 1) {
            pb = split_at_fractions(pb, length_fractions(pa, p));
        } else if (p == 1) {
            pa = split_at_fractions(pa, length_fractions(pb, q));
        } else {
            const auto fpa = length_fractions(pa, p), fpb = length_fractions(pb, q);
            std::vector<double> splits_a, splits_b;
            std::size_t k = 0, i = 0;
            double last_a = 0.0, last_b = 0.0;
            while (k < fpa.size() || i < fpb.size()) {
                const double next_a = k < fpa.size() ? fpa[k] : 1.0;
                const double next_b = i < fpb.size() ? fpb[i] : 1.0;
                if (i < fpb.size() && (k >= fpa.size() || fpb[i] <= fpa[k])) {
                    const double v = place(fpb[i], last_a, next_a);
                    splits_a.push_back(v);
                    last_a = v;
                    last_b = fpb[i];
                    ++i;
                } else {
                    const double v = place(fpa[k], last_b, next_b);
                    splits_b.push_back(v);
                    last_b = v;
                    last_a = fpa[k];
                    ++k;
                }
            }
            pa = split_at_fractions(pa, splits_a);
            pb = split_at_fractions(pb, splits_b);
        }
        outA.insert(outA.end(), pa.begin(), pa.end());
        outB.insert(outB.end(), pb.begin(), pb.end());
    }
    return {std::move(outA), std::move(outB)};
}

geom::BezPath blend_path(const Segments& a, const Segments& b, double t) {
    geom::BezPath path;
    if (a.empty() || b.empty()) return path;
    auto l = [t](Point p, Point q) { return p + (q - p) * t; };
    path.move_to(l(a[0].p0, b[0].p0));
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
        path.curve_to(l(a[k].c1, b[k].c1), l(a[k].c2, b[k].c2), l(a[k].p3, b[k].p3));
    }
    path.close_path();
    return path;
}

double blend_penalty(const Segments& a, const Segments& b) {
    const double P0 = geom::perimeter(blend_path(a, b, 0.0), 0.5);
    const double P1 = geom::perimeter(blend_path(a, b, 1.0), 0.5);
    double total = 0.0;
    for (double t : {0.25, 0.5, 0.75}) {
        const geom::BezPath path = blend_path(a, b, t);
        const double raw = std::abs(geom::signed_area(path));
        model::Layer layer;
        layer.contours = model::Contour::from_path_elements(path.elements);
        double clean = raw;
        if (edit::remove_overlap(layer)) {
            double sum = 0.0;
            for (const auto& c : layer.contours) sum += geom::signed_area(c.path());
            clean = std::abs(sum);
        }
        total += 3.0 * std::abs(clean - raw) / nan_max(nan_max(raw, clean), 1.0) +
                 2.0 * nan_max(geom::perimeter(path, 0.5) / nan_max(P0 + t * (P1 - P0), 1.0) - 1.0, 0.0);
    }
    return total;
}

std::vector<Point> sample_by_length(const Segments& segments, const geom::Rect& box) {
    std::vector<Point> out;
    if (segments.empty()) return std::vector<Point>(SAMPLES);
    const double W = nan_max(box.x1 - box.x0, 1.0), H = nan_max(box.y1 - box.y0, 1.0);
    std::vector<double> lengths;
    double total = 0.0;
    for (const auto& s : segments) {
        lengths.push_back(geom::arc_length(s.cubic(), LENGTH_ACCURACY));
        total += lengths.back();
    }
    const double L = nan_max(total, 1e-9);
    std::size_t j = 0;
    double start = 0.0;
    for (std::size_t i = 0; i < SAMPLES; ++i) {
        const double s = static_cast<double>(i) * L / static_cast<double>(SAMPLES);
        while (s > start + lengths[j] && j + 1 < segments.size()) {
            start += lengths[j];
            ++j;
        }
        const double lj = lengths[j];
        const double local = clamp_lo_hi(s - start, 0.0, lj);
        double t;
        if (lj < 1e-6 || local <= 0.0) {
            t = 0.0;
        } else if (lj <= local) {
            t = 1.0;
        } else {
            t = geom::inv_arc_length(segments[j].cubic(), local, LENGTH_ACCURACY);
        }
        const Point p = geom::eval(segments[j].cubic(), t);
        out.push_back({(p.x - box.x0) / W, (p.y - box.y0) / H});
    }
    return out;
}

std::pair<Segments, Segments> equalize_by_length(const std::vector<edit::Knot>& a, const std::vector<edit::Knot>& b,
                                                 const geom::Rect& box_a, const geom::Rect& box_b) {
    const Segments SA = knot_segments(a, 0, a.size());
    Segments SB = knot_segments(b, 0, b.size());
    const auto PA = sample_by_length(SA, box_a), PB = sample_by_length(SB, box_b);
    std::size_t best = 0;
    double best_d = std::numeric_limits<double>::infinity();
    for (std::size_t g = 0; g < SAMPLES; ++g) {
        double d = 0.0;
        for (std::size_t k = 0; k < SAMPLES; ++k) d += geom::length_sq(PA[k] - PB[(g + k) % SAMPLES]);
        if (g == 0 || d < best_d) {
            best_d = d;
            best = g;
        }
    }
    if (best != 0 && !SB.empty()) {
        const auto fb = length_fractions(SB, SB.size());
        const double F = static_cast<double>(best) / static_cast<double>(SAMPLES);
        std::optional<std::size_t> G;
        for (std::size_t m = 0; m < fb.size(); ++m) {
            if (std::abs(fb[m] - F) < 0.012) {
                G = m;
                break;
            }
        }
        if (!G) {
            G = static_cast<std::size_t>(std::count_if(fb.begin(), fb.end(), [F](double f) { return f < F; }));
            SB = split_at_fractions(SB, {F});
        }
        const std::size_t shift = (*G + 1) % SB.size();
        std::rotate(SB.begin(), SB.begin() + static_cast<std::ptrdiff_t>(shift), SB.end());
    }
    return equalize_run(SA, SB, 0.012);
}

}  // namespace quillery::morph
