// Structural inking for round brushes without taper or melt: each stroke is cut at its
// corners into pieces, every piece is offset to both sides by its local half width with cubic
// segments and closed with round caps or flat cuts, and the pieces are united once. The
// outline follows the stroke's own segments and needs no boolean operation per stroke.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/brush/internal.h"
#include "core/brush/static_facility.h"
#include "core/model/layer.h"

namespace quillery::brush {

namespace {

struct SideEntry {
    geom::CubicBez c;
    bool line = false;
};

struct Soft {
    PressureSegment profile;
    double length = 0.0;
};

double fraction_at(const Soft& soft, const geom::CubicBez& cubic, double t) {
    if (t <= 0.0) return 0.0;
    if (t >= 1.0) return 1.0;
    const double u = geom::arc_length(geom::subsegment(cubic, 0.0, t), 0.01) / soft.length;
    return std::isfinite(u) ? detail::clamp(u, 0.0, 1.0) : t;
}

double width_of(const Brush& b, double p) {
    const double g = std::isnan(b.gamma) ? 0.1 : std::max(b.gamma, 0.1);
    return detail::nmax(b.min + (b.max - b.min) * std::pow(detail::clamp(p, 0.0, 1.0), g), 1.0);
}

Vec2 unit_normal(Vec2 d) {
    const double l = geom::length(d);
    if (!(l > 1e-9)) return {0, 1};
    return Vec2{-d.y, d.x} * (1.0 / l);
}

double curvature_at(Vec2 d, Vec2 dd) {
    const double l = geom::length(d);
    const double k = geom::cross(d, dd) / (l * l * l);
    return std::isfinite(k) ? k : 0.0;
}

void push_entry(BezPath& path, const SideEntry& e) {
    if (e.line) path.line_to(e.c.p3);
    else path.curve_to(e.c.p1, e.c.p2, e.c.p3);
}

void push_reversed(BezPath& path, const SideEntry& e) {
    if (e.line) path.line_to(e.c.p0);
    else path.curve_to(e.c.p2, e.c.p1, e.c.p0);
}

// Whether a stroke end with a cap angle is cut flat; the cut normal when it is.
std::optional<Vec2> flat_cut(const model::Node& node, Vec2 t) {
    if (!node.cap) return std::nullopt;
    const double theta = *node.cap * std::numbers::pi / 180.0;
    const double s = std::sin(theta), c = std::cos(theta);
    const Vec2 m = s * t.x > c * t.y ? Vec2{s, -c} : Vec2{-s, c};
    if (!(geom::dot(m, t) >= 0.17)) return std::nullopt;
    return m;
}

// The two sides of the piece offset by the brush's half width, one entry per line segment and
// three per curve segment; with soft pressure the widths follow the pressure profile along the
// curves.
void offset_sides(const model::Contour& piece, const std::vector<model::Segment>& segs, const Brush& b,
                  std::vector<SideEntry>& left, std::vector<SideEntry>& right) {
    std::vector<PressureSegment> profile;
    if (b.soft_pressure) profile = pressure_profile(piece);
    Vec2 carried{0, 1};
    for (std::size_t k = 0; k < segs.size(); ++k) {
        const auto& seg = segs[k];
        const bool line = seg.kind == model::Segment::Kind::Line;
        const double hw0 = half_width(b, piece.nodes[seg.start].w);
        const double hw1 = half_width(b, piece.nodes[seg.end].w);
        const geom::CubicBez cubic = detail::to_pathseg(seg).to_cubic();
        std::optional<Soft> soft;
        if (!line && !profile.empty()) soft = Soft{profile[k], geom::arc_length(cubic, 0.01)};
        const int N = line ? 1 : 3;
        auto hw_at = [&](double t) {
            if (soft && soft->length > 1e-9) return 0.5 * width_of(b, profile_value(soft->profile, fraction_at(*soft, cubic, t)));
            return hw0 + (hw1 - hw0) * t;
        };
        for (int i = 0; i < N; ++i) {
            const double t0 = static_cast<double>(i) / N, t1 = static_cast<double>(i + 1) / N;
            const geom::CubicBez sub = geom::subsegment(cubic, t0, t1);
            const double w0 = hw_at(t0), w1 = hw_at(t1);
            const Vec2 d0 = (sub.p1 - sub.p0) * 3.0, d1 = (sub.p3 - sub.p2) * 3.0;
            const Vec2 e0 = geom::length(d0) < 1e-6 ? carried : unit_normal(d0);
            const Vec2 e1 = geom::length(d1) < 1e-6 ? e0 : unit_normal(d1);
            carried = e1;
            double k0 = 0.0, k1 = 0.0;
            if (!line) {
                k0 = curvature_at(d0, (sub.p2 - sub.p1 * 2.0 + sub.p0) * 6.0);
                k1 = curvature_at(d1, (sub.p3 - sub.p2 * 2.0 + sub.p1) * 6.0);
            }
            const Point L0 = sub.p0 + e0 * w0, L3 = sub.p3 + e1 * w1;
            const Point R0 = sub.p0 - e0 * w0, R3 = sub.p3 - e1 * w1;
            const double fL0 = detail::clamp(1 - w0 * k0, 0.02, 4), fL1 = detail::clamp(1 - w1 * k1, 0.02, 4);
            const double fR0 = detail::clamp(1 + w0 * k0, 0.02, 4), fR1 = detail::clamp(1 + w1 * k1, 0.02, 4);
            Point L1 = L0 + (sub.p1 - sub.p0) * fL0, L2 = L3 + (sub.p2 - sub.p3) * fL1;
            Point R1 = R0 + (sub.p1 - sub.p0) * fR0, R2 = R3 + (sub.p2 - sub.p3) * fR1;
            if (soft) {
                const std::optional<PressureSegment> sp = soft->profile;
                const double s0 = half_width_slope(b, sp, soft->length, cubic, t0) * (t1 - t0) / 3.0;
                const double s1 = half_width_slope(b, sp, soft->length, cubic, t1);
                L1 = L1 + e0 * s0;
                L2 = L2 - e1 * s1;
                R1 = R1 - e0 * s0;
                R2 = R2 + e1 * s1;
            }
            left.push_back({{L0, L1, L2, L3}, line});
            right.push_back({{R0, R1, R2, R3}, line});
        }
    }
}

// A round cap from the side end `from` round the tip of the node, `t` pointing outwards, to the
// other side end `to`.
void round_cap(BezPath& path, const Brush& b, const model::Node& node, Vec2 t, Point from, Point to) {
    const double hw = half_width(b, node.w), k = 0.5523 * hw, h = std::max(hw, 1e-9);
    const Point P = node.pos(), tip = P + t * hw;
    path.curve_to(from + t * k, tip + (from - P) * (k / h), tip);
    path.curve_to(tip + (to - P) * (k / h), to + t * k, to);
}

// The outline of an open piece: along the left side, round the end (cut flat when its node has
// a cap angle that allows it, else round), back along the right side and round the start. A
// flat cut shortens the side entries it crosses.
void capped_outline(BezPath& path, const model::Contour& piece, const std::vector<model::Segment>& segs,
                    const Brush& b, std::vector<SideEntry>& left, std::vector<SideEntry>& right) {
    const Vec2 a = right.back().c.p3 - left.back().c.p3;
    const double la = geom::length(a);
    const Vec2 t_end = la > 1e-9 ? Vec2{-a.y, a.x} * (1.0 / la) : Vec2{1, 0};
    const Vec2 bb = right.front().c.p0 - left.front().c.p0;
    const double lb = geom::length(bb);
    const Vec2 t_start = lb > 1e-9 ? Vec2{bb.y, -bb.x} * (1.0 / lb) : Vec2{-1, 0};
    const model::Node& end_node = piece.nodes[segs.back().end];
    const model::Node& start_node = piece.nodes[segs.front().start];
    const auto end_cut = flat_cut(end_node, t_end);
    const auto start_cut = flat_cut(start_node, t_start);
    Point end_l{}, end_r{}, start_l{}, start_r{};
    if (end_cut) {
        end_l = cut_side_at_cap(left.back().c, true, end_node.pos(), *end_cut, t_end);
        end_r = cut_side_at_cap(right.back().c, true, end_node.pos(), *end_cut, t_end);
    }
    if (start_cut) {
        start_l = cut_side_at_cap(left.front().c, false, start_node.pos(), *start_cut, t_start);
        start_r = cut_side_at_cap(right.front().c, false, start_node.pos(), *start_cut, t_start);
    }
    const Point first_left = left.front().c.p0;
    path.move_to(first_left);
    for (const auto& e : left) push_entry(path, e);
    const Point Lend = left.back().c.p3, Rend = right.back().c.p3;
    if (end_cut) {
        path.line_to(end_l);
        path.line_to(end_r);
        path.line_to(Rend);
    } else {
        round_cap(path, b, end_node, t_end, Lend, Rend);
    }
    for (std::size_t i = right.size(); i-- > 0;) push_reversed(path, right[i]);
    const Point Rst = right.front().c.p0, Lst = left.front().c.p0;
    if (start_cut) {
        path.line_to(start_r);
        path.line_to(start_l);
        path.line_to(first_left);
    } else {
        round_cap(path, b, start_node, t_start, Rst, Lst);
    }
    path.close_path();
}

std::vector<model::Contour> piece_outline(const model::Contour& piece, const Brush& b) {
    const auto segs = piece.segments();
    if (segs.empty()) return {};
    std::vector<SideEntry> left, right;
    offset_sides(piece, segs, b, left, right);
    std::optional<std::size_t> last_on;
    for (std::size_t i = piece.nodes.size(); i-- > 0;)
        if (model::is_on_curve(piece.nodes[i].kind)) {
            last_on = i;
            break;
        }
    BezPath path;
    // Ends that meet close a ring, but only on a piece long enough to go round: a stroke
    // shorter than that (a dot drawn as one short segment) keeps its two round ends instead of
    // becoming two empty rings that the union drops.
    double travelled = 0.0;
    for (const auto& seg : segs) travelled += geom::distance(seg.p0, seg.end_point());
    const bool ring =
        geom::distance(piece.nodes[*last_on].pos(), piece.nodes.front().pos()) < 2.0 && travelled > 4.0;
    if (ring) {
        for (auto* side : {&left, &right}) {
            const Point first = side->front().c.p0;
            side->back().c.p3 = first;
            path.move_to(first);
            for (const auto& e : *side) push_entry(path, e);
            path.close_path();
        }
    } else {
        capped_outline(path, piece, segs, b, left, right);
    }
    // Closed contours, outer ones counter-clockwise.
    auto contours = model::Contour::from_path_elements(path.elements);
    for (auto& c : contours) {
        c.closed = true;
        c.ink.reset();
    }
    if (!ring) {
        for (auto& c : contours) c.reverse();
    } else if (contours.size() == 2) {
        contours.front().reverse();
    } else {
        for (auto& c : contours)
            if (c.area() < 0) c.reverse();
    }
    return contours;
}

model::Layer start_result(const model::Layer& layer) {
    model::Layer result = layer;
    result.ink.reset();
    result.contours.clear();
    for (const auto& c : layer.contours) {
        if (!c.closed) continue;
        result.contours.push_back(c);
        result.contours.back().ink.reset();
    }
    return result;
}

// Drops short straight pieces that the union leaves at the joints of pieces.
void short_line_cleanup(model::Contour& c) {
    using model::NodeKind;
    if (c.nodes.size() <= 3) return;
    std::size_t i = 0;
    while (c.nodes.size() > 3 && i < c.nodes.size()) {
        const std::size_t n = c.nodes.size();
        const model::Node& P = c.nodes[i];
        const model::Node& Q = c.nodes[(i + n - 1) % n];
        const model::Node& R = c.nodes[(i + 1) % n];
        if (Q.kind != NodeKind::Off && P.kind == NodeKind::Line && geom::distance(P.pos(), Q.pos()) < 4.5) {
            if (R.kind == NodeKind::Line) {
                c.nodes.erase(c.nodes.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (Q.kind == NodeKind::Line) {
                const std::size_t q = (i + n - 1) % n;
                c.nodes.erase(c.nodes.begin() + static_cast<std::ptrdiff_t>(q));
                i = i == 0 ? 0 : i - 1;
                continue;
            }
        }
        ++i;
    }
}

}  // namespace

bool is_simple(const Brush& b) { return b.nib == Nib::Round && !(b.taper > 0.0) && !(b.melt > 0.0); }

std::vector<model::Contour> split_at_nodes(const model::Contour& contour, const std::vector<std::size_t>& nodes) {
    const auto segs = contour.segments();
    std::vector<std::size_t> kept;
    for (std::size_t idx : nodes) {
        if (!segs.empty() && idx == segs.back().end) continue;
        for (const auto& s : segs)
            if (s.end == idx) {
                kept.push_back(idx);
                break;
            }
    }
    if (kept.empty() || segs.size() < 2) return {contour};
    std::vector<model::Contour> pieces;
    std::size_t from = segs.front().start;
    const std::size_t stroke_start = from, stroke_end = segs.back().end;
    auto make = [&](std::size_t a, std::size_t z) {
        model::Contour p;
        p.closed = false;
        p.ink = contour.ink;
        for (std::size_t i = a; i <= z && i < contour.nodes.size(); ++i) p.nodes.push_back(contour.nodes[i]);
        if (p.nodes.empty()) return;
        p.nodes.front().kind = model::NodeKind::Line;
        if (a != stroke_start) p.nodes.front().cap.reset();
        if (z != stroke_end) p.nodes.back().cap.reset();
        pieces.push_back(std::move(p));
    };
    for (std::size_t idx : kept) {
        if (idx <= from) continue;  // out of order: ignored
        make(from, idx);
        from = idx;
    }
    make(from, stroke_end);
    return pieces;
}

Point cut_side_at_cap(geom::CubicBez& side, bool at_end, Point on_line, Vec2 m, Vec2 t) {
    const Point E = at_end ? side.p3 : side.p0;
    const double s = geom::dot(m, E - on_line);
    if (s <= 0.0) {
        const double mt = geom::dot(m, t);
        return std::fabs(mt) >= 1e-6 ? E - t * (s / mt) : E;
    }
    double beyond = at_end ? 1.0 : 0.0, inside = at_end ? 0.0 : 1.0;
    for (int i = 0; i < 40; ++i) {
        const double mid = 0.5 * (beyond + inside);
        if (geom::dot(m, geom::eval(side, mid) - on_line) > 0.0) beyond = mid;
        else inside = mid;
    }
    side = at_end ? geom::subsegment(side, 0.0, beyond) : geom::subsegment(side, beyond, 1.0);
    return at_end ? side.p3 : side.p0;
}

double half_width_slope(const Brush& b, const std::optional<PressureSegment>& soft, double length,
                        const geom::CubicBez& cubic, double t) {
    if (!soft || !(length > 1e-9)) return 0.0;
    const Soft s{*soft, length};
    const double u = fraction_at(s, cubic, t);
    const double p = profile_value(*soft, u);
    const double lo = std::max(p - 0.0001, 0.0), hi = std::min(p + 0.0001, 1.0);
    const double dW = lo < hi ? (width_of(b, hi) - width_of(b, lo)) / (hi - lo) * 0.5 : 0.0;
    return geom::length(geom::deriv(cubic, t)) / length * profile_slope(*soft, u) * dW;
}

model::Layer ink_structural_cuts(const model::Layer& layer, const std::optional<std::vector<std::vector<std::size_t>>>& cuts) {
    if (!layer.ink) return layer;
    model::Layer result = start_result(layer);
    std::size_t strokes = 0;
    for (const auto& c : layer.contours) strokes += c.closed ? 0 : 1;
    const bool use_cuts = cuts && cuts->size() == strokes;
    std::size_t index = 0;
    for (const auto& stroke : layer.contours) {
        if (stroke.closed) continue;
        const auto nodes = use_cuts ? (*cuts)[index] : corner_nodes(stroke);
        ++index;
        for (const auto& piece : split_at_nodes(stroke, nodes)) {
            const Brush& b = piece.ink ? *piece.ink : *layer.ink;
            for (auto& c : piece_outline(piece, b)) result.contours.push_back(std::move(c));
        }
    }
    return result;
}

namespace {

// The boolean facility lent to this thread's static inking; none: the default.
thread_local const edit::BooleanFacility* LENT_STATIC_FACILITY = nullptr;

std::optional<model::Layer> structural_outline_with(const model::Layer& layer, const edit::BooleanFacility& facility) {
    if (!layer.ink || !is_simple(*layer.ink)) return std::nullopt;
    for (const auto& c : layer.contours)
        if (c.ink && !is_simple(*c.ink)) return std::nullopt;
    model::Layer out = ink_structural_cuts(layer);
    if (!edit::remove_overlap(out, facility)) return std::nullopt;
    for (auto& c : out.contours)
        if (c.closed) short_line_cleanup(c);
    return out;
}

}  // namespace

std::optional<model::Layer> ink_structural_outline(const model::Layer& layer) {
    return structural_outline_with(layer, edit::BooleanFacility{});
}

std::pair<model::Layer, bool> ink_for_static_checked(const model::Layer& layer) {
    return ink_for_static_checked(layer, LENT_STATIC_FACILITY ? *LENT_STATIC_FACILITY : edit::BooleanFacility{});
}

std::pair<model::Layer, bool> ink_for_static_checked(const model::Layer& layer, const edit::BooleanFacility& facility) {
    if (!layer.ink) return {layer, true};
    if (auto s = structural_outline_with(layer, facility)) return {std::move(*s), true};
    const std::uint64_t before = edit::SWEEP_FAILURES;
    model::Layer full = ink_layer(layer, true, facility);
    if (edit::SWEEP_FAILURES == before) return {std::move(full), true};
    return {ink_structural_cuts(layer), false};
}

LentStaticFacility::LentStaticFacility(edit::BooleanFacility facility)
    : facility_(std::move(facility)), previous_(LENT_STATIC_FACILITY) {
    LENT_STATIC_FACILITY = &facility_;
}

LentStaticFacility::~LentStaticFacility() { LENT_STATIC_FACILITY = previous_; }

model::Layer inked(const model::Layer& layer) {
    if (!layer.ink) return layer;
    if (auto s = ink_structural_outline(layer)) return std::move(*s);
    return ink_layer(layer, false);
}

void install_inker() { model::set_inker(&inked); }

}  // namespace quillery::brush
