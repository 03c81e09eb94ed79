// Derived masters: their place on the axes, the refusals, the weight, width and italic
// derivations, and the weight-axis warning.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/compile/compile.h"
#include "core/derive/derive.h"
#include "core/interp/interp.h"
#include "core/open/open.h"
#include "core/propose/propose.h"
#include "core/sfnt/sfnt.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/progress/progress.h"
#include "core/model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using test::on;

// Checks how new masters are derived from an existing one by weight, width or slant. A derivation
// takes the font and a source master id, puts both masters on the axis, adds a layer for the new
// master to the glyphs and returns its id, or a message in English and French when it refuses. The
// fonts are mostly built in memory from a default Font, which already holds master m01, and the
// weight warning is asked for afterwards, once the new master is in place. The last test repeats
// the weight path on a real family and compiles the result.
model::Font one_master_font() {
    model::Font font;  // m01 "Regular" at an empty location, no axes
    return font;
}

model::Master master_at(std::string id, std::string name, model::Location loc) {
    model::Master m;
    m.id = std::move(id);
    m.name = std::move(name);
    m.location = std::move(loc);
    return m;
}

TEST(DerivedLocations, FirstBoldCreatesTheAxisAndASecondIsRefused) {
    model::Font font = one_master_font();
    // The source has no location yet, so the call has to place both masters: m01 goes to 400,
    // which becomes minimum and default, and the new one goes to 700, the maximum.
    auto id = automate::weight_master_p(font, "m01", "Bold", 700, {}, true, progress::none());
    ASSERT_TRUE(id) << id.error().detail;
    EXPECT_EQ(*id, "m02");
    ASSERT_EQ(font.axes.size(), 1u);
    EXPECT_EQ(font.axes[0].tag, "wght");
    EXPECT_EQ(font.axes[0].name, "Weight");
    EXPECT_EQ(font.axes[0].min, 400);
    EXPECT_EQ(font.axes[0].default_, 400);
    EXPECT_EQ(font.axes[0].max, 700);
    EXPECT_EQ(font.masters[0].location.at("wght"), 400);
    EXPECT_EQ(font.masters[1].location.at("wght"), 700);

    // Taken between the two calls, so that the comparisons below prove that a refusal leaves
    // masters, axes and glyphs as they were.
    const model::Font before = font;
    auto again = automate::weight_master_p(font, "m01", "Bold 2", 700, {}, true, progress::none());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().detail, "a master already exists at wght 700: \"Bold\"");
    EXPECT_EQ(again.error().detail_fr, "un master existe déjà à wght 700 : « Bold »");
    EXPECT_EQ(font.masters, before.masters);
    EXPECT_EQ(font.axes, before.axes);
    EXPECT_EQ(font.glyphs, before.glyphs);
    // 300 is a free place, so the refusal can only come from the unknown source id.
    const auto missing = automate::weight_master_p(font, "nope", "X", 300, {}, true, progress::none());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (automate::Message{"master not found", "master introuvable"}));
}

TEST(DerivedLocations, CheckFreeLocationCases) {
    model::Font font;
    font.axes.push_back({"wght", "Weight", 100, 400, 900, {}});
    font.masters = {master_at("m01", "Regular", {{"wght", 400}}), master_at("m03", "Bold", {{"wght", 700}}),
                    master_at("m04", "Plain", {})};
    // axis holds the tag being derived and the value assumed wherever a location lacks that tag;
    // an empty refusal means the place is free.
    struct Case {
        model::Location loc;
        std::pair<std::string_view, double> axis;
        std::optional<std::string> refusal;
    };
    // Two places collide when they are less than 0.5 apart: 700.4 is refused against Bold, while
    // 700.5 and 699.5 pass. The other axes count too. With wdth as the axis, a location of only
    // wght 700 reads as wdth 100 and meets Bold, which shares both values, but not Regular at wght
    // 400.
    const Case cases[] = {
        {{{"wght", 700.4}}, {"wght", 400}, "a master already exists at wght 700.4: \"Bold\""},
        {{{"wght", 700.5}}, {"wght", 400}, std::nullopt},
        {{{"wght", 699.5}}, {"wght", 400}, std::nullopt},
        // m01 sits at the default; "Plain" lacks the tag and counts there too, but m01 comes first.
        {{{"wght", 400}}, {"wght", 400}, "a master already exists at wght 400: \"Regular\""},
        // A new axis: every master stands at its default, 100.
        {{{"wght", 700}, {"wdth", 80}}, {"wdth", 100}, std::nullopt},
        {{{"wght", 700}}, {"wdth", 100}, "a master already exists at wdth 100: \"Bold\""},
        {{{"wght", 87.5}}, {"wght", 400}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal.value_or("free"));
        const auto refusal = automate::check_free_location(font, c.loc, c.axis);
        EXPECT_EQ(refusal.has_value(), c.refusal.has_value());
        // A mismatch in presence has already failed on the line above; this guard only keeps an
        // empty optional from being dereferenced.
        if (refusal && c.refusal) EXPECT_EQ(refusal->detail, *c.refusal);
    }
    EXPECT_EQ(automate::location_value_text(87.5), "87.5");
    // Noise far below the decimals that matter must not show up in a message, while a real half
    // such as 87.5 stays.
    EXPECT_EQ(automate::location_value_text(700.0000001), "700");
    EXPECT_EQ(automate::location_value_text(-8), "-8");
}

TEST(DerivedLocations, IdentifiersAxesAndSource) {
    model::Font font;
    // The gap in the ids is deliberate: a number taken from the count of two masters would give
    // m03 a second time. The expected id is m04.
    font.masters = {master_at("m01", "A", {}), master_at("m03", "B", {})};
    // The width marks the m03 layer, so finding 321 in the new layer shows that it was copied from
    // the named source and not from m01.
    test::add(font, "a").layers["m03"].width = 321;
    auto id = automate::add_master_from(font, "m03", "C", {{"wght", 1}});
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, "m04");
    EXPECT_EQ(font.glyphs[0].layers.at("m04").width, 321);
    EXPECT_EQ(font.masters.back().location.at("wght"), 1);

    // An existing axis widens but keeps its default and name.
    font.axes.push_back({"wght", "Poids", 300, 400, 500, {}});
    // The fourth argument is the value for masters that lack the tag, not a new minimum: the
    // minimum stays 300 although 100 is passed. The fifth must fit on the axis, so the maximum
    // grows from 500 to 900.
    automate::ensure_axis(font, "wght", "Weight", 100, 900);
    EXPECT_EQ(font.axes[0].name, "Poids");
    EXPECT_EQ(font.axes[0].default_, 400);
    EXPECT_EQ(font.axes[0].min, 300);
    EXPECT_EQ(font.axes[0].max, 900);
    EXPECT_EQ(font.masters[0].location.at("wght"), 100);  // lacked it: gets the given default
    EXPECT_EQ(font.masters[2].location.at("wght"), 1);    // had it: kept

    struct Case {
        std::vector<model::Master> masters;
        bool axis;
        std::string expected;
    };
    // The choice goes in steps. A master at the axis default wins, and one without the tag counts
    // as standing there, hence m05. Failing that, the name Regular is matched without regard to
    // case or outer spaces, hence m02 at 500. Failing both, the first master is taken. Without an
    // axis the name decides straight away, so Light does not win by being first.
    const Case cases[] = {
        {{master_at("m01", "Light", {{"wght", 300}}), master_at("m02", "Book", {{"wght", 400}})}, true, "m02"},
        {{master_at("m01", "Light", {{"wght", 300}}), master_at("m02", "  REGULAR ", {{"wght", 500}})}, true, "m02"},
        {{master_at("m01", "Light", {{"wght", 300}}), master_at("m02", "Bold", {{"wght", 700}})}, true, "m01"},
        {{master_at("m01", "Light", {}), master_at("m02", "Regular", {})}, false, "m02"},
        {{master_at("m05", "Lacks", {}), master_at("m02", "Regular", {{"wght", 400}})}, true, "m05"},
    };
    for (const auto& c : cases) {
        model::Font f;
        f.masters = c.masters;
        if (c.axis) f.axes.push_back({"wght", "Weight", 100, 400, 900, {}});
        EXPECT_EQ(automate::automation_source(f), c.expected);
    }
    model::Font none;
    // A new Font already has a master, so the list must be emptied to reach this case.
    none.masters.clear();
    EXPECT_EQ(automate::automation_source(none), "");
}

TEST(WeightMasters, BrushChanges) {
    struct Case {
        automate::BrushChange change;
        brush::Nib nib;
        double min, max, edge;
        double want_min, want_max, want_edge;
    };
    // widen adds twice its first argument to min and max, and twice its second to the edge of a
    // broad nib; a round nib keeps its edge. So widen(5, 2.5) takes 8 to 18, 130 to 140 and edge 4
    // to 9. Results stop at 1: 12 − 20 gives 1, not −8. scale multiplies min and max and leaves
    // the edge alone even on a broad nib; there a width of 1 times 0.6 ends as 1 for min but 2 for
    // max.
    const Case cases[] = {
        {automate::BrushChange::widen(-10, -5), brush::Nib::Round, 12, 30, 4, 1, 10, 4},
        {automate::BrushChange::widen(-10, -5), brush::Nib::Round, 12, 14, 4, 1, 1, 4},  // max never below min
        {automate::BrushChange::widen(5, 2.5), brush::Nib::Broad, 8, 130, 4, 18, 140, 9},
        {automate::BrushChange::widen(-5, -4), brush::Nib::Broad, 8, 130, 4, 1, 120, 1},
        {automate::BrushChange::scale(0.6), brush::Nib::Round, 1, 1, 0, 1, 2, 0},
        {automate::BrushChange::scale(1.6), brush::Nib::Broad, 10, 20, 4, 16, 32, 4},
    };
    for (const auto& c : cases) {
        model::Brush b;
        b.nib = c.nib;
        b.min = c.min;
        b.max = c.max;
        b.edge = c.edge;
        c.change.apply(b);
        EXPECT_EQ(b.min, c.want_min);
        EXPECT_EQ(b.max, c.want_max);
        EXPECT_EQ(b.edge, c.want_edge);
    }
}

TEST(WeightMasters, InkedLayersKeepTheirSkeletonAndPullTheirEnds) {
    model::Layer layer;
    layer.ink = model::Brush{};
    layer.ink->min = 10;
    layer.ink->max = 10;  // width 10 at every pressure; +2·dx on each end
    // Four kinds of stroke: open with both ends free, open with one capped end, open but with its
    // ends nearly touching, and closed. Only free ends may be pulled in.
    layer.contours = {test::contour({on(0, 0), on(100, 0)}, false),
                      test::contour({on(0, 100), on(100, 100)}, false),
                      test::contour({on(0, 200), on(50, 250), on(1, 200)}, false),  // ends 1 unit apart
                      test::contour({on(0, 300), on(0, 400), on(100, 400), on(100, 300)}, true)};
    // An explicit cap on one end only, so the other end of the same stroke shows that the
    // exemption is per end and not per contour.
    layer.contours[1].nodes[0].cap = 1.0;
    model::Layer copy = layer;
    ASSERT_TRUE(automate::embolden_layer(layer, {20, 10, true, false, true}, true));
    EXPECT_EQ(layer.ink->min, 50);
    EXPECT_EQ(layer.ink->max, 50);
    // Each end moves in by half the growth of 40.
    EXPECT_EQ(layer.contours[0].nodes[0].pos(), (geom::Point{20, 0}));
    EXPECT_EQ(layer.contours[0].nodes[1].pos(), (geom::Point{80, 0}));
    EXPECT_EQ(layer.contours[1].nodes[0].pos(), (geom::Point{0, 100}));  // capped
    EXPECT_EQ(layer.contours[1].nodes[1].pos(), (geom::Point{80, 100}));
    // Ends 1 unit apart count as a closed loop. Pulling them in would open a gap in the drawing,
    // so this contour stays put like the truly closed one.
    EXPECT_EQ(layer.contours[2], copy.contours[2]);
    EXPECT_EQ(layer.contours[3], copy.contours[3]);
    // keep_height off: the brush widens, nothing moves.
    model::Layer loose = copy;
    ASSERT_TRUE(automate::embolden_layer(loose, {20, 10, false, false, true}, true));
    EXPECT_EQ(loose.contours, copy.contours);
    model::Layer plain;
    // A layer without a brush has nothing to widen; false reports that to the caller.
    EXPECT_FALSE(automate::widen_inked_layer(plain, automate::BrushChange::widen(3, 3), true));
}

TEST(WeightMasters, OutlineLayersGrowAndKeepTheirTopUnlessBelowTheBaseline) {
    model::Layer stem;
    stem.contours = {test::contour({on(100, 0), on(200, 0), on(200, 500), on(100, 500)})};
    model::Layer grown = stem;
    // The offset of 10 and 6 first gives x 90 to 210 and a top of 506, and the height is then
    // scaled by 500/506. The widths stay as offset.
    ASSERT_TRUE(automate::embolden_layer(grown, {10, 6, true, false, true}, true));
    const geom::Rect box = geom::bbox(grown.outline());
    EXPECT_EQ(box.x0, 90);
    EXPECT_EQ(box.x1, 210);
    EXPECT_EQ(box.y1, 500);  // scaled back to its old top
    model::Layer below;
    // The top lies on the baseline. Scaling about the baseline could not bring a top of 6 back to
    // 0 without flattening the shape, so the offset result is kept.
    below.contours = {test::contour({on(100, -300), on(200, -300), on(200, 0), on(100, 0)})};
    ASSERT_TRUE(automate::embolden_layer(below, {10, 6, true, false, true}, true));
    EXPECT_EQ(geom::bbox(below.outline()).y1, 6);  // offset, not rescaled
    model::Layer empty;
    // Nothing to embolden: neither contours nor a brush.
    EXPECT_FALSE(automate::embolden_layer(empty, {}, true));
}

// A font whose masters' thickness is the brush width of one inked glyph.
model::Font thickness_font(const std::vector<std::tuple<std::string, double, double, double>>& masters) {
    model::Font font;
    font.masters.clear();
    auto& g = test::add(font, "a");
    for (const auto& [name, wght, thickness, wdth] : masters) {
        model::Location loc{{"wght", wght}};
        // 0 stands for no wdth at all, so the master has a location on the weight axis only.
        if (wdth != 0) loc["wdth"] = wdth;
        // These ids have no leading zero, so tests that use this font must ask for m1, not m01.
        const std::string id = "m" + std::to_string(font.masters.size() + 1);
        font.masters.push_back(master_at(id, name, loc));
        model::Layer l;
        l.ink = model::Brush{};
        // With min equal to max the width does not depend on pressure, and the measured thickness
        // is exactly the given number.
        l.ink->min = thickness;
        l.ink->max = thickness;
        g.layers[id] = l;
    }
    return font;
}

TEST(WeightMasters, Warnings) {
    struct Case {
        std::vector<std::tuple<std::string, double, double, double>> masters;  // the new one is last
        std::optional<std::string> english;
        // Empty means that the French text is not compared; an empty english means that no warning
        // may appear.
        std::optional<std::string> french;
    };
    // The neighbours are the nearest masters on either side. Light at 300 with 50 and Bold at 700
    // with 150 put the expected thickness at 500 at 50 + 100 · 200/400 = 100. Being close to a
    // neighbour is enough for its warning: 52 is above 50 and still counts as no bolder. 140 is
    // far enough from Bold but 40 off the expected value, so it is off the axis, while 110 passes.
    const Case cases[] = {
        {{{"Light", 300, 50, 0}, {"Bold", 700, 150, 0}, {"New", 500, 52, 0}},
         "the new master is no bolder than \"Light\" (thickness 52 against 50): start from another master or "
         "increase the offset",
         "le nouveau master n’est pas plus gras que « Light » (épaisseur 52 contre 50) : partez d’un autre master ou "
         "augmentez le décalage"},
        {{{"Light", 300, 50, 0}, {"Bold", 700, 150, 0}, {"New", 500, 143, 0}},
         "the new master is as bold as \"Bold\" (thickness 143 against 150): start from another master or reduce "
         "the offset",
         "le nouveau master est aussi gras que « Bold » (épaisseur 143 contre 150) : partez d’un autre master ou "
         "réduisez le décalage"},
        {{{"Light", 300, 50, 0}, {"Bold", 700, 150, 0}, {"New", 500, 140, 0}},
         "the new master is off the axis: thickness 140, about 100 expected between \"Light\" and \"Bold\"; start "
         "from another master or change the offset",
         "le nouveau master s’écarte de l’axe : épaisseur 140, environ 100 attendu entre « Light » et « Bold » ; "
         "partez d’un autre master ou changez le décalage"},
        {{{"Light", 300, 50, 0}, {"Bold", 700, 150, 0}, {"New", 500, 110, 0}}, std::nullopt, std::nullopt},
        // Only heavier masters: "not bolder" cannot fire, "as bold" can.
        {{{"Bold", 700, 150, 0}, {"Same", 500, 10, 0}, {"New", 500, 148, 0}},
         "the new master is as bold as \"Bold\" (thickness 148 against 150): start from another master or reduce "
         "the offset",
         std::nullopt},
        // A master elsewhere on a second axis is no neighbour.
        {{{"Wide", 300, 200, 150}, {"New", 500, 100, 100}}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        model::Font font = thickness_font(c.masters);
        const std::string id = font.masters.back().id;
        const auto warning = automate::weight_warning(font, id);
        EXPECT_EQ(warning.has_value(), c.english.has_value());
        if (warning && c.english) EXPECT_EQ(warning->detail, *c.english);
        if (warning && c.french) EXPECT_EQ(warning->detail_fr, *c.french);
    }
}

TEST(WeightMasters, AxisFromBrush) {
    model::Font font = thickness_font({{"Regular", 400, 40, 0}});
    // The helper adds a brush but no contour; this open stroke gives the brush something to draw.
    font.glyphs[0].layers["m1"].contours = {test::contour({on(0, 0), on(0, 500)}, false)};
    // Of the two flags only the second is set, so only Bold comes back. Its factor is 1.6, which
    // takes the brush from 40 to 64.
    auto made = automate::weight_axis_from_brush(font, "m1", false, true, 0.6, 1.6, true);
    ASSERT_TRUE(made) << made.error().detail;
    EXPECT_EQ(*made, std::vector<std::string>{"m02"});
    EXPECT_EQ(font.masters.back().name, "Bold");
    EXPECT_EQ(font.glyphs[0].layers.at("m02").ink->min, 64);
    model::Font bare;
    // Both flags are set, yet the default master has no brush to scale, so the call must refuse
    // instead of adding plain copies.
    EXPECT_EQ(automate::weight_axis_from_brush(bare, "m01", true, true, 0.6, 1.6, true).error().detail,
              "no inked layer in this master: skeletonise the drawing first (Path › Skeletonise the drawing)");
}

TEST(WidthItalic, WidthMasters) {
    model::Font font;
    auto& l = test::add(font, "l");
    l.layers["m01"].contours = {test::contour({on(100, 0), on(200, 0), on(200, 700), on(100, 700)})};
    l.layers["m01"].width = 300;
    // The glyph l is filled in before this call, since adding another glyph may move the ones
    // already in the font.
    auto& e = test::add(font, "eacute");
    e.layers["m01"].components = {test::component("e", 120, 0)};
    font.masters[0].kerning["l"]["l"] = -35;
    font.masters[0].kerning["e"]["l"] = 10;
    auto id = automate::width_master_p(font, "m01", "Condensed", 0.8, true, true, progress::none());
    ASSERT_TRUE(id) << id.error().detail;
    EXPECT_EQ(font.axes[0].tag, "wdth");
    EXPECT_EQ(font.axes[0].min, 80);
    EXPECT_EQ(font.axes[0].default_, 100);
    // The source stands at 100, which is both default and maximum, so a condensed master extends
    // the axis downwards only.
    EXPECT_EQ(font.axes[0].max, 100);
    EXPECT_EQ(font.masters[0].location.at("wdth"), 100);
    EXPECT_EQ(font.masters[1].location.at("wdth"), 80);
    // Stem 100 at factor 0.8: scaled to 80..160, then 10 more on each side.
    const auto& nl = font.glyphs[0].layers.at(*id);
    const geom::Rect box = geom::bbox(nl.outline());
    // The added 10 on each side is half of the 20 that scaling took, so the stem measures 100
    // again. The advance below is plain 300 · 0.8 = 240 and ignores this correction.
    EXPECT_EQ(box.x0, 70);
    EXPECT_EQ(box.x1, 170);
    EXPECT_EQ(nl.width, 240);
    // Only the offset shrinks, 120 · 0.8 = 96. The matrix stays at 1 because the base glyph gets a
    // narrowed layer of its own, and scaling here would narrow it twice.
    EXPECT_EQ(font.glyphs[1].layers.at(*id).components[0].xform, (geom::Affine{1, 0, 0, 1, 96, 0}));
    EXPECT_EQ(font.masters[1].kerning.at("l").at("l"), -28);
    EXPECT_EQ(font.masters[1].kerning.at("e").at("l"), 8);
    // Factor 1 from the same source is refused; 0.9 rounds −35 to −32.
    EXPECT_FALSE(automate::width_master_p(font, "m01", "Same", 1.0, true, true, progress::none()));
    auto ninety = automate::width_master_p(font, "m01", "Semi", 0.9, false, true, progress::none());
    ASSERT_TRUE(ninety);
    // −35 · 0.9 is −31.5, a tie that goes away from zero.
    EXPECT_EQ(font.master(*ninety)->kerning.at("l").at("l"), -32);
}

TEST(WidthItalic, ItalicMasters) {
    model::Font font;
    font.masters[0].x_height = 500;
    auto& g = test::add(font, "x");
    g.layers["m01"].contours = {test::contour({on(100, 250), on(100, 500), on(0, 0)})};
    auto& a = test::add(font, "aacute");
    a.layers["m01"].components = {test::component("acute", 200, 500)};
    const double h = 0.2;
    // Chosen so that its tangent is 0.2, which gives the component check below a round result.
    const double angle = std::atan(h) * 180.0 / M_PI;
    auto id = automate::italic_master_p(font, "m01", "Italic", 10, true, progress::none());
    ASSERT_TRUE(id);
    const auto& nodes = font.glyphs[0].layers.at(*id).contours[0].nodes;
    // The slant turns about half the x-height, 250, so a node at that height does not move.
    EXPECT_EQ(nodes[0].pos(), (geom::Point{100, 250}));
    // 250 above the pivot at 10 degrees is 250 · 0.1763 = 44.08, and the coordinate is rounded to
    // 144.
    EXPECT_EQ(nodes[1].pos(), (geom::Point{144, 500}));
    EXPECT_EQ(font.masters[1].italic_angle, 10);
    EXPECT_EQ(font.masters[1].location.at("ital"), 1);
    EXPECT_EQ(font.masters[0].location.at("ital"), 0);
    // Angle 0 is refused only when a master stands at ital 1 already.
    EXPECT_FALSE(automate::italic_master_p(font, "m01", "Again", 0, true, progress::none()));
    // A fresh font is needed, because the first one already has a master at ital 1 and would
    // refuse another.
    model::Font upright;
    test::add(upright, "aacute").layers["m01"].components = {test::component("acute", 200, 500)};
    auto slanted = automate::italic_master_p(upright, "m01", "Italic", angle, true, progress::none());
    ASSERT_TRUE(slanted);
    const auto& x = upright.glyphs[0].layers.at(*slanted).components[0].xform;
    // The offset moves by its full height, 500 · 0.2 = 100, with no pivot subtracted: the slanted
    // base glyph already accounts for the pivot. For the same reason the matrix gets no shear, and
    // c stays 0.
    EXPECT_NEAR(x.e, 300, 1e-9);
    EXPECT_EQ(x.f, 500);
    EXPECT_EQ(x.a, 1);
    EXPECT_EQ(x.c, 0);
}

TEST(WidthItalic, CancelledDerivationStillReturnsTheMaster) {
    model::Font font;
    test::add(font, "a").layers["m01"].contours = {test::square(0, 0, 100)};
    progress::Progress p;
    // Set before the call, so the work stops ahead of the first glyph. The master and its copied
    // layers are already in the font by then, and the caller gets an id with no error: the
    // unchanged width, despite a factor of 0.5, is what shows that nothing was scaled.
    p.cancel = true;
    auto id = automate::width_master_p(font, "m01", "C", 0.5, false, true, p);
    ASSERT_TRUE(id);
    EXPECT_EQ(p.done.load(), 0u);
    EXPECT_EQ(font.glyphs[0].layers.at(*id).width, font.glyphs[0].layers.at("m01").width);
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

// Mulish: a master derived from ExtraLight at wght 450 keeps the node structure, so the family
// still interpolates and compiles to a variable font that ots-sanitize accepts; the warning
// tells a copy that is not bolder and one as bold as Bold, and nothing halfway.
TEST(WeightMasters, MulishDerivedMasterInterpolatesAndCompiles) {
    const auto path = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing";
    auto source = open::open_font(path);
    ASSERT_TRUE(source) << source.error();
    // The family's own issues are the baseline; the derived master must not add to them.
    const auto issues_before = interp::glyph_issues(*source);
    const double light = *propose::stem_width(*source, "m01");
    const double bold = *propose::stem_width(*source, "m02");
    struct Case {
        double dx;
        const char* warning_start;  // none: no warning
    };
    // Offsetting by dx widens a stem by 2 · dx. Half the difference therefore reaches the
    // thickness of Bold, a quarter lands midway, and 0 leaves a plain copy.
    const Case cases[] = {
        {0, "the new master is no bolder than \"ExtraLight\""},
        {(bold - light) / 2, "the new master is as bold as \"Bold\""},
        {(bold - light) / 4, nullptr},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case: a second master at 450 in the same font would be refused.
        model::Font font = *source;
        automate::EmboldenParams params;
        params.dx = c.dx;
        auto id = automate::weight_master_p(font, "m01", "Derived", 450, params, true, progress::none());
        ASSERT_TRUE(id) << id.error().detail;
        const auto warning = automate::weight_warning(font, *id);
        if (c.warning_start) {
            ASSERT_TRUE(warning) << c.dx;
            EXPECT_TRUE(warning->detail.starts_with(c.warning_start)) << warning->detail;
        } else {
            EXPECT_FALSE(warning) << warning->detail;
        }
        // Only the midway master goes on to interpolation and compiling; the other two cases end
        // with their warning.
        if (c.warning_start) continue;
        EXPECT_EQ(interp::glyph_issues(font), issues_before);
        // The stem is measured on the derived drawing, so 2 units are allowed around the midpoint.
        EXPECT_NEAR(*propose::stem_width(font, *id), (light + bold) / 2, 2.0);
        auto bytes = compile::compile(font);
        ASSERT_TRUE(bytes) << bytes.error();
        if (!std::filesystem::exists("/usr/bin/ots-sanitize")) GTEST_SKIP() << "ots-sanitize missing";
        test::TempDir dir;
        const auto ttf = dir / "derived.ttf";
        test::write_file(ttf, std::string(bytes->begin(), bytes->end()));
        const auto ots = test::run_program({"/usr/bin/ots-sanitize", ttf.string()});
        EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
        auto reread = sfnt::Compiled::create(*bytes);
        ASSERT_TRUE(reread);
        // The new master must sit on the family's existing weight axis and not bring in a second
        // one.
        ASSERT_EQ(reread->axes().size(), 1u);
        EXPECT_EQ(reread->axes()[0].tag, "wght");
    }
}

}  // namespace
}  // namespace quillery
