// The View menu's "Background follows transformations" reaches every road of the window
// that moves whole layers: a console line, the metric keys (updated by the command and kept
// up to date by every change) and the path filters. The setting is switched by its own
// command, as the menu does.
#include <gtest/gtest.h>

#include <functional>

#include "app/app/automation_hooks.h"
#include "app/app/commands/commands.h"
#include "app/app/dock.h"
#include "app/app/filters.h"
#include "app/app/keys_backgrounds.h"
#include "app_test_util.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

using test::HeadlessEnv;

// A closed rectangle of line nodes.
model::Contour backdrop_setting_rect(double x0, double y0, double x1, double y1) {
    model::Contour c;
    c.closed = true;
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
        model::Node n;
        n.x = x;
        n.y = y;
        c.nodes.push_back(n);
    }
    return c;
}

// "H": a 100 × 700 stem in a 400 advance with a placed image and a scan transform at the
// identity; "I": lsb 40, which an "=I" key on H copies.
model::Font backdrop_setting_font() {
    model::Font font;
    const std::string m = font.masters.front().id;
    auto h = model::Glyph::make("H", U'H');
    model::Layer& hl = h.layers[m];
    hl.contours = {backdrop_setting_rect(100, 0, 200, 700)};
    hl.width = 400;
    hl.image = scan::ScanImage{};
    hl.image->w = hl.image->h = 10;
    hl.scan_xform = geom::Affine{};
    font.add_glyph(std::move(h));
    auto i = model::Glyph::make("I", U'I');
    i.layers[m].contours = {backdrop_setting_rect(40, 0, 140, 700)};
    i.layers[m].width = 180;
    font.add_glyph(std::move(i));
    font.reindex();
    return font;
}

struct BackdropSettingBench {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    BackdropSettingBench() {
        app.english = true;
        app.install_font(backdrop_setting_font(), std::nullopt);
        app.doc().view = app::View::Edit;
        app.doc().edit_view.set_glyphs({"H"});
    }
    model::Layer& h() { return app.doc().font.glyph("H")->layers.at(app.doc().master_id); }
};

TEST(BackdropSetting, EachRoadOfTheWindowFollowsTheMenuSwitch) {
    struct Case {
        const char* what;
        std::function<void(app::App&, model::Layer& h)> run;
    };
    const Case cases[] = {
        {"a console transform", [](app::App& a, model::Layer&) { app::run_console(a, "transform rotate 10"); }},
        {"a console offset that keeps the height",
         [](app::App& a, model::Layer&) { app::run_console(a, "offset 10 10 keep"); }},
        {"the console's automatic spacing", [](app::App& a, model::Layer&) { app::run_console(a, "autospace"); }},
        {"the command that updates the metric keys",
         [](app::App& a, model::Layer& h) {
             h.lsb_key = "=I";
             EXPECT_EQ(app::update_metric_keys(a, true), 1u);
         }},
        {"a key kept up to date by a change",
         [](app::App& a, model::Layer& h) {
             h.lsb_key = "=I";
             a.touch();
         }},
        {"the transform filter",
         [](app::App& a, model::Layer&) {
             app::scenario_step(a, "filter transform 15");
             ui::filters::filter_step(app::filter_host(a), true);
         }},
    };
    for (const Case& c : cases) {
        for (const bool follows : {true, false}) {
            const std::string row = std::string(c.what) + (follows ? ", following" : ", staying");
            BackdropSettingBench b;
            ASSERT_TRUE(b.app.settings.backdrop_follows) << "on at start";
            if (!follows) app::commands::fire(b.app, "view.backdrop_follows");
            ASSERT_EQ(b.app.settings.backdrop_follows, follows) << row;
            const std::vector<model::Contour> before = b.h().contours;
            c.run(b.app, b.h());
            const model::Layer& after = b.h();
            EXPECT_NE(after.contours, before) << row << ": the drawing moved";
            ASSERT_TRUE(after.image && after.scan_xform) << row;
            EXPECT_EQ(after.image->xform.has_value(), follows) << row << ": the placed image";
            EXPECT_EQ(*after.scan_xform != geom::Affine{}, follows) << row << ": the scan transform";
        }
    }
}

}  // namespace
}  // namespace quillery
