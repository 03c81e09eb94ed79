// Seams in the real window: a bridge sewn between two strokes follows a dragged end and is
// saved with the file, Ctrl+Z takes the drag back; a Spiro drawn by clicks closes without a
// kink; an Ease drag in the Seam section is one step; the Seam tool and its section in
// English and French; the Seam tool's two clicks sewing through the application; a two-piece
// bridge following a drag, saved as solved; a spiro point outlined under the pointer
// (screenshots kept under $QUILLERY_SHOTS).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/curvature/curvature.h"
#include "core/geom/geom.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "app/theme/theme.h"
#include "core/seam/seam.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

model::Contour stroke(double x0, double y0, double x1, double y1) {
    model::Contour c;
    c.nodes = {model::Node{x0, y0, model::NodeKind::Move}, model::Node{x1, y1, model::NodeKind::Line}};
    return c;
}

// The glyph "a": two open strokes rising towards each other, a gap between their tops.
fs::path two_strokes(const test::TempDir& dir) {
    model::Font font;
    font.info.family = "Strokes";
    model::Layer layer;
    layer.width = 700;
    layer.contours = {stroke(100, 100, 250, 500), stroke(400, 500, 550, 100)};
    auto a = model::Glyph::make("a", 'a');
    a.layers.emplace(font.masters.front().id, layer);
    font.add_glyph(std::move(a));
    font.reindex();
    const fs::path file = dir / "strokes.quillery";
    EXPECT_TRUE(project::save(font, file));
    return file;
}

const model::Layer& layer_a(const model::Font& font) { return font.glyph("a")->layers.at(font.masters.front().id); }

model::Font load(const fs::path& file) {
    auto font = project::load(file);
    EXPECT_TRUE(font) << (font ? "" : font.error().message_in(true));
    if (!font) return model::Font{};
    return std::move(*font);
}

void seam_script_keep_shot(const test::TempDir& dir, const char* name) {
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        fs::copy_file(dir / "screenshot.png", fs::path(keep) / name, fs::copy_options::overwrite_existing);
}

// Sews the two tops with the selection, the seam line, as a designer does from the menu.
const std::string sew_tops = "action text a\nwait 3\naction seam select 0 1\naction seam select 1 0\naction seam sew\nwait 3\n";

TEST(SeamScript, TheBridgeFollowsADraggedEndIsSavedAndCtrlZTakesTheDragBack) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const fs::path file = two_strokes(dir);
    const fs::path sewn = dir / "sewn.quillery", moved = dir / "moved.quillery", undone = dir / "undone.quillery";
    const test::GuiRun run = test::run_interface_script(
        dir,
        sew_tops + "action savefont " + sewn.string() +
            "\nwait 3\ngclick 550 100\nwait 60\ngdrag 550 100 650 60 10\nwait 3\naction savefont " + moved.string() +
            "\nkey Z cmd\nwait 3\naction savefont " + undone.string() + "\nwait 3\naction history\n",
        {file.string()}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;

    // Sewn: the two strokes are one path through a bridge, and the file holds its record.
    const model::Font a = load(sewn);
    const model::Layer& before = layer_a(a);
    ASSERT_EQ(before.contours.size(), 1u);
    ASSERT_EQ(before.seams.size(), 1u);
    EXPECT_EQ(before.seams[0].kind, seam::SeamKind::Bridge);
    EXPECT_NE(test::read_file(sewn).find("\"seams\""), std::string::npos);

    // Moved: the end went where it was dragged and the bridge was solved again for it, so a
    // further solve has nothing left to change.
    const model::Font b = load(moved);
    const model::Layer& after = layer_a(b);
    ASSERT_EQ(after.contours.size(), 1u);
    ASSERT_EQ(after.seams.size(), 1u);
    const model::Node& end = after.contours[0].nodes.back();
    // At this zoom a screen pixel is about two units.
    EXPECT_NEAR(end.x, 650.0, 3.0);
    EXPECT_NEAR(end.y, 60.0, 3.0);
    EXPECT_NE(after.contours[0].nodes, before.contours[0].nodes);
    model::Layer again = after;
    (void)seam::solve_all(again, true);
    ASSERT_EQ(again.contours[0].nodes.size(), after.contours[0].nodes.size());
    double moved_again = 0.0;
    for (std::size_t i = 0; i < after.contours[0].nodes.size(); ++i)
        moved_again = std::max(moved_again, geom::distance(again.contours[0].nodes[i].pos(), after.contours[0].nodes[i].pos()));
    EXPECT_LT(moved_again, 0.01) << "the saved bridge is the solved one";
    const seam::SeamShape shape = seam::shape(after, after.seams[0]);
    ASSERT_EQ(shape.kind, seam::SeamShape::Kind::Bridge);
    const seam::SeamShape old_shape = seam::shape(before, before.seams[0]);
    EXPECT_NE(shape.p[2].x, old_shape.p[2].x) << "the bridge's handles followed the edit";

    // Undone: the file of before the drag, byte for byte.
    EXPECT_EQ(test::read_file(undone), test::read_file(sewn));
    const std::string both = run.run.out + run.run.err;
    EXPECT_NE(both.find("historique 1 (courant) : Sew (Bridge)"), std::string::npos) << both;
}

TEST(SeamScript, ASpiroDrawnByClicksClosesWithoutAKink) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const fs::path file = two_strokes(dir);
    const fs::path saved = dir / "spiro.quillery";
    const test::GuiRun run = test::run_interface_script(
        dir,
        "action text a\nwait 3\nkey O\nwait 2\ngclick 150 650\nwait 40\ngclick 350 850\nwait 40\ngclick 550 650\nwait 40\n"
        "gclick 350 450\nwait 40\ngclick 150 650\nwait 3\naction seam\naction savefont " +
            saved.string() + "\nwait 3\n",
        {file.string()}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_NE(run.run.err.find("couture a : 1 couture(s), 3 contour(s), 0 à-coup(s) · Spiro closed: move its points, "
                               "the handles follow."),
              std::string::npos)
        << run.run.err;
    const model::Font font = load(saved);
    const model::Layer& layer = layer_a(font);
    ASSERT_EQ(layer.contours.size(), 3u);
    const model::Contour& spiro = layer.contours[2];
    EXPECT_TRUE(spiro.closed);
    EXPECT_EQ(std::ranges::count_if(spiro.nodes, [](const model::Node& n) { return model::is_on_curve(n.kind); }), 4);
    EXPECT_TRUE(curvature::contour_jumps(spiro, 2).empty());
    ASSERT_EQ(layer.seams.size(), 1u);
    EXPECT_EQ(layer.seams[0].kind, seam::SeamKind::Spiro);
}

TEST(SeamScript, AnEaseDragInTheSeamSectionIsOneSeamSettingStep) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const fs::path file = two_strokes(dir);
    const fs::path saved = dir / "eased.quillery";
    const test::GuiRun run = test::run_interface_script(
        dir,
        // Two headers closed and the Seam header opened bring the section into view; the slider
        // is the second element named "Ease", after its label.
        sew_tops + "click \"Metrics\"#1\nwait 3\nclick \"Transform\"\nwait 3\nclick \"Seam\"\nwait 3\n"
                   "glide \"Ease\"#2\ndown\nwait 2\nglide \"Ease\"#2 @40,0\nwait 2\nglide \"Ease\"#2 @80,0\nwait 2\nup\nwait 3\n"
                   "action savefont " + saved.string() + "\nwait 2\naction history\n",
        {file.string()}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const std::string both = run.run.out + run.run.err;
    EXPECT_NE(both.find("historique 2 (courant) : Seam setting\n"), std::string::npos) << both;
    EXPECT_EQ(both.find("historique 3"), std::string::npos) << "the drag is one step: " << both;
    const model::Font font = load(saved);
    ASSERT_EQ(layer_a(font).seams.size(), 1u);
    EXPECT_GT(layer_a(font).seams[0].params.ease, 0.2) << "the ease was raised from the default 20";
}

TEST(SeamScript, TheSeamToolAndItsSectionInEnglishAndFrench) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    struct Case {
        const char* lang;
        const char* shot;
        const char* closed;  // the two headers closed to bring the Seam section into view
        const char* hint;
        const char* title;
    };
    for (const Case& c : {Case{"LANG=en_US.UTF-8", "seam-en.png", "click \"Metrics\"#1\nwait 3\nclick \"Transform\"\n",
                               "Then: another open end (Bridge) or another path (Tangent) · Esc: cancel",
                               "Next seam"},
                          Case{"LANG=fr_FR.UTF-8", "seam-fr.png",
                               "click \"Métriques\"#1\nwait 3\nclick \"Transformation\"\n",
                               "Puis\u00a0: un autre bout ouvert (Pont) ou un autre tracé (Tangence) · Échap\u00a0: annuler",
                               "Prochaine couture"}}) {
        SCOPED_TRACE(c.lang);
        test::TempDir dir;
        const fs::path file = two_strokes(dir);
        // The bridge sewn; then the Seam tool (which opens its section) picks the first stroke's
        // foot and the pointer waits over empty ground: the rubber band from the pick.
        const test::GuiRun run = test::run_interface_script(
            dir, sew_tops + c.closed + "wait 3\nkey J\nwait 3\ngclick 100 100\nwait 3\ngmove 330 250\nwait 6\n",
            {file.string()}, {c.lang});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        ASSERT_TRUE(run.screenshot) << run.run.err;
        seam_script_keep_shot(dir, c.shot);
        EXPECT_TRUE(run.has_widget(std::string("label \"") + c.hint + "\"")) << run.widgets;
        EXPECT_TRUE(run.has_widget(std::string("label \"") + c.title + "\"")) << run.widgets;
    }
}

TEST(SeamScript, TheSeamToolSewsTwoEndsThroughTheApplication) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const fs::path file = two_strokes(dir);
    const fs::path saved = dir / "sewn.quillery";
    // Key J, then the first stroke's top and the second stroke's top: a bridge between two ends.
    const test::GuiRun run = test::run_interface_script(
        dir,
        "action text a\nwait 3\nkey J\nwait 3\ngclick 250 500\nwait 3\ngclick 400 500\nwait 3\naction savefont " +
            saved.string() + "\nwait 3\naction history\n",
        {file.string()}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const model::Font font = load(saved);
    const model::Layer& layer = layer_a(font);
    ASSERT_EQ(layer.contours.size(), 1u);
    ASSERT_EQ(layer.seams.size(), 1u);
    EXPECT_EQ(layer.seams[0].kind, seam::SeamKind::Bridge);
    const std::string both = run.run.out + run.run.err;
    EXPECT_NE(both.find("historique 1 (courant) : Sew (Bridge)"), std::string::npos) << both;
}

TEST(SeamScript, ATwoPieceBridgeFollowsADraggedEndAndIsDashedAlongBothPieces) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    // One curve in two strokes, its middle sewn back in two pieces, live.
    model::Font font;
    font.info.family = "Arc";
    model::Layer layer;
    layer.width = 800;
    model::Contour a, b;
    a.nodes = {{500, 50, model::NodeKind::Move}, {610, 50, model::NodeKind::Off}, {700, 140, model::NodeKind::Off},
               {700, 250, model::NodeKind::Curve}};
    b.nodes = {{300, 650, model::NodeKind::Move}, {190, 650, model::NodeKind::Off}, {100, 560, model::NodeKind::Off},
               {100, 450, model::NodeKind::Curve}};
    layer.contours = {a, b};
    const auto sewn = seam::sew_bridge_parts(layer, 0, 3, 1, 0, 1, {seam::Continuity::Curvature, 0.5, 0.0, true},
                                             std::uint8_t{2});
    ASSERT_TRUE(sewn.has_value());
    ASSERT_EQ(sewn->parts, 2);
    auto glyph = model::Glyph::make("a", 'a');
    glyph.layers.emplace(font.masters.front().id, layer);
    font.add_glyph(std::move(glyph));
    font.reindex();
    const fs::path file = dir / "arc.quillery", moved = dir / "moved.quillery";
    ASSERT_TRUE(project::save(font, file));

    // The last node dragged down and left: the bridge's far end keeps its place, its
    // neighbour turns, and both pieces are solved again.
    const test::GuiRun run = test::run_interface_script(
        dir, "action text a\nwait 3\ngclick 100 450\nwait 60\ngdrag 100 450 60 380 10\nwait 3\naction savefont " +
                 moved.string() + "\nwait 3\n",
        {file.string()}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    seam_script_keep_shot(dir, "seam-two-pieces.png");
    const model::Font after_font = load(moved);
    const model::Layer& after = layer_a(after_font);
    ASSERT_EQ(after.contours.size(), 1u);
    ASSERT_EQ(after.seams.size(), 1u);
    EXPECT_EQ(after.seams[0].parts, 2);
    const auto& before_nodes = layer.contours[0].nodes;
    const auto& nodes = after.contours[0].nodes;
    ASSERT_EQ(nodes.size(), before_nodes.size());
    EXPECT_NEAR(nodes.back().x, 60.0, 4.0);
    EXPECT_NE(nodes[8].pos(), before_nodes[8].pos()) << "the second piece's last handle followed";
    for (std::size_t i : {std::size_t{3}, std::size_t{9}})
        EXPECT_EQ(nodes[i].pos(), before_nodes[i].pos()) << "the bridge's ends stay where they were, node " << i;
    EXPECT_NE(nodes[6].kind, model::NodeKind::Off) << "the pieces still meet on an on-curve node";
    // Read back without the solver's memo, the bridge solved again keeps every node: the
    // saved pieces are the solved ones, middle node included.
    model::Layer again = after;
    EXPECT_EQ(seam::solve_all(again, true), 1u);
    ASSERT_EQ(again.contours[0].nodes.size(), nodes.size());
    double moved_again = 0.0;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        moved_again = std::max(moved_again, geom::distance(again.contours[0].nodes[i].pos(), nodes[i].pos()));
    EXPECT_LT(moved_again, 0.01) << "the saved bridge is the solved one";
}

// The canvas camera of the screenshot's frame: the zoom and the current glyph's origin.
struct Camera {
    double zoom = 0, x = 0, y = 0;
};
std::optional<Camera> camera_of(const std::string& widgets) {
    const auto at = widgets.find("zoom=");
    const auto glyph = widgets.find("glyph=", at);
    if (at == std::string::npos || glyph == std::string::npos) return std::nullopt;
    Camera c;
    if (std::sscanf(widgets.c_str() + at, "zoom=%lf", &c.zoom) != 1) return std::nullopt;
    if (std::sscanf(widgets.c_str() + glyph, "glyph=%lf,%lf", &c.x, &c.y) != 2) return std::nullopt;
    return c;
}

TEST(SeamScript, TheSpiroPointUnderThePointerIsOutlinedInTheAccent) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const fs::path file = two_strokes(dir);
    // A closed spiro of four points, then the pointer rests on its right-hand point.
    const test::GuiRun run = test::run_interface_script(
        dir,
        "action text a\nwait 3\nkey O\nwait 2\ngclick 150 650\nwait 40\ngclick 350 850\nwait 40\ngclick 550 650\nwait 40\n"
        "gclick 350 450\nwait 40\ngclick 150 650\nwait 3\nkey V\nwait 3\ngmove 550 650\nwait 6\n",
        {file.string()}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    seam_script_keep_shot(dir, "spiro-hover.png");
    const auto camera = camera_of(run.widgets);
    ASSERT_TRUE(camera) << run.widgets;
    // Accent pixels in the 13 × 13 box around a point: its outline's colour.
    const auto accent_near = [&](double x, double y) {
        const std::uint32_t a = theme::palette(false).u32(theme::Accent);
        const int r = static_cast<int>(a & 0xFF), g = static_cast<int>((a >> 8) & 0xFF), b = static_cast<int>((a >> 16) & 0xFF);
        const int cx = static_cast<int>(std::lround(camera->x + x * camera->zoom));
        const int cy = static_cast<int>(std::lround(camera->y - y * camera->zoom));
        int count = 0;
        for (int py = cy - 6; py <= cy + 6; ++py)
            for (int px = cx - 6; px <= cx + 6; ++px) {
                if (px < 0 || py < 0 || px >= run.screenshot->width || py >= run.screenshot->height) continue;
                const auto p = test::pixel(*run.screenshot, px, py);
                count += std::abs(p[0] - r) < 24 && std::abs(p[1] - g) < 24 && std::abs(p[2] - b) < 24;
            }
        return count;
    };
    EXPECT_GT(accent_near(550, 650), 4) << "the hovered point";
    EXPECT_EQ(accent_near(350, 850), 0) << "a point away from the pointer";
}

}  // namespace
}  // namespace quillery
