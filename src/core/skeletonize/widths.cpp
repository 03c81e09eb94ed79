// The widths of a skeletonising job: the common brush sized from every measured width, the
// smoothing of measured widths, knots inserted where the drawn width departs from the measured
// one, and straight terminals recognised as caps at the ends of open strokes.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/edit/edit.h"
#include "core/model/layer.h"
#include "core/skeletonize/internal.h"

namespace quillery::skeletonize {

using detail::nmax;
using detail::nmin;

double node_width(const Brush& brush, std::optional<double> w) {
    const double c = (w && std::isfinite(*w)) ? detail::clamp(*w, 0.0, 1.0) : 1.0;
    const double gamma = nmax(brush.gamma, 0.1);
    return nmax(1.0, brush.min + (brush.max - brush.min) * std::pow(c, gamma));
}

double relative_width(const Brush& brush, double v) {
    const double span = brush.max - brush.min;
    if (!(span >= 1e-9)) return 1.0;
    return detail::clamp((v - brush.min) / span, 0.0, 1.0);
}

Brush brush_from_width_list(std::vector<double> widths) {
    // Only finite widths size the brush: one NaN would otherwise poison the sort and the brush.
    std::erase_if(widths, [](double v) { return !std::isfinite(v); });
    std::sort(widths.begin(), widths.end());
    // Indices in floating point: with no width n − 1 is −1, never a wrapped unsigned value.
    const double last = static_cast<double>(widths.size()) - 1.0;
    auto index = [&](double f) { return std::max(0.0, detail::round_half(f * last)); };
    const double lo_i = index(0.01), hi_i = index(0.995);
    const double n = static_cast<double>(widths.size());
    const double lo = lo_i < n ? std::max(widths[static_cast<std::size_t>(lo_i)], 1.0) : 1.0;
    const double hi = hi_i < n ? widths[static_cast<std::size_t>(hi_i)] : 0.0;
    Brush b;
    b.name = "Squelette";
    b.nib = brush::Nib::Round;
    b.min = detail::round_half(lo);
    b.max = detail::round_half(nmax(hi, lo + 2.0));
    b.gamma = 1.0;
    b.taper = b.angle = b.edge = b.smoothing = b.melt = 0.0;
    b.soft_pressure = false;
    return b;
}

Brush brush_from_widths(const std::vector<std::vector<SkeletonStroke>>& jobs) {
    std::vector<double> all;
    for (const auto& job : jobs)
        for (const auto& s : job) all.insert(all.end(), s.widths.begin(), s.widths.end());
    return brush_from_width_list(std::move(all));
}

void smooth_widths(SkeletonStroke& stroke, unsigned radius) {
    const auto n = static_cast<std::int64_t>(stroke.widths.size());
    if (n < 3 || stroke.dot) return;
    const auto r = static_cast<std::int64_t>(radius);
    auto at = [&](const std::vector<double>& v, std::int64_t i) {
        if (stroke.closed) return v[static_cast<std::size_t>(((i % n) + n) % n)];
        return v[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, n - 1))];
    };
    const std::vector<double> src = stroke.widths;
    std::vector<double> med(src.size()), window(static_cast<std::size_t>(2 * r + 1));
    for (std::int64_t i = 0; i < n; ++i) {
        for (std::int64_t k = -r; k <= r; ++k) window[static_cast<std::size_t>(k + r)] = at(src, i + k);
        std::sort(window.begin(), window.end());
        med[static_cast<std::size_t>(i)] = window[static_cast<std::size_t>((2 * r + 1) / 2)];
    }
    for (std::int64_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (std::int64_t k = -r; k <= r; ++k) sum += at(med, i + k);
        stroke.widths[static_cast<std::size_t>(i)] = sum / static_cast<double>(2 * r + 1);
    }
}

namespace {

geom::CubicBez knot_segment(const edit::Knot& a, const edit::Knot& b) {
    return {a.pos(), a.handle_out.value_or(a.pos()), b.handle_in.value_or(b.pos()), b.pos()};
}

void reverse_knots(std::vector<edit::Knot>& knots) {
    std::reverse(knots.begin(), knots.end());
    for (auto& k : knots) std::swap(k.handle_in, k.handle_out);
}

void round_nodes(model::Contour& c) {
    for (auto& n : c.nodes) {
        n.x = detail::round_half(n.x);
        n.y = detail::round_half(n.y);
    }
}

}  // namespace

void refine_widths(model::Contour& contour, const std::vector<Point>& points, const std::vector<double>& widths,
                   const Brush& brush, double tolerance, unsigned max_inserts) {
    if (points.size() < 2 || contour.nodes.size() < 2) return;
    std::vector<edit::Knot> knots = edit::to_knots(contour);
    const std::size_t samples = std::min(points.size(), widths.size());
    std::size_t inserted = 0;
    if (max_inserts > 0 && samples > 0) {
        const double e = std::isnan(tolerance) ? nmax(10.0, 0.35 * brush.max)
                                               : nmax(nmax(10.0, 0.35 * brush.max), 2.0 * tolerance);
        while (inserted < max_inserts) {
            struct Choice {
                std::size_t seg;
                double u, m, error;
            };
            std::optional<Choice> choice;
            const std::size_t nk = knots.size();
            const std::size_t segs = contour.closed ? nk : nk - 1;
            for (std::size_t i = 0; i < segs && nk >= 2; ++i) {
                const edit::Knot& ka = knots[i];
                const edit::Knot& kb = knots[(i + 1) % nk];
                const geom::CubicBez cb = knot_segment(ka, kb);
                const double L = geom::arc_length(cb, 0.5);
                if (!(L >= 2 * e + 4)) continue;
                const double wa = node_width(brush, ka.w), wb = node_width(brush, kb.w);
                for (int k = 1; k <= 7; ++k) {
                    const double u = k / 8.0;
                    if (e > L * u || e > L * (1 - u)) continue;
                    const Point M = geom::eval(cb, u);
                    std::size_t best = 0;
                    double best_d = geom::length_sq(points[0] - M);
                    for (std::size_t j = 1; j < samples; ++j) {
                        const double d = geom::length_sq(points[j] - M);
                        if (d < best_d) {
                            best_d = d;
                            best = j;
                        }
                    }
                    const double m = widths[best];
                    const double error = std::fabs(m - (wa + (wb - wa) * u));
                    if (error > tolerance && (!choice || error > choice->error)) choice = Choice{i, u, m, error};
                }
            }
            if (!choice) break;
            edit::Knot& ka = knots[choice->seg];
            edit::Knot& kb = knots[(choice->seg + 1) % nk];
            edit::Knot nkn;
            if (!ka.handle_out && !kb.handle_in) {
                const Point p = geom::lerp(ka.pos(), kb.pos(), choice->u);
                nkn.x = p.x;
                nkn.y = p.y;
            } else {
                const auto [first, second] = geom::split(knot_segment(ka, kb), choice->u);
                ka.handle_out = first.p1;
                kb.handle_in = second.p2;
                nkn.x = first.p3.x;
                nkn.y = first.p3.y;
                nkn.handle_in = first.p2;
                nkn.handle_out = second.p1;
                nkn.smooth = true;
            }
            // A width that is no number gets no value of its own: the node then stands for full width.
            const double rel = relative_width(brush, choice->m);
            if (std::isfinite(choice->m)) nkn.w = rel;
            knots.insert(knots.begin() + static_cast<std::ptrdiff_t>(choice->seg + 1), nkn);
            ++inserted;
        }
    }
    if (inserted > 0) {
        const auto ink = contour.ink;
        contour = edit::from_knots(knots, contour.closed);
        contour.ink = ink;
        round_nodes(contour);
    }
    edit::repair_handles(contour);
}

namespace {

// The points of the target's outline within reach of the stroke end E whose tangent runs across
// the stroke's direction T (W: the width there).
std::vector<Point> across_points(const std::vector<geom::PathSeg>& segs, Point E, Point T, double W, int trace) {
    const double R = 1.2 * W + 4.0, step = nmax(W / 16.0, 2.0);
    std::vector<Point> cand;
    for (const auto& sg : segs) {
        const double len = sg.kind == geom::PathSeg::Kind::Line ? geom::distance(sg.start(), sg.end())
                                                                 : geom::arc_length(sg, 0.1);
        const double N = detail::clamp(std::ceil(len / step), 2.0, 400.0);
        const int Ni = static_cast<int>(N);
        for (int i = 0; i <= Ni; ++i) {
            const double t = i / N;
            const Point S = geom::eval(sg, t);
            if (!(geom::distance(S, E) <= R)) continue;
            const Point D = geom::eval(sg, std::min(t + 0.02, 1.0)) - geom::eval(sg, std::max(t - 0.02, 0.0));
            const double dl = geom::length(D);
            const double across = dl < 1e-9 ? 0.0 : std::fabs(geom::dot(D, T)) / dl;
            if (trace == 2) std::fprintf(stderr, "   candidat (%.1f, %.1f) tangente·t %.2f\n", S.x, S.y, across);
            if (dl >= 1e-9 && across <= 0.7) cand.push_back(S);
        }
    }
    return cand;
}

// A straight line through its centre c at the angle theta.
struct EdgeLine {
    Point c{0, 0};
    double theta = 0.0;
};

// The least-squares line of the candidates, refitted while the farthest one lies off it by more
// than 0.04 W + 1, dropping it, down to 60 % of them (at least 4).
EdgeLine fit_edge(std::vector<Point>& cand, double W) {
    EdgeLine line;
    auto fit_line = [&] {
        line.c = {0, 0};
        for (const auto& p : cand) line.c = line.c + p;
        line.c = line.c * (1.0 / static_cast<double>(cand.size()));
        double sxx = 0, sxy = 0, syy = 0;
        for (const auto& p : cand) {
            const Point d = p - line.c;
            sxx += d.x * d.x;
            sxy += d.x * d.y;
            syy += d.y * d.y;
        }
        line.theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
    };
    auto residual = [&](const Point& p) {
        return std::fabs((p.y - line.c.y) * std::cos(line.theta) - (p.x - line.c.x) * std::sin(line.theta));
    };
    fit_line();
    const std::size_t keep = std::max<std::size_t>(4, cand.size() * 6 / 10);
    for (;;) {
        std::size_t worst = 0;
        double worst_r = -1.0;
        for (std::size_t i = 0; i < cand.size(); ++i)
            if (residual(cand[i]) > worst_r) {
                worst_r = residual(cand[i]);
                worst = i;
            }
        if (!(worst_r > 0.04 * W + 1.0) || cand.size() <= keep) break;
        cand.erase(cand.begin() + static_cast<std::ptrdiff_t>(worst));
        fit_line();
    }
    return line;
}

// The fitted edge seen from the stroke: along it (dir), its normal facing the stroke's way (nu),
// its span and largest deviation, and whether ink lies just beyond it.
struct EdgeShape {
    Point dir, nu;
    double span = 0, dev = 0;
    bool beyond = false;
};

EdgeShape edge_shape(const std::vector<Point>& cand, const EdgeLine& line, Point T, double W, const BezPath& target) {
    const Point c = line.c;
    const double theta = line.theta;
    EdgeShape e;
    e.dir = {std::cos(theta), std::sin(theta)};
    e.nu = std::sin(theta) * T.x <= std::cos(theta) * T.y ? Point{-std::sin(theta), std::cos(theta)}
                                                          : Point{std::sin(theta), -std::cos(theta)};
    double lo = 0, hi = 0;
    bool first = true;
    for (const auto& p : cand) {
        const double a = geom::dot(p - c, e.dir);
        lo = first ? a : std::min(lo, a);
        hi = first ? a : std::max(hi, a);
        first = false;
        e.dev = std::max(e.dev, std::fabs(geom::dot(p - c, e.nu)));
    }
    e.span = hi - lo;
    for (double f : {-0.3, 0.0, 0.3}) {
        const Point probe = c + e.nu * (0.35 * W + 3.0) + e.dir * (f * e.span);
        if (geom::winding(target, probe) != 0) e.beyond = true;
    }
    return e;
}

// Cuts the end back onto the edge: the last knot behind the edge is kept and the segment after
// it ends where it crosses the edge, with the cap. False when there is no such knot close enough.
bool cut_at_edge(std::vector<edit::Knot>& knots, Point c, Point nu, Point E, double W, double deg, double rel) {
    const std::size_t n = knots.size();
    std::optional<std::size_t> K;
    for (std::size_t i = n; i-- > 0;)
        if (geom::dot(knots[i].pos() - c, nu) < -0.5) {
            K = i;
            break;
        }
    if (!K || *K + 1 >= n || geom::distance(knots[*K].pos(), E) > 1.5 * W) return false;
    const edit::Knot kk = knots[*K], kn = knots[*K + 1];
    const geom::CubicBez seg = knot_segment(kk, kn);
    double a = 0.0, b = 1.0;
    for (int it = 0; it < 40; ++it) {
        const double mid = 0.5 * (a + b);
        if (geom::dot(geom::eval(seg, mid) - c, nu) < 0) a = mid;
        else b = mid;
    }
    const geom::CubicBez part = geom::subsegment(seg, 0.0, b);
    knots.resize(*K + 1);
    edit::Knot end;
    end.x = detail::round_half(part.p3.x);
    end.y = detail::round_half(part.p3.y);
    if (kk.handle_out || kn.handle_in) {
        knots.back().handle_out = part.p1;
        end.handle_in = part.p2;
    } else {
        knots.back().handle_out.reset();
    }
    end.w = rel;
    end.cap = deg;
    knots.push_back(end);
    return true;
}

// Caps the last knot's end of the stroke when the target ends there on a straight edge across
// it: the end is moved or cut onto the edge and takes the edge's angle and width. True when the
// knots changed.
bool cap_end(std::vector<edit::Knot>& knots, const std::vector<geom::PathSeg>& segs, const BezPath& target,
             const Brush& brush, int trace, const char* name) {
    const std::size_t n = knots.size();
    if (n < 2 || geom::distance(knots.front().pos(), knots.back().pos()) < 2.0) return false;
    const Point E = knots.back().pos();
    double wend = -1.0;
    for (std::size_t i = n > 6 ? n - 6 : 0; i < n; ++i) wend = nmax(wend, node_width(brush, knots[i].w));
    const double W = nmax(wend, 0.4 * brush.max);
    std::size_t from = 0;
    for (std::size_t i = n - 1; i-- > 0;)
        if (geom::distance(knots[i].pos(), E) >= 1.6 * W) {
            from = i;
            break;
        }
    const double tl = geom::distance(knots[from].pos(), E);
    if (!(tl >= 1e-9)) return false;
    const Point T = (E - knots[from].pos()) * (1.0 / tl);
    std::vector<Point> cand = across_points(segs, E, T, W, trace);
    if (cand.size() < 4) {
        if (trace) std::fprintf(stderr, "bout %s (%.1f, %.1f) : %zu points seulement\n", name, E.x, E.y, cand.size());
        return false;
    }
    const EdgeLine line = fit_edge(cand, W);
    const Point c = line.c;
    const double theta = line.theta;
    const EdgeShape edge = edge_shape(cand, line, T, W, target);
    const Point nu = edge.nu;
    const double span = edge.span;
    const double d = geom::dot(E - c, nu);
    std::size_t kloc = 0;
    for (std::size_t i = n; i-- > 0;)
        if (geom::dot(knots[i].pos() - c, nu) < -0.5) {
            kloc = i;
            break;
        }
    const double wloc = node_width(brush, knots[kloc].w);
    if (trace) {
        std::fprintf(stderr,
                     "bout %s (%.1f, %.1f) largeur %.1f points %zu étendue %.2f résidu %.1f angle %.1f° au-delà "
                     "encré %s\n",
                     name, E.x, E.y, W, cand.size(), span / nmax(W, 1.0), edge.dev, theta * 57.29577951308232,
                     edge.beyond ? "true" : "false");
        std::fprintf(stderr, "   largeur locale %.1f pointe à %.1f de la ligne\n", wloc, d);
    }
    const double nt = geom::dot(nu, T);
    if (nt < 0.2 || span < 0.75 * wloc || span < 0.3 * W || edge.dev > 0.08 * span + 1.0 || edge.beyond ||
        d < -0.6 * W || d > W)
        return false;
    double deg = std::fmod(theta * 57.29577951308232, 180.0);
    if (deg < 0) deg += 180.0;
    deg = deg > 179.5 ? 0.0 : detail::round_to(deg, 10.0);
    const double rel = brush.max - brush.min < 1e-9
                           ? 1.0
                           : detail::round_to(relative_width(brush, std::fabs(geom::dot(T, nu)) * span), 100.0);
    if (d < -0.5) {
        const Point moved = E + T * (-d / nt);
        knots.back().x = detail::round_half(moved.x);
        knots.back().y = detail::round_half(moved.y);
        knots.back().cap = deg;
        knots.back().w = rel;
        return true;
    }
    return cut_at_edge(knots, c, nu, E, W, deg, rel);
}

}  // namespace

void measure_caps(model::Contour& contour, const BezPath& target, const Brush& brush) {
    if (contour.closed) return;
    const std::vector<geom::PathSeg> segs = path_segments(target);
    const int trace = switches().trace_caps;
    bool changed = false;
    std::vector<edit::Knot> knots = edit::to_knots(contour);
    // The far end first, then the start, the knots reversed so that it comes last.
    for (int pass = 0; pass < 2; ++pass) {
        const bool start = pass == 1;
        if (start) reverse_knots(knots);
        if (cap_end(knots, segs, target, brush, trace, start ? "début" : "fin")) changed = true;
        if (start) reverse_knots(knots);
    }
    if (!changed) return;
    const auto ink = contour.ink;
    contour = edit::from_knots(knots, false);
    contour.ink = ink;
    edit::repair_handles(contour);
}

}  // namespace quillery::skeletonize
