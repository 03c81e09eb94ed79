// Overlap removal and boolean operations on the contours of a layer, all through the guarded
// boolean operation, and the one clean-up that every boolean result goes through.
#include <algorithm>

#include "core/edit/internal.h"
#include "core/model/layer.h"

namespace quillery::edit {

using namespace detail;

namespace {

using geom::BezPath;

// Positions closer than this are one point; after whole-unit rounding that is coincidence.
constexpr double COINCIDENT = 0.5;

bool near(Point a, Point b) { return len(a - b) < COINCIDENT; }

// Knots that landed on one point, with no handle pulling away between them, become one.
std::vector<Knot> merge_coincident(const std::vector<Knot>& knots) {
    std::vector<Knot> out;
    out.reserve(knots.size());
    for (const Knot& k : knots) {
        if (!out.empty()) {
            Knot& l = out.back();
            if (near(l.pos(), k.pos()) && (!l.handle_out || near(*l.handle_out, l.pos())) &&
                (!k.handle_in || near(*k.handle_in, k.pos()))) {
                l.handle_out = k.handle_out;
                continue;
            }
        }
        out.push_back(k);
    }
    // The ring closes on itself: a last knot on the first one goes, but only when no handle
    // at all stands on the joining side.
    if (out.size() > 2 && near(out.front().pos(), out.back().pos()) && !out.back().handle_out &&
        !out.front().handle_in) {
        out.front().handle_in = out.back().handle_in;
        out.pop_back();
    }
    return out;
}

BezPath joined_path(const std::vector<model::Contour>& contours) {
    BezPath path;
    for (const auto& c : contours) c.append_to(path);
    return path;
}

}  // namespace

geom::BoolOp facility_op(BooleanOp op) {
    switch (op) {
        case BooleanOp::Union: return geom::BoolOp::Union;
        case BooleanOp::Subtract: return geom::BoolOp::Difference;
        case BooleanOp::Intersect: return geom::BoolOp::Intersection;
        case BooleanOp::ExclusiveOr: return geom::BoolOp::Xor;
    }
    return geom::BoolOp::Union;
}

std::vector<model::Contour> tidy_sweep_result(const std::vector<BezPath>& output) {
    std::vector<model::Contour> contours;
    for (const BezPath& path : output)
        for (auto& c : model::Contour::from_path_elements(path.elements)) contours.push_back(std::move(c));
    for (auto& c : contours) {
        round_nodes(c);
        auto brush = std::move(c.ink);
        c = from_knots(merge_coincident(to_knots(c)), true);
        c.ink = std::move(brush);
        tidy_contour_with(c, true);
    }
    drop_sliver_contours(contours);
    return contours;
}

std::optional<BezPath> union_path(const std::vector<model::Contour>& contours) {
    auto out = safe_binary_op(joined_path(contours), BezPath{}, geom::FillRule::NonZero, geom::BoolOp::Union);
    if (!out) return std::nullopt;
    return joined_path(tidy_sweep_result(*out));
}

bool remove_overlap(model::Layer& layer) { return remove_overlap(layer, BooleanFacility{}); }

bool remove_overlap(model::Layer& layer, const BooleanFacility& facility) {
    if (layer.contours.empty()) return true;
    BezPath combined;
    std::vector<model::Contour> open;
    for (const auto& c : layer.contours) {
        if (c.closed)
            c.append_to(combined);
        else
            open.push_back(c);
    }
    if (combined.empty()) return true;
    auto out = facility ? safe_binary_op(combined, BezPath{}, geom::FillRule::NonZero, geom::BoolOp::Union, facility)
                        : safe_binary_op(combined, BezPath{}, geom::FillRule::NonZero, geom::BoolOp::Union);
    if (!out) return false;
    install_sweep_result(layer, *out, std::move(open));
    return true;
}

void detail::install_sweep_result(model::Layer& layer, const std::vector<BezPath>& output,
                                  std::vector<model::Contour> kept) {
    auto contours = tidy_sweep_result(output);
    for (auto& c : kept) contours.push_back(std::move(c));
    layer.contours = std::move(contours);
    correct_directions(layer);
}

bool boolean(model::Layer& layer, const std::set<std::size_t>& chosen, BooleanOp op) {
    std::vector<model::Contour> picked, others, open;
    for (std::size_t i = 0; i < layer.contours.size(); ++i) {
        const auto& c = layer.contours[i];
        if (!c.closed)
            open.push_back(c);
        else if (chosen.contains(i))
            picked.push_back(c);
        else
            others.push_back(c);
    }
    if (picked.empty() || others.empty()) return false;
    const auto others_path = union_path(others);
    if (!others_path) return false;
    const auto picked_path = union_path(picked);
    if (!picked_path) return false;
    auto out = safe_binary_op(*others_path, *picked_path, geom::FillRule::NonZero, facility_op(op));
    if (!out) return false;
    install_sweep_result(layer, *out, std::move(open));
    return true;
}

std::optional<std::vector<model::Contour>> boolean_contours(const std::vector<model::Contour>& first,
                                                            const std::vector<model::Contour>& second,
                                                            geom::BoolOp op) {
    auto out = safe_binary_op(joined_path(first), joined_path(second), geom::FillRule::NonZero, op);
    if (!out) return std::nullopt;
    return tidy_sweep_result(*out);
}

}  // namespace quillery::edit
