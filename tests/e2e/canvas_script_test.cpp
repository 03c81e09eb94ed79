// The glyph canvas in the real window: a script types a line, and the screenshot shows the
// edited glyph where the canvas's camera (read from the widget dump) says it is.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/theme/theme.h"
#include "core/demo/demo.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

// The number after `key=` in a widget line ("zoom=0.46"), or both numbers of "key=x,y".
std::vector<double> values_of(const std::string& line, const std::string& key) {
    std::vector<double> out;
    const auto at = line.find(" " + key + "=");
    if (at == std::string::npos) return out;
    std::istringstream in(line.substr(at + key.size() + 2));
    double v = 0.0;
    while (in >> v) {
        out.push_back(v);
        if (in.peek() != ',') break;
        in.get();
    }
    return out;
}

bool near_colour(std::array<std::uint8_t, 3> got, theme::Rgba want, int tolerance) {
    return std::abs(got[0] - want.r) <= tolerance && std::abs(got[1] - want.g) <= tolerance &&
           std::abs(got[2] - want.b) <= tolerance;
}

std::string text_of(std::array<std::uint8_t, 3> c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

TEST(CanvasScript, TheEditedGlyphIsDrawnWhereTheCameraSays) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(dir, "action text OHO\nwaitfor \"Glyph canvas\"\nwait 3\n", {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    const std::string line = run.widget_line("canvas \"Glyph canvas\"");
    ASSERT_FALSE(line.empty()) << run.widgets;
    const auto zoom = values_of(line, "zoom");
    const auto glyph = values_of(line, "glyph");
    const auto origin = values_of(line, "origin");
    ASSERT_EQ(zoom.size(), 1u) << line;
    ASSERT_EQ(glyph.size(), 2u) << line;
    ASSERT_EQ(origin.size(), 2u) << line;
    EXPECT_GT(zoom[0], 0.02);
    // The first O is the current entry: its origin is the line's.
    EXPECT_EQ(glyph, origin);

    const theme::Palette p = theme::palette(false);  // a fresh run has the dark theme
    const platform::Image& shot = *run.screenshot;
    // O's leftmost node (50, 350) is smooth: a disc in Palette 1 ringed in Palette 10.
    const double nx = glyph[0] + 50.0 * zoom[0];
    const double ny = glyph[1] - 350.0 * zoom[0];
    const int cx = static_cast<int>(std::floor(nx));
    const int cy = static_cast<int>(std::floor(ny));
    EXPECT_TRUE(near_colour(test::pixel(shot, cx, cy), p[theme::WorkArea], 2)) << text_of(test::pixel(shot, cx, cy));
    // The ring, 1.5 points wide at radius 4: the brightest pixel 3 to 5 points out is the ring's.
    int best = 0;
    std::array<std::uint8_t, 3> ring{};
    for (int d = 3; d <= 5; ++d) {
        for (auto [x, y] : {std::pair{cx - d, cy}, std::pair{cx + d, cy}, std::pair{cx, cy - d}, std::pair{cx, cy + d}}) {
            const auto c = test::pixel(shot, x, y);
            if (c[0] + c[1] + c[2] > best) {
                best = c[0] + c[1] + c[2];
                ring = c;
            }
        }
    }
    EXPECT_TRUE(near_colour(ring, p[theme::StrongText], 24)) << text_of(ring);
    // The baseline over the advance, left of the O's bowl (x = 25 units), in Palette 8.
    const int bx = static_cast<int>(std::floor(glyph[0] + 25.0 * zoom[0]));
    const int by = static_cast<int>(std::floor(glyph[1]));
    EXPECT_TRUE(near_colour(test::pixel(shot, bx, by), p[theme::StrongLine], 6)) << text_of(test::pixel(shot, bx, by));
    // Left of the glyph the metric line across the canvas (Palette 6) covers the baseline.
    const int left_of_line = static_cast<int>(std::floor(origin[0] - 40.0));
    EXPECT_TRUE(near_colour(test::pixel(shot, left_of_line, by), p[theme::Rule], 6))
        << text_of(test::pixel(shot, left_of_line, by));
}

// The script that opens the demo's O in the Edit view, its camera known to the player.
const std::string canvas_script_open_o = "click \"Edit\"\nwaitfor \"Glyph canvas\"\nkey T\ntype O\nkey Escape\nwait 3\n";

TEST(CanvasScript, AClickedNodeIsSelectedWhereTheCameraSays) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(dir, canvas_script_open_o + "gclick 50 350\nwait 3\n", {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    const std::string line = run.widget_line("canvas \"Glyph canvas\"");
    const auto zoom = values_of(line, "zoom");
    const auto glyph = values_of(line, "glyph");
    ASSERT_EQ(zoom.size(), 1u) << line;
    ASSERT_EQ(glyph.size(), 2u) << line;
    const theme::Palette p = theme::palette(false);
    auto at = [&](double x, double y) {
        return test::pixel(*run.screenshot, static_cast<int>(std::floor(glyph[0] + x * zoom[0])),
                           static_cast<int>(std::floor(glyph[1] - y * zoom[0])));
    };
    EXPECT_TRUE(near_colour(at(50, 350), p[theme::Accent], 2)) << text_of(at(50, 350));
    EXPECT_TRUE(near_colour(at(730, 350), p[theme::WorkArea], 2)) << text_of(at(730, 350));
    // The rail names its 22 tools.
    int toggles = 0;
    std::istringstream widgets(run.widgets);
    for (std::string w; std::getline(widgets, w);) {
        if (w.starts_with("toggle \"") && w.find(" (") != std::string::npos) ++toggles;
    }
    EXPECT_EQ(toggles, 22) << run.widgets;
    EXPECT_TRUE(run.has_widget("toggle \"Liquid (Shift+L)\"")) << run.widgets;
}

TEST(CanvasScript, ADragIsOneStepAndThePenClosesAContour) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const std::string a = (dir / "a.quillery").string(), b = (dir / "b.quillery").string();
    const test::GuiRun run = test::run_interface_script(
        dir,
        // The drag starts after the toolkit's double-click time, or its press would be a double click.
        canvas_script_open_o + "gclick 50 350\nwait 60\ngdrag 50 350 -30 350\nwait 3\naction savefont " + a +
            "\nkey Z cmd\nwait 3\nkey P\ngclick 100 800\nwait 3\ngclick 300 800\nwait 3\ngclick 300 900\nwait 3\n"
            "gclick 100 800\nwait 3\naction savefont " + b + "\naction history\nwait 3\n",
        {"--demo", "--dump"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    // File a: the node dragged to (−30, 350); file b: back at (50, 350) with a new triangle.
    const std::string text_a = files::read_text(dir / "a.quillery").value_or("");
    const std::string text_b = files::read_text(dir / "b.quillery").value_or("");
    EXPECT_NE(text_a.find(R"({"x":-30.0,"y":350.0,"kind":"Curve")"), std::string::npos) << text_a.substr(0, 2000);
    EXPECT_EQ(text_b.find(R"({"x":-30.0,"y":350.0)"), std::string::npos);
    EXPECT_NE(text_b.find(R"({"x":50.0,"y":350.0,"kind":"Curve")"), std::string::npos);
    // The dump shows the closed triangle of three line nodes; the history four Pen steps.
    EXPECT_NE(run.run.out.find("fermé  L100,800 L300,800 L300,900\n"), std::string::npos) << run.run.out;
    const std::string both = run.run.out + run.run.err;
    EXPECT_NE(both.find("historique 4 (courant) : Pen · O\n"), std::string::npos) << both;
    EXPECT_EQ(both.find("historique 5"), std::string::npos) << "the drag was taken back: " << both;
}

TEST(CanvasScript, EveryToolLeavesNoUnnamedControl) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    std::string script = canvas_script_open_o;
    for (const char* label : {"Select (V)", "Lasso (Q)", "Pen (P)", "Spiro (O)", "Pencil (C)", "Smooth (A)", "Brush (B)",
                              "Liquid (Shift+L)", "Knife (E)", "Seam (J)", "Eraser (Shift+E)", "Shape builder (Shift+M)",
                              "Rectangle (F)", "Ellipse (Shift+F)", "Polygon (G)", "Rotate (R)", "Scale (S)", "Text (T)",
                              "Annotation (N)", "Measure (L)", "Hand (H)", "Zoom (Z)"}) {
        // Liquid takes the whole area: Escape brings the rail back.
        script += fmt::format("click \"{}\"\nwait 3\naction a11y\nwait 3\n{}", label,
                              std::string_view(label).starts_with("Liquid") ? "key Escape\nwait 3\n" : "");
    }
    const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    std::size_t surveys = 0, clean = 0;
    for (std::size_t at = run.run.err.find("accessibilité ("); at != std::string::npos; at = run.run.err.find("accessibilité (", at + 1)) {
        ++surveys;
        const std::size_t end = run.run.err.find('\n', at);
        if (run.run.err.substr(at, end - at).find(", 0 sans nom, ") != std::string::npos) ++clean;
    }
    EXPECT_EQ(surveys, 22u) << run.run.err;
    EXPECT_EQ(clean, surveys) << run.run.err;
}

// The rectangle of a widget line: the four numbers after the quoted label.
std::array<double, 4> rect_of(const std::string& line) {
    std::array<double, 4> r{};
    const auto close = line.find("\" ", line.find('"') + 1);
    std::istringstream in(line.substr(close + 2));
    for (double& v : r) in >> v;
    return r;
}

// A designer's session: a guide added from the inspector is opened with a double click,
// made global and moved by typing; a pencil stroke and a note follow. The saved file holds all
// three; the popup, while open, names its fields, and the reading line underlines the O.
TEST(CanvasScript, GuidePopupPencilAndNoteReachTheSavedFile) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const std::string saved = (dir / "a.quillery").string();
    const test::GuiRun popup = test::run_interface_script(
        dir, canvas_script_open_o + "click \"Transform\"\nwait 2\nclick \"Guides (0 + 0)\"\nwait 3\nclick \"+ Horizontal\"\nwait 3\ngdbl -40 250\nwait 5\n", {"--demo"});
    ASSERT_EQ(popup.run.status, 0) << popup.run.err;
    EXPECT_TRUE(popup.has_widget("text-field \"Position y\"")) << popup.widgets;
    EXPECT_FALSE(popup.has_widget("text-field \"Position x\"")) << popup.widgets;
    EXPECT_TRUE(popup.has_widget("button \"Close\"")) << popup.widgets;
    EXPECT_TRUE(popup.has_widget("chip \"Global\"")) << popup.widgets;
    ASSERT_TRUE(popup.screenshot);
    if (const char* keep = std::getenv("QUILLERY_SHOTS")) {
        std::filesystem::copy_file(dir / "screenshot.png", std::filesystem::path(keep) / "guide-popup.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The reading line below the canvas: the current O underlined in Palette 14, 8 points
    // above the strip's bottom, from 20 points in.
    const auto canvas = rect_of(popup.widget_line("canvas \"Glyph canvas\""));
    const int ux = static_cast<int>(canvas[0] + 26.0);
    const int uy = static_cast<int>(std::floor(canvas[1] + canvas[3] + 64.0 - 8.0));
    const theme::Palette p = theme::palette(false);
    bool underline = false;
    for (int dy = -1; dy <= 0; ++dy) underline |= near_colour(test::pixel(*popup.screenshot, ux, uy + dy), p[theme::Accent], 40);
    EXPECT_TRUE(underline) << text_of(test::pixel(*popup.screenshot, ux, uy));

    test::TempDir dir2;
    const test::GuiRun run = test::run_interface_script(
        dir2,
        canvas_script_open_o + "click \"Transform\"\nwait 2\nclick \"Guides (0 + 0)\"\nwait 3\nclick \"+ Horizontal\"\nwait 3\ngdbl -40 250\nwait 5\n"
                 "click \"Global\"\nwait 3\ndbl \"Position y\"\nwait 3\ntype 300\nkey Enter\nwait 3\n"
                 "click \"Pencil (C)\"\nwait 3\ngdrag 100 900 400 960 12\nwait 3\n"
                 "click \"Annotation (N)\"\nwait 3\nclick \"Note text\"\nwait 2\ntype check\nwait 2\n"
                 "gclick 600 900\nwait 3\naction savefont " + saved + "\naction history\nwait 3\n",
        {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    auto font = project::load(saved);
    ASSERT_TRUE(font) << run.run.err;
    const std::string m = font->masters.front().id;
    const model::Layer& o = font->glyph("O")->layers.at(m);
    // The guide went global and was typed to 300.
    EXPECT_TRUE(o.guides.empty());
    ASSERT_EQ(font->masters.front().guides.size(), 1u) << run.run.err;
    EXPECT_EQ(font->masters.front().guides[0], (model::Guide{std::round(font->glyph("O")->layers.at(m).width / 2.0), 300, 0, false}));
    // The pencil stroke: a new open contour from (100, 900) to about (400, 960).
    const model::Layer start = demo::font().glyph("O")->layers.at(demo::font().masters.front().id);
    ASSERT_EQ(o.contours.size(), start.contours.size() + 1);
    const model::Contour& stroke = o.contours.back();
    EXPECT_FALSE(stroke.closed);
    EXPECT_NEAR(stroke.nodes.front().x, 100.0, 3.0);
    EXPECT_NEAR(stroke.nodes.back().x, 400.0, 3.0);
    // The note with the typed text where it was clicked.
    ASSERT_FALSE(o.notes.empty());
    EXPECT_EQ(o.notes.back().text, "check");
    EXPECT_NEAR(o.notes.back().x, 600.0, 3.0);  // a screen point is more than two units here
    EXPECT_NEAR(o.notes.back().y, 900.0, 3.0);
    const std::string both = run.run.out + run.run.err;
    EXPECT_NE(both.find("Pencil · O"), std::string::npos) << both;
    EXPECT_NE(both.find("Note · O"), std::string::npos) << both;
    EXPECT_NE(both.find("Master guide"), std::string::npos) << both;
}

}  // namespace
}  // namespace quillery
