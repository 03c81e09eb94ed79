// Axis arithmetic, brace keys and substitution rules.
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using model::Axis;
using model::Font;
using model::Location;
using namespace test;

TEST(Axes, NormalizeWithoutMap) {
    const Axis a{"wght", "Weight", 100, 400, 900};
    const struct {
        double user, want;
    } rows[] = {{100, -1}, {50, -1}, {400, 0}, {650, 0.5}, {900, 1}, {1000, 1}, {250, -0.5}};
    for (const auto& r : rows) EXPECT_DOUBLE_EQ(a.normalize(r.user), r.want) << r.user;
}

TEST(Axes, MapAndNormalizeThroughIt) {
    Axis a{"wght", "Weight", 100, 400, 900};
    a.map = {{400, 80}, {100, 20}, {900, 200}};  // stored out of order
    EXPECT_DOUBLE_EQ(a.to_design(50), 20);
    EXPECT_DOUBLE_EQ(a.to_design(250), 50);
    EXPECT_DOUBLE_EQ(a.to_design(1000), 200);
    EXPECT_DOUBLE_EQ(a.normalize(250), -0.5);
}

TEST(Axes, OnlyFinitePairsMap) {
    Axis a{"wght", "Weight", 100, 400, 900};
    a.map = {{100, 20}};
    EXPECT_EQ(a.to_design(250), 250) << "one pair: no mapping";
    a.map = {{100, 20}, {NAN, 30}, {400, INFINITY}};
    EXPECT_EQ(a.to_design(250), 250) << "one finite pair: no mapping";
    a.map = {{100, 20}, {NAN, 30}, {300, 40}};
    EXPECT_DOUBLE_EQ(a.to_design(200), 30);
    a.map = {{100, 20}, {100, 60}, {300, 40}};  // equal user values keep their order
    EXPECT_DOUBLE_EQ(a.to_design(100), 20);
}

TEST(Axes, NormalizeDegenerateAxesNeverFail) {
    const Axis at_min{"wght", "", 400, 400, 900};
    EXPECT_EQ(at_min.normalize(100), 0);
    EXPECT_EQ(at_min.normalize(400), 0);
    EXPECT_DOUBLE_EQ(at_min.normalize(650), 0.5);
    const Axis swapped{"wght", "", 900, 400, 100};  // minimum above maximum
    EXPECT_DOUBLE_EQ(swapped.normalize(650), 0.5);
    EXPECT_DOUBLE_EQ(swapped.normalize(50), -1);
    const Axis flat{"wght", "", 400, 400, 400};
    EXPECT_EQ(flat.normalize(500), 0);
    const Axis nan_default{"wght", "", 100, NAN, 900};
    EXPECT_TRUE(std::isfinite(nan_default.normalize(300)));
    const Axis inf{"wght", "", -INFINITY, 0, INFINITY};
    EXPECT_TRUE(std::isfinite(inf.normalize(5)));
    EXPECT_EQ(Axis({"wght", "", 100, 400, 900}).normalize(NAN), 0);
}

TEST(Axes, LocationDistance) {
    const std::vector<Axis> axes{{"wght", "", 100, 400, 900}, {"wdth", "", 50, 100, 100}};
    model::Master m;
    m.location = {{"wght", 900}};
    EXPECT_DOUBLE_EQ(model::location_distance_sq(axes, m, {{"wdth", 75}}), 1 + 0.25);
    EXPECT_EQ(model::location_distance_sq({}, m, {{"wght", 100}}), 0);
}

TEST(BraceKeys, Writing) {
    EXPECT_EQ(model::brace_key({{"wght", 700}, {"wdth", 87.5}}), "{wdth=87.5,wght=700}");
    EXPECT_EQ(model::brace_key({{"wght", 700.0}}), "{wght=700}");
    EXPECT_EQ(model::brace_key({}), "{}");
    EXPECT_EQ(model::brace_key({{"a", 1e21}}), "{a=1000000000000000000000}");
    EXPECT_EQ(model::brace_key({{"a", 0.1}}), "{a=0.1}");
    EXPECT_EQ(model::brace_key({{"a", -0.0}}), "{a=0}");
}

TEST(BraceKeys, Reading) {
    const struct {
        const char* text;
        std::optional<Location> want;
    } rows[] = {
        {" {wght=700}", std::nullopt},
        {"{wght = 700 , wdth=87.5}", Location{{"wdth", 87.5}, {"wght", 700}}},
        {"{wght}", std::nullopt},
        {"{wght=bold}", std::nullopt},
        {"{,wght=1,}", Location{{"wght", 1}}},
        {"{}", Location{}},
        {"{", std::nullopt},
        {"}", std::nullopt},
        {"m01", std::nullopt},
        {"{wght=1,wght=2}", Location{{"wght", 2}}},
        {"{wght=+5}", Location{{"wght", 5}}},
        {"{wght=1e3}", Location{{"wght", 1000}}},
        {"{wght=\u00a0700\u3000}", Location{{"wght", 700}}},
        {"{wght=}", std::nullopt},
        {"{wght=+-1}", std::nullopt},
        {"{a=b=1}", std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(model::brace_location(r.text), r.want) << r.text;
    const auto inf = model::brace_location("{a=inf,b=-infinity,c=1e999}");
    ASSERT_TRUE(inf);
    EXPECT_EQ(inf->at("a"), INFINITY);
    EXPECT_EQ(inf->at("b"), -INFINITY);
    EXPECT_EQ(inf->at("c"), INFINITY);
    const auto nan = model::brace_location("{a=NaN}");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(nan->at("a")));
}

TEST(BraceKeys, RoundTripOfFiniteValues) {
    for (double v : {0.0, 1.0, -2.5, 0.1, 1.0 / 3.0, 123456.789, 1e-7, 5e-324, 1.7976931348623157e308}) {
        const Location loc{{"wght", v}, {"wdth", -v}};
        EXPECT_EQ(model::brace_location(model::brace_key(loc)), loc) << v;
    }
}

class ApplyRules : public ::testing::Test {
protected:
    void SetUp() override {
        f.axes.push_back({"wght", "Weight", 100, 400, 900});
        add(f, "dollar").layers["m01"].width = 1;
        add(f, "dollar.rvrn").layers["m01"].width = 2;
        f.rules.push_back({"heavy", "wght", 600, 900, {{"dollar", "dollar.rvrn"}}});
    }
    double applied(const Location& loc) {
        Font copy = f;
        copy.apply_rules(loc);
        EXPECT_TRUE(copy.rules.empty());
        EXPECT_EQ(copy.glyphs[0].name, "dollar");
        return copy.glyphs[0].layers["m01"].width;
    }
    Font f;
};

TEST_F(ApplyRules, RangeIsInclusive) {
    EXPECT_EQ(applied({{"wght", 700}}), 2);
    EXPECT_EQ(applied({{"wght", 600}}), 2);
    EXPECT_EQ(applied({{"wght", 900}}), 2);
    EXPECT_EQ(applied({{"wght", 599}}), 1);
}

TEST_F(ApplyRules, MissingAxisValueUsesTheDefault) {
    EXPECT_EQ(applied({}), 1);
    f.axes[0].default_ = 650;
    EXPECT_EQ(applied({}), 2);
}

TEST_F(ApplyRules, RulesAreDroppedEvenWhenNothingApplies) {
    f.rules.push_back({"other", "wdth", 0, 1000, {{"dollar", "dollar.rvrn"}}});
    f.rules.push_back({"missing", "wght", 0, 1000, {{"dollar", "nope"}}});
    EXPECT_EQ(applied({{"wght", 100}}), 1);
    f.axes.clear();
    EXPECT_EQ(applied({{"wght", 700}}), 1);
}

// The rules that hold apply in order, each to the glyph the rules before it left, as the
// variable font's lookups do: a rule that substitutes a glyph another rule substitutes into sees
// the glyph, not the drawing the other rule gave it.
TEST_F(ApplyRules, RulesApplyInOrderAsTheVariableFontsLookups) {
    add(f, "dollar.alt").layers["m01"].width = 3;
    struct Case {
        const char* name;
        model::Rule second;
        std::map<std::string, double> widths;  // at wght 700
    };
    const Case cases[] = {
        {"into a substituted glyph", {"chain", "wght", 100, 900, {{"dollar.alt", "dollar"}}}, {{"dollar", 2}, {"dollar.alt", 1}}},
        // The glyphs exchange places: dollar.rvrn took dollar's drawing, and the second rule
        // moves dollar.rvrn's own drawing (held by dollar) on to dollar.alt.
        {"from a substituted glyph", {"on", "wght", 100, 900, {{"dollar.rvrn", "dollar.alt"}}},
         {{"dollar", 3}, {"dollar.rvrn", 1}, {"dollar.alt", 2}}},
        // One region: the two rules are one list, each glyph substituted once.
        {"same region", {"same", "wght", 600, 900, {{"dollar.rvrn", "dollar.alt"}}}, {{"dollar", 2}, {"dollar.rvrn", 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Font copy = f;
        copy.rules.push_back(c.second);
        copy.apply_rules({{"wght", 700}});
        for (const auto& [name, width] : c.widths) EXPECT_EQ(copy.glyph(name)->layers["m01"].width, width) << name;
    }
}

// A substitution exchanges the two glyphs' places, as a designspace's instances apply rules:
// the glyph substituted shows its substitute with the substitute's kerning, groups and alternate
// features (which name the substitute), and glyphs built on either keep their drawing.
TEST_F(ApplyRules, SubstitutedGlyphsExchangePlaces) {
    f.glyphs[0].unicodes = {0x24};
    f.glyphs[0].layers["m01"].anchors = {{"top", 100, 700}};
    f.glyphs[1].layers["m01"].anchors = {{"top", 130, 720}};
    add(f, "v", 0x76).layers["m01"].width = 4;
    add(f, "dollar.sc").layers["m01"].components = {{"dollar", {}}};
    f.groups["public.kern1.dollar_heavy"] = {"dollar.rvrn"};
    f.masters[0].kerning["dollar"]["v"] = -10;
    f.masters[0].kerning["public.kern1.dollar_heavy"]["v"] = -40;
    struct Case {
        const char* name;
        Location at;
        double width, top, kern, rvrn_width;
        const char* heavy_member;
    };
    const Case cases[] = {
        {"where the rule holds", {{"wght", 700}}, 2, 130, -40, 1, "dollar"},
        {"where it does not", {{"wght", 400}}, 1, 100, -10, 2, "dollar.rvrn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Font copy = f;
        copy.apply_rules(c.at);
        EXPECT_EQ(copy.glyph("dollar")->unicodes, (std::vector<std::uint32_t>{0x24}));
        EXPECT_EQ(copy.glyph("dollar")->layers["m01"].width, c.width);
        EXPECT_EQ(copy.glyph("dollar")->layers["m01"].anchors.at(0).x, c.top);
        EXPECT_EQ(copy.glyph("dollar.rvrn")->layers["m01"].width, c.rvrn_width);
        EXPECT_EQ(copy.kern_value("m01", "dollar", "v"), c.kern);
        EXPECT_EQ(copy.groups.at("public.kern1.dollar_heavy"), (std::vector<std::string>{c.heavy_member}));
        // The composite still draws the glyph it was built on, wherever that drawing now is.
        const std::string base = copy.glyph("dollar.sc")->layers["m01"].components.at(0).base;
        EXPECT_EQ(copy.glyph(base)->layers["m01"].width, 1);
    }
}

// Where a rule holds: its sets of conditions are alternatives, the conditions of a set all hold,
// an open end is open, and a condition on an axis the font lacks never holds.
TEST_F(ApplyRules, ConditionSetsAndOpenEnds) {
    f.axes.push_back({"wdth", "Width", 50, 100, 100});
    using C = model::RuleCondition;
    auto rule = [](std::vector<std::vector<C>> sets) {
        model::Rule r{"r", "wght", 0, 0, {{"dollar", "dollar.rvrn"}}};
        r.sets = std::move(sets);
        return r;
    };
    struct Case {
        const char* name;
        model::Rule rule;
        Location at;
        double width;
    };
    const Case cases[] = {
        {"first set", rule({{C{"wght", 600, 900}}, {C{"wdth", 50, 60}}}), {{"wght", 700}, {"wdth", 100}}, 2},
        {"second set", rule({{C{"wght", 600, 900}}, {C{"wdth", 50, 60}}}), {{"wght", 100}, {"wdth", 55}}, 2},
        {"neither set", rule({{C{"wght", 600, 900}}, {C{"wdth", 50, 60}}}), {{"wght", 500}, {"wdth", 61}}, 1},
        {"both conditions", rule({{C{"wght", 600, 900}, C{"wdth", 50, 70}}}), {{"wght", 600}, {"wdth", 70}}, 2},
        {"one condition of two", rule({{C{"wght", 600, 900}, C{"wdth", 50, 70}}}), {{"wght", 600}, {"wdth", 71}}, 1},
        {"open maximum", rule({{C{"wght", 500, std::nullopt}}}), {{"wght", 900}}, 2},
        {"below an open maximum", rule({{C{"wght", 500, std::nullopt}}}), {{"wght", 499}}, 1},
        {"open minimum", rule({{C{"wdth", std::nullopt, 70}}}), {{"wdth", 50}}, 2},
        {"an axis the font lacks", rule({{C{"opsz", 0, 100}}}), {{"wght", 700}}, 1},
        {"an unknown axis beside a known one", rule({{C{"wght", 600, 900}, C{"opsz", 0, 100}}}), {{"wght", 700}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.rules = {c.rule};
        EXPECT_EQ(applied(c.at), c.width);
    }
}

// The records of overlapping rules: the overlap first, with every list that holds there in rule
// order; then each rule where it holds alone. The first record whose box holds is the one shaping
// applies.
TEST(RulePlans, OverlapsComeFirst) {
    const std::vector<model::Axis> axes{{"wght", "Weight", 100, 100, 900}, {"wdth", "Width", 50, 50, 100}};
    std::vector<model::Rule> rules{
        {"heavy", "wght", 400, 900, {{"a", "a.alt"}}},
        {"narrow", "wdth", 50, 75, {{"b", "b.alt"}}},
        {"late", "wght", 500, 900, {{"c", "c.alt"}}},
    };
    rules[2].feature = "rclt";
    const auto plans = model::plan_rules(axes, rules);
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0].feature, "rvrn");
    EXPECT_EQ(plans[1].feature, "rclt");
    using C = model::RuleCondition;
    ASSERT_EQ(plans[0].records.size(), 3u);
    EXPECT_EQ(plans[0].records[0].box, (std::vector<C>{{"wght", 400, 900}, {"wdth", 50, 75}}));
    EXPECT_EQ(plans[0].records[0].lists, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(plans[0].records[1].lists.size(), 1u);
    EXPECT_EQ(plans[0].records[2].lists.size(), 1u);
    ASSERT_EQ(plans[1].records.size(), 1u);
    EXPECT_EQ(plans[1].records[0].box, (std::vector<C>{{"wght", 500, 900}}));
    // Shaping's first match at each place applies what holds there.
    for (const auto& [at, lists] : std::vector<std::pair<Location, std::vector<std::size_t>>>{
             {{{"wght", 400}, {"wdth", 75}}, {0, 1}}, {{{"wght", 400}, {"wdth", 76}}, {0}}, {{{"wght", 399}, {"wdth", 50}}, {1}}}) {
        auto first = std::find_if(plans[0].records.begin(), plans[0].records.end(),
                                  [&](const auto& r) { return model::box_holds(axes, r.box, at); });
        ASSERT_NE(first, plans[0].records.end());
        EXPECT_EQ(first->lists, lists);
    }
}

}  // namespace
}  // namespace quillery
