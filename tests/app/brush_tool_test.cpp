// The Brush tool on the canvas without a window: what a stroke leaves in the layer and in the
// history, the pressure and nib angle of its samples, the pen readout, the stroke preview's
// smoothing and the brush fields.
#include <gtest/gtest.h>

#include <chrono>

#include "app/app/brush_tool.h"
#include "app/tablet/tablet.h"
#include "app/settings/settings.h"
#include "app/ui/editview/brush.h"
#include "app/ui/editview/editview.h"
#include "core/brush/brush.h"
#include "core/demo/demo.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

namespace ev = ui::editview;
using ev::Tool;
using ev::Vec2d;
using Clock = std::chrono::steady_clock;

// The application as the canvas sees it: the steps it was handed and its touches.
class StepHost final : public ev::CanvasHost {
public:
    // Held here and not in Rig, because every pointer in the canvas context leads back into this
    // host.
    model::Font font_;
    settings::Settings settings_;
    // Labels in the order they arrive. The glyph, commit and font calls all push here, so a test
    // sees how many steps were taken and their names, not which kind each was.
    std::vector<std::string> steps;
    // Counts whole-font and single-glyph touches together; zero means neither call was made.
    int touches = 0;

    model::Font& font() override { return font_; }
    void checkpoint_glyph(std::size_t, std::string label) override { steps.push_back(std::move(label)); }
    // The layer handed over is dropped: the tests compare the live layer in the font, not the one
    // stored with the step.
    void commit_glyph_step(std::size_t, model::Layer, std::string label) override { steps.push_back(std::move(label)); }
    void checkpoint_font(std::string label) override { steps.push_back(std::move(label)); }
    void touch() override { ++touches; }
    void touch_glyph(std::size_t) override { ++touches; }
    void set_status(std::string) override {}
    void record_action(std::string) override {}
    void slide_node(double) override {}
    bool set_clipboard(std::string) override { return false; }
    std::optional<std::string> clipboard() override { return std::nullopt; }
    void paste_svg(std::string_view) override {}
    void show_guides() override {}
    settings::Settings& settings() override { return settings_; }
    void save_settings() override {}
    void rotate_selection(double) override {}
    void scale_selection(double) override {}
    void checkpoint_last_action() override {}
    void align_nodes(std::uint8_t) override {}
    void sew(const ev::SeamRequest&) override {}
    void join_touching_strokes() override {}
};

// The demo's "O" at zoom 1, its origin 200, 1000 points from the canvas corner.
struct Rig {
    // The context keeps pointers to this host, its font and its settings, so a Rig must stay where
    // it was built; a copy would still point into the first one.
    StepHost host;
    ev::EditView view;
    ev::CanvasContext ctx;

    Rig() {
        // Comes first because the master id below is read from this font, which needs at least one
        // master.
        host.font_ = demo::font();
        view.edit_line = {"O"};
        view.zoom = 1.f;
        // frame() repeats 200 and 1000 as plain numbers and takes the zoom as 1, so changing
        // either here without changing it there would put the pointer's two positions out of step.
        view.pan = ImVec2(200.f, 1000.f);
        view.fit_pending = false;
        view.tool = Tool::Brush;
        ctx.font = &host.font_;
        ctx.master_id = host.font_.masters.front().id;
        // The edited layer starts as the master's own layer; a test may replace this id alone to
        // get a layer the glyph does not have.
        ctx.layer_id = ctx.master_id;
        ctx.settings = &host.settings_;
        ctx.host = &host;
        // Fixed pressure is full pressure at any drag speed, so the thickness of a stroke depends
        // on the brush and not on the spacing of the points.
        host.settings_.pressure = settings::Pressure::Fixed;
    }
    // Looks up by master id, not by the edited layer id, so it still finds the O's layer when a
    // test points layer_id elsewhere. Both the glyph and the layer must exist.
    model::Layer& layer() { return host.font_.glyph("O")->layers.at(ctx.master_id); }
    // One frame of pointer input at p, in font units with y upwards. The screen position flips y:
    // {100, 900} becomes (300, 100), inside the 1400 by 1400 canvas.
    void frame(Vec2d p, bool pressed, bool down, bool released) {
        ev::PointerInput in;
        in.live = true;
        in.pressed = pressed;
        in.down = down;
        in.released = released;
        in.pointer = p;
        in.pointer_screen = ImVec2(static_cast<float>(200.0 + p.x), static_cast<float>(1000.0 - p.y));
        in.min = ImVec2(0.f, 0.f);
        in.max = ImVec2(1400.f, 1400.f);
        in.tool = view.tool;
        // The line is laid out anew for each frame, since the frame before may have changed the
        // font.
        ev::interact(view, ctx, ev::layout_edit_line(view, host.font_, {ctx.master_id}), in);
    }
    // Press, moves, release: the release repeats the last point, so a path of n points takes n + 1
    // frames. The path must hold at least one point.
    void drag(const std::vector<Vec2d>& path) {
        frame(path.front(), true, true, false);
        for (std::size_t i = 1; i < path.size(); ++i) frame(path[i], false, true, false);
        frame(path.back(), false, false, true);
    }
};

// Gives pieces + 1 points, both ends included: 20 pieces from x = 100 to x = 500 are 21 points, 20
// units apart. pieces must be above zero, as it divides.
std::vector<Vec2d> line_of(Vec2d a, Vec2d b, int pieces) {
    std::vector<Vec2d> out;
    for (int i = 0; i <= pieces; ++i) {
        const double t = static_cast<double>(i) / pieces;
        out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
    return out;
}

TEST(BrushStroke, WhatAStrokeLeavesInTheLayerAndTheHistory) {
    // The ink cases below need this preset and the next one to differ; if they were equal, the
    // last case would expect the wrong branch.
    const brush::Brush pinceau = brush::Brush::presets()[2];
    brush::Brush other = brush::Brush::presets()[0];
    struct Case {
        const char* name;
        bool skeleton;
        // The ink the layer has before the stroke; nullopt leaves it without any.
        std::optional<brush::Brush> layer_ink;
        std::vector<Vec2d> path;
        // False for a press that must count as a click: the layer stays equal to its copy and no
        // step is recorded.
        bool adds;
    };
    const Case cases[] = {
        {"a click without motion", false, std::nullopt, {{100, 900}, {100, 900}}, false},
        {"a click, skeleton", true, std::nullopt, {{100, 900}, {100.2, 900.2}}, false},
        {"an outline laid in", false, std::nullopt, line_of({100, 900}, {500, 900}, 20), true},
        {"a first skeleton inks the layer", true, std::nullopt, line_of({100, 900}, {500, 950}, 20), true},
        {"a skeleton on a layer inked alike", true, pinceau, line_of({100, 900}, {500, 950}, 20), true},
        {"a skeleton on a layer inked otherwise", true, other, line_of({100, 900}, {500, 950}, 20), true},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.host.settings_.brush = pinceau;
        rig.host.settings_.brush_skeleton = c.skeleton;
        // Set before the copy below, so that the ink given by the case is not taken for a change
        // made by the stroke.
        rig.layer().ink = c.layer_ink;
        // A copy, not a reference: the drag edits the layer in place.
        const model::Layer before = rig.layer();
        rig.ctx.english = true;
        rig.drag(c.path);
        if (!c.adds) {
            EXPECT_EQ(rig.layer(), before) << c.name;
            EXPECT_TRUE(rig.host.steps.empty()) << c.name;
            continue;
        }
        // Comparing the whole list also proves that the many frames of the drag make a single
        // step.
        EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Brush"}) << c.name;
        EXPECT_TRUE(rig.view.stroke_samples.empty()) << c.name;
        if (!c.skeleton) {
            // Merged with nothing (the stroke is clear of the O): one closed contour more,
            // around the drag, the layer still without ink.
            ASSERT_EQ(rig.layer().contours.size(), before.contours.size() + 1) << c.name;
            const model::Contour& added = rig.layer().contours.back();
            EXPECT_TRUE(added.closed) << c.name;
            geom::BezPath path;
            added.append_to(path);
            // The brush's tapered ends come to a point near the ends of the drag; its middle
            // is as thick as the full pressure makes it.
            const geom::Rect box = geom::bbox(path);
            EXPECT_NEAR(box.x0, 100.0, 15.0) << c.name;
            EXPECT_NEAR(box.x1, 500.0, 15.0) << c.name;
            // The drag is level at y = 900, so the height of the box is the thickness of the
            // stroke; a slanted path would add its own rise.
            EXPECT_NEAR(box.y1 - box.y0, pinceau.max, 2.0) << c.name;
            EXPECT_FALSE(rig.layer().ink);
            continue;
        }
        ASSERT_EQ(rig.layer().contours.size(), before.contours.size() + 1) << c.name;
        const model::Contour& stroke = rig.layer().contours.back();
        // A skeleton stroke is kept as an open line, with the brush held as ink, where the outline
        // case above is a closed shape.
        EXPECT_FALSE(stroke.closed) << c.name;
        ASSERT_TRUE(rig.layer().ink) << c.name;
        // Three outcomes: a layer without ink takes the brush, a layer with the same ink needs
        // nothing more, and a layer with other ink keeps it while the stroke carries the brush
        // itself.
        if (!c.layer_ink) {
            EXPECT_EQ(*rig.layer().ink, pinceau) << c.name;
            EXPECT_FALSE(stroke.ink) << c.name;
        } else if (*c.layer_ink == pinceau) {
            EXPECT_FALSE(stroke.ink) << c.name;
        } else {
            EXPECT_EQ(*rig.layer().ink, other) << c.name << ": the layer keeps its brush";
            EXPECT_EQ(stroke.ink, pinceau) << c.name;
        }
    }
}

TEST(BrushStroke, AGlyphWithoutTheEditedLayerKeepsNoStep) {
    Rig rig;
    // Only the edited layer id is broken; the glyph and its master layer are still there, so the
    // drag has a glyph to land on but no layer to write to.
    rig.ctx.layer_id = "no-such-layer";
    rig.host.settings_.brush_skeleton = true;
    rig.drag(line_of({100, 900}, {500, 900}, 10));
    EXPECT_TRUE(rig.host.steps.empty());
    EXPECT_EQ(rig.host.touches, 0);
}

TEST(BrushStroke, AStrokeNearAnOpenEndStartsOnIt) {
    // One distance on each side of the snapping limit of 8.
    for (const double away : {6.0, 12.0}) {
        Rig rig;
        rig.host.settings_.brush_skeleton = true;
        rig.drag(line_of({100, 900}, {400, 900}, 12));
        // Copied, because the second drag adds to the contours and could move the nodes a
        // reference points to.
        const model::Node end = rig.layer().contours.back().nodes.back();
        // The start below is measured from the node really made, not from 400, so a small fitting
        // error does not alter the distance.
        ASSERT_NEAR(end.x, 400.0, 1.0);
        // The next stroke starts `away` points from that end: within 8 at zoom 1 it snaps.
        const Vec2d start{end.x + away * 0.6, end.y + away * 0.8};
        // The factors 0.6 and 0.8 make the offset exactly `away` long: 6 gives (3.6, 4.8) and 12
        // gives (7.2, 9.6). The far end lies 250 units off, so only the start can snap.
        rig.drag(line_of(start, {end.x + 200.0, end.y + 150.0}, 12));
        const model::Node first = rig.layer().contours.back().nodes.front();
        const Vec2d want = away < 8.0 ? Vec2d{end.x, end.y} : start;
        EXPECT_NEAR(first.x, want.x, 0.5) << away;
        EXPECT_NEAR(first.y, want.y, 0.5) << away;
    }
}

TEST(BrushStroke, AReleaseThatNeverCameEndsTheStroke) {
    Rig rig;
    rig.host.settings_.brush_skeleton = true;
    const auto path = line_of({100, 900}, {400, 900}, 10);
    rig.frame(path.front(), true, true, false);
    for (std::size_t i = 1; i < path.size(); ++i) rig.frame(path[i], false, true, false);
    EXPECT_EQ(rig.view.drag, ev::DragKind::BrushStroke);
    // One sample for each frame, the press included: 11 points, 11 samples.
    EXPECT_EQ(rig.view.stroke_samples.size(), path.size());
    rig.frame(path.back(), false, false, false);  // the button is up, no release was seen
    EXPECT_EQ(rig.view.drag, ev::DragKind::None);
    // The unfinished stroke is kept and recorded like a released one, not thrown away.
    EXPECT_EQ(rig.host.steps, std::vector<std::string>{"Brush"});
}

TEST(BrushPressure, SourcesBySetting) {
    const auto now = Clock::now();
    // The tablet state is shared by the whole process, so a pen event from another test could
    // otherwise act as a pressure source here.
    app::reset_tablet_state();
    using Phase = ev::TouchSample::Phase;
    struct Case {
        settings::Pressure setting;
        std::vector<ev::TouchSample> touches;
        double expected;
        const char* source;
    };
    // Only Auto listens to the touch, and only while it lasts: once an End follows the Start, the
    // 0.5 it carries is ignored and speed takes over.
    const Case cases[] = {
        {settings::Pressure::Fixed, {{Phase::Move, 0.3f}}, 1.0, "full"},
        {settings::Pressure::Auto, {{Phase::Start, 0.3f}}, 0.3f, "tablet"},
        {settings::Pressure::Speed, {{Phase::Start, 0.3f}}, 1.0, "speed"},
        {settings::Pressure::Auto, {{Phase::Start, 0.3f}, {Phase::End, 0.5f}}, 1.0, "speed"},
        {settings::Pressure::Auto, {}, 1.0, "speed"},
    };
    for (const Case& c : cases) {
        // A new view for each case, since the call writes its pressure source and its speed state
        // into the view.
        ev::EditView view;
        // Starting from full pressure with no earlier pointer position, the speed source has
        // nothing to lower, hence the 1.0 in its cases.
        view.speed_pressure = 1.0;
        settings::Settings s;
        s.pressure = c.setting;
        const double p = ev::stroke_pressure(view, s, c.touches, ImVec2(0, 0), 1.0 / 60.0, now);
        EXPECT_NEAR(p, c.expected, 1e-6) << c.source;
        EXPECT_EQ(ev::pressure_source_name(true, view.pressure_source), c.source);
    }
}

TEST(BrushPressure, SpeedLowersTowardsTheFloorAndRecovers) {
    const auto now = Clock::now();
    app::reset_tablet_state();
    ev::EditView view;
    view.speed_pressure = 1.0;
    settings::Settings s;
    s.pressure = settings::Pressure::Speed;
    float x = 0.f;
    // Gives the first sample a position to measure from, so it already counts as a move of 200
    // points.
    view.last_pointer = ImVec2(x, 0.f);
    double p = 1.0;
    // 200 points a frame at 60 frames a second: far past the speed of the floor.
    for (int i = 0; i < 60; ++i) {
        x += 200.f;
        const double before = p;
        p = ev::stroke_pressure(view, s, {}, ImVec2(x, 0.f), 1.0 / 60.0, now);
        // Not strictly less: once the floor is reached, the value stays there.
        EXPECT_LE(p, before);
        EXPECT_GE(p, 0.12);
    }
    EXPECT_NEAR(p, 0.12, 1e-6);
    // Standing still: 30 % of the gap to full pressure comes back each sample.
    const double next = ev::stroke_pressure(view, s, {}, ImVec2(x, 0.f), 1.0 / 60.0, now);
    // From the floor: 0.12 + 0.88 × 0.3 = 0.384.
    EXPECT_NEAR(next, p + (1.0 - p) * 0.3, 1e-9);
    // The device's word is not taken when the setting asks for speed, nor a vanished pointer.
    (void)ev::stroke_pressure(view, s, {}, std::nullopt, 1.0 / 60.0, now);
    // A missing pointer clears the remembered position, so the next sample has no distance to turn
    // into speed.
    EXPECT_FALSE(view.last_pointer);
}

// A pen event as the tablet handler receives it, `ms` after the clock's origin.
void pen_event(double tilt_x, double tilt_y, double rotation, int ms) {
    app::TabletEvent e;
    e.type = app::TabletEventType::TabletPoint;
    e.pressure = 0.6;
    e.tilt_x = tilt_x;
    e.tilt_y = tilt_y;
    e.rotation = rotation;
    (void)app::tablet_event_handler(e, app::tablet_clock_origin() + std::chrono::milliseconds(ms));
}

TEST(BrushNibAngle, TiltRotationAndAnUprightPen) {
    // The same time base as pen_event, so the age of a reading is exact and does not depend on how
    // fast the test runs.
    const auto at = [](int ms) { return app::tablet_clock_origin() + std::chrono::milliseconds(ms); };
    settings::Settings s;
    s.brush = brush::Brush::presets()[0];
    // The angle is only sampled for a broad nib; the last check of this test switches to a round
    // one and gets none.
    s.brush.nib = brush::Nib::Broad;
    s.brush.angle = 30.0;
    ev::EditView view;

    // A round nib, or a fixed source: the brush's own angle.
    app::reset_tablet_state();
    pen_event(0.5, -0.5, 0, 1000);
    s.nib_source = settings::NibSource::Fixed;
    // The reading is brand new here, so it is the Fixed source that gives none, not its age.
    EXPECT_FALSE(ev::sample_nib_angle(view, s, at(1000)));
    s.nib_source = settings::NibSource::Tilt;
    // atan2(0.5, 0.5) = 45°, plus 45 and the brush's 30.
    EXPECT_NEAR(*ev::sample_nib_angle(view, s, at(1100)), 120.0, 1e-9);
    // A non-empty sample list is what marks a stroke as under way; the next two checks depend on
    // it.
    view.stroke_samples.push_back({});
    // Upright within a stroke: the last angle stays; a stale reading keeps it too.
    pen_event(0.05, 0.05, 0, 1200);
    EXPECT_NEAR(*ev::sample_nib_angle(view, s, at(1200)), 120.0, 1e-9);
    // The reading is now 400 ms old.
    EXPECT_NEAR(*ev::sample_nib_angle(view, s, at(1600)), 120.0, 1e-9);
    // Upright on the first sample of a stroke: none.
    view.stroke_samples.clear();
    EXPECT_FALSE(ev::sample_nib_angle(view, s, at(1200)));
    // Rotation: the brush's angle less the barrel's, within a half turn.
    s.nib_source = settings::NibSource::Rotation;
    // 30 − 50 = −20, and a half turn more gives 160. The pen is upright here, which does not
    // matter to the rotation source.
    pen_event(0, 0, 50, 2000);
    EXPECT_NEAR(*ev::sample_nib_angle(view, s, at(2000)), 160.0, 1e-9);
    s.brush.nib = brush::Nib::Round;
    EXPECT_FALSE(ev::sample_nib_angle(view, s, at(2000)));
    // Leaves no pen reading behind for tests that run later.
    app::reset_tablet_state();
}

TEST(BrushNibAngle, TiltAngleTable) {
    struct Case {
        // Tilt as the device gives it, y downwards on screen, so a negative y leans up.
        float x, y;
        double offset;
        std::optional<double> angle;
    };
    // Each angle is the lean, plus 45, plus the offset, brought into one half turn. With the
    // offset of −45: −90 + 45 − 45 = −90, plus 180, gives 90. The last two rows stand on either
    // side of the upright limit, 0.112 below it and 0.13 above.
    const Case cases[] = {
        {0.5f, -0.5f, 0.0, 90.0},  // leaning 45° up-right on screen, plus 45
        {1.f, 0.f, 0.0, 45.0},
        {-1.f, 0.f, 0.0, 45.0},   // 180 + 45 folds into the half turn
        {0.f, 1.f, 0.0, 135.0},   // −90 + 45 = −45, plus 180
        {0.f, 1.f, -45.0, 90.0},
        {0.1f, 0.05f, 0.0, std::nullopt},  // hypot 0.112: almost upright
        {0.13f, 0.f, 0.0, 45.0},
    };
    for (const Case& c : cases) {
        const auto got = app::tilt_angle(c.x, c.y, c.offset);
        // Checks first that both have an angle or both have none; the value is read only after
        // that.
        ASSERT_EQ(got.has_value(), c.angle.has_value()) << c.x << "," << c.y;
        if (got) {
            EXPECT_NEAR(*got, *c.angle, 1e-9) << c.x << "," << c.y;
        }
    }
}

TEST(BrushReadout, PenReadoutByAgeAndSource) {
    const auto at = [](int ms) { return app::tablet_clock_origin() + std::chrono::milliseconds(ms); };
    settings::Settings s;
    s.brush.angle = 30.0;
    app::reset_tablet_state();
    // After the reset there has been no event at all, which reads differently from a pen that has
    // gone away.
    EXPECT_EQ(ev::pen_readout(true, s, at(10)), "no tilt received");
    pen_event(0.5, -0.5, 0, 1000);
    s.nib_source = settings::NibSource::Fixed;
    // 300 ms is the last age at which the reading is still shown; one millisecond later, below,
    // the pen counts as away. With the Fixed source the nib shows the brush's own 30.
    EXPECT_EQ(ev::pen_readout(true, s, at(1300)), "tilt 42° toward 45° · rot. — · nib 30°");
    s.nib_source = settings::NibSource::Tilt;
    // The nib follows the tilt: 45 + 45 + 30 = 120. The first argument chooses the language,
    // French when false.
    EXPECT_EQ(ev::pen_readout(false, s, at(1300)), "incl. 42° vers 45° · rot. — · tranche 120°");
    s.nib_source = settings::NibSource::Rotation;
    // The event carried a rotation of 0, shown as a dash, so the rotation source has no nib angle
    // to give either.
    EXPECT_EQ(ev::pen_readout(true, s, at(1300)), "tilt 42° toward 45° · rot. — · nib —");
    EXPECT_EQ(ev::pen_readout(true, s, at(1301)), "pen away from the tablet");
    pen_event(0.0, 0.0, 200, 2000);
    // 30 − 200 = −170, plus 180, gives 10.
    EXPECT_EQ(ev::pen_readout(true, s, at(2000)), "tilt 0° toward 0° · rot. 200° · nib 10°");
    app::reset_tablet_state();
}

TEST(BrushPreview, SmoothingRadiusAndWidth) {
    brush::Brush b;
    b.min = 10.0;
    b.max = 20.0;
    b.gamma = 1.0;
    struct Case {
        double smoothing;
        double radius;
    };
    // The radius grows with the smoothing and stops at 12, so 1 and 2 give the same; a negative
    // smoothing counts as 0.
    for (const Case c : {Case{0.0, 0.0}, Case{0.1, 4.0}, Case{1.0, 12.0}, Case{2.0, 12.0}, Case{-1.0, 0.0}}) {
        b.smoothing = c.smoothing;
        EXPECT_NEAR(ev::preview_smoothing_radius(b), c.radius, 1e-12) << c.smoothing;
    }
    // With a gamma of 1 the width runs straight from min to max: 10 + 0.5 × 10 = 15.
    EXPECT_EQ(ev::stroke_width_at(b, 0.5), 15.0);
    // Pressure above 1 counts as 1, which gives max.
    EXPECT_EQ(ev::stroke_width_at(b, 7.0), 20.0);
    // A pressure that is not a number also gives the full width, so it cannot spread into the
    // drawing.
    EXPECT_EQ(ev::stroke_width_at(b, std::nan("")), 20.0);
    b.min = 0.0;
    b.max = 0.5;
    // The brush alone would give 0 here; the preview never goes thinner than 1.
    EXPECT_EQ(ev::stroke_width_at(b, 0.0), 1.0);
}

TEST(BrushFields, NibDecidesTheFieldsAndTheChipCountsAsAChange) {
    test::HeadlessUi ui;
    const theme::Palette p = theme::palette(false);
    brush::Brush b = brush::Brush::presets()[0];
    ev::BrushPanelResult result;
    // Captures by reference: each frame sees the nib set by the loop, edits b in place and
    // overwrites result.
    auto body = [&] { result = ev::brush_params_panel(true, p, b, false); };
    for (brush::Nib nib : {brush::Nib::Round, brush::Nib::Broad}) {
        b.nib = nib;
        ui.frame(body);
        const bool broad = nib == brush::Nib::Broad;
        // Taper belongs to the round nib, Angle and Edge to the broad one; Melt is shown for both.
        EXPECT_EQ(ui.element(ui::common::Role::TextField, "Taper") != nullptr, !broad);
        EXPECT_EQ(ui.element(ui::common::Role::TextField, "Angle") != nullptr, broad);
        EXPECT_EQ(ui.element(ui::common::Role::TextField, "Edge") != nullptr, broad);
        EXPECT_EQ(ui.element(ui::common::Role::TextField, "Smoothing"), nullptr);
        EXPECT_NE(ui.element(ui::common::Role::TextField, "Melt"), nullptr);
    }
    // Read before the click, because the panel writes the new value into b itself.
    const bool soft = b.soft_pressure;
    // The chip is named by its hover text.
    const auto* chip = ui.element(ui::common::Role::Chip,
                                  "Between two skeleton nodes, the width follows a curve instead of a straight line: "
                                  "bowls stay round without extra nodes.");
    ASSERT_NE(chip, nullptr);
    ui.click(test::HeadlessUi::centre(*chip), [&] {
        body();
        // Checked inside the callback, since a later frame would overwrite result. The chip
        // reports a change without reporting the start of an edit.
        if (result.changed) {
            EXPECT_FALSE(result.started);
            EXPECT_NE(b.soft_pressure, soft);
        }
    });
    // Repeated outside the callback: if no frame reported a change, the checks inside would never
    // run and a dead chip would pass.
    EXPECT_NE(b.soft_pressure, soft);
}

}  // namespace
}  // namespace quillery
