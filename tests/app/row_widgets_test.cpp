// Two small widgets many panels share: the labelled number row, which shows and drags whole
// numbers, and the coloured diagnostic line, monospaced at 11 points whatever the text
// around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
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
            if (ui::common::drag_value_row(p, "Pos", value, 1.f).field.changed) seen.push_back(value);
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

// A number row is an area of its own: the whole width left on the line and one control high,
// wherever the line starts, with the label and the field centred on it; the next item starts
// under it. The row's response comes beside the field's: the row is hovered over its label,
// where the field is not, and only the field says that the value changed.
TEST(RowWidgets, ANumberRowIsAnAreaOfItsOwn) {
    const theme::Palette p = theme::palette(false);
    struct Case {
        const char* name;
        float indent;
    };
    for (const Case& c : {Case{"flush", 0.f}, Case{"indented", 30.f}}) {
        SCOPED_TRACE(c.name);
        test::Frames frames;
        double value = 7.0;
        ImVec2 start, next;
        float available = 0.f;
        ui::common::ValueRow row;
        std::vector<std::pair<bool, bool>> changes;  // (row, field) of every frame
        frames.body = [&] {
            if (c.indent > 0.f) ImGui::Indent(c.indent);
            start = ImGui::GetCursorScreenPos();
            available = ImGui::GetContentRegionAvail().x;
            row = ui::common::drag_value_row(p, "Pos", value, 1.f);
            changes.emplace_back(row.row.changed, row.field.changed);
            next = ImGui::GetCursorScreenPos();
            ui::common::drag_value_row(p, "Size", value, 1.f);
            if (c.indent > 0.f) ImGui::Unindent(c.indent);
        };
        frames.frame();
        EXPECT_FLOAT_EQ(row.row.min.x, start.x);
        EXPECT_FLOAT_EQ(row.row.min.y, start.y);
        EXPECT_FLOAT_EQ(row.row.max.x - row.row.min.x, available);
        EXPECT_FLOAT_EQ(row.row.max.y - row.row.min.y, theme::interact_height);
        EXPECT_FLOAT_EQ(next.y, row.row.max.y + theme::item_spacing.y);
        const auto& label = frames.element(Role::Label, "Pos");
        EXPECT_FLOAT_EQ(label.min.x, start.x);
        EXPECT_FLOAT_EQ(label.max.x - label.min.x, 56.f);
        const float middle = (row.row.min.y + row.row.max.y) / 2.f;
        EXPECT_FLOAT_EQ((label.min.y + label.max.y) / 2.f, middle);
        EXPECT_FLOAT_EQ((row.field.min.y + row.field.max.y) / 2.f, middle);
        EXPECT_FLOAT_EQ(row.field.min.x, label.max.x + theme::item_spacing.x);
        EXPECT_FLOAT_EQ(row.field.max.x, row.row.max.x);
        // The field is the one of the registry, named by the label.
        const auto& field = frames.element(Role::TextField, "Pos");
        EXPECT_EQ(field.id, row.field.id);

        ImGui::GetIO().MousePos = test::HeadlessUi::centre(label);
        frames.idle(2);
        EXPECT_TRUE(row.row.hovered);
        EXPECT_FALSE(row.field.hovered);
        ImGui::GetIO().MousePos = test::HeadlessUi::centre(field);
        frames.idle(2);
        EXPECT_TRUE(row.row.hovered);
        EXPECT_TRUE(row.field.hovered);
        ImGui::GetIO().MousePos = ImVec2(row.row.max.x + 40.f, row.row.max.y + 200.f);
        frames.idle(2);
        EXPECT_FALSE(row.row.hovered);

        changes.clear();
        frames.drag(Role::TextField, "Pos", 10, 3.f);
        EXPECT_GT(value, 7.0);
        EXPECT_NE(std::ranges::find(changes, std::pair{false, true}), changes.end());
        EXPECT_EQ(std::ranges::find_if(changes, [](const auto& c) { return c.first; }), changes.end());
    }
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
