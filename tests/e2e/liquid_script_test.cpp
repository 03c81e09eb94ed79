// The Liquid view in the real window: a stroke drawn on the canvas, written into the master
// by Apply, saved; the ghost behind an empty glyph; the screenshots in English and French.
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app/app.h"
#include "app/app/fonts.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "app/selftest/selftest.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

// The demo's O in the Edit view, then the Liquid tool.
const std::string open_liquid =
    "click \"Edit\"\nwaitfor \"Glyph canvas\"\nkey T\ntype O\nkey Escape\nwait 3\n"
    "click \"Liquid (Shift+L)\"\nwaitfor \"Liquid canvas\"\nwait 3\n";

TEST(LiquidScript, ADraggedStrokeIsAppliedAndSaved) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const std::string file = (dir / "liquid.quillery").string();
    const test::GuiRun run = test::run_interface_script(
        dir,
        open_liquid + "wait 60\ngdrag 100 200 300 250 12\nwait 3\nclick \"Apply to glyph\"\nwait 3\naction savefont " + file +
            "\nwait 3\n",
        {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        std::filesystem::copy_file(dir / "screenshot.png", std::filesystem::path(keep) / "liquid-en.png",
                                   std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(run.has_widget("canvas \"Liquid canvas\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("button \"Apply to glyph\"")) << run.widgets;

    const auto font = project::load(file);
    ASSERT_TRUE(font) << font.error();
    const model::Glyph* o = font->glyph("O");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->liquid.size(), 1u) << "the drag is one stroke";
    ASSERT_GE(o->liquid[0].nodes.size(), 2u);
    // The stroke starts where the press became a drag, a few pixels along the way.
    EXPECT_NEAR(o->liquid[0].nodes.front().x, 100, 20);
    EXPECT_NEAR(o->liquid[0].nodes.front().y, 200, 20);
    EXPECT_NEAR(o->liquid[0].nodes.back().x, 300, 20);
    EXPECT_NEAR(o->liquid[0].nodes.back().y, 250, 20);
    EXPECT_EQ(o->liquid_base.size(), font->masters.size()) << "the O's drawing became the base of every master";
    const auto& layer = o->layers.at(font->masters.front().id);
    ASSERT_FALSE(layer.contours.empty());
    for (const auto& c : layer.contours) EXPECT_TRUE(c.closed);
}

TEST(LiquidScript, FrenchCanvas) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(
        dir,
        "click \"Édition\"\nwaitfor \"Canevas du glyphe\"\nkey T\ntype O\nkey Escape\nwait 3\n"
        "click \"Liquide (Shift+L)\"\nwaitfor \"Zone de dessin Liquide\"\nwait 60\ngdrag 100 200 300 250 12\nwait 3\n",
        {"--demo"}, {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        std::filesystem::copy_file(dir / "screenshot.png", std::filesystem::path(keep) / "liquid-fr.png",
                                   std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(run.has_widget("button \"Appliquer au glyphe\"")) << run.widgets;
}

// The Lab's liquid lines on the demo: the Liquid tool opened, a stroke laid, Apply, saved; the
// Result tab shows the outline with its counts, then the Glyphs tab its grid.
std::string lab_liquid(const std::string& canvas) {
    return "lab mode liquid\nwaitfor \"" + canvas +
           "\"\nwait 3\nlab liquid stroke 100,200,30 150,250 300,250,40\nwait 3\nlab liquid apply\nwait 3\n";
}

TEST(LiquidScript, LabLinesStrokeApplyAndSave) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const std::string file = (dir / "lab.quillery").string();
    // After the save, a copy of the font as the application holds it.
    const std::string held = (dir / "held.quillery").string();
    const test::GuiRun run = test::run_interface_script(
        dir, lab_liquid("Liquid canvas") + "action savefont " + file + "\nwait 3\naction save " + held + "\nwait 3\n",
        {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        std::filesystem::copy_file(dir / "screenshot.png", std::filesystem::path(keep) / "liquid-result-en.png",
                                   std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(run.has_widget("tab \"Result\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("button \"Previous glyph\"")) << run.widgets;

    const auto font = project::load(file);
    ASSERT_TRUE(font) << font.error();
    const model::Glyph* shown = nullptr;
    for (const model::Glyph& g : font->glyphs)
        if (!g.liquid.empty()) shown = &g;
    ASSERT_NE(shown, nullptr) << "a glyph keeps the stroke";
    ASSERT_EQ(shown->liquid.size(), 1u);
    ASSERT_EQ(shown->liquid[0].nodes.size(), 3u);
    EXPECT_EQ(shown->liquid[0].nodes[0].r, 30);
    EXPECT_EQ(shown->liquid[0].nodes[2].r, 40);
    const auto& layer = shown->layers.at(font->masters.front().id);
    ASSERT_FALSE(layer.contours.empty());
    for (const auto& c : layer.contours) EXPECT_TRUE(c.closed);
    // The saved file holds the application's font: strokes and base included.
    const auto in_app = project::load(held);
    ASSERT_TRUE(in_app) << in_app.error();
    EXPECT_TRUE(selftest::same_glyphs(font->glyphs, in_app->glyphs));
}

TEST(LiquidScript, FrenchGlyphsTab) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(dir, lab_liquid("Zone de dessin Liquide") + "action dock 1\nwait 5\n", {"--demo"},
                                                        {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        std::filesystem::copy_file(dir / "screenshot.png", std::filesystem::path(keep) / "liquid-glyphs-fr.png",
                                   std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(run.has_widget("button \"Ajouter\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("label \"1 glyphe(s) liquides\"")) << run.widgets;
}

// Mulish's single letters with "d" emptied in every master: its ghost mirrors "b".
bool save_letters_without_d(const std::filesystem::path& file) {
    auto whole = app::load_font_file((test::corpus_dir() / "mulish/Mulish.glyphs").string());
    if (!whole) return false;
    model::Font font = std::move(*whole);
    std::erase_if(font.glyphs, [](const model::Glyph& g) {
        return g.name.size() != 1 || !std::isalpha(static_cast<unsigned char>(g.name[0]));
    });
    font.reindex();
    for (auto& [id, layer] : font.glyph("d")->layers) layer = model::Layer{.width = layer.width};
    return static_cast<bool>(project::save(font, file));
}

// The empty "d" on the Liquid canvas shows its ghost and the ghost's caption; with the View
// menu's ghost switch off the same frame differs only by them.
TEST(LiquidScript, TheGhostBehindAnEmptyGlyph) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    if (!std::filesystem::exists(test::corpus_dir() / "mulish/Mulish.glyphs")) GTEST_SKIP() << "corpus absent";
    test::TempDir dir;
    const std::filesystem::path start = dir / "start.quillery";
    ASSERT_TRUE(save_letters_without_d(start));
    const std::string script = "action text d\nwaitfor \"Glyph canvas\"\nwait 3\nclick \"Liquid (Shift+L)\"\n"
                               "waitfor \"Liquid canvas\"\nwait 5\n";
    const test::GuiRun shown = test::run_interface_script(dir, script, {start.string()});
    ASSERT_EQ(shown.run.status, 0) << shown.run.err;
    ASSERT_TRUE(shown.screenshot) << shown.run.err;
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        std::filesystem::copy_file(dir / "screenshot.png", std::filesystem::path(keep) / "liquid-ghost-en.png",
                                   std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(shown.has_widget("canvas \"Liquid canvas\"")) << shown.widgets;
    test::TempDir other;
    const test::GuiRun hidden = test::run_interface_script(other, "action show ghost off\n" + script, {start.string()});
    ASSERT_TRUE(hidden.screenshot) << hidden.run.err;
    ASSERT_EQ(hidden.screenshot->width, shown.screenshot->width);
    ASSERT_EQ(hidden.screenshot->height, shown.screenshot->height);
    std::size_t different = 0;
    for (int y = 0; y < shown.screenshot->height; ++y)
        for (int x = 0; x < shown.screenshot->width; ++x)
            different += test::pixel(*shown.screenshot, x, y) != test::pixel(*hidden.screenshot, x, y);
    EXPECT_GT(different, 400u);
}

TEST(LiquidScript, FrenchGhost) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    if (!std::filesystem::exists(test::corpus_dir() / "mulish/Mulish.glyphs")) GTEST_SKIP() << "corpus absent";
    test::TempDir dir;
    const std::filesystem::path start = dir / "start.quillery";
    ASSERT_TRUE(save_letters_without_d(start));
    const test::GuiRun run = test::run_interface_script(
        dir,
        "action text d\nwaitfor \"Canevas du glyphe\"\nwait 3\nclick \"Liquide (Shift+L)\"\n"
        "waitfor \"Zone de dessin Liquide\"\nwait 5\n",
        {start.string()}, {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        std::filesystem::copy_file(dir / "screenshot.png", std::filesystem::path(keep) / "liquid-ghost-fr.png",
                                   std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(run.has_widget("canvas \"Zone de dessin Liquide\"")) << run.widgets;
}

}  // namespace
}  // namespace quillery
