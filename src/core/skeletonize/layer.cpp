// Skeletonising one layer: its strokes found and recentred between the sides of its outline,
// then its drawing replaced by fitted skeleton contours inked with the job's brush, the drawing
// kept as the background, caps tried where they improve the overlap, and the optimisation.
// Also the presets of the three modes and the environment switches.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lang/lang.h"
#include "core/model/layer.h"
#include "core/skeletonize/internal.h"

namespace quillery::skeletonize {

using detail::nmax;
using detail::nmin;

// The environment is read once, on the first call, so a variable changed later has no effect.
// Being set is what counts: an empty value or "0" still turns a switch on. SKEL_TRACE_CAPS gives 2
// for exactly "2" and 1 for any other value.
const Switches& switches() {
    static const Switches s = [] {
        Switches v;
        auto set = [](const char* name) { return std::getenv(name) != nullptr; };
        v.adapt = set("SKEL_ADAPT");
        v.no_recenter = set("SKEL_NO_RECENTER");
        v.no_smooth = set("SKEL_NO_SMOOTH");
        v.trace_rc = set("SKEL_TRACE_RC");
        v.no_caps = set("SKEL_NO_CAPS");
        v.no_opt = set("SKEL_NO_OPT");
        const char* caps = std::getenv("SKEL_TRACE_CAPS");
        v.trace_caps = caps ? (std::strcmp(caps, "2") == 0 ? 2 : 1) : 0;
        return v;
    }();
    return s;
}

// The values are positional, so reordering the fields of SkeletonParams would change their meaning
// here. Editable leaves the switch and shares the last return with any value outside the enum.
SkeletonParams preset(Mode mode) {
    switch (mode) {
        case Mode::Faithful: return {1, 1.3, 2, 0.03, 48, 0.6, 1};
        case Mode::Exact: return {1, 1.3, 2, 0.01, 96, 0.3, 2};
        case Mode::Editable: break;
    }
    return {1, 1.3, 2, 0.08, 24, 1.2, 0};
}

// Words are compared byte for byte: case matters, spaces are not trimmed, and an unknown word
// gives nullopt rather than a default mode.
std::optional<Mode> mode_from_word(std::string_view word) {
    if (word == "editable" || word == "éditable") return Mode::Editable;
    if (word == "faithful" || word == "fidele" || word == "fidèle") return Mode::Faithful;
    if (word == "exact") return Mode::Exact;
    return std::nullopt;
}

std::string mode_label(Mode mode, bool english) {
    switch (mode) {
        case Mode::Faithful: return lang::tr(english, "Fidèle", "Faithful");
        case Mode::Exact: return "Exact";
        case Mode::Editable: break;
    }
    return lang::tr(english, "Éditable (nœuds rares)", "Editable (few nodes)");
}

std::string mode_hint(Mode mode, bool english) {
    switch (mode) {
        case Mode::Faithful:
            return lang::tr(english,
                "Plus de nœuds, les pleins et déliés suivis de près. Recouvrement de l’ordre de 93\u00a0%.",
                "More nodes, thicks and thins followed closely. Overlap around 93%.");
        case Mode::Exact:
            return lang::tr(english, "Le dessin d’origine au plus près, au prix de nombreux nœuds.",
                            "As close as possible to the original drawing, at the cost of many nodes.");
        case Mode::Editable: break;
    }
    return lang::tr(english,
        "Peu de nœuds, bien placés : le squelette se retouche à la main. Recouvrement de l’ordre de 90\u00a0%.",
        "Few nodes, well placed: the skeleton is easy to rework. Overlap around 90%.");
}

// Pixels per font unit, with the body held to at least 100 units so that equal or swapped metrics
// cannot give a zero or negative divisor. With 800, -200 and 500 pixels the scale is 0.5.
double raster_scale(double ascender, double descender, double pixels) {
    const double body = nmax(ascender - descender, 100.0);
    return pixels / (body >= 100.0 ? body : 100.0);
}

namespace {

// Without wrap, `to` must be a valid index, and nothing is summed unless from < to. With wrap the
// walk goes forward modulo n, and from == to gives 0, not the whole loop.
double polyline_length(const std::vector<Point>& pts, std::size_t from, std::size_t to, std::size_t n, bool wrap) {
    double L = 0.0;
    if (!wrap) {
        for (std::size_t i = from; i < to; ++i) L += geom::distance(pts[i], pts[i + 1]);
        return L;
    }
    for (std::size_t i = from; i != to; i = (i + 1) % n) L += geom::distance(pts[i], pts[(i + 1) % n]);
    return L;
}

// Takes a copy because it sorts. The list must not be empty; with an even count the upper of the
// two middle values is returned.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A proposed place for a stroke point: the middle between the facing sides, and their distance.
struct Cand {
    Point pos;
    // Sum of the distances to the two sides, in the units of the outline.
    double width;
};

// The middle between the nearest outline points on either side of point j across the stroke
// (P: the stroke's points, w0: its widths as extracted, W: a pixel); none when the sides are not
// found facing each other at about the width.
std::optional<Cand> facing_sides(const SkeletonStroke& s, const std::vector<Point>& P, std::size_t j,
                                 const std::vector<geom::PathSeg>& segs, const std::vector<double>& w0, double W) {
    const std::size_t n = P.size();
    // At the ends of an open stroke the missing neighbour is replaced by the point itself, which
    // leaves a one-sided direction.
    const Point prev = s.closed ? P[(j + n - 1) % n] : P[j == 0 ? 0 : j - 1];
    const Point next = s.closed ? P[(j + 1) % n] : P[std::min(j + 1, n - 1)];
    const Point d = next - prev;
    const double dl = geom::length(d);
    // Written as a negation so that a NaN length is refused along with coinciding neighbours; the
    // division below needs a real length.
    if (!(dl >= 1e-9)) return std::nullopt;
    const Point nu{-d.y / dl, d.x / dl};
    // The reach follows the current width, which an earlier pass may have updated, while the
    // checks on h below use the extracted one. A width of 40 with a pixel of 2 reaches 54.
    const double R = 1.25 * s.widths[j] + 2 * W;
    std::optional<std::pair<double, Point>> pos_side, neg_side;
    for (const auto& sg : segs) {
        Point Q;
        if (sg.kind == geom::PathSeg::Kind::Line) {
            const Point a = sg.p[0], b = sg.p[1];
            const double ll = geom::length_sq(b - a);
            // The projection is clamped to stay on the segment; a segment of zero length uses its
            // start instead of dividing by zero.
            const double t = ll > 0 ? detail::clamp(geom::dot(P[j] - a, b - a) / ll, 0.0, 1.0) : 0.0;
            Q = geom::lerp(a, b, t);
        } else {
            Q = geom::eval(sg, geom::nearest(sg, P[j], 0.05).t);
        }
        const double dist = geom::distance(Q, P[j]);
        if (dist > R + 2) continue;
        const Point v = Q - P[j];
        const double sigma = geom::dot(nu, v);
        // Skips outline points lying more than 60 degrees off the normal, since cos 60° = 0.5.
        // These belong to the outline ahead or behind rather than to a side.
        if (std::fabs(sigma) < 0.5 * dist) continue;
        auto& side = sigma > 0 ? pos_side : neg_side;
        if (!side || dist < side->first) side = {dist, v};
    }
    if (!pos_side || !neg_side) return std::nullopt;
    const double dp = pos_side->first, dn = neg_side->first;
    const Point vp = pos_side->second, vn = neg_side->second;
    const double h = w0[j] / 2, mid = (dp + dn) / 2;
    // A stroke point lying on the outline has no direction to that side, and the cosine below
    // would divide by zero.
    if (dp <= 1e-9 || dn <= 1e-9) return std::nullopt;
    // The two directions must be nearly opposite: a cosine of at most -0.6 means an angle of about
    // 127 degrees or more.
    if (geom::dot(vp, vn) / (dp * dn) > -0.6) return std::nullopt;
    // The nearer side has to lie within half the extracted width plus a pixel and a half;
    // otherwise both hits probably belong to something other than this stroke.
    if (std::min(dp, dn) > h + 1.5 * W) return std::nullopt;
    if (mid > R || mid < h - W) return std::nullopt;
    // Averaging the two vectors lands midway between the two outline points. With sides at (0, 12)
    // and (0, -8) the point moves by (0, 2) and the width is 20.
    return Cand{P[j] + (vp + vn) * 0.5, 2 * mid};
}

// Moves each point to its candidate when the candidate's width agrees with the medians of the
// candidates on either side of it.
void accept_candidates(SkeletonStroke& s, const std::vector<std::optional<Cand>>& cand, std::vector<bool>& moved,
                       double W) {
    const std::size_t n = cand.size();
    for (std::size_t j = 0; j < n; ++j) {
        if (!cand[j]) continue;
        const double c = cand[j]->width;
        const double rr = std::floor(c / W);
        // The window on either side is the width counted in pixels, held between 8 and 24 points:
        // a width of 30 with a pixel of 2 looks 15 points each way.
        const auto r = static_cast<std::size_t>(std::isnan(rr) ? 8.0 : detail::clamp(rr, 8.0, 24.0));
        std::vector<double> left, right;
        for (std::size_t k = 1; k <= r; ++k) {
            if (s.closed) {
                // k % n keeps the unsigned subtraction from going below zero when the window is
                // longer than the loop; a short loop then counts some points more than once.
                const auto& l = cand[(j + n - k % n) % n];
                const auto& g = cand[(j + k) % n];
                if (l) left.push_back(l->width);
                if (g) right.push_back(g->width);
            } else {
                if (j >= k && cand[j - k]) left.push_back(cand[j - k]->width);
                if (j + k < n && cand[j + k]) right.push_back(cand[j + k]->width);
            }
        }
        double lo = c, hi = c;
        // With candidates on both sides, any width between the two medians passes, so a stroke
        // that tapers steadily is not rejected. With one side only, that median stands for both
        // limits; with none, the candidate is compared with itself and passes.
        if (!left.empty() && !right.empty()) {
            const double a = median(left), b = median(right);
            lo = std::min(a, b);
            hi = std::max(a, b);
        } else if (!left.empty() || !right.empty()) {
            lo = hi = median(left.empty() ? right : left);
        }
        // For medians 16 and 20 and a pixel of 2 the tolerance is 4, so widths from 12 to 24 are
        // accepted.
        const double tol = 0.15 * hi + 0.5 * W;
        if (lo - tol <= c && c <= hi + tol) {
            s.points[j] = cand[j]->pos;
            s.widths[j] = c;
            // The flag is not cleared by a later pass: a point accepted once and then refused
            // keeps its last accepted place and still serves as an anchor.
            moved[j] = true;
        }
    }
}

// Fills the points strictly between the moved points a and b (C: the points before filling):
// on a line when the stretch is short, else by a five-point average; widths in between.
void fill_between(SkeletonStroke& s, const std::vector<Point>& C, std::size_t a, std::size_t b) {
    const std::size_t n = C.size();
    const double W = s.pixel;
    // Steps from a forward to b, across the seam if needed: with n = 10, a = 8 and b = 1 it is 3,
    // and points 9 and 0 are filled. Zero or one step leaves nothing between.
    const std::size_t g = (b + n - a) % n == 0 ? 0 : (b + n - a) % n;
    if (g <= 1) return;
    const double L = polyline_length(C, a, b, n, true);
    const double wa = s.widths[a], wb = s.widths[b];
    const Point pa = s.points[a], pb = s.points[b];
    // Short is relative to the stroke's thickness: widths 20 and 16 with a pixel of 2 give a limit
    // of 34.
    const bool straight = L <= 1.5 * std::max(wa, wb) + 2 * W;
    for (std::size_t i = 1; i < g; ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(g);
        const std::size_t at = (a + i) % n;
        if (straight) {
            s.points[at] = pa + (pb - pa) * u;
        } else {
            Point sum{0, 0};
            // Offsets are signed because i - 2 can be negative. Those reaching past an anchor
            // count as the anchor itself, which ties the curve to both ends. The rest read C, not
            // s.points, so points already filled do not feed the next average.
            for (std::int64_t off = static_cast<std::int64_t>(i) - 2; off <= static_cast<std::int64_t>(i) + 2; ++off) {
                if (off <= 0) sum = sum + pa;
                else if (off >= static_cast<std::int64_t>(g)) sum = sum + pb;
                else sum = sum + C[(a + static_cast<std::size_t>(off)) % n];
            }
            s.points[at] = sum * 0.2;
        }
        s.widths[at] = wa + (wb - wa) * u;
    }
}

// Loose ends of an open stroke, laid out straight in the direction of the last measured stretch
// when short, their widths capped by the last measured one.
void straighten_ends(SkeletonStroke& s, const std::vector<std::size_t>& anchors, const std::vector<Point>& C) {
    const std::size_t n = C.size();
    const double W = s.pixel;
    const std::size_t f = anchors.front();
    if (f > 0) {
        // The direction runs from the fifth anchor, or the last if there are fewer, to the first.
        // Spanning several anchors makes it less sensitive to one badly placed point.
        const std::size_t ref = anchors[std::min<std::size_t>(5, anchors.size()) - 1];
        const double L = polyline_length(C, 0, f, n, false);
        const double wf = s.widths[f];
        // Longer tails are left as they are, since a straight extension could leave a curved
        // stroke. With a width of 20 and a pixel of 2 the limit is 54.
        if (L <= 2 * W + 2.5 * wf) {
            // Widths are only brought down to the measured one, not raised to it; the negated test
            // also replaces NaN.
            for (std::size_t i = 0; i < f; ++i)
                if (!(s.widths[i] <= wf)) s.widths[i] = wf;
            const Point D = s.points[f] - s.points[ref];
            const double dl = geom::length(D);
            if (dl >= 1e-9) {
                const Point dh = D * (1.0 / dl);
                // Goes outward from the anchor because each point is placed from the one just
                // laid. Step lengths come from C, so the tail keeps its original length and
                // spacing.
                for (std::size_t k = f; k >= 1; --k) s.points[k - 1] = s.points[k] + dh * geom::distance(C[k], C[k - 1]);
            }
        }
    }
    const std::size_t l = anchors.back();
    if (l + 1 < n) {
        // Mirror of the start: the direction comes from the fifth anchor counted from the end.
        const std::size_t ref = anchors.size() >= 5 ? anchors[anchors.size() - 5] : anchors.front();
        const double L = polyline_length(C, l, n - 1, n, false);
        const double wl = s.widths[l];
        if (L <= 2 * W + 2.5 * wl) {
            for (std::size_t i = l + 1; i < n; ++i)
                if (!(s.widths[i] <= wl)) s.widths[i] = wl;
            const Point D = s.points[l] - s.points[ref];
            const double dl = geom::length(D);
            if (dl >= 1e-9) {
                const Point dh = D * (1.0 / dl);
                for (std::size_t k = l + 1; k < n; ++k) s.points[k] = s.points[k - 1] + dh * geom::distance(C[k], C[k - 1]);
            }
        }
    }
}

// Moves the points of one extracted stroke to the middle between the facing sides of the
// outline, fills the gaps between measured points and lays loose ends out straight.
void recentre(SkeletonStroke& s, const std::vector<geom::PathSeg>& segs, bool trace) {
    const std::size_t n = s.points.size();
    const double W = s.pixel;
    const std::vector<double> w0 = s.widths;
    std::vector<bool> moved(n, false);
    // The second pass measures again from the moved points and their new widths, while w0 keeps
    // the extracted widths as a fixed reference.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<Point> P = s.points;
        std::vector<std::optional<Cand>> cand(n);
        for (std::size_t j = 0; j < n && !segs.empty(); ++j) cand[j] = facing_sides(s, P, j, segs, w0, W);
        accept_candidates(s, cand, moved, W);
        // Only the second pass is traced, before the gaps are filled, so unmoved points show their
        // place before filling.
        if (trace && pass == 1)
            for (std::size_t j = 0; j < n; ++j) {
                char cbuf[32];
                if (cand[j]) std::snprintf(cbuf, sizeof cbuf, "%6.1f", cand[j]->width);
                else std::snprintf(cbuf, sizeof cbuf, "%6s", "-");
                std::fprintf(stderr, "rc %4zu brut %6.1f cand %s ok %d (%.1f, %.1f)\n", j, w0[j], cbuf, moved[j] ? 1 : 0,
                             s.points[j].x, s.points[j].y);
            }
    }
    std::vector<std::size_t> anchors;
    for (std::size_t j = 0; j < n; ++j)
        if (moved[j]) anchors.push_back(j);
    // Filling and straightening need two anchors, to interpolate between or to give a direction.
    // With fewer, the stroke stays as the passes left it.
    if (anchors.size() < 2) return;
    // Taken after the moves and before any filling, so all gaps and both ends work from the same
    // positions.
    const std::vector<Point> C = s.points;
    for (std::size_t k = 0; k + 1 < anchors.size(); ++k) fill_between(s, C, anchors[k], anchors[k + 1]);
    // The stretch from the last anchor round to the first crosses the seam, and a closed stroke
    // has no loose ends to straighten.
    if (s.closed) fill_between(s, C, anchors.back(), anchors.front());
    if (s.closed) return;
    straighten_ends(s, anchors, C);
}

}  // namespace

std::vector<SkeletonStroke> layer_strokes(const model::Layer& layer, const SkeletonParams& params, double scale) {
    return layer_strokes(layer, params, scale, switches());
}

std::vector<SkeletonStroke> layer_strokes(const model::Layer& layer, const SkeletonParams& params, double scale,
                                          const Switches& sw) {
    // A layer that already has ink gives no strokes, so a layer converted by apply_to_layer is not
    // skeletonised again. The negated scale test also refuses NaN.
    if (layer.ink || !(scale > 0) || !std::isfinite(scale) || layer.contours.empty()) return {};
    const BezPath outline = layer.outline();
    const geom::Rect box = geom::bbox(outline);
    if (box.is_empty() || !(box.width() >= 1) || !(box.height() >= 1)) return {};
    auto found = outline_strokes(box, outline, params, scale);
    if (!found) return {};
    std::vector<SkeletonStroke> strokes = std::move(*found);
    std::vector<double> all;
    for (const auto& s : strokes) all.insert(all.end(), s.widths.begin(), s.widths.end());
    if (!all.empty() && sw.adapt && scale < 1) {
        std::sort(all.begin(), all.end());
        // The width at the first hundredth stands for the thinnest parts without resting on a few
        // outliers: 250 widths use index 2, fewer than 100 use the smallest.
        const double q = all[all.size() / 100];
        if (q * scale < 4) {
            // Aims at 4 pixels across the thin parts: at scale 0.1 a width of 20 covers 2 pixels,
            // so the scale becomes 0.2. The floor of 0.5 pixel limits the increase to eight times,
            // and the scale stays at most 1.
            const double finer = std::min(1.0, 4 * scale / nmax(q * scale, 0.5));
            auto again = outline_strokes(box, outline, params, finer);
            // The first result stays in use when the finer trace fails or finds nothing.
            if (again && !again->empty()) strokes = std::move(*again);
        }
    }
    if (!sw.no_recenter) {
        const auto segs = path_segments(outline);
        for (auto& s : strokes)
            if (s.points.size() >= 3 && !s.dot) recentre(s, segs, sw.trace_rc);
    }
    // Smoothing comes after recentring, so it acts on the measured and interpolated widths.
    if (!sw.no_smooth)
        for (auto& s : strokes) smooth_widths(s, 3);
    // Every width stays a finite number; a point whose measure failed takes its neighbour's.
    for (auto& s : strokes)
        for (std::size_t i = 0; i < s.widths.size(); ++i)
            if (!std::isfinite(s.widths[i])) s.widths[i] = i > 0 ? s.widths[i - 1] : 1.0;
    return strokes;
}

std::size_t apply_to_layer(model::Layer& layer, const std::vector<SkeletonStroke>& strokes, const Brush& brush,
                           const SkeletonParams& params) {
    return apply_to_layer(layer, strokes, brush, params, switches());
}

std::size_t apply_to_layer(model::Layer& layer, const std::vector<SkeletonStroke>& strokes, const Brush& brush,
                           const SkeletonParams& params, const Switches& sw) {
    // The drawing is set aside so the layer collects only skeleton contours; it ends up as the
    // background, or back in place if no contour is made.
    std::vector<model::Contour> drawing = std::move(layer.contours);
    layer.contours.clear();
    const double span = brush.max - brush.min;
    for (const auto& s : strokes) {
        const std::size_t n = std::min(s.points.size(), s.widths.size());
        if (n == 0) continue;
        std::vector<brush::StrokeSample> samples(n);
        for (std::size_t i = 0; i < n; ++i) {
            samples[i].x = s.points[i].x;
            samples[i].y = s.points[i].y;
            // Pressure is the width's place in the brush's range: for a brush from 10 to 90, a
            // width of 30 gives 0.25. Widths outside are clamped, and a brush with practically no
            // range gets full pressure instead of a division by zero.
            samples[i].pressure = span < 1e-9 ? 1.0 : detail::clamp((s.widths[i] - brush.min) / span, 0.0, 1.0);
        }
        const double m = nmax(1.0, s.pixel * params.fit_tolerance);
        auto fitted = brush::fit_centerline(brush, samples, nmax(2 * m, 2.0), m);
        model::Contour c;
        if (fitted) {
            c = std::move(*fitted);
            if (s.closed && !c.nodes.empty()) {
                // Puts the last on-curve node exactly on the first node so that the closed
                // stroke's ends meet. The backward scan skips Off nodes, which are control points
                // and not the end.
                for (std::size_t i = c.nodes.size(); i-- > 0;)
                    if (c.nodes[i].kind != model::NodeKind::Off) {
                        c.nodes[i].x = c.nodes[0].x;
                        c.nodes[i].y = c.nodes[0].y;
                        break;
                    }
            }
            refine_widths(c, s.points, s.widths, brush, nmax(1.0, span * params.width_tolerance), params.max_inserts);
        } else {
            model::Node a, b;
            a.x = samples.front().x;
            a.y = samples.front().y;
            a.kind = model::NodeKind::Move;
            a.w = samples.front().pressure;
            // Keeps the end at least one unit to the right of the start, so a stroke of a single
            // sample still gives a line with some length.
            b.x = nmax(samples.front().x + 1, samples.back().x);
            b.y = samples.back().y;
            b.kind = model::NodeKind::Line;
            b.w = samples.back().pressure;
            c.nodes = {a, b};
            c.closed = false;
        }
        layer.contours.push_back(std::move(c));
    }
    const std::size_t made = layer.contours.size();
    if (made == 0) {
        layer.contours = std::move(drawing);
        return 0;
    }
    // Replaces any background the layer had. The target below is built from it, so this move has
    // to come first.
    layer.background = std::move(drawing);
    layer.ink = brush;
    const BezPath target = detail::contours_outline(layer.background, std::nullopt);
    if (!sw.no_caps) {
        double best = overlap(target, layer.outline());
        for (std::size_t i = 0; i < layer.contours.size(); ++i) {
            // Copied because measure_caps edits the contour in place, and a trial that does not
            // pay must be undone.
            const model::Contour before = layer.contours[i];
            measure_caps(layer.contours[i], target, brush);
            const auto& nodes = layer.contours[i].nodes;
            if (std::none_of(nodes.begin(), nodes.end(), [](const model::Node& nd) { return nd.cap.has_value(); }))
                continue;
            const double score = overlap(target, layer.outline());
            // Caps stay only for a gain above 0.0005: from 0.9120 the score must pass 0.9125.
            // Contours are tried in turn, each scored together with the caps kept before it.
            if (score > best + 0.0005) best = score;
            else layer.contours[i] = before;
        }
    }
    // Runs last so that it starts from the caps already chosen; zero rounds skip it.
    if (params.opt_rounds > 0 && !sw.no_opt) optimize_layer(layer, target, params.opt_rounds, 0.5);
    return made;
}

}  // namespace quillery::skeletonize
