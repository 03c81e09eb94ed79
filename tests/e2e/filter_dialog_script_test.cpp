// The filter dialog played by interface scripts: the live preview shows on screen, Cancel
// and saving during a preview write the unfiltered drawing, Apply writes the core
// operation's layer and undo the bytes of the start; the dialog speaks French too.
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

// Adds nothing to GuiTest; it gives these tests their own suite name.
class FilterDialogScript : public test::GuiTest {};

// Compares red, green and blue and ignores alpha. Images of different sizes return SIZE_MAX, which
// exceeds any threshold a caller sets.
std::size_t differing_pixels(const platform::Image& a, const platform::Image& b) {
    if (a.width != b.width || a.height != b.height) return SIZE_MAX;
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4)
        if (a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2]) ++n;
    return n;
}

// Builds one script line, newline included, so calls can be chained with other steps. The file
// goes in the test's temporary directory, where the test reads it back after the run.
std::string savefont(const test::TempDir& dir, const char* name) {
    return "action savefont " + (dir / name).string() + "\n";
}

// The same road on the demonstration font and on Mulish: preview, Cancel, preview and save,
// Apply, undo.
void play_round_corners(const std::vector<std::string>& args, const model::Font& font, const char* glyph) {
    test::TempDir dir;
    const std::string line = std::string("action text ") + glyph + "\n";
    // A separate run without the filter gives the reference screen. It uses the same glyph,
    // arguments and wait as the filtered run, so the preview is what should separate the two
    // screenshots.
    const test::GuiRun plain = test::run_interface_script(dir, line + "wait 3\n", args);
    ASSERT_TRUE(plain.screenshot) << plain.run.err;

    // The order matters: each save captures the state left by the step before it. The start is
    // saved first, then the drawing under an open preview, after Cancel, after Apply and after
    // undo. The filter is then opened a last time and left open, because the screenshot and the
    // widget list are examined with the dialog still showing.
    const std::string script = savefont(dir, "start.quillery") + line + "action filter round 30\nwait 3\n" +
                               savefont(dir, "previewed.quillery") + "click \"Cancel\"\nwait 2\n" +
                               savefont(dir, "cancelled.quillery") + "action filter round 30\nwait 3\n" +
                               "click \"Apply\"\nwait 2\n" + savefont(dir, "applied.quillery") + "key Z cmd\nwait 2\n" +
                               savefont(dir, "undone.quillery") + "action filter round 30\nwait 3\n";
    const test::GuiRun run = test::run_interface_script(dir, script, args);
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    // Each save has to be reported as ok before its file is compared, so a failed save shows up by
    // name here and not as a puzzling byte difference later.
    for (const char* name : {"start", "previewed", "cancelled", "applied", "undone"})
        ASSERT_NE(run.run.err.find(std::string(name) + ".quillery : ok"), std::string::npos) << name << "\n" << run.run.err;

    // The last frame shows a preview: it differs from the unfiltered screen.
    ASSERT_TRUE(run.screenshot);
    EXPECT_GT(differing_pixels(*plain.screenshot, *run.screenshot), 200u);
    EXPECT_TRUE(run.has_widget("button \"Apply\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("text-field \"Radius (units)\"")) << run.widgets;

    const std::string start = test::read_file(dir / "start.quillery");
    // Two empty strings would compare equal, so the three comparisons below mean something only if
    // the start has content.
    ASSERT_FALSE(start.empty());
    // EXPECT_TRUE with == keeps a failure short; EXPECT_EQ would print both files in full.
    EXPECT_TRUE(test::read_file(dir / "previewed.quillery") == start);  // saving during a preview
    EXPECT_TRUE(test::read_file(dir / "cancelled.quillery") == start);
    EXPECT_TRUE(test::read_file(dir / "undone.quillery") == start);

    auto applied = project::load(dir / "applied.quillery");
    ASSERT_TRUE(applied) << applied.error();
    const std::string master = font.masters.front().id;
    // This is a copy, because round_corners changes the layer it receives and the caller's font
    // must stay as it was.
    model::Layer expected = font.glyph(glyph)->layers.at(master);
    // A result of zero would mean the expected layer was never changed, and the comparison below
    // could then pass without Apply having done anything.
    ASSERT_GT(edit::round_corners(expected, {}, 30), 0u);
    // One side was written by the window and loaded from disk, the other computed in memory with
    // the same radius of 30. The master's id is taken from the original font, so it must survive
    // the save.
    EXPECT_TRUE(project::same_saved(applied->glyph(glyph)->layers.at(master), expected));
}

TEST_F(FilterDialogScript, RoundCornersOnTheDemoFont) { play_round_corners({"--demo"}, demo::font(), "H"); }

TEST_F(FilterDialogScript, RoundCornersOnMulish) {
    const std::filesystem::path file = test::corpus_dir() / "mulish/Mulish.glyphs";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus absent";
    // The test opens the same source that the window receives as its argument, so the expected
    // layer starts from the same drawing.
    auto font = open::open_font(file.string());
    ASSERT_TRUE(font.has_value());
    play_round_corners({file.string()}, *font, "H");
}

TEST_F(FilterDialogScript, FrenchTitleLabelsAndHints) {
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(dir, "action text H\naction filter offset 12\nwait 3\n", {"--demo"},
                                                        {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    // The last entry has no closing quote on purpose: it matches the beginning of a longer hint.
    // The spaces inside the French quotation marks are no-break spaces, U+00A0, and ordinary
    // spaces would not match.
    for (const char* line : {"text-field \"Décalage horizontal\"", "text-field \"Décalage vertical\"", "toggle \"Épaissir\"",
                             "toggle \"vifs\"", "toggle \"Conserver la hauteur du dessin\"",
                             "toggle \"Aperçu sur le glyphe édité\"", "button \"Appliquer\"", "button \"Annuler\"",
                             "label \"«\u00a0Trait\u00a0» développe"})
        EXPECT_NE(run.widgets.find(line), std::string::npos) << line << "\n" << run.widgets;
    EXPECT_TRUE(run.has_widget("heading \"Décaler le contour\"")) << run.widgets;
}

// Every glyph of Signika through the background task: one step, undone to the bytes of the start.
TEST_F(FilterDialogScript, EveryGlyphOfSignikaTakesTheTaskRoad) {
    const std::filesystem::path file = test::corpus_dir() / "signika/Signika.glyphs";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus absent";
    test::TempDir dir;
    // Ctrl+A in the font view selects the glyphs before the filter opens. The wait after Apply is
    // far longer than the others, since the save that follows must find the work on the whole font
    // finished. The history is printed last, once the undo has taken place.
    const std::string script = savefont(dir, "start.quillery") + "action view font\nkey A cmd\nwait 2\n" +
                               "action filter round 30\nwait 2\nclick \"Apply\"\nwait 30\n" +
                               savefont(dir, "applied.quillery") + "key Z cmd\nwait 2\n" + savefont(dir, "undone.quillery") +
                               "action history\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {file.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    for (const char* name : {"start", "applied", "undone"})
        ASSERT_NE(run.run.err.find(std::string(name) + ".quillery : ok"), std::string::npos) << name << "\n" << run.run.err;
    // Entry 1 is marked as undone, which shows that a single Ctrl+Z reached the filter's step.
    EXPECT_NE(run.run.err.find("historique 1 (annulé) : Round corners"), std::string::npos) << run.run.err;
    const std::string start = test::read_file(dir / "start.quillery");
    // The applied file must differ from the start; otherwise the undo check below would hold even
    // if the filter had changed nothing.
    EXPECT_FALSE(test::read_file(dir / "applied.quillery") == start);
    EXPECT_TRUE(test::read_file(dir / "undone.quillery") == start);
}

}  // namespace
}  // namespace quillery
