// Path › Skeletonise the drawing played by an interface script on the demonstration font's O:
// the status line, one undo step, the saved skeleton with its drawing behind, and Ctrl+Z
// giving back the bytes of the start.
#include <gtest/gtest.h>

#include "core/demo/demo.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

class SkeletoniseScript : public test::GuiTest {};

TEST_F(SkeletoniseScript, EditableOnTheOThenUndo) {
    test::TempDir dir;
    const std::string script = "action text O\n"
                               "wait 3\n"
                               "action savefont " + (dir / "before.quillery").string() + "\n"
                               "click \"Path\"\nwait 3\n"
                               "click \"Skeletonise the drawing\"\nwait 3\n"
                               "click \"Editable (few nodes)\"\nwait 5\n"
                               "action history\n"
                               "action savefont " + (dir / "skeleton.quillery").string() + "\n"
                               "key Z cmd\nwait 3\n"
                               "action savefont " + (dir / "undone.quillery").string() + "\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_EQ(run.run.err.find("introuvable"), std::string::npos) << run.run.err;
    // One step, and only one.
    EXPECT_NE(run.run.err.find("historique 1 (courant) : Skeletonise the drawing"), std::string::npos) << run.run.err;
    EXPECT_EQ(run.run.err.find("historique 2"), std::string::npos) << run.run.err;

    auto saved = project::load(dir / "skeleton.quillery");
    ASSERT_TRUE(saved) << saved.error();
    const model::Font demo = demo::font();
    const std::string m = demo.masters.front().id;
    const model::Layer& o = saved->glyph("O")->layers.at(m);
    ASSERT_TRUE(o.ink.has_value());
    EXPECT_EQ(o.ink->name, "Squelette");
    EXPECT_TRUE(project::same_saved(model::Layer{.contours = o.background}, model::Layer{.contours = demo.glyph("O")->layers.at(m).contours}));
    ASSERT_FALSE(o.contours.empty());
    for (const auto& c : o.contours) EXPECT_FALSE(c.closed);

    const std::string before = test::read_file(dir / "before.quillery");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(test::read_file(dir / "undone.quillery"), before);
    ASSERT_TRUE(run.screenshot);
    EXPECT_FALSE(test::is_blank(*run.screenshot));
}

TEST_F(SkeletoniseScript, TheStatusLineAndTheScriptWord) {
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(dir, "action text O\nwait 3\naction skeletonize fidèle\nwait 5\n",
                                                        {"--demo"}, {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_NE(run.widgets.find("1\u00a0glyphe squelettisé, "), std::string::npos) << run.widgets;
    EXPECT_NE(run.widgets.find("l’ancien dessin est en arrière-plan"), std::string::npos) << run.widgets;
}

}  // namespace
}  // namespace quillery
