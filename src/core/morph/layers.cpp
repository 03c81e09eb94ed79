// Layer morphing: two drawings of a glyph made compatible contour for contour, unmatched
// contours partnered by copies collapsed to one point inside the other drawing.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/model/layer.h"
#include "core/morph/internal.h"

namespace quillery::morph {

using namespace detail;
using geom::Point;

namespace {

std::size_t on_curve_count(const model::Contour& c) {
    return static_cast<std::size_t>(
        std::count_if(c.nodes.begin(), c.nodes.end(), [](const model::Node& n) { return model::is_on_curve(n.kind); }));
}

model::Contour collapsed(const model::Contour& c, Point p) {
    model::Contour out = c;
    for (auto& n : out.nodes) {
        n.x = p.x;
        n.y = p.y;
    }
    return out;
}

}  // namespace

std::vector<Point> oncurve_points(const model::Contour& contour) {
    std::vector<Point> out;
    for (const auto& n : contour.nodes) {
        if (model::is_on_curve(n.kind)) out.push_back(n.pos());
    }
    return out;
}

model::Layer upright_copy(const model::Layer& layer, double slant) {
    model::Layer copy = layer;
    std::erase_if(copy.contours, [](const model::Contour& c) { return !c.closed || on_curve_count(c) < 2; });
    copy.components.clear();
    copy.anchors.clear();
    if (!edit::remove_overlap(copy)) edit::correct_directions(copy);
    if (slant != 0.0) copy.transform(geom::Affine{1, 0, -slant, 1, 0, 0});
    edit::add_tangent_nodes(copy, {0.0, 45.0, 90.0, 135.0});
    return copy;
}

std::optional<Point> collapse_point(const model::Contour& contour, const std::vector<model::Contour>& matched,
                                    const std::vector<model::Contour>& partners) {
    const Point P = geom::bbox(contour.path()).center();
    std::optional<std::size_t> k;
    for (std::size_t i = 0; i < matched.size(); ++i) {
        if (inside(matched[i].path(), P)) {
            k = i;
            break;
        }
    }
    if (!k) {
        if (matched.empty()) return std::nullopt;
        if (matched.size() == 1) {
            k = 0;
        } else {
            double best = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < matched.size(); ++i) {
                for (const Point& q : oncurve_points(matched[i])) {
                    const double d = geom::distance(q, P);
                    if (d < best) {
                        best = d;
                        k = i;
                    }
                }
            }
            if (!k) k = 0;
        }
    }
    if (*k >= partners.size()) return std::nullopt;
    const auto X = oncurve_points(matched[*k]);
    const auto Y = oncurve_points(partners[*k]);
    if (X.size() != Y.size() || X.size() < 2) return std::nullopt;
    std::size_t n = 0;
    for (std::size_t i = 1; i < X.size(); ++i) {
        if (geom::distance(X[i], P) < geom::distance(X[n], P)) n = i;
    }
    if (geom::distance(X[n], P) < 1e-6) return Y[n];
    const Point u = (X[n] - P) * (1.0 / geom::distance(X[n], P));
    const geom::Rect box = geom::bbox(matched[*k].path());
    const double diag = std::hypot(box.width(), box.height());
    std::optional<std::size_t> m;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < X.size(); ++i) {
        if (i == n) continue;
        const Point d = X[i] - P;
        const double dl = geom::length(d);
        const double score = dl < 1e-6 ? 2.0 : geom::dot(d * (1.0 / dl), u) + 0.5 * dl / nan_max(diag, 1.0);
        if (!m || score < best) {
            best = score;
            m = i;
        }
    }
    const Point span = X[*m] - X[n];
    const double t = clamp_lo_hi(geom::dot(P - X[n], span) / nan_max(geom::length_sq(span), 1e-9), 0.2, 0.8);
    return Y[n] + (Y[*m] - Y[n]) * t;
}

model::Contour collapse_target(const model::Contour& contour, const geom::Rect& own, const geom::Rect& other,
                               const geom::BezPath& other_path) {
    const Point P = geom::bbox(contour.path()).center();
    const double W = nan_max(own.x1 - own.x0, 1.0), H = nan_max(own.y1 - own.y0, 1.0);
    const Point S{other.x0 + (other.x1 - other.x0) * ((P.x - own.x0) / W),
                  other.y0 + (other.y1 - other.y0) * ((P.y - own.y0) / H)};
    if (other_path.empty() || inside(other_path, S)) return collapsed(contour, S);
    Point N = S;
    double best = std::numeric_limits<double>::infinity();
    for (const auto& seg : geom::segments(other_path)) {
        Point q;
        if (seg.kind == geom::PathSeg::Kind::Line) {
            const Point a = seg.p[0], b = seg.p[1];
            const double l2 = geom::length_sq(b - a);
            const double t = l2 > 0.0 ? clamp_lo_hi(geom::dot(S - a, b - a) / l2, 0.0, 1.0) : 0.0;
            q = geom::lerp(a, b, t);
        } else {
            q = geom::eval(seg, geom::nearest(seg, S, 0.5).t);
        }
        const double d = geom::distance(q, S);
        if (d < best) {
            best = d;
            N = q;
        }
    }
    Point Hp = N;
    const double gap = geom::distance(N, S);
    if (gap > 1e-6) Hp = N + (N - S) * (14.0 / gap);
    return collapsed(contour, inside(other_path, Hp) ? Hp : N);
}

std::pair<model::Layer, model::Layer> morph_layers(const model::Layer& a, const model::Layer& b, double slant_a,
                                                   double slant_b) {
    const model::Layer A = upright_copy(a, slant_a);
    const model::Layer B = upright_copy(b, slant_b);
    const geom::BezPath pathA = A.outline(), pathB = B.outline();
    const geom::Rect RA = box_or_unit(pathA), RB = box_or_unit(pathB);
    const double WA = nan_max(RA.width(), 1.0), HA = nan_max(RA.height(), 1.0);
    const double WB = nan_max(RB.width(), 1.0), HB = nan_max(RB.height(), 1.0);

    struct Candidate {
        std::size_t i, j;
        double cost;
    };
    std::vector<Candidate> candidates;
    if (!A.contours.empty() && !B.contours.empty()) {
        std::vector<geom::Rect> boxA, boxB;
        std::vector<double> areaA, areaB;
        for (const auto& c : A.contours) {
            const auto p = c.path();
            boxA.push_back(geom::bbox(p));
            areaA.push_back(geom::signed_area(p));
        }
        for (const auto& c : B.contours) {
            const auto p = c.path();
            boxB.push_back(geom::bbox(p));
            areaB.push_back(geom::signed_area(p));
        }
        for (std::size_t i = 0; i < A.contours.size(); ++i) {
            for (std::size_t j = 0; j < B.contours.size(); ++j) {
                const geom::Rect &ba = boxA[i], &bb = boxB[j];
                const double dw = ba.width() / WA - bb.width() / WB;
                const double dh = ba.height() / HA - bb.height() / HB;
                const double dx = ((ba.x0 + ba.x1) / 2 - RA.x0) / WA - ((bb.x0 + bb.x1) / 2 - RB.x0) / WB;
                const double dy = ((ba.y0 + ba.y1) / 2 - RA.y0) / HA - ((bb.y0 + bb.y1) / 2 - RB.y0) / HB;
                const double penalty = ((areaA[i] > 0) != (areaB[j] > 0)) ? 10.0 : 0.0;
                candidates.push_back({i, j, dw * dw + dh * dh + dx * dx + dy * dy + penalty});
            }
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& x, const Candidate& y) { return x.cost < y.cost; });
    }

    std::vector<model::Contour> outA, outB;
    std::vector<bool> usedA(A.contours.size(), false), usedB(B.contours.size(), false);
    for (const auto& c : candidates) {
        if (usedA[c.i] || !(c.cost < 10.0) || usedB[c.j]) continue;
        if (auto pair = equalize(A.contours[c.i], B.contours[c.j], RA, RB)) {
            usedA[c.i] = true;
            usedB[c.j] = true;
            outA.push_back(std::move(pair->first));
            outB.push_back(std::move(pair->second));
        }
    }
    const std::vector<model::Contour> matchedA = outA, matchedB = outB;
    for (std::size_t i = 0; i < A.contours.size(); ++i) {
        if (usedA[i]) continue;
        const auto& c = A.contours[i];
        outA.push_back(c);
        const auto p = collapse_point(c, matchedA, matchedB);
        outB.push_back(p && inside(pathB, *p) ? collapsed(c, *p) : collapse_target(c, RA, RB, pathB));
    }
    for (std::size_t j = 0; j < B.contours.size(); ++j) {
        if (usedB[j]) continue;
        const auto& c = B.contours[j];
        const auto p = collapse_point(c, matchedB, matchedA);
        outA.push_back(p && inside(pathA, *p) ? collapsed(c, *p) : collapse_target(c, RB, RA, pathA));
        outB.push_back(c);
    }

    std::pair<model::Layer, model::Layer> result;
    result.first.width = a.width;
    result.first.contours = std::move(outA);
    result.second.width = b.width;
    result.second.contours = std::move(outB);
    if (slant_a != 0.0) result.first.transform(geom::Affine{1, 0, slant_a, 1, 0, 0});
    if (slant_b != 0.0) result.second.transform(geom::Affine{1, 0, slant_b, 1, 0, 0});
    for (auto* layer : {&result.first, &result.second}) {
        for (auto& c : layer->contours) {
            for (auto& n : c.nodes) {
                if (!model::is_on_curve(n.kind)) continue;
                n.x = std::round(n.x);
                n.y = std::round(n.y);
            }
        }
    }
    return result;
}

}  // namespace quillery::morph
