// The point-level fairing steps: the kernel, the smoothing with its end handling, and the
// bounded displacement that must never move the ends of an open run.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "core/fair/fair.h"

namespace quillery::fair {
namespace {

// The weights are not normalised, their centre being 1, so convolve_run is handed their total as
// well. With a wrong total even a straight run would be scaled.
double sum(const std::vector<double>& w) {
    double s = 0;
    for (double v : w) s += v;
    return s;
}

TEST(FairHelpers, GaussianWeightsForSigmaOne) {
    // A radius of 3 gives 2 · 3 + 1 = 7 weights, each exp(−i²/2σ²) for i from −3 to 3: at i = 3
    // and σ = 1 the exponent is −9/2 = −4.5.
    const std::vector<double> w = gaussian_weights(1.0, 3);
    const std::vector<double> want{std::exp(-4.5), std::exp(-2.0), std::exp(-0.5), 1.0,
                                   std::exp(-0.5), std::exp(-2.0), std::exp(-4.5)};
    ASSERT_EQ(w.size(), want.size());
    for (std::size_t i = 0; i < w.size(); ++i) EXPECT_DOUBLE_EQ(w[i], want[i]) << i;
    // A zero width keeps each point where it is instead of dividing 0 by 0.
    const std::vector<double> z = gaussian_weights(0.0, 2);
    EXPECT_EQ(z, (std::vector<double>{0, 0, 1, 0, 0}));
}

TEST(FairHelpers, OpenStraightRunIsUnchanged) {
    std::vector<Point> pts;
    // A symmetric average leaves evenly spaced points of a line in place only if the run continues
    // straight past its ends. Reflecting through the end point does this: beside (0, 0), the
    // neighbour (10, 3) gives (−10, −3), and the pair cancels.
    for (int i = 0; i < 12; ++i) pts.push_back({10.0 * i, 3.0 * i});
    // A kernel much wider than the run forces several reflections at each end.
    for (double sigma : {1.0, 2.5, 9.0}) {
        // The radii are 3, 8 and 27. The run has only 11 steps, so the last one reaches past both
        // ends more than once.
        const std::size_t r = static_cast<std::size_t>(std::ceil(3 * sigma));
        const std::vector<double> w = gaussian_weights(sigma, r);
        const std::vector<Point> out = convolve_run(pts, false, w, sum(w), r);
        ASSERT_EQ(out.size(), pts.size());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            EXPECT_NEAR(out[i].x, pts[i].x, 1e-9) << "sigma " << sigma << " point " << i;
            EXPECT_NEAR(out[i].y, pts[i].y, 1e-9) << "sigma " << sigma << " point " << i;
        }
    }
}

TEST(FairHelpers, OpenRunKeepsItsEndsAndClosedCircleShrinksEvenly) {
    std::vector<Point> arc;
    for (int i = 0; i < 20; ++i) arc.push_back({std::cos(i * 0.1) * 100, std::sin(i * 0.1) * 100});
    const std::vector<double> w = gaussian_weights(2.0, 6);
    const std::vector<Point> open = convolve_run(arc, false, w, sum(w), 6);
    // Reflected neighbours cancel in pairs around an end point on a curve too, so the ends hold
    // without being treated apart.
    EXPECT_NEAR(open.front().x, arc.front().x, 1e-9);
    EXPECT_NEAR(open.front().y, arc.front().y, 1e-9);
    EXPECT_NEAR(open.back().x, arc.back().x, 1e-9);
    EXPECT_NEAR(open.back().y, arc.back().y, 1e-9);

    std::vector<Point> circle;
    const int n = 36;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        circle.push_back({100 * std::cos(a), 100 * std::sin(a)});
    }
    // Closed, the run wraps round and each point sees the same neighbours, only rotated. Averaging
    // along an arc pulls inwards, here from 100 to about 94, and by the same amount everywhere.
    const std::vector<Point> closed = convolve_run(circle, true, w, sum(w), 6);
    const double r0 = geom::length(closed[0]);
    EXPECT_LT(r0, 100.0);
    for (const Point& p : closed) EXPECT_NEAR(geom::length(p), r0, 1e-9);
}

TEST(FairHelpers, FairedPointsTaperAndBoundTheirMoves) {
    // A zigzag: large residuals everywhere, so the bound and the taper both bite.
    std::vector<Point> pts;
    for (int i = 0; i < 40; ++i) pts.push_back({2.0 * i, (i % 2) ? 30.0 : -30.0});
    const double spacing = 2.0;
    const double amount = 6.0;
    const double sigma = amount / spacing;
    const std::size_t r = static_cast<std::size_t>(std::ceil(3 * sigma));
    const std::vector<double> w = gaussian_weights(sigma, r);
    const std::vector<Point> s1 = convolve_run(pts, false, w, sum(w), r);
    std::vector<Point> resid;
    // The second pass smooths what the first removed, and s1 + s2 is the target of the move. That
    // gives back part of the shape a single smoothing flattens.
    for (std::size_t i = 0; i < pts.size(); ++i) resid.push_back(pts[i] - s1[i]);
    const std::vector<Point> s2 = convolve_run(resid, false, w, sum(w), r);
    // The same smoothed lists, made for an open run, serve both rounds, as only the final step is
    // under test. The limit on each move is 0.75 · 6 = 4.5 units.
    for (bool closed : {false, true}) {
        const std::vector<Point> out = faired_points(pts, s1, s2, closed, spacing, amount);
        ASSERT_EQ(out.size(), pts.size());
        for (std::size_t i = 0; i < pts.size(); ++i)
            EXPECT_LE(geom::distance(out[i], pts[i]), 0.75 * amount + 1e-9) << i;
        if (!closed) {
            // Compared exactly, with no tolerance: the ends must be the very input points.
            EXPECT_EQ(out.front(), pts.front());
            EXPECT_EQ(out.back(), pts.back());
            // One sample in: g = 1/3, so (3 − 2g)·g² = 7/27 of the full move, then the bound.
            const double full = geom::length(s1[1] + s2[1] - pts[1]);
            EXPECT_NEAR(geom::distance(out[1], pts[1]), std::fmin(7.0 / 27.0 * full, 0.75 * amount), 1e-9);
            // Point 20 lies 38 units or more from either end, well past the taper, so it would
            // make its full move of about 30 units. The bound cuts this to 4.5.
            const double mid = geom::length(s1[20] + s2[20] - pts[20]);
            EXPECT_NEAR(geom::distance(out[20], pts[20]), std::fmin(mid, 0.75 * amount), 1e-9);
        }
    }
}

TEST(FairHelpers, ListBuilders) {
    const std::vector<std::size_t> idx{10, 14, 20};
    EXPECT_EQ(relative_indices(idx, 10, std::nullopt), (std::vector<std::size_t>{0, 4, 10}));
    // The base 10 is taken from the listed indices, but the extra last one is appended as given:
    // 25 stays 25 and does not become 15.
    EXPECT_EQ(relative_indices(idx, 10, 25), (std::vector<std::size_t>{0, 4, 10, 25}));

    const std::vector<Sample> samples{{0, 0, 1.0, {}}, {1, 0, 2.0, {}}, {2, 0, 3.0, 45.0}};
    // There is one more faired point than there are samples, the first being repeated at the end.
    // Index 3 is thus valid here but has to become 3 mod 3 = 0 among the samples.
    const std::vector<Point> faired{{0, 1}, {1, 1}, {2, 1}, {0, 1}};
    const std::vector<std::size_t> ends{2, 3};
    const std::vector<SegmentEnd> got = segment_ends(ends, samples, faired);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].sample, samples[2]);
    EXPECT_EQ(got[0].point, (Point{2, 1}));
    // The closing end index wraps round the records (the repeated first sample).
    EXPECT_EQ(got[1].sample, samples[0]);
    EXPECT_EQ(got[1].point, (Point{0, 1}));
}

}  // namespace
}  // namespace quillery::fair
