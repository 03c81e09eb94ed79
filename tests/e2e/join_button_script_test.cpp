// The Join strokes button of the Select tool's options on the real window: a node dragged
// onto the end of another stroke raises it, the status line names the menu entry that does
// the same, and a click joins the two strokes in one step. Screenshots are copied to
// QUILLERY_SHOTS when it names a folder.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

model::Contour join_button_stroke(std::initializer_list<std::pair<double, double>> points) {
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

// "A" as two strokes whose top ends are 60 units apart.
model::Font join_button_font() {
    model::Font font;
    font.info.family = "Strokes";
    model::Layer layer;
    layer.width = 600;
    layer.contours.push_back(join_button_stroke({{0, 0}, {300, 700}}));
    layer.contours.push_back(join_button_stroke({{360, 700}, {600, 0}}));
    auto a = model::Glyph::make("A", 'A');
    a.layers.emplace(font.masters.front().id, layer);
    font.add_glyph(std::move(a));
    font.reindex();
    return font;
}

class JoinButtonScript : public test::GuiTest {
protected:
    test::GuiRun play(const std::string& tail, const char* lang = "LANG=en_US.UTF-8") {
        const fs::path font = dir / "strokes.quillery";
        EXPECT_TRUE(project::save(join_button_font(), font).has_value());
        // The second stroke's first node dragged 58 units left: 2 units from the first's end.
        const std::string script = "action text A\nwait 4\nkey V\nwait 2\ngclick 360 700\nwait 3\ngdrag 360 700 302 700 10\nwait 4\n" + tail;
        return test::run_interface_script(dir, script, {font.string()}, {lang});
    }
    void keep(const char* name) const {
        if (const char* folder = std::getenv("QUILLERY_SHOTS"))
            fs::copy_file(dir / "screenshot.png", fs::path(folder) / name, fs::copy_options::overwrite_existing);
    }
    test::TempDir dir;
};

TEST_F(JoinButtonScript, TouchingEndsOfferTheButtonInBothLanguages) {
    struct Case {
        const char* lang;
        const char* button;
        const char* status;
        const char* shot;
    };
    const Case cases[] = {
        {"LANG=en_US.UTF-8", "button \"Join strokes\"",
         "label \"Two ends touch: Path \u203a Open and join \u203a Join touching strokes (Ctrl+J)\"", "join-button-en.png"},
        {"LANG=fr_FR.UTF-8", "button \"Fusionner les traits\"",
         "label \"Deux bouts se touchent\u00a0: Tracé \u203a Ouvrir et joindre \u203a Fusionner les traits qui se touchent "
         "(Ctrl+J)\"",
         "join-button-fr.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        const test::GuiRun run = play("wait 2\n", c.lang);
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        EXPECT_TRUE(run.has_widget(c.button)) << run.widgets;
        EXPECT_TRUE(run.has_widget(c.status)) << run.widgets;
        ASSERT_TRUE(run.screenshot);
        EXPECT_FALSE(test::is_blank(*run.screenshot));
        keep(c.shot);
    }
}

TEST_F(JoinButtonScript, TheButtonJoinsTheStrokesInOneStep) {
    const fs::path joined = dir / "joined.quillery", undone = dir / "undone.quillery", moved = dir / "moved.quillery";
    const test::GuiRun run = play("action savefont " + moved.string() + "\nwait 2\nclick \"Join strokes\"\nwait 4\n" +
                                  "action savefont " + joined.string() + "\nwait 2\nkey Z cmd\nwait 3\n" +
                                  "action savefont " + undone.string() + "\nwait 2\n");
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    auto before = project::load(moved), after = project::load(joined), back = project::load(undone);
    ASSERT_TRUE(before && after && back) << run.run.err;
    const std::string m = before->masters.front().id;
    model::Layer expected = before->glyph("A")->layers.at(m);
    ASSERT_EQ(expected.contours.size(), 2u);
    ASSERT_EQ(edit::join_touching(expected, 4.0), 1u);
    EXPECT_TRUE(project::same_saved(after->glyph("A")->layers.at(m), expected));
    EXPECT_EQ(after->glyph("A")->layers.at(m).contours.size(), 1u);
    EXPECT_EQ(test::read_file(undone), test::read_file(moved));
    // The hint goes with the join.
    EXPECT_FALSE(run.has_widget("button \"Join strokes\"")) << run.widgets;
    keep("join-button-clicked.png");
}

}  // namespace
}  // namespace quillery
