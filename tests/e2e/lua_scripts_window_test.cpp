// Lua scripts run from the real window under Xvfb: written and run in the Scripts window
// with a question answered in its dialog, run by the interface script with an answer given
// in advance, stopped, and run from the Scripts menu and a plug-in's submenu. The saved
// projects show what each run did to the font.
#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

class LuaScriptsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
        // A small font: glyph A is a 100-unit square.
        model::Font font;
        font.info.family = "Petite";
        auto a = model::Glyph::make("A", 0x41);
        model::Layer layer;
        layer.width = 600;
        model::Contour square;
        square.closed = true;
        for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 100.0}, {100.0, 100.0}, {100.0, 0.0}}) {
            model::Node n;
            n.x = x;
            n.y = y;
            square.nodes.push_back(n);
        }
        layer.contours.push_back(square);
        a.layers.emplace(font.masters.front().id, layer);
        font.add_glyph(std::move(a));
        font.reindex();
        ASSERT_TRUE(project::save(font, font_path()).has_value());
        fs::create_directories(scripts_dir());
        fs::create_directories(plugins_dir() / "tools");
    }

    fs::path font_path() const { return dir / "petite.quillery"; }
    fs::path scripts_dir() const { return dir / "config" / "quillery" / "scripts"; }
    fs::path plugins_dir() const { return dir / "config" / "quillery" / "plugins"; }

    // The width of glyph A's drawing in a saved project; -1 when it cannot be read.
    static double width_of_a(const fs::path& file) {
        auto font = project::load(file);
        if (!font) return -1;
        const model::Glyph* a = font->glyph("A");
        if (!a) return -1;
        double lo = 1e9, hi = -1e9;
        for (const auto& c : a->layers.begin()->second.contours)
            for (const auto& n : c.nodes) {
                lo = std::min(lo, n.x);
                hi = std::max(hi, n.x);
            }
        return hi - lo;
    }

    test::GuiRun play(const std::string& script) {
        return test::run_interface_script(dir, "action open " + font_path().string() + "\n" + script);
    }

    test::TempDir dir;
};

TEST_F(LuaScriptsWindow, WrittenInTheWindowAskedAndUndone) {
    const std::string script =
        "action script window\n"
        "click \"Lua code of the script\"\n"
        "type local s = ui.ask('Scale?') batch('select A') batch('transform scale ' .. s) print('scaled ' .. s)\n"
        "key Enter cmd\n"
        "waitfor \"Scale?\" 300\n"
        "wait 3\n"  // the answer field takes the keyboard on the dialog's next frame
        "type 200\n"
        "key Enter\n"
        "waitfor \"*font modified*\" 600\n"
        "action savefont " + (dir / "first.quillery").string() + "\n"
        "click \"Output\"\n"
        "key Z cmd\n"
        "wait 5\n"
        "action savefont " + (dir / "second.quillery").string() + "\n";
    const test::GuiRun run = play(script);
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_EQ(run.run.err.find("introuvable"), std::string::npos) << run.run.err;
    EXPECT_DOUBLE_EQ(width_of_a(dir / "first.quillery"), 200.0) << run.run.err;
    EXPECT_DOUBLE_EQ(width_of_a(dir / "second.quillery"), 100.0) << run.run.err;
    EXPECT_NE(run.widgets.find("scaled 200"), std::string::npos) << run.widgets;
    ASSERT_TRUE(run.screenshot);
    EXPECT_FALSE(test::is_blank(*run.screenshot));
}

TEST_F(LuaScriptsWindow, PreparedAnswerStopAndMenu) {
    test::write_file(dir / "scale.lua", "local s = ui.ask('Scale?') batch('select A') batch('transform scale ' .. s)");
    test::write_file(dir / "loop.lua", "while true do end");
    test::write_file(scripts_dir() / "hello.lua", "print('hello from the folder')");
    test::write_file(plugins_dir() / "tools" / "plugin.txt", "name = Tools\r\nscript = Double = double.lua\r\n");
    test::write_file(plugins_dir() / "tools" / "double.lua", "batch('select A') batch('transform scale 200')");
    const std::string script =
        // An endless loop, stopped: nothing lands.
        "action script " + (dir / "loop.lua").string() + "\n"
        "wait 20\n"
        "action script stop\n"
        "waitfor \"*loop.lua: stopped*\" 600\n"
        "action script window\n"
        "waitfor \"Script stopped (Stop button): nothing is applied.\" 60\n"
        "action savefont " + (dir / "stopped.quillery").string() + "\n"
        // An answer given in advance: no dialog.
        "action script " + (dir / "scale.lua").string() + " 300\n"
        "waitfor \"*scale.lua: font modified*\" 600\n"
        "action savefont " + (dir / "prepared.quillery").string() + "\n"
        // The menu lists the folder's script and the plug-in's submenu.
        "click \"Scripts\"\n"
        "waitfor \"hello\" 60\n"
        "click \"Tools\"\n"
        "click \"Double\"\n"
        "waitfor \"*double.lua: font modified*\" 600\n"
        "action savefont " + (dir / "plugin.quillery").string() + "\n"
        "action script window\n"
        "wait 3\n";
    const test::GuiRun run = play(script);
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_EQ(run.run.err.find("introuvable"), std::string::npos) << run.run.err;
    EXPECT_DOUBLE_EQ(width_of_a(dir / "stopped.quillery"), 100.0) << run.run.err;
    EXPECT_DOUBLE_EQ(width_of_a(dir / "prepared.quillery"), 300.0) << run.run.err;
    EXPECT_DOUBLE_EQ(width_of_a(dir / "plugin.quillery"), 600.0) << run.run.err;
    EXPECT_DOUBLE_EQ(width_of_a(font_path()), 100.0) << "the font file itself is never written";
    ASSERT_TRUE(run.screenshot);
    EXPECT_FALSE(test::is_blank(*run.screenshot));
}

// A script that renames the glyph open in the Edit view: the view and its line follow the
// new name, as after a rename in the inspector.
TEST_F(LuaScriptsWindow, ARenameByAScriptKeepsTheGlyphOpen) {
    test::write_file(dir / "rename.lua", "rename_glyph('A', 'A.alt')");
    const std::string script = "action text A\nwait 3\n"
                               "action script " + (dir / "rename.lua").string() + "\n"
                               "waitfor \"*rename.lua: font modified*\" 600\nwait 4\n"
                               "action savefont " + (dir / "renamed.quillery").string() + "\nwait 2\n";
    const test::GuiRun run = play(script);
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    auto renamed = project::load(dir / "renamed.quillery");
    ASSERT_TRUE(renamed) << run.run.err;
    ASSERT_TRUE(renamed->glyph("A.alt"));
    EXPECT_EQ(run.widgets.find("No active glyph"), std::string::npos) << run.widgets;
    // The options strip measures the open glyph: its bounds show only while there is one.
    EXPECT_TRUE(run.has_widget("label \"L\"")) << run.widgets;
}

}  // namespace
}  // namespace quillery
