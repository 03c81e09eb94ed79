// The seam commands through the application: what the selection asks to sew, the masters that
// receive the same seam, the one step a sew leaves (none when refused), the status lines in
// both languages, unsewing, and the touch that solves live seams and star nodes again.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "app/app/automation_hooks.h"
#include "app_test_util.h"
#include "app/app/commands/commands.h"
#include "app/app/seams.h"
#include "core/edit/edit.h"
#include "core/model/glyph.h"
#include "core/seam/seam.h"

namespace quillery {
namespace {

using test::HeadlessEnv;
using model::NodeKind;
using Selection = std::set<std::pair<std::size_t, std::size_t>>;

model::Node seam_commands_node(double x, double y, NodeKind kind = NodeKind::Line) {
    model::Node n;
    n.x = x;
    n.y = y;
    n.kind = kind;
    return n;
}

model::Contour seam_commands_stroke(std::vector<model::Node> nodes) {
    model::Contour c;
    nodes.front().kind = NodeKind::Move;
    c.nodes = std::move(nodes);
    return c;
}

model::Contour seam_commands_square(double x, double y, double size) {
    model::Contour c;
    c.closed = true;
    c.nodes = {seam_commands_node(x, y), seam_commands_node(x + size, y), seam_commands_node(x + size, y + size), seam_commands_node(x, y + size)};
    return c;
}

// Two open strokes and a closed square (contours 0, 1, 2), shifted by `dx` in a master.
model::Layer strokes(double dx = 0) {
    model::Layer l;
    l.width = 600;
    l.contours = {seam_commands_stroke({seam_commands_node(0, 0), seam_commands_node(100, 50)}), seam_commands_stroke({seam_commands_node(300, 50), seam_commands_node(400, 0)}), seam_commands_square(100, 300, 100)};
    l.transform(model::Affine::translate(dx, 0));
    return l;
}

model::Font seam_commands_family(std::size_t masters) {
    model::Font font;
    for (std::size_t i = 1; i < masters; ++i) {
        model::Master m = font.masters.front();
        m.id = "m0" + std::to_string(i + 1);
        m.name = "Master " + std::to_string(i + 1);
        font.masters.push_back(m);
    }
    auto g = model::Glyph::make("a", 'a');
    for (std::size_t i = 0; i < masters; ++i) g.layers.emplace(font.masters[i].id, strokes(static_cast<double>(i) * 10));
    font.add_glyph(std::move(g));
    font.reindex();
    return font;
}

struct SeamCommandsBench {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit SeamCommandsBench(model::Font font, bool english = true) {
        app.english = english;
        app.doc().font = std::move(font);
        app.doc().master_id = app.doc().font.masters.front().id;
        app.doc().view = app::View::Edit;
        app.doc().edit_view.set_glyphs({"a"});
        app.settings.seam_continuity = 1;  // tangent
    }
    model::Layer& layer(const std::string& id) { return app.doc().font.glyph("a")->layers.at(id); }
    void select(Selection s) { app.doc().edit_view.selected_nodes = std::move(s); }
    std::vector<std::string> steps() const {
        std::vector<std::string> out;
        for (const auto& e : app.doc().undo) out.push_back(e.label);
        return out;
    }
};

TEST(SeamCommands, BridgeReachesTheMatchingMastersInOneStep) {
    struct Case {
        bool english;
        const char* status;
        const char* step;
    };
    for (const Case& c : {Case{true, "Bridge sewn · 2\u00a0masters · 1\u00a0master left (different contours)", "Sew (Bridge)"},
                          Case{false, "Pont cousu · 2\u00a0masters · 1\u00a0master laissé (contours différents)",
                               "Coudre (Pont)"}}) {
        model::Font font = seam_commands_family(3);
        font.glyph("a")->layers.at("m03").contours.push_back(seam_commands_square(500, 500, 10));  // another drawing
        SeamCommandsBench b(std::move(font), c.english);
        const model::Layer third = b.layer("m03");
        b.select({{0, 1}, {1, 0}});
        app::sew_selection(b.app);
        EXPECT_EQ(b.app.status, c.status);
        EXPECT_EQ(b.steps(), std::vector<std::string>{c.step}) << "one whole-font step";
        for (const char* id : {"m01", "m02"}) {
            const model::Layer& l = b.layer(id);
            ASSERT_EQ(l.contours.size(), 2u) << id;
            ASSERT_EQ(l.seams.size(), 1u) << id;
            EXPECT_EQ(l.seams[0].id, 1u);
            EXPECT_EQ(l.contours[0].nodes[1].seam, 1u);
        }
        EXPECT_EQ(b.layer("m03"), third);
        EXPECT_EQ(b.app.doc().edit_view.selected_nodes, (Selection{{0, 1}})) << "the seam node";
    }
}

TEST(SeamCommands, StatusLinesOfEachKind) {
    struct Case {
        const char* what;
        std::size_t masters;
        Selection selection;
        std::optional<std::string> layer;  // an intermediate layer edited instead of the master
        const char* status;
        const char* step;
    };
    const std::vector<Case> cases{
        {"tangent, one master", 1, {{0, 0}, {2, 1}}, std::nullopt, "Tangent sewn · 1\u00a0master", "Sew (Tangent) · a"},
        {"tangent, the end second in the selection", 1, {{1, 1}, {2, 0}}, std::nullopt, "Tangent sewn · 1\u00a0master",
         "Sew (Tangent) · a"},
        {"bridge on an intermediate layer lists no master left", 3, {{0, 1}, {1, 0}}, "{300}",
         "Bridge sewn · 2\u00a0masters", "Sew (Bridge)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model::Font font = seam_commands_family(c.masters);
        if (c.layer) {
            font.glyph("a")->layers.emplace(*c.layer, strokes());
            for (std::size_t i = 1; i < c.masters; ++i)
                font.glyph("a")->layers.at(font.masters[i].id).contours.pop_back();
        }
        SeamCommandsBench b(std::move(font));
        b.app.doc().layer_override = c.layer;
        b.select(c.selection);
        app::sew_selection(b.app);
        EXPECT_EQ(b.app.status, c.status);
        EXPECT_EQ(b.steps(), std::vector<std::string>{c.step});
    }
}

TEST(SeamCommands, SelectionsThatAskForNoSeam) {
    const std::string two_ends =
        "Select two ends of open paths (Bridge), or use the Seam tool (J): click a point, then the path it should land on.";
    const std::string tangent_hint =
        "For a Tangent seam, use the Seam tool (J): click the point, then the path it should land on.";
    model::Font font = seam_commands_family(1);
    font.glyph("a")->layers.at("m01").contours.push_back(
        seam_commands_stroke({seam_commands_node(0, 600), seam_commands_node(50, 650), seam_commands_node(100, 600)}));  // contour 3, a middle node
    font.glyph("a")->layers.at("m01").contours.push_back(seam_commands_square(600, 0, 50));  // contour 4, apart
    struct Case {
        const char* what;
        Selection selection;
        std::string status;
    };
    const std::vector<Case> cases{
        {"three on-curve nodes", {{0, 0}, {0, 1}, {1, 0}}, two_ends},
        {"one node", {{0, 0}}, two_ends},
        {"positions outside the layer do not count", {{0, 0}, {9, 9}}, two_ends},
        {"a middle node and a closed contour", {{3, 1}, {2, 0}}, tangent_hint},
        {"two nodes of one closed contour", {{2, 0}, {2, 2}}, tangent_hint},
        {"two closed contours apart", {{2, 0}, {4, 0}}, "Edge to edge: the two contours do not touch."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SeamCommandsBench b(font);
        const model::Layer before = b.layer("m01");
        b.select(c.selection);
        app::sew_selection(b.app);
        EXPECT_EQ(b.app.status, c.status);
        EXPECT_TRUE(b.steps().empty());
        EXPECT_EQ(b.layer("m01"), before);
        EXPECT_EQ(b.app.doc().edit_view.selected_nodes, c.selection) << "a refusal keeps the selection";
    }
}

TEST(SeamCommands, RefusedSewsPushNoStep) {
    struct Case {
        const char* what;
        std::function<void(model::Layer&)> prepare;
        app::SewRequest request;
        bool english;
        const char* status;
    };
    const std::vector<Case> cases{
        {"a target with nothing to rest on", [](model::Layer& l) { l.contours.push_back(model::Contour{}); },
         app::SewRequest{app::SewRequest::Tangent{3, 0, 0}}, true, "The seam could not be solved; nothing was sewn."},
        {"no id left", [](model::Layer& l) { l.contours[2].nodes[0].seam = std::numeric_limits<std::uint32_t>::max(); },
         app::SewRequest{app::SewRequest::Tangent{2, 0, 0}}, false,
         "La couture n’a pas pu être résolue : rien n’a été cousu."},
        {"an off-curve spiro", [](model::Layer& l) { l.contours[0].nodes.pop_back(); },
         app::SewRequest{app::SewRequest::Spiro{0}}, true, "Tangent: choose an on-curve node."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model::Font font = seam_commands_family(2);
        for (auto& [id, l] : font.glyph("a")->layers) c.prepare(l);
        SeamCommandsBench b(std::move(font), c.english);
        const model::Font before = b.app.doc().font;
        b.select({{0, 0}});
        EXPECT_FALSE(app::apply_sew_request(b.app, c.request));
        EXPECT_EQ(b.app.status, c.status);
        EXPECT_TRUE(b.steps().empty());
        EXPECT_EQ(b.app.doc().font.glyphs, before.glyphs);
        EXPECT_EQ(b.app.doc().edit_view.selected_nodes, (Selection{{0, 0}}));
    }
    SeamCommandsBench none(seam_commands_family(1));
    none.app.doc().edit_view.set_glyphs({});
    EXPECT_FALSE(app::apply_sew_request(none.app, app::SewRequest{app::SewRequest::Spiro{0}}));
    EXPECT_EQ(none.app.status, "No active glyph.");
}

TEST(SeamCommands, SpiroAndEdgeLeaveNothingSelected) {
    model::Font font = seam_commands_family(1);
    font.glyph("a")->layers.at("m01").contours.push_back(seam_commands_square(150, 350, 100));  // overlaps contour 2
    SeamCommandsBench b(std::move(font));
    b.select({{2, 0}, {3, 0}});
    app::sew_selection(b.app);
    EXPECT_EQ(b.app.status, "Contours joined, filleted junction · 1\u00a0master");
    EXPECT_TRUE(b.app.doc().edit_view.selected_nodes.empty());
    EXPECT_EQ(b.layer("m01").contours.size(), 3u);
    EXPECT_EQ(b.layer("m01").seams.size(), 2u) << "two junctions, radius 30";

    b.select({{0, 0}});
    ASSERT_TRUE(app::apply_sew_request(b.app, app::SewRequest{app::SewRequest::Spiro{0}}));
    EXPECT_EQ(b.app.status, "Contour converted to Spiro: move its points, the handles follow · 1\u00a0master");
    EXPECT_EQ(b.steps().back(), "Convert to Spiro · a");
    EXPECT_TRUE(b.app.doc().edit_view.selected_nodes.empty());
}

TEST(SeamCommands, UnsewRemovesTheFirstSelectedSeamEverywhere) {
    SeamCommandsBench b(seam_commands_family(2));
    b.select({{0, 0}, {2, 0}});
    app::sew_selection(b.app);  // tangent 1: the start of stroke 0 on the square
    b.select({{1, 1}, {2, 1}});
    app::sew_selection(b.app);  // tangent 2
    ASSERT_EQ(b.layer("m02").seams.size(), 2u);
    const auto drawing = b.layer("m01").contours;

    b.select({{1, 1}, {0, 0}});  // in selection order (contour, node): seam 1 comes first
    app::unsew(b.app);
    EXPECT_EQ(b.app.status, "Unsewn: the path stays, it is no longer recalculated.");
    EXPECT_EQ(b.steps().back(), "Unsew");
    for (const char* id : {"m01", "m02"}) {
        ASSERT_EQ(b.layer(id).seams.size(), 1u) << id;
        EXPECT_EQ(b.layer(id).seams[0].id, 2u);
        EXPECT_FALSE(b.layer(id).contours[0].nodes[0].seam);
    }
    EXPECT_EQ(b.layer("m01").contours[0].nodes[0].pos(), drawing[0].nodes[0].pos());

    const std::size_t steps = b.steps().size();
    b.select({{2, 2}});
    app::unsew(b.app);
    EXPECT_EQ(b.app.status, "Select a sewn node (orange dashes).");
    EXPECT_EQ(b.steps().size(), steps);
}

TEST(SeamCommands, ScriptLinesSewAndPrintTheReport) {
    struct Case {
        const char* line;
        Selection selection;
        std::size_t seams;      // in the edited layer afterwards
        std::size_t contours;
        const char* status;     // the report's last part
    };
    const Case cases[] = {
        {"seam bridge 0 1 1 0", {}, 1, 2, "Bridge sewn · 1\u00a0master"},
        {"seam bridge 0 1 1", {}, 0, 3, ""},
        {"seam bridge 7 0 8 1", {}, 0, 3, "Bridge: choose two ends of open paths (for two closed contours, use Edge to edge)."},
        {"seam tangent 2 0 0", {}, 1, 3, "Tangent sewn · 1\u00a0master"},
        {"seam tangent 2 0", {}, 0, 3, ""},
        {"seam spiro 2", {}, 1, 3, "Contour converted to Spiro: move its points, the handles follow · 1\u00a0master"},
        {"seam spiro", {}, 0, 3, ""},
        {"seam edge 2", {}, 0, 3, ""},
        {"seam sew", {{0, 1}, {1, 0}}, 1, 2, "Bridge sewn · 1\u00a0master"},
        {"seam unsew", {}, 0, 3, "Select a sewn node (orange dashes)."},
        {"seam", {}, 0, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SeamCommandsBench b(seam_commands_family(1));
        b.select(c.selection);
        testing::internal::CaptureStderr();
        app::scenario_step(b.app, c.line);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(b.layer("m01").seams.size(), c.seams);
        EXPECT_EQ(b.steps().size(), c.seams) << "one step for a sew, none otherwise";
        const std::string head = "couture a : " + std::to_string(c.seams) + " couture(s), " +
                                 std::to_string(c.contours) + " contour(s), ";
        EXPECT_TRUE(err.starts_with(head)) << err;
        EXPECT_TRUE(err.ends_with(std::string(" · ") + c.status + "\n")) << err;
    }

    // The radius after two indices becomes the fillet radius of the next edge-to-edge sew.
    model::Font font = seam_commands_family(1);
    font.glyph("a")->layers.at("m01").contours.push_back(seam_commands_square(150, 350, 100));
    SeamCommandsBench b(std::move(font));
    testing::internal::CaptureStderr();
    app::scenario_step(b.app, "seam edge 2 3 12");
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(b.app.settings.seam_radius, 12.f);
    EXPECT_EQ(b.layer("m01").contours.size(), 3u) << "the two squares are one";
    EXPECT_EQ(b.layer("m01").seams.size(), 2u);
}

TEST(SeamMenu, ConvertsEachTouchedContourAndChoosesTheTools) {
    SeamCommandsBench b(seam_commands_family(1));
    b.select({{0, 0}, {0, 1}, {2, 3}});
    ASSERT_TRUE(app::commands::fire(b.app, "path.convert_to_spiro"));
    EXPECT_EQ(b.steps(), std::vector<std::string>(2, "Convert to Spiro · a")) << "one step per contour";
    EXPECT_EQ(b.layer("m01").seams.size(), 2u);
    for (const model::Seam& s : b.layer("m01").seams) EXPECT_EQ(s.kind, seam::SeamKind::Spiro);

    SeamCommandsBench none(seam_commands_family(1), false);
    ASSERT_TRUE(app::commands::fire(none.app, "path.convert_to_spiro"));
    EXPECT_EQ(none.app.status, "Sélectionnez un nœud du contour à convertir.");
    EXPECT_TRUE(none.steps().empty());

    none.app.doc().view = app::View::Font;
    ASSERT_TRUE(app::commands::fire(none.app, "path.seam_tool"));
    EXPECT_EQ(none.app.doc().view, app::View::Edit);
    EXPECT_EQ(none.app.doc().edit_view.tool, ui::editview::Tool::Seam);
    ASSERT_TRUE(app::commands::fire(none.app, "path.spiro_tool"));
    EXPECT_EQ(none.app.doc().edit_view.tool, ui::editview::Tool::Spiro);
}

TEST(SeamTouch, LiveSeamsAndStarNodesFollowEveryEdit) {
    SeamCommandsBench b(seam_commands_family(1));
    b.select({{0, 1}, {1, 0}});
    app::sew_selection(b.app);
    ASSERT_EQ(b.layer("m01").seams.size(), 1u);
    // Drag the far end of the second stroke: the bridge keeps its tangent join.
    model::Layer& l = b.layer("m01");
    const std::size_t last = l.contours[0].nodes.size() - 1;
    l.contours[0].nodes[last].y += 120;
    const auto handle_before = l.contours[0].nodes[3].pos();
    b.app.touch_glyphs({0});
    EXPECT_NE(b.layer("m01").contours[0].nodes[3].pos(), handle_before) << "the bridge followed";
    const model::Layer settled = b.layer("m01");
    b.app.touch();
    EXPECT_EQ(b.layer("m01"), settled) << "a second touch changes nothing";
    EXPECT_EQ(b.layer("m01").seams[0].cache, settled.seams[0].cache);

    // A star node is solved by the touch too.
    model::Layer& s = b.layer("m01");
    model::Contour wave = seam_commands_stroke({seam_commands_node(0, 0), seam_commands_node(0, 60, NodeKind::Off), seam_commands_node(40, 60, NodeKind::Off),
                                  seam_commands_node(50, 50, NodeKind::Curve), seam_commands_node(60, 40, NodeKind::Off),
                                  seam_commands_node(60, -60, NodeKind::Off), seam_commands_node(100, 0, NodeKind::Curve)});
    wave.nodes[3].smooth = wave.nodes[3].star = true;
    s.contours.push_back(wave);
    model::Contour expected = wave;
    ASSERT_GT(edit::solve_star_nodes(expected), 0u);
    b.app.touch_glyphs({0});
    EXPECT_EQ(b.layer("m01").contours[2], expected);
}

}  // namespace
}  // namespace quillery
