// quillery --lua: what a headless script run prints, where, and with which exit status.
#include <gtest/gtest.h>

#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

struct Case {
    std::string name;
    std::string script;   // written beside the font as s.lua
    std::string language;  // LANG of the run (no settings file: the language follows it)
    int status;
    std::string out;
    std::string err;  // ending in "…": a prefix
};

bool lua_mode_matches(const std::string& actual, const std::string& expected) {
    if (expected.ends_with("…")) return actual.starts_with(expected.substr(0, expected.size() - 3));
    return actual == expected;
}

TEST(LuaMode, EdgeCases) {
    test::TempDir dir;
    model::Font font;
    font.info.family = "Essai";
    font.glyphs.push_back(model::Glyph::make("a", 0x61));
    font.reindex();
    const fs::path font_path = dir / "f.quillery";
    ASSERT_TRUE(project::save(font, font_path));
    const std::string before = *files::read_bytes(font_path);
    test::write_file(dir / "helper.lua", "return {greet = function() return 'bonjour' end}");

    const std::vector<Case> cases = {
        {"reads only", "print(font.family, #font.glyphs) ui.message('done')", "fr_FR.UTF-8", 0, "Essai\t1\ndone\n", ""},
        {"module beside the script", "print(require('helper').greet())", "fr_FR.UTF-8", 0, "bonjour\n", ""},
        {"output kept on failure", "print('before') error('boom')", "fr_FR.UTF-8", 1, "before\n",
         "le script s'est arrêté sur une erreur : script:1: boom\n…"},
        {"english from the settings' language", "os.exit(3)", "en_US.UTF-8", 1, "",
         "the script stopped on an error: os.exit is disabled in Quillery\n…"},
        {"syntax error", "x = = 1", "fr_FR.UTF-8", 1, "",
         "erreur de syntaxe dans le script : script:1: unexpected symbol near '='\n"},
        {"dialogs answer themselves", "print(ui.ask('?', 12), ui.choose('t', {'a'}))", "en_US.UTF-8", 0, "12\tnil\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(dir / "s.lua", c.script);
        auto r = test::run_program({test::quillery_exe(), "--lua", (dir / "s.lua").string(), font_path.string()},
                                   {"LANG=" + c.language, "LC_ALL", "XDG_CONFIG_HOME=" + (dir / "config").string()});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(lua_mode_matches(r.err, c.err)) << r.err;
        // Nothing the script did changed the font, so nothing was written.
        EXPECT_EQ(*files::read_bytes(font_path), before);
        EXPECT_FALSE(fs::exists(dir / "f.quillery.tmp"));
    }

    auto missing_font = test::run_program({test::quillery_exe(), "--lua", (dir / "s.lua").string(),
                                           (dir / "none.quillery").string()},
                                          {"XDG_CONFIG_HOME=" + (dir / "config").string()});
    EXPECT_EQ(missing_font.status, 1);
    EXPECT_TRUE(missing_font.err.starts_with((dir / "none.quillery").string() + " : ")) << missing_font.err;
    auto missing_script = test::run_program({test::quillery_exe(), "--lua", (dir / "none.lua").string(),
                                             font_path.string()},
                                            {"XDG_CONFIG_HOME=" + (dir / "config").string()});
    EXPECT_EQ(missing_script.status, 1);
    EXPECT_EQ(missing_script.err, (dir / "none.lua").string() + " : dossier ou fichier introuvable\n");
}

// The saved font is the one the window would hold after the run: a glyph whose metric key
// names a glyph the script moved follows it, as it does when the window takes the font back.
TEST(LuaMode, TheSavedFontFollowsItsMetricKeys) {
    test::TempDir dir;
    model::Font font;
    font.info.family = "Essai";
    for (const char* name : {"C", "D"}) {
        auto g = model::Glyph::make(name);
        auto& l = g.layers[font.masters.front().id];
        l.width = 600;
        model::Contour c;
        c.closed = true;
        for (auto [x, y] : {std::pair{50.0, 0.0}, {50.0, 700.0}, {550.0, 700.0}, {550.0, 0.0}})
            c.nodes.push_back(model::Node{.x = x, .y = y, .kind = model::NodeKind::Line});
        l.contours.push_back(c);
        if (std::string_view(name) == "D") l.lsb_key = "=C";
        font.glyphs.push_back(std::move(g));
    }
    font.reindex();
    ASSERT_TRUE(project::save(font, dir / "f.quillery"));
    test::write_file(dir / "s.lua", "local l = layer('C', 'm01') "
                                    "for _, c in ipairs(l.contours) do for _, n in ipairs(c.nodes) do n.x = n.x + 30 end end "
                                    "set_contours('C', 'm01', l.contours)");
    auto r = test::run_program({test::quillery_exe(), "--lua", (dir / "s.lua").string(), (dir / "f.quillery").string(),
                                (dir / "out.quillery").string()},
                               {"LANG=en_US.UTF-8", "LC_ALL", "XDG_CONFIG_HOME=" + (dir / "config").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    auto saved = project::load(dir / "out.quillery");
    ASSERT_TRUE(saved) << saved.error();
    const auto left = [&](const char* name) { return saved->glyph(name)->layers.at("m01").contours.at(0).nodes.at(0).x; };
    EXPECT_EQ(left("C"), 80.0);
    EXPECT_EQ(left("D"), 80.0);
}

}  // namespace
}  // namespace quillery
