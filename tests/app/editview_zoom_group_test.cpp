// The glyph editor's zoom group: the range, the fixed canvas centre and the per cent text.
#include <gtest/gtest.h>

#include "app/ui/editview/zoom.h"

namespace quillery {
namespace {

namespace ue = ui::editview;

TEST(EditZoomGroup, StepsStayInRange) {
    struct Case {
        float from, factor, want;
    };
    const Case cases[] = {
        {1.f, 1.25f, 1.25f}, {1.f, 0.8f, 0.8f},
        {35.f, 1.25f, 40.f},     // not 43.75
        {40.f, 1.25f, 40.f},
        {0.021f, 0.8f, 0.02f},  // not 0.0168
        {0.02f, 0.8f, 0.02f},
    };
    for (const Case& c : cases) {
        ue::EditView view;
        view.zoom = c.from;
        ue::zoom_about_centre(view, c.factor);
        EXPECT_FLOAT_EQ(view.zoom, c.want) << c.from << " × " << c.factor;
    }
}

TEST(EditZoomGroup, TheCanvasCentreStaysPut) {
    ue::EditView view;
    view.half_size = ImVec2(400.f, 300.f);
    view.zoom = 1.f;
    view.pan = ImVec2(100.f, 500.f);
    // The font point under the centre: (centre − pan) / zoom.
    const auto under_centre = [&] {
        return ImVec2((view.half_size.x - view.pan.x) / view.zoom, (view.half_size.y - view.pan.y) / view.zoom);
    };
    const ImVec2 before = under_centre();
    for (const float factor : {1.25f, 1.25f, 0.8f, 0.8f, 0.8f}) {
        ue::zoom_about_centre(view, factor);
        const ImVec2 now = under_centre();
        EXPECT_NEAR(now.x, before.x, 1e-3);
        EXPECT_NEAR(now.y, before.y, 1e-3);
    }
    // At the upper bound the offset does not move either.
    view.zoom = 40.f;
    const ImVec2 pan = view.pan;
    ue::zoom_about_centre(view, 1.25f);
    EXPECT_FLOAT_EQ(view.pan.x, pan.x);
    EXPECT_FLOAT_EQ(view.pan.y, pan.y);
}

TEST(EditZoomGroup, PerCentHasNoDecimals) {
    EXPECT_EQ(ue::zoom_percent_text(true, 1.234f), "123%");
    EXPECT_EQ(ue::zoom_percent_text(false, 1.234f), "123\u00a0%");
    EXPECT_EQ(ue::zoom_percent_text(true, 1.25f), "125%");
    EXPECT_EQ(ue::zoom_percent_text(true, 0.02f), "2%");
}

}  // namespace
}  // namespace quillery
