// The Paste an SVG window in the real program under Xvfb: an interface script opens a glyph,
// opens the window on an icon, and pastes (click or Enter) or cancels (Escape); the saved
// font holds exactly the contours of the headless import, at the scale a button chose.
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "core/svg/svg.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

const fs::path icon = "/usr/share/icons/Adwaita/scalable/actions/address-book-new-symbolic.svg";

class SvgWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
        if (!fs::exists(icon)) GTEST_SKIP() << "adwaita-icon-theme is not installed";
        model::Font font;
        font.info.family = "Paste";
        auto a = model::Glyph::make("a", 0x61);
        a.layers.emplace(font.masters.front().id, model::Layer{});
        font.add_glyph(std::move(a));
        font.reindex();
        ASSERT_TRUE(project::save(font, dir / "in.quillery"));
    }

    // The contours of glyph "a" in the saved file.
    std::vector<model::Contour> saved_contours() {
        auto font = project::load(dir / "out.quillery");
        EXPECT_TRUE(font) << (font ? "" : font.error().message_in(true));
        if (!font) return {};
        return font->glyph("a")->layers.begin()->second.contours;
    }

    test::TempDir dir;
};

// The headless import of the icon.
std::vector<model::Contour> headless(const svg::Fit& fit) {
    const auto drawing = svg::read_file(icon.string());
    EXPECT_TRUE(drawing);
    return drawing ? svg::fit_counted(*drawing, fit).contours : std::vector<model::Contour>{};
}

void expect_same(const std::vector<model::Contour>& got, const std::vector<model::Contour>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t c = 0; c < got.size(); ++c) {
        ASSERT_EQ(got[c].nodes.size(), expected[c].nodes.size()) << c;
        EXPECT_EQ(got[c].closed, expected[c].closed);
        for (std::size_t n = 0; n < got[c].nodes.size(); ++n) {
            EXPECT_NEAR(got[c].nodes[n].x, expected[c].nodes[n].x, 1e-9) << c << " " << n;
            EXPECT_NEAR(got[c].nodes[n].y, expected[c].nodes[n].y, 1e-9) << c << " " << n;
            EXPECT_EQ(got[c].nodes[n].kind, expected[c].nodes[n].kind);
        }
    }
}

TEST_F(SvgWindow, ShowsTheDrawingAndItsScaleChoice) {
    const test::GuiRun run = test::run_interface_script(dir,
                                                        "action text a\n"
                                                        "action svg window " + icon.string() + "\n"
                                                        "waitfor \"Paste\"\n"
                                                        "click \"Fit to x-height\"\n"
                                                        "wait 5\n",
                                                        {(dir / "in.quillery").string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    EXPECT_FALSE(test::is_blank(*run.screenshot));
    fs::copy_file(dir / "screenshot.png", fs::temp_directory_path() / "quillery-svg-window.png", fs::copy_options::overwrite_existing);
    EXPECT_TRUE(run.has_widget("button \"Paste\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("button \"Cancel\"")) << run.widgets;
    EXPECT_TRUE(run.widget_line("toggle \"Fit to x-height\"").ends_with(" selected")) << run.widgets;
    // Its size in SVG units, and the contour the preview drops counted among the ignored.
    EXPECT_TRUE(run.has_widget("label \"address-book-new-symbolic.svg: 6\u00a0contours · 15 × 16\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("label \"Ignored: degenerate contour\"")) << run.widgets;
}

TEST_F(SvgWindow, PasteByClickOrEnterAndCancelByEscape) {
    const std::string open = "action svg window " + icon.string() + "\nwaitfor \"Paste\"\n";
    const test::GuiRun run = test::run_interface_script(dir,
                                                        "action text a\n" + open +
                                                            "click \"Fit to x-height\"\n"
                                                            "click \"Paste\"\n"
                                                            "wait 3\n" + open +
                                                            "key Enter\n"
                                                            "wait 3\n" + open +
                                                            "key Escape\n"
                                                            "wait 3\n"
                                                            "action savefont " + (dir / "out.quillery").string() + "\n",
                                                        {(dir / "in.quillery").string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_NE(run.run.err.find("savefont " + (dir / "out.quillery").string() + " : ok"), std::string::npos) << run.run.err;
    EXPECT_FALSE(run.has_widget("button \"Paste\"")) << "the window closed";
    // The x-height copy, then one at the choice the scale button left in force.
    std::vector<model::Contour> expected = headless(svg::Fit::x_height(model::Font().masters.front().x_height));
    const auto second = expected;
    expected.insert(expected.end(), second.begin(), second.end());
    expect_same(saved_contours(), expected);
}

}  // namespace
}  // namespace quillery
