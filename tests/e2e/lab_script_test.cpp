// The Lab's module mode in the real window, on the demonstration font: the H's cells lit by "lab" lines, its style set,
// its module outline applied and saved, equal to the outline built without the interface; the
// screenshots of the module editor in English and French.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/modules/modules.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

const std::string module_lines =
    "action view lab\nwait 3\nlab grid 5 8 2\nlab glyph H\nlab cells #.#|###|#.#\nlab shape 1 12\n"
    "lab dir vertical\nwait 3\nlab apply\nwait 5\n";

void lab_script_keep_shot(const test::TempDir& dir, const char* name) {
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        std::filesystem::copy_file(dir / "screenshot.png", std::filesystem::path(keep) / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

TEST(LabScript, ModuleCellsAreAppliedAsTheHeadlessBuildWritesThem) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const std::string file = (dir / "lab.quillery").string();
    const test::GuiRun run =
        test::run_interface_script(dir, module_lines + "action savefont " + file + "\nwait 3\n", {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    lab_script_keep_shot(dir, "lab-modules-en.png");
    EXPECT_TRUE(run.has_widget("canvas \"Module grid\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("button \"Apply to glyph\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("button \"Square\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("tab \"Result\"")) << run.widgets;

    const auto font = project::load(file);
    ASSERT_TRUE(font) << font.error();
    ASSERT_TRUE(font->modules);
    EXPECT_EQ(font->modules->cols, 5u);
    EXPECT_EQ(font->modules->rows, 8u);
    EXPECT_EQ(font->modules->below, 2u);
    EXPECT_EQ(font->modules->style.shape, (std::array<double, 4>{1, 1, 12, 12}));
    const model::Glyph* a = font->glyph("H");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->modules, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{
                              {0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {2, 2}}));
    const std::string master = font->masters.front().id;
    ASSERT_FALSE(a->layers.at(master).contours.empty());
    // The outline the window wrote is the one the headless build writes from the saved grid.
    model::Font again = *font;
    ASSERT_TRUE(modules::apply(again, *again.glyph_index("H"), master));
    EXPECT_EQ(again.glyph("H")->layers.at(master), a->layers.at(master));
    // Only the current master was written: the Bold keeps the demo's drawing.
    EXPECT_NE(a->layers.at(font->masters.back().id), again.glyph("H")->layers.at(master));
}

// A stroke dragged across an empty row of the grid lights cells on every frame it crosses one,
// and is one undo step: a single undo leaves the cells as the lines made them.
TEST(LabScript, APaintedStrokeIsOneStep) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const std::string painted = (dir / "painted.quillery").string();
    const std::string undone = (dir / "undone.quillery").string();
    const test::GuiRun run = test::run_interface_script(
        dir,
        "action view lab\nwait 3\nlab grid 5 8 2\nlab glyph H\nlab cells #.#|###|#.#\nwait 3\n"
        "glide \"Module grid\" @-110,5 10\ndown\nglide \"Module grid\" @110,5 20\nup\nwait 3\n"
        "action savefont " + painted + "\nwait 3\nkey Z cmd\nwait 3\naction savefont " + undone + "\nwait 3\n",
        {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const auto after = project::load(painted);
    const auto back = project::load(undone);
    ASSERT_TRUE(after && back);
    const auto& lines = std::vector<std::pair<std::uint8_t, std::uint8_t>>{
        {0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {2, 2}};
    std::size_t row_five = 0;
    for (const auto& c : after->glyph("H")->modules) row_five += c.second == 5 ? 1 : 0;
    EXPECT_GE(row_five, 3u) << "the stroke crossed at least three cells of row 5";
    EXPECT_EQ(back->glyph("H")->modules, lines);
}

TEST(LabScript, FrenchModuleEditor) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const test::GuiRun run =
        test::run_interface_script(dir, module_lines + "action dock 1\nwait 5\n", {"--demo"}, {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    lab_script_keep_shot(dir, "lab-modules-fr.png");
    EXPECT_TRUE(run.has_widget("canvas \"Grille des modules\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("button \"Appliquer au glyphe\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("button \"Carré\"")) << run.widgets;
}

TEST(LabScript, GenerativeModeKeepsItsSwitch) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(dir, "action view lab\nwait 3\nlab mode gen\nwait 5\n", {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    lab_script_keep_shot(dir, "lab-generative-en.png");
    EXPECT_TRUE(run.has_widget("chip \"Generative\"")) << run.widgets;
    EXPECT_FALSE(run.has_widget("canvas \"Module grid\"")) << run.widgets;
}

}  // namespace
}  // namespace quillery
