// The Lab's generative mode in the real window: the previews of the demo font in a style,
// Apply to all by a script line and by the options bar, the status it leaves and the saved
// font restyled; the screenshots in English and French.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/demo/demo.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

void lab_gen_script_keep_shot(const std::filesystem::path& dir, const char* name) {
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        std::filesystem::copy_file(dir / "screenshot.png", std::filesystem::path(keep) / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

TEST(LabGenScript, StripesAppliedToEveryDrawnGlyphAndSaved) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const std::string file = (dir / "lab.quillery").string();
    const test::GuiRun run = test::run_interface_script(
        dir,
        "action view lab\nwait 3\nlab mode gen\nwait 3\nlab gen model stripes\nwait 60\n"
        "lab gen apply-all\nwaitfor \"*glyph(s) in Stripes*\"\nwait 3\naction savefont " +
            file + "\nwait 90\n",
        {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    lab_gen_script_keep_shot(dir.path(), "lab-gen-en.png");
    EXPECT_TRUE(run.has_widget("chip \"Stripes\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("chip \"Halftone\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("list-row \"O\"")) << run.widgets;

    const auto font = project::load(file);
    ASSERT_TRUE(font) << font.error();
    std::size_t restyled = 0;
    for (const model::Glyph& g : font->glyphs) {
        const auto it = g.layers.find(font->masters.front().id);
        if (it == g.layers.end() || it->second.background.empty()) continue;
        EXPECT_NE(it->second.contours, it->second.background) << g.name;
        ++restyled;
    }
    // Every glyph the demo draws in its first master, each with its original in the background.
    const model::Font demo = demo::font();
    std::size_t drawn = 0;
    for (const model::Glyph& g : demo.glyphs) {
        const auto it = g.layers.find(demo.masters.front().id);
        if (it != g.layers.end() && (!it->second.contours.empty() || !it->second.components.empty())) ++drawn;
    }
    EXPECT_GT(drawn, 3u);
    EXPECT_EQ(restyled, drawn);
}

TEST(LabGenScript, FrenchPreviews) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(
        dir, "action view lab\nwait 3\nlab mode gen\nwait 3\nlab gen model halftone\nwait 90\n", {"--demo"},
        {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    lab_gen_script_keep_shot(dir.path(), "lab-gen-fr.png");
    EXPECT_TRUE(run.has_widget("list-row \"O\"")) << run.widgets;
    EXPECT_NE(run.widgets.find("Repartir du dessin d'origine (arrière-plan)"), std::string::npos) << run.widgets;
}

// Glyphs of the demo's first master with a drawing or a background: what "Apply to all" counts.
std::size_t demo_drawn() {
    const model::Font demo = demo::font();
    std::size_t drawn = 0;
    for (const model::Glyph& g : demo.glyphs) {
        const auto it = g.layers.find(demo.masters.front().id);
        if (it != g.layers.end() &&
            (!it->second.contours.empty() || !it->second.components.empty() || !it->second.background.empty()))
            ++drawn;
    }
    return drawn;
}

// The options bar's button, clicked as soon as the Lab shows it: at once or once the previews
// are computed, every drawn glyph is restyled in the saved font.
TEST(LabGenScript, TheOptionsBarAppliesToEveryDrawnGlyph) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const std::string file = (dir / "bar.quillery").string();
    const std::string apply_all = "Apply to all " + std::to_string(demo_drawn()) + " drawn";
    const test::GuiRun run = test::run_interface_script(
        dir,
        "action view lab\nwait 3\nlab mode gen\nwaitfor \"" + apply_all + "\"\nclick \"Shuffle\"\nclick \"" +
            apply_all + "\"\nwaitfor \"*glyph(s) in Stripes*\"\nwait 3\naction savefont " + file + "\nwait 30\n",
        {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    lab_gen_script_keep_shot(dir.path(), "lab-gen-bar-en.png");
    EXPECT_TRUE(run.has_widget("button \"Shuffle\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("text-field \"Seed\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("toggle \"All masters\"")) << run.widgets;

    const auto font = project::load(file);
    ASSERT_TRUE(font) << font.error();
    std::size_t restyled = 0;
    for (const model::Glyph& g : font->glyphs) {
        const auto it = g.layers.find(font->masters.front().id);
        if (it != g.layers.end() && !it->second.background.empty()) ++restyled;
    }
    EXPECT_EQ(restyled, demo_drawn());
}

// The bar in French while a heavier style computes: "Annuler l'application" and the progress
// once Apply to all waits (for the picture; how long it waits depends on the machine).
TEST(LabGenScript, FrenchOptionsBarWhileComputing) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const std::string apply_all = "Appliquer aux " + std::to_string(demo_drawn()) + " dessinés";
    const test::GuiRun run = test::run_interface_script(
        dir,
        "action view lab\nwait 3\nlab mode gen\nlab gen model voronoi\nwaitfor \"" + apply_all +
            "\"\nclick \"Au hasard\"\nclick \"" + apply_all + "\"\nwait 1\n",
        {"--demo"}, {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    lab_gen_script_keep_shot(dir.path(), "lab-gen-bar-fr.png");
    EXPECT_TRUE(run.has_widget("button \"Au hasard\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("toggle \"Tous les masters\"")) << run.widgets;
}

}  // namespace
}  // namespace quillery
