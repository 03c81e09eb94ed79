// The Liquid view's script commands, Apply, matter and preview cache through the application:
// what each word changes, the one step a change leaves (none when nothing changed), refused
// numbers, the status lines, and the glyph kept by name.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "app/ui/liquidtool/liquidtool.h"
#include "app_test_util.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

using test::HeadlessEnv;
namespace lq = ui::liquid;

model::Contour liquid_commands_square(double x, double y, double size) {
    model::Contour c;
    c.closed = true;
    for (auto [px, py] : {std::pair{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}})
        c.nodes.push_back({px, py, model::NodeKind::Line});
    return c;
}

// Glyphs "a" (empty layers) and "b" (a square), in `masters` masters m01, m02, ...
model::Font liquid_commands_family(std::size_t masters) {
    model::Font font;
    for (std::size_t i = 1; i < masters; ++i) {
        model::Master m = font.masters.front();
        m.id = "m0" + std::to_string(i + 1);
        m.name = "Master " + std::to_string(i + 1);
        font.masters.push_back(m);
    }
    auto a = model::Glyph::make("a", 'a');
    auto b = model::Glyph::make("b", 'b');
    for (const auto& m : font.masters) {
        a.layers[m.id].width = 500;
        b.layers[m.id].contours = {liquid_commands_square(0, 0, 100)};
    }
    font.add_glyph(std::move(a));
    font.add_glyph(std::move(b));
    font.reindex();
    return font;
}

struct LiquidCommandsBench {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit LiquidCommandsBench(model::Font font, bool english = true) {
        app.english = english;
        app.doc().font = std::move(font);
        app.doc().master_id = "m01";
        app.doc().view = app::View::Edit;
        app.doc().liquid_view.glyph = "a";
    }
    void run(const std::string& line) {
        std::vector<std::string> words;
        std::istringstream in(line);
        for (std::string w; in >> w;) words.push_back(w);
        lq::run_command(app, words);
    }
    model::Font& font() { return app.doc().font; }
    model::Glyph& glyph(const char* name = "a") { return *font().glyph(name); }
    std::size_t steps() const { return app.doc().undo.size(); }
};

TEST(LiquidCommands, EveryWordAndItsStep) {
    struct Case {
        const char* line;
        std::size_t steps;  // undo steps the line leaves
        std::function<bool(LiquidCommandsBench&)> check;
    };
    const Case cases[] = {
        {"stroke 100,200,30 150,250 foo 175", 1,
         [](LiquidCommandsBench& b) {
             return b.glyph().liquid ==
                    std::vector<model::LiquidStroke>{{{{100, 200, 30}, {150, 250, 60}}}};
         }},
        {"stroke foo 1", 0, [](LiquidCommandsBench& b) { return b.glyph().liquid.empty(); }},
        // "inf" is no number: the word still holds two numbers; "nan,3" holds one.
        {"stroke inf,1,2 nan,3 3,4", 1,
         [](LiquidCommandsBench& b) {
             return b.glyph().liquid ==
                    std::vector<model::LiquidStroke>{{{{1, 2, 60}, {3, 4, 60}}}};
         }},
        {"clear", 0, [](LiquidCommandsBench& b) { return b.glyph().liquid.empty(); }},  // nothing to clear: no step
        {"base", 0, [](LiquidCommandsBench& b) { return b.glyph().liquid_base.empty(); }},  // "a" has no drawing
        {"tool move", 0, [](LiquidCommandsBench& b) { return b.app.doc().liquid_view.mode == lq::Mode::Move; }},
        {"tool Move", 0, [](LiquidCommandsBench& b) { return b.app.doc().liquid_view.mode == lq::Mode::Draw; }},
        {"master m02", 0, [](LiquidCommandsBench& b) { return b.app.doc().master_id == "m02"; }},
        {"master m09", 0, [](LiquidCommandsBench& b) { return b.app.doc().master_id == "m01"; }},
        {"own", 1, [](LiquidCommandsBench& b) { return b.font().liquid_masters.contains("m01") && !b.font().liquid; }},
        {"mirror", 1, [](LiquidCommandsBench& b) { return b.font().liquid && b.font().liquid->mirror; }},
        {"mirror yes", 1, [](LiquidCommandsBench& b) { return b.font().liquid->mirror; }},
        {"mass 1.5", 1, [](LiquidCommandsBench& b) { return b.font().liquid && b.font().liquid->mass == 1.5; }},
        {"melt 0", 1, [](LiquidCommandsBench& b) { return b.font().liquid->melt == 0; }},
        {"tension -0.5", 1, [](LiquidCommandsBench& b) { return b.font().liquid->tension == -0.5; }},
        {"wobble 2", 1, [](LiquidCommandsBench& b) { return b.font().liquid->wobble == 2; }},  // stored unclamped
        {"smooth 0.25", 1, [](LiquidCommandsBench& b) { return b.font().liquid->smooth == 0.25; }},
        {"step 3", 1, [](LiquidCommandsBench& b) { return b.font().liquid->step == 3; }},
        {"radius 45", 1, [](LiquidCommandsBench& b) { return b.font().liquid->radius == 45; }},
        {"pmin 0.5", 1, [](LiquidCommandsBench& b) { return b.font().liquid->pressure_min == 0.5; }},
        {"pcurve 2", 1, [](LiquidCommandsBench& b) { return b.font().liquid->pressure_curve == 2; }},
        {"spacing 0.3", 1, [](LiquidCommandsBench& b) { return b.font().liquid->spacing == 0.3; }},
        {"mass", 0, [](LiquidCommandsBench& b) { return !b.font().liquid; }},
        {"mass heavy", 0, [](LiquidCommandsBench& b) { return !b.font().liquid; }},
        {"mass inf", 0, [](LiquidCommandsBench& b) { return !b.font().liquid; }},
        {"mass nan", 0, [](LiquidCommandsBench& b) { return !b.font().liquid; }},
        {"masses 2", 0, [](LiquidCommandsBench& b) { return !b.font().liquid; }},
        {"st", 0, [](LiquidCommandsBench& b) { return b.glyph().liquid.empty(); }},
        {"applyall", 0, [](LiquidCommandsBench& b) { return b.app.status == "0 liquid glyph(s) written to the master"; }},
    };
    for (const auto& c : cases) {
        LiquidCommandsBench b(liquid_commands_family(2));
        if (std::string_view(c.line) == "mirror yes") b.run("mirror off");
        const std::size_t before = b.steps();
        b.run(c.line);
        EXPECT_EQ(b.steps() - before, c.steps) << c.line;
        EXPECT_TRUE(c.check(b)) << c.line;
    }
}

TEST(LiquidCommands, WordsThatNeedTheGlyph) {
    LiquidCommandsBench b(liquid_commands_family(1));
    b.app.doc().liquid_view.glyph = "gone";
    for (const char* line : {"stroke 1,2,3", "clear", "base", "apply"}) b.run(line);
    EXPECT_EQ(b.steps(), 0u);
    EXPECT_TRUE(b.glyph().liquid.empty());
    // The view keeps its glyph by name: a glyph inserted before it does not make it another.
    b.app.doc().liquid_view.glyph = "b";
    b.font().glyphs.insert(b.font().glyphs.begin(), model::Glyph::make("c"));
    b.font().reindex();
    b.run("stroke 1,2,3");
    EXPECT_EQ(b.glyph("b").liquid.size(), 1u);
    EXPECT_TRUE(b.glyph("c").liquid.empty());
}

TEST(LiquidCommands, FirstStrokeCapturesTheDrawing) {
    LiquidCommandsBench b(liquid_commands_family(2));
    b.app.doc().liquid_view.glyph = "b";
    b.run("stroke 300,50,20");
    EXPECT_EQ(b.glyph("b").liquid_base.size(), 2u) << "every master's square";
    b.run("base off");
    EXPECT_TRUE(b.glyph("b").liquid_base.empty());
    b.run("stroke 300,80,20");
    EXPECT_TRUE(b.glyph("b").liquid_base.empty()) << "not the first stroke any more";
    b.run("base");
    EXPECT_EQ(b.glyph("b").liquid_base.size(), 2u);
}

TEST(LiquidCommands, OwnMatterOfAMaster) {
    LiquidCommandsBench b(liquid_commands_family(2));
    b.run("mass 2");
    b.run("own");
    b.run("mass 1.5");
    EXPECT_EQ(b.font().liquid_style("m01").mass, 1.5);
    EXPECT_EQ(b.font().liquid_style("m02").mass, 2);
    EXPECT_EQ(b.font().liquid->mass, 2);
    b.run("own off");
    EXPECT_EQ(b.font().liquid_style("m01").mass, 2);
    EXPECT_EQ(&lq::style_mut(b.app), &*b.font().liquid);
}

TEST(LiquidCommands, ApplyStatusLines) {
    struct Case {
        bool english;
        const char* written;
        const char* failed;
    };
    for (const Case& c : {Case{true, "a : liquid outline written to the layer", "a : no liquid outline, nothing changed"},
                          Case{false, "a : silhouette liquide posée dans le calque",
                               "a : aucune silhouette liquide, rien n’a changé"}}) {
        LiquidCommandsBench b(liquid_commands_family(1), c.english);
        // Nothing to build: no step, and the status says so.
        b.glyph().liquid = {model::LiquidStroke{}};
        b.run("apply");
        EXPECT_EQ(b.steps(), 0u);
        EXPECT_EQ(b.app.status, c.failed);
        b.glyph().liquid.clear();
        b.run("stroke 250,300,60");
        b.run("apply");
        EXPECT_EQ(b.app.status, c.written);
        EXPECT_EQ(b.steps(), 2u);
        EXPECT_EQ(b.glyph().layers.at("m01").contours.size(), 1u);
        EXPECT_EQ(b.glyph().layers.at("m01").width, 500) << "the drop's box with equal side bearings";
    }
}

TEST(LiquidCommands, ApplyReportsTheFirstMasterItCannotInterpolateWith) {
    LiquidCommandsBench b(liquid_commands_family(3));
    // Master 2 holds a drawing of another structure; master 3 is empty.
    b.glyph().layers["m02"].contours = {liquid_commands_square(0, 0, 10), liquid_commands_square(20, 0, 10)};
    b.run("stroke 250,300,60");
    b.run("apply");
    EXPECT_TRUE(b.app.status.starts_with("a : outline written, but not interpolable with master Master 2 ("))
        << b.app.status;
    // Apply to all: one step, a count.
    b.app.doc().liquid_view.glyph = "b";
    b.run("stroke 400,50,20");
    const std::size_t before = b.steps();
    b.run("applyall");
    EXPECT_EQ(b.app.status, "2 liquid glyph(s) written to the master");
    EXPECT_EQ(b.steps(), before + 1);
}

TEST(LiquidCommands, PreviewCacheFingerprint) {
    LiquidCommandsBench b(liquid_commands_family(1));
    b.run("stroke 100,100,40 300,300,40");
    const std::size_t a = *b.font().glyph_index("a");
    const auto first = lq::preview_outline(b.app, b.app.liquid_cache, a);
    ASSERT_TRUE(first);
    EXPECT_GE(first->contours, 1u);
    EXPECT_GE(first->nodes, 4u);
    // Mark the cached entry: a hit returns the mark, a miss builds the outline again.
    b.app.liquid_cache.at("a").width = -1;
    b.run("radius 10");  // does not shape the outline
    EXPECT_EQ(lq::preview_outline(b.app, b.app.liquid_cache, a)->width, -1);
    b.run("step 3");
    const auto rebuilt = lq::preview_outline(b.app, b.app.liquid_cache, a);
    EXPECT_EQ(rebuilt->width, first->width);
    b.app.liquid_cache.at("a").width = -1;
    b.run("stroke 500,100,10");  // an edit of the strokes
    EXPECT_NE(lq::preview_outline(b.app, b.app.liquid_cache, a)->width, -1);
    // Without strokes: no preview, and the entry goes.
    b.run("clear");
    EXPECT_FALSE(lq::preview_outline(b.app, b.app.liquid_cache, a));
    EXPECT_FALSE(b.app.liquid_cache.contains("a"));
}


// Strokes of `sizes` nodes each; node k of stroke s at (100·s + k, 10·k) with radius s + 1.
std::vector<model::LiquidStroke> strokes_of(std::initializer_list<std::size_t> sizes) {
    std::vector<model::LiquidStroke> out;
    std::size_t s = 0;
    for (std::size_t n : sizes) {
        model::LiquidStroke stroke;
        for (std::size_t k = 0; k < n; ++k) stroke.nodes.push_back({100.0 * double(s) + double(k), 10.0 * double(k), double(s + 1)});
        out.push_back(stroke);
        ++s;
    }
    return out;
}

std::vector<std::size_t> sizes(const std::vector<model::LiquidStroke>& strokes) {
    std::vector<std::size_t> out;
    for (const auto& s : strokes) out.push_back(s.nodes.size());
    return out;
}

TEST(LiquidNodeOperations, Table) {
    using Op = void (*)(app::Session&, std::size_t);
    struct Case {
        const char* what;
        Op op;
        std::vector<model::LiquidStroke> strokes;
        std::set<lq::NodeRef> selection;
        std::optional<lq::NodeRef> active;
        std::size_t steps;
        std::vector<std::size_t> sizes;  // node counts afterwards
    };
    const Case cases[] = {
        {"join: one end", lq::join_ends, strokes_of({3, 2, 4}), {{0, 2}}, {}, 0, {3, 2, 4}},
        {"join: both ends of one stroke", lq::join_ends, strokes_of({3, 2, 4}), {{0, 0}, {0, 2}}, {}, 0, {3, 2, 4}},
        {"join: last of 0 with first of 2", lq::join_ends, strokes_of({3, 2, 4}), {{0, 2}, {2, 0}}, {}, 1, {7, 2}},
        {"join: a drop", lq::join_ends, strokes_of({1, 3}), {{0, 0}, {1, 2}}, {}, 1, {4}},
        {"cut: 8 nodes at 2 and 5", lq::cut_at_nodes, strokes_of({8}), {{0, 2}, {0, 5}}, {}, 1, {3, 4, 3}},
        {"cut: ends only", lq::cut_at_nodes, strokes_of({8}), {{0, 0}, {0, 7}}, {}, 0, {8}},
        {"insert: 3 and 4", lq::insert_midpoints, strokes_of({6}), {{0, 3}, {0, 4}}, {}, 1, {7}},
        {"insert: 3 and 5", lq::insert_midpoints, strokes_of({6}), {{0, 3}, {0, 5}}, {}, 0, {6}},
        {"smooth: ends only", lq::smooth_nodes, strokes_of({6}), {{0, 0}, {0, 5}}, {}, 0, {6}},
        {"delete: both nodes of a stroke", lq::delete_nodes, strokes_of({2, 3}), {{0, 0}, {0, 1}}, {}, 1, {3}},
        {"delete: the active node alone", lq::delete_nodes, strokes_of({2, 3}), {}, lq::NodeRef{1, 1}, 1, {2, 2}},
        {"delete: nothing selected", lq::delete_nodes, strokes_of({2, 3}), {}, {}, 0, {2, 3}},
        {"delete: pairs past the strokes", lq::delete_nodes, strokes_of({2}), {{0, 9}, {4, 0}}, {}, 0, {2}},
    };
    for (const auto& c : cases) {
        LiquidCommandsBench b(liquid_commands_family(1));
        b.glyph().liquid = c.strokes;
        b.app.doc().liquid_view.selection = c.selection;
        b.app.doc().liquid_view.active = c.active;
        c.op(b.app, *b.font().glyph_index("a"));
        EXPECT_EQ(b.steps(), c.steps) << c.what;
        EXPECT_EQ(sizes(b.glyph().liquid), c.sizes) << c.what;
    }
}

TEST(LiquidNodeOperations, WhatTheyWrite) {
    LiquidCommandsBench b(liquid_commands_family(1));
    const std::size_t a = *b.font().glyph_index("a");
    auto& lv = b.app.doc().liquid_view;
    // Join of (0, 0) and (2, 0): stroke 0 reversed, then stroke 2; the joined end selected.
    b.glyph().liquid = strokes_of({3, 2, 4});
    const auto before = b.glyph().liquid;
    lv.selection = {{0, 0}, {2, 0}};
    lq::join_ends(b.app, a);
    std::vector<liquid::LiquidNode> joined(before[0].nodes.rbegin(), before[0].nodes.rend());
    joined.insert(joined.end(), before[2].nodes.begin(), before[2].nodes.end());
    EXPECT_EQ(b.glyph().liquid[0].nodes, joined);
    EXPECT_EQ(b.glyph().liquid[1], before[1]);
    EXPECT_EQ(lv.selection, (std::set<lq::NodeRef>{{0, 6}}));
    EXPECT_EQ(lv.active, (lq::NodeRef{0, 6}));
    // Cut: the cut node belongs to both parts.
    b.glyph().liquid = strokes_of({8});
    lv.selection = {{0, 2}, {0, 5}};
    lq::cut_at_nodes(b.app, a);
    EXPECT_EQ(b.glyph().liquid[1].nodes.front(), b.glyph().liquid[0].nodes.back());
    EXPECT_TRUE(lv.selection.empty());
    // Insert: the mean of the two nodes, radius included.
    b.glyph().liquid = {model::LiquidStroke{{{0, 0, 10}, {10, 20, 30}}}};
    lv.selection = {{0, 0}, {0, 1}};
    lq::insert_midpoints(b.app, a);
    EXPECT_EQ(b.glyph().liquid[0].nodes[1], (liquid::LiquidNode{5, 10, 20}));
    // Smooth: neighbouring selected nodes use each other's old positions; radii stay.
    const std::vector<model::LiquidStroke> zigzag{{{{0, 0, 5}, {10, 10, 6}, {20, 0, 7}, {30, 10, 8}}}};
    const auto moved = lq::smoothed_positions({{0, 1}, {0, 2}, {0, 3}}, zigzag);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].y, 5);
    EXPECT_EQ(moved[1].y, 5);
    b.glyph().liquid = zigzag;
    lv.selection = {{0, 1}, {0, 2}};
    lq::smooth_nodes(b.app, a);
    EXPECT_EQ(b.glyph().liquid[0].nodes[1], (liquid::LiquidNode{10, 5, 6}));
    EXPECT_EQ(lv.selection.size(), 2u) << "the selection stays";
    // Select one node.
    lq::select_only(b.app, {0, 3});
    EXPECT_EQ(lv.selection, (std::set<lq::NodeRef>{{0, 3}}));
    EXPECT_EQ(lv.active, (lq::NodeRef{0, 3}));
}

TEST(LiquidCanvas, DrawModeGestures) {
    LiquidCommandsBench b(liquid_commands_family(1));
    lq::CanvasGesture g;
    g.scale = 0.5;
    // A click at full pressure: a drop of exactly the style's radius, one step.
    g.click = true;
    g.pointer = geom::Point{100, 100};
    lq::apply_gesture(b.app, g, 1.0);
    ASSERT_EQ(b.glyph().liquid.size(), 1u);
    EXPECT_EQ(b.glyph().liquid[0].nodes[0], (liquid::LiquidNode{100, 100, 60}));
    EXPECT_EQ(b.app.doc().liquid_view.active, (lq::NodeRef{0, 0}));
    EXPECT_EQ(b.steps(), 1u);
    // Pressure 0.5 with pressure_min 0.2 and curve 1: 0.6 of the radius.
    liquid::LiquidStyle style;
    EXPECT_DOUBLE_EQ(lq::node_radius(style, 0.5), 36);
    style.pressure_curve = 100;  // clamped to 5
    EXPECT_DOUBLE_EQ(lq::node_radius(style, 0.5), 60 * (0.2 + 0.8 * std::pow(0.5, 5)));
    // A drag: one stroke, one step; a node only once the pointer is far enough.
    g = {};
    g.scale = 0.5;
    g.drag_start = true;
    g.pointer = geom::Point{300, 100};
    lq::apply_gesture(b.app, g, 1.0);
    EXPECT_EQ(b.app.doc().liquid_view.drawing, 1u);
    g.drag_start = false;
    g.dragging = true;
    g.pointer = geom::Point{320, 100};  // under mass × r × spacing = 30
    lq::apply_gesture(b.app, g, 1.0);
    EXPECT_EQ(b.glyph().liquid[1].nodes.size(), 1u);
    g.pointer = geom::Point{330, 100};
    lq::apply_gesture(b.app, g, 1.0);
    EXPECT_EQ(b.glyph().liquid[1].nodes.size(), 2u);
    g.dragging = false;
    g.drag_end = true;
    lq::apply_gesture(b.app, g, 1.0);
    EXPECT_FALSE(b.app.doc().liquid_view.drawing);
    EXPECT_EQ(b.steps(), 2u);
}

TEST(LiquidCanvas, MoveModeGestures) {
    LiquidCommandsBench b(liquid_commands_family(1));
    b.glyph().liquid = strokes_of({3, 2});  // stroke 1 at x 100..101
    auto& lv = b.app.doc().liquid_view;
    lv.mode = lq::Mode::Move;
    lq::CanvasGesture g;
    // A marquee around stroke 0, then with Shift around stroke 1: added.
    auto marquee = [&](geom::Point from, geom::Point to, bool shift) {
        g = {};
        g.shift = shift;
        g.drag_start = true;
        g.pointer = from;
        g.press_origin = from;
        lq::apply_gesture(b.app, g, 1.0);
        g.drag_start = false;
        g.dragging = true;
        g.pointer = to;
        lq::apply_gesture(b.app, g, 1.0);
        g.dragging = false;
        g.drag_end = true;
        lq::apply_gesture(b.app, g, 1.0);
    };
    marquee({-5, -5}, {5, 25}, false);
    EXPECT_EQ(lv.selection, (std::set<lq::NodeRef>{{0, 0}, {0, 1}, {0, 2}}));
    marquee({95, -5}, {105, 15}, true);
    EXPECT_EQ(lv.selection.size(), 5u);
    marquee({500, 500}, {600, 600}, false);
    EXPECT_TRUE(lv.selection.empty()) << "an empty marquee empties it";
    EXPECT_EQ(b.steps(), 0u);
    // Alt+wheel on a node outside the selection: that node alone, selected, radius kept in 2..400.
    lv.selection = {{0, 0}};
    g = {};
    g.hovered = lq::NodeRef{1, 1};
    g.wheel = 40.f * 200;
    lq::apply_gesture(b.app, g, 1.0);
    EXPECT_EQ(b.glyph().liquid[1].nodes[1].r, 400);
    EXPECT_EQ(b.glyph().liquid[0].nodes[0].r, 1);
    EXPECT_EQ(lv.selection, (std::set<lq::NodeRef>{{1, 1}}));
    lq::apply_gesture(b.app, g, 1.0);  // the same gesture: no second step
    EXPECT_EQ(b.steps(), 1u);
    // Shift+click toggles a node; a double-click takes its whole stroke.
    g = {};
    g.click = true;
    g.shift = true;
    g.hovered = lq::NodeRef{0, 2};
    lq::apply_gesture(b.app, g, 1.0);
    EXPECT_EQ(lv.selection, (std::set<lq::NodeRef>{{0, 2}, {1, 1}}));
    g = {};
    g.double_click = true;
    g.hovered = lq::NodeRef{0, 1};
    lq::apply_gesture(b.app, g, 1.0);
    EXPECT_EQ(lv.selection, (std::set<lq::NodeRef>{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(lv.active, (lq::NodeRef{0, 0}));
}

TEST(LiquidCanvas, StripAndPlacement) {
    std::vector<model::Glyph> glyphs(4);
    glyphs[1].liquid = strokes_of({1});
    glyphs[3].liquid = strokes_of({2});
    EXPECT_EQ(lq::strip_glyphs(glyphs, 2), (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(lq::strip_glyphs(glyphs, std::nullopt), (std::vector<std::size_t>{1, 3}));
    // A narrow glyph is fitted as if 400 wide.
    const auto narrow = lq::place(0, 0, 1200, 1000, 800, -200, 100);
    const auto wide = lq::place(0, 0, 1200, 1000, 800, -200, 400);
    EXPECT_EQ(narrow.s, wide.s);
    EXPECT_DOUBLE_EQ(narrow.s, std::min((850.0 - 70) / 1000, 1000.0 / 400));
}

TEST(LiquidCommands, MatterSliderDragIsOneStep) {
    LiquidCommandsBench b(liquid_commands_family(2));
    liquid::LiquidStyle s = b.font().liquid_style("m01");
    // Five frames of one drag: one step; the font-wide matter is created from the defaults.
    for (double mass : {1.1, 1.2, 1.3, 1.4, 1.5}) {
        s.mass = mass;
        lq::write_matter(b.app, s, 77);
    }
    EXPECT_EQ(b.steps(), 1u);
    EXPECT_EQ(b.font().liquid->mass, 1.5);
    b.app.end_field_gesture(77);
    s.melt = 10;
    lq::write_matter(b.app, s, 77);
    EXPECT_EQ(b.steps(), 2u) << "a new drag, a new step";
    // A click ("Default settings") keeps the radius.
    s.radius = 120;
    lq::write_matter(b.app, s, 0);
    liquid::LiquidStyle reset;
    reset.radius = 120;
    lq::write_matter(b.app, reset, 0);
    EXPECT_EQ(b.font().liquid->radius, 120);
    EXPECT_EQ(b.font().liquid->mass, 1.0);
    EXPECT_EQ(lq::matter_value("tension", 0.25), "+0.25");
    EXPECT_EQ(lq::matter_value("tension", -0.4), "-0.40");
    EXPECT_EQ(lq::matter_value("mass", 1.5), "150 %");
    EXPECT_EQ(lq::matter_value("melt", 40), "40 u");
    EXPECT_EQ(lq::matter_value("pressure_curve", 1.2), "1.20");
}

TEST(LiquidCommands, EffectiveSelection) {
    const std::vector<model::LiquidStroke> strokes{{{{0, 0, 1}, {1, 1, 1}}}, {{{5, 5, 1}}}};
    lq::LiquidViewState s;
    EXPECT_TRUE(lq::effective_selection(s, strokes).empty());
    s.active = lq::NodeRef{1, 0};
    EXPECT_EQ(lq::effective_selection(s, strokes), (std::vector<lq::NodeRef>{{1, 0}}));
    s.selection = {{0, 1}, {0, 7}, {4, 0}};
    EXPECT_EQ(lq::effective_selection(s, strokes), (std::vector<lq::NodeRef>{{0, 1}})) << "out-of-range pairs skipped";
    EXPECT_EQ(s.selection.size(), 3u) << "and kept";
}

TEST(LiquidCommands, SyncWithTheEditLine) {
    LiquidCommandsBench b(liquid_commands_family(1));
    auto& ev = b.app.doc().edit_view;
    auto& lv = b.app.doc().liquid_view;
    lv.glyph.reset();
    ev.set_glyphs({"a", "b"});
    ev.set_current(1);
    lv.selection = {{0, 0}};
    ui::editview::sync_liquid_glyph(b.app);
    EXPECT_EQ(lv.glyph, "b") << "the view follows the edit line";
    EXPECT_TRUE(lv.selection.empty());
    ui::editview::sync_liquid_glyph(b.app);
    EXPECT_EQ(lv.glyph, "b") << "a second call changes nothing";
    // The view moves to "a", already in the line: the line's current entry follows.
    lv.glyph = "a";
    ui::editview::sync_liquid_glyph(b.app);
    EXPECT_EQ(ev.current, 0u);
    // A glyph not in the line replaces the line.
    ev.set_glyphs({"a"});
    lv.glyph = "b";
    ui::editview::sync_liquid_glyph(b.app);
    EXPECT_EQ(ev.edit_line, std::vector<std::string>{"b"});
}

TEST(LiquidCommands, NumbersAreDecimalAndFinite) {
    for (const char* w : {"1", "-2.5", "+3", "1e3", ".5"}) EXPECT_TRUE(lq::parse_number(w)) << w;
    for (const char* w : {"", "inf", "-inf", "nan", "1,5", "2x", "0x10", "1e999"}) EXPECT_FALSE(lq::parse_number(w)) << w;
}

}  // namespace
}  // namespace quillery
