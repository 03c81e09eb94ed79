// The font overview in the real window: clicks and the arrow keys on the cells, Ctrl+A, Enter opening the Edit view, Delete, the list with its sort and the
// `font` command, on the demonstration font, Signika and Mulish. Screenshots stay in the
// test's folder when QUILLERY_KEEP_SHOTS names a folder to copy them to.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

void fontview_script_keep(const test::TempDir& dir, const std::string& name) {
    const char* folder = std::getenv("QUILLERY_KEEP_SHOTS");
    if (!folder || !*folder) return;
    std::error_code ec;
    fs::copy_file(dir / "screenshot.png", fs::path(folder) / name, fs::copy_options::overwrite_existing, ec);
}

bool selected(const test::GuiRun& run, const std::string& description) {
    const std::string line = run.widget_line("list-row \"" + description + "\"");
    return line.find(" selected") != std::string::npos;
}

TEST(FontviewScript, ClicksKeysAndOpeningOnTheDemoFont) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    // A click, then Shift+Right extends the selection to the next cell.
    test::GuiRun run = test::run_interface_script(dir, "waitfor \"H\"\nclick \"H\"\nkey ArrowRight shift\nwait 3\n", {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot);
    EXPECT_FALSE(test::is_blank(*run.screenshot));
    fontview_script_keep(dir, "fontview-grid.png");
    EXPECT_TRUE(selected(run, "H  U+0048")) << run.widgets;
    EXPECT_TRUE(selected(run, "O  U+004F")) << run.widgets;
    EXPECT_FALSE(selected(run, "o  U+006F")) << run.widgets;
    EXPECT_TRUE(run.has_widget("list-row \"space  U+0020\"")) << run.widgets;

    // Ctrl+A selects every glyph (a click with a modifier held is not scriptable).
    run = test::run_interface_script(dir, "waitfor \"H\"\nclick \"H\"\nkey A cmd\nwait 3\n", {"--demo"});
    EXPECT_TRUE(selected(run, "eacute  U+00E9")) << run.widgets;
    EXPECT_TRUE(selected(run, "space  U+0020")) << run.widgets;

    // Enter opens the selection in the Edit view.
    run = test::run_interface_script(dir, "waitfor \"H\"\nclick \"O\"\nkey Enter\nwaitfor \"Glyph canvas\"\nwait 2\n",
                                     {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_TRUE(run.has_widget("canvas \"Glyph canvas\"")) << run.widgets;
}

TEST(FontviewScript, DeleteAndTheListCommandsAreSaved) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const fs::path out = dir / "out.quillery";
    const std::string script = "waitfor \"H\"\nclick \"n\"\nkey Delete\nwait 2\naction font list\naction font sort lsb\n"
                               "action font set o width 512\nwait 4\naction savefont " +
                               out.string() + "\nwait 2\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    fontview_script_keep(dir, "fontview-list.png");
    auto saved = project::load(out);
    ASSERT_TRUE(saved) << run.run.err;
    EXPECT_FALSE(saved->glyph("n"));
    ASSERT_TRUE(saved->glyph("o"));
    EXPECT_EQ(saved->glyph("o")->layers.at(saved->masters.front().id).width, 512.0);
    // The list shows its header, sorted by the left sidebearing.
    EXPECT_NE(run.widget_line("button \"Sort by\u00a0left sidebearing\"").find(" selected"), std::string::npos) << run.widgets;
    EXPECT_TRUE(run.has_widget("toggle \"Export · o\"")) << run.widgets;
}

TEST(FontviewScript, SuggestionCardsComposeAndHide) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const fs::path out = dir / "out.quillery";
    // The first card composes the accented letters whose base and marks are drawn.
    const std::string script = "waitfor \"H\"\nwait 2\nclick \"Compose\"\nwait 3\naction savefont " +
                               out.string() + "\nwait 2\n";
    test::GuiRun run = test::run_interface_script(dir, script, {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    fontview_script_keep(dir, "fontview-cards.png");
    auto saved = project::load(out);
    ASSERT_TRUE(saved) << run.run.err;
    for (const char* name : {"Oacute", "oacute", "nacute"}) {
        const model::Glyph* g = saved->glyph(name);
        ASSERT_TRUE(g) << name;
        EXPECT_FALSE(g->layers.at(saved->masters.front().id).components.empty()) << name;
    }
    // The composable card has gone; the marks and alternates cards take its place.
    EXPECT_FALSE(run.has_widget("label \"3\u00a0accented letters can be composed\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("button \"Show the marks\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("icon-button \"Hide for this font (the Glyph menu keeps the commands)\"")) << run.widgets;
}

TEST(FontviewScript, LargeFontsScrollWithTheCursor) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path signika = test::corpus_dir() / "signika" / "Signika.glyphs";
    const fs::path mulish = test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace";
    if (!fs::exists(signika) || !fs::exists(mulish)) GTEST_SKIP() << "corpus missing";
    test::TempDir dir;
    // Forty rows down from the first glyph: the cursor's cell is laid out and selected.
    std::string script = "waitfor \"A\" 600\nclick \"A\"\n";
    for (int i = 0; i < 40; ++i) script += "key ArrowDown\n";
    script += "wait 3\n";
    test::GuiRun run = test::run_interface_script(dir, script, {signika.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    fontview_script_keep(dir, "fontview-signika.png");
    std::size_t selected_rows = 0;
    std::istringstream lines(run.widgets);
    // The dock's category list keeps a selected row of its own: "All" and the glyph count.
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("list-row ") && !line.starts_with("list-row \"All ") &&
            line.find(" selected") != std::string::npos)
            ++selected_rows;
    EXPECT_EQ(selected_rows, 1u) << run.widgets;
    EXPECT_FALSE(selected(run, "A  U+0041"));

    run = test::run_interface_script(dir, "waitfor \"A\" 600\naction font list\naction font sort rsb desc\nwait 20\n",
                                     {mulish.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    fontview_script_keep(dir, "fontview-mulish-list.png");
    EXPECT_NE(run.widget_line("button \"Sort by\u00a0right sidebearing\"").find(" selected"), std::string::npos) << run.widgets;
}

TEST(FontviewScript, AddGlyphsWindowAddsWithCtrlEnter) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const fs::path out = dir / "added.quillery";
    // A first run leaves the window open for its screenshot.
    test::GuiRun run = test::run_interface_script(
        dir, "waitfor \"H\"\nclick \"Add glyphs…\"\nwaitfor \"Character sets\"\ntype è b\nwait 3\n", {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    fontview_script_keep(dir, "fontview-add-glyphs.png");
    EXPECT_TRUE(run.has_widget("label \"2\u00a0new: egrave b\"")) << run.widgets;
    run = test::run_interface_script(dir,
                                     "waitfor \"H\"\nclick \"Add glyphs…\"\nwaitfor \"Character sets\"\ntype è b\nwait 2\n"
                                     "key Enter cmd\nwaitgone \"Character sets\"\naction savefont " +
                                         out.string() + "\nwait 2\n",
                                     {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    auto saved = project::load(out);
    ASSERT_TRUE(saved) << run.run.err;
    EXPECT_TRUE(saved->glyph("egrave"));
    EXPECT_TRUE(saved->glyph("b"));
    // The added glyphs are selected in the overview.
    EXPECT_TRUE(selected(run, "b  U+0062")) << run.widgets;
}

TEST(FontviewScript, WelcomeCards) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    test::GuiRun run = test::run_interface_script(dir, "wait 3\n");
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    fontview_script_keep(dir, "welcome.png");
    EXPECT_TRUE(run.has_widget("button \"New empty font (Ctrl+N)\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("chip \"Demo font\"")) << run.widgets;
    // The first card leaves the start document's overview.
    run = test::run_interface_script(dir, "waitfor \"New empty font\"\nclick \"New empty font\"\nwait 3\n");
    EXPECT_FALSE(run.has_widget("button \"New empty font (Ctrl+N)\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("list-row \"A  U+0041\"")) << run.widgets;
    // The demonstration font opens as a document of its own.
    run = test::run_interface_script(dir, "waitfor \"Demo font\"\nclick \"Demo font\"\nwait 3\n");
    EXPECT_TRUE(run.has_widget("list-row \"H  U+0048\"")) << run.widgets;
    // The Lab chip shows the Lab view.
    run = test::run_interface_script(dir, "waitfor \"Lab\"\nclick \"Lab\"\nwait 3\n");
    EXPECT_FALSE(run.has_widget("chip \"Demo font\"")) << run.widgets;
}

}  // namespace
}  // namespace quillery
