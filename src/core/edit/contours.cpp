// Duplicating, aligning, distributing, joining, reconnecting and breaking whole contours.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/edit/internal.h"
#include "core/model/layer.h"

namespace quillery::edit {

using namespace detail;
using model::NodeKind;

namespace {
void shift(model::Contour& c, double dx, double dy) {
    for (auto& n : c.nodes) {
        n.x += dx;
        n.y += dy;
    }
}
std::optional<geom::Rect> contour_box(const model::Contour& c) {
    const auto p = c.path();
    if (p.elements.empty()) return std::nullopt;
    const auto r = geom::bbox(p);
    if (r.is_empty()) return std::nullopt;
    return r;
}
struct Boxed {
    std::size_t index;
    geom::Rect box;
};
std::vector<Boxed> boxes_of(const model::Layer& layer, const std::set<std::size_t>& set) {
    std::vector<Boxed> out;
    for (std::size_t i : set)
        if (i < layer.contours.size())
            if (auto b = contour_box(layer.contours[i])) out.push_back({i, *b});
    return out;
}
std::optional<std::size_t> first_on(const model::Contour& c) {
    for (std::size_t i = 0; i < c.nodes.size(); ++i)
        if (model::is_on_curve(c.nodes[i].kind)) return i;
    return std::nullopt;
}
std::optional<std::size_t> last_on(const model::Contour& c) {
    for (std::size_t i = c.nodes.size(); i-- > 0;)
        if (model::is_on_curve(c.nodes[i].kind)) return i;
    return std::nullopt;
}
}  // namespace

std::vector<std::size_t> duplicate_contours(model::Layer& layer, const std::set<std::size_t>& contours, double dx,
                                            double dy) {
    std::vector<std::size_t> added;
    const std::size_t count = layer.contours.size();
    for (std::size_t i : contours) {
        if (i >= count) continue;
        model::Contour c = layer.contours[i];
        shift(c, dx, dy);
        added.push_back(layer.contours.size());
        layer.contours.push_back(std::move(c));
    }
    return added;
}

std::size_t align_contours(model::Layer& layer, const std::set<std::size_t>& contours, std::uint8_t alignment,
                           std::optional<geom::Rect> reference) {
    const auto boxes = boxes_of(layer, contours);
    if (boxes.empty() || (!reference && boxes.size() < 2)) return 0;
    geom::Rect ref;
    if (reference) {
        ref = *reference;
    } else {
        for (const auto& b : boxes) ref = ref.union_with(b.box);
    }
    std::size_t moved = 0;
    for (const auto& b : boxes) {
        double dx = 0, dy = 0;
        switch (std::min<std::uint8_t>(alignment, 5)) {
        case 0: dx = ref.x0 - b.box.x0; break;
        case 1: dx = round_unit((ref.x0 + ref.x1) / 2 - (b.box.x0 + b.box.x1) / 2); break;
        case 2: dx = ref.x1 - b.box.x1; break;
        case 3: dy = ref.y1 - b.box.y1; break;
        case 4: dy = round_unit((ref.y0 + ref.y1) / 2 - (b.box.y0 + b.box.y1) / 2); break;
        default: dy = ref.y0 - b.box.y0; break;
        }
        if (dx == 0.0 && dy == 0.0) continue;
        shift(layer.contours[b.index], dx, dy);
        ++moved;
    }
    return moved;
}

std::size_t distribute_contours(model::Layer& layer, const std::set<std::size_t>& contours, bool horizontal) {
    auto boxes = boxes_of(layer, contours);
    if (boxes.size() < 3) return 0;
    auto lo = [horizontal](const geom::Rect& r) { return horizontal ? r.x0 : r.y0; };
    auto hi = [horizontal](const geom::Rect& r) { return horizontal ? r.x1 : r.y1; };
    std::stable_sort(boxes.begin(), boxes.end(), [&](const Boxed& a, const Boxed& b) { return lo(a.box) < lo(b.box); });
    const double start = lo(boxes.front().box), end = hi(boxes.back().box);
    double extents = 0;
    for (const auto& b : boxes) extents += hi(b.box) - lo(b.box);
    const double gap = (end - start - extents) / static_cast<double>(boxes.size() - 1);
    double cursor = start;
    std::size_t moved = 0;
    for (const auto& b : boxes) {
        const double s = round_unit(cursor - lo(b.box));
        if (s != 0.0) {
            shift(layer.contours[b.index], horizontal ? s : 0.0, horizontal ? 0.0 : s);
            ++moved;
        }
        cursor += hi(b.box) - lo(b.box) + gap;
    }
    return moved;
}

std::vector<OpenEnd> open_ends(const model::Layer& layer) {
    std::vector<OpenEnd> out;
    for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
        const auto& c = layer.contours[ci];
        if (c.closed) continue;
        const auto idx = knot_nodes(c);
        if (idx.size() < 2) continue;
        out.push_back({ci, idx.front(), c.nodes[idx.front()].pos()});
        out.push_back({ci, idx.back(), c.nodes[idx.back()].pos()});
    }
    return out;
}

std::vector<std::pair<NodeRef, NodeRef>> touching_ends(const model::Layer& layer, double radius) {
    const auto ends = open_ends(layer);
    std::vector<std::pair<NodeRef, NodeRef>> out;
    for (std::size_t i = 0; i < ends.size(); ++i)
        for (std::size_t k = i + 1; k < ends.size(); ++k) {
            const double d = len(ends[i].pos - ends[k].pos);
            if (!(d <= radius)) continue;
            if (ends[i].contour == ends[k].contour && d < 0.01) continue;
            out.push_back({{ends[i].contour, ends[i].node}, {ends[k].contour, ends[k].node}});
        }
    return out;
}

std::optional<Point> snap_end(const model::Layer& layer, std::size_t contour, std::size_t node, Point p,
                              double radius) {
    std::optional<Point> best;
    double best_d = 0;
    for (const auto& e : open_ends(layer)) {
        if (e.contour == contour && e.node == node) continue;
        const double d = len(e.pos - p);
        if (!(d <= radius)) continue;
        if (!best || d < best_d) {
            best = e.pos;
            best_d = d;
        }
    }
    return best;
}

std::size_t join_touching(model::Layer& layer, double radius) {
    std::size_t joins = 0;
    const std::size_t rounds = layer.contours.size() + 1;
    for (std::size_t round = 0; round < rounds; ++round) {
        const auto pairs = touching_ends(layer, radius);
        if (pairs.empty()) break;
        const auto [ea, eb] = pairs.front();
        if (ea.first == eb.first) {
            auto& c = layer.contours[ea.first];
            const auto f = first_on(c), l = last_on(c);
            c.nodes[*l].x = c.nodes[*f].x;
            c.nodes[*l].y = c.nodes[*f].y;
            ++joins;
            continue;
        }
        model::Contour A = layer.contours[ea.first], B = layer.contours[eb.first];
        if (ea.second == *first_on(A)) A.reverse();
        if (eb.second != *first_on(B)) B.reverse();
        auto ka = to_knots(A), kb = to_knots(B);
        const Knot& la = ka.back();
        const Knot& fb = kb.front();
        Knot j;
        const Point mid = round_point((la.pos() + fb.pos()) * 0.5);
        j.x = mid.x;
        j.y = mid.y;
        j.handle_in = la.handle_in;
        j.handle_out = fb.handle_out;
        if (la.w && fb.w) j.w = (*la.w + *fb.w) / 2;
        else j.w = la.w ? la.w : fb.w;
        const Point arrive_from = la.handle_in ? *la.handle_in : ka[ka.size() - 2].pos();
        const Point leave_to = fb.handle_out ? *fb.handle_out : kb[1].pos();
        const Point din = la.pos() - arrive_from, dout = leave_to - fb.pos();
        const double li = len(din), lo = len(dout);
        j.smooth = li > 1e-9 && lo > 1e-9 && geom::dot(din, dout) / (li * lo) > 0.866;
        std::vector<Knot> knots(ka.begin(), ka.end() - 1);
        knots.push_back(j);
        knots.insert(knots.end(), kb.begin() + 1, kb.end());
        auto brush = layer.contours[ea.first].ink;
        layer.contours[ea.first] = from_knots(knots, false);
        layer.contours[ea.first].ink = std::move(brush);
        layer.contours.erase(layer.contours.begin() + static_cast<std::ptrdiff_t>(eb.first));
        ++joins;
    }
    return joins;
}

bool join_ends(model::Layer& layer, NodeRef a, NodeRef b) {
    auto is_end = [&](NodeRef r) {
        if (r.first >= layer.contours.size()) return false;
        const auto& c = layer.contours[r.first];
        if (c.closed || c.nodes.empty()) return false;
        if (r.second != 0 && r.second + 1 != c.nodes.size()) return false;
        return model::is_on_curve(c.nodes[r.second].kind);
    };
    if (!is_end(a) || !is_end(b) || a == b) return false;
    if (a.first == b.first) {
        auto& c = layer.contours[a.first];
        const auto idx = knot_nodes(c);
        if (idx.size() < 2) return false;
        c.closed = true;
        std::rotate(c.nodes.begin(), c.nodes.begin() + static_cast<std::ptrdiff_t>(idx.front()), c.nodes.end());
        return true;
    }
    model::Contour A = layer.contours[a.first], B = layer.contours[b.first];
    if (a.second == 0) A.reverse();
    if (b.second != 0) B.reverse();
    B.nodes.front().kind = NodeKind::Line;
    A.nodes.insert(A.nodes.end(), B.nodes.begin(), B.nodes.end());
    A.closed = false;
    if (!A.ink) A.ink = B.ink;
    const std::size_t lo = std::min(a.first, b.first), hi = std::max(a.first, b.first);
    layer.contours[lo] = std::move(A);
    layer.contours.erase(layer.contours.begin() + static_cast<std::ptrdiff_t>(hi));
    return true;
}

std::size_t merge_dropped(model::Layer& layer, const NodeSelection& sel, double radius) {
    std::map<std::size_t, std::vector<std::size_t>> by_contour;
    for (const auto& r : sel) by_contour[r.first].push_back(r.second);
    std::size_t removed = 0;
    for (const auto& [ci, nodes] : by_contour) {
        if (ci >= layer.contours.size()) continue;
        auto& c = layer.contours[ci];
        auto knots = to_knots(c);
        const auto idx = knot_nodes(c);
        std::vector<std::size_t> picked;
        for (std::size_t k = 0; k < idx.size(); ++k)
            if (std::find(nodes.begin(), nodes.end(), idx[k]) != nodes.end()) picked.push_back(k);
        const std::size_t minimum = c.closed ? 3 : 2;
        std::size_t here = 0;
        for (std::size_t pi = picked.size(); pi-- > 0;) {
            if (knots.size() < minimum) break;
            const std::size_t k = picked[pi];
            const std::size_t n = knots.size();
            if (k >= n) continue;
            const bool has_prev = k > 0 || c.closed, has_next = k + 1 < n || c.closed;
            const std::size_t p = (k + n - 1) % n, x = (k + 1) % n;
            if (has_prev && p != k && len(knots[k].pos() - knots[p].pos()) < radius) {
                knots[p].handle_out = knots[k].handle_out;
                knots[p].smooth = knots[p].smooth && knots[k].smooth;
            } else if (has_next && x != k && len(knots[k].pos() - knots[x].pos()) < radius) {
                knots[x].handle_in = knots[k].handle_in;
                knots[x].smooth = knots[x].smooth && knots[k].smooth;
            } else {
                continue;
            }
            knots.erase(knots.begin() + static_cast<std::ptrdiff_t>(k));
            ++here;
        }
        if (here == 0) continue;
        rebuild(c, knots);
        c.detect_smooth();
        removed += here;
    }
    return removed;
}

bool reconnect_nodes(model::Layer& layer, NodeRef a, NodeRef b) {
    if (a.first != b.first || a.first >= layer.contours.size()) return false;
    auto& c = layer.contours[a.first];
    if (a.second >= c.nodes.size() || b.second >= c.nodes.size()) return false;
    if (!model::is_on_curve(c.nodes[a.second].kind) || !model::is_on_curve(c.nodes[b.second].kind)) return false;
    auto knots = to_knots(c);
    const auto idx = knot_nodes(c);
    const std::size_t n = knots.size();
    if (n <= 2) return false;
    auto knot_of = [&](std::size_t node) {
        return static_cast<std::size_t>(std::find(idx.begin(), idx.end(), node) - idx.begin());
    };
    std::size_t ka = knot_of(a.second), kb = knot_of(b.second);
    if ((ka + 1) % n == kb && (c.closed || ka + 1 == kb)) {
    } else if ((kb + 1) % n == ka && (c.closed || kb + 1 == ka)) {
        std::swap(ka, kb);
    } else {
        return false;
    }
    if (!c.closed && (ka == 0 || kb + 1 == n)) return false;
    const auto m = knot_tangents(knots, ka, c.closed).first;
    const auto o = knot_tangents(knots, kb, c.closed).second;
    if (!m || !o) return false;
    const double den = geom::cross(*o, *m);
    if (!(std::fabs(den) >= 1e-9)) return false;
    // Crossing of P1 + s·m and P2 + r·o.
    const Point P1 = knots[ka].pos(), P2 = knots[kb].pos();
    const double s = geom::cross(*o, P2 - P1) / geom::cross(*o, *m);
    const Point X = P1 + *m * s;
    Knot j;
    const Point XR = round_point(X);
    j.x = XR.x;
    j.y = XR.y;
    if (knots[ka].handle_in) j.handle_in = X - *m * len(*knots[ka].handle_in - P1);
    if (knots[kb].handle_out) j.handle_out = X + *o * len(*knots[kb].handle_out - P2);
    j.w = knots[ka].w;
    j.a = knots[ka].a;
    knots[ka] = j;
    knots.erase(knots.begin() + static_cast<std::ptrdiff_t>(kb));
    rebuild(c, knots);
    return true;
}

void break_at(model::Layer& layer, std::size_t contour, std::size_t node) {
    if (contour >= layer.contours.size()) return;
    auto& c = layer.contours[contour];
    if (node >= c.nodes.size() || !model::is_on_curve(c.nodes[node].kind)) return;
    const auto knots = to_knots(c);
    const auto idx = knot_nodes(c);
    const auto k = static_cast<std::size_t>(std::find(idx.begin(), idx.end(), node) - idx.begin());
    const std::size_t n = knots.size();
    if (c.closed) {
        std::vector<Knot> run(knots.begin() + static_cast<std::ptrdiff_t>(k), knots.end());
        run.insert(run.end(), knots.begin(), knots.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        auto brush = c.ink;
        c = from_knots(run, false);
        c.ink = std::move(brush);
        return;
    }
    if (k == 0 || k + 1 == n) return;
    std::vector<Knot> head(knots.begin(), knots.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    std::vector<Knot> tail(knots.begin() + static_cast<std::ptrdiff_t>(k), knots.end());
    auto brush = c.ink;
    model::Contour second = from_knots(tail, false);
    second.ink = brush;
    c = from_knots(head, false);
    c.ink = std::move(brush);
    layer.contours.insert(layer.contours.begin() + static_cast<std::ptrdiff_t>(contour) + 1, std::move(second));
}

}  // namespace quillery::edit
