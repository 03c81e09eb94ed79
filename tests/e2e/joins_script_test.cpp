// Joins, guides and whole-font work played by interface scripts: the saved layer is the
// core operation's, Ctrl+Z brings back the saved bytes of the start, the status bar speaks
// French under a French locale, and Cancel on a task over every glyph of Signika leaves
// the saved file as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/demo/demo.h"
#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

class JoinsScript : public test::GuiTest {
protected:
    test::TempDir dir;
};

model::Contour stroke(std::initializer_list<std::pair<double, double>> points) {
    model::Contour c;
    c.closed = false;
    for (auto [x, y] : points) {
        model::Node n;
        n.x = x;
        n.y = y;
        c.nodes.push_back(n);
    }
    c.nodes.front().kind = model::NodeKind::Move;
    return c;
}

// The letter "A" drawn as three strokes, two of which touch.
model::Font stroke_font() {
    model::Font font;
    font.info.family = "Strokes";
    model::Layer layer;
    layer.width = 600;
    layer.contours.push_back(stroke({{0, 0}, {300, 700}}));
    layer.contours.push_back(stroke({{302, 699}, {600, 0}}));
    layer.contours.push_back(stroke({{150, 300}, {450, 300}}));
    auto a = model::Glyph::make("A", 'A');
    a.layers.emplace(font.masters.front().id, layer);
    font.add_glyph(std::move(a));
    font.reindex();
    return font;
}

const model::Layer& joins_script_layer_of(const model::Font& font, const char* glyph) {
    return font.glyph(glyph)->layers.at(font.masters.front().id);
}

TEST_F(JoinsScript, JoinThenUndoBackToTheSavedBytesAndFrenchStatus) {
    ASSERT_TRUE(project::save(stroke_font(), dir / "strokes.quillery"));
    const std::string script = "action savefont " + (dir / "before.quillery").string() +
                               "\n"
                               "action text A\n"
                               "action join\n"
                               "action savefont " +
                               (dir / "joined.quillery").string() +
                               "\n"
                               "key Z cmd\n"
                               "wait 2\n"
                               "action savefont " +
                               (dir / "undone.quillery").string() + "\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {(dir / "strokes.quillery").string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    auto joined = project::load(dir / "joined.quillery");
    ASSERT_TRUE(joined) << joined.error();
    model::Layer expected = joins_script_layer_of(stroke_font(), "A");
    ASSERT_EQ(edit::join_touching(expected, 4.0), 1u);
    EXPECT_TRUE(project::same_saved(joins_script_layer_of(*joined, "A"), expected));
    const std::string before = test::read_file(dir / "before.quillery");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(test::read_file(dir / "undone.quillery"), before);

    // Without a save after it (a save writes its own status), the status bar keeps the count.
    const test::GuiRun french = test::run_interface_script(dir, "action text A\naction join\nwait 3\n",
                                                           {(dir / "strokes.quillery").string()}, {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(french.run.status, 0) << french.run.err;
    EXPECT_TRUE(french.has_widget("label \"1\u00a0fusion de traits\"")) << french.widgets;
}

TEST_F(JoinsScript, AGuideThroughTheSelectionOfTheDemonstrationFont) {
    const std::string script = "action savefont " + (dir / "before.quillery").string() +
                               "\n"
                               "action text H\n"
                               "action seam select 0 0\n"
                               "action seam select 1 1\n"
                               "action guide local v\n"
                               "action savefont " +
                               (dir / "guided.quillery").string() +
                               "\n"
                               "key Z cmd\n"
                               "wait 2\n"
                               "action savefont " +
                               (dir / "undone.quillery").string() + "\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const model::Font demo = demo::font();
    const model::Layer& h = joins_script_layer_of(demo, "H");
    const auto box = edit::selection_bounds(h, {{0, 0}, {1, 1}});
    ASSERT_TRUE(box);
    auto guided = project::load(dir / "guided.quillery");
    ASSERT_TRUE(guided) << guided.error();
    const auto& guides = joins_script_layer_of(*guided, "H").guides;
    ASSERT_EQ(guides.size(), h.guides.size() + 1);
    EXPECT_EQ(guides.back().x, std::round(box->center().x));
    EXPECT_EQ(guides.back().y, std::round(box->center().y));
    EXPECT_EQ(guides.back().angle, 90);
    EXPECT_EQ(test::read_file(dir / "undone.quillery"), test::read_file(dir / "before.quillery"));
}

// Harmonizing every glyph of Signika runs as the current task; cancelled, the file saved
// afterwards holds the same bytes as the one saved before. The task lasts a few tens of
// milliseconds, less than a scripted click takes to land on the status bar's Cancel, so
// the script cancels on the next frame through the command that button calls.
TEST_F(JoinsScript, CancellingAWholeFontCommandOnSignikaLeavesTheSavedFile) {
    const fs::path signika = test::corpus_dir() / "signika/Signika.glyphs";
    if (!fs::exists(signika)) GTEST_SKIP() << "corpus absent";
    auto font = open::open_font(signika.string());
    ASSERT_TRUE(font) << font.error();
    std::string select = "action select";
    for (const model::Glyph& g : font->glyphs) select += " " + g.name;
    const std::string script = "action savefont " + (dir / "before.quillery").string() +
                               "\n"
                               "action view font\n" +
                               select +
                               "\n"
                               "action curvature harmonize handles 100\n"
                               "action cancel_task\n"
                               "waitfor \"*cancelled, the font is untouched.\" 3000\n"
                               "action savefont " +
                               (dir / "after.quillery").string() + "\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {signika.string()}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_NE(run.run.err.find("after.quillery : ok"), std::string::npos) << run.run.err;
    const std::string before = test::read_file(dir / "before.quillery");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(test::read_file(dir / "after.quillery"), before);
    EXPECT_EQ(run.run.err.find("introuvable"), std::string::npos) << "the cancelled status was shown\n" << run.run.err;
}

}  // namespace
}  // namespace quillery
