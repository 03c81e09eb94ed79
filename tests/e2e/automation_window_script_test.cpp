// The automation window in the real program under Xvfb: an interface script opens it with
// "action auto", fills it and presses Apply; the saved project holds what the automation made,
// and a cancelled task leaves the font as it was.
#include <filesystem>

#include <gtest/gtest.h>

#include "core/compile/compile.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

model::Layer box(double x0, double x1, double top, double width) {
    model::Layer layer;
    layer.width = width;
    model::Contour c;
    c.closed = true;
    for (auto [x, y] : {std::pair{x0, 0.0}, {x1, 0.0}, {x1, top}, {x0, top}}) {
        model::Node n;
        n.x = x;
        n.y = y;
        c.nodes.push_back(n);
    }
    layer.contours.push_back(c);
    return layer;
}

class AutomationWindowScript : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
        model::Font font;
        font.info.family = "Auto";
        const std::string m = font.masters.front().id;
        for (auto [name, code, top] : {std::tuple{"H", U'H', 700.0}, {"l", U'l', 700.0}, {"n", U'n', 500.0},
                                        {"zero", U'0', 700.0}, {"one", U'1', 700.0}}) {
            auto g = model::Glyph::make(name, code);
            g.layers.emplace(m, box(50, 130, top, 300));
            font.add_glyph(std::move(g));
        }
        font.reindex();
        ASSERT_TRUE(project::save(font, dir / "in.quillery"));
    }

    model::Font saved() {
        auto font = project::load(dir / "out.quillery");
        EXPECT_TRUE(font) << (font ? "" : font.error().message_in(true));
        if (!font) return model::Font{};
        return std::move(*font);
    }

    std::string save_line() const { return "action savefont " + (dir / "out.quillery").string() + "\n"; }

    test::TempDir dir;
};

TEST_F(AutomationWindowScript, ABolderMasterOnANewWeightAxis) {
    const test::GuiRun run = test::run_interface_script(dir,
                                                        "action auto weight\n"
                                                        "waitfor \"Apply\"\n"
                                                        "click \"New master name\"\n"
                                                        "key A cmd\n"
                                                        "type Heavy\n"
                                                        "click \"Apply\"\n"
                                                        "waitfor \"Master \u201cHeavy\u201d created at wght 700*\"\n" +
                                                            save_line(),
                                                        {(dir / "in.quillery").string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_NE(run.run.err.find(" : ok"), std::string::npos) << run.run.err;
    const model::Font font = saved();
    ASSERT_EQ(font.masters.size(), 2u);
    EXPECT_EQ(font.masters[1].name, "Heavy");
    EXPECT_EQ(font.masters[1].location.at("wght"), 700);
    ASSERT_EQ(font.axes.size(), 1u);
    EXPECT_EQ(font.axes[0].tag, "wght");
    EXPECT_EQ(font.axes[0].min, 400);
    EXPECT_EQ(font.axes[0].max, 700);
    // The l grew by 30 on each side.
    const auto& l = font.glyph("l")->layers.at(font.masters[1].id).contours[0].nodes;
    EXPECT_EQ(l[0].x, 20);
    EXPECT_TRUE(run.has_widget("button \"Apply\"")) << "Apply leaves the window open\n" << run.widgets;
}

TEST_F(AutomationWindowScript, SmallCapsAsATaskAndSpacingKeptUpToDateAtOnce) {
    const test::GuiRun run = test::run_interface_script(dir,
                                                        "action auto smallcaps\n"
                                                        "waitfor \"Apply\"\n"
                                                        "click \"Apply\"\n"
                                                        "waitfor \"1 small cap(s) created\"\n"
                                                        "action auto spacing\n"
                                                        "waitfor \"Keep up to date (=auto key)\"\n"
                                                        "click \"Keep up to date (=auto key)\"\n"
                                                        "click \"Apply\"\n"
                                                        "waitfor \"* glyph(s) kept up to date by the =auto key\"\n" +
                                                            save_line(),
                                                        {(dir / "in.quillery").string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const model::Font font = saved();
    const model::Glyph* sc = font.glyph("h.sc");
    ASSERT_TRUE(sc);
    EXPECT_TRUE(font.auto_features);
    const std::string m = font.masters[0].id;
    EXPECT_EQ(font.glyph("n")->layers.at(m).lsb_key, "=auto");
    EXPECT_EQ(font.glyph("n")->layers.at(m).rsb_key, "=auto");
    EXPECT_EQ(font.spacing, (automate::SpacingParams{60, 15}));
}

// A long computation (Mulish's first master, its glyphs twelve times over, offset without keeping
// the node structure: long enough that the click lands on a loaded machine) cancelled from the
// status bar: the font stays as it was.
TEST_F(AutomationWindowScript, CancelLeavesTheFontUnchanged) {
    const auto path = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!fs::exists(path)) GTEST_SKIP() << "corpus missing";
    auto mulish = open::open_font(path);
    ASSERT_TRUE(mulish) << mulish.error();
    model::Font font = compile::single_master(*mulish, mulish->masters.front().id);
    font.axes.clear();
    font.masters.front().location.clear();
    const std::size_t n = font.glyphs.size();
    for (int copy = 1; copy < 12; ++copy) {
        for (std::size_t i = 0; i < n; ++i) {
            model::Glyph g = font.glyphs[i];
            g.name += ".copy" + std::to_string(copy);
            g.unicodes.clear();
            font.glyphs.push_back(std::move(g));
        }
    }
    font.reindex();
    ASSERT_TRUE(project::save(font, dir / "big.quillery"));
    const test::GuiRun run = test::run_interface_script(dir,
                                                        "action auto weight\n"
                                                        "waitfor \"Apply\"\n"
                                                        "click \"Keep the outline structure (interpolable master)\"\n"
                                                        "click \"Apply\"\n"
                                                        "waitfor \"Cancel\"\n"
                                                        "click \"Cancel\"\n"
                                                        "waitfor \"*cancelled, the font is untouched.\" 3000\n" +
                                                            save_line(),
                                                        {(dir / "big.quillery").string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const model::Font after = saved();
    EXPECT_EQ(after.masters.size(), 1u) << run.run.err;
    EXPECT_TRUE(after.axes.empty());
    EXPECT_EQ(after.glyphs.size(), font.glyphs.size());
}

}  // namespace
}  // namespace quillery
