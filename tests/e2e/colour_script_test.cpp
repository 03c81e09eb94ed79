// Colour glyphs in the real window, played by interface scripts: a glyph made a colour glyph
// from its selected contours, a layer dragged up by its grip and another moved up through
// its row menu, a colour added and changed in the font info's COLOURS tab; the saved project
// exported and its COLR and CPAL tables read back by fontTools and checked by OTS. Then the
// Colour section's three forms and the palette section, in English and in French.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

model::Contour square(double x0, double y0, double x1, double y1) {
    model::Contour c;
    c.closed = true;
    for (auto [x, y] : {std::pair{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}) {
        model::Node n;
        n.x = x;
        n.y = y;
        c.nodes.push_back(n);
    }
    return c;
}

// "a" (two squares), "o" and "dot" (one each), and "c", a colour glyph of "o" in the text
// colour under "dot" in colour 1; palette green, amber.
model::Font colour_font() {
    model::Font font;
    font.info.family = "Couleurs";
    const std::string m = font.masters.front().id;
    auto add = [&](const char* name, std::uint32_t code, std::vector<model::Contour> contours) -> model::Glyph& {
        auto g = model::Glyph::make(name, code);
        g.layers[m].width = 500;
        g.layers[m].contours = std::move(contours);
        return font.glyphs[font.add_glyph(std::move(g))];
    };
    add("a", 'a', {square(50, 0, 250, 200), square(300, 300, 450, 500)});
    add("o", 'o', {square(50, 0, 450, 500)});
    add("dot", 0x2E, {square(200, 600, 300, 700)});
    add("c", 'c', {square(50, 0, 450, 500)}).color_layers = {{"o", 0xFFFF}, {"dot", 1}};
    font.palettes = {{{0x4A, 0xDE, 0x80, 0xFF}, {0xE0, 0xA3, 0x3A, 0xFF}}};
    font.reindex();
    return font;
}

class ColourScript : public test::GuiTest {};

TEST_F(ColourScript, EditedColourGlyphIsSavedAndExported) {
    test::TempDir dir;
    const fs::path fixture = dir / "fixture.quillery";
    ASSERT_TRUE(project::save(colour_font(), fixture));
    const fs::path dragged = dir / "dragged.quillery";
    const fs::path edited = dir / "edited.quillery";
    const std::string script = "action text a\n"
                               "wait 3\n"
                               "action dock 1\n"
                               "wait 3\n"
                               // The dock's divider pulled down: the whole Colour section shows.
                               "drag 1200 504 1200 880\n"
                               "wait 3\n"
                               "action color select 1\n"
                               "wait 2\n"
                               "action color plan\n"
                               "wait 3\n"
                               "click \"Create\"\n"
                               "wait 3\n"
                               // The bottom row (a.base) dragged by its grip onto the top row.
                               "glide \"Drag to reorder (or right-click the row)\"#2\n"
                               "down\n"
                               "wait 2\n"
                               "glide \"Layer a.accent · 0 · #4ade80\"\n"
                               "wait 2\n"
                               "up\n"
                               "wait 3\n"
                               "action save " + dragged.string() + "\n"
                               "wait 2\n"
                               // Then a.accent, now the bottom row, goes back up through its menu.
                               "rclick \"Layer a.accent · 0 · #4ade80\"\n"
                               "wait 3\n"
                               "click \"Move up one place\"\n"
                               "wait 3\n"
                               "action palette\n"
                               "wait 3\n"
                               "click \"+ Colour\"\n"
                               "wait 3\n"
                               "click \"Hex colour 3\"\n"
                               "wait 2\n"
                               "key A cmd\n"
                               "type #ff000080\n"
                               "key Enter\n"
                               "wait 3\n"
                               "action savefont " + edited.string() + "\n"
                               "wait 2\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {fixture.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    auto saved = project::load(edited);
    ASSERT_TRUE(saved) << run.run.err << run.widgets;

    // "a" split, its base dragged on top (a copy saved then), then its accent moved
    // back up through the row menu; the third colour changed.
    auto after_drag = project::load(dragged);
    ASSERT_TRUE(after_drag) << run.run.err;
    ASSERT_TRUE(after_drag->glyph("a"));
    EXPECT_EQ(after_drag->glyph("a")->color_layers,
              (std::vector<model::ColorLayer>{{"a.accent", 0}, {"a.base", 0xFFFF}}));
    const model::Glyph* a = saved->glyph("a");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->color_layers.size(), 2u) << run.widgets;
    EXPECT_EQ(a->color_layers[0], (model::ColorLayer{"a.base", 0xFFFF}));
    EXPECT_EQ(a->color_layers[1], (model::ColorLayer{"a.accent", 0}));
    const std::string m = saved->masters.front().id;
    EXPECT_EQ(saved->glyph("a.accent")->layers.at(m).contours.size(), 1u);
    EXPECT_EQ(saved->glyph("a.base")->layers.at(m).contours.size(), 1u);
    ASSERT_EQ(saved->palettes.size(), 1u);
    ASSERT_EQ(saved->palettes[0].size(), 3u);
    EXPECT_EQ(saved->palettes[0][2], (model::Rgba{0xFF, 0x00, 0x00, 0x80}));

    // The export of the saved file, read back.
    test::write_file(dir / "export.txt", "export ttf Couleurs.ttf\n");
    const auto exported = test::run_program(
        {test::quillery_exe(), "--batch", edited.string(), (dir / "export.txt").string(), dir.path().string()},
        {"LANG=en_US.UTF-8", "LC_ALL", "XDG_CONFIG_HOME=" + (dir / "config").string()});
    ASSERT_EQ(exported.status, 0) << exported.out << exported.err;
    const fs::path ttf = dir / "Couleurs.ttf";
    ASSERT_TRUE(fs::exists(ttf)) << exported.out;
    const auto ttx = test::run_program({"/usr/bin/python3", "-m", "fontTools.ttx", "-q", "-t", "COLR", "-t", "CPAL",
                                        "-o", "-", ttf.string()});
    ASSERT_EQ(ttx.status, 0) << ttx.err;
    const std::string& xml = ttx.out;
    auto in_order = [&](std::initializer_list<const char*> pieces) {
        std::size_t at = 0;
        for (const char* piece : pieces) {
            at = xml.find(piece, at);
            if (at == std::string::npos) return false;
        }
        return true;
    };
    EXPECT_TRUE(in_order({"<ColorGlyph name=\"a\">", "<layer colorID=\"65535\" name=\"a.base\"/>",
                          "<layer colorID=\"0\" name=\"a.accent\"/>"}))
        << xml;
    // The glyph "dot" draws the full stop: the binary names it by that character's production name.
    EXPECT_TRUE(in_order({"<ColorGlyph name=\"c\">", "<layer colorID=\"65535\" name=\"o\"/>",
                          "<layer colorID=\"1\" name=\"period\"/>"}))
        << xml;
    EXPECT_TRUE(in_order({"<color index=\"0\" value=\"#4ADE80FF\"/>", "<color index=\"1\" value=\"#E0A33AFF\"/>",
                          "<color index=\"2\" value=\"#FF000080\"/>"}))
        << xml;
    if (!fs::exists("/usr/bin/ots-sanitize")) GTEST_SKIP() << "ots-sanitize missing";
    const auto ots = test::run_program({"/usr/bin/ots-sanitize", ttf.string()});
    EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
}

// The three forms of the Colour section and the palette section, in both languages; the
// screenshots are kept in QUILLERY_SHOTS when it names a folder.
TEST_F(ColourScript, FormsAndPalettesInEnglishAndFrench) {
    test::TempDir fonts;
    const fs::path fixture = fonts / "colours.quillery";
    ASSERT_TRUE(project::save(colour_font(), fixture));
    struct Screen {
        const char* name;
        const char* script;
        std::vector<const char*> english;
        std::vector<const char*> french;
    };
    // The inspector's screens pull the dock's divider down, so that the whole section shows.
    const std::vector<Screen> screens = {
        {"colour-glyph", "action text c\naction dock 1\nwait 3\ndrag 1200 504 1200 880\n",
         {"label \"Layers, top to bottom\"", "button \"Layer dot · 1 · #e0a33a\"", "button \"Layer o · Text\"",
          "button \"Rebuild from the layers\"", "label \"1\u00a0contour\""},
         {"label \"Calques, du dessus vers le fond\"", "button \"Calque o · Texte\"",
          "button \"Refaire depuis les calques\""}},
        {"layer-of", "action text o\naction dock 1\nwait 3\ndrag 1200 504 1200 880\n",
         {"label \"Layer of c · Text\"", "button \"Open c\""},
         {"label \"Calque de c · Texte\"", "button \"Ouvrir c\""}},
        {"make-form", "action text a\naction dock 1\nwait 3\ndrag 1200 504 1200 880\naction color select 1\naction color plan\n",
         {"label \"Make a colour glyph\"", "label \"The selection (1\u00a0contour)\"", "label \"→ a.accent · colour 0\"",
          "label \"The rest (1\u00a0contour)\"", "button \"Create\""},
         {"label \"Faire un glyphe couleur\"", "label \"La sélection (1\u00a0contour)\"",
          "label \"→ a.base · Texte\"", "button \"Créer\""}},
        {"palettes", "action palette\n",
         {"chip \"Palette 1 · default\"", "button \"Colour 2\"", "text-field \"Hex colour 1\"", "label \"Text\"",
          "button \"+ Colour\"", "button \"Show the colour glyphs\""},
         {"chip \"Palette 1 · défaut\"", "button \"Couleur 2\"", "button \"+ Couleur\"",
          "button \"Voir les glyphes couleur\""}},
    };
    for (const Screen& screen : screens)
        for (const bool english : {true, false}) {
            const char* lang = english ? "LANG=en_US.UTF-8" : "LANG=fr_FR.UTF-8";
            SCOPED_TRACE(std::string(screen.name) + " " + lang);
            test::TempDir dir;
            const test::GuiRun run =
                test::run_interface_script(dir, std::string(screen.script) + "wait 8\n", {fixture.string()}, {lang});
            ASSERT_EQ(run.run.status, 0) << run.run.err;
            ASSERT_TRUE(run.screenshot) << run.run.err;
            EXPECT_FALSE(test::is_blank(*run.screenshot));
            for (const char* text : english ? screen.english : screen.french)
                EXPECT_TRUE(run.has_widget(text)) << text << "\n" << run.widgets;
            if (const char* keep = std::getenv("QUILLERY_SHOTS"))
                fs::copy_file(dir / "screenshot.png",
                              fs::path(keep) / (std::string("colour-") + screen.name + (english ? "-en" : "-fr") + ".png"),
                              fs::copy_options::overwrite_existing);
        }
}

}  // namespace
}  // namespace quillery
