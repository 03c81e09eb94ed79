// The Font brush window in the real program, on a font inked in two masters: the script line
// rescales every inked layer and the other master in proportion, and the saved file holds it;
// the open window in English and French. The Select tool's fields for a skeleton node of an
// inked layer: its pressure typed in, its end cut at a typed angle, and Alt + wheel notches.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

// "l" and "o" inked in m01 (brush 10–100) and m02 (20–200); "x" plain.
std::filesystem::path inked_fixture(const test::TempDir& dir) {
    model::Font font;
    font.info.family = "Inked";
    model::Master bold = font.masters.front();
    bold.id = "m02";
    bold.name = "Bold";
    font.masters.push_back(bold);
    for (const char* name : {"l", "o", "x"}) {
        model::Glyph g = model::Glyph::make(name, static_cast<std::uint32_t>(name[0]));
        for (const char* m : {"m01", "m02"}) {
            const double k = std::string_view(m) == "m02" ? 2 : 1;
            model::Layer& l = g.layers[m];
            l.width = 400;
            model::Contour c;
            c.nodes = {{100, 0, model::NodeKind::Move}, {100, 600, model::NodeKind::Line}, {300, 600, model::NodeKind::Line}};
            if (std::string_view(name) == "x") {
                c.closed = true;
            } else {
                model::Brush b = model::Brush::presets()[0];
                b.name = "Pinceau";
                b.min = 10 * k;
                b.max = 100 * k;
                l.ink = b;
            }
            l.contours = {c};
        }
        font.add_glyph(std::move(g));
    }
    font.reindex();
    const auto path = dir / "inked.quillery";
    EXPECT_TRUE(project::save(font, path));
    return path;
}

TEST(FontBrushScript, ApplyRescalesEveryInkedLayerAndTheOtherMaster) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const auto input = inked_fixture(dir);
    const std::string saved = (dir / "saved.quillery").string();
    const test::GuiRun run = test::run_interface_script(
        dir, "wait 3\naction fontbrush pinceau 0.5 apply\nwait 3\naction savefont " + saved + "\nwait 3\n", {input.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const auto font = project::load(saved);
    ASSERT_TRUE(font) << font.error();
    // "Pinceau" is 8–130: at 0.5, 4–65; m02 doubles m01 and stays in proportion.
    for (const char* g : {"l", "o"}) {
        const model::Glyph* glyph = font->glyph(g);
        ASSERT_NE(glyph, nullptr);
        ASSERT_TRUE(glyph->layers.at("m01").ink);
        EXPECT_EQ(glyph->layers.at("m01").ink->min, 4) << g;
        EXPECT_EQ(glyph->layers.at("m01").ink->max, 65) << g;
        ASSERT_TRUE(glyph->layers.at("m02").ink);
        EXPECT_EQ(glyph->layers.at("m02").ink->min, 8) << g;
        EXPECT_EQ(glyph->layers.at("m02").ink->max, 130) << g;
    }
    EXPECT_FALSE(font->glyph("x")->layers.at("m01").ink);
}

TEST(FontBrushScript, TheWindowInEnglishAndFrench) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    struct Case {
        const char* env;
        const char* shot;
        const char* apply;
        const char* count;
        const char* melt;  // the brush fields are the Brush tool's, melt included
    };
    const Case cases[] = {
        {"LANG=en_US.UTF-8", "fontbrush-en.png", "button \"Apply\"", "2 inked layer(s) in master m01", "text-field \"Melt\""},
        {"LANG=fr_FR.UTF-8", "fontbrush-fr.png", "button \"Appliquer\"", "2 calque(s) encré(s) dans le master m01",
         "text-field \"Fusion\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        test::TempDir dir;
        const auto input = inked_fixture(dir);
        const test::GuiRun run =
            test::run_interface_script(dir, "wait 3\naction fontbrush 1.5\nwait 10\n", {input.string()}, {c.env});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        ASSERT_TRUE(run.screenshot) << run.run.err;
        test::keep_screenshot(dir.path(), c.shot);
        EXPECT_TRUE(run.has_widget(c.apply)) << run.widgets;
        EXPECT_NE(run.widgets.find(c.count), std::string::npos) << run.widgets;
        EXPECT_TRUE(run.has_widget(c.melt)) << run.widgets;
    }
}

// The first node of "l"'s stroke in m01 as saved.
model::Node first_node(const std::filesystem::path& file) {
    auto font = project::load(file);
    EXPECT_TRUE(font) << file << ": " << (font ? "" : font.error().message_in(true));
    if (!font) return {};
    return font->glyph("l")->layers.at("m01").contours.at(0).nodes.at(0);
}

TEST(FontBrushScript, ANodesPressureEndCapAndAltWheel) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const auto input = inked_fixture(dir);
    auto saved = [&](const char* name) { return (dir / name).string(); };
    // The stroke's first node, (100, 0), is an open end of the skeleton.
    const std::string script = "wait 3\naction text l\nwait 5\ngclick 100 0\nwait 40\n"
                               "click \"Pressure\"#2\nwait 3\ntype 50\nkey Enter\nwait 3\naction savefont " +
                               saved("pressure.quillery") +
                               "\nclick \"Cut\"\nwait 3\naction savefont " + saved("cut.quillery") +
                               "\nclick \"Cut line angle\"\nwait 3\ntype -30\nkey Enter\nwait 3\naction savefont " +
                               saved("angle.quillery") +
                               "\ngmove 100 300\nwait 3\nkey WheelUp alt\nkey WheelUp alt\nwait 3\naction savefont " +
                               saved("wheel.quillery") + "\naction history\nwait 3\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {input.string()}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;

    const model::Node pressed = first_node(dir / "pressure.quillery");
    ASSERT_TRUE(pressed.w) << run.run.err;
    EXPECT_DOUBLE_EQ(*pressed.w, 0.5);
    EXPECT_FALSE(pressed.cap);
    const model::Node cut = first_node(dir / "cut.quillery");
    ASSERT_TRUE(cut.cap) << run.run.err;
    EXPECT_DOUBLE_EQ(*cut.cap, 0.0);
    const model::Node angled = first_node(dir / "angle.quillery");
    ASSERT_TRUE(angled.cap) << run.run.err;
    EXPECT_DOUBLE_EQ(*angled.cap, 150.0);  // -30° is the same cut line as 150°
    // Two notches, 0.02 each, in one burst.
    const model::Node wheeled = first_node(dir / "wheel.quillery");
    ASSERT_TRUE(wheeled.w);
    EXPECT_DOUBLE_EQ(*wheeled.w, 0.54);
    EXPECT_DOUBLE_EQ(*wheeled.cap, 150.0);

    // One step for the typing, one for each end change, one for the burst of notches.
    const std::string& err = run.run.err;
    EXPECT_NE(err.find("historique 1 : Pressure · l"), std::string::npos) << err;
    EXPECT_NE(err.find("historique 2 : Stroke cap · l"), std::string::npos) << err;
    EXPECT_NE(err.find("historique 3 : Stroke cap · l"), std::string::npos) << err;
    EXPECT_NE(err.find("historique 4 (courant) : Pressure · l"), std::string::npos) << err;
    EXPECT_EQ(err.find("historique 5"), std::string::npos) << err;
}

}  // namespace
}  // namespace quillery
