// Crossing two fonts: run and contour equalisation on hand-made knot lists, layer morphing,
// the crossing descriptor, the morph and swap modes, and crossed fonts built from small
// fixtures and from the real corpus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/edit/edit.h"
#include "core/model/glyph.h"
#include "core/morph/morph.h"
#include "core/open/open.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using geom::Point;
using model::Contour;
using model::Layer;
using morph::MorphSegment;
using morph::Segments;

MorphSegment line(Point a, Point b) {
    return {a, a + (b - a) * (1.0 / 3.0), b + (a - b) * (1.0 / 3.0), b, true};
}

// A straight run along x through the given stops.
Segments morph_run(const std::vector<double>& xs) {
    Segments out;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) out.push_back(line({xs[i], 0}, {xs[i + 1], 0}));
    return out;
}

std::vector<double> ends(const Segments& s) {
    std::vector<double> out;
    for (const auto& seg : s) out.push_back(std::round(seg.p3.x * 1000) / 1000);
    return out;
}

// Same contour count, node counts and node kinds, contour by contour.
bool compatible(const Layer& a, const Layer& b) {
    if (a.contours.size() != b.contours.size()) return false;
    for (std::size_t i = 0; i < a.contours.size(); ++i) {
        const auto &x = a.contours[i].nodes, &y = b.contours[i].nodes;
        if (x.size() != y.size()) return false;
        for (std::size_t j = 0; j < x.size(); ++j) {
            if (x[j].kind != y[j].kind) return false;
        }
    }
    return true;
}

// What a mode switch may change: glyphs, masters (kerning), groups and rules.
bool same_font(const model::Font& a, const model::Font& b) {
    return a.glyphs == b.glyphs && a.masters == b.masters && a.groups == b.groups && a.rules == b.rules;
}

std::size_t morph_on_curve(const Contour& c) {
    return static_cast<std::size_t>(std::count_if(c.nodes.begin(), c.nodes.end(),
                                                  [](const model::Node& n) { return model::is_on_curve(n.kind); }));
}

Contour poly(std::initializer_list<Point> pts) {
    Contour c;
    c.closed = true;
    for (const auto& p : pts) c.nodes.push_back({.x = p.x, .y = p.y, .kind = model::NodeKind::Line});
    return c;
}

TEST(MorphRuns, EqualisationTable) {
    struct Case {
        const char* what;
        std::vector<double> a, b;
        double gap;
        std::size_t count;
    };
    const std::vector<Case> cases{
        // Equal counts whose inner nodes pair one to one: unchanged.
        {"paired", {0, 30, 60, 100}, {0, 32, 58, 100}, 0.2, 3},
        // (0.1, 0.5) against (0.5, 0.9): only the nodes at 0.5 pair.
        {"half paired", {0, 10, 50, 100}, {0, 50, 90, 100}, 0.2, 4},
        // Three against one: the single segment is cut at the other's fractions.
        {"three to one", {0, 20, 70, 100}, {0, 100}, 0.2, 3},
        // Two against three with no pairing at all.
        {"unpaired", {0, 50, 100}, {0, 10, 95, 100}, 0.012, 4},
    };
    for (const auto& c : cases) {
        const auto [a, b] = morph::equalize_run(morph_run(c.a), morph_run(c.b), c.gap);
        EXPECT_EQ(a.size(), c.count) << c.what;
        EXPECT_EQ(b.size(), c.count) << c.what;
        EXPECT_EQ(a.back().p3, (Point{100, 0})) << c.what;
    }
    const auto [pa, pb] = morph::equalize_run(morph_run({0, 30, 60, 100}), morph_run({0, 32, 58, 100}), 0.2);
    EXPECT_EQ(ends(pa), (std::vector<double>{30, 60, 100}));
    EXPECT_EQ(ends(pb), (std::vector<double>{32, 58, 100}));
    const auto [ha, hb] = morph::equalize_run(morph_run({0, 10, 50, 100}), morph_run({0, 50, 90, 100}), 0.2);
    EXPECT_EQ(ends(ha), (std::vector<double>{10, 50, 90, 100}));
    EXPECT_EQ(ends(hb), (std::vector<double>{10, 50, 90, 100}));
    const auto [ta, tb] = morph::equalize_run(morph_run({0, 20, 70, 100}), morph_run({0, 100}), 0.2);
    EXPECT_EQ(ends(tb), (std::vector<double>{20, 70, 100}));
    // The merge keeps new nodes 0.03 away from their neighbours: 0.5 against (0.1, 0.95).
    const auto [ua, ub] = morph::equalize_run(morph_run({0, 50, 100}), morph_run({0, 10, 95, 100}), 0.012);
    EXPECT_EQ(ends(ua), (std::vector<double>{10, 50, 95, 100}));
    EXPECT_EQ(ends(ub), (std::vector<double>{10, 50, 95, 100}));
}

TEST(MorphRuns, SplitsAndFractions) {
    EXPECT_THAT(morph::length_fractions(morph_run({0, 25, 100}), 2), testing::ElementsAre(testing::DoubleNear(0.25, 1e-6)));
    EXPECT_TRUE(morph::length_fractions(morph_run({0, 100}), 1).empty());
    // Several cuts in one segment stay 0.02 apart and below 0.98.
    const auto s = morph::split_at_fractions(morph_run({0, 100}), {0.5, 0.5, 0.99, 0.0, 1.5});
    ASSERT_EQ(s.size(), 4u);
    EXPECT_NEAR(s[0].p3.x, 50, 0.1);
    EXPECT_NEAR(s[1].p3.x, 52, 0.1);
    EXPECT_NEAR(s[2].p3.x, 96, 0.1);
    for (const auto& seg : s) EXPECT_TRUE(seg.line);
    // A fraction exactly on a node belongs to the earlier segment (cut near its end).
    const auto at_node = morph::split_at_fractions(morph_run({0, 50, 100}), {0.5});
    ASSERT_EQ(at_node.size(), 3u);
    EXPECT_NEAR(at_node[0].p3.x, 48, 0.1);
}

TEST(MorphRuns, BlendPenaltyAndArcLengthAlignment) {
    const auto knots = edit::to_knots(edit::rect(0, 0, 100, 100));
    const Segments sq = morph::knot_segments(knots, 0, knots.size());
    ASSERT_EQ(sq.size(), 4u);
    EXPECT_EQ(morph::blend_penalty(sq, sq), 0.0);
    // A blend towards a bow-tie overlaps itself on the way and costs more.
    const Segments bow{line({0, 0}, {100, 0}), line({100, 0}, {0, 100}), line({0, 100}, {100, 100}),
                       line({100, 100}, {0, 0})};
    EXPECT_GT(morph::blend_penalty(sq, bow), 0.1);
    // Identical samples: no shift, no node inserted.
    const geom::Rect box{0, 0, 100, 100};
    const auto [a, b] = morph::equalize_by_length(knots, knots, box, box);
    EXPECT_EQ(a, sq);
    EXPECT_EQ(b, sq);
    const auto samples = morph::sample_by_length(sq, box);
    ASSERT_EQ(samples.size(), 72u);
    EXPECT_EQ(samples[0], (Point{0, 0}));
    EXPECT_NEAR(samples[18].x, 1.0, 1e-9);
}

TEST(MorphContours, Equalisation) {
    // Identical contours come back node for node (star flags cleared).
    Contour o = edit::ellipse(0, 0, 200, 300);
    o.nodes[0].star = true;
    const auto same = morph::equalize(o, o, {0, 0, 200, 300}, {0, 0, 200, 300});
    ASSERT_TRUE(same);
    ASSERT_EQ(same->first.nodes.size(), o.nodes.size());
    for (std::size_t i = 0; i < o.nodes.size(); ++i) {
        EXPECT_NEAR(same->first.nodes[i].x, o.nodes[i].x, 1e-9);
        EXPECT_NEAR(same->first.nodes[i].y, o.nodes[i].y, 1e-9);
        EXPECT_EQ(same->first.nodes[i].kind, o.nodes[i].kind);
        EXPECT_FALSE(same->first.nodes[i].star);
    }
    EXPECT_EQ(same->first, same->second);

    // A square against the same square with an extra node on a side: 5 on-curve nodes each.
    const Contour sq = poly({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const Contour extra = poly({{0, 0}, {100, 0}, {100, 50}, {100, 100}, {0, 100}});
    const auto five = morph::equalize(sq, extra, {0, 0, 100, 100}, {0, 0, 100, 100});
    ASSERT_TRUE(five);
    EXPECT_EQ(morph_on_curve(five->first), 5u);
    EXPECT_EQ(morph_on_curve(five->second), 5u);
    EXPECT_EQ(five->first.nodes.size(), five->second.nodes.size());
    // The inserted node is smooth; nodes on an input node keep its flag.
    for (const auto& n : five->first.nodes) {
        if (n.kind == model::NodeKind::Off) continue;
        const bool corner = (n.x == 0 || n.x == 100) && (n.y == 0 || n.y == 100);
        EXPECT_EQ(n.smooth, !corner) << n.x << "," << n.y;
    }

    // A straight side facing a curved one comes out curved on both sides.
    const auto curved = morph::equalize(sq, edit::ellipse(0, 0, 100, 100), {0, 0, 100, 100}, {0, 0, 100, 100});
    ASSERT_TRUE(curved);
    EXPECT_EQ(curved->first.nodes.size(), curved->second.nodes.size());
    EXPECT_TRUE(std::any_of(curved->first.nodes.begin(), curved->first.nodes.end(),
                            [](const model::Node& n) { return n.kind == model::NodeKind::Off; }));

    // Open contours and single knots give nothing.
    Contour open = sq;
    open.closed = false;
    EXPECT_FALSE(morph::equalize(open, sq, {0, 0, 100, 100}, {0, 0, 100, 100}));
    EXPECT_FALSE(morph::equalize(sq, poly({{5, 5}}), {0, 0, 100, 100}, {0, 0, 100, 100}));
}

TEST(MorphLayers, CompatiblePairs) {
    // A ring against a filled disc: the outer contours pair, the counter grows from a point
    // inside the disc.
    Layer ring;
    ring.width = 400;
    ring.contours = {edit::ellipse(0, 0, 300, 300), edit::ellipse(100, 100, 200, 200)};
    ring.contours[1].reverse();
    ring.components.push_back({"x", {}, false});
    ring.anchors.push_back({"top", 10, 10});
    Contour stray = edit::rect(0, 0, 10, 10);
    stray.closed = false;
    ring.contours.push_back(stray);
    Layer disc;
    disc.width = 500;
    disc.contours = {edit::ellipse(0, 0, 310, 300)};
    const auto [a, b] = morph::morph_layers(ring, disc, 0, 0);
    ASSERT_EQ(a.contours.size(), 2u);
    EXPECT_TRUE(compatible(a, b));
    EXPECT_EQ(a.width, 400);
    EXPECT_EQ(b.width, 500);
    EXPECT_TRUE(a.components.empty() && a.anchors.empty());
    const auto& partner = b.contours[1];
    for (const auto& n : partner.nodes) EXPECT_EQ(n.pos(), partner.nodes[0].pos());
    EXPECT_NE(geom::winding(b.contours[0].path(), partner.nodes[0].pos()), 0);
    for (const auto* l : {&a, &b}) {
        for (const auto& c : l->contours) {
            for (const auto& n : c.nodes) {
                if (n.kind == model::NodeKind::Off) continue;
                EXPECT_EQ(n.x, std::round(n.x));
                EXPECT_EQ(n.y, std::round(n.y));
            }
        }
    }
    // One side empty: every partner collapses at the mapped centre inside the unit box.
    const auto [e1, e2] = morph::morph_layers(disc, Layer{}, 0, 0);
    ASSERT_EQ(e2.contours.size(), 1u);
    EXPECT_EQ(e2.contours[0].nodes[0].pos(), (Point{1, 1}));  // (0.5, 0.5) rounded away from zero
    // A slant shears upright before matching and back after.
    Layer slanted = disc;
    slanted.transform(geom::Affine{1, 0, 0.2, 1, 0, 0});
    const auto [s1, s2] = morph::morph_layers(slanted, slanted, 0.2, 0.2);
    EXPECT_TRUE(compatible(s1, s2));
    EXPECT_EQ(morph::strain(s1, s2), 0.0);
}

model::Glyph glyph(std::string name, std::optional<std::uint32_t> cp, std::vector<Contour> contours, double width,
                   std::string master = "m01") {
    model::Glyph g = model::Glyph::make(std::move(name), cp);
    g.layers[master].contours = std::move(contours);
    g.layers[master].width = width;
    return g;
}

Contour parallelogram(double x, double w, double h) { return poly({{x, 0}, {x + 100, 0}, {x + 100 + w * h, h}, {x + w * h, h}}); }

TEST(MorphDescriptor, SlantScaleAndTwins) {
    model::Font italic;
    italic.masters[0].italic_angle = -12;
    italic.glyphs.push_back(glyph("o", 'o', {edit::ellipse(0, 0, 400, 500)}, 500));
    italic.reindex();
    EXPECT_EQ(morph::slant(italic, italic.masters[0]), 0.21255656167002213);
    // No "H": 0.7 × units per em.
    EXPECT_EQ(morph::cap_height(italic, "m01"), 700.0);

    // Weighted median of (−0.1, 10), (0.2, 30), (0.3, 20): 0.2.
    model::Font leaning;
    leaning.glyphs.push_back(glyph("A", 'A', {parallelogram(0, -0.1, 5)}, 300));
    leaning.glyphs.push_back(glyph("B", 'B', {parallelogram(0, 0.2, 15)}, 300));
    leaning.glyphs.push_back(glyph("one", '1', {parallelogram(0, 0.5, 100)}, 300));  // not alphabetic
    leaning.glyphs.push_back(glyph("C", 'C', {parallelogram(0, 0.3, 10)}, 300));
    leaning.reindex();
    EXPECT_DOUBLE_EQ(morph::slant(leaning, leaning.masters[0]), 0.2);
    model::Font upright;
    upright.glyphs.push_back(glyph("I", 'I', {parallelogram(0, 0.008, 700)}, 300));
    upright.reindex();
    EXPECT_EQ(morph::slant(upright, upright.masters[0]), 0.0);

    // Scale and width ratio from "H" and the shared glyphs' widths.
    model::Font a, b;
    a.glyphs.push_back(glyph("H", 'H', {edit::rect(0, 0, 500, 700)}, 600));
    a.glyphs.push_back(glyph("x", 'x', {edit::rect(0, 0, 400, 500)}, 400));
    a.glyphs.push_back(glyph("ghost", std::nullopt, {edit::rect(0, 0, 10, 10)}, 100));
    a.glyphs.back().export_ = false;
    a.reindex();
    b.glyphs.push_back(glyph("H.alt", 'H', {edit::rect(0, 0, 700, 1400)}, 1000));
    b.glyphs.push_back(glyph("x", std::nullopt, {edit::rect(0, 0, 400, 1000)}, 800));
    b.reindex();
    const auto cross = morph::Cross::make(a, b);
    EXPECT_EQ(cross.scale, 0.5);
    EXPECT_EQ(cross.twin("H"), "H.alt");
    EXPECT_EQ(cross.twin("x"), "x");  // by name when the code point is not encoded in b
    EXPECT_EQ(cross.twin("nothere"), std::nullopt);
    EXPECT_DOUBLE_EQ(cross.fit.a, (500.0 + 400.0) / 1000.0);
    EXPECT_EQ(cross.fit.c, 0.0);
    const auto alt = cross.alternatives("H");
    ASSERT_TRUE(alt);
    EXPECT_EQ(alt->morph.second.width, 500);
    EXPECT_EQ(geom::bbox(alt->morph.second.outline()), (geom::Rect{0, 0, 350, 700}));
    EXPECT_EQ(alt->before.second.width, std::round(600 * 0.9));
    EXPECT_EQ(alt->after.first.width, std::round(500 / 0.9));
    EXPECT_FALSE(alt->empty);
    EXPECT_FALSE(cross.alternatives("ghost"));

    // A font crossed with itself: scale 1, fit the identity, equal pairs, no strain.
    const auto self = morph::Cross::make(a, a);
    EXPECT_EQ(self.scale, 1.0);
    EXPECT_EQ(self.fit, geom::Affine::identity());
    const auto same = self.alternatives("x");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->before.first, same->before.second);
    EXPECT_EQ(same->after.first, same->after.second);
    EXPECT_EQ(same->strain, 0.0);
    EXPECT_EQ(same->defect, 0.0);
    EXPECT_EQ(same->added_nodes, 0u);

    // A glyph without a layer in the default master of one font is empty.
    b.glyphs[1].layers.clear();
    const auto empty = morph::Cross::make(a, b).alternatives("x");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty);

    Layer wide;
    wide.width = 500;
    wide.contours = {edit::rect(0, 0, 100.4, 100)};
    wide.anchors.push_back({"top", 1, 2});
    wide.components.push_back({"x", {}, false});
    const Layer fitted = morph::fitted_copy(wide, geom::Affine{1.3, 0, 0, 1, 0, 0});
    EXPECT_EQ(fitted.width, 650);
    EXPECT_TRUE(fitted.anchors.empty() && fitted.components.empty());
    EXPECT_EQ(geom::bbox(fitted.outline()).x1, 131);
    EXPECT_EQ(morph::strain(Layer{}, Layer{}), 0.0);
}

// A crossed font of two glyphs a and v with kerning and groups, ready for mode switches.
model::Font crossed_fixture() {
    model::Font a, b;
    for (auto* f : {&a, &b}) {
        f->info.family = "Serif";
        f->glyphs.push_back(glyph("H", 'H', {edit::rect(0, 0, 500, 700)}, 600));
        f->glyphs.push_back(glyph("a", 'a', {edit::rect(0, 0, 400, 500)}, 500));
        f->glyphs.push_back(glyph("v", 'v', {poly({{0, 500}, {200, 0}, {400, 500}})}, 450));
        f->reindex();
    }
    b.glyphs[1].layers["m01"].contours = {edit::ellipse(0, 0, 400, 500)};
    a.groups["public.kern1.A"] = {"a"};
    a.masters[0].kerning["a"]["v"] = -40;
    a.masters[0].kerning["T"]["a"] = -60;
    a.masters[0].kerning["a"]["a"] = -10;
    return morph::cross_fonts(a, b).font;
}

TEST(MorphModes, SwapAndMorph) {
    model::Font f = crossed_fixture();
    const auto cross = morph::Cross::make(f.cross->a, f.cross->b);
    const auto alt = cross.alternatives("a");
    ASSERT_TRUE(alt);
    // Kerning of a as stored in the crossing (the sides T and a.morph need no glyph).
    f.masters[0].kerning["T"]["a"] = -60;
    ASSERT_EQ(f.masters[0].kerning.at("a").at("v"), -40);

    ASSERT_EQ(morph::apply_mode(f, "a", *alt, true), morph::ModeNote::None);
    ASSERT_EQ(morph::apply_mode(f, "a", *alt, true), morph::ModeNote::None);
    ASSERT_EQ(f.glyphs[*f.glyph_index("a") + 1].name, "a.morph");
    EXPECT_EQ(std::count_if(f.glyphs.begin(), f.glyphs.end(), [](const auto& g) { return g.name == "a.morph"; }), 1);
    ASSERT_EQ(f.rules.size(), 1u);
    EXPECT_EQ(f.rules[0].subs, (std::vector<std::pair<std::string, std::string>>{{"a", "a.morph"}}));
    EXPECT_EQ(f.rules[0].axis, "MRPH");
    EXPECT_EQ(f.rules[0].min, 50.0);
    EXPECT_EQ(f.rules[0].max, 100.0);
    EXPECT_EQ(f.groups.at("public.kern1.A"), (std::vector<std::string>{"a", "a.morph"}));
    const auto& k = f.masters[0].kerning;
    EXPECT_EQ(k.at("a.morph").at("v"), -40);
    EXPECT_EQ(k.at("T").at("a.morph"), -60);
    EXPECT_EQ(k.at("a.morph").at("a"), -10);
    EXPECT_EQ(k.at("a").at("a.morph"), -10);
    EXPECT_EQ(k.at("a.morph").at("a.morph"), -10);
    EXPECT_EQ(f.glyphs[*f.glyph_index("a")].layers.at("m01"), alt->before.first);
    EXPECT_EQ(f.glyphs[*f.glyph_index("a.morph")].layers.at("m02"), alt->after.second);
    EXPECT_TRUE(morph::is_swapped(f, "a"));

    // Back to morph: the companion, its kerning and group entry and the rule all go.
    f.rules[0].min = 30;
    morph::apply_mode(f, "a", *alt, false);
    EXPECT_FALSE(f.glyph_index("a.morph"));
    EXPECT_TRUE(f.rules.empty());
    EXPECT_EQ(f.groups.at("public.kern1.A"), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(f.masters[0].kerning.contains("a.morph"));
    EXPECT_FALSE(f.masters[0].kerning.at("T").contains("a.morph"));
    EXPECT_EQ(f.glyphs[*f.glyph_index("a")].layers.at("m02"), alt->morph.second);
    // A later swap starts a new rule at 50 again.
    morph::apply_mode(f, "a", *alt, true);
    EXPECT_EQ(morph::swap_point(f), 50.0);

    // A rule at 30 with a pair: a second swap appends and keeps 30. With two rules named
    // "morph", only the first receives pairs; pairs are removed from both.
    f.rules[0].min = 30;
    f.rules.push_back({"morph", "MRPH", 70, 100, {{"v", "v.morph"}}});
    const auto altv = cross.alternatives("v");
    morph::apply_mode(f, "v", *altv, true);
    ASSERT_EQ(f.rules.size(), 1u);
    EXPECT_EQ(f.rules[0].min, 30.0);
    EXPECT_EQ(f.rules[0].subs.size(), 2u);
    EXPECT_EQ(f.rules[0].subs[1], (std::pair<std::string, std::string>{"v", "v.morph"}));

    // A glyph of three masters in morph mode keeps only m01 and m02.
    f.glyphs[*f.glyph_index("H")].layers["m03"] = Layer{};
    morph::apply_mode(f, "H", *cross.alternatives("H"), false);
    EXPECT_EQ(f.glyphs[*f.glyph_index("H")].layer_ids(), (std::vector<std::string>{"m01", "m02"}));

    // A name the font lacks changes nothing, even beside a glyph of the morph name.
    const model::Font before = f;
    EXPECT_EQ(morph::apply_mode(f, "zz", *alt, true), morph::ModeNote::NoGlyph);
    EXPECT_TRUE(same_font(f, before));
}

TEST(MorphModes, ForeignCompanionIsLeftAlone) {
    model::Font f = crossed_fixture();
    const auto cross = morph::Cross::make(f.cross->a, f.cross->b);
    const auto alt = cross.alternatives("a");
    // The designer's own glyph that happens to be named like the companion.
    model::Glyph own = glyph("a.morph", std::nullopt, {edit::rect(0, 0, 50, 50)}, 100);
    f.glyphs.push_back(own);
    f.masters[0].kerning["a.morph"]["v"] = -25;
    f.reindex();
    const model::Font before = f;
    EXPECT_EQ(morph::apply_mode(f, "a", *alt, true), morph::ModeNote::ForeignCompanion);
    EXPECT_TRUE(same_font(f, before));
    // Morph mode rewrites the glyph and leaves the other glyph and its kerning alone.
    EXPECT_EQ(morph::apply_mode(f, "a", *alt, false), morph::ModeNote::None);
    ASSERT_TRUE(f.glyph_index("a.morph"));
    EXPECT_EQ(f.glyphs[*f.glyph_index("a.morph")].layers.at("m01").contours, own.layers.at("m01").contours);
    EXPECT_EQ(f.masters[0].kerning.at("a.morph").at("v"), -25);
    // The automatic choice skips it and says so.
    const auto autos = morph::auto_swap(f, -1.0);
    EXPECT_THAT(autos.skipped, testing::ElementsAre("a"));
    EXPECT_THAT(autos.swapped, testing::ElementsAre("H", "v"));
}

TEST(MorphModes, AutoSwapThresholds) {
    morph::Alternatives alt;
    struct Row {
        double strain, defect;
        bool empty, advised;
    };
    for (const Row& r : std::vector<Row>{{0.08, 0, false, true},
                                         {0.075, 0.015, false, false},
                                         {0.0, 0.016, false, true},
                                         {0.9, 0.9, true, false}}) {
        alt.strain = r.strain;
        alt.defect = r.defect;
        alt.empty = r.empty;
        EXPECT_EQ(morph::advised(alt, 0.075), r.advised) << r.strain << " " << r.defect;
    }
    // A font without a crossing record is left as it is.
    model::Font plain;
    EXPECT_TRUE(morph::auto_swap(plain, 0.075).swapped.empty());
    // Everything advised at a negative threshold, nothing at a huge one (empty pairs go back).
    model::Font f = crossed_fixture();
    EXPECT_THAT(morph::auto_swap(f, -1.0).swapped, testing::ElementsAre("H", "a", "v"));
    EXPECT_EQ(f.rules.at(0).subs.size(), 3u);
    EXPECT_TRUE(morph::auto_swap(f, 1e9).swapped.empty());
    EXPECT_TRUE(f.rules.empty());
    EXPECT_EQ(f.glyphs.size(), 3u);
}

TEST(MorphCrossing, SmallFonts) {
    model::Font a, b;
    a.info.family = b.info.family = "Serif";
    a.glyphs.push_back(glyph("H", 'H', {edit::rect(0, 0, 500, 800)}, 600));
    a.glyphs.push_back(glyph("O", 'O', {edit::ellipse(0, 0, 500, 800)}, 600));
    a.glyphs.push_back(glyph("Q", 'Q', {edit::ellipse(0, 0, 500, 800)}, 600));
    a.glyphs.push_back(glyph("A", 'A', {poly({{0, 0}, {250, 800}, {500, 0}})}, 600));
    a.glyphs.push_back(glyph("Agrave", 0xC0, {poly({{0, 0}, {250, 800}, {500, 0}})}, 600));
    a.glyphs.push_back(glyph("hidden", std::nullopt, {edit::rect(0, 0, 5, 5)}, 100));
    a.glyphs.back().export_ = false;
    a.glyphs.push_back(glyph("X", 'X', {poly({{0, 0}, {250, 800}, {500, 0}})}, 600));
    a.glyphs.push_back(glyph("Y", 'Y', {poly({{0, 0}, {250, 800}, {500, 0}})}, 600));
    a.glyphs.push_back(glyph("euro", 0x20AC, {edit::rect(0, 0, 100, 100)}, 300));
    a.glyphs.push_back(glyph("blank", 0x20, {}, 250));
    a.reindex();
    a.groups["public.kern1.O"] = {"O", "Q"};
    a.groups["public.kern2.A"] = {"A", "Agrave"};
    a.groups["public.kern1.X"] = {"X"};
    a.groups["public.kern2.EURO"] = {"euro"};
    a.masters[0].kerning["public.kern1.O"]["public.kern2.A"] = -50;
    a.masters[0].kerning["H"]["O"] = 0.4;  // rounds to 0

    b.masters[0].ascender = 640;
    b.masters[0].line_gap = 0;
    b.glyphs.push_back(glyph("H", 'H', {edit::rect(0, 0, 400, 640)}, 480));  // scale 1.25
    b.glyphs.push_back(glyph("O", 'O', {edit::ellipse(0, 0, 400, 640)}, 480));
    b.glyphs.push_back(glyph("A", 'A', {poly({{0, 0}, {200, 640}, {400, 0}})}, 480));
    b.glyphs.push_back(glyph("X", 'X', {poly({{0, 0}, {200, 640}, {400, 0}})}, 480));
    b.glyphs.push_back(glyph("Y", 'Y', {poly({{0, 0}, {200, 640}, {400, 0}})}, 480));
    b.glyphs.push_back(glyph("Q", 'Q', {}, 480));  // shares Q but draws nothing
    b.glyphs.push_back(glyph("blank", 0x20, {}, 200));
    b.glyphs.push_back(glyph("x", 'x', {edit::rect(0, 0, 300, 400)}, 400));
    b.reindex();
    b.groups["public.kern1.X"] = {"X", "Y"};
    b.masters[0].kerning["public.kern1.X"]["A"] = -20;
    b.masters[0].kerning["O"]["A"] = -40;
    b.masters[0].kerning["H"]["O"] = -24;

    const auto r = morph::cross_fonts(a, b);
    const model::Font& f = r.font;
    EXPECT_EQ(f.info.family, "Serif x Serif");
    ASSERT_EQ(f.masters.size(), 2u);
    EXPECT_EQ(f.masters[0].name, "Serif");
    EXPECT_EQ(f.masters[1].name, "Serif 2");
    EXPECT_EQ(f.masters[1].location.at("MRPH"), 100.0);
    EXPECT_EQ(f.masters[1].ascender, 800);
    EXPECT_EQ(f.masters[1].line_gap, 0);
    EXPECT_EQ(f.masters[1].cap_height, 800);
    EXPECT_EQ(f.masters[1].x_height, 500);
    ASSERT_EQ(f.axes.size(), 1u);
    EXPECT_EQ(f.axes[0].tag, "MRPH");
    EXPECT_EQ(f.axes[0].name, "Morph");
    EXPECT_EQ(f.axes[0].max, 100.0);
    std::vector<std::string> instances;
    for (const auto& i : f.instances) instances.push_back(i.name + "@" + std::to_string(int(i.location.at("MRPH"))));
    EXPECT_THAT(instances, testing::ElementsAre("Morph 0@0", "Morph 25@25", "Morph 50@50", "Morph 75@75",
                                                "Morph 100@100"));
    std::vector<std::string> names;
    for (const auto& g : f.glyphs) names.push_back(g.name);
    EXPECT_THAT(names, testing::ElementsAre("H", "O", "Q", "A", "X", "Y", "blank"));
    EXPECT_THAT(r.no_counterpart, testing::ElementsAre("Agrave", "euro"));
    EXPECT_EQ(r.crossed, 7u);
    EXPECT_EQ(f.glyphs[1].layers.at("m02").width, 600);  // 480 × 1.25
    EXPECT_EQ(f.glyphs[1].layers.at("m01").width, 600);
    for (const auto& g : f.glyphs) {
        EXPECT_TRUE(compatible(g.layers.at("m01"), g.layers.at("m02"))) << g.name;
        EXPECT_EQ(g.layer_ids(), (std::vector<std::string>{"m01", "m02"}));
    }
    EXPECT_EQ(std::find(r.strained.begin(), r.strained.end(), "Q"), r.strained.end());
    // Groups: the one left without members is gone, the others keep their surviving members.
    EXPECT_FALSE(f.groups.contains("public.kern2.EURO"));
    EXPECT_EQ(f.groups.at("public.kern2.A"), (std::vector<std::string>{"A"}));
    // Kerning: a's pair and b's, translated to a's names and groups.
    const auto& k1 = f.masters[0].kerning;
    const auto& k2 = f.masters[1].kerning;
    EXPECT_EQ(k1.at("public.kern1.O").at("public.kern2.A"), -50);
    EXPECT_EQ(k2.at("public.kern1.O").at("public.kern2.A"), -50);  // b's (O, A) −40 × 1.25
    EXPECT_FALSE(k1.contains("H"));
    EXPECT_EQ(k2.at("H").at("O"), -30);
    // b's group X = [X, Y]: a's X is in a's group X, a's Y in none.
    EXPECT_EQ(k2.at("public.kern1.X").at("A"), -25);
    EXPECT_EQ(k2.at("Y").at("A"), -25);
    // The record holds both sources without their own records.
    ASSERT_TRUE(f.cross);
    EXPECT_EQ(f.cross->a.glyphs.size(), a.glyphs.size());
    EXPECT_FALSE(f.cross->a.cross);

    // Nothing in common: axis, masters and instances, no glyph.
    model::Font c;
    c.glyphs.push_back(glyph("zeta", 0x3B6, {edit::rect(0, 0, 5, 5)}, 100));
    c.reindex();
    const auto none = morph::cross_fonts(c, b);
    EXPECT_EQ(none.crossed, 0u);
    EXPECT_TRUE(none.font.glyphs.empty());
    EXPECT_EQ(none.font.instances.size(), 5u);
    EXPECT_THAT(none.no_counterpart, testing::ElementsAre("zeta"));
}

void expect_sound_crossing(const morph::CrossResult& r) {
    for (const auto& g : r.font.glyphs) {
        ASSERT_TRUE(compatible(g.layers.at("m01"), g.layers.at("m02"))) << g.name;
        for (const auto& [id, layer] : g.layers) {
            for (const auto& c : layer.contours) {
                for (const auto& n : c.nodes) ASSERT_EQ(n.x, std::round(n.x)) << g.name;
            }
        }
    }
}

TEST(MorphCrossing, MulishWithSignikaAndItalic) {
    auto mulish = open::open_font(test::corpus_dir() / "mulish" / "Mulish.glyphs");
    auto signika = open::open_font(test::corpus_dir() / "signika" / "Signika.glyphs");
    auto italic = open::open_font(test::corpus_dir() / "mulish" / "Mulish-Italic.glyphs");
    ASSERT_TRUE(mulish && signika && italic);
    const auto r = morph::cross_fonts(*mulish, *signika);
    EXPECT_GT(r.crossed, 300u);
    EXPECT_EQ(r.font.glyphs.size(), r.crossed);
    EXPECT_FALSE(r.strained.empty());
    EXPECT_LT(r.strained.size(), r.crossed / 2);
    EXPECT_EQ(r.font.info.family, mulish->info.family + " x " + signika->info.family);
    expect_sound_crossing(r);

    const auto cross = morph::Cross::make(*mulish, *italic);
    EXPECT_NEAR(cross.slant_a, 0.0, 0.02);
    EXPECT_GT(cross.slant_b, 0.1);
    EXPECT_NEAR(cross.fit.c, cross.slant_b - cross.slant_a, 1e-12);
    const auto ri = morph::cross_fonts(*mulish, *italic);
    EXPECT_GT(ri.crossed, 300u);
    expect_sound_crossing(ri);
    // The upright o and the italic o morph without strain worth a swap.
    const auto o = cross.alternatives("o");
    ASSERT_TRUE(o);
    EXPECT_LT(o->strain, 0.075);
}

}  // namespace
}  // namespace quillery
