// Compatibility texts, interpolated layers and static instances.
#include <gtest/gtest.h>

#include "core/interp/interp.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using model::NodeKind;
using test::contour;
using test::on;
using test::square;

// No-break space. The French texts put it between a count and its noun and before a colon, while a
// number that follows its noun, as in "contour 1", keeps an ordinary space.
constexpr const char* NB = "\u00A0";

// The anchors all land at the origin, so layers built here differ in anchor names and order but
// not in anchor positions; a test that needs positions or a width sets them afterwards.
model::Layer layer_with(std::vector<model::Contour> contours, std::vector<model::Component> comps = {},
                        std::vector<std::string> anchors = {}) {
    model::Layer l;
    l.contours = std::move(contours);
    l.components = std::move(comps);
    for (auto& a : anchors) l.anchors.push_back({a, 0, 0});
    return l;
}

TEST(InterpCompat, PairTestTexts) {
    auto four = [](double d) { return square(d, d, 100 + d); };
    model::Contour open_c = square(0, 0, 10);
    open_c.closed = false;
    // curve_c and line_c are the same square plus a fifth node at (5, 5) and differ in that node's
    // kind alone, so node 5 is the first difference to report.
    model::Contour curve_c = square(0, 0, 10);
    curve_c.nodes.push_back(on(5, 5, NodeKind::Curve));
    model::Contour line_c = square(0, 0, 10);
    line_c.nodes.push_back(on(5, 5, NodeKind::Line));
    // The off-curve points sit at different places in the two contours, but the kinds match node
    // by node, which is what compatibility asks for.
    model::Contour offs1 = contour({on(0, 0), test::off(1, 1), test::off(2, 2), test::curve(3, 0)});
    model::Contour offs2 = contour({on(0, 0), test::off(9, 1), test::off(2, 7), test::curve(3, 0)});
    struct Case {
        const char* what;
        model::Layer a, b;
        // No text means that the two layers are compatible.
        std::optional<std::string> en, fr;
    };
    // A std::string rather than the bare constant, so that the + between literals in the table
    // below compiles.
    const std::string s = std::string(NB);
    // One difference is reported for each pair, the first one met. With contours of 4 and 4 nodes
    // against 5 and 4, the second also open, the text names contour 1's node count and stops
    // there. Components are compared by position, so the same two names swapped are a difference,
    // while anchors are compared as a set of names and may come in either order.
    std::vector<Case> cases = {
        {"same structure, other positions", layer_with({four(0)}), layer_with({four(7)}), {}, {}},
        {"contour counts", layer_with({four(0), four(1)}), layer_with({four(0), four(1), four(2)}), "2 contours against 3",
         "2" + s + "contours contre 3"},
        {"plural kept for one", layer_with({four(0)}), layer_with({four(0), four(1)}), "1 contours against 2",
         "1" + s + "contours contre 2"},
        {"node count of contour 1 before the open flag of contour 2",
         layer_with({four(0), square(0, 0, 5)}), layer_with({line_c, open_c}), "contour 1: 4 nodes against 5",
         "contour 1" + s + ": 4" + s + "nœuds contre 5"},
        {"open against closed", layer_with({four(0)}), layer_with({open_c}), "contour 1: open on one side, closed on the other",
         "contour 1" + s + ": ouvert d’un côté, fermé de l’autre"},
        {"curve against line at node 5", layer_with({curve_c}), layer_with({line_c}), "contour 1, node 5: different types",
         "contour 1, nœud 5" + s + ": types différents"},
        {"off-curve against off-curve", layer_with({offs1}), layer_with({offs2}), {}, {}},
        {"component counts", layer_with({}, {test::component("a")}), layer_with({}), "1 components against 0",
         "1" + s + "composants contre 0"},
        {"components in another order", layer_with({}, {test::component("a"), test::component("acutecomb")}),
         layer_with({}, {test::component("acutecomb"), test::component("a")}), "different components: a and acutecomb",
         "composants différents" + s + ": a et acutecomb"},
        {"anchors in another order", layer_with({}, {}, {"top", "bottom"}), layer_with({}, {}, {"bottom", "top"}), {}, {}},
        {"other anchor names", layer_with({}, {}, {"top"}), layer_with({}, {}, {"_top"}), "different anchors", "ancres différentes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag asks for French here; in interp::instance the last flag asks for English
        // instead.
        EXPECT_EQ(interp::incompatibility_in(c.a, c.b, false), c.en);
        EXPECT_EQ(interp::incompatibility_in(c.a, c.b, true), c.fr);
    }
}

// Light sits at 0, the default of the axis, and Bold at 1, so a weight in the tests is also the
// fraction of the way from Light to Bold.
model::Font interp_layers_two_masters() {
    model::Font f;
    f.axes = {model::Axis{"wght", "Weight", 0, 0, 1, {}}};
    f.masters = {model::Master{}, model::Master{}};
    f.masters[0].id = "m01", f.masters[0].name = "Light", f.masters[0].location = {{"wght", 0}};
    f.masters[1].id = "m02", f.masters[1].name = "Bold", f.masters[1].location = {{"wght", 1}};
    return f;
}

TEST(InterpCompat, GlyphIssues) {
    model::Font f = interp_layers_two_masters();
    f.masters.push_back(model::Master{});
    f.masters[2].id = "m03", f.masters[2].name = "Black", f.masters[2].location = {{"wght", 0.5}};
    // Two faults at once: Bold has no layer, and Black's empty layer does not match Light's one
    // contour. Masters are taken in order, so Bold's is the one reported.
    auto& missing = test::add(f, "missing");
    missing.layers["m01"] = layer_with({square(0, 0, 1)});
    missing.layers["m03"] = layer_with({});
    missing.layers.erase("m02");
    // Bold and Black disagree here, but Light, the master at the default, has no layer to measure
    // them against, so no issue is given.
    auto& unjudged = test::add(f, "unjudged");
    unjudged.layers["m02"] = layer_with({square(0, 0, 1)});
    unjudged.layers["m03"] = layer_with({});
    unjudged.layers.erase("m01");
    // The three masters agree on two contours; the intermediate layer has one. It is judged like a
    // master's layer, and the text names it by its key.
    auto& brace = test::add(f, "brace");
    for (auto id : {"m01", "m02", "m03"}) brace.layers[id] = layer_with({square(0, 0, 1), square(0, 0, 2)});
    brace.layers["{wght=0.6}"] = layer_with({square(0, 0, 1)});
    // Light alone has a layer, which would count as an issue if the glyph were exported; the list
    // over the whole font leaves it out.
    auto& hidden = test::add(f, "hidden");
    hidden.export_ = false;
    hidden.layers = {{"m01", layer_with({square(0, 0, 1)})}};
    f.reindex();

    EXPECT_EQ(interp::glyph_issue_in(f, *f.glyph("missing"), false), "Bold: missing layer");
    EXPECT_EQ(interp::glyph_issue_in(f, *f.glyph("missing"), true), std::string("Bold") + NB + ": calque absent");
    EXPECT_EQ(interp::glyph_issue_in(f, *f.glyph("unjudged"), false), std::nullopt);
    EXPECT_EQ(interp::glyph_issue_in(f, *f.glyph("brace"), false), "{wght=0.6}: 2 contours against 1");
    // The list follows the glyph order of the font, and its texts are the French ones.
    auto all = interp::glyph_issues(f);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].first, "missing");
    EXPECT_EQ(all[0].second, std::string("Bold") + NB + ": calque absent");
    EXPECT_EQ(all[1].first, "brace");
}

// Bold starts as a copy of Light, so the two stay compatible whatever values are changed. The
// numbers are chosen to land on fractions halfway: 100 and 201 give 150.5, 500 and 525 give 512.5.
model::Font weight_font() {
    model::Font f = interp_layers_two_masters();
    auto& g = test::add(f, "a", 'a');
    model::Layer light = layer_with({contour({on(100, 0), on(300, 0), on(300, 10)})}, {}, {"top", "bottom"});
    light.width = 500;
    light.anchors[0].x = 10;
    light.anchors[1].x = 20;
    model::Layer bold = light;
    bold.contours[0].nodes[0].x = 201;
    bold.width = 600;
    bold.anchors[0].x = 30;  // top
    bold.anchors[1].x = 40;  // bottom
    g.layers["m01"] = light;
    g.layers["m02"] = bold;
    f.masters[0].ascender = 750, f.masters[1].ascender = 760;
    f.masters[0].x_height = 500, f.masters[1].x_height = 525;
    f.masters[0].italic_angle = 0, f.masters[1].italic_angle = -12.5;
    // Each pair is stated by one master alone, which tests how the other's silence is read.
    f.masters[0].kerning["a"]["a"] = -40;
    f.masters[0].kerning["a"]["b"] = 0.8;
    f.masters[1].kerning["a"]["c"] = 0;
    f.reindex();
    return f;
}

TEST(InterpInstance, InterpolatedLayerAndInstance) {
    model::Font f = weight_font();
    auto ip = interp::Interpolator::make(f);
    auto layer = ip.layer(*f.glyph("a"), {{"wght", 0.5}});
    ASSERT_TRUE(layer);
    EXPECT_DOUBLE_EQ(layer->contours[0].nodes[0].x, 150.5);
    EXPECT_DOUBLE_EQ(layer->width, 550);
    // Anchors follow name order: bottom (20, 40) then top (10, 30).
    EXPECT_EQ(layer->anchors[0].name, "bottom");
    EXPECT_DOUBLE_EQ(layer->anchors[0].x, 30);

    // The result pairs the new font with the names of the glyphs that could not be interpolated;
    // here there are none.
    auto made = interp::instance(f, {{"wght", 0.5}}, "Medium", false);
    ASSERT_TRUE(made);
    const model::Font& r = made->first;
    EXPECT_TRUE(made->second.empty());
    ASSERT_EQ(r.masters.size(), 1u);
    // The single master keeps the id of the default one, and the instance's drawings are stored
    // under that id; the name is the one asked for.
    EXPECT_EQ(r.masters[0].id, "m01");
    EXPECT_EQ(r.masters[0].name, "Medium");
    EXPECT_TRUE(r.axes.empty());
    EXPECT_EQ(r.masters[0].ascender, 755);
    EXPECT_EQ(r.masters[0].x_height, 513);  // 512.5 away from zero
    // Unlike the line metrics, the angle is not rounded.
    EXPECT_DOUBLE_EQ(r.masters[0].italic_angle, -6.25);
    // A pair that one master lacks counts as 0 there: halfway from -40 to 0 is -20.
    EXPECT_EQ(r.masters[0].kerning.at("a").at("a"), -20);
    EXPECT_EQ(r.masters[0].kerning.at("a").at("b"), 0);  // 0.4 rounds to 0 and stays, hiding any group value
    EXPECT_EQ(r.masters[0].kerning.at("a").at("c"), 0);        // an explicit zero stays
    const auto& out = r.glyph("a")->layers.at("m01");
    // The drawing stays exact (150.5): the build rounds it once, after its conversion.
    EXPECT_DOUBLE_EQ(out.contours[0].nodes[0].x, 150.5);
    EXPECT_EQ(out.width, 550);
}

// The caret a static instance takes: each value both masters declare, interpolated and
// rounded; a value one master leaves out is left to the build (the slope from the italic angle,
// the offset 0).
TEST(InterpInstance, DeclaredCaretInterpolated) {
    using model::LineMetrics;
    struct Case {
        const char* what;
        // A pointer to member lets one table cover the offset, the rise and the run.
        std::optional<double> LineMetrics::* field;
        // No value means that the master declares none, which differs from a declared 0: with 0 on
        // one side and nothing on the other, the instance declares nothing.
        std::optional<double> light, bold;
        double at;
        std::optional<double> expected;
    };
    // Worked values: 10 + 0.25 × (-120) = -20 for the offset, and 1 + 0.5 × 999 = 500.5, rounded
    // to 501, for the rise.
    const Case cases[] = {
        {"offset halfway", &LineMetrics::caret_offset, 0.0, -120.0, 0.5, -60.0},
        {"offset a quarter of the way", &LineMetrics::caret_offset, 10.0, -110.0, 0.25, -20.0},
        {"offset at the bold master", &LineMetrics::caret_offset, 0.0, -120.0, 1.0, -120.0},
        {"offset of one master only", &LineMetrics::caret_offset, std::nullopt, -120.0, 0.5, std::nullopt},
        {"rise halfway, the half rounded up", &LineMetrics::caret_slope_rise, 1.0, 1000.0, 0.5, 501.0},
        {"run a quarter of the way", &LineMetrics::caret_slope_run, 0.0, 220.0, 0.25, 55.0},
        {"run of one master only", &LineMetrics::caret_slope_run, 0.0, std::nullopt, 0.5, std::nullopt},
        // -60.5: halves go up, below zero too, as fontmake's static instance writes -60.
        {"offset on a negative half", &LineMetrics::caret_offset, 0.0, -121.0, 0.5, -60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new font for each case, so that a value declared by one case does not reach the next.
        model::Font f = weight_font();
        // The member access c.field binds tighter than the .* operator, so this reads the field
        // that the case points to.
        f.masters[0].declared.*c.field = c.light;
        f.masters[1].declared.*c.field = c.bold;
        auto made = interp::instance(f, {{"wght", c.at}}, "Mid", false);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->first.masters[0].declared.*c.field, c.expected);
    }
}

TEST(InterpInstance, FallbacksAndFaults) {
    model::Font f = weight_font();
    auto& g = test::add(f, "b");
    // The assignment replaces the whole map, which leaves the glyph without a layer for Light, the
    // default master.
    g.layers = {{"m02", layer_with({square(0, 0, 9)})}};
    f.reindex();
    // Nearest master: equally far from both, the earlier one wins.
    auto made = interp::instance(f, {{"wght", 0.5}}, "Mid", false);
    ASSERT_TRUE(made);
    // A glyph that cannot be interpolated does not fail the instance: it takes a master's drawing
    // as it is and is named in the list. The drawing comes from Bold but is stored under m01, the
    // id of the instance's master.
    EXPECT_EQ(made->second, std::vector<std::string>{"b"});
    EXPECT_EQ(made->first.glyph("b")->layers.at("m01").contours.size(), 1u);  // the only layer there is

    model::Font off_default = weight_font();
    // With the default moved to 0.5, neither master, at 0 and at 1, sits on it, so there is no
    // base to interpolate from, even for a place between the two.
    off_default.axes[0].default_ = 0.5;
    auto failed = interp::instance(off_default, {{"wght", 0.5}}, "X", false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(interp::instance(off_default, {}, "X", true).error(), "no master sits at the default location of the axes");

    model::Font same = weight_font();
    // Both masters now share one location; the refusal has to name the two of them, in each
    // language.
    same.masters[1].location = {{"wght", 0}};
    auto refused = interp::checked_instance(same, {}, "X");
    ASSERT_FALSE(refused);
    for (const std::string& said : {refused.error().detail, refused.error().detail_fr}) {
        EXPECT_NE(said.find("Light"), std::string::npos) << said;
        EXPECT_NE(said.find("Bold"), std::string::npos) << said;
    }
    // Guards against the same text being given for both languages.
    EXPECT_NE(refused.error().detail, refused.error().detail_fr);
    // A master off the default location: the refusal in both languages.
    auto off = interp::checked_instance(off_default, {}, "X");
    ASSERT_FALSE(off);
    // lang::Text takes the English first, then the French, so the flag is true and then false.
    EXPECT_EQ(off.error(), (lang::Text{interp::instance(off_default, {}, "X", true).error(),
                                       interp::instance(off_default, {}, "X", false).error()}));
}

TEST(InterpInstance, BraceLayerAndRules) {
    model::Font f = weight_font();
    auto& a = *f.glyph("a");
    model::Layer mid = a.layers.at("m01");
    // Far from the 125.25 that the two masters alone would give at 0.25, so a result of 400 can
    // come only from the intermediate layer.
    mid.contours[0].nodes[0].x = 400;
    a.layers["{wght=0.25}"] = mid;
    // A key that starts like an intermediate layer's but states no location; the instance must
    // still be made, with the other layer intact.
    a.layers["{nonsense"] = mid;
    auto& alt = test::add(f, "a.alt");
    alt.layers["m01"] = layer_with({square(0, 0, 10)});
    alt.layers["m02"] = layer_with({square(0, 0, 30)});
    // The rule covers weights from 0.6 to 0.9, so it leaves the instance at 0.25 alone and applies
    // at 0.7.
    f.rules.push_back(model::Rule{"heavy", "wght", 0.6, 0.9, {{"a", "a.alt"}}});
    f.reindex();
    auto at_brace = interp::instance(f, {{"wght", 0.25}}, "Q", false);
    ASSERT_TRUE(at_brace);
    EXPECT_EQ(at_brace->first.glyph("a")->layers.at("m01").contours[0].nodes[0].x, 400);

    auto heavy = interp::instance(f, {{"wght", 0.7}}, "H", false);
    ASSERT_TRUE(heavy);
    const auto& drawn = heavy->first.glyph("a")->layers.at("m01");
    // The masters' "a" has three nodes and "a.alt" four, so the count shows that the substitute's
    // drawing is stored under the name "a".
    ASSERT_EQ(drawn.contours[0].nodes.size(), 4u);
    EXPECT_EQ(drawn.contours[0].nodes[1].x, 24);  // 10 + 0.7 × 20
}

TEST(InterpInstance, InkClamps) {
    model::Layer l = layer_with({square(0, 0, 1)});
    l.ink = brush::Brush{};
    l.contours[0].nodes[0].w = 0.5;
    auto values = interp::layer_values(l);
    // These positions, 9 and 13, hold for this layer alone, one square of four nodes with ink;
    // another node, or a new value written earlier in the list, would move them.
    values[1 + 8] = 0.4;              // layer ink minimum
    values[1 + 8 + 2 + 2] = 1.2;      // first node width
    // The layer gives the structure and the list gives the numbers, which are brought into range
    // on the way back: the minimum of 0.4 rises to 1 and the width of 1.2 drops to 1.
    auto out = interp::layer_from_values(l, values);
    EXPECT_EQ(out.ink->min, 1);
    EXPECT_EQ(out.contours[0].nodes[0].w, 1.0);
    // A node without a width of its own stays without one rather than gaining a number.
    EXPECT_FALSE(out.contours[0].nodes[1].w.has_value());
}

}  // namespace
}  // namespace quillery
