// Arabic typed in the edit line of the real window, on a font named as an Arabic family names
// its glyphs: once the preview's build is there the word takes its joined forms and the
// lam-alef its ligature (the canvas's widget line lists the edit line), drawn on the canvas.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "core/glyphs/glyphs.h"
#include "core/project/project.h"
#include "support/gui_support.h"
#include "support/naskh_names.h"

namespace quillery {
namespace {

// The edit line as the canvas's widget line lists it, after "line=".
std::vector<std::string> arabic_line_of(const std::string& widget) {
    std::vector<std::string> out;
    const auto at = widget.find(" line=");
    if (at == std::string::npos) return out;
    std::istringstream in(widget.substr(at + 6));
    for (std::string name; in >> name;) out.push_back(name);
    return out;
}

TEST(ArabicLineScript, TypedArabicTakesItsJoinedForms) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const auto file = dir / "naskh.quillery";
    ASSERT_TRUE(project::save(test::naskh_named_font(), file));
    const test::GuiRun run = test::run_interface_script(
        dir, "click \"Edit\"\nwaitfor \"Glyph canvas\"\nkey T\ntype كتب لا\nwait 90\n", {file.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    EXPECT_FALSE(test::is_blank(*run.screenshot));
    const std::string canvas = run.widget_line("canvas \"Glyph canvas\"");
    ASSERT_FALSE(canvas.empty()) << run.widgets;
    const std::vector<std::string> line = arabic_line_of(canvas);
    // Typed after the glyph the view opened on, the letters as the font joins them.
    ASSERT_GE(line.size(), 5u) << canvas;
    EXPECT_EQ(std::vector<std::string>(line.end() - 5, line.end()),
              (std::vector<std::string>{"kaf-ar.init", "teh-ar.medi", "beh-ar.fina", "space", "lam_alef-ar"}))
        << canvas;
}

// Noto Naskh Arabic opened from its sources, whose feature code sets beh and teh as a dotless
// form and its dots: "كتب لا" and a pointed word with its harakat, typed in the Text tool, take
// their joined forms with their dots and marks after them, and the lam-alef its ligature.
TEST(ArabicLineScript, TheCorpusFamilyJoinsItsLettersWithTheirDots) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    const std::filesystem::path source = test::corpus_dir() / "noto-naskh-arabic/NotoNaskhArabic.glyphspackage";
    if (!std::filesystem::exists(source)) GTEST_SKIP() << source << " is not there";
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(
        dir, "wait 5\nclick \"Edit\"\nwaitfor \"Glyph canvas\"\nkey T\ntype كتب لا بِنْتٌ\nwait 150\n", {source.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    if (const char* keep = std::getenv("QUILLERY_SHOTS")) {
        std::filesystem::copy_file(dir / "screenshot.png", std::filesystem::path(keep) / "naskh-edit-line.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const std::string canvas = run.widget_line("canvas \"Glyph canvas\"");
    ASSERT_FALSE(canvas.empty()) << run.widgets;
    const std::vector<std::string> line = arabic_line_of(canvas);
    const std::vector<std::string> typed = {
        "kaf-ar.init",        "behDotless-ar.medi.wide", "twodotshorizontalabove-ar", "behDotless-ar.fina",
        "dotbelow-ar",        "space",                   "lam-ar.init.rlig",          "alef-ar.fina.rlig",
        "space",              "behDotless-ar.init",      "dotbelow-ar",               "kasra-ar",
        "behDotless-ar.medi", "dotabove-ar",             "sukun-ar",                  "behDotless-ar.fina",
        "twodotshorizontalabove-ar", "dammatan-ar"};
    ASSERT_GE(line.size(), typed.size()) << canvas;
    EXPECT_EQ(std::vector<std::string>(line.end() - static_cast<std::ptrdiff_t>(typed.size()), line.end()), typed)
        << canvas;
}

// Ctrl+S while the Text tool types Arabic into the line of the corpus family, after a press on
// the canvas has placed the caret, saves the project.
TEST(ArabicLineScript, CtrlSWhileTheTextToolTypesSavesTheFont) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    const std::filesystem::path source = test::corpus_dir() / "noto-naskh-arabic/NotoNaskhArabic.glyphspackage";
    if (!std::filesystem::exists(source)) GTEST_SKIP() << source << " is not there";
    auto font = glyphs::import(source.string());
    ASSERT_TRUE(font) << font.error();
    test::TempDir dir;
    const auto file = dir / "naskh.quillery";
    ASSERT_TRUE(project::save(*font, file));
    const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(file, before);
    const test::GuiRun run = test::run_interface_script(
        dir,
        "click \"Edit\"\nwaitfor \"Glyph canvas\"\nkey T\ntype بت\nwait 30\nmove 600 400\ndown\nup\nwait 3\n"
        "key S cmd\nwait 10\n",
        {file.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_TRUE(run.has_widget("label \"Saved: " + file.string() + "\"")) << run.widgets;
    EXPECT_GT(std::filesystem::last_write_time(file), before);
}

}  // namespace
}  // namespace quillery
