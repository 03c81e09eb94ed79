// The designer's scripts taken by the three roads a script can run: `quillery --lua`, the
// Scripts window (`action script FILE`) and a plug-in's menu entry, under Xvfb. Each road
// saves the same project text. A plug-in that loads a helper from its folder, asks which
// folder to list and prints the listing; a script that removes the current master, undone;
// a colour-layer cycle drawn in both views.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "lua_designer_scripts.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

const fs::path corpus_mulish = test::corpus_dir() / "mulish";

// Where two texts part, with some text of each around it; empty when they are equal.
std::string first_difference(const std::string& a, const std::string& b) {
    if (a == b) return {};
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t from = at > 120 ? at - 120 : 0;
    return "byte " + std::to_string(at) + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size()) +
           "\n--- by this road:\n" + a.substr(from, 300) + "\n--- by --lua:\n" + b.substr(from, 300);
}

struct Designer {
    std::string name;   // file name without ".lua"; the plug-in's copy is "<name>-menu.lua"
    std::string label;  // its entry in the plug-in's submenu
    std::string text;
};

class LuaScriptRoads : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
        fs::create_directories(plugin_dir());
    }

    fs::path plugin_dir() const { return dir / "config" / "quillery" / "plugins" / "designer"; }
    std::vector<std::string> env() const {
        return {"LANG=en_US.UTF-8", "LC_ALL", "XDG_CONFIG_HOME=" + (dir / "config").string()};
    }

    // Runs each script by `--lua` on `font`, then in one window session from the Scripts
    // window and from the plug-in's menu, undoing after each run; the three saved
    // projects of each script must hold the same text.
    void three_roads(const fs::path& font, const std::vector<Designer>& scripts, int frames) {
        std::string plugin_text = "name = Designer\n";
        std::string session = "action open " + font.string() + "\nwait 10\n";
        for (std::size_t i = 0; i < scripts.size(); ++i) {
            const Designer& s = scripts[i];
            test::write_file(dir / (s.name + ".lua"), s.text);
            test::write_file(plugin_dir() / (s.name + "-menu.lua"), s.text);
            plugin_text += "script = " + s.label + " = " + s.name + "-menu.lua\n";
            const auto lua = test::run_program({test::quillery_exe(), "--lua", (dir / (s.name + ".lua")).string(),
                                                font.string(), saved(s, "lua").string()},
                                               env());
            ASSERT_EQ(lua.status, 0) << s.name << "\n" << lua.err;
            const std::string wait = " " + std::to_string(frames) + "\n";
            session += "action script " + (dir / (s.name + ".lua")).string() + "\n"
                       "waitfor \"*" + s.name + ".lua: font modified*\"" + wait +
                       "action savefont " + saved(s, "window").string() + "\n"
                       "key Z cmd\nwait 5\n"
                       "click \"Scripts\"\nclick \"Designer\"\nclick \"" + s.label + "\"\n"
                       "waitfor \"*" + s.name + "-menu.lua: font modified*\"" + wait +
                       "action savefont " + saved(s, "menu").string() + "\n"
                       "key Z cmd\nwait 5\n";
        }
        test::write_file(plugin_dir() / "plugin.txt", plugin_text);
        session += "action savefont " + (dir / "undone.quillery").string() + "\n";
        const test::GuiRun run = test::run_interface_script(dir, session);
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        for (const Designer& s : scripts) {
            SCOPED_TRACE(s.name);
            const std::string by_lua = test::read_file(saved(s, "lua"));
            ASSERT_FALSE(by_lua.empty());
            EXPECT_EQ(first_difference(test::read_file(saved(s, "window")), by_lua), "");
            EXPECT_EQ(first_difference(test::read_file(saved(s, "menu")), by_lua), "");
        }
        // Every run was undone: the font is back as it was opened.
        auto opened = open::open_font(font);
        auto undone = project::load(dir / "undone.quillery");
        ASSERT_TRUE(opened && undone);
        EXPECT_TRUE(project::to_json(*opened) == project::to_json(*undone));
        ASSERT_TRUE(run.screenshot);
        EXPECT_FALSE(test::is_blank(*run.screenshot));
    }

    fs::path saved(const Designer& s, const std::string& road) const { return dir / (s.name + "-" + road + ".quillery"); }

    test::TempDir dir;
};

TEST_F(LuaScriptRoads, GlyphScriptsOnMulishSaveTheSameProjectByEveryRoad) {
    const fs::path icon = "/usr/share/icons/Adwaita/scalable/places/user-home-symbolic.svg";
    if (!fs::exists(corpus_mulish / "Mulish.glyphs") || !fs::exists(icon)) GTEST_SKIP() << "Mulish or Adwaita missing";
    three_roads(corpus_mulish / "Mulish.glyphs",
                {{"rename", "Rename with a suffix", designer::rename_with_suffix()},
                 {"sidebearings", "Sidebearings from a table", designer::sidebearings_from_a_table()},
                 {"accents", "Accents on anchors", designer::accents_on_anchors()},
                 {"ring", "Ring and icon", designer::ring_and_icon(icon)}},
                3000);
}

TEST_F(LuaScriptRoads, FamilyScriptsOnMulishSaveTheSameProjectByEveryRoad) {
    if (!fs::exists(corpus_mulish / "Mulish.glyphs")) GTEST_SKIP() << "Mulish missing";
    test::write_file(dir / "pairs.csv", "left,right,value\nT,o,-91\nV,a,-73\nL,T,-117\n");
    three_roads(corpus_mulish / "Mulish.glyphs",
                {{"smallcaps", "Small capitals", designer::small_caps(dir / "smcp.ttf")},
                 {"kerning", "Kerning from a CSV", designer::kerning_from_csv(dir / "pairs.csv", dir / "kerned.quillery")}},
                6000);
    EXPECT_TRUE(fs::exists(dir / "smcp.ttf"));
    EXPECT_TRUE(fs::exists(dir / "kerned.quillery"));
}

TEST_F(LuaScriptRoads, AWidenedMasterOnOneUfoSavesTheSameProjectByEveryRoad) {
    const fs::path light = corpus_mulish / "ufo" / "Mulish-ExtraLight.ufo";
    if (!fs::exists(light)) GTEST_SKIP() << "Mulish missing";
    three_roads(light, {{"widen", "Widened bold master", designer::widened_bold_master(dir / "wide.ttf")}}, 6000);
}

void set_time(const fs::path& path, std::int64_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A plug-in whose script loads a helper beside it, asks which folder to list (answered by a
// click in the dialog) and prints the listing into the output pane.
TEST_F(LuaScriptRoads, APluginRequiresItsHelperAsksAndListsAFolder) {
    model::Font font;
    font.info.family = "Petite";
    ASSERT_TRUE(project::save(font, dir / "petite.quillery"));
    for (const char* folder : {"drawings", "proofs"}) fs::create_directories(dir / folder);
    test::write_file(dir / "drawings" / "sketch.svg", "x");
    test::write_file(dir / "proofs" / "first.pdf", "x");
    test::write_file(dir / "proofs" / "second.pdf", "x");
    set_time(dir / "proofs" / "first.pdf", 1700000000);
    set_time(dir / "proofs" / "second.pdf", 1700000100);
    const fs::path finder = dir / "config" / "quillery" / "plugins" / "finder";
    fs::create_directories(finder);
    test::write_file(finder / "plugin.txt", "name = Finder\nscript = List a folder = list.lua\n");
    test::write_file(finder / "helper.lua", "return {folders = {'" + (dir / "drawings").string() + "', '" +
                                                (dir / "proofs").string() +
                                                "'}, line = function(e) return 'file ' .. e.name .. ' ' .. e.modified end}");
    test::write_file(finder / "list.lua", R"(local helper = require('helper')
local i = ui.choose('Which folder?', {'drawings', 'proofs'})
print('listing ' .. tostring(i))
for _, e in ipairs(list_files(helper.folders[i or 1])) do print(helper.line(e)) end)");
    // From the command line the question answers itself: the first folder.
    const auto lua = test::run_program({test::quillery_exe(), "--lua", (finder / "list.lua").string(),
                                        (dir / "petite.quillery").string()},
                                       env());
    EXPECT_EQ(lua.status, 0) << lua.err;
    EXPECT_TRUE(lua.out.starts_with("listing nil\nfile sketch.svg ")) << lua.out;
    const test::GuiRun run = test::run_interface_script(dir, "action open " + (dir / "petite.quillery").string() + "\n"
                                                             "click \"Scripts\"\nclick \"Finder\"\nclick \"List a folder\"\n"
                                                             "waitfor \"proofs\" 600\n"
                                                             // A run still going after a second opens the
                                                             // Scripts window by itself: the question stays
                                                             // in front of it, answerable.
                                                             "waitfor \"Script running…*\" 6000\nwait 3\n"
                                                             "click \"proofs\"\nwait 1\nclick \"OK\"\n"
                                                             "waitfor \"*list.lua: no change*\" 600\n"
                                                             "action script window\nwait 5\n");
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_NE(run.widgets.find("listing 2"), std::string::npos) << run.widgets << "\n--- player:\n" << run.run.err;
    const std::size_t second = run.widgets.find("file second.pdf 1700000100");
    const std::size_t first = run.widgets.find("file first.pdf 1700000000");
    EXPECT_NE(second, std::string::npos) << run.widgets;
    EXPECT_NE(first, std::string::npos) << run.widgets;
    EXPECT_LT(second, first) << "newest first";
    EXPECT_EQ(run.widgets.find("sketch.svg"), std::string::npos) << run.widgets;
    ASSERT_TRUE(run.screenshot);
    EXPECT_FALSE(test::is_blank(*run.screenshot));
}

// A two-master font whose second master is current: a script removes it, the first master
// becomes current, and Ctrl+Z brings the removed master back.
TEST_F(LuaScriptRoads, RemovingTheCurrentMasterIsUndone) {
    model::Font font;
    font.info.family = "Petite";
    font.axes.push_back(model::Axis{"wght", "Weight", 400, 400, 700, {}});
    font.masters[0].location["wght"] = 400;
    model::Master bold = font.masters[0];
    bold.id = "m02";
    bold.name = "Bold";
    bold.location["wght"] = 700;
    font.masters.push_back(bold);
    auto a = model::Glyph::make("A", 0x41);
    a.layers["m01"].width = 500;
    a.layers["m02"].width = 700;
    font.add_glyph(std::move(a));
    font.reindex();
    ASSERT_TRUE(project::save(font, dir / "petite.quillery"));
    test::write_file(dir / "remove.lua", "print('removing ' .. current_master()) assert(remove_master(current_master()))");
    test::write_file(dir / "which.lua", "print('current ' .. current_master())");
    const test::GuiRun run = test::run_interface_script(
        dir, "action open " + (dir / "petite.quillery").string() + "\n"
             "key 2 cmd\nwait 3\n"
             "action script " + (dir / "remove.lua").string() + "\n"
             "waitfor \"*remove.lua: font modified*\" 600\n"
             "action savefont " + (dir / "removed.quillery").string() + "\n"
             "action script " + (dir / "which.lua").string() + "\n"
             "waitfor \"*which.lua: no change*\" 600\n"
             "action script window\nwait 3\n"
             "waitfor \"current m01\" 60\n"
             "click \"Output\"\n"
             "key Z cmd\nwait 5\n"
             "action savefont " + (dir / "restored.quillery").string() + "\n");
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    auto removed = project::load(dir / "removed.quillery");
    auto restored = project::load(dir / "restored.quillery");
    ASSERT_TRUE(removed && restored);
    ASSERT_EQ(removed->masters.size(), 1u);
    EXPECT_EQ(removed->masters[0].id, "m01");
    ASSERT_EQ(restored->masters.size(), 2u);
    EXPECT_EQ(restored->masters[1].id, "m02");
    EXPECT_EQ(restored->glyph("A")->layers.at("m02").width, 700.0);
    EXPECT_NE(run.widgets.find("current m01"), std::string::npos) << run.widgets;
}

// Colour layers that lead back to their glyph, set by a script: the overview and the Edit
// view draw them and the program goes on.
TEST_F(LuaScriptRoads, AColourLayerCycleIsDrawnInBothViews) {
    model::Font font;
    font.info.family = "Petite";
    for (auto [name, cp] : {std::pair{"A", 0x41u}, std::pair{"B", 0x42u}}) {
        auto g = model::Glyph::make(name, cp);
        auto& l = g.layers["m01"];
        l.width = 600;
        model::Contour c;
        c.closed = true;
        for (auto [x, y] : {std::pair{50.0, 0.0}, {50.0, 700.0}, {550.0, 700.0}, {550.0, 0.0}})
            c.nodes.push_back(model::Node{.x = x, .y = y, .kind = model::NodeKind::Line});
        l.contours.push_back(c);
        font.add_glyph(std::move(g));
    }
    font.reindex();
    ASSERT_TRUE(project::save(font, dir / "petite.quillery"));
    test::write_file(dir / "cycle.lua", "set_palette({'#e02020', '#2040e0'}) "
                                        "set_color_layers('A', {{glyph = 'B', color = 0}}) "
                                        "set_color_layers('B', {{glyph = 'A', color = 1}})");
    const test::GuiRun run = test::run_interface_script(
        dir, "action open " + (dir / "petite.quillery").string() + "\n"
             "action script " + (dir / "cycle.lua").string() + "\n"
             "waitfor \"*cycle.lua: font modified*\" 600\n"
             "action view font\nwait 10\n"
             "action savefont " + (dir / "cycle.quillery").string() + "\n"
             "action text AB\nwait 10\n");
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    auto saved = project::load(dir / "cycle.quillery");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->glyph("A")->color_layers.size(), 1u);
    EXPECT_EQ(saved->glyph("B")->color_layers.size(), 1u);
    ASSERT_TRUE(run.screenshot);
    EXPECT_FALSE(test::is_blank(*run.screenshot));
}

}  // namespace
}  // namespace quillery
