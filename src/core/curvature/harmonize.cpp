// Harmonizing: equal curvature on both sides of a smooth node, by moving the node between its
// handles or by changing the handle lengths, within bounds set by the fidelity.
#include <cmath>

#include "core/curvature/curvature.h"
#include "core/model/layer.h"

namespace quillery::curvature {

namespace {

constexpr double MIN_LENGTH = 1e-6;
constexpr double ALIGNED_SIN = 0.035;
// Handles further apart than this (cosine) are a corner, not a smooth node to straighten.
constexpr double ALIGNABLE_COS = 0.9;
constexpr int MAX_ITERATIONS = 24;
constexpr double SETTLED = 1e-4;
constexpr double MIN_FRACTION = 0.05;
constexpr double MAX_FRACTION = 0.95;
constexpr double EXACT = 1e-9;

enum class Status { Untouched, Harmonized, HeldBack };

struct Entry {
    std::size_t node = 0;
    double l_in = 0.0;
    double l_out = 0.0;
    std::optional<double> start_fraction;
    Status status = Status::Untouched;
};

double clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// 2/3 for a cubic side, 1/2 for a quadratic one: the end curvature of a degree-n Bézier is
// (n − 1)/n · h/a².
double side_factor(const model::Node& two_away) { return two_away.kind == model::NodeKind::Off ? 2.0 / 3.0 : 0.5; }

void set_pos(model::Node& n, Point p) {
    n.x = p.x;
    n.y = p.y;
}

bool selected(const NodeSelection& sel, std::size_t contour_index, std::size_t node) {
    return sel.empty() || sel.contains({contour_index, node});
}

// First pass: straighten nearly aligned smooth nodes and list those that may be harmonized.
std::vector<Entry> work_list(model::Contour& c, std::size_t contour_index, const NodeSelection& sel) {
    std::vector<Entry> list;
    for (std::size_t i = 0; i < c.nodes.size(); ++i) {
        const model::Node& node = c.nodes[i];
        if (!model::is_on_curve(node.kind) || !selected(sel, contour_index, i)) continue;
        const auto nb = node_neighbours(c, i);
        if (!nb) continue;
        const Point p = node.pos();
        const Vec2 in = p - c.nodes[nb->before].pos();
        const Vec2 out = c.nodes[nb->after].pos() - p;
        const double l_in = geom::length(in);
        const double l_out = geom::length(out);
        if (!(l_in >= MIN_LENGTH) || !(l_out >= MIN_LENGTH)) continue;
        const Vec2 u = in * (1.0 / l_in);
        const Vec2 v = out * (1.0 / l_out);
        const bool aligned = geom::dot(u, v) > 0 && std::fabs(geom::cross(u, v)) < ALIGNED_SIN;
        if (!aligned) {
            if (geom::dot(u, v) < ALIGNABLE_COS || !node.smooth) continue;
            const Vec2 sum = u + v;
            const Vec2 w = sum * (1.0 / geom::length(sum));
            set_pos(c.nodes[nb->before], p - l_in * w);
            set_pos(c.nodes[nb->after], p + l_out * w);
        }
        if (node.star) continue;
        list.push_back({i, l_in, l_out, std::nullopt, Status::Untouched});
    }
    return list;
}

}  // namespace

std::optional<Neighbours> node_neighbours(const model::Contour& c, std::size_t i) {
    const std::size_t n = c.nodes.size();
    if (i >= n) return std::nullopt;
    Neighbours nb;
    if (c.closed && n >= 2) {
        nb.before = (i + n - 1) % n;
        nb.before2 = (i + n - 2) % n;
        nb.after = (i + 1) % n;
        nb.after2 = (i + 2) % n;
    } else {
        if (i < 2 || i + 2 >= n) return std::nullopt;
        nb = {i - 2, i - 1, i + 1, i + 2};
    }
    if (c.nodes[nb.before].kind != model::NodeKind::Off || c.nodes[nb.after].kind != model::NodeKind::Off)
        return std::nullopt;
    return nb;
}

HarmonizeCount harmonize_contour(model::Contour& c, std::size_t contour_index, const NodeSelection& sel,
                                 bool handles, double fidelity) {
    fidelity = std::isnan(fidelity) ? 1.0 : clamp(fidelity, 0.0, 1.0);
    const double max_shift = 0.45 - 0.41 * fidelity;
    const double max_factor = 4.0 - 2.85 * fidelity;

    std::vector<Entry> list = work_list(c, contour_index, sel);
    for (int iter = 0; iter < MAX_ITERATIONS && !list.empty(); ++iter) {
        double biggest = 0.0;
        for (Entry& e : list) {
            const auto nb = node_neighbours(c, e.node);
            if (!nb) continue;
            const model::Node& qi = c.nodes[nb->before2];
            const model::Node& qo = c.nodes[nb->after2];
            if (handles && (model::is_on_curve(qi.kind) || model::is_on_curve(qo.kind))) continue;
            const Point p = c.nodes[e.node].pos();
            const Point m = c.nodes[nb->before].pos();
            const Point o = c.nodes[nb->after].pos();
            const double t = geom::distance(o, m);
            if (!(t >= MIN_LENGTH)) continue;
            const Vec2 v = (o - m) * (1.0 / t);
            const double c_in = geom::cross(v, qi.pos() - m);
            const double c_out = geom::cross(v, qo.pos() - o);
            if (!(std::fabs(c_in) >= MIN_LENGTH) || !(std::fabs(c_out) >= MIN_LENGTH)) continue;
            // Opposite signs: the curve changes its bending here, there is nothing to equalise.
            if ((c_in > 0) != (c_out > 0)) continue;
            const double a_in = std::sqrt(std::fabs(c_in) * side_factor(qi));
            const double a_out = std::sqrt(std::fabs(c_out) * side_factor(qo));
            const double E = a_in / (a_out + a_in);

            if (!handles) {
                if (!e.start_fraction) e.start_fraction = geom::dot(p - m, v) / t;
                const double g = *e.start_fraction;
                const double ideal = clamp(E, MIN_FRACTION, MAX_FRACTION);
                const double j = clamp(ideal, g - max_shift, g + max_shift);
                const Point np = m + v * (j * t);
                const double move = geom::distance(np, p);
                const bool held = std::fabs(ideal - j) > EXACT;
                if (move > MIN_LENGTH) {
                    set_pos(c.nodes[e.node], np);
                    biggest = std::fmax(biggest, move);
                    e.status = held ? Status::HeldBack : Status::Harmonized;
                } else if (held) {
                    e.status = Status::HeldBack;
                } else if (e.status == Status::HeldBack) {
                    e.status = Status::Harmonized;
                }
            } else {
                const double total = geom::distance(p, m) + geom::distance(o, p);
                const double ideal_in = E * total;
                const double ideal_out = (1.0 - E) * total;
                const double lo_in = e.l_in / max_factor, hi_in = e.l_in * max_factor;
                const double lo_out = e.l_out / max_factor, hi_out = e.l_out * max_factor;
                const double new_in = clamp(ideal_in, lo_in, hi_in);
                const double new_out = clamp(ideal_out, lo_out, hi_out);
                const Point nm = p - new_in * v;
                const Point no = p + new_out * v;
                const double move = std::fmax(geom::distance(nm, m), geom::distance(no, o));
                const bool held = ideal_in < lo_in - EXACT || ideal_in > hi_in + EXACT || ideal_out < lo_out - EXACT ||
                                  ideal_out > hi_out + EXACT;
                if (move > MIN_LENGTH) {
                    set_pos(c.nodes[nb->before], nm);
                    set_pos(c.nodes[nb->after], no);
                    biggest = std::fmax(biggest, move);
                    e.status = held ? Status::HeldBack : Status::Harmonized;
                } else if (held) {
                    e.status = Status::HeldBack;
                }
            }
        }
        if (biggest < SETTLED) break;
    }

    HarmonizeCount count;
    for (const Entry& e : list) {
        if (e.status == Status::Harmonized) ++count.harmonized;
        if (e.status == Status::HeldBack) ++count.held_back;
    }
    return count;
}

HarmonizeCount harmonize(std::vector<model::Contour>& contours, const NodeSelection& sel, bool handles,
                         double fidelity) {
    fidelity = std::isnan(fidelity) ? 1.0 : clamp(fidelity, 0.0, 1.0);
    HarmonizeCount total;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const HarmonizeCount one = harmonize_contour(contours[i], i, sel, handles, fidelity);
        total.harmonized += one.harmonized;
        total.held_back += one.held_back;
    }
    return total;
}

}  // namespace quillery::curvature
