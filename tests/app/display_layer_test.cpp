// The edited layer as the canvas draws it: an inked layer is inked once per revision, glyph
// and layer, however many frames, bounds and readouts ask for it.
#include <gtest/gtest.h>

#include <atomic>

#include "app/app/brush_tool.h"
#include "app/app/frame_parts.h"
#include "app/app/glyph_commands.h"
#include "app_test_util.h"
#include "core/brush/brush.h"
#include "core/model/glyph.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

std::atomic<int> inkings{0};

// Counts the inkings and stands a 10-unit box around each stroke, fast enough for a test that
// draws frames of a 40-stroke layer.
model::Layer counting_inker(const model::Layer& layer) {
    ++inkings;
    model::Layer out = layer;
    out.ink.reset();
    out.contours.clear();
    for (const model::Contour& c : layer.contours) {
        if (c.closed || c.nodes.empty()) {
            out.contours.push_back(c);
            continue;
        }
        const geom::Point a = c.nodes.front().pos();
        model::Contour box;
        box.closed = true;
        for (auto [dx, dy] : {std::pair{-10.0, -10.0}, {-10.0, 10.0}, {10.0, 10.0}, {10.0, -10.0}}) {
            box.nodes.push_back(model::Node{a.x + dx, a.y + dy, model::NodeKind::Line});
        }
        out.contours.push_back(box);
    }
    return out;
}

class InkerSwap {
public:
    InkerSwap() : before_(model::inker()) { model::set_inker(&counting_inker); }
    ~InkerSwap() { model::set_inker(before_); }

private:
    model::Inker before_;
};

// Glyph "inked.strokes": 40 open strokes in a row (x = 0, 20, …, 780), inked with the
// first brush; glyph "plain.square" keeps its square of the same size, not inked.
model::Layer forty_strokes() {
    model::Layer layer;
    layer.width = 800;
    layer.ink = brush::Brush::presets()[0];
    for (int i = 0; i < 40; ++i) {
        model::Contour stroke;
        stroke.nodes.push_back(model::Node{20.0 * i, 0.0, model::NodeKind::Move});
        stroke.nodes.push_back(model::Node{20.0 * i, 500.0, model::NodeKind::Line});
        layer.contours.push_back(stroke);
    }
    return layer;
}

class DisplayLayer : public ::testing::Test {
protected:
    void SetUp() override {
        made = env.make();
        app::App& a = *made.app;
        model::Font& font = a.doc().font;
        model::Glyph glyph = model::Glyph::make("inked.strokes");
        glyph.layers.emplace(a.doc().master_id, forty_strokes());
        font.add_glyph(std::move(glyph));
        model::Glyph plain = model::Glyph::make("plain.square");
        plain.layers.emplace(a.doc().master_id, test::square_layer());
        font.add_glyph(std::move(plain));
        font.reindex();
        a.doc().view = app::View::Edit;
        a.doc().edit_view.set_glyphs({"inked.strokes"});
        a.touch();
    }
    app::App& app() { return *made.app; }
    std::size_t index(std::string_view name) { return *app().doc().font.glyph_index(name); }
    // One frame of the Edit view's options strip and canvas, as the window draws them.
    void frame() {
        ui.frame([&] {
            ui::editview::CanvasContext context;
            context.font = &app().doc().font;
            context.master_id = app().doc().master_id;
            context.layer_id = app().edit_layer_id();
            context.revision = app().revision;
            context.settings = &app().settings;
            context.palette = &app().palette;
            context.meshes = &app().glyph_meshes;
            app::edit_tool_options(app(), context);
            app::edit_view_area(app(), context);
        });
    }

    test::HeadlessEnv env;
    test::HeadlessEnv::Made made;
    test::HeadlessUi ui;
    InkerSwap swap;
};

TEST_F(DisplayLayer, AFortyStrokeLayerIsInkedOncePerRevisionNotEachFrame) {
    inkings = 0;
    for (int i = 0; i < 12; ++i) {
        frame();
        const auto bounds = app::layer_bounds(app(), index("inked.strokes"));
        ASSERT_TRUE(bounds);
        // The inked boxes, not the centre lines: 10 units past the strokes on every side.
        EXPECT_EQ(bounds->x0, -10.0);
        EXPECT_EQ(bounds->x1, 790.0);
        EXPECT_EQ(bounds->y1, 10.0);
    }
    EXPECT_EQ(inkings.load(), 1);

    // A change of the font inks it again, once.
    app().touch();
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(inkings.load(), 2);

    // Another glyph asked for in between: each is inked when it comes back.
    const auto shown = app::display_layer(app(), index("inked.strokes"));
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->ink);
    EXPECT_EQ(shown->contours.size(), 40u);
    EXPECT_TRUE(shown->contours.front().closed);
    ASSERT_TRUE(app::display_layer(app(), index("plain.square")));
    EXPECT_EQ(app::display_layer(app(), index("plain.square"))->contours, app().doc().font.glyphs[index("plain.square")].layers.begin()->second.contours);
    EXPECT_EQ(inkings.load(), 2) << "a layer without ink is never inked";
    (void)app::display_layer(app(), index("inked.strokes"));
    EXPECT_EQ(inkings.load(), 3);
}

TEST_F(DisplayLayer, AGlyphOrLayerThatIsMissingGivesNoneAndKeepsTheCache) {
    inkings = 0;
    const auto first = app::display_layer(app(), index("inked.strokes"));
    ASSERT_TRUE(first);
    EXPECT_EQ(app::display_layer(app(), app().doc().font.glyphs.size()), nullptr);
    app().doc().layer_override = "not-a-layer";  // the glyph lacks it: the master is edited
    EXPECT_EQ(app::display_layer(app(), index("inked.strokes")), first);
    EXPECT_EQ(inkings.load(), 1);
    model::Glyph& b = app().doc().font.glyphs[index("plain.square")];
    b.layers.clear();
    EXPECT_EQ(app::display_layer(app(), index("plain.square")), nullptr);
    EXPECT_EQ(app::display_layer(app(), index("inked.strokes")), first);
    EXPECT_EQ(inkings.load(), 1);
    EXPECT_FALSE(app::layer_bounds(app(), index("plain.square")));
}

TEST_F(DisplayLayer, EachApplicationKeepsItsOwnAnswer) {
    // A second application showing the same glyph, asked in turn with the first: each inks
    // its layer once and keeps it, whatever the other asked in between.
    test::HeadlessEnv::Made other = env.make();
    other.app->doc().font = app().doc().font;
    other.app->touch();
    inkings = 0;
    const auto mine = app::display_layer(app(), index("inked.strokes"));
    const auto theirs = app::display_layer(*other.app, index("inked.strokes"));
    ASSERT_TRUE(mine);
    ASSERT_TRUE(theirs);
    EXPECT_NE(mine, theirs);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(app::display_layer(app(), index("inked.strokes")), mine);
        EXPECT_EQ(app::display_layer(*other.app, index("inked.strokes")), theirs);
    }
    EXPECT_EQ(inkings.load(), 2);
    // A change in one application inks its layer again and leaves the other's answer alone.
    other.app->doc().font.glyphs[index("inked.strokes")].layers.begin()->second.contours.pop_back();
    other.app->touch();
    EXPECT_EQ(app::display_layer(*other.app, index("inked.strokes"))->contours.size(), 39u);
    EXPECT_EQ(app::display_layer(app(), index("inked.strokes")), mine);
    EXPECT_EQ(inkings.load(), 3);
}

}  // namespace
}  // namespace quillery
