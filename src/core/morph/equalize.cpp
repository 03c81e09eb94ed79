// Contour equalisation: two closed contours made point-compatible by aligning their knots
// (every rotation of the second tried) and equalising the runs between aligned knots.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/model/layer.h"
#include "core/morph/internal.h"

namespace quillery::morph {

using namespace detail;
using geom::Point;

namespace {

constexpr double GAP = 0.03;

enum class Move : std::uint8_t { None, Match, SkipFirst, SkipSecond };

Point unit_or_zero(Point v) {
    const double l = geom::length(v);
    return l > 1e-9 ? v * (1.0 / l) : Point{0, 0};
}

double cost(const KnotDescriptor& a, const KnotDescriptor& b) {
    return 0.05 * ((1.0 - geom::dot(a.in_dir, b.in_dir)) + (1.0 - geom::dot(a.out_dir, b.out_dir))) +
           geom::length_sq(a.position - b.position) + (a.corner != b.corner ? 0.01 : 0.0);
}

template <class T>
std::vector<T> rotated(const std::vector<T>& v, std::size_t r) {
    std::vector<T> out(v.size());
    for (std::size_t k = 0; k < v.size(); ++k) out[k] = v[(r + k) % v.size()];
    return out;
}

}  // namespace

std::vector<KnotDescriptor> knot_descriptors(const std::vector<edit::Knot>& knots, const geom::Rect& box) {
    const double W = nan_max(box.x1 - box.x0, 1.0), H = nan_max(box.y1 - box.y0, 1.0);
    const std::size_t n = knots.size();
    std::vector<KnotDescriptor> out;
    out.reserve(n);
    auto longer = [](Point v) { return geom::length(v) > 1e-6; };
    for (std::size_t i = 0; i < n; ++i) {
        const edit::Knot& k = knots[i];
        const edit::Knot& prev = knots[(i + n - 1) % n];
        const edit::Knot& next = knots[(i + 1) % n];
        const Point h = k.pos(), pp = prev.pos(), np = next.pos();
        Point c1, c2, d1, d2;
        if (prev.handle_out) {
            c1 = *prev.handle_out;
            c2 = k.handle_in ? *k.handle_in : h;
        } else if (k.handle_in) {
            c1 = pp;
            c2 = *k.handle_in;
        } else {
            c1 = pp + (h - pp) * (1.0 / 3.0);
            c2 = h + (pp - h) * (1.0 / 3.0);
        }
        if (k.handle_out) {
            d1 = *k.handle_out;
            d2 = next.handle_in ? *next.handle_in : np;
        } else if (next.handle_in) {
            d1 = h;
            d2 = *next.handle_in;
        } else {
            d1 = h + (np - h) * (1.0 / 3.0);
            d2 = np + (h - np) * (1.0 / 3.0);
        }
        Point w = h - c2;
        if (!longer(w)) w = h - c1;
        if (!longer(w)) w = h - pp;
        if (!longer(w)) w = {0, 0};
        Point v = d1 - h;
        if (!longer(v)) v = d2 - h;
        if (!longer(v)) v = np - h;
        if (!longer(v)) v = {0, 0};
        KnotDescriptor d;
        d.in_dir = unit_or_zero({w.x / W, w.y / H});
        d.out_dir = unit_or_zero({v.x / W, v.y / H});
        d.corner = geom::dot(d.in_dir, d.out_dir) < 0.94;
        d.position = {(h.x - box.x0) / W, (h.y - box.y0) / H};
        out.push_back(d);
    }
    return out;
}

bool smooth_at(const std::vector<edit::Knot>& input, Point p) {
    for (const auto& k : input) {
        if (geom::distance(k.pos(), p) < 1e-6) return k.smooth;
    }
    return true;
}

std::vector<edit::Knot> segments_to_knots(const Segments& segments, const std::vector<edit::Knot>& input) {
    const std::size_t n = segments.size();
    std::vector<edit::Knot> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const MorphSegment& s = segments[k];
        const MorphSegment& before = segments[(k + n - 1) % n];
        edit::Knot knot;
        knot.x = s.p0.x;
        knot.y = s.p0.y;
        if (!before.line) knot.handle_in = before.c2;
        if (!s.line) knot.handle_out = s.c1;
        knot.smooth = smooth_at(input, s.p0);
        out.push_back(knot);
    }
    return out;
}

namespace {

// The start of the first contour: the knot with the best match anywhere in the second (the
// first such knot on ties).
std::size_t start_knot(const std::vector<KnotDescriptor>& da, const std::vector<KnotDescriptor>& db) {
    std::size_t u = 0;
    double u_best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < da.size(); ++i) {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < db.size(); ++j) best = std::min(best, cost(da[i], db[j]));
        if (i == 0 || best < u_best) {
            u_best = best;
            u = i;
        }
    }
    return u;
}

// The alignment of the knots under every rotation of the second contour: the rotation of the
// cheapest one and its table of moves (nA × nB, row-major).
std::pair<std::size_t, std::vector<Move>> best_rotation(const std::vector<KnotDescriptor>& da,
                                                        const std::vector<KnotDescriptor>& db) {
    const std::size_t nA = da.size(), nB = db.size();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> D(nA * nB);
    std::vector<Move> M(nA * nB);
    std::vector<Move> best_moves;
    std::size_t best_r = 0;
    double best_score = inf;
    auto at = [nB](std::size_t i, std::size_t j) { return i * nB + j; };
    for (std::size_t r = 0; r < nB; ++r) {
        const auto B = rotated(db, r);
        D[at(0, 0)] = 0.0;
        M[at(0, 0)] = Move::None;
        for (std::size_t j = 1; j < nB; ++j) {
            D[at(0, j)] = D[at(0, j - 1)] + GAP;
            M[at(0, j)] = Move::SkipSecond;
        }
        for (std::size_t i = 1; i < nA; ++i) {
            for (std::size_t j = 0; j < nB; ++j) {
                const double diag = j >= 1 ? cost(da[i], B[j]) + D[at(i - 1, j - 1)] : inf;
                const double up = D[at(i - 1, j)] + GAP;
                double v = diag;
                Move m = Move::Match;
                if (diag > up) {
                    v = up;
                    m = Move::SkipFirst;
                }
                if (j >= 1 && D[at(i, j - 1)] + GAP < v) {
                    v = D[at(i, j - 1)] + GAP;
                    m = Move::SkipSecond;
                }
                D[at(i, j)] = v;
                M[at(i, j)] = m;
            }
        }
        const double score = cost(da[0], B[0]) + D[at(nA - 1, nB - 1)];
        if (r == 0 || score < best_score) {
            best_score = score;
            best_r = r;
            best_moves = M;
        }
    }
    return {best_r, std::move(best_moves)};
}

// The matched knot pairs of the moves, from (0, 0), in order.
std::vector<std::pair<std::size_t, std::size_t>> matched_pairs(const std::vector<Move>& moves, std::size_t nA,
                                                               std::size_t nB) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = nA - 1, j = nB - 1; i > 0 || j > 0;) {
        const Move m = moves[i * nB + j];
        if (m == Move::Match) {
            pairs.emplace_back(i, j);
            --i;
            --j;
        } else if (m == Move::SkipFirst) {
            --i;
        } else {
            --j;
        }
    }
    pairs.emplace_back(0, 0);
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace

std::optional<std::pair<model::Contour, model::Contour>> equalize(const model::Contour& a, const model::Contour& b,
                                                                  const geom::Rect& box_a, const geom::Rect& box_b) {
    if (!a.closed || !b.closed) return std::nullopt;
    const auto ka_in = edit::to_knots(a), kb_in = edit::to_knots(b);
    if (ka_in.size() < 2 || kb_in.size() < 2) return std::nullopt;
    const std::size_t nA = ka_in.size(), nB = kb_in.size();

    const auto db = knot_descriptors(kb_in, box_b);
    const auto ka = rotated(ka_in, start_knot(knot_descriptors(ka_in, box_a), db));
    const auto [best_r, best_moves] = best_rotation(knot_descriptors(ka, box_a), db);
    const auto kb = rotated(kb_in, best_r);
    const auto pairs = matched_pairs(best_moves, nA, nB);

    // The runs between matched knots, equalised.
    Segments outA, outB;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const auto [i, j] = pairs[p];
        const auto [i2, j2] = p + 1 < pairs.size() ? pairs[p + 1] : std::pair{nA, nB};
        auto [ra, rb] = equalize_run(knot_segments(ka, i, i2), knot_segments(kb, j, j2), 0.2);
        outA.insert(outA.end(), ra.begin(), ra.end());
        outB.insert(outB.end(), rb.begin(), rb.end());
    }
    if (outA.size() != outB.size() || outA.size() < 2) return std::nullopt;

    const double penalty = blend_penalty(outA, outB);
    if (penalty > 0.004) {
        auto [la, lb] = equalize_by_length(ka_in, kb_in, box_a, box_b);
        if (la.size() == lb.size() && la.size() >= 2 && blend_penalty(la, lb) < 0.8 * penalty) {
            outA = std::move(la);
            outB = std::move(lb);
        }
    }
    for (std::size_t k = 0; k < outA.size(); ++k) {
        const bool line = outA[k].line && outB[k].line;
        outA[k].line = line;
        outB[k].line = line;
    }
    return std::pair{edit::from_knots(segments_to_knots(outA, ka_in), true),
                     edit::from_knots(segments_to_knots(outB, kb_in), true)};
}

}  // namespace quillery::morph
