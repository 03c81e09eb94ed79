// One undo step per gesture of an inspector field: a drag or a spell of typing makes one
// step while the font follows every frame; a step that changes nothing never joins the
// history.
#include <gtest/gtest.h>

#include "app/app/app.h"
#include "app/app/panels.h"
#include "app/ui/common/common.h"
#include "inspector_support.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

using ui::common::Role;

class FieldGesture : public ::testing::Test {
protected:
    void SetUp() override {
        made = env.make();
        app().install_font(test::inspector_font(), std::nullopt);
        g = *app().doc().font.glyph_index("g");
        frames.body = [this] { body(); };
    }
    app::App& app() { return *made.app; }
    model::Layer& layer() { return app().doc().font.glyphs[g].layers.begin()->second; }

    // Two fields on the glyph's advance: "Width" sets it, "Half" sets it to twice the value.
    void body() {
        const theme::Palette& p = app().palette;
        for (auto [label, factor] : {std::pair{"Width", 1.0}, {"Half", 2.0}}) {
            double value = layer().width / factor;
            const ui::common::Response r = ui::common::drag_value_row(p, label, value, 1.f).field;
            if (r.changed) {
                ui::side::checkpoint_field(app(), r, g, label);
                layer().width = std::round(std::max(value * factor, 0.0));
                ui::side::field_edited(app());
            }
            ui::side::end_field(app(), r);
        }
    }

    test::HeadlessEnv env;
    test::HeadlessEnv::Made made;
    std::size_t g = 0;
    test::Frames frames;
};

TEST_F(FieldGesture, ADragIsOneStepAndTheFontFollowsEveryFrame) {
    frames.frame();
    std::vector<double> seen;
    frames.body = [&] {
        body();
        seen.push_back(layer().width);
    };
    frames.drag(Role::TextField, "Width", 40, 2.f);
    const double dragged = layer().width;
    EXPECT_GT(dragged, 560.0);
    // The width moved on many frames, not once at the end.
    std::set<double> distinct(seen.begin(), seen.end());
    EXPECT_GT(distinct.size(), 20u);
    ASSERT_EQ(app().doc().undo.size(), 1u);
    EXPECT_EQ(app().doc().undo.back().label, "Width · g");

    // Another drag on the same field, then a drag on another field: a step each.
    frames.drag(Role::TextField, "Width", 10, -2.f);
    frames.drag(Role::TextField, "Half", 10, 2.f);
    ASSERT_EQ(app().doc().undo.size(), 3u);
    EXPECT_EQ(app().doc().undo.back().label, "Half · g");

    app().undo_and_refresh();
    app().undo_and_refresh();
    EXPECT_DOUBLE_EQ(layer().width, dragged);
    app().undo_and_refresh();
    EXPECT_DOUBLE_EQ(layer().width, 500.0);
}

TEST_F(FieldGesture, TypingIsOneStep) {
    frames.frame();
    frames.type(Role::TextField, "Width", "512.6");
    EXPECT_DOUBLE_EQ(layer().width, 513.0);
    ASSERT_EQ(app().doc().undo.size(), 1u);
    app().undo_and_refresh();
    EXPECT_DOUBLE_EQ(layer().width, 500.0);
}

TEST_F(FieldGesture, AnEditAMetricKeyPutsBackLeavesBothHistoriesAlone) {
    // A step to redo, which a kept step would drop.
    app().checkpoint_font("Earlier");
    app().undo_step();
    ASSERT_EQ(app().doc().redo.size(), 1u);
    layer().width_key = "=V";
    app().touch();
    frames.frame();
    frames.drag(Role::TextField, "Width", 30, 2.f);
    EXPECT_DOUBLE_EQ(layer().width, 500.0);
    EXPECT_TRUE(app().doc().undo.empty());
    EXPECT_EQ(app().doc().redo.size(), 1u);
    EXPECT_FALSE(app().pending_field.has_value());
    EXPECT_EQ(app().undo_field, 0u);
}

}  // namespace
}  // namespace quillery
