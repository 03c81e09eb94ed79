// Two small widgets many panels share: the labelled number row, which shows and drags whole
// numbers, and the coloured diagnostic line, monospaced at 11 points whatever the text
// around it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/theme/theme.h"
#include "app/ui/common/common.h"
#include "inspector_support.h"

namespace quillery {
namespace {

using ui::common::Role;

TEST(RowWidgets, ANumberRowDragsFromAFractionToWholeNumbers) {
    const theme::Palette p = theme::palette(false);
    for (const float dx : {3.f, -3.f}) {
        SCOPED_TRACE(dx);
        test::Frames frames;
        double value = 12.4;
        std::vector<double> seen;
        frames.body = [&] {
            if (ui::common::drag_value_row(p, "Pos", value, 1.f).changed) seen.push_back(value);
        };
        frames.frame();
        // Drawn untouched, the value stays as it is.
        EXPECT_DOUBLE_EQ(value, 12.4);
        frames.drag(Role::TextField, "Pos", 10, dx);
        ASSERT_FALSE(seen.empty());
        for (double v : seen) EXPECT_EQ(v, std::round(v)) << v;
        EXPECT_NE(value, 12.0);
        EXPECT_EQ(value > 12.4, dx > 0);
    }
}

TEST(RowWidgets, ANumberRowHasNoBounds) {
    const theme::Palette p = theme::palette(false);
    test::Frames frames;
    double value = -3.0;
    frames.body = [&] { ui::common::drag_value_row(p, "Pos", value, 50.f); };
    frames.frame();
    frames.drag(Role::TextField, "Pos", 10, -4.f);
    EXPECT_LT(value, -1000.0);
    frames.type(Role::TextField, "Pos", "-99999");
    EXPECT_EQ(value, -99999.0);
    frames.type(Role::TextField, "Pos", "123456");
    EXPECT_EQ(value, 123456.0);
}

TEST(RowWidgets, AColouredLineIsMonospacedAtElevenPoints) {
    const theme::Palette p = theme::palette(false);
    struct Case {
        const char* name;
        float scale;  // the surrounding text's scale
    };
    for (const Case& c : {Case{"plain", 1.f}, Case{"twice as large", 2.f}}) {
        SCOPED_TRACE(c.name);
        test::Frames frames;
        frames.body = [&] {
            ImGui::SetWindowFontScale(c.scale);
            ImGui::TextUnformatted("around");
            ui::common::colored_label(p[theme::Error], "iiiiiiii");
            ui::common::colored_label(p[theme::Error], "MMMMMMMM");
            ImGui::SetWindowFontScale(1.f);
        };
        frames.frame();
        const auto& narrow = frames.element(Role::Label, "iiiiiiii");
        const auto& wide = frames.element(Role::Label, "MMMMMMMM");
        EXPECT_FLOAT_EQ(narrow.max.y - narrow.min.y, 11.f);
        EXPECT_FLOAT_EQ(wide.max.y - wide.min.y, 11.f);
        // Every letter as wide as the others.
        EXPECT_FLOAT_EQ(narrow.max.x - narrow.min.x, wide.max.x - wide.min.x);
        EXPECT_GT(narrow.max.x - narrow.min.x, 8 * 4.f);
    }
}

}  // namespace
}  // namespace quillery
