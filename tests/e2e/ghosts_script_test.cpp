// Ghosts in the real window: adopted from a cell and from the keyboard (the saved project
// holds the proposals), drawn behind an empty glyph with their caption, and the new
// handwritten font made by the assistant from the welcome screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app/app.h"
#include "app/app/fonts.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "core/propose/propose.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

class GhostsScript : public test::GuiTest {};

// Mulish's Latin letters, "d" and "q" emptied in every master.
model::Font letters_without_d_q() {
    auto whole = app::load_font_file((test::corpus_dir() / "mulish/Mulish.glyphs").string());
    if (!whole) throw std::runtime_error(whole.error().message_in(true));
    model::Font font = std::move(*whole);
    std::erase_if(font.glyphs, [](const model::Glyph& g) {
        return g.name.size() != 1 || !std::isalpha(static_cast<unsigned char>(g.name[0]));
    });
    font.reindex();
    for (const char* n : {"d", "q"})
        for (auto& [id, layer] : font.glyph(n)->layers) layer = model::Layer{.width = layer.width};
    return font;
}

TEST_F(GhostsScript, AdoptedFromTheKeyAndTheCellMenuIntoTheSavedProject) {
    test::TempDir dir;
    const model::Font font = letters_without_d_q();
    ASSERT_TRUE(project::save(font, dir / "start.quillery"));
    const std::string script = "waitfor \"d\"\nclick \"d\"\nkey A cmd shift\nwait 2\n"
                               "action savefont " + (dir / "one.quillery").string() + "\n"
                               "action select q\naction adopt\nwait 2\n"
                               "action savefont " + (dir / "two.quillery").string() + "\n"
                               "key Z cmd\nwait 2\n"
                               "action savefont " + (dir / "undone.quillery").string() + "\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {(dir / "start.quillery").string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;

    auto one = project::load(dir / "one.quillery");
    auto two = project::load(dir / "two.quillery");
    auto undone = project::load(dir / "undone.quillery");
    ASSERT_TRUE(one && two && undone) << run.run.err;
    for (const model::Master& m : font.masters) {
        const std::optional<double> stem = propose::stem_width(font, m.id);
        const propose::MasterStem s = stem ? propose::MasterStem::known(*stem) : propose::MasterStem::absent();
        for (const char* n : {"d", "q"}) {
            const auto expected = propose::propose_glyph(font, m.id, n, s, nullptr, false);
            ASSERT_TRUE(expected) << n;
            EXPECT_EQ(expected->source.kind, propose::ProposalSource::Mirror);
            EXPECT_TRUE(project::same_saved(two->glyph(n)->layers.at(m.id), expected->layer)) << n << " " << m.name;
        }
        EXPECT_TRUE(project::same_saved(one->glyph("d")->layers.at(m.id), two->glyph("d")->layers.at(m.id)));
        EXPECT_TRUE(one->glyph("q")->layers.at(m.id).contours.empty()) << "q waits for its own command";
        EXPECT_TRUE(undone->glyph("q")->layers.at(m.id).contours.empty());
        EXPECT_FALSE(undone->glyph("d")->layers.at(m.id).contours.empty());
    }
    EXPECT_TRUE(two->glyph("d")->note.empty()) << "drawings of the font's own letters carry no note";
}

TEST_F(GhostsScript, TheGhostAndItsCaptionBehindAnEmptyGlyph) {
    test::TempDir dir;
    ASSERT_TRUE(project::save(letters_without_d_q(), dir / "start.quillery"));
    const std::string ref = (test::corpus_dir() / "source-sans/SourceSans3-Regular.ttf.woff2").string();
    const std::string base = "ghostfont " + ref + "\naction text d\nwaitfor \"Glyph canvas\"\nwait 3\n";
    test::TempDir other;
    const test::GuiRun shown = test::run_interface_script(dir, "action " + base, {(dir / "start.quillery").string()});
    const test::GuiRun hidden =
        test::run_interface_script(other, "action show ghost off\naction " + base, {(dir / "start.quillery").string()});
    ASSERT_TRUE(shown.screenshot && hidden.screenshot) << shown.run.err << hidden.run.err;
    std::filesystem::copy_file(dir / "screenshot.png", "/tmp/ghosts_canvas.png", std::filesystem::copy_options::overwrite_existing);
    // The same frame but for the ghost: the two pictures differ only inside the canvas.
    std::size_t different = 0;
    for (int y = 0; y < shown.screenshot->height; ++y)
        for (int x = 0; x < shown.screenshot->width; ++x)
            different += test::pixel(*shown.screenshot, x, y) != test::pixel(*hidden.screenshot, x, y);
    EXPECT_GT(different, 400u);
}

TEST_F(GhostsScript, TheHandwrittenAssistantFromTheWelcomeCard) {
    test::TempDir dir;
    const std::string script = "waitfor \"Handwritten font…\"\nclick \"Handwritten font…\"\nwaitfor \"Create the font\"\n"
                               "click \"Initial and final forms\"\nwait 1\nclick \"Create the font\"\nwait 3\n"
                               "action savefont " + (dir / "hand.quillery").string() + "\n";
    const test::GuiRun run = test::run_interface_script(dir, script);
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    auto font = project::load(dir / "hand.quillery");
    ASSERT_TRUE(font) << run.run.err;
    EXPECT_EQ(font->info.family, "Handwritten");
    const model::Master& m = font->masters.front();
    EXPECT_EQ(m.ascender, 780);
    EXPECT_EQ(m.cap_height, 660);
    EXPECT_EQ(m.x_height, 430);
    EXPECT_EQ(m.descender, -240);
    EXPECT_EQ(m.italic_angle, 8);
    ASSERT_FALSE(m.guides.empty());
    EXPECT_EQ(m.guides.front().y, 215);
    for (const char* n : {"a", "z", "A", "eacute", "Ccedilla", "a.init", "a.fina"}) {
        const model::Glyph* g = font->glyph(n);
        ASSERT_TRUE(g) << n;
        for (const auto& [id, layer] : g->layers) EXPECT_TRUE(layer.ink.has_value()) << n << " carries the brush";
    }

    // The font exported from the saved project by a batch run shapes a word's first and last
    // letters with their forms.
    test::write_file(dir / "export.txt", "export ttf hand.ttf\n");
    const test::RunResult exported =
        test::run_program({test::quillery_exe(), "--batch", (dir / "hand.quillery").string(), (dir / "export.txt").string(),
                           dir.path().string()},
                          {"LANG=en_US.UTF-8", "LC_ALL", "XDG_CONFIG_HOME=" + (dir / "config").string()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    ASSERT_TRUE(std::filesystem::exists(dir / "hand.ttf")) << exported.out;
    const test::RunResult shaped = test::run_program({"/usr/bin/hb-shape", (dir / "hand.ttf").string(), "aaa"});
    ASSERT_EQ(shaped.status, 0) << shaped.err;
    EXPECT_NE(shaped.out.find("a.init"), std::string::npos) << shaped.out;
    EXPECT_NE(shaped.out.find("a.fina"), std::string::npos) << shaped.out;
}

}  // namespace
}  // namespace quillery
