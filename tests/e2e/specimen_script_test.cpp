// The Scanned-specimen window on the real program: a rendered card opened, transcribed and built
// from the command line, then driven by `specimen` script lines (the band, a frame, the reading
// printed, a report, a folder of cards, the recognition), with the window shown in English and
// in French.
#include <filesystem>

#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model/scan.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

const char* const PEERS = QUILLERY_SOURCE_DIR "/tests/support/card_peers.py";
const char* const CARD_TEXT = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnopqrstuvwxyz\n1234567890 &$£+=<>/@";

class SpecimenScript : public test::GuiTest {
protected:
    void SetUp() override {
        test::GuiTest::SetUp();
        if (IsSkipped()) return;
        if (!fs::exists("/usr/bin/hb-view") || !fs::exists(test::corpus_dir() / "source-sans"))
            GTEST_SKIP() << "hb-view or the corpus missing";
        card = dir / "card.png";
        const auto run = test::run_program({"/usr/bin/python3", PEERS, "render",
                                            (test::corpus_dir() / "source-sans" / "SourceSans3-Regular.ttf").string(),
                                            "90", card.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        fs::create_directories(dir / "cards");
        fs::copy_file(card, dir / "cards" / "fiche.png");
        test::write_file(dir / "cards" / "fiche.txt", CARD_TEXT);
    }

    test::GuiRun play(const std::string& script, bool english) {
        std::vector<std::string> env;
        if (!english) env = {"LANG=fr_FR.UTF-8"};
        return test::run_interface_script(
            dir, script,
            {"--specimen=" + card.string(), std::string("--specimen-text=") + CARD_TEXT, "--specimen-apply"}, env);
    }

    test::TempDir dir;
    fs::path card;
};

TEST_F(SpecimenScript, CardBuiltFromTheCommandLineThenDrivenByScriptLines) {
    const std::string script = "wait 4\n"
                               "action specimen band\n"
                               "action specimen dump\n"
                               "action specimen report " + (dir / "r.json").string() + "\n"
                               "action specimen batch " + (dir / "cards").string() + "\n"
                               "action savefont " + (dir / "ghosts.quillery").string() + "\n"
                               "action specimen rect 0 0 2000 2000\n"
                               "action specimen output glyphs\n"
                               "action specimen apply\n"
                               "wait 200\n"
                               "action savefont " + (dir / "glyphs.quillery").string() + "\n";
    const test::GuiRun run = play(script, true);
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const std::string& err = run.run.err;
    // The reading of the card, line by line, then its glyphs.
    EXPECT_NE(err.find("alignement tolérant : "), std::string::npos) << err;
    EXPECT_NE(err.find("  glyphes : A B C D"), std::string::npos) << err;
    EXPECT_NE(err.find("spécimen : lot de " + (dir / "cards").string() + " : 1 / 1 fonts written to "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("spécimen : "), std::string::npos);
    EXPECT_NE(err.find(" glyphes créés en "), std::string::npos) << err;

    const std::string report = test::read_file(dir / "r.json");
    EXPECT_NE(report.find("\"glyphes\""), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "cards" / "fontes" / "fiche.quillery"));
    EXPECT_TRUE(fs::exists(dir / "cards" / "fontes" / "lot.json"));

    // The build from the command line left ghosts; the one from the window, glyphs.
    auto ghosts = project::load(dir / "ghosts.quillery");
    ASSERT_TRUE(ghosts) << err;
    EXPECT_GE(ghosts->scans.size(), 52u);
    auto glyphs = project::load(dir / "glyphs.quillery");
    ASSERT_TRUE(glyphs) << err;
    for (const char* name : {"A", "a", "z", "zero"}) {
        const model::Glyph* g = glyphs->glyph(name);
        ASSERT_NE(g, nullptr) << name;
        EXPECT_FALSE(g->layers.begin()->second.contours.empty()) << name;
    }
}

TEST_F(SpecimenScript, WindowWithMarksAndPanelInBothLanguages) {
    for (const bool english : {true, false}) {
        const test::GuiRun run = play("wait 4\naction specimen band\naction specimen text ABC\nwait 30\n", english);
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        ASSERT_TRUE(run.screenshot);
        EXPECT_FALSE(test::is_blank(*run.screenshot));
        EXPECT_NE(run.widgets.find(english ? "Ink threshold" : "Seuil d'encre"), std::string::npos) << run.widgets;
    }
}

}  // namespace
}  // namespace quillery
