// Interface-script command lines on a headless application: what each line prints on
// standard error and what it leaves in the state.
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "app/app/automation_hooks.h"
#include "app_test_util.h"
#include "core/demo/demo.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// The demonstration font open on "H", as a script that typed it would leave it.
std::unique_ptr<app::App> demo_app(test::HeadlessEnv& env) {
    auto made = env.make();
    made.app->install_font(demo::font(), std::nullopt);
    app::scenario_step(*made.app, "text H");
    return std::move(made.app);
}

std::string run_line(app::App& app, const std::string& line) {
    testing::internal::CaptureStderr();
    app::scenario_step(app, line);
    return testing::internal::GetCapturedStderr();
}

TEST(ScenarioLines, GoldenTable) {
    test::HeadlessEnv env;
    struct Row {
        std::string line;
        std::string err;  // exact, or a prefix ending in "…"
        std::function<bool(app::App&)> state;
    };
    const auto bs = brush::Brush::presets();
    const Row rows[] = {
        {"show fill off", "", [](app::App& a) { return !a.settings.show_fill; }},
        {"show fill of", "", [](app::App& a) { return a.settings.show_fill; }},
        {"show fill OFF", "", [](app::App& a) { return a.settings.show_fill; }},
        {"show spacing off", "", [](app::App& a) { return !a.settings.witness_table; }},
        {"show witness", "", [](app::App& a) { return a.settings.show_witness; }},
        {"show solid", "", [](app::App& a) { return a.doc().edit_view.solid_black; }},
        {"show solid off", "", [](app::App& a) { return !a.doc().edit_view.solid_black; }},
        {"note  a   short\tnote ", "", [](app::App& a) { return a.doc().edit_view.note_text == "a short note"; }},
        {"sample Hamburgefonstiv", "", [](app::App& a) { return a.settings.sample == "Hamburgefonstiv"; }},
        {"seam continuity 1", "couture H : …", [](app::App& a) { return a.settings.seam_continuity == 1; }},
        {"seam continuity 5", "couture H : …", [](app::App& a) { return a.settings.seam_continuity == 2; }},
        {"seam continuity 0", "couture H : …", [](app::App& a) { return a.settings.seam_continuity == 0; }},
        {"seam continuity x", "couture H : …", [](app::App& a) { return a.settings.seam_continuity == 2; }},
        {"melt 2", "", [](app::App& a) { return a.settings.brush.melt == 1.0; }},
        {"melt -1", "", [](app::App& a) { return a.settings.brush.melt == 0.0; }},
        {"melt 0.25", "", [](app::App& a) { return a.settings.brush.melt == 0.25; }},
        {"melt", "", [](app::App& a) { return a.settings.brush.melt == 0.0; }},
        {"melt nan", "", [](app::App& a) { return a.settings.brush.melt == 0.0; }},
        {"brush CRAYON", "", [&](app::App& a) { return a.settings.brush == bs[1] && a.settings.brush_preset == 1; }},
        {"brush 4", "", [&](app::App& a) { return a.settings.brush == bs[4] && a.settings.brush_preset == 4; }},
        {"brush 6", "", [](app::App& a) { return a.settings.brush_preset == 4; }},
        {"brush skeleton", "",
         [](app::App& a) { return a.settings.brush_skeleton && a.settings.brush_preset == 4; }},
        {"Show fill off", "", [](app::App& a) { return a.settings.show_fill; }},
        {"component", "  chasse 720\n", nullptr},
    };
    auto app = demo_app(env);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const std::string err = run_line(*app, row.line);
        if (row.err.ends_with("…")) {
            EXPECT_TRUE(err.starts_with(row.err.substr(0, row.err.size() - 3))) << err;
        } else {
            EXPECT_EQ(err, row.err);
        }
        if (row.state) {
            EXPECT_TRUE(row.state(*app));
        }
    }
}

TEST(ScenarioLines, SaveWritesACopyWholeOrNotAtAll) {
    test::HeadlessEnv env;
    auto app = demo_app(env);
    app->doc().modified = true;
    const fs::path target = env.dir / "copy one.quillery";
    EXPECT_EQ(run_line(*app, "save " + (env.dir / "copy").string() + "   one.quillery"), "");
    auto read = project::load(target);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->glyphs, app->doc().font.glyphs);
    EXPECT_FALSE(app->doc().path.has_value()) << "the document keeps its own path";
    EXPECT_TRUE(app->doc().modified);

    // No temporary file is left beside the copy.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(env.dir.path())) entries += e.path().extension() == ".quillery" ? 1 : 0;
    EXPECT_EQ(entries, 1u);

    // A folder in the way: the write fails, is reported, and the folder is left as it was.
    fs::create_directories(env.dir / "taken.quillery" / "inside");
    const std::string err = run_line(*app, "save " + (env.dir / "taken.quillery").string());
    EXPECT_TRUE(err.starts_with("erreur : " + (env.dir / "taken.quillery").string() + " : ")) << err;
    EXPECT_TRUE(err.ends_with("\n"));
    EXPECT_TRUE(fs::is_directory(env.dir / "taken.quillery" / "inside"));
    const std::string missing = run_line(*app, "save " + (env.dir / "no" / "such" / "x.quillery").string());
    EXPECT_TRUE(missing.starts_with("erreur : ")) << missing;
}

TEST(ScenarioLines, DropmasterKeepsTheOnlyMasterButTakesTheStep) {
    test::HeadlessEnv env;
    auto app = demo_app(env);
    ASSERT_EQ(app->doc().font.masters.size(), 2u);
    const std::size_t steps = app->doc().undo.size();
    run_line(*app, "dropmaster Nope");
    EXPECT_EQ(app->doc().undo.size(), steps);
    run_line(*app, "dropmaster Regular");
    ASSERT_EQ(app->doc().font.masters.size(), 1u);
    EXPECT_EQ(app->doc().font.masters[0].name, "Bold");
    EXPECT_EQ(app->doc().master_id, app->doc().font.masters[0].id);
    run_line(*app, "dropmaster Bold");
    EXPECT_EQ(app->doc().font.masters.size(), 1u);
    EXPECT_EQ(app->doc().undo.size(), steps + 2);
    EXPECT_TRUE(app->doc().modified);
}

TEST(ScenarioLines, BraceAddsAnIntermediateLayerOnTheFirstAxis) {
    test::HeadlessEnv env;
    auto app = demo_app(env);
    const std::size_t h = *app->doc().font.glyph_index("H");
    run_line(*app, "brace");
    ASSERT_TRUE(app->doc().layer_override.has_value());
    const std::string at_default = *app->doc().layer_override;
    EXPECT_TRUE(app->doc().font.glyphs[h].layers.contains(at_default));
    run_line(*app, "brace 550");
    const std::string middle = *app->doc().layer_override;
    EXPECT_NE(middle, at_default);
    const model::Layer& layer = app->doc().font.glyphs[h].layers.at(middle);
    const model::Layer& regular = app->doc().font.glyphs[h].layers.at(app->doc().font.masters[0].id);
    EXPECT_EQ(layer.contours.size(), regular.contours.size());
    EXPECT_GT(layer.width, regular.width) << "halfway to Bold is wider";
    const std::size_t steps = app->doc().undo.size();
    run_line(*app, "brace inf");
    EXPECT_EQ(app->doc().undo.size(), steps) << "no layer at a location that is not a number";

    // Without axes nothing happens.
    auto plain = env.make();
    test::write_sample(env.dir / "s.quillery");
    plain.app->open_now((env.dir / "s.quillery").string());
    app::scenario_step(*plain.app, "text A");
    app::scenario_step(*plain.app, "brace 500");
    EXPECT_FALSE(plain.app->doc().layer_override.has_value());
}

TEST(ScenarioLines, JoinedScriptCommandsTakeOneStepEach) {
    test::HeadlessEnv env;
    auto app = demo_app(env);
    const std::size_t steps = app->doc().undo.size();
    const std::size_t glyphs = app->doc().font.glyphs.size();
    run_line(*app, "anchors");
    const model::Glyph* o = app->doc().font.glyph("o");
    ASSERT_NE(o, nullptr);
    const auto& anchors = o->layers.at(app->doc().master_id).anchors;
    EXPECT_TRUE(std::any_of(anchors.begin(), anchors.end(), [](const model::Anchor& a) { return a.name == "entry"; }));
    run_line(*app, "forms");
    EXPECT_GT(app->doc().font.glyphs.size(), glyphs);
    EXPECT_EQ(app->doc().undo.size(), steps + 2);
}

TEST(ScenarioLines, GuidesAndColourSelection) {
    test::HeadlessEnv env;
    auto app = demo_app(env);
    const std::size_t h = *app->doc().font.glyph_index("H");
    auto guides = [&]() -> const std::vector<model::Guide>& {
        return app->doc().font.glyphs[h].layers.at(app->edit_layer_id()).guides;
    };
    const std::size_t before = guides().size();
    run_line(*app, "guide v");
    run_line(*app, "guide local v");
    ASSERT_EQ(guides().size(), before + 2);
    EXPECT_EQ(guides()[before].angle, 0.0) << "the vertical choice is the third word";
    EXPECT_EQ(guides()[before + 1].angle, 90.0);

    const auto& contours = app->doc().font.glyphs[h].layers.at(app->edit_layer_id()).contours;
    ASSERT_FALSE(contours.empty());
    run_line(*app, "color select 0 x 99");
    EXPECT_EQ(app->doc().edit_view.selected_nodes.size(), contours[0].nodes.size());
    run_line(*app, "color select");
    EXPECT_TRUE(app->doc().edit_view.selected_nodes.empty());
}

}  // namespace
}  // namespace quillery
