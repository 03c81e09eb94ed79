// The brush record and the parts of a stroke before any boolean operation: widths and stamps,
// smoothing and resampling, the stamp hulls, polyline reduction and the pressure profile.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/brush/brush.h"
#include "core/lang/lang.h"
#include "core/project/records.h"
#include "support/env_guard.h"

namespace quillery {
namespace {

using brush::Brush;
using brush::StrokeSample;
using geom::Point;

// Returned by value, so a test can change fields of its brush and leave the preset list as it was.
// An index outside the list throws from at().
Brush preset(std::size_t i) { return Brush::presets().at(i); }

// Reads a brush from JSON and writes it back, so one string comparison covers both directions. A
// failed read comes back as text starting with "error: ", which the table below looks for.
std::string brush_round_trip(std::string_view text) {
    auto got = json::read_document<Brush>(
        text, [](json::Reader& r, Brush& v) { return project::rec::BrushC::read(r, v); });
    if (!got) return "error: " + got.error().message_in(true);
    std::string out;
    project::rec::BrushC::write(out, *got);
    return out;
}

TEST(BrushRecord, ReadsAndWritesTheCasesOfTheForm) {
    // Every field is written, in a fixed order, even when the input gave just one of them. The
    // fields missing from the input take the default brush's values.
    const std::string pinceau_broad =
        R"({"name":"Pinceau","nib":"Broad","min":8.0,"max":130.0,"gamma":1.4,"taper":90.0,"angle":0.0,"edge":0.0,"smoothing":0.6,"melt":0.0})";
    // Unknown keys are skipped, nested values included, while a repeated key, a null number or a
    // nib name in the wrong case is an error. A brush may also be a plain array in field order:
    // ["Plume","Broad",1,2] fills name, nib, min and max, and the fields from gamma on keep their
    // defaults.
    struct Case {
        std::string in;
        std::string out;  // "error" alone: any error
    } cases[] = {
        {R"({"nib":"Broad"})", pinceau_broad},
        {R"({"nib":{"Broad":null}})", pinceau_broad},
        {R"({"nib":"broad"})", "error"},
        {R"({"min":1,"min":2})", "error"},
        {R"({"min":20,"other":[1,{"a":[]}]})",
         R"({"name":"Pinceau","nib":"Round","min":20.0,"max":130.0,"gamma":1.4,"taper":90.0,"angle":0.0,"edge":0.0,"smoothing":0.6,"melt":0.0})"},
        {R"({"max":null})", "error"},
        {R"(["Plume","Broad",1,2])",
         R"({"name":"Plume","nib":"Broad","min":1.0,"max":2.0,"gamma":1.4,"taper":90.0,"angle":0.0,"edge":0.0,"smoothing":0.6,"melt":0.0})"},
        {R"({"soft_pressure":false})",
         R"({"name":"Pinceau","nib":"Round","min":8.0,"max":130.0,"gamma":1.4,"taper":90.0,"angle":0.0,"edge":0.0,"smoothing":0.6,"melt":0.0})"},
    };
    for (const auto& c : cases) {
        const std::string got = brush_round_trip(c.in);
        if (c.out == "error") EXPECT_TRUE(got.starts_with("error: ")) << c.in << " → " << got;
        else EXPECT_EQ(got, c.out) << c.in;
    }
}

TEST(BrushRecord, PresetsAndDefault) {
    const auto p = Brush::presets();
    // Stops the test here if the count is wrong, before p[4] and p[2] are read.
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[4].name, "Plume biseautée");
    EXPECT_EQ(p[4].nib, brush::Nib::Broad);
    EXPECT_EQ(p[4].angle, 30);
    EXPECT_EQ(p[4].edge, 14);
    // Ties the default brush to preset 2. The width test below relies on that preset's min 8, max
    // 130, gamma 1.4 and taper 90, the same values that fill the gaps in the record test.
    EXPECT_EQ(Brush{}, p[2]);
}

// Without taper, the width is min + (max − min) · pressure^gamma, with the pressure held to 0 … 1
// and a NaN pressure giving the full width. With taper, it is scaled by the distance to the nearer
// end over the taper length, between 0.08 and 1.
TEST(BrushWidth, PressureGammaAndTaper) {
    Brush pinceau = preset(2);
    Brush flat = pinceau;
    flat.taper = 0;
    // With min and max both 0 the formula gives 0, but the width is held at 1 or more.
    Brush zero = flat;
    zero.min = zero.max = 0;
    // A gamma of 0 acts as 0.1: at pressure 0.5 the width is 100 · 0.5^0.1, about 93.3, where a
    // true 0 would give 100.
    Brush g0 = flat;
    g0.gamma = 0;
    g0.min = 0;
    g0.max = 100;
    const double full_taper_free = 130;
    // p is the pressure, d the distance from the start of the stroke and L its length. For d = 50
    // and L = 100 both ends are 50 away, so the factor is 50/90: a stroke shorter than two tapers
    // does not reach full width.
    struct Case {
        const Brush* b;
        double p, d, L, want;
    } cases[] = {
        {&flat, 0.5, 0, 0, 8 + 122 * std::pow(0.5, 1.4)},
        {&flat, 0.0, 0, 0, 8},
        {&flat, 1.7, 0, 0, 130},
        {&flat, std::nan(""), 0, 0, 130},
        {&zero, 0.3, 0, 0, 1},
        {&g0, 0.5, 0, 0, 100 * std::pow(0.5, 0.1)},
        {&pinceau, 1, 0, 300, full_taper_free * 0.08},
        {&pinceau, 1, 300, 300, full_taper_free * 0.08},
        {&pinceau, 1, 45, 300, full_taper_free * 0.5},
        {&pinceau, 1, 90, 300, full_taper_free},
        {&pinceau, 1, 210, 300, full_taper_free},
        {&pinceau, 1, 50, 100, full_taper_free * 50 / 90},
        {&pinceau, 1, 0, 0, full_taper_free},  // no length, no taper
    };
    for (const auto& c : cases)
        EXPECT_NEAR(brush::sample_width(*c.b, c.p, c.d, c.L), c.want, 1e-9) << c.p << " " << c.d << " " << c.L;
    // The same case as the first row, as a plain number: 0.5^1.4 is about 0.3789, times 122 is
    // 46.23, plus 8 is 54.23. It would catch an error shared by the formula in the table and the
    // code.
    EXPECT_NEAR(brush::sample_width(flat, 0.5, 0, 0), 54.23, 0.005);
}

// The step is a third of a width, held to 5 … 50: 240 would give 80 and gets 50, 6 would give 2
// and gets 5. For the broad nib the thin width follows the edge, with a floor of 1, while the step
// stays at 40 when the edge changes.
TEST(BrushWidth, StepAndThinWidth) {
    Brush big = preset(0);
    big.min = big.max = 240;
    Brush small = big;
    small.min = small.max = 6;
    Brush broad = preset(4);
    broad.edge = 0.2;
    // A NaN maximum must not spread into the results: both values then come from 56, as 56/3 and
    // 56.
    Brush nan_max = preset(0);
    nan_max.max = std::nan("");
    struct Case {
        Brush b;
        double step, thin;
    } cases[] = {
        {preset(1), 34.0 / 3, 14}, {preset(5), 50, 40}, {big, 50, 240}, {small, 5, 6},
        {preset(4), 40, 14},       {broad, 40, 1},      {nan_max, 56.0 / 3, 56},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(brush::stroke_step(c.b), c.step, 1e-9) << c.b.name;
        EXPECT_NEAR(brush::thin_width(c.b), c.thin, 1e-9) << c.b.name;
    }
}

// The counts in the table agree with the circumference divided by 12, rounded and held to 8 … 20.
// Width 60 gives 188.5/12 = 15.7, so 16 vertices; 32.4 gives 8.48 and 32.6 gives 8.53, either side
// of the step from 8 to 9.
TEST(BrushStamp, RoundVertexCountsAndBroadRectangle) {
    const Brush round = preset(0);
    struct Case {
        double width;
        std::size_t vertices;
    } cases[] = {{60, 16}, {1, 8}, {32.4, 8}, {32.6, 9}, {74.4, 19}, {74.6, 20}, {500, 20}};
    for (const auto& c : cases) {
        const auto poly = brush::nib_polygon(round, {std::nullopt, 10, 20, 1}, c.width);
        EXPECT_EQ(poly.size(), c.vertices) << c.width;
        // The vertices lie on the circle itself, so the polygon is inscribed and its flat sides
        // run slightly inside the nominal width.
        for (const Point& p : poly) EXPECT_NEAR(geom::distance(p, {10, 20}), c.width / 2, 1e-9);
        EXPECT_NEAR(poly[0].x, 10 + c.width / 2, 1e-9);  // starts on the positive x side
        EXPECT_GT(poly[1].y, 20);                          // and turns counter-clockwise
    }
    // The sample has no angle of its own, so the brush's 30° applies. The long side, from rect[0]
    // to rect[1], is the width passed in; the short side is the brush's edge.
    const auto rect = brush::nib_polygon(preset(4), {std::nullopt, 0, 0, 1}, 90);
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_NEAR(geom::distance(rect[0], rect[1]), 90, 1e-9);
    EXPECT_NEAR(geom::distance(rect[1], rect[2]), 14, 1e-9);
    EXPECT_NEAR(std::atan2(rect[1].y - rect[0].y, rect[1].x - rect[0].x) * 180 / M_PI, 30, 1e-9);
    Brush thin_edge = preset(4);
    // An edge of 0 is drawn as 1, which keeps the rectangle from collapsing into a line without
    // area.
    thin_edge.edge = 0;
    const auto sliver = brush::nib_polygon(thin_edge, {75.0, 0, 0, 1}, 90);  // the sample's angle wins
    EXPECT_NEAR(geom::distance(sliver[1], sliver[2]), 1, 1e-9);
    EXPECT_NEAR(std::atan2(sliver[1].y - sliver[0].y, sliver[1].x - sliver[0].x) * 180 / M_PI, 75, 1e-9);
}

TEST(BrushStamp, HullOrderAndDegenerateInputs) {
    const auto stamp = brush::nib_polygon(preset(0), {std::nullopt, 0, 0, 1}, 60);
    // Every vertex appears twice; the hull must drop the repeats and return the 16 points of one
    // stamp.
    std::vector<Point> twice = stamp;
    twice.insert(twice.end(), stamp.begin(), stamp.end());
    const auto hull = brush::convex_hull(twice);
    EXPECT_EQ(hull.size(), stamp.size());
    // The sum of the cross products is twice the signed area, so its sign alone gives the
    // direction of turn.
    double area = 0;
    for (std::size_t i = 0; i < hull.size(); ++i) area += geom::cross(hull[i], hull[(i + 1) % hull.size()]);
    EXPECT_GT(area, 0);  // counter-clockwise
    // The stamp starts at angle 0, so vertex 8 of 16 is the one opposite, at x = −30. Its y is
    // read from the stamp because the computed sine of a half turn need not be exactly 0.
    EXPECT_EQ(hull.front(), (Point{-30, stamp[8].y}));  // smallest x first
    // Points on one line leave their two ends, and points closer than a tiny distance merge into
    // one, so a caller can get fewer than three points back.
    EXPECT_EQ(brush::convex_hull({{0, 0}, {1, 1}, {2, 2}}), (std::vector<Point>{{0, 0}, {2, 2}}));
    EXPECT_EQ(brush::convex_hull({{1, 1}, {1, 1 + 1e-12}}), (std::vector<Point>{{1, 1}}));
}

// Gives n + 1 samples, one unit apart along the x axis, all at the same pressure and without an
// angle.
std::vector<StrokeSample> line_samples(int n, double pressure = 1) {
    std::vector<StrokeSample> s;
    for (int i = 0; i <= n; ++i) s.push_back({std::nullopt, double(i), 0, pressure});
    return s;
}

TEST(BrushSamples, SmoothFollowsOnARope) {
    auto input = line_samples(40);
    // A last pressure unlike the others shows which pressure the appended end point takes.
    input.back().pressure = 0;
    EXPECT_EQ(brush::smooth(input, 0), input);
    // Two samples come back unchanged, even with a rope longer than the distance between them.
    EXPECT_EQ(brush::smooth({input[0], input[1]}, 10), (std::vector<StrokeSample>{input[0], input[1]}));
    const auto out = brush::smooth(input, 10);
    // Inputs 1 … 10 leave the rope of 10 slack; inputs 11 … 40 pull the cursor to 1 … 30. With the
    // start that makes 31 samples, and the last input's position is the 32nd.
    ASSERT_EQ(out.size(), 32u);  // 0 … 30, then 40
    EXPECT_EQ(out.back().x, 40);
    EXPECT_EQ(out.back().pressure, 0.5);  // the cursor's, not the last input's (0)
    for (const auto& s : out) EXPECT_NEAR(s.y, 0, 1e-12);
    // Angles blend the short way round modulo 180: 170° and 10° meet at 0°, not at 90°.
    std::vector<StrokeSample> turn{{170.0, 0, 0, 1}, {10.0, 20, 0, 1}, {10.0, 40, 0, 1}};
    const auto blended = brush::smooth(turn, 5);
    // The start, the cursor at 15 and at 35, five behind the inputs at 20 and 40, then the end at
    // 40.
    ASSERT_EQ(blended.size(), 4u);
    ASSERT_TRUE(blended[1].angle);
    EXPECT_NEAR(*blended[1].angle, 0, 1e-9);
}

// Distance left over from one segment counts towards the next, so the 10 falls 4 units into the
// segment after the one of length 6, and a repeated point changes nothing. The end is added when
// more than a quarter step remains: 5 after 20 is enough, 1 is not.
TEST(BrushSamples, ResampleKeepsTheCarry) {
    struct Case {
        std::vector<StrokeSample> in;
        double step;
        std::vector<double> xs;
    } cases[] = {
        {{{std::nullopt, 0, 0, 1}, {std::nullopt, 25, 0, 1}}, 10, {0, 10, 20, 25}},
        {{{std::nullopt, 0, 0, 1}, {std::nullopt, 21, 0, 1}}, 10, {0, 10, 20}},
        {{{std::nullopt, 0, 0, 1}, {std::nullopt, 6, 0, 1}, {std::nullopt, 6, 0, 1}, {std::nullopt, 25, 0, 1}},
         10,
         {0, 10, 20, 25}},
        {{{std::nullopt, 3, 4, 1}}, 10, {3}},
    };
    for (const auto& c : cases) {
        const auto out = brush::resample(c.in, c.step);
        std::vector<double> xs;
        for (const auto& s : out) xs.push_back(s.x);
        EXPECT_EQ(xs, c.xs);
    }
    // Pressure interpolates; angles blend across 0.
    const auto out = brush::resample({{170.0, 0, 0, 0}, {10.0, 20, 0, 1}}, 10);
    ASSERT_GE(out.size(), 2u);
    // The second sample lies halfway along the 20 units, so it takes half of each change. From
    // 170° the short way to 10° is 20° forward, and half of that reaches 180°, which is 0° modulo
    // 180.
    EXPECT_NEAR(out[1].pressure, 0.5, 1e-12);
    EXPECT_NEAR(*out[1].angle, 0, 1e-9);
}

TEST(BrushSamples, HullsFollowTheStep) {
    geom::BezPath one;
    brush::stroke_hulls(preset(0), {{std::nullopt, 0, 0, 1}}, one);
    // One sample: its stamp, closed (width 72: 19 vertices).
    EXPECT_EQ(one.elements.size(), 19u + 1u);
    EXPECT_EQ(one.elements.back().kind, geom::PathEl::Kind::ClosePath);
    geom::BezPath none;
    brush::stroke_hulls(preset(0), {}, none);
    EXPECT_TRUE(none.empty());
    struct Case {
        Brush b;
        double step;
    } cases[] = {{preset(1), 34.0 / 3}, {preset(5), 50}};
    // Taken by copy so the settings can be changed. Without smoothing the samples stay in place,
    // and without taper the stroke keeps its full width, so the count depends on the step alone.
    for (auto c : cases) {
        c.b.smoothing = 0;
        c.b.taper = 0;
        geom::BezPath path;
        brush::stroke_hulls(c.b, {{std::nullopt, 0, 0, 1}, {std::nullopt, 500, 0, 1}}, path);
        std::size_t hulls = 0;
        // Each hull is a separate closed outline that begins with one move, so counting moves
        // counts hulls.
        for (const auto& el : path.elements) hulls += el.kind == geom::PathEl::Kind::MoveTo;
        // One hull joins each pair of neighbouring resampled points. For a step of 34/3, 500 holds
        // 44 whole steps and leaves 1.33, under the quarter step of 2.83, so 44 hulls; for 50 it
        // holds exactly 10.
        EXPECT_EQ(hulls, static_cast<std::size_t>(std::floor(500 / c.step)) + (500 - std::floor(500 / c.step) * c.step > c.step / 4 ? 1 : 0))
            << c.b.name;
    }
}

TEST(BrushSamples, ProfileTraceOnlyWhenAsked) {
    test::EnvGuard env{"QUILLERY_PROFILE"};
    ::unsetenv("QUILLERY_PROFILE");
    testing::internal::CaptureStderr();
    brush::profile_trace("essai", std::chrono::steady_clock::now());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ::setenv("QUILLERY_PROFILE", "", 1);
    testing::internal::CaptureStderr();
    // The variable is now set but empty: its presence turns the trace on, whatever its value. The
    // start time is taken in the call itself, so the elapsed time prints as 0 ms.
    brush::profile_trace("essai", std::chrono::steady_clock::now());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "encrage · essai : 0 ms\n");
}

TEST(BrushReduce, RamerDouglasPeucker) {
    // In the loop case both ends coincide, so the chord has no direction and distances are taken
    // to the point itself. (10, 10) is farthest and splits the line; (10, 0) is then 7.07 from its
    // chord and stays, while (0.5, 0.5) lies on the other chord and goes.
    struct Case {
        std::vector<Point> in;
        double tol;
        std::vector<Point> out;
    } cases[] = {
        {{}, 1, {}},
        {{{1, 1}}, 1, {{1, 1}}},
        {{{0, 0}, {5, 5}}, 1, {{0, 0}, {5, 5}}},
        {{{0, 0}, {1, 0}, {2, 0}}, 0.1, {{0, 0}, {2, 0}}},
        {{{0, 0}, {5, 1}, {10, 0}}, 1, {{0, 0}, {10, 0}}},          // exactly at the tolerance: dropped
        {{{0, 0}, {5, 1.0001}, {10, 0}}, 1, {{0, 0}, {5, 1.0001}, {10, 0}}},
        {{{0, 0}, {10, 0}, {10, 10}, {0.5, 0.5}, {0, 0}}, 1, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},  // loop
        {{{0, 0}, {3, 2}, {7, 2}, {10, 0}}, 1, {{0, 0}, {3, 2}, {7, 2}, {10, 0}}},       // tie: first splits
    };
    for (const auto& c : cases) EXPECT_EQ(brush::reduce_polyline(c.in, c.tol), c.out);
    // The tie goes to the first point: splitting at (3, 2) leaves (7, 2) 1.1 from its chord;
    // splitting at (7, 2) would have kept (7, 2) and dropped (3, 2).
    EXPECT_EQ(brush::reduce_polyline({{0, 0}, {3, 2}, {7, 2}, {10, 0}}, 1.9),
              (std::vector<Point>{{0, 0}, {3, 2}, {10, 0}}));
}

// Builds an open contour; the first node is expected to be a Move.
model::Contour stroke(std::vector<model::Node> nodes) {
    model::Contour c;
    c.nodes = std::move(nodes);
    c.closed = false;
    return c;
}

// w is the pressure at the node, and an empty one means that none was recorded.
model::Node brush_stamp_on(double x, double y, std::optional<double> w = std::nullopt, model::NodeKind k = model::NodeKind::Line) {
    model::Node n;
    n.x = x;
    n.y = y;
    n.kind = k;
    n.w = w;
    return n;
}
// Control points carry no pressure. Two of them followed by a curve node make one cubic.
model::Node brush_stamp_off(double x, double y) { return brush_stamp_on(x, y, std::nullopt, model::NodeKind::Off); }
model::Node brush_stamp_curve(double x, double y, std::optional<double> w = std::nullopt) { return brush_stamp_on(x, y, w, model::NodeKind::Curve); }

TEST(BrushPressure, CornersAtTwentyFiveDegrees) {
    // Two segments of 100 units that meet at node 1, where the direction changes by the given
    // angle.
    auto turning = [](double degrees) {
        const double r = degrees * M_PI / 180;
        return stroke({brush_stamp_on(0, 0, {}, model::NodeKind::Move), brush_stamp_on(100, 0), brush_stamp_on(100 + 100 * std::cos(r), 100 * std::sin(r))});
    };
    EXPECT_EQ(brush::corner_nodes(turning(30)), (std::vector<std::size_t>{1}));
    EXPECT_TRUE(brush::corner_nodes(turning(20)).empty());
    // A single segment has no inner node, and the ends of an open stroke do not count as corners.
    EXPECT_TRUE(brush::corner_nodes(stroke({brush_stamp_on(0, 0, {}, model::NodeKind::Move), brush_stamp_on(100, 0)})).empty());
}

TEST(BrushPressure, ProfileShapes) {
    // One node: no profile.
    EXPECT_TRUE(brush::pressure_profile(stroke({brush_stamp_on(0, 0, 0.3, model::NodeKind::Move)})).empty());
    // One segment, line or curve: linear in the arc-length fraction.
    for (const auto& c : {stroke({brush_stamp_on(0, 0, 0.2, model::NodeKind::Move), brush_stamp_on(100, 0, 0.8)}),
                          stroke({brush_stamp_on(0, 0, 0.2, model::NodeKind::Move), brush_stamp_off(30, 40), brush_stamp_off(70, 40), brush_stamp_curve(100, 0, 0.8)})}) {
        const auto p = brush::pressure_profile(c);
        ASSERT_EQ(p.size(), 1u);
        // m0 and m1 are the slopes at the two ends of a segment, over a parameter that runs from 0
        // to 1. Linear pressure therefore has both equal to the difference of the ends, 0.8 − 0.2
        // = 0.6, and a quarter of the way gives 0.2 + 0.15 = 0.35.
        EXPECT_NEAR(p[0].m0, 0.6, 1e-6);
        EXPECT_NEAR(p[0].m1, 0.6, 1e-6);
        EXPECT_NEAR(brush::profile_value(p[0], 0.25), 0.35, 1e-6);
    }
    // A local maximum stays flat, no overshoot (Fritsch–Carlson).
    const auto peak = brush::pressure_profile(stroke({brush_stamp_on(0, 0, 0.2, model::NodeKind::Move), brush_stamp_off(30, 30), brush_stamp_off(70, 30),
                                                      brush_stamp_curve(100, 40, 0.8), brush_stamp_off(130, 50), brush_stamp_off(170, 30), brush_stamp_curve(200, 0, 0.2)}));
    ASSERT_EQ(peak.size(), 2u);
    // The pressure rises by 0.6 and then falls by 0.6, so the slope at the shared node must be 0;
    // any other value would push the curve past 0.8 on one side.
    EXPECT_EQ(peak[0].m1, 0);
    EXPECT_EQ(peak[1].m0, 0);
    for (const auto& s : peak) {
        // Keeping the two slopes within a circle of radius three times the pressure change is
        // enough for the cubic to stay monotone. Here the limit is 9 · 0.36 = 3.24.
        EXPECT_LE(s.m0 * s.m0 + s.m1 * s.m1, 9 * (s.p1 - s.p0) * (s.p1 - s.p0) + 1e-12);
        for (double u = 0; u <= 1; u += 0.05) {
            const double v = brush::profile_value(s, u);
            EXPECT_GE(v, std::min(s.p0, s.p1));
            EXPECT_LE(v, std::max(s.p0, s.p1));
        }
    }
    // Equal end pressures on a curve: constant.
    const auto flat = brush::pressure_profile(
        stroke({brush_stamp_on(0, 0, 0.5, model::NodeKind::Move), brush_stamp_off(30, 30), brush_stamp_off(70, 30), brush_stamp_curve(100, 40, 0.5), brush_stamp_off(130, 50),
                brush_stamp_off(170, 30), brush_stamp_curve(200, 0, 0.9)}));
    // With no change between the ends the slope limit is 0 as well, so the following rise to 0.9
    // must not bend this segment.
    EXPECT_EQ(flat[0].m0, 0);
    EXPECT_EQ(flat[0].m1, 0);
    // A straight segment next to a curve keeps exactly linear pressure.
    const auto mixed = brush::pressure_profile(
        stroke({brush_stamp_on(0, 0, 0.2, model::NodeKind::Move), brush_stamp_on(100, 0, 0.6), brush_stamp_off(130, 0), brush_stamp_off(170, 20), brush_stamp_curve(200, 60, 1.0)}));
    // The slope is the line's own 0.6 − 0.2, untouched by the curve that follows.
    EXPECT_NEAR(mixed[0].m0, 0.4, 1e-12);
    EXPECT_NEAR(mixed[0].m1, 0.4, 1e-12);
    // A corner breaks the slopes: the runs each use their own end slope.
    const auto cornered = brush::pressure_profile(stroke({brush_stamp_on(0, 0, 0.2, model::NodeKind::Move), brush_stamp_off(30, 10), brush_stamp_off(70, 10),
                                                          brush_stamp_curve(100, 0, 0.6), brush_stamp_off(100, 30), brush_stamp_off(100, 70),
                                                          brush_stamp_curve(100, 100, 0.9)}));
    // The pressure itself stays continuous across the corner. Each side then has its own slope,
    // 0.6 − 0.2 = 0.4 before it and 0.9 − 0.6 = 0.3 after it.
    EXPECT_EQ(cornered[0].p1, cornered[1].p0);
    EXPECT_NEAR(cornered[0].m1, 0.4, 1e-9);  // one-segment runs: linear
    EXPECT_NEAR(cornered[1].m0, 0.3, 1e-9);
}

TEST(BrushPressure, ClosedUpStrokeIsPeriodic) {
    // A loop drawn back onto its start within 1.5 units, tangents within 25°, equal end pressures.
    auto loop = stroke({brush_stamp_on(0, 0, 0.5, model::NodeKind::Move), brush_stamp_off(55, 0), brush_stamp_off(100, 45), brush_stamp_curve(100, 100, 0.9),
                        brush_stamp_off(100, 155), brush_stamp_off(-100, 155), brush_stamp_curve(-100, 100, 0.2), brush_stamp_off(-100, 45), brush_stamp_off(-55, 0),
                        brush_stamp_curve(1.5, 0, 0.5)});
    const auto p = brush::pressure_profile(loop);
    ASSERT_EQ(p.size(), 3u);
    // The slopes are per segment, not per unit, and the two segments differ in length, so each is
    // divided by its arc length before they are compared.
    const double h_first = geom::arc_length(geom::CubicBez{{0, 0}, {55, 0}, {100, 45}, {100, 100}}, 1e-6);
    const double h_last = geom::arc_length(geom::CubicBez{{-100, 100}, {-100, 45}, {-55, 0}, {1.5, 0}}, 1e-6);
    // The same end slope at both ends, measured per unit length.
    EXPECT_NEAR(p[0].m0 / h_first, p[2].m1 / h_last, 1e-5);
    // Rules out a match of two zeros: the pressure climbs from 0.2 to 0.5 into the joint and on to
    // 0.9 after it, so the joint is not an extreme.
    EXPECT_NE(p[0].m0, 0);
}

TEST(BrushPressure, SegmentTangentFallsBackToTheChord) {
    const auto segs = stroke({brush_stamp_on(0, 0, {}, model::NodeKind::Move), brush_stamp_off(0, 0), brush_stamp_off(50, 50), brush_stamp_curve(100, 0)}).segments();
    // The first control point sits on the start node, so the handle has no direction and the chord
    // from start to end is used.
    EXPECT_EQ(brush::segment_tangent(segs[0], false), (Point{100, 0}));
    // The other end has a usable handle, and the result is the cubic's derivative, not a unit
    // vector: 3 · ((100, 0) − (50, 50)) = (150, −150).
    EXPECT_EQ(brush::segment_tangent(segs[0], true), (Point{150, -150}));
}

}  // namespace
}  // namespace quillery
