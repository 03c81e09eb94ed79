// Inking whole layers (sampled and structural), drawing strokes into layers, fitting centre
// lines, and the font model's outline of an inked layer.
#include <algorithm>
#include <expected>
#include <functional>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/brush/brush.h"
#include "core/model/layer.h"
#include "support/env_guard.h"

namespace quillery {
namespace {

using brush::Brush;
using brush::StrokeSample;
using geom::BezPath;
using geom::Point;
using model::NodeKind;

model::Node node(double x, double y, NodeKind k = NodeKind::Line, std::optional<double> w = std::nullopt) {
    model::Node n;
    n.x = x;
    n.y = y;
    n.kind = k;
    n.w = w;
    return n;
}

model::Contour open_line(std::vector<Point> pts, std::optional<double> w = std::nullopt) {
    model::Contour c;
    for (std::size_t i = 0; i < pts.size(); ++i) c.nodes.push_back(node(pts[i].x, pts[i].y, i == 0 ? NodeKind::Move : NodeKind::Line, w));
    return c;
}

model::Contour closed_square(double x, double y, double s) {
    model::Contour c;
    for (Point p : {Point{x, y}, Point{x + s, y}, Point{x + s, y + s}, Point{x, y + s}}) c.nodes.push_back(node(p.x, p.y));
    c.closed = true;
    return c;
}

Brush round_brush(double width) {
    Brush b;
    b.name = "Rond";
    b.nib = brush::Nib::Round;
    b.min = b.max = width;
    b.gamma = 1;
    b.taper = 0;
    b.smoothing = 0;
    b.melt = 0;
    return b;
}

std::size_t lines_with(const std::string& text, const std::string& part) {
    std::size_t n = 0, at = 0;
    while ((at = text.find(part, at)) != std::string::npos) {
        ++n;
        at += part.size();
    }
    return n;
}

// Closed, whole units, outer contours counter-clockwise and holes clockwise.
void expect_sound(const std::vector<model::Contour>& cs) {
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const auto& c = cs[i];
        ASSERT_TRUE(c.closed);
        EXPECT_FALSE(c.ink);
        for (const auto& n : c.nodes) {
            EXPECT_EQ(n.x, std::round(n.x));
            EXPECT_EQ(n.y, std::round(n.y));
        }
        const BezPath p = c.path();
        Point probe = c.nodes.front().pos();
        std::size_t depth = 0;
        for (std::size_t j = 0; j < cs.size(); ++j)
            if (j != i && geom::winding(cs[j].path(), probe) != 0) ++depth;
        EXPECT_EQ(geom::signed_area(p) > 0, depth % 2 == 0) << "contour " << i;
    }
}

TEST(BrushInkLayer, WithoutBrushOrStrokes) {
    model::Layer plain;
    plain.contours = {open_line({{0, 0}, {100, 0}}), closed_square(0, 0, 50)};
    EXPECT_EQ(brush::ink_layer(plain, false), plain);

    model::Layer closed_only;
    closed_only.ink = round_brush(40);
    closed_only.contours = {closed_square(0, 0, 50), closed_square(25, 25, 50)};
    closed_only.contours[1].ink = round_brush(10);
    const auto inked = brush::ink_layer(closed_only, false);
    EXPECT_FALSE(inked.ink);
    ASSERT_EQ(inked.contours.size(), 2u);  // not united
    EXPECT_FALSE(inked.contours[1].ink);
    EXPECT_EQ(inked.contours[1].nodes, closed_only.contours[1].nodes);
}

TEST(BrushInkLayer, TracesAndTheSilhouetteCache) {
    test::EnvGuard env{"QUILLERY_PROFILE"};
    ::setenv("QUILLERY_PROFILE", "", 1);
    brush::clear_silhouette_cache();
    model::Layer one;
    one.ink = round_brush(40);
    one.contours = {open_line({{0, 0}, {300, 50}})};
    testing::internal::CaptureStderr();
    const auto first = brush::ink_layer(one, false);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_with(err, "encrage · morceaux ("), 1u);
    EXPECT_EQ(lines_with(err, "encrage · silhouette ("), 1u);
    EXPECT_EQ(lines_with(err, "fusion de"), 0u);
    EXPECT_EQ(lines_with(err, "encrage · union ("), 1u);
    ASSERT_EQ(first.contours.size(), 1u);
    expect_sound(first.contours);

    model::Layer two = one;
    two.contours.push_back(open_line({{0, 100}, {300, 0}}));
    for (int round = 0; round < 2; ++round) {
        testing::internal::CaptureStderr();
        brush::ink_layer(two, false);
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines_with(err, "encrage · morceaux ("), round == 0 ? 1u : 0u);  // the first stroke is cached
        EXPECT_EQ(lines_with(err, "encrage · fusion de 2 silhouettes ("), 1u);
    }
    // The optimising switch and the nib angle are part of the key.
    const std::size_t entries = brush::silhouette_cache_size();
    brush::ink_layer(one, true);
    EXPECT_EQ(brush::silhouette_cache_size(), entries + 1);
    model::Layer angled = one;
    angled.contours[0].nodes[1].a = 30;
    brush::ink_layer(angled, true);
    EXPECT_EQ(brush::silhouette_cache_size(), entries + 2);
}

TEST(BrushInkLayer, CacheEmptiesPastFiveHundredAndTwelve) {
    brush::clear_silhouette_cache();
    model::Layer dot;
    dot.ink = round_brush(10);
    dot.contours = {open_line({{0, 0}})};
    for (int i = 0; i < 513; ++i) {
        dot.contours[0].nodes[0].x = i;
        brush::ink_layer(dot, false);
    }
    EXPECT_EQ(brush::silhouette_cache_size(), 513u);
    dot.contours[0].nodes[0].x = -1;
    brush::ink_layer(dot, false);
    EXPECT_EQ(brush::silhouette_cache_size(), 1u);
}

TEST(BrushInkLayer, DotsCapsAndSamples) {
    model::Layer dot;
    dot.ink = round_brush(60);
    dot.contours = {open_line({{100, 100}})};
    const auto d = brush::ink_layer(dot, false);
    ASSERT_EQ(d.contours.size(), 1u);
    EXPECT_NEAR(std::fabs(d.contours[0].area()), M_PI * 900, 0.06 * M_PI * 900);

    // A horizontal stroke capped at 90° ends square at its node; at 0° the cap is ignored.
    for (double cap : {90.0, 0.0}) {
        model::Layer l;
        l.ink = round_brush(60);
        l.contours = {open_line({{0, 0}, {300, 0}})};
        l.contours[0].nodes[1].cap = cap;
        const auto inked = brush::ink_layer(l, false);
        ASSERT_EQ(inked.contours.size(), 1u);
        const auto box = geom::bbox(inked.contours[0].path());
        if (cap == 90.0) EXPECT_NEAR(box.x1, 300, 1.5);
        else EXPECT_NEAR(box.x1, 330, 2);
        EXPECT_NEAR(box.x0, -30, 2);
    }

    // A segment of length 0: pressures follow the parameter.
    auto still = open_line({{10, 10}, {10, 10}});
    still.nodes[0].w = 0;
    still.nodes[1].w = 1;
    const auto samples = brush::stroke_samples(still, round_brush(30), nullptr);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[1].pressure, 0.5);
}

// Strokes far longer than any drawing (a file holding absurd coordinates, as the fuzzer's
// seed does): the stamps along the whole stroke stay within a thousand, so inking ends in
// a bounded time whatever the length or the number of segments.
TEST(BrushInkLayer, AbsurdlyLongStrokesAreStampedWithinTheBound) {
    Brush plume = round_brush(130);
    plume.nib = brush::Nib::Broad;
    plume.min = 8;
    plume.soft_pressure = true;
    struct Case {
        std::vector<Point> points;
        std::size_t most;  // samples, the two cap extensions included
        bool drawn;        // at 10^17 units doubles no longer tell the stamps' sides apart
    };
    const Case cases[] = {
        {{{0, 0}, {1e-7, 1e6}}, 1000 + 3, true},
        {{{0, 0}, {1e-7, 1e17}}, 1000 + 3, false},
        {{{0, 0}, {0, 1e6}, {1e6, 1e6}, {1e6, 0}}, 1000 + 5, true},
        {{{0, 0}, {0, 300}}, 9, true},  // an ordinary stroke keeps its step (about 43 units)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points.back().y);
        model::Contour stroke = open_line(c.points);
        std::vector<brush::CapCut> cuts;
        EXPECT_LE(brush::stroke_samples(stroke, plume, &cuts).size(), c.most);
        model::Layer layer;
        layer.ink = plume;
        layer.contours = {stroke};
        const model::Layer inked = brush::inked(layer);
        if (c.drawn) { EXPECT_FALSE(inked.contours.empty()); }
    }
}

TEST(BrushInkLayer, MeltRadiusAndAFailedMeltStep) {
    test::EnvGuard env{"QUILLERY_PROFILE"};
    ::setenv("QUILLERY_PROFILE", "", 1);
    struct Case {
        double melt, max;
        std::string label;
    } cases[] = {{0.3, 120, "rayon 18)"}, {0.01, 100, "rayon 1)"}};
    for (const auto& c : cases) {
        model::Layer l;
        l.ink = round_brush(c.max);
        l.ink->melt = c.melt;
        l.contours = {open_line({{0, 0}, {300, 0}})};
        testing::internal::CaptureStderr();
        brush::ink_layer(l, false);
        EXPECT_EQ(lines_with(testing::internal::GetCapturedStderr(), "encrage · fusion des jonctions (" + c.label), 1u);
    }
    // Two strokes 12 units apart: the melt (radius 10) joins them; any failed step of it
    // leaves the unmelted outline, never a swollen one.
    model::Layer pair;
    pair.ink = round_brush(40);
    pair.contours = {open_line({{0, 0}, {300, 0}}), open_line({{0, 52}, {300, 52}})};
    model::Layer melted = pair;
    melted.ink->melt = 0.5;
    const auto plain = brush::ink_layer(pair, false);
    ASSERT_EQ(plain.contours.size(), 2u);
    const auto joined = brush::ink_layer(melted, false);
    ASSERT_EQ(joined.contours.size(), 1u);
    expect_sound(joined.contours);
    const edit::BooleanFacility no_difference = [](const BezPath& a, const BezPath& b, geom::FillRule f,
                                                   geom::BoolOp op) -> std::expected<std::vector<BezPath>, geom::BoolFailure> {
        if (op == geom::BoolOp::Difference) return std::unexpected(geom::BoolFailure{"refused", "refused"});
        return geom::boolean_op(a, b, f, op);
    };
    brush::clear_silhouette_cache();
    EXPECT_EQ(brush::ink_layer(melted, false, no_difference).contours, plain.contours);
    // A stroke's own melting brush does not melt a layer whose brush does not.
    model::Layer own = pair;
    own.contours[0].ink = melted.ink;
    own.contours[1].ink = melted.ink;
    EXPECT_EQ(brush::ink_layer(own, false).contours.size(), 2u);
}

TEST(BrushStructural, DeclinesForBrushesItCannotOffset) {
    model::Layer l;
    l.contours = {open_line({{0, 0}, {200, 0}})};
    Brush broad = round_brush(40);
    broad.nib = brush::Nib::Broad;
    Brush tapered = round_brush(40);
    tapered.taper = 10;
    Brush melting = round_brush(40);
    melting.melt = 0.2;
    for (const Brush& b : {broad, tapered, melting}) {
        l.ink = b;
        EXPECT_FALSE(brush::ink_structural_outline(l));
        l.ink = round_brush(40);
        l.contours.push_back(closed_square(0, 0, 10));
        l.contours.back().ink = b;
        EXPECT_FALSE(brush::ink_structural_outline(l));
        l.contours.pop_back();
    }
    l.ink = round_brush(40);
    EXPECT_TRUE(brush::ink_structural_outline(l));
}

TEST(BrushStructural, StraightStrokeIsARectangleWithRoundCaps) {
    model::Layer l;
    l.ink = round_brush(40);
    l.contours = {open_line({{0, 0}, {200, 0}})};
    const auto cuts = brush::ink_structural_cuts(l);
    ASSERT_EQ(cuts.contours.size(), 1u);
    const auto segs = cuts.contours[0].segments();
    std::size_t lines = 0, cubics = 0;
    for (const auto& s : segs) {
        if (s.kind == model::Segment::Kind::Line) ++lines;
        if (s.kind == model::Segment::Kind::Cubic) {
            ++cubics;
            EXPECT_NEAR(geom::distance(s.p0, s.p1), 0.5523 * 20, 1e-9);
        }
    }
    EXPECT_EQ(lines, 2u);
    EXPECT_EQ(cubics, 4u);
    const auto box = geom::bbox(cuts.contours[0].path());
    EXPECT_NEAR(box.x0, -20, 1e-9);
    EXPECT_NEAR(box.x1, 220, 1e-9);
    EXPECT_NEAR(box.y1, 20, 1e-9);
    EXPECT_GT(cuts.contours[0].area(), 0);
}

TEST(BrushStructural, PiecesRingsAndCaps) {
    model::Layer l;
    l.ink = round_brush(40);
    // A 30° turn: two pieces, the inner ends round even with a cap angle on the joint.
    auto bent = open_line({{0, 0}, {200, 0}, {200 + 200 * std::cos(M_PI / 6), 200 * std::sin(M_PI / 6)}});
    bent.nodes[1].cap = 90;
    l.contours = {bent};
    const auto pieces = brush::split_at_nodes(bent, brush::corner_nodes(bent));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_FALSE(pieces[0].nodes.back().cap);
    EXPECT_FALSE(pieces[1].nodes.front().cap);
    EXPECT_EQ(pieces[1].nodes.front().kind, NodeKind::Line);
    EXPECT_EQ(brush::ink_structural_cuts(l).contours.size(), 2u);
    const auto joined = brush::ink_structural_outline(l);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->contours.size(), 1u);
    expect_sound(joined->contours);

    // A single node: nothing on this path.
    l.contours = {open_line({{5, 5}})};
    EXPECT_TRUE(brush::ink_structural_cuts(l).contours.empty());

    // Closing up within 1.5 units: a ring with a hole; at 2.5: capped.
    for (double gap : {1.5, 2.5}) {
        l.contours = {open_line({{0, 0}, {200, 0}, {200, 200}, {0, 200}, {0, gap}})};
        const auto pieces_out = brush::ink_structural_outline(l);
        ASSERT_TRUE(pieces_out);
        std::size_t holes = 0;
        for (const auto& c : pieces_out->contours) holes += c.area() < 0;
        EXPECT_EQ(holes, 1u) << gap;  // at 2.5 the corners still leave the inside open
        EXPECT_EQ(brush::split_at_nodes(l.contours[0], brush::corner_nodes(l.contours[0])).size(), 4u);
    }
    model::Contour smooth_loop;
    for (int i = 0; i <= 24; ++i) {
        const double a = 2 * M_PI * i / 24;
        const double r = i == 24 ? 1.5 : 0.0;
        smooth_loop.nodes.push_back(node(200 * std::cos(a) + r, 200 * std::sin(a), i == 0 ? NodeKind::Move : NodeKind::Line));
    }
    l.contours = {smooth_loop};
    EXPECT_EQ(brush::ink_structural_cuts(l).contours.size(), 2u);  // two rings
    smooth_loop.nodes.back().x += 1.0;                              // now 2.5 apart: capped
    l.contours = {smooth_loop};
    EXPECT_EQ(brush::ink_structural_cuts(l).contours.size(), 1u);

    // Flat cut at 90° on a horizontal end; within 9.8° of the stroke it stays round.
    for (double cap : {90.0, 5.0}) {
        auto s = open_line({{0, 0}, {200, 0}});
        s.nodes[1].cap = cap;
        l.contours = {s};
        const auto box = geom::bbox(brush::ink_structural_cuts(l).contours[0].path());
        EXPECT_NEAR(box.x1, cap == 90.0 ? 200 : 220, 1e-6) << cap;
    }
}

TEST(BrushStructural, CutSideAtCap) {
    // Beyond the line: trimmed; short of it: extended along the outward direction.
    geom::CubicBez side{{0, 10}, {50, 10}, {100, 10}, {150, 10}};
    const Point trimmed = brush::cut_side_at_cap(side, true, {100, 0}, {1, 0}, {1, 0});
    EXPECT_NEAR(trimmed.x, 100, 1e-9);
    EXPECT_NEAR(side.p3.x, 100, 1e-9);
    geom::CubicBez short_side{{0, 10}, {20, 10}, {40, 10}, {60, 10}};
    const Point extended = brush::cut_side_at_cap(short_side, true, {100, 0}, {1, 0}, {1, 0});
    EXPECT_EQ(extended, (Point{100, 10}));
    EXPECT_EQ(short_side.p3, (Point{60, 10}));
}

TEST(BrushStructural, CheckedInkingMerges) {
    model::Layer l;
    l.ink = round_brush(40);
    l.contours = {open_line({{0, 0}, {200, 0}})};
    const auto [fast, merged] = brush::ink_for_static_checked(l);
    EXPECT_TRUE(merged);
    EXPECT_EQ(fast.contours.size(), 1u);
    model::Layer tapered = l;
    tapered.ink->taper = 30;
    const auto [sampled, ok] = brush::ink_for_static_checked(tapered);
    EXPECT_TRUE(ok);
    EXPECT_EQ(sampled.contours.size(), 1u);
}

TEST(BrushSoftPressure, SidesFollowTheWidth) {
    Brush soft = round_brush(0);
    soft.min = 10;
    soft.max = 80;
    soft.soft_pressure = true;
    model::Layer l;
    l.ink = soft;
    model::Contour c;
    c.nodes = {node(0, 0, NodeKind::Move, 0.0), node(60, 80, NodeKind::Off), node(140, 80, NodeKind::Off),
               node(200, 0, NodeKind::Curve, 1.0)};
    l.contours = {c};
    const auto out = brush::ink_structural_outline(l);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->contours.size(), 1u);
    expect_sound(out->contours);
    const auto box = geom::bbox(out->contours[0].path());
    EXPECT_NEAR(box.x1, 240, 2);  // the round cap at full width 80
    EXPECT_NEAR(box.x0, -5, 2);   // the round cap at width 10
}

TEST(BrushAddStroke, AppendsOrMerges) {
    const Brush b = round_brush(40);
    const std::vector<StrokeSample> across{{std::nullopt, 0, 50, 1}, {std::nullopt, 300, 50, 1}};
    // No silhouette: nothing changes.
    model::Layer empty;
    EXPECT_EQ(brush::add_stroke(empty, b, {}, true), 0u);
    EXPECT_TRUE(empty.contours.empty());

    model::Layer l;
    for (int i = 0; i < 7; ++i) l.contours.push_back(closed_square(1000.0 * i, 1000, 50));
    l.contours[2] = closed_square(0, 20, 60);    // under the stroke
    l.contours[5] = closed_square(200, 20, 60);  // under the stroke
    l.contours[3] = open_line({{0, 40}, {300, 60}});
    l.contours[4] = closed_square(318, 68, 10);  // its box meets the stroke's, its area does not
    // Tangent seams resting on contours 1, 5 (merged away) and 6.
    for (std::uint32_t target : {1u, 5u, 6u}) {
        model::Seam seam;
        seam.id = target + 10;
        seam.kind = seam::SeamKind::Tangent;
        seam.target = target;
        l.seams.push_back(seam);
    }
    model::Layer unmerged = l;
    EXPECT_EQ(brush::add_stroke(unmerged, b, across, false), 1u);
    EXPECT_EQ(unmerged.contours.size(), 8u);
    EXPECT_EQ(unmerged.contours[2], l.contours[2]);

    EXPECT_EQ(brush::add_stroke(l, b, across, true), 1u);
    ASSERT_EQ(l.contours.size(), 6u);
    const auto box = geom::bbox(l.contours[2].path());
    EXPECT_NEAR(box.x0, -20, 2);
    EXPECT_NEAR(box.x1, 320, 2);
    EXPECT_FALSE(l.contours[3].closed);  // the open contour, untouched, after it
    EXPECT_EQ(l.contours[4], closed_square(318, 68, 10));
    EXPECT_EQ(l.contours[5], closed_square(6000, 1000, 50));
    EXPECT_EQ(l.contours[0], closed_square(0, 1000, 50));
    ASSERT_EQ(l.seams.size(), 3u);
    EXPECT_EQ(l.seams[0].target, 1u);
    EXPECT_EQ(l.seams[1].target, 2u);  // the merged contour that replaced it
    EXPECT_EQ(l.seams[2].target, 5u);
    EXPECT_EQ(unmerged.seams[1].target, 5u);  // appending renumbers nothing
}

TEST(BrushSkeleton, FitsTheCentreLine) {
    const Brush b = Brush::presets()[2];
    EXPECT_FALSE(brush::skeleton(b, {}));
    std::vector<StrokeSample> s;
    for (int i = 0; i <= 60; ++i) {
        const double t = i / 60.0;
        s.push_back({10 + 40 * t, 400 * t, 150 * std::sin(t * M_PI), 0.3 + 0.5 * t});
    }
    const auto c = brush::skeleton(b, s);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->closed);
    EXPECT_FALSE(c->ink);
    for (const auto& n : c->nodes) {
        EXPECT_EQ(n.x, std::round(n.x));
        EXPECT_EQ(n.y, std::round(n.y));
        if (!model::is_on_curve(n.kind)) {
            EXPECT_FALSE(n.w);
            EXPECT_FALSE(n.a);
            continue;
        }
        ASSERT_TRUE(n.w);
        ASSERT_TRUE(n.a);
        EXPECT_EQ(*n.w, std::round(*n.w * 100) / 100);
        EXPECT_EQ(*n.a, std::round(*n.a * 10) / 10);
    }
    EXPECT_NEAR(c->nodes.front().x, 0, 3);
    EXPECT_NEAR(c->nodes.back().x, 400, 3);
    // Without angles, no `a`; a single resampled sample gives a point and one 1 unit right.
    const auto dot = brush::fit_centerline(b, {{std::nullopt, 7, 9, 0.5}}, 20, 10);
    ASSERT_TRUE(dot);
    ASSERT_EQ(dot->nodes.size(), 2u);
    EXPECT_EQ(dot->nodes[0].pos(), (Point{7, 9}));
    EXPECT_EQ(dot->nodes[1].pos(), (Point{8, 9}));
    EXPECT_FALSE(dot->nodes[0].a);
    EXPECT_EQ(dot->nodes[0].w, 0.5);
}

TEST(BrushSkeleton, WorkerThatCannotStartOrNeverAnswers) {
    std::vector<StrokeSample> s;
    for (int i = 0; i <= 40; ++i) s.push_back({std::nullopt, i * 10.0, 100 * std::sin(i / 6.0), 1});
    const Brush b = round_brush(60);
    // Run on a fresh thread each, so that the per-thread switch starts on.
    std::optional<model::Contour> sync, plain;
    std::string err;
    std::thread([&] {
        int starts = 0;
        brush::CenterlineOptions refuse;
        refuse.start_worker = [&](std::function<void()>) {
            ++starts;
            return false;
        };
        testing::internal::CaptureStderr();
        sync = brush::fit_centerline(b, s, 20, 10, refuse);
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(starts, 1);
        EXPECT_TRUE(brush::optimised_fit_allowed());
    }).join();
    ASSERT_TRUE(sync);
    EXPECT_EQ(err, "");

    std::thread([&] {
        std::vector<std::function<void()>> held;
        brush::CenterlineOptions silent;
        silent.wait = std::chrono::milliseconds(20);
        silent.start_worker = [&](std::function<void()> job) {
            held.push_back(std::move(job));
            return true;
        };
        testing::internal::CaptureStderr();
        plain = brush::fit_centerline(b, s, 20, 10, silent);
        const auto second = brush::fit_centerline(b, s, 20, 10, silent);
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(held.size(), 1u);  // the second call starts no worker
        EXPECT_FALSE(brush::optimised_fit_allowed());
        EXPECT_EQ(second, plain);
        // The abandoned worker, run late, is cancelled at once and its answer goes nowhere.
        held.front()();
    }).join();
    EXPECT_EQ(err, "ajustement optimisé bloqué sur une silhouette : subdivision pour la suite\n");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain, sync);  // both are the subdividing fit
    EXPECT_TRUE(brush::optimised_fit_allowed());  // this thread still may

    // 81 points after reduction: no worker at all.
    std::vector<StrokeSample> zigzag;
    // Edges 50 long, so that resampling every 5 units lands on every vertex.
    for (int i = 0; i <= 80; ++i) zigzag.push_back({std::nullopt, i * 30.0, (i % 2) * 40.0, 1});
    std::thread([&] {
        int starts = 0;
        brush::CenterlineOptions count;
        count.start_worker = [&](std::function<void()> job) {
            ++starts;
            std::thread(std::move(job)).detach();
            return true;
        };
        Brush sharp = round_brush(15);
        brush::fit_centerline(sharp, zigzag, 5, 1, count);
        EXPECT_EQ(starts, 0);
        zigzag.pop_back();
        brush::fit_centerline(sharp, zigzag, 5, 1, count);
        EXPECT_EQ(starts, 1);
    }).join();
}

TEST(BrushSkeleton, CancelledSimplificationGivesUp) {
    BezPath wave;
    wave.move_to({0, 0});
    for (int i = 1; i <= 50; ++i) wave.line_to({i * 10.0, 50 * std::sin(i / 4.0)});
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(geom::simplify(wave, 1, {1.4, geom::FitLevel::Optimize, &cancel}));
    cancel = false;
    EXPECT_TRUE(geom::simplify(wave, 1, {1.4, geom::FitLevel::Optimize, &cancel}));
}

TEST(BrushInker, AnInkedLayerOutlinesInked) {
    model::Layer l;
    l.ink = Brush::presets()[0];
    l.contours = {open_line({{0, 0}, {300, 0}})};
    const BezPath outline = l.outline();
    BezPath want;
    for (const auto& c : brush::inked(l).contours) c.append_to(want);
    EXPECT_EQ(outline, want);
    EXPECT_EQ(outline.elements.back().kind, geom::PathEl::Kind::ClosePath);  // never the open skeleton
    EXPECT_GT(geom::bbox(outline).height(), 50);
    l.ink.reset();
    EXPECT_EQ(l.outline(), l.contours[0].path());
}

}  // namespace
}  // namespace quillery
