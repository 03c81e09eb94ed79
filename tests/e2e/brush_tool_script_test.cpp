// The Brush tool played by interface scripts on the demonstration font's O: a stroke laid in
// as an outline, a stroke kept as a skeleton of the inked layer, Path › Bake the ink, and
// Ctrl+Z giving back the bytes; screenshots of the stroke being drawn in both languages.
#include <filesystem>

#include <gtest/gtest.h>

#include "core/demo/demo.h"
#include "core/geom/geom.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

class BrushToolScript : public test::GuiTest {};

// The O opened in the Edit view, in either language.
const std::string open_o = "action text O\nwait 5\n";

model::Layer o_of(const fs::path& file) {
    auto font = project::load(file);
    EXPECT_TRUE(font) << file << ": " << (font ? "" : font.error().message_in(true));
    if (!font) return {};
    return font->glyph("O")->layers.at(font->masters.front().id);
}

TEST_F(BrushToolScript, AnOutlineStrokeAcrossTheOThenUndo) {
    test::TempDir dir;
    const std::string script = open_o + "action savefont " + (dir / "before.quillery").string() +
                               "\nkey B\nwait 3\ngdrag -60 350 660 350 24\nwait 5\naction history\naction savefont " +
                               (dir / "stroke.quillery").string() + "\nkey Z cmd\nwait 3\naction savefont " +
                               (dir / "undone.quillery").string() + "\nwait 3\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_NE(run.run.err.find("historique 1 (courant) : Brush · O"), std::string::npos) << run.run.err;
    EXPECT_EQ(run.run.err.find("historique 2"), std::string::npos) << run.run.err;

    const model::Layer before = o_of(dir / "before.quillery");
    const model::Layer stroke = o_of(dir / "stroke.quillery");
    EXPECT_FALSE(stroke.ink);
    ASSERT_FALSE(stroke.contours.empty());
    EXPECT_FALSE(project::same_saved(before, stroke));
    geom::BezPath path;
    for (const model::Contour& c : stroke.contours) {
        EXPECT_TRUE(c.closed);
        c.append_to(path);
    }
    // The stroke, merged with the O, reaches past both ends of the drag.
    const geom::Rect box = geom::bbox(path);
    EXPECT_LT(box.x0, -60.0);
    EXPECT_GT(box.x1, 660.0);

    const std::string bytes = test::read_file(dir / "before.quillery");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(test::read_file(dir / "undone.quillery"), bytes);
}

TEST_F(BrushToolScript, ASkeletonStrokeInksTheLayerAndBakeTurnsItIntoOutlines) {
    test::TempDir dir;
    const std::string script = open_o + "action brush pinceau skeleton\nkey B\nwait 3\ngdrag 100 900 500 950 24\nwait 5\n"
                               "action savefont " + (dir / "skeleton.quillery").string() +
                               "\nclick \"Path\"\nwait 3\nclick \"Bake the ink\"\nwait 5\naction history\naction savefont " +
                               (dir / "baked.quillery").string() + "\nwait 3\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_NE(run.run.err.find("historique 2 (courant) : Bake the ink · O"), std::string::npos) << run.run.err;

    const model::Layer skeleton = o_of(dir / "skeleton.quillery");
    ASSERT_TRUE(skeleton.ink);
    EXPECT_EQ(skeleton.ink->name, "Pinceau");
    ASSERT_FALSE(skeleton.contours.empty());
    const model::Contour& stroke = skeleton.contours.back();
    EXPECT_FALSE(stroke.closed);
    EXPECT_NEAR(stroke.nodes.front().x, 100.0, 3.0);
    EXPECT_NEAR(stroke.nodes.back().x, 500.0, 3.0);
    for (const model::Node& n : stroke.nodes) {
        if (model::is_on_curve(n.kind)) {
            EXPECT_TRUE(n.w.has_value()) << n.x << "," << n.y;
        }
    }
    const std::string text = test::read_file(dir / "skeleton.quillery");
    EXPECT_NE(text.find("\"w\":"), std::string::npos);

    const model::Layer baked = o_of(dir / "baked.quillery");
    EXPECT_FALSE(baked.ink);
    ASSERT_FALSE(baked.contours.empty());
    for (const model::Contour& c : baked.contours) EXPECT_TRUE(c.closed);
    // The baked stroke covers the skeleton's ends.
    geom::BezPath path;
    for (const model::Contour& c : baked.contours) c.append_to(path);
    const geom::Rect box = geom::bbox(path);
    EXPECT_LT(box.x0, 100.0);
    EXPECT_GT(box.x1, 500.0);
    EXPECT_GT(box.y1, 950.0);

    ASSERT_TRUE(run.screenshot);
    EXPECT_FALSE(test::is_blank(*run.screenshot));
}

// The options strip and a stroke in the middle of its drag, in English then in French.
TEST_F(BrushToolScript, MidStrokeShotsInBothLanguages) {
    struct Case {
        const char* lang;
        const char* shot;
        const char* preset;
        const char* merge;
    };
    // The Merge chip is named by its hover text.
    for (const Case& c : {Case{"LANG=en_US.UTF-8", "brush-stroke-en.png", "button \"Brush\"",
                               "chip \"Each stroke is merged with the previous ones: the letter stays a single contour.\""},
                          Case{"LANG=fr_FR.UTF-8", "brush-stroke-fr.png", "button \"Pinceau\"",
                               "chip \"Chaque trait est fusionné avec les précédents\u00a0: la lettre reste un seul contour.\""}}) {
        test::TempDir dir;
        const std::string script = open_o + "key B\nwait 3\ngmove 100 900\nwait 2\ndown\nwait 2\ngmove 200 920\nwait 2\n"
                                            "gmove 300 960\nwait 2\ngmove 400 940\nwait 2\ngmove 500 900\nwait 3\n";
        const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"}, {c.lang});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        ASSERT_TRUE(run.screenshot) << run.run.err;
        test::keep_screenshot(dir.path(), c.shot);
        EXPECT_TRUE(run.has_widget(c.preset)) << c.lang << "\n" << run.widgets;
        EXPECT_TRUE(run.has_widget(c.merge)) << c.lang << "\n" << run.widgets;
        EXPECT_FALSE(test::is_blank(*run.screenshot));
    }
}

}  // namespace
}  // namespace quillery
