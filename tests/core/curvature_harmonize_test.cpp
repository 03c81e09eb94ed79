// Harmonizing checked by its purpose: after a full move the curvatures on both sides of the node
// agree; the fidelity bounds, the skipped shapes and the counts follow the edge cases.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/curvature/curvature.h"
#include "model_test_util.h"

namespace quillery::curvature {
namespace {

using test::contour;
using test::curve;
using test::off;
using test::on;

// Two cubics joined at node 3 = (0, 0) with handles on y = 0 at x = −l_in and x = l_out; the
// far handles stand c_in and c_out above that line.
model::Contour join(double c_in, double c_out, double l_in = 100, double l_out = 100, bool smooth = true) {
    model::Contour c = contour({curve(-300, 300), off(-200, c_in), off(-l_in, 0), curve(0, 0), off(l_out, 0),
                                off(200, c_out), curve(300, 300)},
                               false);
    c.nodes[3].smooth = smooth;
    return c;
}

// Curvature at the end of the segment arriving at `node` and at the start of the one leaving it.
std::pair<double, double> sides(const model::Contour& c, std::size_t node) {
    double k_in = NAN, k_out = NAN;
    for (const model::Segment& s : c.segments()) {
        if (s.end == node) k_in = curvature(s, 1.0);
        if (s.start == node) k_out = curvature(s, 0.0);
    }
    return {k_in, k_out};
}

TEST(CurvatureHarmonize, NodeModeEqualisesCurvature) {
    model::Contour c = join(100, 25);
    const HarmonizeCount n = harmonize_contour(c, 0, {}, false, 0.0);
    EXPECT_EQ(n, (HarmonizeCount{1, 0}));
    EXPECT_NEAR(c.nodes[3].x, 200.0 * 2 / 3 - 100, 1e-6);
    EXPECT_EQ(c.nodes[3].y, 0);
    const auto [k_in, k_out] = sides(c, 3);
    EXPECT_NEAR(k_in, k_out, 1e-9);
    // Only the node moved.
    model::Contour want = join(100, 25);
    want.nodes[3] = c.nodes[3];
    EXPECT_EQ(c, want);
    // A second run finds it harmonious: untouched, counted nowhere.
    EXPECT_EQ(harmonize_contour(c, 0, {}, false, 0.0), (HarmonizeCount{}));
}

TEST(CurvatureHarmonize, FidelityBoundsHoldNodesBack) {
    // Ideal fraction 0.7 against 0.5 now: fidelity 1 allows 0.04 of the handle distance.
    model::Contour c = join(49, 9);
    EXPECT_EQ(harmonize_contour(c, 0, {}, false, 1.0), (HarmonizeCount{0, 1}));
    EXPECT_NEAR(c.nodes[3].x, 0.04 * 200, 1e-9);

    // Handles mode, fidelity 0: at most four times longer, at least a quarter as long.
    model::Contour h = join(400, 1, 10, 100);
    EXPECT_EQ(harmonize_contour(h, 0, {}, true, 0.0), (HarmonizeCount{0, 1}));
    EXPECT_EQ(h.nodes[3].pos(), (Point{0, 0}));
    EXPECT_NEAR(h.nodes[2].x, -40, 1e-9);
    EXPECT_NEAR(h.nodes[4].x, 25, 1e-9);

    // Handles mode within its bounds reaches equal curvature with the node fixed.
    model::Contour k = join(100, 25);
    EXPECT_EQ(harmonize_contour(k, 0, {}, true, 0.5), (HarmonizeCount{1, 0}));
    EXPECT_EQ(k.nodes[3].pos(), (Point{0, 0}));
    const auto [k_in, k_out] = sides(k, 3);
    EXPECT_NEAR(k_in, k_out, 1e-6 * std::fabs(k_in));
}

TEST(CurvatureHarmonize, FirstPassAlignsOnlySmoothNearlyStraightNodes) {
    const double cos95 = 0.95, sin95 = std::sqrt(1 - 0.95 * 0.95);
    const double cos85 = 0.85, sin85 = std::sqrt(1 - 0.85 * 0.85);
    // Outgoing handle turned up by the given angle; a star node keeps its place in the second pass.
    auto bent = [](double co, double si, bool smooth, bool star) {
        model::Contour c = join(100, 25, 100, 100, smooth);
        c.nodes[4].x = 100 * co;
        c.nodes[4].y = 100 * si;
        c.nodes[3].star = star;
        return c;
    };
    model::Contour star = bent(cos95, sin95, true, true);
    EXPECT_EQ(harmonize_contour(star, 0, {}, false, 0.0), (HarmonizeCount{}));
    const Vec2 a = star.nodes[3].pos() - star.nodes[2].pos();
    const Vec2 b = star.nodes[4].pos() - star.nodes[3].pos();
    EXPECT_NEAR(geom::length(a), 100, 1e-9);
    EXPECT_NEAR(geom::length(b), 100, 1e-9);
    EXPECT_NEAR(geom::cross(a, b), 0, 1e-9);
    EXPECT_EQ(star.nodes[3].pos(), (Point{0, 0}));

    for (const model::Contour& untouched : {bent(cos85, sin85, true, false), bent(cos95, sin95, false, false)}) {
        model::Contour c = untouched;
        EXPECT_EQ(harmonize_contour(c, 0, {}, false, 0.0), (HarmonizeCount{}));
        EXPECT_EQ(c, untouched);
    }
    // A corner node whose handles happen to be aligned is harmonized all the same.
    model::Contour corner = join(100, 25, 100, 100, false);
    EXPECT_EQ(harmonize_contour(corner, 0, {}, false, 0.0), (HarmonizeCount{1, 0}));
}

TEST(CurvatureHarmonize, SkippedShapesAndSelections) {
    struct Case {
        const char* name;
        model::Contour c;
        bool handles;
        NodeSelection sel;
    };
    const std::vector<Case> cases{
        {"inflection", join(100, -25), false, {}},
        {"selection of handles only", join(100, 25), false, {{0, 2}, {0, 4}}},
        {"selection in another contour", join(100, 25), false, {{1, 3}}},
        {"quadratic side in handles mode",
         contour({curve(-300, 300), off(-100, 0), curve(0, 0), off(100, 0), off(200, 25), curve(300, 300)}, false),
         true,
         {}},
        {"already harmonious", join(100, 100), false, {}},
    };
    for (const Case& cs : cases) {
        model::Contour c = cs.c;
        EXPECT_EQ(harmonize_contour(c, 0, cs.sel, cs.handles, 0.0), (HarmonizeCount{})) << cs.name;
        EXPECT_EQ(c, cs.c) << cs.name;
    }
}

TEST(CurvatureHarmonize, CubicAgainstQuadraticUsesBothFactors) {
    // Incoming quadratic (−300, 100) → (−100, 0) → node, outgoing cubic.
    model::Contour c =
        contour({curve(-300, 100), off(-100, 0), curve(0, 0), off(100, 0), off(200, 25), curve(300, 300)}, false);
    c.nodes[2].smooth = true;
    EXPECT_EQ(harmonize_contour(c, 0, {}, false, 0.0), (HarmonizeCount{1, 0}));
    const auto [k_in, k_out] = sides(c, 2);
    EXPECT_NEAR(k_in, k_out, 1e-9);
}

TEST(CurvatureHarmonize, WholeLayerWithEmptySelection) {
    std::vector<model::Contour> cs{join(100, 25), join(49, 9), join(100, -25)};
    EXPECT_EQ(harmonize(cs, {}, false, 0.0), (HarmonizeCount{2, 0}));
    // A fidelity above 1 counts as 1; not a number counts as the most careful value too.
    std::vector<model::Contour> a{join(49, 9)}, b{join(49, 9)};
    EXPECT_EQ(harmonize(a, {}, false, 7.0), (HarmonizeCount{0, 1}));
    EXPECT_EQ(harmonize(b, {}, false, NAN), (HarmonizeCount{0, 1}));
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace quillery::curvature
