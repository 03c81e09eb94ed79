// The glyph canvas as an editor, without a window: snapping, the hit-test and the transform
// box, pointer sequences through the interaction step, the Pen, the keys and the clipboard,
// each change checked against the undo steps it leaves.
#include <cmath>
#include <numbers>

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "app/settings/settings.h"
#include "app/ui/editview/editview.h"
#include "app/ui/editview/seam_tools.h"
#include "core/demo/demo.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/seam/seam.h"
#include "support/headless_ui.h"
#include "support/naskh_names.h"

namespace quillery {
namespace {

namespace ev = ui::editview;
using ev::HitKind;
using ev::Modifiers;
using ev::Tool;
using ev::Vec2d;

// The application as the canvas sees it: steps are recorded with the layer they hold.
class FakeHost final : public ev::CanvasHost {
public:
    model::Font font_;
    std::vector<std::string> steps;
    std::string status;
    int touches = 0;
    // Each touch: the glyph it was confined to, or none for the whole font.
    std::vector<std::optional<std::size_t>> touched;
    std::optional<std::string> clip;
    bool clipboard_works = true;
    std::vector<std::string> svg;
    double slid = 0.0;

    model::Font& font() override { return font_; }
    void checkpoint_glyph(std::size_t, std::string label) override { steps.push_back(std::move(label)); }
    void commit_glyph_step(std::size_t, model::Layer, std::string label) override { steps.push_back(std::move(label)); }
    void checkpoint_font(std::string label) override { steps.push_back(std::move(label)); }
    void touch() override {
        ++touches;
        touched.push_back(std::nullopt);
    }
    void touch_glyph(std::size_t glyph) override {
        ++touches;
        touched.push_back(glyph);
    }
    void set_status(std::string text) override { status = std::move(text); }
    void record_action(std::string) override {}
    void slide_node(double distance) override { slid += distance; }
    bool set_clipboard(std::string text) override {
        if (!clipboard_works) return false;
        clip = std::move(text);
        return true;
    }
    std::optional<std::string> clipboard() override { return clip; }
    void paste_svg(std::string_view text) override { svg.emplace_back(text); }
    void show_guides() override {}
    settings::Settings& settings() override { return settings_; }
    void save_settings() override {}
    void rotate_selection(double) override {}
    void scale_selection(double) override {}
    void checkpoint_last_action() override { steps.push_back("last action"); }
    void align_nodes(std::uint8_t mode) override { aligned.push_back(mode); }
    void sew(const ev::SeamRequest& request) override { sewn.push_back(request); }
    void join_touching_strokes() override { ++joins; }
    int joins = 0;
    std::vector<ev::SeamRequest> sewn;
    std::vector<std::uint8_t> aligned;
    settings::Settings settings_;
};

// A canvas at zoom 1 whose line origin is 200, 1000 points from the canvas corner (0, 0).
struct CanvasEditRig {
    FakeHost host;
    settings::Settings settings;
    ev::EditView view;
    ev::CanvasContext ctx;
    std::vector<ev::LineItem> items;

    explicit CanvasEditRig(std::vector<std::string> line = {"O"}, model::Font font = demo::font()) {
        host.font_ = std::move(font);
        view.edit_line = std::move(line);
        view.zoom = 1.f;
        view.pan = ImVec2(200.f, 1000.f);
        view.fit_pending = false;
        ctx.font = &host.font_;
        ctx.master_id = host.font_.masters.front().id;
        ctx.layer_id = ctx.master_id;
        ctx.settings = &settings;
        ctx.host = &host;
        items = ev::layout_edit_line(view, host.font_, {ctx.master_id});
    }
    model::Layer& layer(std::string_view glyph = "O") { return host.font_.glyph(glyph)->layers.at(ctx.master_id); }
    ImVec2 screen(double x, double y) const {
        return ImVec2(static_cast<float>(200.0 + x * view.zoom), static_cast<float>(1000.0 - y * view.zoom));
    }
    void frame(double x, double y, bool pressed, bool down, bool released, Modifiers mods = {}, bool dbl = false) {
        ev::PointerInput in;
        in.live = true;
        in.pressed = pressed;
        in.down = down;
        in.released = released;
        in.double_clicked = dbl;
        in.mods = mods;
        in.pointer = Vec2d{x, y};
        in.pointer_screen = screen(x, y);
        in.min = ImVec2(0.f, 0.f);
        in.max = ImVec2(1400.f, 1400.f);
        in.tool = view.tool;
        items = ev::layout_edit_line(view, host.font_, {ctx.master_id});
        ev::interact(view, ctx, items, in);
    }
    // Press at the first point, drag through the others, release at the last.
    void drag(std::vector<Vec2d> path, Modifiers mods = {}) {
        frame(path.front().x, path.front().y, true, true, false, mods);
        for (std::size_t i = 1; i < path.size(); ++i) frame(path[i].x, path[i].y, false, true, false, mods);
        frame(path.back().x, path.back().y, false, false, true, mods);
    }
    void click(double x, double y, Modifiers mods = {}) { drag({{x, y}}, mods); }
    void keys(std::vector<int> pressed, Modifiers mods = {}, std::string typed = {}) {
        ev::KeyInput k;
        k.mods = mods;
        k.pressed = std::move(pressed);
        k.typed = std::move(typed);
        ev::canvas_keys(view, ctx, k);
    }
};

// ---- Snapping ----

TEST(CanvasSnap, ItalicSlopeFollowsTheMastersAngle) {
    const std::pair<double, double> cases[] = {{0.0, 0.0}, {0.03, 0.0}, {12.0, std::tan(12.0 * std::numbers::pi / 180.0)},
                                               {-12.0, std::tan(12.0 * std::numbers::pi / 180.0)}, {70.0, 0.0}};
    for (auto [angle, slope] : cases) {
        model::Font font = demo::font();
        font.masters.front().italic_angle = angle;
        settings::Settings s;
        EXPECT_NEAR(ev::italic_slope(font, s, font.masters.front().id), slope, 1e-12) << angle;
        s.snap_italic = false;
        EXPECT_EQ(ev::italic_slope(font, s, font.masters.front().id), 0.0);
    }
}

TEST(CanvasSnap, TiesKeepTheEarlierAndMoreSpecificSource) {
    model::Font font = demo::font();
    const std::string m = font.masters.front().id;
    settings::Settings s;
    s.snap_metrics = true;
    auto layer_with = [](std::vector<std::pair<double, double>> points) {
        model::Layer l;
        l.width = 1000;
        model::Contour c;
        for (auto [x, y] : points) c.nodes.push_back(model::Node{x, y, model::NodeKind::Line});
        l.contours.push_back(c);
        return l;
    };
    // Two nodes 0.3 apart on x: the first in contour order.
    auto r = ev::snap_point(true, font, s, m, layer_with({{200.3, 900}, {200.0, 950}}), {}, std::nullopt, {202.0, 300.0}, 6.0);
    EXPECT_EQ(r.x, 200.3);
    // A node 0.3 farther than the x-height line is kept over it.
    r = ev::snap_point(true, font, s, m, layer_with({{900, 502.3}}), {}, std::nullopt, {300.0, 501.0}, 6.0);
    ASSERT_TRUE(r.y_source);
    EXPECT_EQ(r.y_source->kind, ev::SnapKind::Node);
    // The grid: 0.4 nearer than a node does not replace it, 0.6 nearer does.
    s.snap_grid = true;
    s.grid_step = 10.0;
    s.snap_metrics = false;
    r = ev::snap_point(true, font, s, m, layer_with({{900, 312.4}}), {}, std::nullopt, {300.0, 311.0}, 6.0);
    EXPECT_EQ(r.y_source->kind, ev::SnapKind::Node) << "grid 1.0, node 1.4: 0.4 nearer is a tie";
    r = ev::snap_point(true, font, s, m, layer_with({{900, 312.6}}), {}, std::nullopt, {300.0, 311.0}, 6.0);
    EXPECT_EQ(r.y_source->kind, ev::SnapKind::Grid) << "grid 1.0, node 1.6";
    EXPECT_EQ(r.y, 310.0);
    // Excluded nodes never attract.
    r = ev::snap_point(true, font, s, m, layer_with({{100, 100}}), {{0, 0}}, std::nullopt, {101.0, 101.0}, 6.0);
    EXPECT_NE(r.x_source ? r.x_source->kind : ev::SnapKind::Grid, ev::SnapKind::Node);
}

TEST(CanvasSnap, GuidesObliqueAndSlantedLines) {
    model::Font font = demo::font();
    const std::string m = font.masters.front().id;
    settings::Settings s;
    model::Layer l;
    l.width = 600;
    l.guides.push_back(model::Guide{0, 0, 45.0, false});
    l.guides.push_back(model::Guide{0, 250, 0.0, false});
    // Off the metric lines, the oblique guide wins when strictly nearer than both axes.
    s.snap_metrics = false;
    auto r = ev::snap_point(true, font, s, m, l, {}, std::nullopt, {100.0, 102.0}, 6.0);
    EXPECT_TRUE(r.oblique);
    EXPECT_NEAR(r.x, 101.0, 1e-9);
    // Guides only attract while shown.
    s.show_guides = false;
    r = ev::snap_point(true, font, s, m, l, {}, std::nullopt, {100.0, 251.0}, 6.0);
    EXPECT_FALSE(r.snapped());
    // An italic master: near the left sidebearing the point lands on the slanted line.
    s.show_guides = true;
    s.snap_metrics = true;
    font.masters.front().italic_angle = 12.0;
    model::Layer plain;
    plain.width = 600;
    r = ev::snap_point(true, font, s, m, plain, {}, std::nullopt, {62.0, 300.0}, 6.0);
    ASSERT_TRUE(r.slanted);
    const double slope = std::tan(12.0 * std::numbers::pi / 180.0);
    EXPECT_NEAR(r.x, slope * 300.0, 1e-9);
    EXPECT_TRUE(ev::snap_description(true, r).ends_with(", slanted")) << ev::snap_description(true, r);
    EXPECT_NEAR(ev::round_snapped(r, 1.0).x, 63.8, 1e-9);
}

TEST(CanvasSnap, DescriptionAndConstraint) {
    ev::SnapResult r;
    r.y = 500;
    r.y_source = ev::SnapSource{ev::SnapKind::Metric, 0, 0, "x-height"};
    r.x = 120;
    r.x_source = ev::SnapSource{ev::SnapKind::Node};
    EXPECT_EQ(ev::snap_description(true, r), "y 500 · x-height   x 120 · node");
    r.x_source.reset();
    r.y = 12.5;
    r.y_source = ev::SnapSource{ev::SnapKind::Grid};
    EXPECT_EQ(ev::snap_description(false, r), "y 12.5 · grille");

    const Vec2d a = ev::constrain_direction({0, 0}, {10, 3}, 0.0);
    EXPECT_EQ(a, (Vec2d{10, 0}));
    const Vec2d b = ev::constrain_direction({0, 0}, {10, 9}, 0.0);
    EXPECT_NEAR(b.x, std::sqrt(181.0) / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(b.y, b.x, 1e-9);
    EXPECT_EQ(ev::constrain_direction({0, 0}, {1, 10}, 0.2), (Vec2d{2, 10}));
    EXPECT_EQ(ev::constrain_direction({5, 5}, {5, 5}, 0.0), (Vec2d{5, 5}));
}

// ---- Transform box and hit-test ----

TEST(CanvasBox, HandlesAndRotationRing) {
    model::Layer l;
    model::Contour c;
    c.nodes = {model::Node{0, 0}, model::Node{100, 100}};
    l.contours.push_back(c);
    const std::set<ev::NodeRef> sel = {{0, 0}, {0, 1}};
    // Zoom 1, origin (0, 0) at the canvas corner (100, 300): the grown box is 94..206 × 194..306.
    auto hit = [&](float x, float y) { return ev::transform_box_hit(ImVec2(x, y), sel, l, {0, 0}, ImVec2(100.f, 300.f), 1.f); };
    EXPECT_EQ(hit(94.f, 194.f), 0);
    EXPECT_EQ(hit(94.f, 188.f), 0);                             // 6 points: the handle
    EXPECT_EQ(hit(94.f, 187.99f), ev::box_rotate);              // 6.01: the ring
    EXPECT_EQ(hit(206.f, 306.f + 20.f), ev::box_rotate);        // 20: still rotates
    EXPECT_EQ(hit(206.f, 306.f + 20.01f), std::nullopt);        // 20.01: nothing
    EXPECT_EQ(hit(150.f, 250.f), std::nullopt);                 // inside
    EXPECT_EQ(hit(206.f, 250.f), 3);
    // One node, or a selection 2 points tall on screen, has no box.
    EXPECT_EQ(ev::transform_box_hit(ImVec2(94.f, 194.f), {{0, 0}}, l, {0, 0}, ImVec2(100.f, 300.f), 1.f), std::nullopt);
    l.contours[0].nodes[1].y = 1.0;
    EXPECT_EQ(hit(94.f, 293.f), std::nullopt);
    EXPECT_EQ(ev::box_handle_point(0, 0, 10, 20, 2), (Vec2d{10, 20}));
    EXPECT_EQ(ev::box_handle_point(0, 0, 10, 20, 6), (Vec2d{0, 0}));
}

TEST(CanvasHit, NodesBeforeAnchorsAndOnCurveBeforeHandles) {
    CanvasEditRig rig;
    model::Layer l;
    model::Contour c;
    c.nodes = {model::Node{95, 100, model::NodeKind::Off}, model::Node{105, 100, model::NodeKind::Line}, model::Node{300, 300}};
    l.contours.push_back(c);
    l.anchors.push_back({"top", 100, 100});
    const auto h = ev::hit_test(rig.ctx, l, rig.items, {100, 100}, {100, 100}, 1.f);
    EXPECT_EQ(h.kind, HitKind::Node);
    EXPECT_EQ(h.second, 1u);
    EXPECT_EQ(ev::hit_test(rig.ctx, l, rig.items, {100, 105}, {100, 105}, 1.f).kind, HitKind::Anchor) << "the nodes 7.07 away";
}

// ---- Pointer sequences ----

TEST(CanvasPointer, ClickPicksTheContourUnderIt) {
    CanvasEditRig rig;
    // In the counter: the inner contour alone (its on-curve nodes).
    rig.click(390, 350);
    std::set<ev::NodeRef> inner;
    for (std::size_t n : {0u, 3u, 6u, 9u}) inner.insert({1, n});
    EXPECT_EQ(rig.view.selected_nodes, inner);
    // In the ring: the outer contour with its counter.
    rig.click(90, 350);
    EXPECT_EQ(rig.view.selected_nodes.size(), 8u);
    // Shift-click in the fully selected ring deselects it.
    rig.click(90, 350, {.shift = true});
    EXPECT_TRUE(rig.view.selected_nodes.empty());
    // Outside every contour: a marquee; nothing selected, nothing recorded.
    rig.click(900, 900);
    EXPECT_TRUE(rig.view.selected_nodes.empty());
    EXPECT_TRUE(rig.host.steps.empty());
}

TEST(CanvasPointer, MovesSnapAndRecordOneStep) {
    CanvasEditRig rig;
    // Under 2.5 points nothing moves and nothing is recorded.
    rig.drag({{50, 350}, {51, 351}, {52, 351}});
    EXPECT_EQ(rig.layer().contours[0].nodes[6].x, 50.0);
    EXPECT_TRUE(rig.host.steps.empty());
    // A drag over many frames is one step; the node lands where the pointer ends (its own
    // handles, dragged along, never pull it back).
    rig.drag({{50, 350}, {40, 350}, {30, 350}, {20, 350}, {5, 350}, {-30, 350}});
    EXPECT_EQ(rig.layer().contours[0].nodes[6].x, -30.0);
    EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Move"});
    // Every frame of the drag touched the dragged glyph alone.
    ASSERT_FALSE(rig.host.touched.empty());
    for (const auto& t : rig.host.touched) EXPECT_EQ(t, rig.host.font_.glyph_index("O"));
    // Close to the left sidebearing the node snaps to it and the status says so.
    rig.drag({{-30, 350}, {-10, 353}, {-3, 351}});
    EXPECT_EQ(rig.layer().contours[0].nodes[6].x, 0.0);
    EXPECT_EQ(rig.layer().contours[0].nodes[6].y, 350.0);
    EXPECT_EQ(rig.host.status, "snapped: y 350 · node   x 0 · left sidebearing");
}

// Two strokes whose top ends are 60 units apart, as the glyph "S".
model::Font canvas_edit_strokes_font() {
    model::Font font;
    model::Layer layer;
    layer.width = 600;
    for (auto [a, b] : {std::pair{Vec2d{0, 0}, Vec2d{300, 700}}, {Vec2d{360, 700}, Vec2d{600, 0}}}) {
        model::Contour c;
        c.closed = false;
        for (Vec2d at : {a, b}) {
            model::Node n;
            n.x = at.x;
            n.y = at.y;
            c.nodes.push_back(n);
        }
        c.nodes.front().kind = model::NodeKind::Move;
        layer.contours.push_back(c);
    }
    auto g = model::Glyph::make("S", 'S');
    g.layers.emplace(font.masters.front().id, layer);
    font.add_glyph(std::move(g));
    font.reindex();
    return font;
}

// A stroke end dropped by another's: the status names the menu entry that joins them, and
// the Select tool's options offer the Join strokes button, which asks the application to join.
TEST(CanvasPointer, TouchingEndsNameTheJoinEntryAndOfferTheButton) {
    struct Case {
        bool english;
        const char* status;
        const char* button;
    };
    const Case cases[] = {
        {true, "Two ends touch: Path \u203a Open and join \u203a Join touching strokes (Ctrl+J)", "Join strokes"},
        {false,
         "Deux bouts se touchent\u00a0: Tracé \u203a Ouvrir et joindre \u203a Fusionner les traits qui se touchent "
         "(Ctrl+J)",
         "Fusionner les traits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english ? "English" : "French");
        CanvasEditRig rig({"S"}, canvas_edit_strokes_font());
        rig.ctx.english = c.english;
        rig.settings.snap = false;
        const theme::Palette p = theme::palette(false);
        rig.ctx.palette = &p;
        test::HeadlessUi ui;
        ImGui::GetIO().DisplaySize = ImVec2(2400.f, 300.f);
        const auto options = [&] { ev::tool_options(rig.view, rig.ctx); };
        ui.frame(options);
        EXPECT_FALSE(ui.element(ui::common::Role::Button, c.button));

        rig.drag({{360, 700}, {340, 700}, {320, 700}, {302, 700}});
        ASSERT_TRUE(rig.view.join_hint);
        EXPECT_EQ(rig.host.status, c.status);
        ui.frame(options);
        const ui::common::Element* button = ui.element(ui::common::Role::Button, c.button);
        ASSERT_TRUE(button) << ui::common::dump(ui::common::registry().last_frame());
        EXPECT_EQ(rig.host.joins, 0);
        ui.click(test::HeadlessUi::centre(*button), options);
        EXPECT_EQ(rig.host.joins, 1);
    }
}

TEST(CanvasPointer, BoxScaleThroughTheAnchorMirrors) {
    CanvasEditRig rig;
    model::Layer& l = rig.layer();
    l.contours = {model::Contour{{model::Node{0, 0}, model::Node{100, 0}, model::Node{100, 100}, model::Node{0, 100}}, true}};
    rig.view.selected_nodes = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
    // The right-middle handle sits 6 points right of the box; the factor is measured from
    // the handle's own point (100), so a drag to −100 mirrors about the left edge.
    rig.drag({{106, 50}, {60, 50}, {6, 50}, {-100, 50}});
    const auto& n = rig.layer().contours[0].nodes;
    EXPECT_EQ(n[1].x, -100.0);  // scaled by −1 about x = 0
    EXPECT_EQ(n[1].y, 0.0);
    EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Scale"});
    // Exactly onto the anchor: the factor keeps a magnitude of 0.02.
    rig.layer().contours = {model::Contour{{model::Node{0, 0}, model::Node{100, 0}, model::Node{100, 100}, model::Node{0, 100}}, true}};
    rig.view.selected_nodes = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
    rig.drag({{106, 50}, {50, 50}, {0, 50}});
    EXPECT_EQ(rig.layer().contours[0].nodes[0].x, 0.0);
    EXPECT_EQ(rig.layer().contours[0].nodes[1].x, 2.0);
}

TEST(CanvasPointer, GuideFromTheRulerDroppedBackOnItIsRemoved) {
    CanvasEditRig rig;
    const std::size_t before = rig.layer().guides.size();
    // Press in the left ruler band (screen x 8), drag into the canvas, then back to the band.
    auto at = [&](double sx, double y) { return Vec2d{sx - 200.0, y}; };
    rig.drag({at(8, 300), {300, 300}});
    ASSERT_EQ(rig.layer().guides.size(), before + 1);
    EXPECT_EQ(rig.layer().guides.back().angle, 90.0);
    EXPECT_EQ(rig.layer().guides.back().x, 300.0);
    EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Guide"});
    // Grab it and drop it on the ruler band.
    rig.drag({{300, 100}, {150, 100}, at(8, 100)});
    EXPECT_EQ(rig.layer().guides.size(), before);
    EXPECT_EQ(rig.host.status, "Guide removed");
}

// ---- Pen ----

TEST(CanvasPen, DrawsClosesResumesAndReverses) {
    CanvasEditRig rig;
    rig.view.tool = Tool::Pen;
    const std::size_t first = rig.layer().contours.size();
    for (Vec2d p : {Vec2d{100, 800}, Vec2d{300, 800}, Vec2d{300, 900}, Vec2d{100, 800}}) rig.click(p.x, p.y);
    ASSERT_EQ(rig.layer().contours.size(), first + 1);
    const model::Contour& c = rig.layer().contours[first];
    EXPECT_TRUE(c.closed);
    ASSERT_EQ(c.nodes.size(), 3u) << testing::PrintToString(rig.host.steps) << c.nodes.front().x << "," << c.nodes.front().y;
    for (const model::Node& n : c.nodes) EXPECT_EQ(n.kind, model::NodeKind::Line);
    EXPECT_EQ(rig.host.steps.size(), 4u);

    // An open contour: a click on its last node resumes it without a step, on its first
    // node reverses it first (one step).
    rig.layer().contours.push_back(model::Contour{{model::Node{500, 100, model::NodeKind::Move}, model::Node{600, 100}}, false});
    const std::size_t open = rig.layer().contours.size() - 1;
    rig.host.steps.clear();
    rig.click(600, 100);
    EXPECT_EQ(rig.view.pen_contour, open);
    EXPECT_TRUE(rig.host.steps.empty());
    ev::finish_pen_contour(rig.view, &rig.layer());
    rig.click(500, 100);
    EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Pen"});
    EXPECT_EQ(rig.layer().contours[open].nodes.back().x, 500.0);
    rig.click(500, 200);
    EXPECT_EQ(rig.layer().contours[open].nodes.size(), 3u);
    // Escape ends it; a one-node contour would be removed as its own step.
    rig.keys({GLFW_KEY_ESCAPE});
    EXPECT_FALSE(rig.view.pen_contour);
}

// ---- Spiro and Seam tools ----

// The demo font whose O holds the given contours alone.
model::Font o_with(std::vector<model::Contour> contours) {
    model::Font font = demo::font();
    model::Layer& l = font.glyph("O")->layers.at(font.masters.front().id);
    l.contours = std::move(contours);
    l.anchors.clear();
    l.components.clear();
    l.seams.clear();
    return font;
}

model::Contour path_of(std::vector<Vec2d> points, bool closed) {
    model::Contour c;
    c.closed = closed;
    for (Vec2d p : points) c.nodes.push_back(model::Node{p.x, p.y, model::NodeKind::Line});
    if (!closed) c.nodes.front().kind = model::NodeKind::Move;
    return c;
}

TEST(CanvasSpiro, ClicksMakeOneSpiroSeamThatClosesOnTheFirstNode) {
    CanvasEditRig rig({"O"}, o_with({}));
    rig.view.tool = Tool::Spiro;
    rig.click(100, 100);
    ASSERT_EQ(rig.layer().contours.size(), 1u);
    EXPECT_EQ(rig.view.pen_contour, 0u);
    EXPECT_TRUE(rig.layer().seams.empty()) << "a single point is not a spiro yet";
    EXPECT_TRUE(rig.layer().contours[0].nodes[0].smooth);

    // The second click makes the contour a spiro seam; the third re-solves the same seam.
    rig.click(300, 300);
    rig.click(500, 100, {.alt = true});
    const model::Contour& c = rig.layer().contours[0];
    ASSERT_EQ(c.nodes.size(), 7u);
    const std::vector<model::NodeKind> kinds = {model::NodeKind::Move, model::NodeKind::Off, model::NodeKind::Off,
                                                model::NodeKind::Curve, model::NodeKind::Off, model::NodeKind::Off,
                                                model::NodeKind::Curve};
    for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(c.nodes[i].kind, kinds[i]) << i;
    EXPECT_EQ(c.nodes[3].x, 300.0);
    EXPECT_EQ(c.nodes[3].y, 300.0);
    EXPECT_TRUE(c.nodes[3].smooth);
    EXPECT_FALSE(c.nodes[6].smooth) << "Alt places a corner";
    ASSERT_EQ(rig.layer().seams.size(), 1u);
    EXPECT_EQ(rig.layer().seams[0].kind, seam::SeamKind::Spiro);
    EXPECT_EQ(rig.layer().seams[0].id, 1u);
    EXPECT_EQ(ev::spiro_contours(rig.layer()), std::set<std::size_t>{0});

    rig.host.status.clear();
    rig.click(100, 100);
    EXPECT_TRUE(rig.layer().contours[0].closed);
    EXPECT_EQ(rig.layer().contours[0].nodes.front().kind, model::NodeKind::Curve);
    EXPECT_EQ(rig.layer().contours[0].nodes.size(), 9u);
    EXPECT_FALSE(rig.view.pen_contour);
    EXPECT_EQ(rig.host.status, "Spiro closed: move its points, the handles follow.");
    EXPECT_EQ(rig.host.steps, std::vector<std::string>(4, "Spiro"));
    EXPECT_EQ(rig.layer().seams.size(), 1u);
}

TEST(CanvasSpiro, FirstNodeAfterOneClickEscapeAndIdsOfOtherLayers) {
    {
        // A click on node 0 with a single point appends a node instead of closing.
        CanvasEditRig rig({"O"}, o_with({}));
        rig.view.tool = Tool::Spiro;
        rig.click(100, 100, {.alt = true});
        EXPECT_FALSE(rig.layer().contours[0].nodes[0].smooth) << "the first click made with Alt is a corner";
        rig.click(100, 100);
        EXPECT_FALSE(rig.layer().contours[0].closed);
        EXPECT_EQ(rig.layer().contours[0].nodes.size(), 4u);
    }
    {
        // Escape after one click removes the lone point; after two the contour stays.
        CanvasEditRig rig({"O"}, o_with({}));
        rig.view.tool = Tool::Spiro;
        rig.click(100, 100);
        rig.keys({GLFW_KEY_ESCAPE});
        EXPECT_TRUE(rig.layer().contours.empty());
        rig.view.tool = Tool::Spiro;
        rig.click(100, 100);
        rig.click(300, 100);
        rig.keys({GLFW_KEY_ESCAPE});
        EXPECT_EQ(rig.layer().contours.size(), 1u);
        EXPECT_FALSE(rig.view.pen_contour);
    }
    {
        // A seam id used in another layer of the glyph is not reused.
        model::Font font = o_with({});
        model::Layer other = font.glyph("O")->layers.at(font.masters.front().id);
        other.contours = {path_of({{0, 0}, {10, 0}}, false)};
        other.contours[0].nodes[0].seam = 7;
        font.glyph("O")->layers.emplace("other", std::move(other));
        CanvasEditRig rig({"O"}, std::move(font));
        rig.view.tool = Tool::Spiro;
        rig.click(100, 100);
        rig.click(300, 100);
        ASSERT_EQ(rig.layer().seams.size(), 1u);
        EXPECT_EQ(rig.layer().seams[0].id, 8u);
    }
    {
        // A glyph without the edited layer: no contour, no step.
        CanvasEditRig rig({"O"}, o_with({}));
        rig.view.tool = Tool::Spiro;
        rig.ctx.layer_id = "missing";
        rig.click(100, 100);
        EXPECT_TRUE(rig.host.steps.empty());
        EXPECT_FALSE(rig.view.pen_contour);
    }
}

TEST(CanvasSeamTool, TwoClicksNameTheSeamOrExplainThemselves) {
    // 0 and 1 open strokes (1 has a middle node), 2 and 3 closed squares.
    const model::Font font = o_with({path_of({{0, 100}, {100, 100}}, false),
                                     path_of({{0, 300}, {100, 300}, {200, 300}}, false),
                                     path_of({{400, 100}, {500, 100}, {500, 200}, {400, 200}}, true),
                                     path_of({{700, 100}, {800, 100}, {800, 200}, {700, 200}}, true)});
    using K = ev::SeamRequest::Kind;
    constexpr std::size_t outline = ev::seam_pick_outline;
    const std::string first_hint = "First click a node, or the outline of a closed contour (Edge to edge).";
    const std::string second_hint =
        "Second click: another open end (Bridge), another contour (Tangent), or another closed contour after an "
        "outline (Edge to edge).";
    struct Case {
        const char* name;
        Vec2d first, second;
        std::optional<ev::SeamRequest> sewn;
        std::string status;
    };
    const Case cases[] = {
        {"two ends of two strokes", {0, 100}, {200, 300}, ev::SeamRequest{K::Bridge, {0, 0}, {1, 2}}, ""},
        {"the two ends of one stroke", {0, 100}, {100, 100}, ev::SeamRequest{K::Bridge, {0, 0}, {0, 1}}, ""},
        {"an end onto a middle node", {100, 100}, {100, 300}, ev::SeamRequest{K::Tangent, {0, 1}, {1, 0}}, ""},
        {"an end onto a closed outline", {0, 100}, {450, 100}, ev::SeamRequest{K::Tangent, {0, 0}, {2, 0}}, ""},
        {"a middle node onto an end", {100, 300}, {0, 100}, ev::SeamRequest{K::Tangent, {1, 1}, {0, 0}}, ""},
        {"two closed outlines", {450, 100}, {750, 100}, ev::SeamRequest{K::EdgeToEdge, {2, outline}, {3, 0}}, ""},
        {"an outline, then a node of a closed contour", {450, 100}, {800, 200},
         ev::SeamRequest{K::EdgeToEdge, {2, outline}, {3, 0}}, ""},
        {"an outline, then an open stroke", {450, 100}, {50, 100}, ev::SeamRequest{K::Tangent, {2, outline}, {0, 0}},
         ""},
        {"the picked node again cancels", {0, 100}, {0, 100}, std::nullopt, ""},
        {"a node, then its own stroke", {0, 300}, {150, 300}, std::nullopt, second_hint},
        {"a node, then empty ground", {0, 100}, {300, 700}, std::nullopt, second_hint},
        {"an outline, then its own node", {450, 100}, {400, 100}, std::nullopt, second_hint},
        {"an outline, then empty ground", {450, 100}, {300, 700}, std::nullopt, second_hint},
    };
    for (const Case& c : cases) {
        CanvasEditRig rig({"O"}, font);
        rig.view.tool = Tool::Seam;
        rig.click(c.first.x, c.first.y);
        ASSERT_TRUE(rig.view.seam_pick) << c.name;
        EXPECT_TRUE(rig.host.status.empty()) << c.name;
        rig.click(c.second.x, c.second.y);
        EXPECT_FALSE(rig.view.seam_pick) << c.name << ": every second click clears the pick";
        EXPECT_EQ(rig.host.sewn, c.sewn ? std::vector<ev::SeamRequest>{*c.sewn} : std::vector<ev::SeamRequest>{}) << c.name;
        EXPECT_EQ(rig.host.status, c.status) << c.name;
        EXPECT_TRUE(rig.host.steps.empty()) << c.name << ": the tool itself changes nothing";
        EXPECT_EQ(rig.layer(), font.glyph("O")->layers.at(font.masters.front().id)) << c.name;
    }

    // First clicks that pick nothing explain what to click; the selection shows the pick.
    for (const Vec2d at : {Vec2d{300, 700}, Vec2d{50, 100}}) {
        CanvasEditRig rig({"O"}, font);
        rig.view.tool = Tool::Seam;
        rig.click(at.x, at.y);
        EXPECT_FALSE(rig.view.seam_pick) << at.x;
        EXPECT_EQ(rig.host.status, first_hint) << at.x;
    }
    CanvasEditRig rig({"O"}, font);
    rig.view.tool = Tool::Seam;
    rig.click(450, 100);
    EXPECT_EQ(rig.view.selected_nodes, (std::set<ev::NodeRef>{{2, 0}, {2, 1}, {2, 2}, {2, 3}}));
    rig.keys({GLFW_KEY_ESCAPE});
    EXPECT_FALSE(rig.view.seam_pick) << "Escape cancels the pick";
    rig.view.tool = Tool::Seam;
    rig.click(100, 300);
    EXPECT_EQ(rig.view.selected_nodes, (std::set<ev::NodeRef>{{1, 1}}));
}

// ---- Keys and clipboard ----

TEST(CanvasKeys, ToolLetters) {
    struct Case {
        int key;
        Modifiers mods;
        Tool want;
    };
    const Case cases[] = {
        {GLFW_KEY_E, {.shift = true}, Tool::Eraser}, {GLFW_KEY_E, {}, Tool::Knife},
        {GLFW_KEY_L, {.shift = true}, Tool::Liquid}, {GLFW_KEY_L, {}, Tool::Measure},
        {GLFW_KEY_F, {.shift = true}, Tool::Ellipse}, {GLFW_KEY_P, {}, Tool::Pen},
        {GLFW_KEY_V, {.command = true}, Tool::Hand},  // Command held: the tool stays
    };
    for (const Case& c : cases) {
        CanvasEditRig rig;
        rig.view.tool = Tool::Hand;
        rig.keys({c.key}, c.mods);
        EXPECT_EQ(rig.view.tool, c.want) << c.key;
    }
}

TEST(CanvasKeys, ArrowsDeleteTabAndSteps) {
    CanvasEditRig rig;
    rig.view.selected_nodes = {{0, 0}};
    rig.keys({GLFW_KEY_RIGHT}, {.shift = true, .command = true});
    EXPECT_EQ(rig.layer().contours[0].nodes[0].x, 830.0);  // Command wins over Shift: 100
    rig.keys({GLFW_KEY_RIGHT}, {.alt = true, .control = true});
    EXPECT_EQ(rig.host.slid, 1.0);
    EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Move"});
    // Tab walks the on-curve nodes.
    rig.keys({GLFW_KEY_TAB});
    EXPECT_EQ(rig.view.selected_nodes, (std::set<ev::NodeRef>{{0, 3}}));
    // An empty Delete leaves no step; a real one leaves one.
    rig.view.clear_selection();
    rig.keys({GLFW_KEY_DELETE});
    EXPECT_EQ(rig.host.steps.size(), 1u);
    rig.view.selected_anchors = {0};
    rig.keys({GLFW_KEY_DELETE});
    EXPECT_TRUE(rig.layer().anchors.empty());
    EXPECT_EQ(rig.host.steps.back(), "Delete");
}

TEST(CanvasKeys, TextToolTypesAndKernsTheGroupPair) {
    CanvasEditRig rig(std::vector<std::string>{});
    rig.view.tool = Tool::Text;
    rig.keys({}, {}, "oHx");  // the demo has no x: skipped
    EXPECT_EQ(rig.view.edit_line, (std::vector<std::string>{"o", "H"}));
    EXPECT_EQ(rig.view.cursor, 2u);
    rig.keys({GLFW_KEY_LEFT});
    const std::string m = rig.ctx.master_id;
    const double before = rig.host.font_.kern_value(m, "O", "H");
    rig.keys({GLFW_KEY_RIGHT}, {.alt = true, .shift = true});
    // o belongs to the kern1 group of O: the group pair changed, so O–H follows.
    EXPECT_EQ(rig.host.font_.kern_value(m, "o", "H"), (std::isfinite(before) ? before : 0.0) + 10.0);
    EXPECT_EQ(rig.host.font_.kern_value(m, "O", "H"), rig.host.font_.kern_value(m, "o", "H"));
    // At the end of the line Alt+Right kerns nothing.
    rig.keys({GLFW_KEY_RIGHT});
    const auto steps = rig.host.steps.size();
    rig.keys({GLFW_KEY_RIGHT}, {.alt = true});
    EXPECT_EQ(rig.host.steps.size(), steps);
    rig.keys({GLFW_KEY_ESCAPE});
    EXPECT_EQ(rig.view.tool, Tool::Select);
}

// In a line of Arabic whose letters beh and teh were shaped into a dotless form and a dot, the
// Text tool's arrows step over a letter whole, the edited glyph is the first of the letter
// before the caret, and Backspace and Delete take a letter away whole.
TEST(CanvasKeys, TextToolTakesALetterOfSeveralGlyphsWhole) {
    CanvasEditRig rig({"kaf-ar.init", "behDotless-ar.medi", "twodotshorizontalabove-ar", "behDotless-ar.fina", "dotbelow-ar"},
                      test::naskh_dotted_font());
    rig.view.tool = Tool::Text;
    rig.view.glyph_clusters[{"behDotless-ar.medi", "twodotshorizontalabove-ar"}] = {U"\u062A", {{0, 0}, {30, 420}}};
    rig.view.glyph_clusters[{"behDotless-ar.fina", "dotbelow-ar"}] = {U"\u0628", {{0, 0}, {50, -80}}};
    rig.view.glyph_chars["kaf-ar.init"] = U'\u0643';  // as shaping recorded it
    rig.view.cursor = 5;
    // Right to left: the right arrow goes back.
    struct Step {
        int key;
        std::size_t cursor, current;
    };
    for (const Step& s : {Step{GLFW_KEY_RIGHT, 3, 1}, Step{GLFW_KEY_RIGHT, 1, 0}, Step{GLFW_KEY_LEFT, 3, 1},
                          Step{GLFW_KEY_LEFT, 5, 3}}) {
        rig.keys({s.key});
        EXPECT_EQ(rig.view.cursor, s.cursor);
        EXPECT_EQ(rig.view.current, s.current);
    }
    rig.view.cursor = 3;
    rig.keys({GLFW_KEY_BACKSPACE});
    EXPECT_EQ(rig.view.edit_line, (std::vector<std::string>{"kaf-ar.init", "behDotless-ar.fina", "dotbelow-ar"}));
    EXPECT_EQ(rig.view.cursor, 1u);
    rig.keys({GLFW_KEY_DELETE});
    EXPECT_EQ(rig.view.edit_line, (std::vector<std::string>{"kaf-ar.init"}));
    EXPECT_EQ(rig.view.cursor, 1u);
    // Without a compiled font here, the word waits to be shaped again.
    EXPECT_TRUE(rig.view.awaiting_shaping);
}

TEST(CanvasClipboard, CopyCutPasteAndTheirSteps) {
    CanvasEditRig rig;
    // Cut with only a guide selected: the empty clip is copied, nothing removed, no step.
    rig.layer().guides.push_back(model::Guide{0, 100, 0, false});
    rig.view.selected_guide = ev::GuideRef{0, 0};
    ev::canvas_clipboard(rig.view, rig.ctx, false, true, false);
    EXPECT_EQ(*rig.host.clip, R"({"quillery_clip":1,"contours":[],"components":[]})");
    EXPECT_TRUE(rig.host.steps.empty());
    EXPECT_EQ(rig.view.selected_guide.kind, 2);
    // Cut of a node, with a clipboard that refuses the text: nothing is removed.
    rig.view.selected_nodes = {{1, 0}};
    rig.host.clipboard_works = false;
    ev::canvas_clipboard(rig.view, rig.ctx, false, true, false);
    EXPECT_EQ(rig.layer().contours.size(), 2u);
    rig.host.clipboard_works = true;
    ev::canvas_clipboard(rig.view, rig.ctx, false, true, false);
    EXPECT_EQ(rig.layer().contours.size(), 1u);
    EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Cut"});
    // Paste it back: the pasted nodes are selected.
    ev::canvas_clipboard(rig.view, rig.ctx, false, false, true);
    EXPECT_EQ(rig.layer().contours.size(), 2u);
    EXPECT_EQ(rig.view.selected_nodes.size(), 12u);
    // A clip of another tag pastes nothing; SVG goes to the import.
    rig.host.clip = R"({"quillery_clip":2,"contours":[],"components":[]})";
    ev::canvas_clipboard(rig.view, rig.ctx, false, false, true);
    rig.host.clip = R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="10" height="10"/></svg>)";
    ev::canvas_clipboard(rig.view, rig.ctx, false, false, true);
    EXPECT_EQ(rig.host.steps.size(), 2u);
    EXPECT_EQ(rig.host.svg.size(), 1u);
}

// ---- Rail ----

TEST(CanvasRail, SizesTooltipsAndKeySymbols) {
    EXPECT_EQ(ev::rail_button_size(600.f, 3.f), 24.f);
    EXPECT_EQ(ev::rail_button_size(1000.f, 3.f), 30.f);
    EXPECT_EQ(ev::rail_button_size(400.f, 3.f), 24.f);
    ASSERT_EQ(ev::tool_table().size(), 22u);
    const auto& liquid = ev::tool_table()[7];
    EXPECT_EQ(ev::rail_tooltip(true, liquid), "Liquid (Shift+L)");
    EXPECT_EQ(ev::rail_tooltip(false, liquid), "Liquide (Shift+L)");
    EXPECT_EQ(ev::expand_key_placeholders("{alt} {shift} {cmd} {ctrl} x"), "Alt Shift Ctrl \u2303 x");
    EXPECT_EQ(ev::expand_key_placeholders("plain"), "plain");
    // The Measure readout only for a line longer than half a unit.
    EXPECT_EQ(ev::measure_readout(std::pair{Vec2d{0, 0}, Vec2d{0.3, 0.4}}), std::nullopt);
    EXPECT_EQ(*ev::measure_readout(std::pair{Vec2d{0, 0}, Vec2d{30, 40}}), "50.0 u · Δx 30 · Δy 40 · 53.1°");
    // Every tool the rail offers has a hint or says its press is not built.
    EXPECT_EQ(ev::tool_hint(true, Tool::Rect), ev::tool_hint(true, Tool::Ellipse));
    EXPECT_EQ(ev::expand_key_placeholders(ev::tool_hint(true, Tool::Rotate)), "Drag around the selection centre · Shift: 15° steps");
    EXPECT_EQ(ev::unaligned_components_message(true, {}), std::nullopt);
    EXPECT_EQ(*ev::unaligned_components_message(true, {"a", "b"}),
              "Component unaligned (Components \u203a Aligned to snap it back): a, b");
}

// Every shortcut the rail shows selects its tool: the keys are read from the tool table, so
// a letter changed there changes the key too.
TEST(CanvasRail, EveryShortcutTheRailShowsSelectsItsTool) {
    CanvasEditRig rig;
    for (const ev::ToolRailEntry& entry : ev::tool_table()) {
        std::string_view letter = entry.shortcut;
        Modifiers mods;
        if (letter.starts_with("Shift+")) {
            letter.remove_prefix(6);
            mods.shift = true;
        }
        ASSERT_EQ(letter.size(), 1u) << entry.shortcut;
        rig.view.tool = Tool::Hand;
        if (entry.tool == Tool::Hand) rig.view.tool = Tool::Zoom;
        rig.keys({GLFW_KEY_A + (letter[0] - 'A')}, mods);
        EXPECT_EQ(rig.view.tool, entry.tool) << entry.shortcut;
    }
    // A shifted letter without a shortcut of its own is the letter's tool; Alt or a letter no
    // tool has leaves the tool alone.
    const std::tuple<int, Modifiers, Tool> others[] = {
        {GLFW_KEY_V, Modifiers{.shift = true}, Tool::Select},
        {GLFW_KEY_P, Modifiers{.alt = true}, Tool::Hand},
        {GLFW_KEY_M, Modifiers{}, Tool::Hand},
    };
    for (const auto& [key, mods, tool] : others) {
        rig.view.tool = Tool::Hand;
        rig.keys({key}, mods);
        EXPECT_EQ(rig.view.tool, tool) << key;
    }
}

// ---- Pencil, Smooth and notes ----

std::size_t glyph_of(const CanvasEditRig& rig, std::string_view name) { return *rig.host.font_.glyph_index(name); }

TEST(CanvasPencil, TracesBecomeContoursOpenOrClosed) {
    EXPECT_EQ(ev::pencil_tolerance(1.f), 2.5);
    EXPECT_EQ(ev::pencil_tolerance(40.f), 1.0);    // high zoom: one unit at least
    EXPECT_EQ(ev::pencil_tolerance(0.02f), 12.0);  // low zoom: twelve at most
    const std::vector<Vec2d> square7 = {{100, 100}, {300, 100}, {300, 200}, {300, 300}, {200, 300}, {100, 300}, {100, 100}};
    std::vector<Vec2d> square8 = square7;
    square8.back() = {100, 150};
    square8.push_back({100, 108});
    // At zoom 0.1 the tolerance is 12 and the closing distance 72: an end 70 away closes.
    std::vector<Vec2d> far8 = square8;
    far8.back() = {100, 170};
    struct Case {
        const char* name;
        std::vector<Vec2d> trace;
        float zoom;
        bool added;
        bool closed;
    };
    const Case cases[] = {
        {"one point", {{100, 100}}, 1.f, false, false},
        {"two points, open", {{100, 100}, {300, 120}}, 1.f, true, false},
        {"seven points back on the start", square7, 1.f, true, false},
        {"eight points ending near the start", square8, 1.f, true, true},
        {"eight points 70 away at low zoom", far8, 0.1f, true, true},
        {"eight points 70 away at zoom 1", far8, 1.f, true, false},
    };
    for (const Case& c : cases) {
        CanvasEditRig rig;
        const std::size_t before = rig.layer().contours.size();
        rig.view.trace = c.trace;
        ev::finish_pencil_trace(rig.view, rig.ctx, glyph_of(rig, "O"), c.zoom);
        EXPECT_TRUE(rig.view.trace.empty()) << c.name;
        if (!c.added) {
            EXPECT_EQ(rig.layer().contours.size(), before) << c.name;
            EXPECT_TRUE(rig.host.steps.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(rig.layer().contours.size(), before + 1) << c.name;
        const model::Contour& made = rig.layer().contours.back();
        EXPECT_EQ(made.closed, c.closed) << c.name;
        EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Pencil"}) << c.name;
        // The selection is exactly the new contour's on-curve nodes.
        std::set<ev::NodeRef> on;
        for (std::size_t k = 0; k < made.nodes.size(); ++k) {
            if (model::is_on_curve(made.nodes[k].kind)) on.insert({before, k});
        }
        EXPECT_EQ(rig.view.selected_nodes, on) << c.name;
    }
}

TEST(CanvasPencil, TheDragDrawsAndAGlyphWithoutTheLayerKeepsNoStep) {
    CanvasEditRig rig;
    rig.view.tool = Tool::Pencil;
    const std::size_t before = rig.layer().contours.size();
    rig.drag({{100, 900}, {150, 950}, {200, 980}, {260, 990}, {320, 980}});
    ASSERT_EQ(rig.layer().contours.size(), before + 1);
    EXPECT_FALSE(rig.layer().contours.back().closed);
    EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Pencil"});
    // A layer id the glyph does not have: nothing changes, no step (nor for a note).
    rig.host.steps.clear();
    rig.ctx.layer_id = "missing";
    rig.drag({{100, 900}, {150, 950}, {200, 980}});
    rig.view.tool = Tool::Note;
    rig.click(100, 900);
    EXPECT_TRUE(rig.host.steps.empty());
    EXPECT_EQ(rig.layer().contours.size(), before + 1);
}

// Two wobbly rings, one above the other, that a vertical stroke at x = 450 brushes.
model::Font two_rings() {
    model::Font font = demo::font();
    model::Layer& l = font.glyph("O")->layers.at(font.masters.front().id);
    l.contours.clear();
    for (double cy : {300.0, 750.0}) {
        model::Contour c;
        c.closed = true;
        for (int i = 0; i < 60; ++i) {
            const double a = 2.0 * std::numbers::pi * i / 60;
            const double r = 150.0 + 4.0 * std::sin(9.0 * a);
            c.nodes.push_back(model::Node{std::round(300 + r * std::cos(a)), std::round(cy + r * std::sin(a)), model::NodeKind::Line});
        }
        l.contours.push_back(c);
    }
    return font;
}

TEST(CanvasSmooth, SelectedContoursOnlyAndNothingTouchedLeavesNoStep) {
    const std::vector<Vec2d> stroke = {{450, 200}, {452, 400}, {450, 650}, {452, 850}};
    {
        // No selection: both rings are brushed.
        CanvasEditRig rig({"O"}, two_rings());
        const model::Layer before = rig.layer();
        rig.view.trace = stroke;
        ev::finish_smooth_trace(rig.view, rig.ctx, glyph_of(rig, "O"), 1.f);
        EXPECT_NE(rig.layer().contours[0], before.contours[0]);
        EXPECT_NE(rig.layer().contours[1], before.contours[1]);
        EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Smooth"});
        EXPECT_EQ(rig.host.status, "2\u00a0paths smoothed");
    }
    {
        // One node of the upper ring selected: only that ring, though the stroke crosses both.
        CanvasEditRig rig({"O"}, two_rings());
        rig.ctx.english = false;
        const model::Layer before = rig.layer();
        rig.view.selected_nodes = {{1, 0}};
        rig.view.tool = Tool::Smooth;
        rig.drag(stroke);
        EXPECT_EQ(rig.layer().contours[0], before.contours[0]);
        EXPECT_NE(rig.layer().contours[1], before.contours[1]);
        EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Adoucir"});
        EXPECT_EQ(rig.host.status, "1\u00a0tracé adouci");
        EXPECT_TRUE(rig.view.selected_nodes.empty());
    }
    {
        // A stroke that crosses nothing: no message, no step.
        CanvasEditRig rig({"O"}, two_rings());
        const model::Layer before = rig.layer();
        rig.view.trace = {{900, 100}, {950, 100}};
        ev::finish_smooth_trace(rig.view, rig.ctx, glyph_of(rig, "O"), 1.f);
        EXPECT_EQ(rig.layer(), before);
        EXPECT_TRUE(rig.host.steps.empty());
        EXPECT_TRUE(rig.host.status.empty());
    }
}

TEST(CanvasNote, PlacesPicksAndForgetsThePenContour) {
    CanvasEditRig rig;
    rig.view.tool = Tool::Note;
    const std::size_t notes = rig.layer().notes.size();
    // A blank text places "note"; dragging on moves it within the same step.
    rig.view.note_text = "  \t ";
    rig.drag({{100, 900}, {140, 920}});
    ASSERT_EQ(rig.layer().notes.size(), notes + 1);
    EXPECT_EQ(rig.layer().notes.back(), (model::Note{140, 920, "note"}));
    EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Note"});
    EXPECT_EQ(rig.view.selected_note, notes);
    // The typed text, trimmed.
    rig.view.note_text = "  check the joint ";
    rig.click(600, 900);
    EXPECT_EQ(rig.layer().notes.back().text, "check the joint");
    // A press on an existing note only picks it: no step.
    rig.host.steps.clear();
    rig.click(140, 920);
    EXPECT_EQ(rig.view.selected_note, notes);
    EXPECT_TRUE(rig.host.steps.empty());
    EXPECT_EQ(rig.layer().notes.size(), notes + 2);
    // A contour in progress is forgotten, neither closed nor removed.
    rig.layer().contours.push_back(model::Contour{{model::Node{500, 100, model::NodeKind::Move}}, false});
    const std::size_t contours = rig.layer().contours.size();
    rig.view.pen_contour = contours - 1;
    rig.click(300, 1100);
    EXPECT_FALSE(rig.view.pen_contour);
    EXPECT_EQ(rig.layer().contours.size(), contours);
    EXPECT_FALSE(rig.layer().contours.back().closed);
}

// ---- Guide popup ----

TEST(CanvasGuidePopup, AnchorBesideTheGuideAndInsideTheCanvas) {
    const ImVec2 min(100, 50), max(1100, 850);
    struct Case {
        const char* name;
        double angle;
        ImVec2 at;
        ImVec2 want;
        ImVec2 canvas_max;
    };
    const Case cases[] = {
        {"horizontal", 0.0, {500, 300}, {160, 310}, max},
        {"horizontal at the top", 0.0, {500, 40}, {160, 70}, max},
        {"vertical", 90.0, {500, 300}, {510, 110}, max},
        {"oblique", 30.0, {500, 300}, {510, 310}, max},
        {"oblique near the far corner", 30.0, {1090, 840}, {840, 680}, max},
        {"canvas 250 wide", 30.0, {300, 300}, {120, 310}, {350, 850}},
    };
    for (const Case& c : cases) {
        const ImVec2 a = ev::guide_popup_anchor(model::Guide{0, 0, c.angle, false}, c.at, min, c.canvas_max);
        EXPECT_EQ(a.x, c.want.x) << c.name;
        EXPECT_EQ(a.y, c.want.y) << c.name;
    }
}

TEST(CanvasGuidePopup, ItalicOffer) {
    const std::pair<double, std::optional<double>> cases[] = {
        {0.0, std::nullopt}, {0.03, std::nullopt}, {75.0, std::nullopt}, {70.0, std::nullopt}, {12.0, 78.0}, {-12.0, 78.0}, {60.0, 30.0},
    };
    for (auto [angle, want] : cases) {
        model::Font font = demo::font();
        font.masters.front().italic_angle = angle;
        EXPECT_EQ(ev::guide_italic_direction(font, font.masters.front().id), want) << angle;
    }
    EXPECT_EQ(ev::italic_button_angle(78.0), 78.0);
    EXPECT_DOUBLE_EQ(ev::italic_button_angle(90.0 - 12.34), 77.7);
    EXPECT_DOUBLE_EQ(ev::italic_button_angle(77.65), 77.7);
}

// The popup's values for the edited guide, as the canvas hands them over.
ev::GuidePopup popup_for(const model::Guide& g, bool global) {
    ev::GuidePopup p;
    p.x = g.x;
    p.y = g.y;
    p.angle = g.angle;
    p.locked = g.locked;
    p.is_global = global;
    return p;
}

TEST(CanvasGuidePopup, EditsTakeOneStepPerGesture) {
    CanvasEditRig rig;
    rig.layer().guides = {model::Guide{0, 400, 0, false}};
    rig.view.edited_guide = ev::GuideRef{0, 0};
    const std::size_t o = glyph_of(rig, "O");
    // A focus alone: no step; the first change of that gesture takes it, later frames none.
    ev::GuidePopup p = popup_for(rig.layer().guides[0], false);
    p.edit_started = true;
    ev::apply_guide_popup(rig.view, rig.ctx, o, p);
    EXPECT_TRUE(rig.host.steps.empty());
    for (double y : {410.0, 420.0, 430.0}) {
        p = popup_for(rig.layer().guides[0], false);
        p.y = y;
        ev::apply_guide_popup(rig.view, rig.ctx, o, p);
    }
    EXPECT_EQ(rig.layer().guides[0].y, 430.0);
    EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Guide"});
    // Close: the guide stays selected, no longer edited.
    rig.view.selected_guide = ev::GuideRef{0, 0};
    p = popup_for(rig.layer().guides[0], false);
    p.close_request = true;
    ev::apply_guide_popup(rig.view, rig.ctx, o, p);
    EXPECT_EQ(rig.view.edited_guide.kind, 2);
    EXPECT_EQ(rig.view.selected_guide, (ev::GuideRef{0, 0}));
}

TEST(CanvasGuidePopup, MovesBetweenGlyphAndMasterAndDeletes) {
    CanvasEditRig rig;
    model::Master& master = rig.host.font_.masters.front();
    const std::size_t master_guides = master.guides.size();
    rig.layer().guides = {model::Guide{10, 20, 45, true}};
    rig.view.edited_guide = ev::GuideRef{0, 0};
    const std::size_t o = glyph_of(rig, "O");
    // "Global": the guide's step, then the whole-font step; the popup follows the guide.
    ev::GuidePopup p = popup_for(rig.layer().guides[0], false);
    p.scope_request = true;
    ev::apply_guide_popup(rig.view, rig.ctx, o, p);
    EXPECT_TRUE(rig.layer().guides.empty());
    ASSERT_EQ(master.guides.size(), master_guides + 1);
    EXPECT_EQ(master.guides.back(), (model::Guide{10, 20, 45, true}));
    EXPECT_EQ(rig.host.steps, (std::vector<std::string>{"Guide", "last action"}));
    EXPECT_EQ(rig.view.edited_guide, (ev::GuideRef{1, master_guides}));
    EXPECT_EQ(rig.view.selected_guide, rig.view.edited_guide);
    // Deleting a master guide: one whole-font step labelled for the master.
    rig.host.steps.clear();
    p = popup_for(master.guides.back(), true);
    p.delete_request = true;
    ev::apply_guide_popup(rig.view, rig.ctx, o, p);
    EXPECT_EQ(master.guides.size(), master_guides);
    EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Master guide"});
    EXPECT_EQ(rig.host.touched.back(), std::nullopt) << "a master's guide is the whole font's";
    EXPECT_EQ(rig.view.edited_guide.kind, 2);
    EXPECT_EQ(rig.view.selected_guide.kind, 2);
    // A master guide asked into a glyph without the edited layer stays in the master.
    master.guides.push_back(model::Guide{0, 0, 90, false});
    rig.view.edited_guide = ev::GuideRef{1, master.guides.size() - 1};
    rig.ctx.layer_id = "missing";
    rig.host.steps.clear();
    p = popup_for(master.guides.back(), true);
    p.scope_request = false;
    ev::apply_guide_popup(rig.view, rig.ctx, o, p);
    EXPECT_EQ(master.guides.size(), master_guides + 1);
    EXPECT_TRUE(rig.host.steps.empty());
    // A guide that vanished closes the popup silently.
    master.guides.pop_back();
    ev::apply_guide_popup(rig.view, rig.ctx, o, p);
    EXPECT_EQ(rig.view.edited_guide.kind, 2);
    EXPECT_TRUE(rig.host.steps.empty());
}

// ---- Reading line ----

// The demo font with Hebrew letters named after their code points, and digits.
model::Font with_hebrew() {
    model::Font font = demo::font();
    for (const char* name : {"uni05D0", "uni05D1", "uni05D0.alt"}) {
        model::Glyph g;
        g.name = name;
        g.layers[font.masters.front().id].width = 500;
        font.add_glyph(std::move(g));
    }
    model::Glyph one = model::Glyph::make("one", 0x31);
    one.layers[font.masters.front().id].width = 500;
    font.add_glyph(std::move(one));
    return font;
}

TEST(CanvasReadingLine, CharactersOfGlyphNames) {
    const model::Font font = with_hebrew();
    ev::EditView view;
    const std::pair<const char*, std::optional<char32_t>> cases[] = {
        {"O", U'O'},
        {"uni05D0", U'\u05D0'},
        {"uni05D0.alt", U'\u05D0'},     // from the base name
        {"uni05D1.ss01", U'\u05D1'},    // not in the font: the base name read as hexadecimal
        {"uni+041", U'\u0041'},          // a leading "+" among the four characters is skipped
        {"uniD800", std::nullopt},       // a surrogate is no character
        {"uni05", std::nullopt},
        {"O.alt", U'O'},
        {"nothing", std::nullopt},
    };
    for (auto [name, want] : cases) EXPECT_EQ(ev::char_for_glyph_name(view, font, name), want) << name;
}

TEST(CanvasReadingLine, DirectionStartAndClipping) {
    const model::Font font = with_hebrew();
    const std::string m = font.masters.front().id;
    const ImVec2 min(0, 600), max(800, 664);
    ev::EditView view;
    // Empty: only the hint.
    EXPECT_TRUE(ev::reading_line_layout(view, font, {m}, min, max).empty);
    // Hebrew with the automatic direction starts at the right edge.
    view.edit_line = {"uni05D0", "uni05D1", "uni05D0.alt"};
    ev::ReadingLine line = ev::reading_line_layout(view, font, {m}, min, max);
    ASSERT_EQ(line.glyphs.size(), 3u);
    EXPECT_TRUE(line.rtl);
    float rightmost = 0.f;
    for (const auto& g : line.glyphs) rightmost = std::max(rightmost, g.x + static_cast<float>(g.advance) * line.scale);
    EXPECT_NEAR(rightmost, 780.f, 1e-3);
    EXPECT_EQ(line.baseline, 646.f);
    EXPECT_FLOAT_EQ(line.scale, 0.036f);
    // A digit, then Latin, then Hebrew: the Latin letter is the first strong one.
    view.edit_line = {"one", "O", "uni05D0"};
    line = ev::reading_line_layout(view, font, {m}, min, max);
    EXPECT_FALSE(line.rtl);
    ASSERT_FALSE(line.glyphs.empty());
    EXPECT_EQ(line.glyphs.front().x, 20.f);
    EXPECT_TRUE(line.glyphs.front().current);
    // A long left-to-right line stops at the right edge; a right-to-left one draws what fits.
    view.edit_line.assign(200, "O");
    line = ev::reading_line_layout(view, font, {m}, min, max);
    EXPECT_LT(line.glyphs.size(), 200u);
    EXPECT_LE(line.glyphs.back().x, 800.f);
    view.edit_line.assign(200, "uni05D0");
    line = ev::reading_line_layout(view, font, {m}, min, max);
    EXPECT_EQ(line.glyphs.size(), 200u);
    // Units per em 0 counts as 1.
    model::Font zero = font;
    zero.info.upm = 0;
    view.edit_line = {"O"};
    line = ev::reading_line_layout(view, zero, {m}, min, max);
    EXPECT_EQ(line.scale, 36.f);
}

// ---- Select tool options ----

TEST(CanvasSelectOptions, BoundsCountsAndWidths) {
    CanvasEditRig rig;
    // The demo's O, drawn: its outline's box.
    const auto box = ev::drawn_bounds(rig.layer());
    ASSERT_TRUE(box);
    const auto values = ev::bounds_values(*box);
    EXPECT_EQ(values[0], "50   ");
    EXPECT_EQ(values[1].size(), 5u);
    EXPECT_EQ(ev::drawn_bounds(model::Layer{}), std::nullopt);
    EXPECT_EQ(ev::bounds_values(geom::Rect{-0.4, 10.5, 1234.6, 99999.0})[0], "0    ");
    // Only existing on-curve nodes count for aligning.
    std::set<ev::NodeRef> handles;
    for (std::size_t k = 0; k < rig.layer().contours[0].nodes.size(); ++k) {
        if (!model::is_on_curve(rig.layer().contours[0].nodes[k].kind)) handles.insert({0, k});
    }
    ASSERT_FALSE(handles.empty());
    EXPECT_EQ(ev::selected_on_curve_count(rig.layer(), handles), 0u);
    EXPECT_EQ(ev::selected_on_curve_count(rig.layer(), {{0, 0}, {99, 0}, {0, 9999}}), 1u);
    const std::tuple<std::size_t, float, bool> widths[] = {{2, 300.f, false}, {2, 310.f, false}, {2, 311.f, true},
                                                           {3, 400.f, false}, {3, 470.f, false}, {4, 471.f, true}};
    for (auto [n, w, fits] : widths) EXPECT_EQ(ev::align_row_fits(n, w), fits) << n << " " << w;
}

// ---- Text tool options ----

TEST(CanvasTextOptions, DirectionChipAndTestSentences) {
    const model::Font font = with_hebrew();
    ev::EditView view;
    view.edit_line = {"one", "uni05D0", "O"};
    // Hebrew first among the strong characters: shown selected without a click; one click
    // forces left to right, a second returns to automatic.
    const bool detected = ev::detected_rtl(view, font, bidi::Dir::Auto);
    EXPECT_TRUE(detected);
    EXPECT_EQ(ev::direction_after_click(2, detected), 0);
    EXPECT_EQ(ev::direction_after_click(0, detected), 2);
    EXPECT_EQ(ev::direction_after_click(2, false), 1);
    EXPECT_EQ(ev::direction_after_click(1, false), 2);
    EXPECT_FALSE(ev::detected_rtl(view, font, bidi::Dir::Ltr));
    view.edit_line = {"one"};
    EXPECT_FALSE(ev::detected_rtl(view, font, bidi::Dir::Auto));

    // 26 rows in both languages; the last four are the proofing ones.
    ASSERT_EQ(ev::test_sentence_count(), 26u);
    for (std::size_t row = 0; row < 26; ++row) {
        for (bool en : {true, false}) {
            EXPECT_FALSE(ev::test_sentence(en, row).label.empty()) << row;
            EXPECT_FALSE(ev::test_sentence(en, row).sentence.empty()) << row;
        }
    }
    EXPECT_EQ(ev::test_sentence(true, 24).label, "Kerning pairs");
    EXPECT_EQ(ev::test_sentence(false, 22).label, "Cicéro, pica, point");
    // Choosing replaces the whole line with the glyphs the font has, caret after the last.
    ev::EditView line;
    line.edit_line = {"H", "H", "H", "H", "H", "H", "H", "H", "H", "H"};
    line.tool = Tool::Text;
    ev::choose_test_sentence(true, line, demo::font(), 24);  // "The pairs AV, Ta, To, …": the demo has H O o e n
    EXPECT_EQ(line.tool, Tool::Text);
    EXPECT_EQ(line.edit_line, ev::glyph_names_for_text(ev::test_sentence(true, 24).sentence, demo::font()));
    ASSERT_FALSE(line.edit_line.empty());
    EXPECT_EQ(line.cursor, line.edit_line.size());
    EXPECT_EQ(line.current, line.edit_line.size() - 1);
}

}  // namespace
}  // namespace quillery
