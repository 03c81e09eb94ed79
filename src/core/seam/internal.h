// The solvers behind the seam operations, shared by the files of this module and reached by
// its tests.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/model/layer.h"
#include "core/seam/seam.h"

namespace quillery::seam::detail {

// A solve's memo: the fingerprint of its inputs and whether the continuity was reached.
using Cache = std::pair<std::uint64_t, bool>;

// A well-mixed 64-bit hash of a sequence of integers.
class Fingerprint {
public:
    void add(std::uint64_t v);
    void add_signed(std::int64_t v) { add(static_cast<std::uint64_t>(v)); }
    // round(v × scale), halves away from zero, saturating at the 64-bit signed range; NaN → 0.
    void add_quantised(double v, double scale);
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0x51ed270b27a5c3d1ull;
};

// The (first) seam record with the id, or none.
Seam* find_seam(model::Layer& layer, std::uint32_t id);
// The first node, contours then nodes in order, carrying the id.
std::optional<NodeAt> find_mark(const model::Layer& layer, std::uint32_t id);
// Removes the first record with the id and clears the id from every node.
void drop(model::Layer& layer, std::uint32_t id);
// Clears the id from every node.
void clear_marks(model::Layer& layer, std::uint32_t id);
// Anything but 2 pieces is one.
inline int pieces(std::uint8_t parts) { return parts == 2 ? 2 : 1; }

inline model::Segment cubic(geom::Point p0, geom::Point p1, geom::Point p2, geom::Point p3) {
    model::Segment s;
    s.kind = model::Segment::Kind::Cubic;
    s.p0 = p0;
    s.p1 = p1;
    s.p2 = p2;
    s.p3 = p3;
    return s;
}

// ---- Bridge ----

// Solves the bridge whose seam node is (contour, node). None: its structure is broken.
std::optional<Cache> solve_bridge(model::Layer& layer, std::size_t contour, std::size_t node, const Params& params,
                                  int pieces, bool force, std::optional<Cache> cache);

// Hobby's handle lengths for a cubic of chord length L leaving along t0 and arriving along
// t1 (u: the chord's unit direction), each clamped into [0.05 L, 1.5 L].
std::pair<double, double> hobby_lengths(Vec2 u, Vec2 t0, Vec2 t1, double L, double tension);

// The fixed ends of a two-piece fit.
struct FitContext {
    Point p0, p3;
    Vec2 t0, t1;
    double k0 = 0.0, k1 = 0.0;
    double L = 0.0;
};
struct FitStart {
    Point m;
    Vec2 d;
    double a1 = 0.0, b1 = 0.0, a2 = 0.0, b2 = 0.0;
};
struct FitResult {
    Point m;
    Vec2 b;  // unit direction at the middle node
    double a1 = 0.0, b1 = 0.0, a2 = 0.0, b2 = 0.0;
};
// The 27 weighted residuals of a parameter vector (M.x, M.y, θ, ln a1, ln b1, ln a2, ln b2).
std::array<double, 27> fit_residuals(const FitContext& ctx, const std::array<double, 7>& x,
                                     const std::array<double, 7>& x0);
// Damped least squares from the start, then the acceptance test.
std::optional<FitResult> fit_two_pieces(const FitContext& ctx, const FitStart& start);

// ---- Tangent and spiro ----

// Moves node (contour, node) onto the target contour and turns its handles. False when the
// target has no segments.
bool solve_tangent(model::Layer& layer, std::size_t contour, std::size_t node, std::size_t target,
                   Continuity continuity);
// Recomputes the handles of the contour's curve runs. None: no segments, or a quadratic one.
std::optional<std::uint64_t> solve_spiro(model::Contour& contour, std::optional<Cache> cache);

}  // namespace quillery::seam::detail
