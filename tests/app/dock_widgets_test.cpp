// The dock's drawn pieces in a toolkit context without a window: the history rows and their
// fold, the canvas-layer eyes, the choice list and the labels of recent files.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app/app.h"
#include "app/app/frame_parts.h"
#include "app/ui/common/common.h"
#include "app/ui/side/side.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

using ui::common::Role;
namespace common = ui::common;
namespace side = ui::side;

// The test framework builds a new fixture for each test, so no drawn frame or click state carries
// over from one test to the next.
class DockWidgets : public ::testing::Test {
protected:
    test::HeadlessUi ui;
    theme::Palette p = theme::palette(false);
};

// Makes a history with only undo steps. The "Opened" state adds a row of its own, so rows_of(199)
// gives 200 rows, and the index of the current row equals undo.
std::vector<side::HistoryRow> rows_of(std::size_t undo) {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < undo; ++i) labels.push_back("step " + std::to_string(i + 1));
    return side::history_targets(true, labels, {}, {}, {});
}

std::size_t count(const std::vector<common::Element>& elements, Role role) {
    return static_cast<std::size_t>(
        std::count_if(elements.begin(), elements.end(), [&](const common::Element& e) { return e.role == role; }));
}

TEST_F(DockWidgets, TwoHundredRowsAreShownTheRestFold) {
    // The three cases sit around the limit: 199 steps make 200 rows and nothing folds, 200 make
    // 201 rows and fold one, 201 make 202 rows and fold two, which also takes the plural.
    for (auto [undo, folded] : {std::pair<std::size_t, const char*>{199, nullptr}, {200, "1\u00a0older state"},
                                {201, "2\u00a0older states"}}) {
        const auto rows = rows_of(undo);  // undo + 1 rows with "Opened"
        std::optional<std::size_t> requested;
        ui.frame([&] { side::history_rows(true, rows, undo, p, requested); });
        // Read after the frame call, so that it holds the elements this case has just drawn.
        const auto& drawn = common::registry().last_frame();
        EXPECT_EQ(count(drawn, Role::ListRow), std::min<std::size_t>(rows.size(), 200)) << undo;
        if (folded) {
            EXPECT_NE(ui.element(Role::SectionHeader, folded), nullptr) << undo;
        } else {
            EXPECT_EQ(count(drawn, Role::SectionHeader), 0u);
        }
    }
}

TEST_F(DockWidgets, AClickOnAnotherRowAsksForItsState) {
    // Rows run from oldest to newest: "Opened" is 0, "one" 1, "two" 2 and the redo step "three" 3.
    // Passing 2 below therefore makes "two" the current row.
    const auto rows = side::history_targets(true, {"one", "two"}, {}, {"three"}, {});
    std::optional<std::size_t> requested;
    auto body = [&] { side::history_rows(true, rows, 2, p, requested); };
    ui.frame(body);
    const auto* current = ui.element(Role::ListRow, "two");
    const auto* opened = ui.element(Role::ListRow, "Opened");
    const auto* redo = ui.element(Role::ListRow, "three");
    ASSERT_TRUE(current && opened && redo);
    // Comparing with a filled optional also fails for a row that reports no selected state at all.
    EXPECT_EQ(current->selected, std::optional<bool>(true));
    EXPECT_EQ(redo->selected, std::optional<bool>(false));
    // The centres are taken as values before the first click, because each click is given the body
    // to draw again and the element pointers belong to the earlier frame.
    const ImVec2 on_current = test::HeadlessUi::centre(*current);
    const ImVec2 on_opened = test::HeadlessUi::centre(*opened);
    const ImVec2 on_redo = test::HeadlessUi::centre(*redo);
    // The current row has to be clicked first: requested is never reset, so it can only be seen
    // empty before another row has set it.
    ui.click(on_current, body);
    EXPECT_FALSE(requested.has_value());
    ui.click(on_opened, body);
    EXPECT_EQ(requested, std::optional<std::size_t>(0));
    ui.click(on_redo, body);
    EXPECT_EQ(requested, std::optional<std::size_t>(3));
}

TEST_F(DockWidgets, OnlyTheEyeOfARowWithASwitchFlipsIt) {
    bool fill = true;
    bool ghost = true;
    side::CanvasLayerCounts counts;
    counts.has_glyph = true;
    counts.contours = 1;
    counts.nodes = 4;
    // A null entry means a row without a switch; the list flips the others through their pointers.
    std::vector<bool*> show(10, nullptr);
    show[0] = &fill;
    show[2] = &ghost;
    bool changed = false;
    auto body = [&] {
        // The call stands left of the "or" so that the list is drawn in every frame. With changed
        // first, a true value would skip the drawing, and without it a later frame would erase the
        // reported change.
        changed = side::canvas_layer_list(true, p, side::canvas_layer_rows(true, counts, show)) || changed;
    };
    ui.frame(body);
    EXPECT_NE(ui.element(Role::Label, "Drawing 1\u00a0contour · 4\u00a0nodes"), nullptr);
    // The eye's label names what a click will do, so it reads "Hide" while the layer is shown.
    const auto* eye = ui.element(Role::Toggle, "Hide the layer “Ghost”");
    const auto* label = ui.element(Role::Label, "Ghost empty glyph");
    ASSERT_TRUE(eye && label);
    // The Components row can never be hidden: it has no switch to click.
    EXPECT_EQ(ui.element(Role::Toggle, "Hide the layer “Components”"), nullptr);
    const ImVec2 on_eye = test::HeadlessUi::centre(*eye);
    // A point on the row's text, 80 units in from its left edge and halfway down, to show that the
    // text does not act as the switch.
    const ImVec2 on_label(label->min.x + 80.f, (label->min.y + label->max.y) / 2.f);
    ui.click(on_label, body);
    EXPECT_TRUE(ghost);
    EXPECT_FALSE(changed);
    ui.click(on_eye, body);
    EXPECT_FALSE(ghost);
    EXPECT_TRUE(changed);
    // One more frame draws the list from the flipped value, which turns the label to "Show".
    ui.frame(body);
    EXPECT_NE(ui.element(Role::Toggle, "Show the layer “Ghost”"), nullptr);
    EXPECT_TRUE(fill);

    // French nouns: singular below 2, guillemets with no-break spaces.
    counts.contours = 0;
    counts.nodes = 0;
    ui.frame([&] { side::canvas_layer_list(false, p, side::canvas_layer_rows(false, counts, show)); });
    EXPECT_NE(ui.element(Role::Label, "Dessin 0\u00a0contour · 0\u00a0nœud"), nullptr);
    EXPECT_NE(ui.element(Role::Toggle, "Masquer le calque «\u00a0Dessin\u00a0»"), nullptr);
}

TEST_F(DockWidgets, StringChoiceList) {
    const std::vector<std::pair<std::string, std::string>> pairs = {{"a", "First"}, {"b", "Second"}, {"a", "Again"}};
    // This matches no pair's value, so all three choices start unselected.
    std::string current = "none";
    auto body = [&] { common::string_choice_list(pairs, current); };
    ui.frame(body);
    for (const char* label : {"First", "Second", "Again"})
        EXPECT_EQ(ui.element(Role::Toggle, label)->selected, std::optional<bool>(false)) << label;
    const ImVec2 on_again = test::HeadlessUi::centre(*ui.element(Role::Toggle, "Again"));
    ui.click(on_again, body);
    // The click stores the pair's value, not its label "Again".
    EXPECT_EQ(current, "a");
    ui.frame(body);
    // Two pairs sharing the value are both selected.
    EXPECT_EQ(ui.element(Role::Toggle, "First")->selected, std::optional<bool>(true));
    EXPECT_EQ(ui.element(Role::Toggle, "Again")->selected, std::optional<bool>(true));
    EXPECT_EQ(ui.element(Role::Toggle, "Second")->selected, std::optional<bool>(false));
}

// The last component is the label unless it is empty, "." or "..", where the whole path is kept:
// "/" stays "/" and "fonts/." stays "fonts/.".
TEST(RecentFileLabels, TheLastComponentUnlessItSaysNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/me/fonts/Book.glyphs", "Book.glyphs"},
        {"/home/me/fonts/Family.ufo", "Family.ufo"},
        {"/", "/"},
        {"/home/me/..", "/home/me/.."},
        {"fonts/.", "fonts/."},
    };
    for (const auto& [path, label] : cases) EXPECT_EQ(ui::topbar::recent_label(path), label) << path;
}

}  // namespace
}  // namespace quillery
