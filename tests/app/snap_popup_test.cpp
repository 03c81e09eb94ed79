// The snapping popup of the tool options: each switch reports one change (so the options bar
// saves the settings once), a frame without a change reports none, and the grid step stays
// within 1 to 500 units.
#include <gtest/gtest.h>

#include "app/settings/settings.h"
#include "app/ui/editview/editview.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

TEST(SnapPopup, EachSwitchChangesOnceAndIdleFramesNothing) {
    test::HeadlessUi ui;
    settings::Settings s;
    s.grid_step = 10.0;
    bool changed = false;
    const auto frame = [&] {
        changed = false;
        ui.frame([&] { ui::editview::snap_popup(true, changed, s); });
    };
    frame();
    EXPECT_FALSE(changed) << "opening changes nothing";
    struct Switch {
        const char* label;
        bool settings::Settings::*field;
    };
    const Switch switches[] = {
        {"Metrics (heights, sidebearings, width)", &settings::Settings::snap_metrics},
        {"Guides", &settings::Settings::snap_guides},
        {"Nodes and handles (x, y alignments)", &settings::Settings::snap_nodes},
        {"Follow the italic angle", &settings::Settings::snap_italic},
        {"Grid, step", &settings::Settings::snap_grid},
        {"Draw the grid", &settings::Settings::show_grid},
        {"Whole-unit coordinates", &settings::Settings::int_coords},
    };
    for (const Switch& sw : switches) {
        const ui::common::Element* e = ui.element(ui::common::Role::Toggle, sw.label);
        ASSERT_TRUE(e) << sw.label << "\n" << ui::common::dump(ui::common::registry().last_frame());
        const bool before = s.*sw.field;
        const ImVec2 at(e->min.x + 8.f, (e->min.y + e->max.y) / 2.f);
        int changes = 0;
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frame();
        changes += changed;
        io.MouseDown[0] = true;
        frame();
        changes += changed;
        io.MouseDown[0] = false;
        frame();
        changes += changed;
        frame();
        changes += changed;
        EXPECT_EQ(changes, 1) << sw.label;
        EXPECT_NE(s.*sw.field, before) << sw.label;
    }
    ui.frame([&] { ui::editview::snap_popup(true, changed, s); });
    std::string range;
    for (const auto& e : ui::common::registry().last_frame())
        if (e.label.starts_with("Range:")) range = e.label;
    EXPECT_TRUE(range.starts_with("Range: 6 screen px · hold ")) << range;
    EXPECT_EQ(range.find('{'), std::string::npos) << "the key names are written out: " << range;
}

TEST(SnapPopup, GridStepIsBroughtIntoRange) {
    test::HeadlessUi ui;
    struct Case {
        double stored, kept;
        bool changed;
    };
    for (const Case& c : {Case{10, 10, false}, Case{0, 1, true}, Case{1000, 500, true}, Case{500, 500, false}}) {
        bool changed = false, grid = false;
        double step = c.stored;
        ui.frame([&] { ui::editview::grid_step_row(true, changed, grid, step); });
        EXPECT_EQ(step, c.kept) << c.stored;
        EXPECT_EQ(changed, c.changed) << c.stored;
    }
}

}  // namespace
}  // namespace quillery
