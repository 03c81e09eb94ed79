// The guarded boolean operation: every union, intersection, difference and exclusive or of
// outlines goes through safe_binary_op, which retries near-degenerate inputs in two prepared
// forms before it gives up, and keeps the panics of its attempts quiet.
#include <cmath>

#include "core/edit/internal.h"
#include "core/panic/panic.h"

namespace quillery::edit {

thread_local constinit bool SWEEP_GUARD = false;
thread_local constinit std::uint64_t SWEEP_FAILURES = 0;

namespace {

using geom::BezPath;
using geom::PathEl;

// Snapping grid of the second attempt, and the size and seeds of the third one's shifts.
constexpr double SNAP_STEPS_PER_UNIT = 1024.0;
constexpr double SHIFT_SIZE = 0.002;
constexpr double SHIFT_SEED_FIRST = 0.13;
constexpr double SHIFT_SEED_SECOND = 0.57;

int points_of(PathEl::Kind kind) {
    switch (kind) {
        case PathEl::Kind::MoveTo:
        case PathEl::Kind::LineTo: return 1;
        case PathEl::Kind::QuadTo: return 2;
        case PathEl::Kind::CubicTo: return 3;
        case PathEl::Kind::ClosePath: return 0;
    }
    return 0;
}

// std::round takes halves away from zero, as the snapping wants.
double snap(double v) { return std::round(v * SNAP_STEPS_PER_UNIT) / SNAP_STEPS_PER_UNIT; }

double frac(double v) { return v - std::trunc(v); }

std::optional<std::vector<BezPath>> guarded_call(const BezPath& a, const BezPath& b, geom::FillRule fill,
                                                 geom::BoolOp op, const BooleanFacility& facility) {
    SweepGuard guard;
    try {
        auto result = facility(a, b, fill, op);
        if (result) return std::move(*result);
    } catch (...) {
        // Shown to the hook while the guard is still set: the silencing hook drops it.
        panic::report_current_exception();
    }
    return std::nullopt;
}

// Our sweep first; where it cannot close its result (near-coincident curves crossing at grazing
// angles), each operand resolved alone and combined by lib2geom's intersection graph, which
// falls back to a sweep of the resolved operands.
std::expected<std::vector<BezPath>, geom::BoolFailure> default_facility(const BezPath& a, const BezPath& b,
                                                                  geom::FillRule fill, geom::BoolOp op) {
    auto r = geom::boolean_op(a, b, fill, op, geom::BoolEngine::Sweep);
    if (r || b.empty()) return r;
    return geom::boolean_op(a, b, fill, op, geom::BoolEngine::GraphThenSweep);
}

}  // namespace

BezPath clean_for_sweep(const BezPath& path) {
    BezPath out;
    out.elements.reserve(path.elements.size());
    Point current{};
    for (const PathEl& el : path.elements) {
        PathEl s = el;
        const int n = points_of(s.kind);
        for (int i = 0; i < n; ++i) s.p[i] = {snap(s.p[i].x), snap(s.p[i].y)};
        bool still = true;
        for (int i = 0; i < n; ++i) still = still && s.p[i] == current;
        const bool draws = s.kind != PathEl::Kind::MoveTo && s.kind != PathEl::Kind::ClosePath;
        if (draws && still) continue;
        if (n > 0) current = s.p[n - 1];
        out.elements.push_back(s);
    }
    return out;
}

BezPath shift_subpaths(const BezPath& path, double seed) {
    BezPath out;
    out.elements.reserve(path.elements.size());
    double k = 0;
    Point d{};
    for (const PathEl& el : path.elements) {
        PathEl s = el;
        if (s.kind == PathEl::Kind::MoveTo) {
            ++k;
            d = {frac(0.618 * k + seed) * SHIFT_SIZE, frac(0.414 * k + seed) * SHIFT_SIZE};
        }
        const int n = points_of(s.kind);
        for (int i = 0; i < n; ++i) s.p[i] = s.p[i] + d;
        out.elements.push_back(s);
    }
    return out;
}

std::optional<std::vector<BezPath>> safe_binary_op(const BezPath& a, const BezPath& b, geom::FillRule fill,
                                                   geom::BoolOp op, const BooleanFacility& facility) {
    if (auto r = guarded_call(a, b, fill, op, facility)) return r;
    const BezPath ca = clean_for_sweep(a), cb = clean_for_sweep(b);
    if (auto r = guarded_call(ca, cb, fill, op, facility)) return r;
    if (auto r = guarded_call(shift_subpaths(ca, SHIFT_SEED_FIRST), shift_subpaths(cb, SHIFT_SEED_SECOND), fill, op,
                              facility))
        return r;
    ++SWEEP_FAILURES;
    return std::nullopt;
}

std::optional<std::vector<BezPath>> safe_binary_op(const BezPath& a, const BezPath& b, geom::FillRule fill,
                                                   geom::BoolOp op) {
    static const BooleanFacility facility = default_facility;
    return safe_binary_op(a, b, fill, op, facility);
}

void silence_guarded_sweep_panics() {
    panic::set_hook([previous = panic::take_hook()](const panic::Info& info) {
        if (SWEEP_GUARD) return;
        previous(info);
    });
}

}  // namespace quillery::edit
