// The main window's panel layout and the interface zoom the window allows.
#include <gtest/gtest.h>

#include "app/ui/shell/shell.h"

namespace quillery {
namespace {

namespace shell = ui::shell;

TEST(ShellLayout, PanelsTileTheViewport) {
    struct Case {
        bool welcome;
        bool tool_rail;
        float central_x0, central_y0, central_x1;
    };
    // A 1200 × 800 viewport at (10, 20): the central area starts under the top bar (and the
    // options strip), right of the tool rail, left of the side panel.
    for (const Case& c : {Case{false, false, 10.f, 102.f, 926.f}, {false, true, 48.f, 102.f, 926.f},
                          {true, true, 10.f, 70.f, 1210.f}, {true, false, 10.f, 70.f, 1210.f}}) {
        const shell::Layout l = shell::layout(10.f, 20.f, 1200.f, 800.f, c.welcome, c.tool_rail);
        SCOPED_TRACE(testing::Message() << "welcome " << c.welcome << " rail " << c.tool_rail);
        EXPECT_EQ(l.top_bar.y1, 70.f);
        EXPECT_EQ(l.status_bar.y0, 796.f);
        EXPECT_EQ(l.status_bar.y1, 820.f);
        EXPECT_EQ(l.options_strip.shown, !c.welcome);
        EXPECT_EQ(l.side_panel.shown, !c.welcome);
        EXPECT_EQ(l.tool_rail.shown, !c.welcome && c.tool_rail);
        EXPECT_EQ(l.central.x0, c.central_x0);
        EXPECT_EQ(l.central.y0, c.central_y0);
        EXPECT_EQ(l.central.x1, c.central_x1);
        EXPECT_EQ(l.central.y1, l.status_bar.y0);
        if (l.side_panel.shown) {
            EXPECT_EQ(l.side_panel.x0, l.central.x1);
        }
        if (l.tool_rail.shown) {
            EXPECT_EQ(l.tool_rail.x1, l.central.x0);
        }
    }
}

TEST(ShellLayout, ZoomKeepsTheSmallestLayoutInTheWindow) {
    struct Case {
        float zoom;
        int w, h;
        float expected;
    };
    for (const Case& c : {
             Case{1.f, 1100, 680, 1.f},
             {2.f, 2200, 1360, 2.f},    // fits exactly
             {2.f, 2200, 1000, 1000.f / 680.f},  // the height limits
             {2.f, 1500, 1360, 1500.f / 1100.f}, // the width limits
             {1.5f, 800, 600, 1.f},     // a small window still allows 1
             {0.8f, 800, 600, 0.8f},    // a zoom below the cap stays
             {0.3f, 1100, 680, 0.5f},   // never below 0.5
             {3.f, 0, 0, 3.f},          // no window size known: only the floor
         }) {
        EXPECT_FLOAT_EQ(shell::fitted_zoom(c.zoom, c.w, c.h), c.expected) << c.zoom << " " << c.w << "×" << c.h;
    }
}

}  // namespace
}  // namespace quillery
