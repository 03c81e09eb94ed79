// Layers drawn with a brush leave the editor as their ink: in the sources handed to the
// compiler and to people, in the outlines of the PostScript road, and in the vertical reach.
#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "core/brush/brush.h"
#include "core/brush/static_facility.h"
#include "core/compile/compile.h"
#include "core/model/glyph.h"
#include "core/ufo/ufo.h"
#include "core/vmetrics/vmetrics.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using test::on;

model::Brush felt(double width) {
    model::Brush b = model::Brush::presets()[0];  // round, untapered: cut into pieces at corners
    b.min = width;
    b.max = width;
    return b;
}

model::Contour inked_sources_stroke(std::initializer_list<model::Node> nodes) {
    model::Contour c = test::contour(nodes, false);
    c.nodes.front().kind = model::NodeKind::Move;
    return c;
}

model::Layer inked_layer(model::Contour c, double width) {
    model::Layer l;
    l.width = 600;
    l.ink = felt(width);
    l.contours = {std::move(c)};
    return l;
}

model::Font two_masters() {
    model::Font font;
    font.info.family = "Ink";
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 100, 900, {}});
    font.masters[0].name = "Light";
    font.masters[0].location["wght"] = 100;
    font.add_master("Bold", "m02");
    font.masters[1].location["wght"] = 900;
    return font;
}

// The point types of every contour: two outlines interpolate when these are equal.
std::vector<std::vector<ufo::PointType>> structure(const ufo::UfoGlyph& g) {
    std::vector<std::vector<ufo::PointType>> out;
    for (const auto& c : g.contours) {
        out.emplace_back();
        for (const auto& p : c.points) out.back().push_back(p.type);
    }
    return out;
}

const ufo::UfoGlyph& glyph_in(const ufo::UfoFont& ufo, const std::string& layer, const std::string& name) {
    const ufo::UfoLayer* l = ufo.layer(layer);
    if (!l) throw std::runtime_error("no layer " + layer);
    const ufo::UfoGlyph* g = l->find(name);
    if (!g) throw std::runtime_error("no glyph " + name);
    return *g;
}

TEST(InkedSources, OneMasterWritesTheMergedInkForPeopleAndForTheCompiler) {
    model::Font font;
    font.info.family = "Ink";
    model::Glyph& g = test::add(font, "l", 'l');
    const std::string m = font.masters[0].id;
    g.layers[m] = inked_layer(inked_sources_stroke({on(100, 0), on(100, 600), on(400, 600)}), 60);
    g.layers[m].contours.push_back(test::square(300, 0, 100));  // a closed contour joins the ink
    const auto [ink, merged] = brush::ink_for_static_checked(g.layers[m]);
    ASSERT_TRUE(merged);
    ASSERT_FALSE(ink.contours.empty());
    for (bool for_build : {true, false}) {
        SCOPED_TRACE(for_build);
        const ufo::UfoFont ufo = ufo::to_ufo(font, font.masters[0], for_build);
        const ufo::UfoGlyph& out = glyph_in(ufo, "public.default", "l");
        ASSERT_EQ(out.contours.size(), ink.contours.size());
        for (const auto& c : out.contours) EXPECT_NE(c.points.front().type, ufo::PointType::move) << "no open stroke";
        EXPECT_EQ(out.width, 600);
    }
    std::vector<std::string> unmerged;
    ASSERT_TRUE(ufo::sources_for_build(font, &unmerged));
    EXPECT_TRUE(unmerged.empty());
}

// Masters whose strokes turn at different nodes are cut at every node where any of them
// turns, so the sources of each master, and of an intermediate layer, interpolate.
TEST(InkedSources, MastersAndIntermediateLayersAreCutAtTheSameNodes) {
    struct Case {
        const char* what;
        model::Contour light, bold, middle;
        std::size_t pieces;
    };
    const Case cases[] = {
        {"corners at different nodes",
         inked_sources_stroke({on(100, 0), on(100, 300), on(100, 600), on(400, 600)}),
         inked_sources_stroke({on(100, 0), on(400, 0), on(400, 300), on(400, 600)}),
         inked_sources_stroke({on(100, 0), on(250, 150), on(400, 300), on(400, 600)}), 3},
        {"the same corner",
         inked_sources_stroke({on(100, 0), on(100, 600), on(400, 600)}),
         inked_sources_stroke({on(100, 0), on(100, 650), on(500, 650)}),
         inked_sources_stroke({on(100, 0), on(100, 620), on(450, 620)}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model::Font font = two_masters();
        model::Glyph& g = test::add(font, "l", 'l');
        g.layers["m01"] = inked_layer(c.light, 40);
        g.layers["m02"] = inked_layer(c.bold, 120);
        g.layers["{wght=500}"] = inked_layer(c.middle, 80);
        auto sources = ufo::sources_for_build(font);
        ASSERT_TRUE(sources) << sources.error();
        ASSERT_EQ(sources->ufos.size(), 2u);
        const auto light = structure(glyph_in(sources->ufos[0].second, "public.default", "l"));
        const auto bold = structure(glyph_in(sources->ufos[1].second, "public.default", "l"));
        const auto middle = structure(glyph_in(sources->ufos[0].second, "{wght=500}", "l"));
        EXPECT_EQ(light.size(), c.pieces);
        EXPECT_EQ(light, bold);
        EXPECT_EQ(light, middle);
    }
}

// The compiler's own drawing of a layer (the PostScript road) is its ink, with components.
TEST(InkedSources, GlyphOutlineDrawsTheInkAndPlacesComponents) {
    model::Font font;
    const std::string m = font.masters[0].id;
    test::add(font, "l").layers[m] = inked_layer(inked_sources_stroke({on(100, 0), on(100, 600)}), 60);
    test::add(font, "ll").layers[m].components = {test::component("l"), test::component("l", 300, 0)};
    const geom::BezPath one = compile::glyph_outline(font, font.glyph("l")->layers.at(m), m, 0);
    ASSERT_FALSE(one.empty());
    const geom::Rect box = geom::bbox(one);
    EXPECT_NEAR(box.x0, 70, 1);
    EXPECT_NEAR(box.x1, 130, 1);
    const geom::Rect pair = geom::bbox(compile::glyph_outline(font, font.glyph("ll")->layers.at(m), m, 0));
    EXPECT_NEAR(pair.x1, 430, 1);
    EXPECT_NEAR(pair.y1, 630, 1);
}

// The reach of a master ranks inked layers by their skeleton grown by half the widest brush,
// and reports the ink they draw.
TEST(InkedSources, VerticalReachReportsTheDrawnInk) {
    struct Case {
        const char* what;
        double pressure;       // of the stroke's nodes: the ink is thinner than the brush's max
        double rival_top;      // a plain glyph's top
        double lift;           // a composite places the inked glyph this much higher
        const char* top_glyph;
        double top;
    };
    const Case cases[] = {
        {"thin ink under its grown box loses to a plain glyph", 0.0, 515, 0, "o", 515},
        {"full pressure reaches the grown box", 1.0, 515, 0, "l", 540},
        {"thin ink above the plain glyph", 0.0, 505, 0, "l", 510},
        {"a composite lifts the ink", 0.0, 515, 100, "L", 610},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model::Font font;
        const std::string m = font.masters[0].id;
        model::Brush b = felt(80);
        b.min = 20;
        b.gamma = 1;
        model::Layer ink;
        ink.ink = b;
        ink.width = 400;
        ink.contours = {inked_sources_stroke({on(50, 500), on(350, 500)})};
        for (auto& n : ink.contours[0].nodes) n.w = c.pressure;
        test::add(font, "l", 'l').layers[m] = ink;
        test::add(font, "o", 'o').layers[m].contours = {test::square(0, c.rival_top - 100, 100)};
        if (c.lift > 0) test::add(font, "L", 'L').layers[m].components = {test::component("l", 0, c.lift)};
        const auto cheap = vmetrics::layer_bounds(font, font.glyph("l")->layers.at(m), m);
        ASSERT_TRUE(cheap);
        EXPECT_NEAR(cheap->y1, 540, 0.5);
        EXPECT_TRUE(vmetrics::has_ink(font, font.glyph(c.lift > 0 ? "L" : "l")->layers.at(m), m));
        const auto e = vmetrics::master_extent(font, m);
        EXPECT_EQ(e.top_glyph, c.top_glyph);
        EXPECT_EQ(e.top, c.top);
    }
}

// Strokes whose union fails stand as cut pieces, and every road that inks them for a static
// font says the glyph among its warnings, once, in both languages: the TrueType build, the
// PostScript one, a static instance of each, and the UFO export's list beside its path.
TEST(InkedSources, AFailedUnionIsSaidByEveryRoad) {
    model::Font font;
    font.info.family = "Crossed";
    const std::string m = font.masters[0].id;
    model::Glyph& x = test::add(font, "x", 'x');
    x.layers[m] = inked_layer(inked_sources_stroke({on(50, 0), on(450, 500)}), 60);
    x.layers[m].contours.push_back(inked_sources_stroke({on(50, 500), on(450, 0)}));
    test::add(font, "o", 'o').layers[m].contours = {test::square(50, 0, 400)};
    model::Instance instance;
    instance.name = font.masters[0].name;
    font.instances.push_back(instance);
    font.reindex();
    const edit::BooleanFacility no_union = [](const geom::BezPath& a, const geom::BezPath& b, geom::FillRule f,
                                              geom::BoolOp op) -> std::expected<std::vector<geom::BezPath>, geom::BoolFailure> {
        if (op == geom::BoolOp::Union) return std::unexpected(geom::BoolFailure{"refused", "refused"});
        return geom::boolean_op(a, b, f, op);
    };
    using Build = std::function<compile::Result(std::vector<compile::Error>*)>;
    const struct {
        const char* road;
        Build build;
    } roads[] = {
        {"compile", [&](auto* w) { return compile::compile(font, {.warnings = w}); }},
        {"master ttf", [&](auto* w) { return compile::compile_master(font, m, {.warnings = w}); }},
        {"master otf", [&](auto* w) { return compile::compile_master_otf(font, m, w); }},
        {"instance ttf", [&](auto* w) { return compile::compile_instance(font, font.instances[0], {.warnings = w}); }},
        {"instance otf", [&](auto* w) { return compile::compile_instance_otf(font, font.instances[0], w); }},
    };
    const brush::LentStaticFacility failing(no_union);
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        std::vector<compile::Error> warnings;
        auto built = r.build(&warnings);
        ASSERT_TRUE(built) << built.error();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].kind, compile::Error::Kind::overlaps_not_merged);
        EXPECT_EQ(warnings[0].glyph, "x");
        EXPECT_EQ(warnings[0].message_in(true), "exported without merging overlaps (overlapping contours, the union failed) : x");
        EXPECT_EQ(warnings[0].message_in(false),
                  "exporté sans fusion des chevauchements (contours superposés, l’union a échoué) : x");
        // Asked for no warnings, the build is the same.
        auto quiet = r.build(nullptr);
        ASSERT_TRUE(quiet);
        EXPECT_EQ(*quiet, *built);
    }
    test::TempDir dir;
    std::vector<std::string> unmerged;
    ASSERT_TRUE(ufo::export_sources(font, (dir / "sources").string(), false, &unmerged));
    EXPECT_EQ(unmerged, std::vector<std::string>{"x"});
    unmerged.clear();
    ASSERT_TRUE(ufo::sources_for_build(font, &unmerged));
    EXPECT_EQ(unmerged, std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace quillery
