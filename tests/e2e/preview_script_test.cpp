// The Preview view on the real window with Mulish: the font is built in the background and
// the sample text is set with it; the waterfall, the specimen sheet and the raster panel,
// in English and in French.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

class PreviewScript : public test::GuiTest {
protected:
    void SetUp() override {
        test::GuiTest::SetUp();
        if (IsSkipped()) return;
        mulish = test::corpus_dir() / "mulish" / "Mulish.glyphs";
        if (!fs::exists(mulish)) GTEST_SKIP() << "corpus missing";
    }

    test::GuiRun play(const std::string& script, bool english = true) {
        std::vector<std::string> env;
        if (!english) env = {"LANG=fr_FR.UTF-8"};
        return test::run_interface_script(dir, script,
                                          {mulish.string(), "--view=preview", "--text=Hamburgefonstiv quick brown fox"},
                                          env);
    }

    // Ink of the text on the dark work area: bright pixels in the area left of the dock.
    static std::size_t bright_pixels(const platform::Image& image, int x0, int y0, int x1, int y1) {
        std::size_t n = 0;
        for (int y = y0; y < y1 && y < image.height; y += 2) {
            for (int x = x0; x < x1 && x < image.width; x += 2) {
                const auto p = test::pixel(image, x, y);
                if (p[0] > 180 && p[1] > 180 && p[2] > 180) ++n;
            }
        }
        return n;
    }

    test::TempDir dir;
    fs::path mulish;
};

TEST_F(PreviewScript, TextIsSetWithTheCompiledFont) {
    const test::GuiRun run = play("waitfor \"Waterfall\" 2000\nwait 4\n");
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot);
    EXPECT_TRUE(run.has_widget("canvas \"Preview text\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("chip \"Waterfall\""));
    EXPECT_TRUE(run.has_widget("chip \"Specimen\""));
    // The sample is drawn: light ink on the dark work area, under the options bar, starting
    // 40 points in.
    EXPECT_GT(bright_pixels(*run.screenshot, 20, 100, 1000, 400), 400u);
    EXPECT_EQ(bright_pixels(*run.screenshot, 0, 85, 36, 300), 0u);
}

// A script with nothing to wait for: the screenshot still waits for the build, and shows the
// sample set in the compiled font rather than the placeholder of the build.
TEST_F(PreviewScript, TheScreenshotWaitsForTheBuild) {
    const test::GuiRun run = play("wait 1\n");
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot);
    EXPECT_TRUE(run.has_widget("canvas \"Preview text\"")) << run.widgets;
    EXPECT_EQ(run.widgets.find("Compiling the font…"), std::string::npos) << run.widgets;
    EXPECT_GT(bright_pixels(*run.screenshot, 20, 100, 1000, 400), 400u);
}

// A glyph changed while the preview shows it: the next build draws its new shape (the H
// scaled three times about its origin reaches into the left margin).
TEST_F(PreviewScript, AnEditedGlyphShowsItsNewShapeAfterTheNextBuild) {
    const test::GuiRun run =
        play("waitfor \"Waterfall\" 2000\naction cmd select H\naction cmd transform scale 300\nwait 400\n");
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot);
    EXPECT_GT(bright_pixels(*run.screenshot, 0, 85, 36, 300), 50u);
}

TEST_F(PreviewScript, WaterfallAtBoldAndSheetAndRaster) {
    const test::GuiRun waterfall = play("waitfor \"Waterfall\" 2000\naction var wght 700\nclick \"Waterfall\"\nwait 6\n");
    ASSERT_EQ(waterfall.run.status, 0) << waterfall.run.err;
    EXPECT_TRUE(waterfall.has_widget("canvas \"Waterfall\"")) << waterfall.widgets;
    // Bold is the instance at the chosen location.
    EXPECT_NE(waterfall.widget_line("chip \"Bold\"").find("selected"), std::string::npos);

    const test::GuiRun sheet = play("waitfor \"Waterfall\" 2000\naction sheet\nwait 6\n");
    ASSERT_EQ(sheet.run.status, 0) << sheet.run.err;
    EXPECT_TRUE(sheet.has_widget("canvas \"Specimen sheet\"")) << sheet.widgets;
    EXPECT_TRUE(sheet.has_widget("chip \"Paper\""));
    // With the instances in their drop-down, the build summary has room.
    EXPECT_NE(sheet.widgets.find("Variable TTF · "), std::string::npos) << sheet.widgets;
    ASSERT_TRUE(sheet.screenshot);
    // The paper colour fills the page.
    EXPECT_EQ(test::pixel(*sheet.screenshot, 30, 120), (std::array<std::uint8_t, 3>{245, 242, 235}));

    const test::GuiRun raster =
        play("waitfor \"Waterfall\" 2000\naction preview raster\naction preview sizes 11 16\n"
             "waitfor \"*· hinted\" 2000\nwait 4\n");
    ASSERT_EQ(raster.run.status, 0) << raster.run.err;
    EXPECT_TRUE(raster.has_widget("label \"11\u00a0px · unhinted\"")) << raster.widgets;
    EXPECT_TRUE(raster.has_widget("label \"16\u00a0px · hinted\""));
}

// A feature switched off in the dock stays off once the edited font is built again.
TEST_F(PreviewScript, AFeatureTurnedOffStaysOffAfterARebuild) {
    const test::GuiRun run = play(
        "waitfor \"Waterfall\" 2000\nclick \"Axes and features\"\nwaitfor \"liga\"\nclick \"liga\"\nwait 4\n"
        "action cmd select H\naction cmd transform scale 110\nwait 400\n");
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const std::string liga = run.widget_line("chip \"liga\"");
    ASSERT_FALSE(liga.empty()) << run.widgets;
    EXPECT_NE(liga.find("unselected"), std::string::npos) << liga;
    EXPECT_NE(run.widget_line("chip \"kern\"").find(" selected"), std::string::npos);
    EXPECT_TRUE(run.has_widget("text-field \"wght\""));
}

TEST_F(PreviewScript, FrenchLabels) {
    const test::GuiRun run = play("waitfor \"Cascade\" 2000\naction sheet dark\nwait 6\n", false);
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_TRUE(run.has_widget("chip \"Spécimen\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("chip \"Papier\""));
    EXPECT_TRUE(run.has_widget("canvas \"Planche typographique\""));
}

// The Text tab of the dock: the sample's editor, the sentences to add and the two buttons.
// (Scripted runs save no settings: what the buttons store is checked without a window.)
TEST_F(PreviewScript, TestSentencesSectionInBothLanguages) {
    const test::GuiRun run =
        play("waitfor \"Waterfall\" 2000\nclick \"Text\"\nwaitfor \"Pangram\"\nclick \"Pangram\"\nwait 6\n");
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_TRUE(run.has_widget("text-field \"Sample text\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("button \"Test sentences: the history of typography\""));
    EXPECT_TRUE(run.has_widget("button \"All sentences\""));
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        fs::copy_file(dir / "screenshot.png", fs::path(keep) / "preview-test-sentences-en.png",
                      fs::copy_options::overwrite_existing);

    const test::GuiRun french = play("waitfor \"Cascade\" 2000\nclick \"Texte\"\nwaitfor \"Pangramme\"\nwait 4\n", false);
    ASSERT_EQ(french.run.status, 0) << french.run.err;
    EXPECT_TRUE(french.has_widget("button \"Toutes les phrases\"")) << french.widgets;
    EXPECT_TRUE(french.has_widget("button \"Phrases d’essai\u00a0: l’histoire de la typographie\""));
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        fs::copy_file(dir / "screenshot.png", fs::path(keep) / "preview-test-sentences-fr.png",
                      fs::copy_options::overwrite_existing);
}

// A font whose feature code names glyphs it lacks does not build: the Build tab shows the
// whole error, wrapped inside the panel, in a field it can be copied from.
TEST_F(PreviewScript, TheBuildErrorIsShownWholeInsideThePanel) {
    model::Font font;
    font.info.family = "Broken";
    auto a = model::Glyph::make("A", 'A');
    model::Layer layer;
    layer.width = 500;
    a.layers.emplace(font.masters.front().id, layer);
    font.add_glyph(std::move(a));
    font.features = "feature liga {\n    sub A A A by a_ligature_glyph_whose_name_is_long_and_missing_from_this_font;\n"
                    "} liga;\n";
    font.reindex();
    const fs::path file = dir / "broken.quillery";
    ASSERT_TRUE(project::save(font, file).has_value());
    const test::GuiRun run = test::run_interface_script(dir, "waitfor \"Build failed:\" 900\nwait 4\n",
                                                        {file.string(), "--view=preview"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const std::string line = run.widget_line("text-field \"Build error\"");
    ASSERT_FALSE(line.empty()) << run.widgets;
    EXPECT_NE(line.find("a_ligature_glyph_whose_name_is_long_and_missing_from_this_font"), std::string::npos) << line;
    // "text-field "Build error" x y w h ...": within the screen, 10 points short of its edge
    // at least, and more than one line high.
    const std::string rest = line.substr(std::string("text-field \"Build error\" ").size());
    float x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(rest.c_str(), "%f %f %f %f", &x, &y, &w, &h), 4) << line;
    EXPECT_LE(x + w, 1400.f - 10.f) << line;
    EXPECT_GT(h, 30.f) << line;
    ASSERT_TRUE(run.screenshot);
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        fs::copy_file(dir / "screenshot.png", fs::path(keep) / "preview-build-error.png",
                      fs::copy_options::overwrite_existing);
}

// The View menu's test sentence, fired by its script word from the Edit view: the Preview
// comes forward and sets it.
TEST_F(PreviewScript, ATestSentenceOfTheViewMenuBringsThePreviewForward) {
    const test::GuiRun run = play("waitfor \"Waterfall\" 2000\naction view edit\naction sentence 24\nwait 6\n");
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_TRUE(run.has_widget("canvas \"Preview text\"")) << run.widgets;
}

// The build panel says what the font gets: the Devanagari fixture's marks stack in abvm and blwm
// alone, and it gets no mkmk; in French too.
TEST(PreviewBuildNote, TheBuildPanelSaysTheFontGetsNoMkmk) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path source = fs::path(QUILLERY_FIXTURES_DIR) / "values" / "devanagari" / "QuilleryDeva.glyphs";
    // The preview's canvas is waited for under its name in the language of the run.
    const std::tuple<const char*, const char*, const char*> languages[] = {
        {"LANG=en_US.UTF-8", "Preview text", "this font gets no mkmk: its marks stack in abvm and blwm."},
        {"LANG=fr_FR.UTF-8", "Texte d’aperçu", "cette fonte n’a pas de mkmk\u00a0: ses signes s’empilent dans abvm et blwm."}};
    for (const auto& [language, canvas, said] : languages) {
        test::TempDir dir;
        const test::GuiRun run = test::run_interface_script(dir, std::string("waitfor \"") + canvas + "\" 2000\nwait 6\n",
                                                            {source.string(), "--view=preview", "--text=\u0915\u0947\u0902"}, {language});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        ASSERT_TRUE(run.screenshot);
        if (const char* keep = std::getenv("QUILLERY_SHOTS"))
            fs::copy_file(dir / "screenshot.png", fs::path(keep) / (std::string("build-note-") + (language + 5) + ".png"),
                          fs::copy_options::overwrite_existing);
        EXPECT_NE(run.widgets.find(said), std::string::npos) << run.widgets;
    }
}

}  // namespace
}  // namespace quillery
