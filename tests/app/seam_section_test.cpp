// The Seam section of the inspector, drawn frame by frame on a window-less application: what
// it shows for no seam, a bridge, a tangent seam and a spiro; the next seam's settings; the
// one "Seam setting" step of a drag on a selected seam, undone in every master; the header
// opened once by the Seam tool.
#include <gtest/gtest.h>

#include "app/app/inspector.h"
#include "app/app/seams.h"
#include "app/ui/common/common.h"
#include "app/ui/side/side.h"
#include "core/model/glyph.h"
#include "core/seam/seam.h"
#include "inspector_support.h"

namespace quillery {
namespace {

using ui::common::Role;
namespace side = ui::side;

model::Contour stroke(double x0, double y0, double x1, double y1) {
    model::Contour c;
    c.nodes = {model::Node{x0, y0, model::NodeKind::Move}, model::Node{x1, y1, model::NodeKind::Line}};
    return c;
}

// "a" in two masters: two strokes (0, 1) and a closed square (2), the second master shifted.
model::Font strokes_font() {
    model::Font font;
    model::Master second = font.masters.front();
    second.id = "m02";
    second.name = "Bold";
    font.masters.push_back(second);
    auto g = model::Glyph::make("a", 'a');
    for (const model::Master& m : font.masters) {
        const double dx = m.id == "m02" ? 10.0 : 0.0;
        model::Layer l;
        l.width = 600;
        l.contours = {stroke(dx, 0, dx + 100, 50), stroke(dx + 300, 50, dx + 400, 0),
                      test::polygon({{dx + 100, 300}, {dx + 200, 300}, {dx + 200, 400}, {dx + 100, 400}})};
        g.layers.emplace(m.id, std::move(l));
    }
    font.add_glyph(std::move(g));
    font.reindex();
    return font;
}

class SeamSection : public ::testing::Test {
protected:
    void SetUp() override {
        made = env.make();
        app().english = true;
        app().doc().font = strokes_font();
        app().doc().master_id = "m01";
        app().doc().view = app::View::Edit;
        app().doc().edit_view.set_glyphs({"a"});
        ImGui::GetIO().DisplaySize = ImVec2(360.f, 1600.f);
        app().inspector_layout.seam_open = true;  // a layer without seams keeps it closed at first
        frames.body = [this] { side::seam_stack_entry(app::inspector_host(app()), 0, "m01", app().doc().font.glyph("a")->layers.at("m01")); };
    }
    app::App& app() { return *made.app; }
    model::Layer& layer(const char* id) { return app().doc().font.glyph("a")->layers.at(id); }
    void sew(app::SewRequest request) {
        ASSERT_TRUE(app::apply_sew_request(app(), request)) << app().status;
        app().doc().undo.clear();
    }
    bool shown(Role role, std::string_view label) { return frames.ui.element(role, label) != nullptr; }
    std::vector<std::string> steps() const {
        std::vector<std::string> out;
        for (const app::UndoEntry& e : made.app->doc().undo) out.push_back(e.label);
        return out;
    }

    test::HeadlessEnv env;
    test::HeadlessEnv::Made made;
    test::Frames frames;
};

TEST_F(SeamSection, WhatEachSelectionShows) {
    struct Expect {
        const char* title;
        bool tension, ease, rounding, unsew;
    };
    auto check = [&](const Expect& e) {
        frames.idle(2);
        SCOPED_TRACE(e.title);
        EXPECT_TRUE(shown(Role::Label, e.title)) << ui::common::dump(ui::common::registry().last_frame());
        EXPECT_EQ(shown(Role::TextField, "Tension"), e.tension);
        EXPECT_EQ(shown(Role::TextField, "Ease"), e.ease);
        EXPECT_EQ(shown(Role::TextField, "Rounding (edge to edge)"), e.rounding);
        EXPECT_EQ(shown(Role::Button, "Unsew"), e.unsew);
        EXPECT_TRUE(shown(Role::Button, "Sew")) << "every seam but a spiro offers Sew";
    };
    // Nothing selected: the next seam, from a fresh installation's settings.
    check({"Next seam", true, true, true, false});
    for (const char* value : {"45", "20", "30"}) EXPECT_TRUE(shown(Role::Label, value)) << value;

    sew(app::SewRequest{app::SewRequest::Bridge{0, 1, 1, 0}});
    check({"Seam · Bridge", true, true, false, true});

    app().doc().edit_view.selected_nodes.clear();
    app().doc().font = strokes_font();
    sew(app::SewRequest{app::SewRequest::Tangent{2, 0, 0}});
    app().doc().edit_view.selected_nodes = {{0, 0}};
    check({"Seam · Tangent", false, true, false, true});

    app().doc().font = strokes_font();
    sew(app::SewRequest{app::SewRequest::Spiro{2}});
    app().doc().edit_view.selected_nodes = {{2, 0}};
    frames.idle(2);
    EXPECT_TRUE(shown(Role::Label, "Seam · Spiro"));
    EXPECT_TRUE(shown(Role::Button, "Unsew"));
    EXPECT_FALSE(shown(Role::TextField, "Ease")) << "a spiro has no settings here";
}

TEST_F(SeamSection, AnEaseDragOnASelectedSeamIsOneStepUndoneInEveryMaster) {
    sew(app::SewRequest{app::SewRequest::Bridge{0, 1, 1, 0}});
    ASSERT_EQ(layer("m02").seams.size(), 1u);
    const model::Font before = app().doc().font;
    frames.idle(2);
    frames.drag(Role::TextField, "Ease", 20, 4.f);
    EXPECT_EQ(steps(), std::vector<std::string>{"Seam setting"});
    for (const char* id : {"m01", "m02"}) EXPECT_GT(layer(id).seams[0].params.ease, 0.3) << id;
    EXPECT_EQ(app().settings.seam_ease, 20.f) << "the next seam keeps its own ease";

    // A chip click is a step of its own; the bridges of both masters are solved again at once.
    const model::Font eased = app().doc().font;
    frames.click(Role::Chip, "Corner");
    EXPECT_EQ(steps(), (std::vector<std::string>{"Seam setting", "Seam setting"}));
    for (const char* id : {"m01", "m02"}) {
        EXPECT_EQ(layer(id).seams[0].params.continuity, seam::Continuity::Angle) << id;
        EXPECT_NE(layer(id).contours, eased.glyph("a")->layers.at(id).contours) << id << ": a corner bridge is straight";
    }

    ASSERT_TRUE(app().undo_step());
    ASSERT_TRUE(app().undo_step());
    for (const char* id : {"m01", "m02"}) EXPECT_EQ(layer(id), before.glyph("a")->layers.at(id)) << id;
}

TEST_F(SeamSection, TheNextSeamsSettingsAndTheSeamToolOpeningTheHeader) {
    app().settings.seam_continuity = 7;
    frames.idle(2);
    const auto* curvature = frames.ui.element(Role::Chip, "Curvature");
    ASSERT_NE(curvature, nullptr);
    EXPECT_EQ(curvature->selected, true) << "any continuity past 1 reads as Curvature";
    frames.drag(Role::TextField, "Tension", 10, 3.f);
    EXPECT_GT(app().settings.seam_tension, 45.f);
    EXPECT_EQ(app().settings.seam_continuity, 2) << "written back as Curvature";
    EXPECT_TRUE(steps().empty()) << "the next seam's settings are no font change";

    // Closed by hand, the header opens again when the Seam tool is chosen, once.
    app().inspector_layout.seam_open = false;
    frames.idle(2);
    EXPECT_FALSE(shown(Role::Button, "Sew"));
    app().doc().edit_view.tool = ui::editview::Tool::Seam;
    frames.idle(2);
    EXPECT_TRUE(shown(Role::Button, "Sew"));
    app().inspector_layout.seam_open = false;
    frames.idle(2);
    EXPECT_FALSE(shown(Role::Button, "Sew")) << "closed again while the tool stays";
}

}  // namespace
}  // namespace quillery
