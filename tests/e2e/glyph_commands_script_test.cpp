// Glyph commands played by an interface script on the demonstration font: the saved
// layer is the core operation's, undo brings back the saved bytes of the start, and the
// status bar speaks the interface language.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/align/align.h"
#include "core/demo/demo.h"
#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

class GlyphCommandsScript : public test::GuiTest {};

const model::Layer& layer_of(const model::Font& font, const char* glyph) {
    return font.glyph(glyph)->layers.at(font.masters.front().id);
}

TEST_F(GlyphCommandsScript, AlignAndDuplicateThenUndoBackToTheStart) {
    test::TempDir dir;
    const std::string script = "action savefont " + (dir / "before.quillery").string() +
                               "\n"
                               "action text H\n"
                               "action seam select 0 0\n"
                               "action seam select 1 1\n"
                               "action align left\n"
                               "action savefont " +
                               (dir / "aligned.quillery").string() +
                               "\n"
                               "action duplicate_contours\n"
                               "action savefont " +
                               (dir / "duplicated.quillery").string() +
                               "\n"
                               "key Z cmd\n"
                               "wait 2\n"
                               "key Z cmd\n"
                               "wait 2\n"
                               "action savefont " +
                               (dir / "undone.quillery").string() + "\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    for (const char* name : {"before", "aligned", "duplicated", "undone"})
        EXPECT_NE(run.run.err.find(std::string(name) + ".quillery : ok"), std::string::npos) << name << "\n" << run.run.err;
    EXPECT_NE(run.run.err.find("couture H : 0 couture(s), 3 contour(s), 0 à-coup(s)"), std::string::npos) << run.run.err;

    // What the core operations give on the demonstration font's H.
    model::Font expected = demo::font();
    model::Layer& h = expected.glyphs[*expected.glyph_index("H")].layers.at(expected.masters.front().id);
    const std::size_t moved = edit::align_nodes(h, {{0, 0}, {1, 1}}, 0);
    ASSERT_GT(moved, 0u);
    align::resolve_all(expected);
    auto aligned = project::load(dir / "aligned.quillery");
    ASSERT_TRUE(aligned) << aligned.error();
    EXPECT_TRUE(project::same_saved(layer_of(*aligned, "H"), layer_of(expected, "H")));

    edit::duplicate_contours(h, {0, 1}, 20, 20);
    auto duplicated = project::load(dir / "duplicated.quillery");
    ASSERT_TRUE(duplicated) << duplicated.error();
    EXPECT_TRUE(project::same_saved(layer_of(*duplicated, "H"), h));
    EXPECT_EQ(layer_of(*duplicated, "H").contours.size(), 5u);

    const std::string before = test::read_file(dir / "before.quillery");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(test::read_file(dir / "undone.quillery"), before);
}

TEST_F(GlyphCommandsScript, TheStatusBarSpeaksFrench) {
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(dir,
                                                        "action text H\n"
                                                        "action seam select 0 0\n"
                                                        "action seam select 1 1\n"
                                                        "action align left\n"
                                                        "wait 3\n",
                                                        {"--demo"}, {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    model::Font font = demo::font();
    model::Layer& h = font.glyphs[*font.glyph_index("H")].layers.at(font.masters.front().id);
    const std::size_t moved = edit::align_nodes(h, {{0, 0}, {1, 1}}, 0);
    const std::string status = std::to_string(moved) + "\u00a0" + (moved < 2 ? "nœud déplacé" : "nœuds déplacés") +
                               " · il faut au moins deux nœuds (trois pour répartir)";
    EXPECT_TRUE(run.has_widget("label \"" + status + "\"")) << run.widgets;
}

}  // namespace
}  // namespace quillery
