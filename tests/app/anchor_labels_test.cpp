// Anchor names on the canvas: close anchors (bottom and ogonek under a letter) get their
// labels stacked, never drawn over each other.
#include <gtest/gtest.h>

#include <imgui.h>

#include "app/ui/editview/editview.h"

namespace quillery {
namespace {

bool overlap(ImVec2 a, ImVec2 as, ImVec2 b, ImVec2 bs) {
    return a.x < b.x + bs.x && b.x < a.x + as.x && a.y < b.y + bs.y && b.y < a.y + as.y;
}

TEST(AnchorLabels, CloseLabelsAreStackedApartLabelsStay) {
    struct Case {
        const char* what;
        std::vector<ImVec2> wanted;
        std::vector<ImVec2> sizes;
    };
    const Case cases[] = {
        {"bottom and ogonek 4 px apart", {{100, 200}, {104, 201}}, {{40, 12}, {40, 12}}},
        {"five on one spot", {{50, 50}, {50, 50}, {50, 50}, {50, 50}, {50, 50}}, {{30, 12}, {30, 12}, {30, 12}, {30, 12}, {30, 12}}},
        {"far apart", {{0, 0}, {200, 0}, {0, 300}}, {{40, 12}, {40, 12}, {40, 12}}},
    };
    for (const Case& c : cases) {
        const auto placed = ui::editview::stack_labels(c.wanted, c.sizes);
        ASSERT_EQ(placed.size(), c.wanted.size()) << c.what;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_FLOAT_EQ(placed[i].x, c.wanted[i].x) << c.what;  // labels move up only
            EXPECT_LE(placed[i].y, c.wanted[i].y) << c.what;
            for (std::size_t k = 0; k < i; ++k)
                EXPECT_FALSE(overlap(placed[i], c.sizes[i], placed[k], c.sizes[k])) << c.what << " " << i << "/" << k;
        }
    }
    // Labels with room keep their place.
    const auto apart = ui::editview::stack_labels(cases[2].wanted, cases[2].sizes);
    for (std::size_t i = 0; i < apart.size(); ++i) EXPECT_FLOAT_EQ(apart[i].y, cases[2].wanted[i].y);
}

}  // namespace
}  // namespace quillery
