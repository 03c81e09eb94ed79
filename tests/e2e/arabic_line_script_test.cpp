// Arabic typed in the edit line of the real window, on a font named as an Arabic family names
// its glyphs: once the preview's build is there the word takes its joined forms and the
// lam-alef its ligature (the canvas's widget line lists the edit line), drawn on the canvas.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quillery
