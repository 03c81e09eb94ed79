// The wordmark: eight filled letters in logo units, the second in the accent, spanning the
// width the top bar places them in; data that does not read gives an empty letter. The
// application fills them once and hands them to the top bar and the welcome screen.
#include <gtest/gtest.h>

#include "app/app/frame_parts.h"
#include "app/ui/draw/logo.h"
#include "app/ui/topbar/topbar.h"
#include "app/ui/welcome/welcome.h"
#include "app_test_util.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

namespace draw = ui::draw;

TEST(Wordmark, EightFilledLettersLeftToRightTheSecondInTheAccent) {
    test::HeadlessEnv env;
    auto made = env.make();
    const std::vector<draw::LogoLetter>& letters = made.app->logo;
    ASSERT_EQ(letters.size(), 8u);
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    float previous_left = -1e9f;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(letters[i].role, i == 1 ? 1 : 0);
        const auto box = draw::mesh_bounds(letters[i].mesh);
        ASSERT_TRUE(box);
        EXPECT_GT(box->x0, previous_left);
        previous_left = box->x0;
        left = std::min(left, box->x0);
        right = std::max(right, box->x1);
        bottom = std::min(bottom, box->y0);
        top = std::max(top, box->y1);
        // Every letter stands on the baseline and reaches the capital height.
        EXPECT_NEAR(box->y1, 131.f, 2.f);
    }
    // At the top bar's 0.11645962 points per unit the word is 100 points wide from its left edge.
    EXPECT_NEAR(left, 10.1f, 0.05f);
    EXPECT_NEAR(right, 869.f, 0.05f);
    EXPECT_NEAR((right - left) * 0.11645962f, 100.f, 0.1f);
    EXPECT_NEAR(top, 132.5f, 0.05f);
    EXPECT_LT(bottom, 0.f);  // the tail of the Q
}

// The vertices the last rendered frame holds.
std::size_t drawn_vertices() {
    std::size_t n = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int i = 0; i < data->CmdListsCount; ++i) n += static_cast<std::size_t>(data->CmdLists[i]->VtxBuffer.Size);
    return n;
}

TEST(Wordmark, TheTopBarAndTheWelcomeScreenDrawTheLettersTheyAreHanded) {
    const std::vector<draw::LogoLetter> letters = app::logo_meshes();
    std::size_t letter_vertices = 0;
    for (const draw::LogoLetter& letter : letters) letter_vertices += letter.mesh.vertex_count();
    ASSERT_GT(letter_vertices, 0u);
    test::HeadlessUi ui;
    const theme::Palette p = theme::palette(false);
    const settings::Settings settings;
    const std::vector<std::string> recent;
    const auto top_bar = [&](const std::vector<draw::LogoLetter>* wordmark) {
        ui::topbar::Context cx{.palette = &p,
                               .english = true,
                               .wordmark = wordmark,
                               .settings = &settings,
                               .menu_bar = [] {},
                               .menu_titles = [] { return std::vector<std::string>{}; },
                               .tabs = [] { return ui::topbar::Tabs{}; }};
        ui.frame([&] { ui::topbar::draw(cx); });
        return drawn_vertices();
    };
    const auto welcome = [&](const std::vector<draw::LogoLetter>* wordmark) {
        ui.frame([&] { ui::welcome::show({.palette = &p, .english = true, .wordmark = wordmark, .recent = &recent}); });
        return drawn_vertices();
    };
    EXPECT_GE(top_bar(&letters), top_bar(nullptr) + letter_vertices);
    EXPECT_GE(welcome(&letters), welcome(nullptr) + letter_vertices);
}

TEST(Wordmark, DataThatDoesNotReadGivesAnEmptyLetter) {
    const std::string_view data[] = {"M0 0L100 0L100 100Z", "M0 0 L oops", "", "M0 0Q50 100 100 0Z"};
    const std::vector<draw::LogoLetter> letters = draw::logo_meshes(data);
    ASSERT_EQ(letters.size(), 4u);
    EXPECT_FALSE(letters[0].mesh.empty());
    EXPECT_TRUE(letters[1].mesh.empty());
    EXPECT_EQ(letters[1].role, 1);
    EXPECT_TRUE(letters[2].mesh.empty());
    ASSERT_FALSE(letters[3].mesh.empty());
    // The quadratic is flattened within 0.3 units: its top lies near y = 50.
    EXPECT_NEAR(draw::mesh_bounds(letters[3].mesh)->y1, 50.f, 0.3f);
}

}  // namespace
}  // namespace quillery
