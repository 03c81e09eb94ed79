// The application's brush commands: Bake turns inked strokes into outlines in one step (and
// keeps none when nothing is inked), and the `--brush=` start option chooses a preset.
#include <gtest/gtest.h>

#include "app/app/brush_tool.h"
#include "app/app/commands/commands.h"
#include "app_test_util.h"
#include "core/brush/brush.h"
#include "core/demo/demo.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

// The demo's "O" edited, with two skeleton strokes beside its contours on an inked layer.
struct BakeRig {
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made = env.make({"quillery", "--demo"});
    app::App& app = *made.app;

    BakeRig() {
        app.apply_start_options({"--demo"});
        app.doc().view = app::View::Edit;
        app.doc().edit_view.set_glyphs({"O"});
    }
    model::Layer& o(std::string_view master = {}) {
        const std::string id = master.empty() ? app.doc().master_id : std::string(master);
        return app.doc().font.glyph("O")->layers.at(id);
    }
    void ink(model::Layer& layer) {
        layer.ink = brush::Brush::presets()[2];
        for (double x : {100.0, 400.0}) {
            model::Contour stroke;
            stroke.nodes.push_back(model::Node{x, 800.0, model::NodeKind::Move});
            stroke.nodes.push_back(model::Node{x + 50.0, 1000.0, model::NodeKind::Line});
            layer.contours.push_back(stroke);
        }
        app.touch();
    }
};

TEST(BrushBake, InkedStrokesBecomeOutlinesInOneStepThatUndoes) {
    BakeRig rig;
    rig.ink(rig.o());
    const model::Layer before = rig.o();
    const std::size_t steps = rig.app.doc().undo.size();
    app::commands::fire(rig.app, "path.bake_ink");
    EXPECT_EQ(rig.app.doc().undo.size(), steps + 1);
    EXPECT_FALSE(rig.o().ink);
    ASSERT_FALSE(rig.o().contours.empty());
    for (const model::Contour& c : rig.o().contours) EXPECT_TRUE(c.closed);
    // What the layer showed before is what it now holds.
    EXPECT_EQ(rig.o().contours.size(), brush::ink_layer(before, true).contours.size());
    rig.app.undo_and_refresh();
    EXPECT_EQ(rig.o(), before);
}

TEST(BrushBake, NothingInkedOrNoTargetKeepsNoStep) {
    BakeRig rig;
    const model::Layer before = rig.o();
    const std::size_t steps = rig.app.doc().undo.size();
    app::ink_targets(rig.app, false);
    app::ink_targets(rig.app, true);
    EXPECT_EQ(rig.app.doc().undo.size(), steps);
    EXPECT_EQ(rig.o(), before);
    rig.app.doc().edit_view.set_glyphs({});
    rig.ink(rig.o());
    app::ink_targets(rig.app, false);
    EXPECT_EQ(rig.app.doc().undo.size(), steps) << "no open glyph: no target";
    EXPECT_TRUE(rig.o().ink);
}

TEST(BrushBake, EveryMasterBakesEachInkedMasterLayer) {
    BakeRig rig;
    model::Font& font = rig.app.doc().font;
    model::Master second = font.masters.front();
    second.id = "second-master";
    second.name = "Second";
    font.masters.push_back(second);
    font.glyph("O")->layers.emplace("second-master", rig.o());
    rig.ink(rig.o("second-master"));
    const std::size_t steps = rig.app.doc().undo.size();
    const model::Layer first = rig.o();
    app::ink_targets(rig.app, false);
    EXPECT_EQ(rig.app.doc().undo.size(), steps) << "the edited layer has no ink";
    EXPECT_TRUE(rig.o("second-master").ink);
    app::ink_targets(rig.app, true);
    EXPECT_EQ(rig.app.doc().undo.size(), steps + 1);
    EXPECT_FALSE(rig.o("second-master").ink);
    EXPECT_EQ(rig.o(), first);
}

TEST(BrushStartOption, APresetByNameOrIndex) {
    test::HeadlessEnv env;
    const std::vector<brush::Brush> presets = brush::Brush::presets();
    struct Case {
        std::string arg;
        std::optional<std::size_t> chosen;
    };
    const Case cases[] = {
        {"--brush=Feutre", 0},
        {"--brush=PLUME BISEAUTÉE", std::nullopt},  // only ASCII letters fold
        {"--brush=plume biseautée", 4},
        {"--brush=2", 2},
        {"--brush=+5", 5},
        {"--brush=6", std::nullopt},
        {"--brush=-1", std::nullopt},
        {"--brush=+", std::nullopt},
        {"--brush=", std::nullopt},
        {"--brush=1x", std::nullopt},
    };
    for (const Case& c : cases) {
        auto made = env.make();
        app::App& app = *made.app;
        app.settings.brush = presets[1];
        app.settings.brush_preset = 1;
        app.settings.brush.max = 77.0;  // a brush of its own, kept when nothing is chosen
        app.apply_start_options({c.arg});
        if (c.chosen) {
            EXPECT_EQ(app.settings.brush, presets[*c.chosen]) << c.arg;
            EXPECT_EQ(app.settings.brush_preset, *c.chosen) << c.arg;
        } else {
            EXPECT_EQ(app.settings.brush.max, 77.0) << c.arg;
            EXPECT_EQ(app.settings.brush_preset, 1u) << c.arg;
        }
    }
}

}  // namespace
}  // namespace quillery
