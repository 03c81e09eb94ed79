// Module outlines that interpolate: every master gets the same nodes in the same order, each
// contour following its own master's modules; and the writing of one glyph's outline.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/modules/modules.h"

namespace quillery::modules {

namespace {

// Builds outlines for all masters from one shared list of anchors, each a cell centre and a
// direction. first_pass produces every master's rings and adds to the list, ray_hit finds each
// anchor on each master's rings, and cut_master_rings with group_contour turns the anchors into
// nodes in a common order. build_compatible gives up on all masters as soon as one cannot follow.
// apply then falls back to building the requested master alone, and writes to the glyph only once
// it has a result.
struct FirstPass {
    std::vector<Ring> rings;
    std::vector<Point> centres;
    double width = 0.0;
    double tol = 0.8;
};

using geom::cross;
using geom::dot;
double len(Point a) { return std::hypot(a.x, a.y); }

// fmod keeps the sign of s, so a negative remainder is moved up by one length: -10 on a length of
// 100 becomes 90. The length must not be zero.
double wrap(double s, double l) {
    double r = std::fmod(s, l);
    if (r < 0) r += std::abs(l);
    return r;
}

// Position on the ring of the point nearest to p (first edge among equals).
double nearest_position(const Ring& ring, Point p) {
    if (ring.points.empty()) return 0.0;
    double best = std::numeric_limits<double>::infinity(), pos = 0.0;
    const std::size_t n = ring.points.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Point a = ring.points[k], b = ring.points[(k + 1) % n];
        const Point d = b - a;
        const double l2 = dot(d, d);
        const double t = l2 > 0 ? std::clamp(dot(p - a, d) / l2, 0.0, 1.0) : 0.0;
        const double dist = len(p - (a + d * t));
        if (dist < best) {
            best = dist;
            // Positions are lengths along the ring from its first point. The lookup at k + 1 is
            // valid for the last edge because cumulative has one entry more than points.
            pos = ring.cumulative[k] + (ring.cumulative[k + 1] - ring.cumulative[k]) * t;
        }
    }
    return pos;
}

double polyline_length(const std::vector<Point>& pts) {
    double l = 0.0;
    for (std::size_t i = 1; i < pts.size(); ++i) l += len(pts[i] - pts[i - 1]);
    return l;
}

// Measures the inner points against the line through both ends; two points alone are straight.
bool straight_within(const std::vector<Point>& pts, double tol) {
    if (pts.size() < 2) return true;
    const Point a = pts.front(), b = pts.back();
    const Point chord = b - a;
    const double cl = len(chord);
    for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
        // When the ends coincide there is no chord, so the distance to the first point is used and
        // a loop does not pass as straight.
        const double d = cl >= 1e-9 ? std::abs(cross(chord, pts[i] - a)) / cl : len(pts[i] - a);
        if (d > tol) return false;
    }
    return true;
}

// The handles of one cubic fitted to the polyline by least squares on the two handle lengths.
std::pair<Point, Point> fit_cubic(const std::vector<Point>& p) {
    const Point p0 = p.front(), p3 = p.back();
    const Point chord = p3 - p0;
    const double cl = len(chord);
    // Without inner points or without a chord there is nothing to fit, so the handles sit at the
    // thirds of the chord.
    if (p.size() < 3 || cl < 1e-9) return {p0 + chord * (1.0 / 3), p3 - chord * (1.0 / 3)};
    // Both directions point into the piece, t0 from the start and t1 back from the end. The chord
    // serves as the default if no point lies far enough away.
    Point t0 = chord * (1.0 / cl), t1 = chord * (-1.0 / cl);
    // Takes the direction from the first point at least 0.5 away, as a closer one would let tiny
    // steps in the polyline set the tangent.
    for (std::size_t i = 1; i < p.size(); ++i)
        if (len(p[i] - p0) >= 0.5) {
            t0 = (p[i] - p0) * (1.0 / len(p[i] - p0));
            break;
        }
    for (std::size_t i = p.size() - 1; i-- > 0;)
        if (len(p[i] - p3) >= 0.5) {
            t1 = (p[i] - p3) * (1.0 / len(p[i] - p3));
            break;
        }
    // The curve parameter is the share of length covered so far; the floor keeps that division
    // away from zero.
    const double total = std::max(polyline_length(p), 1e-9);
    double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0, acc = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (i > 0) acc += len(p[i] - p[i - 1]);
        const double u = acc / total, v = 1 - u;
        const double b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
        const Point a1 = t0 * b1, a2 = t1 * b2;
        // The end points and directions are fixed, so p0 carries the weight b0 + b1 and p3 carries
        // b2 + b3. What remains must be explained by the two handle lengths alone.
        const Point rest = p[i] - p0 * (b0 + b1) - p3 * (b2 + b3);
        c11 += dot(a1, a1);
        c12 += dot(a1, a2);
        c22 += dot(a2, a2);
        x1 += dot(a1, rest);
        x2 += dot(a2, rest);
    }
    // Solves the 2 by 2 normal equations by Cramer's rule. A determinant near zero means the two
    // lengths cannot be told apart, and the thirds stay.
    const double det = c11 * c22 - c12 * c12;
    double al0 = cl / 3, al1 = cl / 3;
    if (std::abs(det) > 1e-12) {
        al0 = (x1 * c22 - c12 * x2) / det;
        al1 = (c11 * x2 - c12 * x1) / det;
    }
    // A handle that points backwards, is longer than the chord or is NaN makes both fall back to a
    // third: 30 each on a chord of 90.
    if (!(al0 > 0 && al0 <= cl && al1 > 0 && al1 <= cl)) al0 = al1 = cl / 3;
    return {p0 + t0 * al0, p3 + t1 * al1};
}

}  // namespace

// Entries keep the order of the masters; apply uses a master's index to pick its result.
std::vector<MasterStyle> master_styles(std::span<const model::Master> masters, const ModuleGrid& grid_in) {
    const ModuleGrid grid = usable(grid_in);
    std::vector<MasterStyle> out;
    for (const model::Master& m : masters) out.push_back({style_for(grid, m.id), cell_side(grid, m.cap_height)});
    return out;
}

// Flattens a contour to distinct points plus running lengths. Fewer than three points or almost no
// length gives nullopt, so a returned ring has a length that can be divided by.
std::optional<Ring> ring_from_contour(const model::Contour& contour) {
    geom::BezPath path;
    contour.append_to(path);
    const geom::BezPath flat = geom::flatten(path, 0.05);
    std::vector<Point> pts;
    for (const auto& el : flat.elements) {
        // The closing edge is not stored as a point; users of the ring wrap from the last point to
        // the first.
        if (el.kind == geom::PathEl::Kind::ClosePath) continue;
        const Point p = el.kind == geom::PathEl::Kind::CubicTo ? el.p[2]
                        : el.kind == geom::PathEl::Kind::QuadTo ? el.p[1]
                                                                : el.p[0];
        if (!pts.empty() && len(p - pts.back()) <= 1e-9) continue;
        pts.push_back(p);
    }
    // A last point equal to the first would make that implied closing edge empty.
    if (pts.size() >= 2 && len(pts.back() - pts.front()) <= 1e-9) pts.pop_back();
    if (pts.size() < 3) return std::nullopt;
    Ring r;
    r.points = std::move(pts);
    r.cumulative.push_back(0.0);
    const std::size_t n = r.points.size();
    // Holds n + 1 entries, the last including the closing edge. A square of side 10 gives 0, 10,
    // 20, 30, 40.
    for (std::size_t k = 0; k < n; ++k) r.cumulative.push_back(r.cumulative.back() + len(r.points[(k + 1) % n] - r.points[k]));
    r.length = r.cumulative.back();
    if (!(r.length > 1e-9)) return std::nullopt;
    return r;
}

// Accepts positions before the start or past the end. On the square (0,0), (10,0), (10,10),
// (0,10), position -5 wraps to 35, halfway along the closing edge, which is (0,5).
Point Ring::point_at(double s) const {
    const double w = wrap(s, length);
    const std::size_t n = points.size();
    // Last point whose cumulative length is at most w.
    auto it = std::upper_bound(cumulative.begin(), cumulative.begin() + static_cast<std::ptrdiff_t>(n), w);
    std::size_t k = it == cumulative.begin() ? 0 : static_cast<std::size_t>(it - cumulative.begin()) - 1;
    const double edge = cumulative[k + 1] - cumulative[k];
    // An edge of practically no length would make the division below meaningless.
    if (edge < 1e-12) return points[k];
    const double f = std::clamp((w - cumulative[k]) / edge, 0.0, 1.0);
    return points[k] + (points[(k + 1) % n] - points[k]) * f;
}

// Finds the nearest crossing ahead of the centre over all rings by solving o + d * t = a + e * u.
// For a centre at the origin, angle 0 and an edge from (10,-5) to (10,5), t is 10 and u is 0.5. A
// centre index out of range, or a ray that meets nothing, gives nullopt.
std::optional<Hit> ray_hit(const Anchor& anchor, std::span<const Point> centres, std::span<const Ring> rings) {
    if (anchor.centre >= centres.size()) return std::nullopt;
    const Point o = centres[anchor.centre];
    const Point d{std::cos(anchor.angle), std::sin(anchor.angle)};
    std::optional<Hit> best;
    double best_t = std::numeric_limits<double>::infinity();
    for (std::size_t ri = 0; ri < rings.size(); ++ri) {
        const Ring& ring = rings[ri];
        const std::size_t n = ring.points.size();
        for (std::size_t k = 0; k < n; ++k) {
            const Point a = ring.points[k], e = ring.points[(k + 1) % n] - a;
            const double den = cross(d, e);
            // A ray parallel to the edge has no single crossing and would divide by zero.
            if (std::abs(den) < 1e-12) continue;
            const Point ao = a - o;
            const double t = cross(ao, e) / den;
            const double u = cross(ao, d) / den;
            // t must lie ahead of the centre. The slack on u keeps a ray through a corner from
            // slipping between the two edges that meet there.
            if (!(t > 1e-9 && u >= -1e-9 && u <= 1.000000001)) continue;
            if (t < best_t) {
                best_t = t;
                // Takes the slack back out, so the stored position stays on this edge.
                const double uc = std::clamp(u, 0.0, 1.0);
                best = Hit{ri, ring.cumulative[k] + (ring.cumulative[k + 1] - ring.cumulative[k]) * uc, o + d * t};
            }
        }
    }
    return best;
}

// Gives one polyline per position, running forward to the next position, the last one back to the
// first. Equal neighbours give a piece of two equal points, so the number of pieces does not
// change.
std::vector<std::vector<Point>> ring_segments(const Ring& ring, std::span<const double> positions) {
    std::vector<std::vector<Point>> out;
    const std::size_t m = positions.size();
    const std::size_t n = ring.points.size();
    for (std::size_t k = 0; k < m; ++k) {
        const double a = positions[k], b = positions[(k + 1) % m];
        const double gap = wrap(b - a, ring.length);
        std::vector<Point> seg{ring.point_at(a)};
        if (gap > 1e-9) {
            // The ring's points strictly inside the stretch, in ring order from a onwards.
            const double lo = a + 1e-6, hi = a + gap - 1e-6;
            const double aw = wrap(a, ring.length);
            // Starting after a keeps the points in order across the ring's start. On the square of
            // side 10, the piece from 35 to 5 is (0,5), (0,0), (5,0): the corner at 0 unwraps to
            // 40, between 35 and 45.
            std::size_t first = 0;
            while (first < n && ring.cumulative[first] <= aw) ++first;
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t idx = (first + i) % n;
                double c = ring.cumulative[idx];
                // Unwrap the point's position to lie after a.
                double pos = a + wrap(c - a, ring.length);
                if (pos > lo && pos < hi) seg.push_back(ring.points[idx]);
            }
        }
        seg.push_back(ring.point_at(b));
        out.push_back(std::move(seg));
    }
    return out;
}

namespace {

// Per master, per group of anchors, the ring's pieces between consecutive anchors: [m][group][k].
using GroupSegments = std::vector<std::vector<std::vector<std::vector<Point>>>>;

// One master's union of shapes as rings, with its module centres, its width and its tolerance;
// adds to `anchors` the direction from its nearest centre of every on-curve node of its fitted
// outline.
std::optional<FirstPass> first_pass(const ModuleGrid& grid, const MasterStyle& ms, std::span<const Cell> cells,
                                    std::vector<Anchor>& anchors) {
    auto shapes = build_shapes(grid, ms.style, cells, ms.cell);
    if (!shapes) return std::nullopt;
    // Here the fitted outline only supplies directions for anchors. The rings cut later come from
    // the merged shapes below.
    auto fitted = fit_outline(shapes->layer.contours, grid.fillet, ms.cell);
    if (!fitted) return std::nullopt;
    for (const model::Contour& c : *fitted)
        for (const model::Node& nd : c.nodes) {
            if (!model::is_on_curve(nd.kind)) continue;
            std::size_t best = 0;
            double bd = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < shapes->centres.size(); ++i) {
                const double d2 = geom::length_sq(nd.pos() - shapes->centres[i]);
                if (d2 < bd) {
                    bd = d2;
                    best = i;
                }
            }
            // A node on the centre itself has no direction, so it adds no anchor.
            if (std::sqrt(bd) > 1e-6) {
                const Point off = nd.pos() - shapes->centres[best];
                // Stored as a cell index and an angle rather than a point, so the same anchor can
                // be cast from that cell in every other master.
                anchors.push_back({best, std::atan2(off.y, off.x)});
            }
        }
    FirstPass fp;
    for (const model::Contour& c : shapes->layer.contours) {
        if (!c.closed) continue;
        if (auto r = ring_from_contour(c)) fp.rings.push_back(std::move(*r));
    }
    fp.centres = std::move(shapes->centres);
    fp.width = shapes->width;
    // The same tolerance that fit_outline uses for this cell side.
    fp.tol = std::max(0.025 * ms.cell, 0.8);
    return fp;
}

// The anchors kept: those whose hits lie at least 1.5 from the hits of every anchor kept before
// them in some master.
std::vector<std::size_t> distinct_anchors(const std::vector<std::vector<Hit>>& hits, std::size_t nm) {
    std::vector<std::size_t> kept;
    // Earlier anchors win, so those of the first master take precedence. Being under 1.5 units
    // apart in a single master drops the anchor for all of them: hits 40 apart in one master and 1
    // apart in another leave just one.
    for (std::size_t a = 0; a < hits.size(); ++a) {
        bool drop = false;
        for (std::size_t k : kept) {
            for (std::size_t m = 0; m < nm && !drop; ++m)
                if (len(hits[a][m].point - hits[k][m].point) < 1.5) drop = true;
            if (drop) break;
        }
        if (!drop) kept.push_back(a);
    }
    return kept;
}

// Cuts master m's rings at the anchors of each group: every group takes the ring most of its
// anchors hit, no ring twice, and its positions must go once round the ring.
bool cut_master_rings(std::size_t m, const std::vector<FirstPass>& pass, const std::vector<std::vector<Hit>>& hits,
                      const std::vector<std::vector<std::size_t>>& groups, GroupSegments& segs) {
    const std::size_t nr = groups.size();
    std::vector<bool> taken(pass[m].rings.size(), false);
    for (std::size_t gi = 0; gi < nr; ++gi) {
        const auto& g = groups[gi];
        std::vector<std::size_t> count(pass[m].rings.size(), 0);
        for (std::size_t a : g) ++count[hits[a][m].ring];
        std::size_t ring = 0;
        // On a tie the later ring wins.
        for (std::size_t r = 0; r < count.size(); ++r)
            if (count[r] >= count[ring]) ring = r;
        // Two groups on one ring would trace the same outline twice, so the whole attempt fails.
        if (taken[ring]) return false;
        taken[ring] = true;
        const Ring& R = pass[m].rings[ring];
        std::vector<double> pos;
        // An anchor whose ray met another ring is moved to the closest place on the chosen one,
        // which keeps the group's node count intact.
        for (std::size_t a : g)
            pos.push_back(hits[a][m].ring == ring ? hits[a][m].position : nearest_position(R, hits[a][m].point));
        // A forward step of more than three quarters is read as a small slip backwards and
        // flattened. On a length of 100, 50 followed by 48 would be a step of 98, so 48 becomes
        // 50.
        for (std::size_t k = 1; k < pos.size(); ++k)
            if (wrap(pos[k] - pos[k - 1], R.length) > 0.75 * R.length) pos[k] = pos[k - 1];
        double sum = 0.0;
        // Each gap is measured forwards, so the sum is a whole number of turns. On a length of
        // 100, the order 10, 60, 30 gives 50 + 70 + 80 = 200, two turns, and is refused; equal
        // positions give 0 and are refused too.
        for (std::size_t k = 0; k < pos.size(); ++k) sum += wrap(pos[(k + 1) % pos.size()] - pos[k], R.length);
        if (std::abs(sum / R.length - 1) > 0.01) return false;
        segs[m][gi] = ring_segments(R, pos);
    }
    return true;
}

// Master m's contour of group gi: a node at every cut, a piece a line when it is straight (or
// very short) in some master, else a fitted cubic; coordinates rounded.
model::Contour group_contour(std::size_t m, std::size_t gi, const std::vector<FirstPass>& pass, const GroupSegments& segs) {
    const std::size_t nm = pass.size();
    const std::size_t ns = segs[m][gi].size();
    // One knot per anchor of the group, placed where its piece begins. The end of piece k is the
    // knot of piece k + 1.
    std::vector<edit::Knot> knots(ns);
    for (std::size_t k = 0; k < ns; ++k) {
        knots[k].x = segs[m][gi][k].front().x;
        knots[k].y = segs[m][gi][k].front().y;
    }
    for (std::size_t k = 0; k < ns; ++k) {
        bool line = true;
        // The piece must be straight in every master, each judged by its own tolerance; the loop
        // stops at the first bent one.
        for (std::size_t l = 0; l < nm && line; ++l) line = straight_within(segs[l][gi][k], pass[l].tol);
        if (!line)
            for (std::size_t l = 0; l < nm; ++l)
                if (polyline_length(segs[l][gi][k]) < std::min(pass[l].tol, pass[m].tol)) {
                    line = true;
                    break;
                }
        if (line) continue;
        auto [h1, h2] = fit_cubic(segs[m][gi][k]);
        knots[k].handle_out = h1;
        // The second handle belongs to the next knot, and for the last piece that is knot 0.
        knots[(k + 1) % ns].handle_in = h2;
    }
    model::Contour c = edit::from_knots(knots, true);
    c.round_nodes();
    c.detect_smooth();
    return c;
}

}  // namespace

// Results stand in the order of the given masters. There is no partial result: fewer than two
// masters, or one master that fails a step, gives nullopt for all.
std::optional<std::vector<Built>> build_compatible(const ModuleGrid& grid_in, std::span<const MasterStyle> masters,
                                                   std::span<const Cell> cells) {
    if (masters.size() < 2) return std::nullopt;
    const ModuleGrid grid = usable(grid_in);
    std::vector<FirstPass> pass;
    std::vector<Anchor> anchors;
    for (const MasterStyle& ms : masters) {
        auto fp = first_pass(grid, ms, cells, anchors);
        if (!fp) return std::nullopt;
        pass.push_back(std::move(*fp));
    }
    const std::size_t nm = pass.size();
    // Contours are paired ring by ring, so a hole or an island that exists in only some masters
    // ends the attempt here.
    for (const FirstPass& fp : pass)
        if (fp.rings.size() != pass[0].rings.size()) return std::nullopt;
    // Where every anchor's ray meets each master's rings: hits[a][m].
    std::vector<std::vector<Hit>> hits(anchors.size(), std::vector<Hit>(nm));
    for (std::size_t a = 0; a < anchors.size(); ++a)
        for (std::size_t m = 0; m < nm; ++m) {
            auto h = ray_hit(anchors[a], pass[m].centres, pass[m].rings);
            // An anchor without a hit would leave this master one node short.
            if (!h) return std::nullopt;
            hits[a][m] = *h;
        }
    const std::vector<std::size_t> kept = distinct_anchors(hits, nm);
    // The kept anchors grouped by the first master's ring they hit, in order round it.
    const std::size_t nr = pass[0].rings.size();
    std::vector<std::vector<std::size_t>> groups(nr);
    // The first master decides both the grouping and the order below; the other masters have to
    // follow it in cut_master_rings.
    for (std::size_t a : kept) groups[hits[a][0].ring].push_back(a);
    for (auto& g : groups) {
        std::stable_sort(g.begin(), g.end(),
                         [&](std::size_t x, std::size_t y) { return hits[x][0].position < hits[y][0].position; });
        // This also catches a ring that no kept anchor hit.
        if (g.size() < 3) return std::nullopt;
    }
    GroupSegments segs(nm, std::vector<std::vector<std::vector<Point>>>(nr));
    for (std::size_t m = 0; m < nm; ++m)
        if (!cut_master_rings(m, pass, hits, groups, segs)) return std::nullopt;
    std::vector<Built> out(nm);
    for (std::size_t m = 0; m < nm; ++m) {
        // Contour gi follows the first master's ring gi in every master, so the contour order
        // agrees as well.
        for (std::size_t gi = 0; gi < nr; ++gi) out[m].contours.push_back(group_contour(m, gi, pass, segs));
        out[m].width = pass[m].width;
    }
    return out;
}

// Returns false when the font has no module grid, the glyph index is out of range or no outline
// results, and the glyph is then left as it was.
bool apply(model::Font& font, std::size_t g, std::string_view master) {
    if (!font.modules) return false;
    const ModuleGrid grid = usable(*font.modules);
    if (g >= font.glyphs.size()) return false;
    const std::vector<Cell> cells = font.glyphs[g].modules;
    std::optional<Built> result;
    // The shared construction is tried only when some master has its own style and there are
    // others to match.
    if (!grid.per_master.empty() && font.masters.size() >= 2) {
        auto it = std::find_if(font.masters.begin(), font.masters.end(),
                               [&](const model::Master& m) { return m.id == master; });
        if (it != font.masters.end()) {
            const auto params = master_styles(font.masters, grid);
            // All masters are built even though only the requested one is kept, because the common
            // nodes depend on every one of them. The other layers are not written here.
            if (auto all = build_compatible(grid, params, cells))
                result = std::move((*all)[static_cast<std::size_t>(it - font.masters.begin())]);
        }
    }
    if (!result) {
        // Used only when the master is not found in the font; otherwise its own cap height
        // replaces it.
        double cap = 700.0;
        for (const model::Master& m : font.masters)
            if (m.id == master) {
                cap = m.cap_height;
                break;
            }
        result = build(grid, style_for(grid, master), cells, cell_side(grid, cap));
        if (!result) return false;
    }
    // Reached only with a result in hand, so a failed build does not disturb the layer.
    model::Layer& layer = font.glyphs[g].layers[std::string(master)];
    layer.contours = std::move(result->contours);
    // The new contours replace the layer's drawing, so components left in place would be drawn
    // along with them.
    layer.components.clear();
    layer.ink.reset();
    layer.width = result->width;
    return true;
}

}  // namespace quillery::modules
