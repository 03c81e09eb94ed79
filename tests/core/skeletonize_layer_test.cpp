// Skeletonising in font units: the job's brush, width smoothing and refinement, caps, the
// strokes of a layer, rewriting a layer and the optimisation, and the three modes.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/layer.h"
#include "core/skeletonize/skeletonize.h"

namespace quillery {
namespace {

using geom::BezPath;
using geom::Point;
using model::NodeKind;
using skeletonize::SkeletonStroke;

// The corners run counter-clockwise from (x0, y0) as long as x0 < x1 and y0 < y1. The start is not
// repeated at the end: the closed flag supplies the fourth side. The tests use the box both as a
// filled target and as a closed contour that must be left alone.
model::Contour box_contour(double x0, double y0, double x1, double y1) {
    model::Contour c;
    c.closed = true;
    for (Point p : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}}) {
        model::Node n;
        n.x = p.x;
        n.y = p.y;
        n.kind = NodeKind::Line;
        c.nodes.push_back(n);
    }
    return c;
}

// A circle of 64 straight pieces, counter-clockwise.
model::Contour circle(double cx, double cy, double r) {
    model::Contour c;
    c.closed = true;
    // One step is π/32, so 64 steps make a full turn and the last node, at step 63, stops one
    // short of the start. A 65th node would lie on top of the first.
    for (int i = 0; i < 64; ++i) {
        model::Node n;
        n.x = cx + r * std::cos(i * 3.141592653589793 / 32);
        n.y = cy + r * std::sin(i * 3.141592653589793 / 32);
        c.nodes.push_back(n);
    }
    return c;
}

// Builds a stroke, not a shape: closed keeps its default, the first node is a Move and the rest
// are Lines. The same w goes on every node, so a test that expects a change along the stroke must
// get it from the function under test.
model::Contour skeletonize_layer_open_line(std::vector<Point> pts, std::optional<double> w = 1.0) {
    model::Contour c;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        model::Node n;
        n.x = pts[i].x;
        n.y = pts[i].y;
        n.kind = i == 0 ? NodeKind::Move : NodeKind::Line;
        n.w = w;
        c.nodes.push_back(n);
    }
    return c;
}

SkeletonStroke stroke_of(std::vector<double> widths, bool closed = false, bool dot = false) {
    SkeletonStroke s;
    // One point per width, 10 units apart on the x axis, keeps the two lists the same length. The
    // loop has to come before the move below, since it reads the size of widths. An empty list
    // gives a stroke without points.
    for (std::size_t i = 0; i < widths.size(); ++i) s.points.push_back({static_cast<double>(i) * 10, 0});
    s.widths = std::move(widths);
    s.closed = closed;
    s.dot = dot;
    return s;
}

// With gamma at 1 and the five shaping settings at 0, the width is meant to run linearly from min
// to max, so expected values can be worked out by hand: halfway between 10 and 110 is 60.
model::Brush flat_brush(double min, double max) {
    model::Brush b;
    b.name = "Squelette";
    b.min = min;
    b.max = max;
    b.gamma = 1;
    b.taper = b.angle = b.edge = b.smoothing = b.melt = 0;
    return b;
}

TEST(SkeletonizeWidths, JobBrushFromTheWidthDistribution) {
    struct Case {
        const char* name;
        std::vector<double> widths;
        double min, max;
    };
    std::vector<double> ramp;
    // Element i holds i + 1, so indices 2 and 198 read as 3 and 199. With n = 200 the unrounded
    // indices are 0.01 × 199 = 1.99 and 0.995 × 199 = 198.005, which leaves the extreme widths at
    // both ends out of the brush.
    for (int i = 0; i < 200; ++i) ramp.push_back(i + 1);  // 1 … 200
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected lower end does not go below 1 and the upper end stays at least 2 above it: a
    // constant 40 gives 40 to 42, and widths below 1 give 1 to 3. A drawing of even thickness
    // therefore still gets a brush with a range.
    const std::vector<Case> cases = {
        // No width at all: n − 1 is −1, which must not wrap around into a huge index.
        {"no widths", {}, 1, 3},
        {"all 40", std::vector<double>(200, 40.0), 40, 42},
        // Index round(1.99) = 2 and round(198.005) = 198.
        {"200 widths", ramp, 3, 199},
        {"all below 1", {0.2, 0.3, 0.5}, 1, 3},
        {"non-finite widths are left out", {nan, 40, std::numeric_limits<double>::infinity(), 40}, 40, 42},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The outer list has one entry per layer of the job and the inner one its strokes; here
        // one layer with one stroke. The empty width list thus arrives as a stroke without widths,
        // not as a job without strokes.
        std::vector<std::vector<SkeletonStroke>> jobs = {{stroke_of(k.widths)}};
        const auto b = skeletonize::brush_from_widths(jobs);
        EXPECT_EQ(b.name, "Squelette");
        EXPECT_EQ(b.nib, brush::Nib::Round);
        EXPECT_DOUBLE_EQ(b.min, k.min);
        EXPECT_DOUBLE_EQ(b.max, k.max);
        EXPECT_DOUBLE_EQ(b.gamma, 1.0);
        EXPECT_DOUBLE_EQ(b.taper + b.angle + b.edge + b.smoothing + b.melt, 0.0);
        EXPECT_FALSE(b.soft_pressure);
    }
}

TEST(SkeletonizeWidths, SmoothingRemovesSpikesAndLeavesShortStrokesAndDots) {
    auto spike = stroke_of({10, 10, 10, 10, 30, 10, 10, 10, 10});
    skeletonize::smooth_widths(spike, 3);
    // An average would spread the 30 over its neighbours. Exactly 10 everywhere means that the
    // spike has to be dropped, as a median does.
    for (double w : spike.widths) EXPECT_DOUBLE_EQ(w, 10.0);
    auto two = stroke_of({10, 30});
    skeletonize::smooth_widths(two, 3);
    EXPECT_EQ(two.widths, (std::vector<double>{10, 30}));
    auto dot = stroke_of({10, 30, 50}, false, true);
    skeletonize::smooth_widths(dot, 3);
    EXPECT_EQ(dot.widths, (std::vector<double>{10, 30, 50}));
    // A closed stroke wraps around: a ramp's ends pull towards each other.
    auto ring = stroke_of({10, 20, 30, 40, 50, 60, 70});
    ring.closed = true;
    skeletonize::smooth_widths(ring, 1);
    // Across the join, the first width, 10, has 70 and 20 beside it, and the last, 70, has 60 and
    // 10. So the first must rise and the last must fall; the exact amounts are left open.
    EXPECT_GT(ring.widths[0], 10.0);
    EXPECT_LT(ring.widths[6], 70.0);
}

TEST(SkeletonizeWidths, RefinementInsertsWhereTheDrawnWidthDeparts) {
    const auto brush = flat_brush(10, 110);
    // Measured widths: 10 at the ends, 110 in the middle of a 400-unit line.
    std::vector<Point> pts;
    std::vector<double> widths;
    for (int i = 0; i <= 40; ++i) {
        pts.push_back({i * 10.0, 0});
        // The widths form a tent rising 5 per step: i = 10 gives 10 + 100 × (1 − 10/20) = 60. The
        // peak is written out as 110 so that it is exact.
        widths.push_back(i == 20 ? 110.0 : 10.0 + 100.0 * (1.0 - std::fabs(i - 20) / 20.0));
    }
    // Both nodes have w 0, which the brush draws at its minimum of 10, while the measured middle
    // is 110. The odd end at 400.4 makes it visible whether the coordinates have been rounded.
    auto c = skeletonize_layer_open_line({{0, 0}, {400.4, 0}}, 0.0);
    auto untouched = c;
    skeletonize::refine_widths(untouched, pts, widths, brush, 4, 0);
    EXPECT_DOUBLE_EQ(untouched.nodes[1].x, 400.4);  // no insertion: coordinates not rounded
    // The last argument limits the insertions: with 0 above nothing may change, with 1 a single
    // node may be added.
    skeletonize::refine_widths(c, pts, widths, brush, 4, 1);
    ASSERT_EQ(c.nodes.size(), 3u);
    // On the straight line, without handles, at the middle where the error is largest.
    EXPECT_EQ(c.nodes[1].kind, NodeKind::Line);
    EXPECT_DOUBLE_EQ(c.nodes[1].y, 0.0);
    // The widest sample lies at x = 200 and half of 400.4 is 200.2, so on whole units both lead to
    // 200.
    EXPECT_DOUBLE_EQ(c.nodes[1].x, 200.0);
    ASSERT_TRUE(c.nodes[1].w.has_value());
    // The measured 110 converts back through the brush as (110 − 10) / (110 − 10) = 1.
    EXPECT_NEAR(*c.nodes[1].w, 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(c.nodes[2].x, 400.0);  // rounded after an insertion
}

TEST(SkeletonizeCaps, StraightTerminalGetsACap) {
    // The target bar is 60 thick and the brush reaches 60 at full weight, so a centre line at y =
    // 30 fills it from side to side. The line ends 30 units, half the thickness, before each
    // terminal.
    const auto brush = flat_brush(10, 60);
    BezPath target = box_contour(0, 0, 300, 60).path();
    // The centre line stops short of both terminals.
    auto c = skeletonize_layer_open_line({{30, 30}, {150, 30}, {270, 30}}, 1.0);
    skeletonize::measure_caps(c, target, brush);
    ASSERT_EQ(c.nodes.size(), 3u);
    // The end nodes move out to the terminals, 270 to 300 and 30 to 0. The terminals stand square
    // to the stroke, hence the 90 below, and the end widths stay full because the bar does not
    // narrow there.
    EXPECT_DOUBLE_EQ(c.nodes[2].x, 300.0);
    EXPECT_DOUBLE_EQ(c.nodes[0].x, 0.0);
    for (std::size_t i : {0u, 2u}) {
        ASSERT_TRUE(c.nodes[i].cap.has_value());
        EXPECT_DOUBLE_EQ(*c.nodes[i].cap, 90.0);
        EXPECT_DOUBLE_EQ(*c.nodes[i].w, 1.0);
    }
    EXPECT_FALSE(c.nodes[1].cap.has_value());
    // Closed contours and strokes that run on into ink get none.
    auto closed = box_contour(20, 20, 40, 40);
    const auto closed_before = closed;
    skeletonize::measure_caps(closed, target, brush);
    EXPECT_EQ(closed, closed_before);
    // In a bar of 600 the stroke's right end at 270 still has 330 units of ink ahead of it, so
    // there is no terminal to measure. The left end is 30 units from one, as before, so the check
    // looks at the right end.
    BezPath longer = box_contour(0, 0, 600, 60).path();
    auto inner = skeletonize_layer_open_line({{30, 30}, {150, 30}, {270, 30}}, 1.0);
    skeletonize::measure_caps(inner, longer, brush);
    EXPECT_FALSE(inner.nodes[2].cap.has_value());
}

model::Layer drawn(std::vector<model::Contour> contours) {
    model::Layer l;
    l.width = 600;
    l.contours = std::move(contours);
    return l;
}

// An L: a stem and a foot, 60 units thick.
model::Layer ell() {
    // Six corners, counter-clockwise: the stem spans x 100 to 160 up to y 600, and the foot runs
    // along the bottom to x 400. The bend lets the tests work with more than a single straight
    // bar.
    model::Contour c;
    c.closed = true;
    for (Point p : {Point{100, 0}, Point{400, 0}, Point{400, 60}, Point{160, 60}, Point{160, 600}, Point{100, 600}}) {
        model::Node n;
        n.x = p.x;
        n.y = p.y;
        c.nodes.push_back(n);
    }
    return drawn({c});
}

TEST(SkeletonizeLayer, StrokesOfADrawingAndNoneOfAnInkedLayer) {
    const auto params = skeletonize::preset(skeletonize::Mode::Editable);
    const double scale = skeletonize::raster_scale(800, -200);
    // A height of 1000 at 0.2 makes 200 pixels. The same ratio for a height of 60 would be about
    // 3.33, yet 2 is expected, so small fonts are not enlarged without limit.
    EXPECT_DOUBLE_EQ(scale, 0.2);
    EXPECT_DOUBLE_EQ(skeletonize::raster_scale(40, -20), 2.0);
    const auto strokes = skeletonize::layer_strokes(ell(), params, scale);
    ASSERT_FALSE(strokes.empty());
    // The stem and the foot: widths near 60 at the middle of the longest stroke.
    std::size_t longest = 0;
    // The longest stroke is the one with the most points, and the first wins a tie. Its middle is
    // used because widths near the bend and the terminals differ from the plain thickness. The
    // margin of 8 units is 1.6 pixels at this scale.
    for (std::size_t i = 0; i < strokes.size(); ++i)
        if (strokes[i].points.size() > strokes[longest].points.size()) longest = i;
    const auto& s = strokes[longest];
    EXPECT_NEAR(s.widths[s.widths.size() / 2], 60.0, 8.0);
    for (const auto& k : strokes)
        for (double w : k.widths) EXPECT_TRUE(std::isfinite(w));
    auto inked = ell();
    inked.ink = flat_brush(10, 60);
    EXPECT_TRUE(skeletonize::layer_strokes(inked, params, scale).empty());
    EXPECT_TRUE(skeletonize::layer_strokes(drawn({}), params, scale).empty());
    EXPECT_TRUE(skeletonize::layer_strokes(ell(), params, 0).empty());
    // A drawing scaled far up cannot be rasterised within the limit: no strokes, nothing allocated.
    auto giant = ell();
    // The L grows to 3e7 by 6e7 units, which at 0.2 would need 6e6 by 1.2e7 pixels. The empty
    // result has to come from a check made before the bitmap is created.
    giant.transform(geom::Affine::scale(1e5, 1e5));
    EXPECT_TRUE(skeletonize::layer_strokes(giant, params, scale).empty());
}

TEST(SkeletonizeLayer, ApplyKeepsTheDrawingAsBackgroundAndCoversIt) {
    const auto params = skeletonize::preset(skeletonize::Mode::Editable);
    const double scale = 0.2;
    model::Layer layer = ell();
    // The contours and the outline are both taken before the layer is rewritten, since
    // apply_to_layer replaces them with strokes and the comparisons below need the original shape.
    const auto drawing = layer.contours;
    const BezPath before = layer.outline();
    const auto strokes = skeletonize::layer_strokes(layer, params, scale);
    const auto brush = skeletonize::brush_from_widths({strokes});
    const std::size_t made = skeletonize::apply_to_layer(layer, strokes, brush, params);
    EXPECT_EQ(made, layer.contours.size());
    EXPECT_GE(made, 1u);
    EXPECT_EQ(layer.background, drawing);
    ASSERT_TRUE(layer.ink.has_value());
    EXPECT_EQ(*layer.ink, brush);
    for (const auto& c : layer.contours) EXPECT_FALSE(c.closed);
    EXPECT_GT(skeletonize::overlap(before, layer.outline()), 0.8);
    // Running the job again finds nothing: an inked layer gives no strokes.
    EXPECT_TRUE(skeletonize::layer_strokes(layer, params, scale).empty());
    // No stroke: the layer stays as it was.
    model::Layer same = ell();
    // An empty stroke list must leave the whole layer equal to a fresh one, so neither ink nor
    // background may be set. Otherwise a glyph without strokes would lose its drawing.
    EXPECT_EQ(skeletonize::apply_to_layer(same, {}, brush, params), 0u);
    EXPECT_EQ(same, ell());
}

TEST(SkeletonizeLayer, ClosedStrokeEndsOnItsFirstNode) {
    // An O: a round ring 60 thick.
    model::Contour outer = circle(300, 300, 250);
    model::Contour inner = circle(300, 300, 190);
    // Reversed, the inner circle runs against the outer one and becomes a hole. With both in the
    // same direction a nonzero fill would give a solid disc, and there would be no ring to follow.
    inner.reverse();
    model::Layer layer = drawn({outer, inner});
    const auto params = skeletonize::preset(skeletonize::Mode::Editable);
    const auto strokes = skeletonize::layer_strokes(layer, params, 0.2);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_TRUE(strokes[0].closed);
    const auto brush = skeletonize::brush_from_widths({strokes});
    ASSERT_EQ(skeletonize::apply_to_layer(layer, strokes, brush, params), 1u);
    const auto& nodes = layer.contours[0].nodes;
    // The node list may end in Off nodes, so the search walks back to the last one that is a real
    // point of the stroke. It relies on the contour holding at least one such node.
    std::size_t last = nodes.size() - 1;
    while (nodes[last].kind == NodeKind::Off) --last;
    // The ring is written as a stroke that returns to its start. Exact equality matters, since a
    // rounding difference between the two ends would leave the stroke open at the join.
    EXPECT_DOUBLE_EQ(nodes[last].x, nodes[0].x);
    EXPECT_DOUBLE_EQ(nodes[last].y, nodes[0].y);
}

TEST(SkeletonizeLayer, ADotInksBackAsADot) {
    model::Layer layer = drawn({circle(300, 300, 50)});
    const BezPath before = layer.outline();
    const auto params = skeletonize::preset(skeletonize::Mode::Editable);
    const auto strokes = skeletonize::layer_strokes(layer, params, 0.2);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_TRUE(strokes[0].dot);
    const auto brush = skeletonize::brush_from_widths({strokes});
    ASSERT_EQ(skeletonize::apply_to_layer(layer, strokes, brush, params), 1u);
    // A stroke shorter than the ring test's reach must ink as a dot, not vanish.
    EXPECT_GT(skeletonize::overlap(before, layer.outline()), 0.7);
}

TEST(SkeletonizeLayer, SwitchesTurnCapsAndOptimisationOff) {
    // The strokes are traced once and shared by the layers below, so differences between those
    // layers come from the rewriting, not from the tracing.
    const auto strokes = skeletonize::layer_strokes(ell(), skeletonize::preset(skeletonize::Mode::Exact), 0.2);
    const auto brush = skeletonize::brush_from_widths({strokes});
    skeletonize::Switches off;
    off.no_caps = true;
    off.no_opt = true;
    auto plain = ell();
    skeletonize::apply_to_layer(plain, strokes, brush, skeletonize::preset(skeletonize::Mode::Editable), off);
    for (const auto& c : plain.contours)
        for (const auto& n : c.nodes) EXPECT_FALSE(n.cap.has_value());
    // The optimisation only ever raises the overlap, and Exact with it switched off is the same
    // as with zero rounds.
    auto no_opt = ell();
    auto zero_rounds = ell();
    auto exact = skeletonize::preset(skeletonize::Mode::Exact);
    // This call has to come before opt_rounds is set to 0: the preset still asks for 2 rounds
    // here, so it is the switch that holds the optimiser back. Caps are off in both calls and
    // cannot cause a difference.
    skeletonize::apply_to_layer(no_opt, strokes, brush, exact, off);
    exact.opt_rounds = 0;
    skeletonize::apply_to_layer(zero_rounds, strokes, brush, exact, off);
    EXPECT_EQ(no_opt, zero_rounds);
    auto optimised = no_opt;
    const BezPath target = ell().outline();
    skeletonize::optimize_layer(optimised, target, 2, 0.5);
    // The slack of 0.01 lets the measured overlap drop by up to a hundredth without failing the
    // test.
    EXPECT_GE(skeletonize::overlap(target, optimised.outline()) + 0.01, skeletonize::overlap(target, no_opt.outline()));
    auto unchanged = no_opt;
    skeletonize::optimize_layer(unchanged, target, 0, 0.5);
    EXPECT_EQ(unchanged, no_opt);
}

TEST(SkeletonizeLayer, OptimisationRefusesHugeGrids) {
    auto layer = drawn({skeletonize_layer_open_line({{0, 0}, {1e5, 0}}, 1.0)});
    // The ink makes the open line a drawable stroke, so a layer without ink cannot be the reason
    // for the refusal. The target covers 100000 by 100030 units, about 1e10 square units, and the
    // layer has to come back unchanged.
    layer.ink = flat_brush(10, 60);
    const auto before = layer;
    BezPath target = box_contour(0, -30, 1e5, 1e5).path();
    skeletonize::optimize_layer(layer, target, 2, 0.5);
    EXPECT_EQ(layer, before);
}

TEST(SkeletonizeModes, PresetsWordsAndTexts) {
    struct Case {
        skeletonize::Mode mode;
        double tol;
        unsigned inserts;
        double fit;
        unsigned rounds;
        const char* en;
        const char* fr;
    };
    const std::vector<Case> cases = {
        {skeletonize::Mode::Editable, 0.08, 24, 1.2, 0, "Editable (few nodes)", "Éditable (nœuds rares)"},
        {skeletonize::Mode::Faithful, 0.03, 48, 0.6, 1, "Faithful", "Fidèle"},
        {skeletonize::Mode::Exact, 0.01, 96, 0.3, 2, "Exact", "Exact"},
    };
    for (const auto& k : cases) {
        const auto p = skeletonize::preset(k.mode);
        // Closing, spur and smoothing are common to the three modes. What changes from Editable to
        // Exact is tighter tolerances, more insertions allowed and more optimisation rounds.
        EXPECT_EQ(p.close, 1u);
        EXPECT_DOUBLE_EQ(p.spur, 1.3);
        EXPECT_EQ(p.smooth, 2u);
        EXPECT_DOUBLE_EQ(p.width_tolerance, k.tol);
        EXPECT_EQ(p.max_inserts, k.inserts);
        EXPECT_DOUBLE_EQ(p.fit_tolerance, k.fit);
        EXPECT_EQ(p.opt_rounds, k.rounds);
        EXPECT_EQ(skeletonize::mode_label(k.mode, true), k.en);
        EXPECT_EQ(skeletonize::mode_label(k.mode, false), k.fr);
    }
    // The texts are compared byte for byte, including the curly apostrophe and the no-break space
    // before the percent sign in the French one.
    EXPECT_EQ(skeletonize::mode_hint(skeletonize::Mode::Faithful, true),
              "More nodes, thicks and thins followed closely. Overlap around 93%.");
    EXPECT_EQ(skeletonize::mode_hint(skeletonize::Mode::Editable, false),
              "Peu de nœuds, bien placés : le squelette se retouche à la main. Recouvrement de l’ordre de 90\u00a0%.");
    for (const char* w : {"editable", "éditable"}) EXPECT_EQ(skeletonize::mode_from_word(w), skeletonize::Mode::Editable);
    for (const char* w : {"faithful", "fidele", "fidèle"}) EXPECT_EQ(skeletonize::mode_from_word(w), skeletonize::Mode::Faithful);
    EXPECT_EQ(skeletonize::mode_from_word("exact"), skeletonize::Mode::Exact);
    // An unknown word gives an empty optional instead of falling back to a mode, so the caller can
    // tell it from a real choice.
    EXPECT_FALSE(skeletonize::mode_from_word("200").has_value());
}

}  // namespace
}  // namespace quillery
