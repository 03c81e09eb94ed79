// The guarded boolean operation: how its three attempts prepare the operands, when a failure
// is counted, and that the panics of its attempts stay quiet.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/edit/edit.h"
#include "core/panic/panic.h"

namespace quillery {
namespace {

using geom::BezPath;
using geom::BoolOp;
using geom::FillRule;
using geom::PathEl;
using geom::Point;

// The five elements come in a fixed order: move, three lines, close. Later tests rely on it when
// they damage a point by index: elements[1] is the corner (x + size, y) and elements[2] the corner
// (x + size, y + size).
BezPath square_path(double x, double y, double size) {
    BezPath p;
    p.move_to({x, y});
    p.line_to({x + size, y});
    p.line_to({x + size, y + size});
    p.line_to({x, y + size});
    p.close_path();
    return p;
}

// Areas are summed with their sign, so a contour running the other way, such as a hole, takes away
// from the total.
double total_area(const std::vector<BezPath>& contours) {
    double a = 0;
    for (const auto& c : contours) a += geom::signed_area(c);
    return a;
}

TEST(GuardedShift, EachSubpathMovesByItsOwnOffset) {
    struct Row {
        double seed;
        int subpath;
        Point offset;
    };
    // Subpaths count from 1. From one subpath to the next the expected offset grows by (0.001236,
    // 0.000828), wrapped into 0 to 0.002: for seed 0.13, x goes 0.001496, then 0.002732 - 0.002 =
    // 0.000732, then 0.001968.
    const Row rows[] = {
        {0.13, 1, {0.001496, 0.001088}}, {0.13, 2, {0.000732, 0.001916}}, {0.13, 3, {0.001968, 0.000744}},
        {0.57, 1, {0.000376, 0.001968}}, {0.57, 2, {0.001612, 0.000796}}, {0.57, 3, {0.000848, 0.001624}},
    };
    // Three subpaths of five elements, with one element of each kind in each, so every kind of
    // point is checked for the shift.
    BezPath path;
    for (int k = 0; k < 3; ++k) {
        path.move_to({10.0 * k, 0});
        path.line_to({10.0 * k + 5, 0});
        path.quad_to({10.0 * k + 5, 5}, {10.0 * k, 5});
        path.curve_to({10.0 * k, 4}, {10.0 * k + 1, 3}, {10.0 * k, 2});
        path.close_path();
    }
    for (const Row& r : rows) {
        const BezPath shifted = edit::shift_subpaths(path, r.seed);
        ASSERT_EQ(shifted.elements.size(), path.elements.size());
        for (std::size_t e = 0; e < path.elements.size(); ++e) {
            // Five elements make a subpath, so element 7 gives 7 / 5 + 1 = 2. Rows for other
            // subpaths skip it.
            if (int(e / 5) + 1 != r.subpath) continue;
            const PathEl& before = path.elements[e];
            const PathEl& after = shifted.elements[e];
            ASSERT_EQ(after.kind, before.kind);
            // The number of points in use for the kind: a close has none, a quad two, a cubic
            // three, and a move or a line one. Entries of p beyond that are not compared.
            const int n = before.kind == PathEl::Kind::ClosePath ? 0
                          : before.kind == PathEl::Kind::QuadTo  ? 2
                          : before.kind == PathEl::Kind::CubicTo ? 3
                                                                  : 1;
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(after.p[i].x - before.p[i].x, r.offset.x, 1e-12) << "seed " << r.seed << " subpath " << r.subpath;
                EXPECT_NEAR(after.p[i].y - before.p[i].y, r.offset.y, 1e-12) << "seed " << r.seed << " subpath " << r.subpath;
            }
        }
    }
}

TEST(GuardedClean, SnapsAndDropsOnlyElementsThatDoNotMove) {
    BezPath in;
    // The grid is 1/1024 = 0.0009765625. Both coordinates lie exactly halfway between two steps,
    // and the expected result shows halves going away from zero: 0.5 steps become 1, and -1024.5
    // become -1025.
    in.move_to({0.00048828125, -1.00048828125});
    in.line_to({0.0009, -1.0009});                                     // same point once snapped
    in.quad_to({0.0009765625, -1.0009765625}, {0.0009765625, -1.0009765625});  // both points still
    in.curve_to({0.0009765625, -1.0009765625}, {0.0009765625, -1.0009765625}, {0.001, -1.001});  // all three
    in.curve_to({0.0009765625, -1.0009765625}, {0.0009765625, -1.0009765625}, {5, 5});  // end moves: kept
    in.quad_to({5, 5}, {6, 5});  // control on the current point but the end moves: kept
    in.close_path();
    in.move_to({7, 7});
    in.close_path();

    BezPath want;
    const Point p{0.0009765625, -1.0009765625};
    want.move_to(p);
    want.curve_to(p, p, {5, 5});
    want.quad_to({5, 5}, {6, 5});
    want.close_path();
    // A subpath with nothing but a move and a close is kept; only drawing elements that stay on
    // the current point are dropped.
    want.move_to({7, 7});
    want.close_path();
    EXPECT_EQ(edit::clean_for_sweep(in), want);

    BezPath bare;
    bare.move_to({1.5, 2.5});
    bare.close_path();
    EXPECT_EQ(edit::clean_for_sweep(bare), bare);
}

// The program entry installs the silencing hook; the tests that make facilities throw do the same
// (once), so that the panics of their attempts stay quiet.
void silence_once() {
    // A static local is initialised once per process, so however many tests call this, the hook is
    // installed a single time.
    static const bool installed = [] {
        edit::silence_guarded_sweep_panics();
        return true;
    }();
    (void)installed;
}

// A facility that fails its first attempts in given ways and records what it was handed.
struct Scripted {
    std::vector<int> outcomes;  // per attempt: 0 success, 1 error, 2 throws
    std::vector<std::pair<BezPath, BezPath>> seen;
    std::vector<bool> guard_seen;
    // The returned function holds a pointer to this object, so the Scripted must stay alive and in
    // place for as long as the function is used.
    edit::BooleanFacility facility() {
        return [this](const BezPath& a, const BezPath& b, FillRule, BoolOp)
                   -> std::expected<std::vector<BezPath>, geom::BoolFailure> {
            const std::size_t k = seen.size();
            // The operands and the flag are recorded before the outcome is acted on, so attempts
            // that fail or throw are counted in seen too.
            seen.emplace_back(a, b);
            guard_seen.push_back(edit::SWEEP_GUARD);
            // Attempts beyond the end of the script succeed.
            const int outcome = k < outcomes.size() ? outcomes[k] : 0;
            if (outcome == 2) throw std::runtime_error("facility broke");
            if (outcome == 1) return std::unexpected(geom::BoolFailure{"no", "no"});
            return std::vector<BezPath>{a};
        };
    }
};

TEST(GuardedAttempts, PrepareTheOperandsInTurnAndCountOnlyTotalFailure) {
    BezPath a = square_path(0.3, 0.7, 100);
    a.line_to({0.3, 0.7});  // still once snapped: removed by the cleaning
    // 50.00001 is 51200.01 grid steps and snaps to 50, so the cleaned operand differs from the raw
    // one and the comparisons below can tell the attempts apart.
    const BezPath b = square_path(50, 50.00001, 100);
    struct Row {
        std::vector<int> outcomes;
        std::size_t attempts;
        bool result;
    };
    silence_once();
    // An error and a throw both lead on to the next attempt, and the first success ends the
    // series: {1, 0} makes two attempts, while {1, 2, 1} uses up all three.
    const Row rows[] = {
        {{0}, 1, true},
        {{1, 0}, 2, true},
        {{2, 2, 0}, 3, true},
        {{1, 2, 1}, 3, false},
        {{2, 2, 2}, 3, false},
    };
    for (const Row& r : rows) {
        Scripted s{r.outcomes, {}, {}};
        // The counter keeps its value from earlier rows and tests on this thread, so only the
        // difference is meaningful.
        const std::uint64_t before = edit::SWEEP_FAILURES;
        const auto out = edit::safe_binary_op(a, b, FillRule::NonZero, BoolOp::Union, s.facility());
        EXPECT_EQ(out.has_value(), r.result);
        EXPECT_EQ(edit::SWEEP_FAILURES - before, r.result ? 0u : 1u);
        ASSERT_EQ(s.seen.size(), r.attempts);
        EXPECT_EQ(s.seen[0].first, a);
        EXPECT_EQ(s.seen[0].second, b);
        if (r.attempts >= 2) {
            EXPECT_EQ(s.seen[1].first, edit::clean_for_sweep(a));
            EXPECT_EQ(s.seen[1].second, edit::clean_for_sweep(b));
        }
        if (r.attempts >= 3) {
            // The third attempt shifts the cleaned operands, not the raw ones. The two seeds
            // differ, so edges that coincide are parted: the first subpaths move by (0.001496,
            // 0.001088) and (0.000376, 0.001968).
            EXPECT_EQ(s.seen[2].first, edit::shift_subpaths(edit::clean_for_sweep(a), 0.13));
            EXPECT_EQ(s.seen[2].second, edit::shift_subpaths(edit::clean_for_sweep(b), 0.57));
        }
        for (bool g : s.guard_seen) EXPECT_TRUE(g);
        // The flag must be down again after the call, also when the last attempt left by an
        // exception.
        EXPECT_FALSE(edit::SWEEP_GUARD);
    }
}

TEST(GuardedAttempts, GuardIsPutBackAsItWasSoSectionsNest) {
    silence_once();
    Scripted s{{2, 2, 2}, {}, {}};
    {
        // The operation raises the flag a second time inside this section. On leaving it must
        // restore the earlier value, true, rather than simply clear the flag.
        edit::SweepGuard outer;
        EXPECT_FALSE(edit::safe_binary_op(square_path(0, 0, 1), {}, FillRule::NonZero, BoolOp::Union, s.facility()));
        EXPECT_TRUE(edit::SWEEP_GUARD);
    }
    EXPECT_FALSE(edit::SWEEP_GUARD);
}

TEST(GuardedAttempts, PanicsInsideAttemptsAreSilencedOthersPassOn) {
    std::vector<std::string> heard;
    // The recording hook refers to the local vector, so the earlier hook has to be put back before
    // the test ends.
    const panic::Hook saved = panic::take_hook();
    panic::set_hook([&heard](const panic::Info& info) { heard.emplace_back(info.message); });
    // Called directly rather than through silence_once, which may already have run in this process
    // and would then leave the recorder without the silencer on top.
    edit::silence_guarded_sweep_panics();

    Scripted s{{2, 2, 0}, {}, {}};
    EXPECT_TRUE(edit::safe_binary_op(square_path(0, 0, 1), {}, FillRule::NonZero, BoolOp::Union, s.facility()));
    EXPECT_TRUE(heard.empty());
    try {
        throw std::runtime_error("elsewhere");
    } catch (...) {
        panic::report_current_exception();
    }
    EXPECT_EQ(heard, std::vector<std::string>{"elsewhere"});
    panic::set_hook(saved);
}

TEST(GuardedOperation, RealFacility) {
    // An empty second operand resolves the overlaps of the first.
    BezPath two = square_path(0, 0, 100);
    two.append(square_path(50, 50, 100));
    const auto merged = edit::safe_binary_op(two, {}, FillRule::NonZero, BoolOp::Union);
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->size(), 1u);
    // Two squares of 10000 overlap in 50 by 50, so the union covers 20000 - 2500 = 17500.
    EXPECT_NEAR(total_area(*merged), 17500, 1e-6);

    // Disjoint shapes intersected: an empty success.
    const std::uint64_t before = edit::SWEEP_FAILURES;
    const auto none = edit::safe_binary_op(square_path(0, 0, 10), square_path(20, 0, 10), FillRule::NonZero,
                                           BoolOp::Intersection);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(edit::SWEEP_FAILURES, before);

    // A non-finite coordinate fails every attempt: counted once.
    BezPath bad = square_path(0, 0, 10);
    bad.elements[2].p[0].x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(edit::safe_binary_op(bad, {}, FillRule::NonZero, BoolOp::Union));
    EXPECT_EQ(edit::SWEEP_FAILURES, before + 1);
}

TEST(GuardedOperation, FlagAndCounterBelongToTheirThread) {
    BezPath bad = square_path(0, 0, 10);
    bad.elements[1].p[0].y = std::numeric_limits<double>::infinity();
    const std::uint64_t here = edit::SWEEP_FAILURES;
    std::uint64_t there_start = 99, there_end = 99;
    bool guard_there = true;
    {
        edit::SweepGuard guard;
        std::thread t([&] {
            // The outer guard is held on the starting thread while this one runs. A fresh thread
            // must still find the flag down and the counter at 0, and the 99 set beforehand shows
            // that the values were really written.
            there_start = edit::SWEEP_FAILURES;
            guard_there = edit::SWEEP_GUARD;
            (void)edit::safe_binary_op(bad, {}, FillRule::NonZero, BoolOp::Union);
            there_end = edit::SWEEP_FAILURES;
        });
        t.join();
    }
    EXPECT_EQ(there_start, 0u);
    EXPECT_FALSE(guard_there);
    EXPECT_EQ(there_end, 1u);
    EXPECT_EQ(edit::SWEEP_FAILURES, here);
}

}  // namespace
}  // namespace quillery
