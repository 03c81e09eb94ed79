// The glyph sections and the font-wide lists of the dock in the real window, played by
// interface scripts: an anchor position typed in Anchors, a component snapped from
// Components and a rename reach the saved file, and undoing them brings back the original;
// then the sections and lists on the demonstration font, in English and in French.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/demo/demo.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

class GlyphSectionsScript : public test::GuiTest {};

// The demonstration font, with "eacute"'s mark moved off its anchor and unaligned, and an
// empty "A".
model::Font fixture_font() {
    model::Font font = demo::font();
    for (auto& [id, layer] : font.glyph("eacute")->layers) {
        layer.components.at(1).aligned = false;
        layer.components.at(1).xform.e += 37.0;
        layer.anchors = {model::Anchor{"top", 300, 700}};
    }
    model::Glyph a = model::Glyph::make("A", 0x41);
    for (const model::Master& m : font.masters) a.layers[m.id].width = 600;
    font.add_glyph(std::move(a));
    font.reindex();
    return font;
}

TEST_F(GlyphSectionsScript, AnchorComponentAndRenameAreSavedAndUndone) {
    test::TempDir dir;
    const auto fixture = dir / "fixture.quillery";
    const model::Font font = fixture_font();
    ASSERT_TRUE(project::save(font, fixture));
    const std::string master = font.masters.front().id;
    const double unplaced = font.glyph("eacute")->layers.at(master).components.at(1).xform.e;
    const std::string script = "action text é\n"
                               "wait 3\n"
                               "action savefont " + (dir / "start.quillery").string() + "\n"
                               // Components and Anchors sit below Metrics, Transform and Interpolation
                               // ("Metrics" also names a chip of the options bar: the header is the first).
                               "click \"Metrics\"#1\n"
                               "wait 2\n"
                               "click \"Transform\"\n"
                               "wait 2\n"
                               "click \"Interpolation\"\n"
                               "wait 3\n"
                               "dbl \"top x\"\n"
                               "wait 3\n"
                               "type 320\n"
                               "key Enter\n"
                               "wait 3\n"
                               "click \"Snap to anchors\"\n"
                               "wait 3\n"
                               "action dock 1\n"
                               "wait 3\n"
                               "click \"Name\"\n"
                               "wait 2\n"
                               "key A cmd\n"
                               "type eacute.ss01\n"
                               "key Enter\n"
                               "wait 3\n"
                               "action savefont " + (dir / "edited.quillery").string() + "\n"
                               "action history\n"
                               "click \"Glyph canvas\"\n"
                               "wait 2\n"
                               "key Z cmd\n"
                               "wait 2\n"
                               "key Z cmd\n"
                               "wait 2\n"
                               "key Z cmd\n"
                               "wait 3\n"
                               "action savefont " + (dir / "undone.quillery").string() + "\n"
                               "wait 3\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {fixture.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    auto edited = project::load(dir / "edited.quillery");
    ASSERT_TRUE(edited) << run.run.err;
    const model::Glyph* renamed = edited->glyph("eacute.ss01");
    ASSERT_TRUE(renamed) << run.widgets;
    const model::Layer& layer = renamed->layers.at(master);
    ASSERT_EQ(layer.anchors.size(), 1u);
    EXPECT_DOUBLE_EQ(layer.anchors[0].x, 320.0) << run.run.err;
    EXPECT_NE(layer.components.at(1).xform.e, unplaced);
    ASSERT_TRUE(std::filesystem::exists(dir / "undone.quillery"));
    EXPECT_EQ(test::read_file(dir / "undone.quillery"), test::read_file(dir / "start.quillery")) << run.run.err;
}

// The sections and lists on the demonstration font (with an empty "A"), in both languages;
// the screenshots are kept in QUILLERY_SHOTS when it names a folder.
TEST_F(GlyphSectionsScript, SectionsInEnglishAndFrench) {
    test::TempDir fonts;
    const auto fixture = fonts / "demo.quillery";
    ASSERT_TRUE(project::save(fixture_font(), fixture));
    struct Screen {
        const char* name;
        const char* script;
        std::vector<const char*> english;
        std::vector<const char*> french;
    };
    const std::vector<Screen> screens = {
        {"drawn-categories", "action view font\naction select H\naction dock 0\naction dock bottom 0\n",
         {"text-field \"Name\"", "label \"U+0048\"", "label \"drawn · compatible\"", "list-row \"Uppercase 3\""},
         {"text-field \"Nom\"", "label \"dessiné · compatible\"", "list-row \"Capitales 3\""}},
        {"empty-masters", "action view font\naction select A\naction dock 0\naction dock bottom 1\n",
         // The empty glyph's ghost: its source on the state line, and the button that adopts it.
         {"label \"empty \u00b7", "button \"Adopt the ghost\"", "label \"All glyphs are compatible.\"",
          "button \"Font info…\""},
         {"label \"vide \u00b7", "button \"Adopter le fantôme\"", "label \"Tous les glyphes sont compatibles.\"",
          "button \"Infos de fonte…\""}},
        {"several", "action view font\naction select H O o e\naction dock 0\n",
         {"label \"4 glyphs selected\"", "button \"Round coordinates\""},
         {"label \"4 glyphes sélectionnés\"", "button \"Arrondir les coordonnées\""}},
        {"composite", "action text é\naction dock 1\n",
         {"section-header \"Components (2)\"", "section-header \"Anchors (1)\"", "button \"Snap to anchors\""},
         {"section-header \"Composants (2)\"", "section-header \"Ancres (1)\"", "button \"Replacer sur les ancres\""}},
        {"summary", "action view font\naction dock 1\n",
         {"label \"Quillery Demo\"", "label \"wght 400–700\"", "button \"Open font info…\""},
         {"label \"Dessinateur\"", "button \"Ouvrir les infos de fonte…\""}},
    };
    for (const Screen& screen : screens) {
        for (const bool english : {true, false}) {
            const char* lang = english ? "LANG=en_US.UTF-8" : "LANG=fr_FR.UTF-8";
            SCOPED_TRACE(std::string(screen.name) + " " + lang);
            test::TempDir dir;
            const std::string script = std::string(screen.script) + "wait 8\n";
            const test::GuiRun run = test::run_interface_script(dir, script, {fixture.string()}, {lang});
            ASSERT_EQ(run.run.status, 0) << run.run.err;
            ASSERT_TRUE(run.screenshot) << run.run.err;
            EXPECT_FALSE(test::is_blank(*run.screenshot));
            for (const char* text : english ? screen.english : screen.french)
                EXPECT_TRUE(run.has_widget(text)) << text << "\n" << run.widgets;
            if (const char* keep = std::getenv("QUILLERY_SHOTS")) {
                std::filesystem::copy_file(dir / "screenshot.png",
                                           std::filesystem::path(keep) /
                                               (std::string("glyph-sections-") + screen.name + (english ? "-en" : "-fr") + ".png"),
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
    }
}

}  // namespace
}  // namespace quillery
