// The icon painter: the grid's mapping into a rectangle, the sampled arcs, the strokes.
#include <cmath>

#include <gtest/gtest.h>

#include "app/ui/icons/icons.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

using ui::icons::Icon;
using ui::icons::Shape;

void expect_near(ImVec2 a, ImVec2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 0.01) << what;
    EXPECT_NEAR(a.y, b.y, 0.01) << what;
}

TEST(Icons, GridMapsIntoTheLargestCentredSquare) {
    // 40 × 20: scale 1, the square spans x 10..30.
    const auto rect = ui::icons::layout(ImVec2(0, 0), ImVec2(40, 20), Icon::Rectangle);
    ASSERT_EQ(rect.size(), 1u);
    expect_near(rect[0].points[0], ImVec2(14.5f, 5.f), "rectangle corner");

    // 60 × 40 at (100, 100): scale 2, origin (110, 100).
    const auto zoom = ui::icons::layout(ImVec2(100, 100), ImVec2(160, 140), Icon::Zoom);
    ASSERT_EQ(zoom.size(), 2u);
    EXPECT_EQ(zoom[0].kind, Shape::Kind::Circle);
    expect_near(zoom[0].points[0], ImVec2(128.f, 118.f), "lens centre");
    EXPECT_FLOAT_EQ(zoom[0].radius, 10.f);
    expect_near(zoom[1].points[0], ImVec2(136.f, 126.f), "handle start");
    expect_near(zoom[1].points[1], ImVec2(144.f, 134.f), "handle end");
}

TEST(Icons, EveryIconHasShapesOnTheGrid) {
    for (int i = 0; i < ui::icons::icon_count; ++i) {
        const auto shapes = ui::icons::grid_shapes(static_cast<Icon>(i));
        ASSERT_FALSE(shapes.empty()) << "icon " << i;
        for (const Shape& s : shapes) {
            ASSERT_FALSE(s.points.empty()) << "icon " << i;
            if (s.kind != Shape::Kind::Circle) {
                EXPECT_GE(s.points.size(), 2u) << "icon " << i;
            }
            for (ImVec2 p : s.points) {
                EXPECT_TRUE(p.x >= 0.f && p.x <= 20.f && p.y >= 0.f && p.y <= 20.f) << "icon " << i;
            }
        }
    }
}

TEST(Icons, SampledArcsAndTheEye) {
    const auto rotate = ui::icons::grid_shapes(Icon::Rotate);
    const auto& arc_a = rotate[0].points;
    ASSERT_EQ(arc_a.size(), 15u);
    EXPECT_NEAR(arc_a.front().x, 12.72, 0.01);
    EXPECT_NEAR(arc_a.front().y, 5.15, 0.01);
    expect_near(arc_a[7], ImVec2(10.f, 16.5f), "arc A bottom");
    EXPECT_NEAR(arc_a.back().x, 7.28, 0.01);

    const auto ghost = ui::icons::grid_shapes(Icon::Ghost);
    const auto& arc_b = ghost[1].points;
    ASSERT_EQ(arc_b.size(), 15u);
    expect_near(arc_b.front(), ImVec2(4.f, 8.f), "arc B start");
    expect_near(arc_b[7], ImVec2(10.f, 2.f), "arc B top");
    expect_near(arc_b.back(), ImVec2(16.f, 8.f), "arc B end");

    const auto eye_shapes = ui::icons::grid_shapes(Icon::Eye);
    const auto& eye = eye_shapes[0].points;
    ASSERT_EQ(eye.size(), 26u);
    expect_near(eye[6], ImVec2(10.f, 5.f), "eye top");
    expect_near(eye[12], ImVec2(18.f, 10.f), "eye corner");
    expect_near(eye[13], ImVec2(18.f, 10.f), "eye corner again");
    expect_near(eye[19], ImVec2(10.f, 15.f), "eye bottom");
    expect_near(eye.back(), eye.front(), "eye closes");
}

bool same_shapes(const std::vector<Shape>& a, const std::vector<Shape>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].radius != b[i].radius || a[i].points.size() != b[i].points.size()) return false;
        for (std::size_t j = 0; j < a[i].points.size(); ++j) {
            if (a[i].points[j].x != b[i].points[j].x || a[i].points[j].y != b[i].points[j].y) return false;
        }
    }
    return true;
}

TEST(Icons, PairsDifferOnlyWhereTheyShould) {
    auto hidden = ui::icons::grid_shapes(Icon::EyeHidden);
    hidden.pop_back();  // the slash
    EXPECT_TRUE(same_shapes(hidden, ui::icons::grid_shapes(Icon::Eye)));

    auto rotate = ui::icons::grid_shapes(Icon::Rotate);
    auto mirrored = ui::icons::grid_shapes(Icon::RotateMirrored);
    EXPECT_FALSE(same_shapes(rotate, mirrored));
    rotate.erase(rotate.begin() + 1);  // the arrowheads
    mirrored.erase(mirrored.begin() + 1);
    EXPECT_TRUE(same_shapes(rotate, mirrored));
}

TEST(Icons, StrokeWidthDoesNotScaleAndTransparentDrawsNothing) {
    test::HeadlessUi ui;
    std::size_t transparent_vertices = 1;
    float half_height = 0.f;
    ui.frame([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const int before = dl->VtxBuffer.Size;
        ui::icons::paint_icon(dl, ImVec2(100, 100), ImVec2(200, 200), Icon::Hand, 0);
        transparent_vertices = static_cast<std::size_t>(dl->VtxBuffer.Size - before);
        // The minus sign at scale 5: one horizontal stroke at y = 150.
        const int start = dl->VtxBuffer.Size;
        ui::icons::paint_icon(dl, ImVec2(100, 100), ImVec2(200, 200), Icon::Minus, IM_COL32(255, 255, 255, 255));
        for (int i = start; i < dl->VtxBuffer.Size; ++i) {
            half_height = std::max(half_height, std::fabs(dl->VtxBuffer[i].pos.y - 150.f));
        }
    });
    EXPECT_EQ(transparent_vertices, 0u);
    EXPECT_GT(half_height, 0.5f);
    // Half the 1.2 width plus the anti-aliasing fringe; a scaled width would reach 3.
    EXPECT_LT(half_height, 1.8f);
}

}  // namespace
}  // namespace quillery
