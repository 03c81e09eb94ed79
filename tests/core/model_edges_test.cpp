// Edge lists of flattened outlines for scan-line filling.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/model/font.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using model::BezPath;
using model::Edge;
using model::Point;
using E = std::vector<Edge>;

TEST(EdgeLists, EmptyPath) {
    EXPECT_TRUE(model::edge_list({}, 0.1).empty());
    EXPECT_TRUE(model::scaled_edge_list({}, 0.1, 2).empty());
}

TEST(EdgeLists, ClosedSquareContour) {
    const BezPath p = test::square(0, 0, 10).path();
    EXPECT_EQ(model::edge_list(p, 0.1),
              (E{{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 10}}, {{0, 10}, {0, 0}}}));
    EXPECT_EQ(model::scaled_edge_list(p, 0.1, 2), (E{{{0, 0}, {20, 0}},
                                                      {{20, 0}, {20, 20}},
                                                      {{20, 20}, {0, 20}},
                                                      {{0, 20}, {0, 0}},
                                                      {{0, 0}, {0, 0}}}));
}

TEST(EdgeLists, CloseElementMakesTheLastSide) {
    BezPath p;
    p.move_to({0, 0});
    p.line_to({10, 0});
    p.line_to({10, 10});
    p.close_path();
    EXPECT_EQ(model::edge_list(p, 0.1), (E{{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 0}}}));
    EXPECT_EQ(model::scaled_edge_list(p, 0.1, 3), (E{{{0, 0}, {30, 0}}, {{30, 0}, {30, 30}}, {{30, 30}, {0, 0}}}));
}

TEST(EdgeLists, OpenSubpaths) {
    const Point A{0, 0}, B{10, 0}, C{10, 10}, D{20, 20}, F{30, 25};
    BezPath p;
    p.move_to(A);
    p.line_to(B);
    p.line_to(C);
    p.move_to(D);
    p.line_to(F);
    EXPECT_EQ(model::edge_list(p, 0.1), (E{{A, B}, {B, C}, {C, A}, {D, F}, {F, D}}));
    EXPECT_EQ(model::scaled_edge_list(p, 0.1, 1), (E{{A, B}, {B, C}, {D, F}}));
}

TEST(EdgeLists, DegenerateSubpaths) {
    BezPath lone;
    lone.move_to({5, 5});
    EXPECT_TRUE(model::edge_list(lone, 0.1).empty());
    EXPECT_TRUE(model::scaled_edge_list(lone, 0.1, 2).empty());
    BezPath closed_lone = lone;
    closed_lone.close_path();
    EXPECT_TRUE(model::edge_list(closed_lone, 0.1).empty());
    EXPECT_EQ(model::scaled_edge_list(closed_lone, 0.1, 2), (E{{{10, 10}, {10, 10}}}));
    BezPath still;
    still.move_to({1, 1});
    still.line_to({1, 1});
    EXPECT_EQ(model::edge_list(still, 0.1), (E{{{1, 1}, {1, 1}}}));
    EXPECT_EQ(model::scaled_edge_list(still, 0.1, 1), (E{{{1, 1}, {1, 1}}}));
}

TEST(EdgeLists, PathWithoutMoveToStartsAtTheOrigin) {
    BezPath p;
    p.line_to({5, 0});
    p.line_to({5, 5});
    EXPECT_EQ(model::edge_list(p, 0.1), (E{{{0, 0}, {5, 0}}, {{5, 0}, {5, 5}}, {{5, 5}, {0, 0}}}));
}

TEST(EdgeLists, NearlyClosedSubpathGetsATinyClosingEdge) {
    BezPath p;
    p.move_to({0, 0});
    p.line_to({10, 0});
    p.line_to({0, 1e-9});
    const auto e = model::edge_list(p, 0.1);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[2], (Edge{{0, 1e-9}, {0, 0}}));
}

TEST(EdgeLists, CurvesBecomeChainsEndingExactly) {
    BezPath p;
    p.move_to({0, 0});
    p.curve_to({0, 100}, {100, 100}, {100, 0});
    for (double s : {1.0, 0.5}) {
        const auto e = s == 1.0 ? model::edge_list(p, 0.05) : model::scaled_edge_list(p, 0.05, s);
        const std::size_t chain = s == 1.0 ? e.size() - 1 : e.size();  // edge_list closes back to the start
        ASSERT_GT(chain, 4u);
        EXPECT_EQ(e.front().from, (Point{0, 0}));
        for (std::size_t i = 1; i < chain; ++i) EXPECT_EQ(e[i].from, e[i - 1].to);
        EXPECT_EQ(e[chain - 1].to, (Point{100 * s, 0}));
        // Inner points are scaled too: the top of the arch is at 75 before scaling.
        double top = 0;
        for (std::size_t i = 0; i < chain; ++i) top = std::max(top, e[i].to.y);
        EXPECT_NEAR(top, 75 * s, 0.05 * s + 1e-9);
    }
}

}  // namespace
}  // namespace quillery
