// The stem and shape rules of a master, and stems brought to the rule.
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/rules/rules.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using test::contour;
using test::curve;
using test::off;
using test::on;

model::Contour rules_rect(double x0, double y0, double x1, double y1) {
    return contour({on(x0, y0), on(x1, y0), on(x1, y1), on(x0, y1)});
}

model::Font empty_font() {
    model::Font f;
    f.glyphs.clear();
    f.masters[0].x_height = 500;
    f.masters[0].cap_height = 700;
    f.reindex();
    return f;
}

void rules_draw(model::Font& f, const std::string& name, std::vector<model::Contour> contours) {
    auto& g = test::add(f, name);
    g.layers[f.masters[0].id].contours = std::move(contours);
}

// An "n" of two stems of the given widths under a bar at the top of the x-height.
std::vector<model::Contour> n_shape(double left, double right) {
    return {rules_rect(0, 0, left, 500), rules_rect(300, 0, 300 + right, 500), rules_rect(left, 420, 300, 500)};
}

TEST(RulesCheck, StemRuleIsTheMedianAndOnlyStemsBeyondTheToleranceAreListed) {
    for (const auto& [l, listed] : {std::pair{84.0, false}, {85.0, true}}) {
        auto f = empty_font();
        rules_draw(f, "n", n_shape(80, 80));
        rules_draw(f, "i", {rules_rect(0, 0, 80, 500)});
        rules_draw(f, "h", n_shape(80, 80));
        rules_draw(f, "l", {rules_rect(0, 0, l, 700)});
        const auto report = rules::check(f, f.masters[0].id, 4, 0.93);
        ASSERT_TRUE(report.lower);
        EXPECT_EQ(*report.lower, 80);
        EXPECT_FALSE(report.upper);  // no capitals
        if (listed) {
            ASSERT_EQ(report.stems.size(), 1u);
            EXPECT_EQ(report.stems[0], (rules::StemIssue{"l", 0, 85, 85, 80, 5}));
        } else {
            EXPECT_TRUE(report.stems.empty());
        }
    }
}

TEST(RulesCheck, MeasuredStemsAndAnUnknownMaster) {
    auto f = empty_font();
    rules_draw(f, "n", n_shape(80, 84));
    rules_draw(f, "H", {rules_rect(0, 0, 90, 700), rules_rect(400, 0, 490, 700), rules_rect(90, 330, 400, 400)});
    const auto stems = rules::measure_stems(f, f.masters[0].id, rules::LOWER_LETTERS, 500);
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_EQ(stems[0], (rules::StemMeasure{"n", 150, 0, 80}));
    EXPECT_EQ(stems[1], (rules::StemMeasure{"n", 150, 300, 384}));
    const auto report = rules::check(f, f.masters[0].id, 1, 0.93);
    EXPECT_EQ(report.lower, 82);
    EXPECT_EQ(report.upper, 90);
    ASSERT_EQ(report.stems.size(), 2u);
    EXPECT_EQ(report.stems[0].delta, -2);  // equal magnitudes keep their order
    EXPECT_EQ(report.stems[1].delta, 2);
    const auto none = rules::check(f, "nowhere", 1, 0.93);
    EXPECT_FALSE(none.lower);
    EXPECT_FALSE(none.upper);
    EXPECT_TRUE(none.stems.empty());
    EXPECT_TRUE(none.shapes.empty());
}

// A bowl letter: a stem on the left from `bottom` to `top` and a round bowl on the x-height.
std::vector<model::Contour> b_shape(double bottom, double top) {
    const double k = 0.5523;
    return {rules_rect(0, bottom, 80, top),
            contour({curve(250, 0), off(250 + k * 170, 0), off(420, 250 - k * 250), curve(420, 250),
                     off(420, 250 + k * 250), off(250 + k * 170, 500), curve(250, 500), off(250 - k * 170, 500),
                     off(80, 250 + k * 250), curve(80, 250), off(80, 250 - k * 250), off(250 - k * 170, 0)})};
}

model::Contour mirrored(model::Contour c, double a, double d, double f) {
    for (auto& n : c.nodes) {
        n.x = a * n.x;
        n.y = d * n.y + f;
    }
    return c;
}

TEST(RulesCheck, BowlsAndArchesAgainstBAndN) {
    auto f = empty_font();
    rules_draw(f, "b", b_shape(0, 750));
    // "d" is "b" mirrored, "p" flipped within the x-height, "q" turned: all agree. "h" is "n"
    // with an ascender, "u" a turned "n"; "m" matches "n" on its left and not on its right.
    std::vector<model::Contour> d, p, q;
    for (const auto& c : b_shape(0, 750)) d.push_back(mirrored(c, -1, 1, 0));
    for (const auto& c : b_shape(0, 750)) p.push_back(mirrored(c, 1, -1, 500));
    for (const auto& c : b_shape(0, 750)) q.push_back(mirrored(c, -1, -1, 500));
    rules_draw(f, "d", d);
    rules_draw(f, "p", p);
    rules_draw(f, "q", q);
    rules_draw(f, "n", n_shape(80, 80));
    auto h = n_shape(80, 80);
    h[0] = rules_rect(0, 0, 80, 750);
    rules_draw(f, "h", h);
    std::vector<model::Contour> u;
    for (const auto& c : n_shape(80, 80)) u.push_back(mirrored(c, -1, -1, 500));
    rules_draw(f, "u", u);
    rules_draw(f, "m", {rules_rect(0, 0, 80, 500), rules_rect(300, 0, 380, 500), rules_rect(80, 420, 300, 500), rules_rect(560, 0, 600, 200),
                  rules_rect(380, 420, 600, 500)});
    const auto report = rules::check(f, f.masters[0].id, 4, 0.93);
    ASSERT_EQ(report.shapes.size(), 1u);
    EXPECT_EQ(report.shapes[0].glyph, "m");
    EXPECT_EQ(report.shapes[0].rule, "arch");
    EXPECT_EQ(report.shapes[0].reference, "n");
    EXPECT_LT(report.shapes[0].agreement, 0.93);
    // Every comparison is made when the minimum is 1: d, p, q, h, u (each about 1) and m.
    const auto all = rules::check(f, f.masters[0].id, 4, 1.0 + 1e-9);
    ASSERT_EQ(all.shapes.size(), 6u);
    EXPECT_EQ(all.shapes[0].glyph, "m");
    // "h" differs from "n" only by its ascender inside the band's margin.
    for (std::size_t i = 1; i < 6; ++i) EXPECT_GT(all.shapes[i].agreement, 0.94) << all.shapes[i].glyph;

    // Without "b" no bowl is compared; without "n" no arch.
    auto no_refs = f;
    no_refs.remove_glyphs({"b", "n"});
    EXPECT_TRUE(rules::check(no_refs, no_refs.masters[0].id, 4, 2.0).shapes.empty());
}

TEST(RulesApplyStems, CountsAndMovesOfTheCorrection) {
    struct Case {
        const char* what;
        double left, right;  // the two stems of "n"
        double rule, tol;
        rules::StemRuleCounts counts;
        double left_after, right_after;
    } cases[] = {
        {"0.4 off: right already", 80.4, 80, 80, 12, {0, 2, 0}, 80.4, 80},
        {"0.6 off: corrected", 80.6, 80, 80, 12, {1, 1, 0}, 80, 80},
        {"13 thinner: left to the designer", 67, 80, 80, 12, {0, 1, 1}, 67, 80},
        {"80 and 84 brought to 82", 80, 84, 82, 12, {2, 0, 0}, 82, 82},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = empty_font();
        rules_draw(f, "n", n_shape(c.left, c.right));
        const auto counts = rules::apply_stems(f, f.masters[0].id, true, false, c.rule, 0, c.tol);
        EXPECT_EQ(counts, c.counts);
        const auto stems = rules::measure_stems(f, f.masters[0].id, "n", 500);
        ASSERT_EQ(stems.size(), 2u);
        EXPECT_NEAR(stems[0].b - stems[0].a, c.left_after, 1e-9);
        EXPECT_NEAR(stems[1].b - stems[1].a, c.right_after, 1e-9);
    }
    // The 80/84 stems move symmetrically: the first outwards by 1 each side, the second inwards.
    auto f = empty_font();
    rules_draw(f, "n", n_shape(80, 84));
    rules::apply_stems(f, f.masters[0].id, true, false, 82, 0, 12);
    const auto& cs = f.glyphs[0].layers[f.masters[0].id].contours;
    EXPECT_EQ(cs[0], rules_rect(-1, 0, 81, 500));
    EXPECT_EQ(cs[1], rules_rect(301, 0, 383, 500));
    EXPECT_EQ(rules::apply_stems(f, "nowhere", true, true, 82, 82, 12), (rules::StemRuleCounts{}));
}

TEST(RulesApplyStems, RoundEdgesComponentsAndHandles) {
    auto f = empty_font();
    // A stem whose right edge is a curve; a component-only "i"; an "l" whose top-left corner is
    // bracketed by a curve, so the handle next to the corner node moves with it.
    rules_draw(f, "d", {contour({on(0, 0), curve(90, 0), off(95, 100), off(95, 400), curve(90, 500), on(0, 500)})});
    rules_draw(f, "l", {contour({on(0, 0), on(80, 0), on(80, 500), off(80, 520), off(100, 540), curve(100, 560),
                           on(-40, 560), off(-10, 540), off(0, 520), curve(0, 500)})});
    rules_draw(f, "dotlessi", {rules_rect(0, 0, 80, 500)});
    auto& i = test::add(f, "i");
    i.layers[f.masters[0].id].components.push_back(test::component("dotlessi"));
    const auto counts = rules::apply_stems(f, f.masters[0].id, true, false, 84, 0, 12);
    // d: its round side gives no right edge; i: drawn only by a component; l: corrected.
    EXPECT_EQ(counts, (rules::StemRuleCounts{1, 0, 2}));
    const auto& l = f.glyphs[*f.glyph_index("l")].layers[f.masters[0].id].contours[0].nodes;
    EXPECT_EQ(l[1].x, 82);
    EXPECT_EQ(l[2].x, 82);
    EXPECT_EQ(l[3].x, 82);  // the handle after the moved corner
    EXPECT_EQ(l[4].x, 100);
}

}  // namespace
}  // namespace quillery
