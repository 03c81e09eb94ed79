// The Board view on a real family (Mulish, from its Glyphs source) in both languages: the
// View menu's Board entries open the send and export windows, the send window previews the
// selection through the staff and names what the typed target designates, and every view's
// options bar shows its own controls. The screenshots are kept in QUILLERY_SHOTS when it
// names a folder.
#include <filesystem>
#include <regex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/board/board.h"
#include "core/model/board.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

const fs::path mulish = test::corpus_dir() / "mulish" / "Mulish.glyphs";

std::vector<std::string> language(bool english) {
    return {english ? "LANG=en_US.UTF-8" : "LANG=fr_FR.UTF-8"};
}

class BoardOnMulish : public test::GuiTest {};

// A staff with a rectangle over it: the menu opens the send window, the typed target names a
// glyph of Mulish or a new one, the preview's summary counts the rectangle, and the send
// writes it into the glyph scaled by the staff.
TEST_F(BoardOnMulish, SendWindowFromTheViewMenuPreviewsAndSends) {
    ASSERT_TRUE(fs::exists(mulish));
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "French");
        test::TempDir dir;
        const std::string script = fmt::format(
            "action view board\nwait 3\n"
            "action board text Mulish\n"
            "action board staff 0 -2000\n"
            "action board rect 100 -2000 300 -1300\n"
            "action board select 2\nwait 2\n"
            "click \"{0}\"\nwait 3\nclick \"{1}\"\nwait 3\nclick \"{2}\"\nwait 4\n"
            "action board sendwin eacute\nwait 4\n"
            "action savefont {3}/before.quillery\n"
            "action board send rect.board\n"
            "action savefont {3}/sent.quillery\n"
            "action board sendwin eacute\nwait 4\n",
            english ? "View" : "Affichage", english ? "Board" : "Planche",
            english ? "Send to glyph…" : "Envoyer vers le glyphe…", dir.path().string());
        const test::GuiRun run = test::run_interface_script(dir, script, {mulish.string()}, language(english));
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        test::keep_screenshot(dir.path(), english ? "board-send-en.png" : "board-send-fr.png");
        // Mulish has an eacute: the line says so.
        EXPECT_TRUE(run.has_widget(english ? "label \"eacute · exists\"" : "label \"eacute · existe\"")) << run.widgets;
        // The preview counts the one rectangle.
        EXPECT_NE(run.widgets.find(english ? " · 1\u00a0contour\"" : " · 1\u00a0contour\""), std::string::npos)
            << run.widgets;
        EXPECT_FALSE(run.has_widget(english ? "label \"No staff under the selection.\""
                                            : "label \"Aucune portée sous la sélection.\""));
        EXPECT_NE(run.run.err.find("board send : "), std::string::npos) << run.run.err;

        auto before = project::load(dir / "before.quillery");
        auto sent = project::load(dir / "sent.quillery");
        ASSERT_TRUE(before && sent);
        EXPECT_EQ(before->glyph("rect.board"), nullptr);
        const model::Glyph* g = sent->glyph("rect.board");
        ASSERT_NE(g, nullptr);
        const model::Master& master = sent->masters.front();
        const model::Layer& layer = g->layers.at(master.id);
        ASSERT_EQ(layer.contours.size(), 1u);
        // The staff's cap height becomes the master's: the rectangle's top lands there.
        double top = -1e9, bottom = 1e9;
        for (const model::Node& n : layer.contours[0].nodes) top = std::max(top, n.y), bottom = std::min(bottom, n.y);
        EXPECT_NEAR(bottom, 0.0, 1e-6);
        const auto& staff = std::get<board::Staff>(sent->boards[0].items[1]);
        EXPECT_NEAR(top, 700.0 * master.cap_height / staff.cap_height, 1e-6);
    }
}

// View › Board › Export… and Staff from master bring the Board view forward from another view.
TEST_F(BoardOnMulish, ViewMenuBoardEntriesSwitchToTheBoard) {
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "French");
        test::TempDir dir;
        const std::string menu = english ? "click \"View\"\nwait 3\nclick \"Board\"\nwait 3\n"
                                         : "click \"Affichage\"\nwait 3\nclick \"Planche\"\nwait 3\n";
        const std::string script = fmt::format(
            "action text a\nwait 3\n"
            "{0}click \"{1}\"\nwait 4\n"
            "action board canvas\n"
            "{0}click \"{2}\"\nwait 4\n",
            menu, english ? "Staff from master" : "Portée depuis le master", english ? "Export…" : "Exporter…");
        const test::GuiRun run = test::run_interface_script(dir, script, {mulish.string()}, language(english));
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        test::keep_screenshot(dir.path(), english ? "board-export-en.png" : "board-export-fr.png");
        EXPECT_NE(run.run.err.find("1 objet(s)"), std::string::npos) << run.run.err;
        EXPECT_TRUE(run.has_widget(english ? "canvas \"Board canvas\"" : "canvas \"Zone de dessin de la planche\""))
            << run.widgets;
        // The export window is open over the board.
        EXPECT_TRUE(run.has_widget(english ? "label \"Whole board\"" : "label \"Planche entière\"")) << run.widgets;
    }
}

// Each view's options bar in both languages: the Font view's options in their order with the
// summary, the glyph editor's zoom group, the Board options.
TEST_F(BoardOnMulish, OptionsBarOfEachView) {
    struct Case {
        const char* view;
        const char* name;
        std::vector<std::string> en, fr;
    };
    const std::vector<Case> cases = {
        {"font", "font",
         {"button \"Add glyphs…\"", "chip \"Grid\"", "chip \"List\"", "chip \"M\""},
         {"button \"Ajouter des glyphes…\"", "chip \"Grille\"", "chip \"Liste\"", "chip \"M\""}},
        // The Fit buttons are named by their shortcut.
        {"edit", "edit", {"button \"Ctrl+0\""}, {"button \"Ctrl+0\""}},
        {"board", "board", {"button \"Export…\"", "button \"Cmd+0\""}, {"button \"Exporter…\"", "button \"Cmd+0\""}},
    };
    for (const Case& c : cases) {
        for (const bool english : {true, false}) {
            SCOPED_TRACE(fmt::format("{} {}", c.view, english ? "en" : "fr"));
            test::TempDir dir;
            const std::string open = std::string(c.view) == "edit" ? "action text a\nwait 4\n" : "";
            const std::string script = fmt::format("{}action view {}\nwait 4\n", open, c.view);
            const test::GuiRun run = test::run_interface_script(dir, script, {mulish.string()}, language(english));
            ASSERT_EQ(run.run.status, 0) << run.run.err;
            test::keep_screenshot(dir.path(), fmt::format("bar-{}-{}.png", c.name, english ? "en" : "fr"));
            for (const std::string& w : english ? c.en : c.fr) EXPECT_TRUE(run.has_widget(w)) << w << "\n" << run.widgets;
        }
    }
}

}  // namespace
}  // namespace quillery
