// The shape builder, the knife and the eraser: tools of the glyph editor that cut and merge
// closed contours.
#include <algorithm>
#include <cmath>

#include "core/edit/internal.h"
#include "core/model/layer.h"

namespace quillery::edit {

using namespace detail;

namespace {

using geom::BezPath;

// Knife: line parameters this close to either end of the line are no crossing, nodes this close
// to the line are crossed where they stand, and crossings this close together are one.
constexpr double LINE_END_PARAM = 1e-9;
constexpr double MIN_LINE_LENGTH = 1e-6;
constexpr double NODE_SNAP = 1.5;
constexpr double SAME_CROSSING = 0.5;
// A split parameter stays this far inside its segment.
constexpr double SPLIT_MARGIN = 0.001;
// Contours the knife may take from its work stack in one call, plus one.
constexpr int KNIFE_BUDGET = 256;

BezPath joined(const std::vector<BezPath>& contours) {
    BezPath out;
    for (const BezPath& c : contours) out.append(c);
    return out;
}

bool covers(const model::Contour& c, Point p) { return c.closed && geom::winding(c.path(), p) != 0; }

struct Crossing {
    Point p;
    double s = 0.0;
    bool node = false;
    std::size_t segment = 0;
    double t = 0.0;
};

geom::PathSeg path_seg(const model::Segment& s) {
    switch (s.kind) {
        case model::Segment::Kind::Line: return geom::Line{s.p0, s.p1};
        case model::Segment::Kind::Quad: return geom::QuadBez{s.p0, s.p1, s.p2};
        case model::Segment::Kind::Cubic: break;
    }
    return geom::CubicBez{s.p0, s.p1, s.p2, s.p3};
}

bool inside_line(double s) { return s > LINE_END_PARAM && s < 1.0 - LINE_END_PARAM; }

// Where the line meets the contour: at nodes it passes (nearly) through, and across segments
// away from their end nodes; sorted along the line, near neighbours merged.
std::vector<Crossing> crossings(const model::Contour& c, Point a, Point b) {
    const Point v = b - a;
    const double v2 = geom::length_sq(v);
    std::vector<Crossing> found;
    for (const Knot& k : to_knots(c)) {
        const double s = clamp(geom::dot(k.pos() - a, v) / v2, 0.0, 1.0);
        if (inside_line(s) && len(k.pos() - (a + v * s)) < NODE_SNAP) found.push_back({k.pos(), s, true, 0, 0.0});
    }
    const auto segs = c.segments();
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const geom::PathSeg ps = path_seg(segs[i]);
        for (const auto& hit : geom::intersect_line(ps, geom::Line{a, b})) {
            if (!inside_line(hit.line_t)) continue;
            const Point q = geom::eval(ps, hit.segment_t);
            if (len(q - segs[i].p0) < NODE_SNAP || len(q - segs[i].end_point()) < NODE_SNAP) continue;
            found.push_back({q, hit.line_t, false, i, hit.segment_t});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Crossing& x, const Crossing& y) { return x.s < y.s; });
    std::vector<Crossing> kept;
    for (const Crossing& x : found) {
        if (!kept.empty() && len(x.p - kept.back().p) < SAME_CROSSING) {
            if (x.node && !kept.back().node) kept.back() = x;
            continue;
        }
        kept.push_back(x);
    }
    return kept;
}

// The same contour with its first on-curve node first, so that nodes inserted into any segment
// never come before the node its segments start from.
model::Contour first_on_curve_first(const model::Contour& c) {
    model::Contour out = c;
    const auto it = std::find_if(out.nodes.begin(), out.nodes.end(),
                                 [](const model::Node& n) { return model::is_on_curve(n.kind); });
    std::rotate(out.nodes.begin(), it, out.nodes.end());
    return out;
}

model::Node plain_node(Point p, model::NodeKind kind, bool smooth) {
    model::Node n;
    n.x = p.x;
    n.y = p.y;
    n.kind = kind;
    n.smooth = smooth;
    return n;
}

// Puts an on-curve node into segment `index` at parameter t; false when that is not a line or a
// cubic segment of the contour.
bool insert_node(model::Contour& c, std::size_t index, double t) {
    const auto segs = c.segments();
    if (index >= segs.size()) return false;
    const model::Segment& seg = segs[index];
    t = clamp(t, SPLIT_MARGIN, 1.0 - SPLIT_MARGIN);
    const auto at = [&](std::size_t i) { return c.nodes.begin() + static_cast<std::ptrdiff_t>(i); };
    if (seg.kind == model::Segment::Kind::Line) {
        c.nodes.insert(at(seg.start + 1), plain_node(geom::lerp(seg.p0, seg.p1, t), model::NodeKind::Line, false));
        return true;
    }
    if (seg.kind != model::Segment::Kind::Cubic) return false;
    const auto [first, second] = geom::split(geom::CubicBez{seg.p0, seg.p1, seg.p2, seg.p3}, t);
    const std::size_t h1 = seg.offs.front(), h2 = seg.offs.back();
    c.nodes[h1].x = first.p1.x;
    c.nodes[h1].y = first.p1.y;
    c.nodes[h2].x = second.p2.x;
    c.nodes[h2].y = second.p2.y;
    c.nodes.insert(at(h1 + 1), {plain_node(first.p2, model::NodeKind::Off, false),
                                plain_node(first.p3, model::NodeKind::Curve, true),
                                plain_node(second.p1, model::NodeKind::Off, false)});
    return true;
}

// One cut of a closed contour along the first chord of the line that runs through its inside:
// the two closed pieces, the run from the chord's first end to its second last.
std::optional<std::pair<model::Contour, model::Contour>> cut(const model::Contour& c, Point a, Point b) {
    const auto xs = crossings(c, a, b);
    if (xs.size() < 2) return std::nullopt;
    const BezPath path = c.path();
    const Point v = b - a;
    std::optional<std::size_t> chord;
    for (std::size_t j = 0; j + 1 < xs.size(); ++j) {
        if (geom::winding(path, a + v * ((xs[j].s + xs[j + 1].s) / 2)) != 0) {
            chord = j;
            break;
        }
    }
    if (!chord) return std::nullopt;
    const Crossing& e1 = xs[*chord];
    const Crossing& e2 = xs[*chord + 1];

    model::Contour copy = first_on_curve_first(c);
    std::vector<std::pair<std::size_t, double>> splits;
    for (const Crossing* e : {&e1, &e2})
        if (!e->node) splits.emplace_back(e->segment, e->t);
    std::sort(splits.begin(), splits.end(), std::greater<>());
    // Once the segment is split at the larger parameter, the smaller one lies on its first part.
    if (splits.size() == 2 && splits[0].first == splits[1].first) splits[1].second /= splits[0].second;
    for (const auto& [index, t] : splits)
        if (!insert_node(copy, index, t)) return std::nullopt;

    const auto knots = to_knots(copy);
    if (knots.size() < 4) return std::nullopt;
    auto nearest_knot = [&](Point p) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < knots.size(); ++k)
            if (len(knots[k].pos() - p) < len(knots[best].pos() - p)) best = k;
        return best;
    };
    const std::size_t k1 = nearest_knot(e1.p), k2 = nearest_knot(e2.p);
    if (k1 == k2) return std::nullopt;
    auto back = close_run(knots, k2, k1);
    auto ahead = close_run(knots, k1, k2);
    if (!back || !ahead) return std::nullopt;
    back->ink = c.ink;
    ahead->ink = c.ink;
    return std::pair{std::move(*back), std::move(*ahead)};
}

}  // namespace

bool shape_builder(model::Layer& layer, bool carve, double x, double y) {
    const Point p{x, y};
    std::vector<std::size_t> hits;
    for (std::size_t i = 0; i < layer.contours.size(); ++i)
        if (covers(layer.contours[i], p)) hits.push_back(i);
    if (hits.empty()) return false;
    std::vector<model::Contour> picked;
    for (std::size_t i : hits) picked.push_back(layer.contours[i]);

    std::vector<model::Contour> result;
    if (!carve) {
        if (hits.size() < 2) return false;
        auto merged = boolean_contours(picked, {}, geom::BoolOp::Union);
        if (!merged) return false;
        result = std::move(*merged);
    } else if (hits.size() >= 2) {
        // The cell is cut out as the facility gives it, before any rounding: its edges then lie
        // exactly on the contours it came from. A rounded cell would leave slivers along every
        // curved edge where the rounding moved it inside the contour it is cut from.
        BezPath cell = picked.front().path();
        for (std::size_t k = 1; k < picked.size(); ++k) {
            auto next = safe_binary_op(cell, picked[k].path(), geom::FillRule::NonZero, geom::BoolOp::Intersection);
            if (!next) return false;
            cell = joined(*next);
        }
        // A cell that the clean-up drops as degenerate is no cell.
        if (tidy_sweep_result({cell}).empty()) return false;
        for (const auto& c : picked) {
            auto rest = safe_binary_op(c.path(), cell, geom::FillRule::NonZero, geom::BoolOp::Difference);
            if (!rest) return false;
            for (auto& r : tidy_sweep_result(*rest)) result.push_back(std::move(r));
        }
    }
    // A carving click on a single contour leaves an empty result: the contour goes.

    std::vector<model::Contour> contours;
    std::size_t h = 0;
    for (std::size_t i = 0; i < layer.contours.size(); ++i) {
        if (h < hits.size() && hits[h] == i) {
            ++h;
            continue;
        }
        contours.push_back(layer.contours[i]);
    }
    for (auto& r : result) contours.push_back(std::move(r));
    layer.contours = std::move(contours);
    correct_directions(layer);
    return true;
}

std::size_t knife(model::Layer& layer, double x0, double y0, double x1, double y1) {
    const Point a{x0, y0}, b{x1, y1};
    if (!(len(b - a) >= MIN_LINE_LENGTH)) return 0;
    std::vector<model::Contour> stack(layer.contours.rbegin(), layer.contours.rend());
    std::vector<model::Contour> out;
    std::size_t cuts = 0;
    int budget = KNIFE_BUDGET;
    while (!stack.empty()) {
        --budget;
        model::Contour c = std::move(stack.back());
        stack.pop_back();
        if (!c.closed || budget <= 0) {
            out.push_back(std::move(c));
            continue;
        }
        auto pieces = cut(c, a, b);
        if (!pieces) {
            out.push_back(std::move(c));
            continue;
        }
        stack.push_back(std::move(pieces->first));
        stack.push_back(std::move(pieces->second));
        ++cuts;
    }
    layer.contours = std::move(out);
    if (cuts > 0) correct_directions(layer);
    return cuts;
}

bool erase(model::Layer& layer, const std::vector<Point>& points, double radius) {
    auto eraser = stroke_outline(points, radius);
    if (eraser.empty()) return false;
    if (std::none_of(layer.contours.begin(), layer.contours.end(), [](const model::Contour& c) { return c.closed; }))
        return false;
    const auto saved = layer.contours;
    std::set<std::size_t> chosen;
    for (auto& c : eraser) {
        chosen.insert(layer.contours.size());
        layer.contours.push_back(std::move(c));
    }
    if (boolean(layer, chosen, BooleanOp::Subtract)) return true;
    layer.contours = saved;
    return false;
}

}  // namespace quillery::edit
