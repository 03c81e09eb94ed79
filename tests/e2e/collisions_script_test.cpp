// The Collisions view in the real window, played by interface scripts: a pair answered with its
// shortened alternate reaches the saved file with its feature code and shapes in the compiled
// font, the state dump prints the scan, and the view with its four dock tabs in both languages.
#include <gtest/gtest.h>

#include "core/collide/collide.h"
#include "core/compile/compile.h"
#include "core/features/features.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "support/collide_fixture.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

class CollisionsScript : public test::GuiTest {};

// The names HarfBuzz gives the shaped glyphs of `text`.
std::string shaped(const model::Font& font, const std::string& text) {
    const auto bytes = compile::compile_master(font, font.masters[0].id);
    if (!bytes) return "compile failed: " + bytes.error().message_in(true);
    test::TempDir dir;
    test::write_file(dir / "f.ttf", std::string(bytes->begin(), bytes->end()));
    const auto r = test::run_program({"/usr/bin/hb-shape", (dir / "f.ttf").string(), "--text=" + text,
                                      "--no-positions", "--no-clusters"});
    if (r.status != 0) return "hb-shape failed: " + r.err;
    std::string out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST_F(CollisionsScript, AnsweringAPairIsSavedAndShapes) {
    test::TempDir dir;
    const auto fixture = dir / "fixture.quillery";
    ASSERT_TRUE(project::save(test::collide_fixture(), fixture));
    const std::string script = "action view collisions\n"
                               "waitfor \"Pair T o\"\n"
                               "click \"T.short\"\n"
                               "waitfor \"alternate · to draw\"\n"
                               "action savefont " + (dir / "answered.quillery").string() + "\n"
                               "wait 3\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {fixture.string(), "--dump"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_NE(run.run.out.find("balayage m01 : "), std::string::npos) << run.run.out;
    EXPECT_NE(run.run.out.find("1 collisions, 1 sauvées par le crénage ; réponses [\"T·o Alternate\"]"),
              std::string::npos)
        << run.run.out;
    EXPECT_NE(run.run.out.find("  T·o 40 u (sans crénage 0, crénage -40)"), std::string::npos) << run.run.out;

    auto answered = project::load(dir / "answered.quillery");
    ASSERT_TRUE(answered) << run.run.err;
    ASSERT_TRUE(answered->glyph("T.short")) << run.widgets;
    ASSERT_EQ(answered->fixes.size(), 1u);
    EXPECT_EQ(answered->fixes[0].kind, collide::FixKind::Alternate);
    EXPECT_NE(answered->features.find(collide::BLOCK_BEGIN), std::string::npos);
    if (!std::filesystem::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    EXPECT_EQ(shaped(*answered, "To"), "[T.short|o]");
    collide::set_fix(*answered, "T", "o", std::nullopt);
    EXPECT_EQ(shaped(*answered, "To"), "[T|o]");
}

// The view with its inspector and dock tabs; the screenshots are kept in QUILLERY_SHOTS when
// it names a folder.
TEST_F(CollisionsScript, ViewAndTabsInEnglishAndFrench) {
    test::TempDir fonts;
    const auto fixture = fonts / "fixture.quillery";
    model::Font font = test::collide_fixture();
    collide::set_fix(font, "T", "o", collide::FixKind::Alternate);
    ASSERT_TRUE(project::save(font, fixture));
    struct Screen {
        const char* name;
        const char* script;
        std::vector<const char*> english;
        std::vector<const char*> french;
    };
    const std::vector<Screen> screens = {
        {"pair-features", "action dock 0\naction dock bottom 0\n",
         {"list-row \"Pair T o\"", "label \"alternate · to draw\"", "button \"Open in edit\"", "label \"1 settled\""},
         {"list-row \"Paire T o\"", "label \"remplacement · à dessiner\"", "button \"Ouvrir en édition\"",
          "label \"1 réglées\""}},
        {"languages-log", "action dock 1\naction dock bottom 1\n",
         {"label \"Answers\"", "label \"Clear thanks to kerning\"", "label \"A·V (+50)\""},
         {"label \"Réponses\"", "label \"Passent grâce au crénage\"", "label \"A·V (+50)\""}},
    };
    for (const Screen& screen : screens) {
        for (const bool english : {true, false}) {
            const char* lang = english ? "LANG=en_US.UTF-8" : "LANG=fr_FR.UTF-8";
            SCOPED_TRACE(std::string(screen.name) + " " + lang);
            test::TempDir dir;
            const std::string script = std::string("action view collisions\nwaitfor \"") +
                                       (english ? "Pair T o" : "Paire T o") + "\"\n" + screen.script + "wait 8\n";
            const test::GuiRun run = test::run_interface_script(dir, script, {fixture.string()}, {lang});
            ASSERT_EQ(run.run.status, 0) << run.run.err;
            ASSERT_TRUE(run.screenshot) << run.run.err;
            EXPECT_FALSE(test::is_blank(*run.screenshot));
            for (const char* text : english ? screen.english : screen.french)
                EXPECT_TRUE(run.has_widget(text)) << text << "\n" << run.widgets;
            if (const char* keep = std::getenv("QUILLERY_SHOTS")) {
                std::filesystem::copy_file(dir / "screenshot.png",
                                           std::filesystem::path(keep) /
                                               (std::string("collisions-") + screen.name + (english ? "-en" : "-fr") + ".png"),
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
    }
}

}  // namespace
}  // namespace quillery
