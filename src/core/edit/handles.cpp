// Handles: retracting, repairing, toggling segments, adding extreme and tangent points.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "core/edit/internal.h"
#include "core/model/layer.h"

namespace quillery::edit {

using namespace detail;

std::size_t retract_handles(model::Layer& layer, const NodeSelection& sel) {
    std::map<std::size_t, std::vector<std::size_t>> by_contour;
    for (const auto& r : sel) by_contour[r.first].push_back(r.second);
    std::size_t count = 0;
    for (const auto& [ci, picked] : by_contour) {
        if (ci >= layer.contours.size()) continue;
        auto& c = layer.contours[ci];
        auto knots = to_knots(c);
        if (knots.empty()) continue;
        const auto idx = knot_nodes(c);
        const std::size_t n = knots.size();
        for (std::size_t ni : picked) {
            const auto it = std::find(idx.begin(), idx.end(), ni);
            if (it == idx.end()) continue;
            const auto k = static_cast<std::size_t>(it - idx.begin());
            knots[k].handle_in.reset();
            knots[k].handle_out.reset();
            knots[k].smooth = false;
            if (k > 0 || c.closed) knots[(k + n - 1) % n].handle_out.reset();
            if (k + 1 < n || c.closed) knots[(k + 1) % n].handle_in.reset();
            ++count;
        }
        rebuild(c, knots);
    }
    return count;
}

bool repair_handles(model::Contour& contour) {
    auto knots = to_knots(contour);
    const std::size_t n = knots.size();
    if (n < 2) return false;
    bool changed = false;
    const std::size_t segs = contour.closed ? n : n - 1;
    for (std::size_t k = 0; k < segs; ++k) {
        Knot& s = knots[k];
        Knot& e = knots[(k + 1) % n];
        if (!s.handle_out && !e.handle_in) continue;
        const Point h = s.pos(), f = e.pos();
        if (len(f - h) < 1e-9) continue;
        const Point g = s.handle_out.value_or(h), o = e.handle_in.value_or(f);
        const bool g_short = len(g - h) < 1, o_short = len(o - f) < 1;
        if (g_short) {
            const Point target = o_short ? f : o;
            s.handle_out = h + (target - h) * (1.0 / 3.0);
            changed = true;
        }
        if (o_short) {
            const Point target = g_short ? h : g;
            e.handle_in = f + (target - f) * (1.0 / 3.0);
            changed = true;
        }
    }
    if (changed) rebuild(contour, knots);
    return changed;
}

void toggle_segment(model::Contour& contour, std::size_t segment_index) {
    const auto segs = contour.segments();
    if (segment_index >= segs.size()) return;
    const auto& seg = segs[segment_index];
    auto knots = to_knots(contour);
    const auto idx = knot_nodes(contour);
    const auto ks = static_cast<std::size_t>(std::find(idx.begin(), idx.end(), seg.start) - idx.begin());
    const auto ke = static_cast<std::size_t>(std::find(idx.begin(), idx.end(), seg.end) - idx.begin());
    if (!seg.offs.empty()) {
        knots[ks].handle_out.reset();
        knots[ke].handle_in.reset();
    } else {
        const Point d = knots[ks].pos(), e = knots[ke].pos();
        knots[ks].handle_out = d + (e - d) * (1.0 / 3.0);
        knots[ke].handle_in = e + (d - e) * (1.0 / 3.0);
    }
    rebuild(contour, knots);
}

namespace {
// Inserts points at the given parameters of one cubic segment, largest first, each next one
// rescaled to the part of the curve that remains before the previous split.
void insert_descending(model::Contour& c, std::size_t seg, std::vector<double> ts) {
    std::sort(ts.begin(), ts.end(), std::greater<>());
    double prev = 1.0;
    for (double t : ts) {
        insert_point(c, seg, t / prev);
        prev = t;
    }
}
}  // namespace

void add_extremes(model::Layer& layer) {
    for (auto& c : layer.contours) {
        for (std::size_t si = c.segments().size(); si-- > 0;) {
            const auto segs = c.segments();
            const auto& s = segs[si];
            if (s.kind != model::Segment::Kind::Cubic) continue;
            std::vector<double> ts;
            for (double t : geom::extrema(geom::CubicBez{s.p0, s.p1, s.p2, s.p3}))
                if (t > 0.02 && t < 0.98) ts.push_back(t);
            insert_descending(c, si, ts);
        }
    }
}

void add_tangent_nodes(model::Layer& layer, const std::vector<double>& angles_deg) {
    for (auto& c : layer.contours) {
        for (std::size_t si = c.segments().size(); si-- > 0;) {
            const auto segs = c.segments();
            const auto& s = segs[si];
            if (s.kind != model::Segment::Kind::Cubic) continue;
            const Point p0 = s.p0, p1 = s.p1, p2 = s.p2, p3 = s.p3;
            const Point ds = len(p1 - p0) < 1e-6 ? p2 - p1 : p1 - p0;
            const Point de = len(p3 - p2) < 1e-6 ? p2 - p1 : p3 - p2;
            if (len(ds) < 1e-6 || len(de) < 1e-6) continue;
            const double turn = std::atan2(geom::cross(ds, de), geom::dot(ds, de)) * 180.0 / std::numbers::pi;
            if (!(std::fabs(turn) >= 15.0)) continue;
            std::vector<double> roots;
            for (double deg : angles_deg) {
                const double th = deg * std::numbers::pi / 180.0;
                const Point u{std::cos(th), std::sin(th)};
                const double A = geom::cross(u, p1 - p0), B = geom::cross(u, p2 - p1), C = geom::cross(u, p3 - p2);
                const double qa = A - 2 * B + C, qb = 2 * (B - A);
                if (std::fabs(qa) < 1e-9) {
                    if (std::fabs(qb) > 1e-9) roots.push_back(-A / qb);
                } else {
                    const double disc = qb * qb - 4 * qa * A;
                    if (disc >= 0) {
                        const double r = std::sqrt(disc);
                        roots.push_back((-qb + r) / (2 * qa));
                        roots.push_back((-qb - r) / (2 * qa));
                    }
                }
            }
            std::sort(roots.begin(), roots.end(), std::greater<>());
            std::vector<double> kept;
            for (double t : roots) {
                if (!(t > 0.1 && t < 0.9)) continue;
                if (!kept.empty() && kept.back() - t < 0.1) continue;
                kept.push_back(t);
            }
            insert_descending(c, si, kept);
        }
    }
}

}  // namespace quillery::edit
