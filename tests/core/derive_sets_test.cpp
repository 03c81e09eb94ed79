// Small caps, small forms and tabular figures: names, factors, shifts, widths and skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "core/derive/derive.h"
#include "core/ink/ink.h"
#include "core/interp/interp.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "core/progress/progress.h"
#include "core/model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using test::on;

// Checks the glyph sets derived inside a font: small caps, superiors and their relatives, and
// tabular figures. The derivations append glyphs named after their source plus a suffix, leave
// existing names alone and return how many they made, so the tests compare counts as well as
// shapes. This helper gives a glyph the same square in the masters present at the time of the
// call, so masters must be added first. Two corpus tests then check real families for
// compatibility and for likeness to a designer's own small caps.
model::Glyph& drawn(model::Font& font, const std::string& name, std::optional<std::uint32_t> cp, double width,
                    double size = 100) {
    auto& g = test::add(font, name, cp);
    for (const auto& m : font.masters) {
        auto& l = g.layers[m.id];
        l.width = width;
        l.contours = {test::square(0, 0, size)};
    }
    return g;
}

TEST(SmallCaps, NamesAndSkips) {
    model::Font font;
    drawn(font, "A", U'A', 600);
    drawn(font, "Eacute", U'É', 600);
    drawn(font, "AE", U'Æ', 900);
    drawn(font, "A.alt", std::nullopt, 600);
    drawn(font, "B", U'B', 600).export_ = false;
    drawn(font, "a", U'a', 500);
    drawn(font, "eacute.sc", std::nullopt, 1);  // exists already: skipped, not counted
    progress::Progress p;
    // A, Eacute and AE are the candidates and make up the total of 3; eacute.sc exists, so only 2
    // are made. A.alt, the unexported B and the lowercase a never become candidates.
    EXPECT_EQ(automate::small_caps_p(font, {0, false}, true, p), 2u);
    EXPECT_EQ(p.total.load(), 3u);
    for (const char* name : {"a.sc", "ae.sc"}) {
        const model::Glyph* g = font.glyph(name);
        ASSERT_TRUE(g) << name;
        // The capital keeps its code point; the small cap is reachable by name only.
        EXPECT_TRUE(g->unicodes.empty());
    }
    // The odd width of 1 survives, which shows that the existing glyph was not overwritten.
    EXPECT_EQ(font.glyph("eacute.sc")->layers.at("m01").width, 1);
    EXPECT_FALSE(font.glyph("b.sc"));
    EXPECT_FALSE(font.glyph("a.alt.sc"));
    // A second run finds its own results in place and makes nothing.
    EXPECT_EQ(automate::small_caps_p(font, {0, false}, true, progress::none()), 0u);
}

TEST(SmallCaps, ScaleFactorPerMaster) {
    struct Case {
        double x_height, cap_height, scale;
        double expected_width;  // of a 1000-unit-wide capital
    };
    // A scale of 0 or below asks for the automatic factor, x-height over cap height times 1.05:
    // 500/700 · 1.05 = 0.75. It is capped at 0.95, since 650/700 would give 0.975, and falls back
    // to 0.72 when the cap height is 0. A positive scale such as 0.8 is used as it is.
    const Case cases[] = {
        {500, 700, 0, 750}, {650, 700, 0, 950}, {500, 0, 0, 720}, {500, 700, 0.8, 800}, {500, 700, -1, 750},
    };
    for (const auto& c : cases) {
        model::Font font;
        font.masters[0].x_height = c.x_height;
        font.masters[0].cap_height = c.cap_height;
        drawn(font, "H", U'H', 1000, 1000);
        automate::small_caps_p(font, {c.scale, false}, true, progress::none());
        const model::Layer& l = font.glyph("h.sc")->layers.at("m01");
        EXPECT_EQ(l.width, c.expected_width);
        EXPECT_EQ(geom::bbox(l.outline()).y1, c.expected_width);  // shrunk towards the origin
    }
}

TEST(SmallCaps, BraceLayerTakesTheNearestMaster) {
    model::Font font;
    font.axes.push_back({"wght", "Weight", 100, 100, 900, {}});
    font.masters[0].location = {{"wght", 100}};
    model::Master bold = font.masters[0];
    bold.id = "m02";
    bold.location = {{"wght", 900}};
    bold.x_height = 650;  // capped factor 0.95
    font.masters.push_back(bold);
    auto& h = drawn(font, "H", U'H', 1000, 1000);
    // An intermediate layer has no metrics of its own. 800 is nearer to 900 than to 100, so it
    // takes the factor of m02, 0.95, and not the 0.75 of m01.
    h.layers["{wght=800}"] = h.layers.at("m01");
    automate::small_caps_p(font, {0, false}, true, progress::none());
    const model::Glyph* sc = font.glyph("h.sc");
    EXPECT_EQ(sc->layers.at("m01").width, 750);
    EXPECT_EQ(sc->layers.at("{wght=800}").width, 950);
}

TEST(SmallForms, ShiftsScalesAndTheFraction) {
    model::Font font;  // cap height 700, x-height 500
    auto& one = test::add(font, "one", U'1');
    one.layers["m01"].width = 555;
    one.layers["m01"].contours = {test::contour({on(10, 0), on(110, 0), on(110, 700), on(10, 700)})};
    drawn(font, "two", U'2', 500);
    // Superior is listed twice on purpose: the second pass finds its glyphs already there.
    const std::uint8_t kinds[] = {automate::Superior, automate::Inferior, automate::Numerator,
                                  automate::Denominator, automate::Superior};
    progress::Progress p;
    EXPECT_EQ(automate::small_forms_p(font, kinds, {0.6, false}, true, p), 9u);  // 8 forms and the fraction
    // The total counts requests, five kinds times two figures, while the return value counts
    // glyphs made, 8 forms and the fraction.
    EXPECT_EQ(p.total.load(), 10u);
    struct Case {
        const char* name;
        double rise;
    };
    // At 0.6 the figure is 420 high and 333 wide. The rises are 0.55, −0.18 and 0.4 of the cap
    // height of 700, and 0 for the denominator; the numerator's 280 + 420 puts its top exactly at
    // the cap height.
    for (const Case c : {Case{"one.sups", 385}, Case{"one.subs", -126}, Case{"one.numr", 280}, Case{"one.dnom", 0}}) {
        const model::Layer& l = font.glyph(c.name)->layers.at("m01");
        EXPECT_EQ(l.width, 333) << c.name;
        EXPECT_EQ(l.contours[0].nodes[0].pos(), (geom::Point{6, c.rise})) << c.name;
        EXPECT_EQ(l.contours[0].nodes[2].pos(), (geom::Point{66, 420 + c.rise})) << c.name;
    }
    const model::Glyph* fraction = font.glyph("fraction");
    ASSERT_TRUE(fraction);
    EXPECT_EQ(fraction->unicodes, std::vector<std::uint32_t>{0x2044});
    EXPECT_EQ(fraction->layers.at("m01").width, 200);
    // The slash comes with a code point and a width but no drawing.
    EXPECT_TRUE(fraction->layers.at("m01").contours.empty());

    // With "fraction" present, kinds [2, 3] make only numerators and denominators.
    model::Font again;
    drawn(again, "zero", U'0', 500);
    drawn(again, "fraction", 0x2044u, 100);
    const std::uint8_t nd[] = {automate::Numerator, automate::Denominator};
    EXPECT_EQ(automate::small_forms_p(again, nd, {0.6, false}, true, progress::none()), 2u);
    // With no kinds asked for, nothing is made.
    EXPECT_EQ(automate::small_forms_p(again, {}, {0.6, false}, true, progress::none()), 0u);
}

TEST(SmallForms, Thickening) {
    struct Case {
        double stem;
        double scale;
        double expected_x0;  // left edge of the square that starts at x = 100
    };
    // At 0.7 a stem of 100 shrinks to 70 and gets half of the lost 30 back on each side, which
    // moves the edge from 100 to 85. For a stem of 1.5 the loss is only 0.45, too little to act
    // on, and the layer stays as it was.
    for (const Case c : {Case{100, 0.7, 85}, Case{1.5, 0.7, 100}}) {
        model::Font font;
        auto& l = test::add(font, "l", U'l');
        l.layers["m01"].contours = {test::contour({on(0, 0), on(c.stem, 0), on(c.stem, 600), on(0, 600)})};
        model::Layer layer;
        layer.contours = {test::square(100, 0, 200)};
        // The font only supplies the stem to measure, here from the l; the layer being changed
        // does not belong to it.
        automate::thicken_scaled(font, "m01", layer, c.scale, true);
        const geom::Rect box = geom::bbox(layer.outline());
        EXPECT_NEAR(box.x0, c.expected_x0, 1e-9);
        EXPECT_NEAR(box.y1, 200, 1e-9);  // the top comes back
        // The vertical offset is 9, so the square runs from −9 to 209 before it is scaled by
        // 200/209 to bring the top back. The bottom keeps the scaled overshoot.
        if (c.stem == 100) { EXPECT_NEAR(box.y0, -9 * 200.0 / 209.0, 1e-9); }
    }
}

TEST(TabularFigures, WidthsAndCentring) {
    model::Font font;
    drawn(font, "zero", U'0', 560);
    drawn(font, "one", U'1', 600);
    drawn(font, "two", U'2', 580);
    drawn(font, "three", U'3', 555);
    drawn(font, "one.tf", std::nullopt, 1);
    // Four figures are present and one.tf exists already, which leaves three to make. Missing
    // figures are passed over.
    EXPECT_EQ(automate::tabular_figures_p(font, progress::none()), 3u);
    struct Case {
        const char* name;
        double shift;
    };
    // The widest figure, 600, sets the common width and the rest is split evenly: (600 − 560) / 2
    // = 20. For 555 the half is 22.5, rounded to 23. The squares start at x 0, so the first node
    // shows the shift directly.
    for (const Case c : {Case{"zero.tf", 20}, Case{"two.tf", 10}, Case{"three.tf", 23}}) {
        const model::Layer& l = font.glyph(c.name)->layers.at("m01");
        EXPECT_EQ(l.width, 600) << c.name;
        EXPECT_EQ(l.contours[0].nodes[0].x, c.shift) << c.name;
    }
    EXPECT_EQ(font.glyph("one.tf")->layers.at("m01").width, 1);

    // Figures without contours still get their copies at the widest advance, 520.
    model::Font empty;
    test::add(empty, "zero", U'0').layers["m01"].width = 480;
    test::add(empty, "one", U'1').layers["m01"].width = 520;
    EXPECT_EQ(automate::tabular_figures_p(empty, progress::none()), 2u);
    EXPECT_EQ(empty.glyph("zero.tf")->layers.at("m01").width, 520);
    model::Font none;
    EXPECT_EQ(automate::tabular_figures_p(none, progress::none()), 0u);
}

// On real families: the counts the automations predict, and every new glyph compatible
// across masters.
class DerivedSetsCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(DerivedSetsCorpus, CountsAndCompatibility) {
    const auto path = test::corpus_dir() / GetParam();
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing";
    auto font = open::open_font(path);
    ASSERT_TRUE(font) << font.error();
    std::size_t capitals = 0, figures = 0;
    for (const auto& g : font->glyphs) {
        // Counts exported A to Z only. Accented capitals yield small caps too, so this is a lower
        // bound and the check below uses GE.
        if (g.export_ && g.name.find('.') == std::string::npos && !g.unicodes.empty() && g.unicodes[0] < 0x80 &&
            g.unicodes[0] >= 'A' && g.unicodes[0] <= 'Z') {
            ++capitals;
        }
    }
    for (const char* f : {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"}) {
        figures += font->glyph(f) ? 1 : 0;
    }
    ASSERT_EQ(figures, 10u);
    // What the Parts predict: one glyph per figure and kind (or tabular copy) not there yet, and
    // the fraction slash when it is missing.
    std::size_t predicted_forms = font->glyph("fraction") ? 0 : 1, predicted_tabular = 0;
    // The prediction must come before the derivations, which add the very names it looks for.
    for (const char* f : {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"}) {
        for (const char* suffix : {".sups", ".subs", ".numr", ".dnom"}) {
            predicted_forms += font->glyph(std::string(f) + suffix) ? 0 : 1;
        }
        predicted_tabular += font->glyph(std::string(f) + ".tf") ? 0 : 1;
    }
    const std::size_t before = font->glyphs.size();
    const std::size_t caps = automate::small_caps_p(*font, {0, true}, true, progress::none());
    EXPECT_GE(caps, capitals);
    const std::uint8_t kinds[] = {0, 1, 2, 3};
    const std::size_t forms = automate::small_forms_p(*font, kinds, {0.6, true}, true, progress::none());
    const std::size_t tabular = automate::tabular_figures_p(*font, progress::none());
    EXPECT_EQ(forms, predicted_forms);
    EXPECT_EQ(tabular, predicted_tabular);
    // The three counts must account for the whole growth. New glyphs go to the end of the list, so
    // the loop below can start at the old size.
    EXPECT_EQ(font->glyphs.size(), before + caps + forms + tabular);
    for (std::size_t i = before; i < font->glyphs.size(); ++i) {
        const auto& g = font->glyphs[i];
        const model::Layer& first = g.layers.at(font->masters[0].id);
        for (const auto& m : font->masters) {
            // The first master's layer is the reference: if the others match it, they also match
            // one another.
            auto issue = interp::incompatibility_in(first, g.layers.at(m.id), false);
            EXPECT_FALSE(issue) << g.name << " " << m.name << ": " << issue.value_or("");
        }
    }
    std::cout << GetParam() << ": " << caps << " small caps (" << capitals << " basic capitals), " << forms
              << " small forms, " << tabular << " tabular figures\n";
    RecordProperty("small_caps", std::to_string(caps));
    RecordProperty("small_forms", std::to_string(forms));
    RecordProperty("tabular", std::to_string(tabular));
}

// Each path lies under the corpus directory and becomes its own run; the two cover different
// source formats.
INSTANTIATE_TEST_SUITE_P(Fonts, DerivedSetsCorpus,
                         ::testing::Values("mulish/ufo/Mulish.designspace", "signika/Signika.glyphs"));

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

// Signika's derived small caps against the designer's own: the median agreement of the ink
// (intersection over union, each drawing moved onto the other) over every master.
TEST(SmallCaps, SignikaAgainstTheDesignersSmallCaps) {
    const auto path = test::corpus_dir() / "signika/Signika.glyphs";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing";
    auto font = open::open_font(path);
    ASSERT_TRUE(font) << font.error();
    // The derived glyphs end in .sc and the designer's in .smcp, so both sets stand side by side
    // in the font and can be paired by their common stem.
    automate::small_caps_p(*font, {0, true}, true, progress::none());
    std::vector<double> scores;
    for (const auto& g : font->glyphs) {
        if (!g.name.ends_with(".sc")) continue;
        // Drops the three characters of .sc before adding the designer's suffix.
        const std::string designer = g.name.substr(0, g.name.size() - 3) + ".smcp";
        if (!font->glyph(designer)) continue;
        for (const auto& m : font->masters) {
            auto cmp = ink::compare(font->glyph_path(g.name, m.id), font->glyph_path(designer, m.id));
            // A pair that cannot be compared gives no score and stays out of the median instead of
            // counting as 0.
            if (cmp) scores.push_back(cmp->score);
        }
    }
    // Must come before the median: it stops the test on an empty list, and a handful of pairs
    // would say little about the family.
    ASSERT_GT(scores.size(), 100u);
    std::sort(scores.begin(), scores.end());
    // Needs the sorted list; for an even count this takes the upper of the two middle scores.
    const double median = scores[scores.size() / 2];
    std::cout << "Signika small caps against the designer's: median " << median << " over " << scores.size()
              << " drawings\n";
    RecordProperty("median", std::to_string(median));
    EXPECT_GT(median, 0.6);
}

}  // namespace
}  // namespace quillery
