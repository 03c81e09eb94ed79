// The font-info window in the real window on Mulish, opened by --info: a script goes through
// the tabs, types a family name, edits an axis mapping, adds instances, adds the pair @O V and
// cleans up; the saved project and the last frame's widgets show the result. Screenshots are
// copied to QUILLERY_KEEP_SHOTS when it names a folder.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

TEST(InfoWindowScript, EditsOnMulish) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path mulish = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!fs::exists(mulish)) GTEST_SKIP() << "corpus missing";
    test::TempDir dir;
    const fs::path saved = dir / "out.quillery";
    const std::string script = "waitfor \"FONT\"\n"
                               "click \"Family\"\nkey A cmd\ntype Mulish Test\nkey Enter\nwait 3\n"
                               "click \"MASTERS & AXES\"\nwait 3\n"
                               "click \"mapping 1\"\nkey A cmd\ntype 200:0 1000:1000\nkey Enter\nwait 3\n"
                               "click \"INSTANCES\"\nwait 3\n"
                               "click \"Add an instance\"\nwait 2\nclick \"One instance per master\"\nwait 2\n"
                               "click \"FEATURES\"\nwait 3\n"
                               "click \"KERNING\"\nwait 3\n"
                               "click \"first\"\ntype @O\nclick \"second\"\ntype V\nclick \"Add pair\"\nwait 2\n"
                               "click \"Clean up kerning\"\nwait 3\n"
                               "click \"filter\"\ntype KERN1.O\nwait 3\n"
                               "action savefont " + saved.string() + "\nwait 2\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {mulish.string(), "--info"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    if (const char* folder = std::getenv("QUILLERY_KEEP_SHOTS"); folder && *folder) {
        std::error_code ec;
        fs::copy_file(dir / "screenshot.png", fs::path(folder) / "info-kerning.png", fs::copy_options::overwrite_existing, ec);
    }
    EXPECT_NE(run.run.err.find("savefont " + saved.string() + " : ok"), std::string::npos) << run.run.err;
    EXPECT_TRUE(run.widget_line("chip \"KERNING\"").ends_with(" selected")) << run.widgets;
    // The filter finds the new pair among Mulish's, whatever its place in the list.
    EXPECT_TRUE(run.has_widget("text-field \"Kerning @O V\"")) << run.widgets;

    auto font = project::load(saved);
    ASSERT_TRUE(font) << font.error();
    EXPECT_EQ(font->info.family, "Mulish Test");
    ASSERT_FALSE(font->axes.empty());
    EXPECT_EQ(font->axes[0].map, (std::vector<std::pair<double, double>>{{200, 0}, {1000, 1000}}));
    // Mulish has 9 instances, three named after its masters: "One instance per master" adds none.
    // The added one takes a name of its own, Regular being taken.
    ASSERT_EQ(font->instances.size(), 10u);
    EXPECT_EQ(font->instances.back().name, "Regular 2");
    const model::Master& first = font->masters.front();
    ASSERT_TRUE(first.kerning.contains("public.kern1.O"));
    EXPECT_EQ(first.kerning.at("public.kern1.O").at("V"), -20);
    std::size_t zeros = 0;
    for (const auto& [a, row] : first.kerning)
        for (const auto& [b, v] : row) zeros += v == 0 ? 1 : 0;
    EXPECT_EQ(zeros, 0u) << "the clean-up removes the zero pairs";
    EXPECT_GT(font->masters[1].kerning.size(), 0u);
}

}  // namespace
}  // namespace quillery
