// Metric keys, side bearings, automatic spacing and kerning clean-up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/automate/automate.h"
#include "core/edit/edit.h"
#include "core/model/glyph.h"
#include "core/model_test_util.h"

namespace quillery {
namespace {

using edit::MetricKey;
using test::square;

TEST(EditMetricKeys, Parsing) {
    struct Case {
        const char* text;
        std::optional<MetricKey> key;
    };
    const MetricKey h10{"H", '+', 10, false, false};
    const Case cases[] = {
        {"=H", MetricKey{"H", std::nullopt, 0, false, false}},
        {"=|H", MetricKey{"H", std::nullopt, 0, true, false}},
        {"=H+10", h10},
        {"= H + 10", h10},
        {"=H+ 10", h10},
        {"\u00a0=H+10\u2003", h10},
        {"=H*1.5e1", MetricKey{"H", '*', 15, false, false}},
        {"=H+", std::nullopt},
        {"=H*x", std::nullopt},
        {"H", std::nullopt},
        {"=", std::nullopt},
        {"=|", std::nullopt},
        {"=| ", std::nullopt},
        {"=-5", MetricKey{"-5", std::nullopt, 0, false, false}},
        {"=+10", MetricKey{"+10", std::nullopt, 0, false, false}},
        {"=a-cy", std::nullopt},
        {"=AUTO", MetricKey{"AUTO", std::nullopt, 0, false, true}},
        {"=|auto", MetricKey{"auto", std::nullopt, 0, true, true}},
        {"=auto*1.1", MetricKey{"auto", '*', 1.1, false, true}},
        {"=autos", MetricKey{"autos", std::nullopt, 0, false, false}},
    };
    for (const auto& tc : cases) EXPECT_EQ(edit::parse_metric_key(tc.text), tc.key) << tc.text;
    const auto inf = edit::parse_metric_key("=H+inf");
    ASSERT_TRUE(inf);
    EXPECT_TRUE(std::isinf(inf->amount));
}

// A font with H (lsb 20, rsb 30), n (width 500.25), a space and a composite.
struct Fixture {
    model::Font font;
    std::string m;
    Fixture() {
        m = font.masters[0].id;
        auto& h = test::add(font, "H").layers[m];
        h.contours = {square(20, 0, 100)};
        h.width = 150;
        test::add(font, "n").layers[m].width = 500.25;
        test::add(font, "space").layers[m].width = 200;
        auto& comp = test::add(font, "Hcomp").layers[m];
        comp.components = {model::Component{"H", geom::Affine::translate(5, 0), false}};
        comp.width = 160;
    }
    model::Layer& layer(const std::string& name) { return font.glyphs[*font.glyph_index(name)].layers[m]; }
    std::optional<double> resolve(const char* text, edit::Side side) {
        return edit::resolve_metric_key(font, m, "x", *edit::parse_metric_key(text), side);
    }
};

TEST(EditMetricKeys, ResolveSides) {
    Fixture f;
    EXPECT_EQ(f.resolve("=H", edit::Side::Left), 20);
    EXPECT_EQ(f.resolve("=|H", edit::Side::Left), 30);
    EXPECT_EQ(f.resolve("=H", edit::Side::Right), 30);
    EXPECT_EQ(f.resolve("=|H", edit::Side::Right), 20);
    EXPECT_EQ(f.resolve("=H*1.125", edit::Side::Left), 23);  // 22.5 away from zero
    EXPECT_EQ(f.resolve("=Hcomp", edit::Side::Left), 25);    // measured through the component
    EXPECT_EQ(f.resolve("=space", edit::Side::Left), std::nullopt);
    EXPECT_EQ(f.resolve("=-5", edit::Side::Left), std::nullopt);
}

TEST(EditMetricKeys, DriftThresholdAndWidthKeys) {
    Fixture f;
    auto& g = test::add(f.font, "I").layers[f.m];
    g.contours = {square(10.4, 0, 50)};
    g.width = 100;
    g.lsb_key = "=|space";  // no value: no drift
    g.rsb_key = "=H";
    g.width_key = "=n*2";
    auto drift = edit::metric_key_drift_in(f.font, f.m, "I");
    ASSERT_EQ(drift.size(), 2u);
    EXPECT_EQ(drift[0], (edit::MetricDrift{"I", "droite", 30, 40}));  // 100 − 60.4 = 39.6
    EXPECT_EQ(drift[1], (edit::MetricDrift{"I", "chasse", 1001, 100}));
    f.layer("I").lsb_key = "=H-10";  // 10.4 against 10: no drift
    EXPECT_EQ(edit::metric_key_drift_in(f.font, f.m, "I").size(), 2u);
    f.layer("I").contours = {square(10.6, 0, 50)};
    drift = edit::metric_key_drift_in(f.font, f.m, "I");
    ASSERT_EQ(drift.size(), 3u);
    EXPECT_EQ(drift[0], (edit::MetricDrift{"I", "gauche", 10, 11}));
    f.layer("I").width_key = "=auto";
    EXPECT_EQ(edit::metric_key_drift_in(f.font, f.m, "I").size(), 2u);  // automatic width keys are ignored
    f.layer("I").width_key = "=space";
    EXPECT_EQ(edit::metric_key_drift_in(f.font, f.m, "I").back().target, 200);
}

TEST(EditMetricKeys, ApplyingLeftAndRightKeys) {
    Fixture f;
    auto& g = test::add(f.font, "O").layers[f.m];
    g.contours = {square(50, 0, 100)};
    g.width = 200;
    g.lsb_key = "=H";
    EXPECT_EQ(edit::apply_metric_keys(f.font, f.m, true), 1u);
    const auto sb = edit::sidebearings(f.font, f.layer("O"), f.m);
    EXPECT_EQ(*sb, (std::pair{20.0, 50.0}));
    EXPECT_EQ(f.layer("O").width, 170);
    f.layer("O").lsb_key.reset();
    f.layer("O").rsb_key = "=H";
    EXPECT_EQ(edit::apply_metric_keys(f.font, f.m, true), 1u);
    EXPECT_EQ(f.layer("O").width, 150);
    EXPECT_EQ(f.layer("O").contours[0].nodes[0].x, 20);
}

TEST(EditMetricKeys, ChainSettlesInOneCall) {
    Fixture f;
    auto make = [&](const char* name, double x, const char* key) {
        auto& l = test::add(f.font, name).layers[f.m];
        l.contours = {square(x, 0, 10)};
        l.width = 100;
        if (key) l.lsb_key = key;
    };
    make("A", 1, "=B");
    make("B", 2, "=C");
    make("C", 3, nullptr);
    EXPECT_EQ(edit::apply_metric_keys(f.font, f.m, true), 3u);
    for (const char* n : {"A", "B"}) EXPECT_EQ(edit::sidebearings(f.font, f.layer(n), f.m)->first, 3) << n;
    EXPECT_TRUE(edit::metric_key_drift_in(f.font, f.m).empty());
}

TEST(EditMetricKeys, ContradictingKeysStopAfterSixPasses) {
    Fixture f;
    auto& g = test::add(f.font, "X").layers[f.m];
    g.contours = {square(0, 0, 10)};
    g.width = 50;
    g.rsb_key = "=H";  // asks for width 40
    g.width_key = "=n";  // asks for 500
    // The first pass sets both; each later pass finds only the key the other one broke.
    EXPECT_EQ(edit::apply_metric_keys(f.font, f.m, true), 7u);
}

TEST(EditMetricKeys, InfiniteAmountsGiveNoValue) {
    Fixture f;
    EXPECT_EQ(f.resolve("=H+inf", edit::Side::Left), std::nullopt);
    EXPECT_EQ(f.resolve("=H*nan", edit::Side::Left), std::nullopt);
    EXPECT_EQ(f.resolve("=H*1e308", edit::Side::Left), std::nullopt);
    auto& g = test::add(f.font, "J").layers[f.m];
    g.contours = {square(0, 0, 10)};
    g.width = 50;
    g.lsb_key = "=H+inf";
    g.width_key = "=n*1e308";
    EXPECT_TRUE(edit::metric_key_drift_in(f.font, f.m, "J").empty());
    EXPECT_EQ(edit::apply_metric_keys(f.font, f.m, true), 0u);
    EXPECT_EQ(f.layer("J").contours[0], square(0, 0, 10));
}

TEST(EditMetricKeys, SettingSideBearings) {
    Fixture f;
    auto& h = f.layer("H");
    edit::set_lsb(f.font, h, f.m, 30.5, true);
    EXPECT_EQ(*edit::sidebearings(f.font, h, f.m), (std::pair{30.5, 30.0}));
    edit::set_rsb(f.font, h, f.m, 10);
    EXPECT_EQ(h.width, 140.5);
    auto& sp = f.layer("space");
    const auto before = sp;
    edit::set_lsb(f.font, sp, f.m, 10, true);
    edit::set_rsb(f.font, sp, f.m, 10);
    EXPECT_EQ(sp, before);
    EXPECT_FALSE(edit::sidebearings(f.font, sp, f.m));
}

TEST(AutomateSpacing, StraightSidesGetTheFullSpace) {
    Fixture f;
    f.font.glyphs[*f.font.glyph_index("H")].layers[f.m].contours = {square(20, 0, 700)};
    const auto& H = f.font.glyphs[*f.font.glyph_index("H")];
    EXPECT_EQ(automate::spacing_for(f.font, H, f.m, {}), (std::pair{60.0, 60.0}));
    EXPECT_FALSE(automate::spacing_for(f.font, H, "nope", {}));
    EXPECT_FALSE(automate::spacing_for(f.font, f.font.glyphs[*f.font.glyph_index("space")], f.m, {}));
    // A triangle pointing right: its right side is open and gets less space.
    auto& tri = test::add(f.font, "T").layers[f.m];
    tri.contours = {test::contour({test::on(0, 0), test::on(600, 350), test::on(0, 700)})};
    const auto t = automate::spacing_for(f.font, f.font.glyphs[*f.font.glyph_index("T")], f.m, {60, 15});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->first, 60);
    EXPECT_LT(t->second, 60);
    const auto ext = automate::extent_at_height(tri.contours[0].path().elements, 175);
    ASSERT_TRUE(ext);
    EXPECT_NEAR(ext->first, 0, 1e-9);
    EXPECT_NEAR(ext->second, 300, 1e-9);
    EXPECT_FALSE(automate::extent_at_height(tri.contours[0].path().elements, 800));
    // Automatic keys resolve to the proposal.
    tri.lsb_key = "=auto";
    EXPECT_EQ(edit::resolve_metric_key(f.font, f.m, "T", *edit::parse_metric_key("=auto"), edit::Side::Right),
              t->second);
}

// ---- Kerning clean-up ----

TEST(EditKerning, CountsEachReason) {
    model::Font font;
    const std::string m = font.masters[0].id;
    for (const char* n : {"A", "V", "T", "o"}) test::add(font, n);
    font.groups["public.kern1.A"] = {"A"};
    font.groups["public.kern2.V"] = {"V"};
    font.groups["public.kern1.empty"] = {};
    auto& k = font.masters[0].kerning;
    k["A"]["V"] = -40;
    k["public.kern1.A"]["public.kern2.V"] = -40;
    k["public.kern1.A"]["V"] = -40;  // group to glyph: never redundant
    k["A"]["o"] = 0;
    k["A"]["gone"] = -2;           // missing before below threshold
    k["gone"]["o"] = 0;            // zero before missing
    k["public.kern1.empty"]["o"] = -50;
    k["T"]["o"] = -4.9;
    k["o"]["T"] = -5;
    k["V"]["o"] = std::numeric_limits<double>::quiet_NaN();
    const auto r = edit::cleanup_kerning(font, m, 5);
    EXPECT_EQ(r, (edit::KerningCleanup{2, 2, 1, 1}));
    EXPECT_FALSE(font.masters[0].kerning.contains("T"));
    EXPECT_FALSE(font.masters[0].kerning.contains("A"));
    EXPECT_TRUE(font.masters[0].kerning["o"].contains("T"));
    EXPECT_TRUE(font.masters[0].kerning["public.kern1.A"].contains("V"));
    EXPECT_TRUE(font.masters[0].kerning["V"].contains("o"));
    EXPECT_EQ(edit::cleanup_kerning(font, m, 5), edit::KerningCleanup{});
    EXPECT_EQ(edit::cleanup_kerning(font, "nope", 5), edit::KerningCleanup{});
}

TEST(EditKerning, ThresholdZeroAndNearRedundantPairs) {
    model::Font font;
    const std::string m = font.masters[0].id;
    for (const char* n : {"A", "V"}) test::add(font, n);
    font.groups["public.kern1.A"] = {"A"};
    font.groups["public.kern2.V"] = {"V"};
    font.masters[0].kerning["A"]["V"] = -41;
    font.masters[0].kerning["public.kern1.A"]["public.kern2.V"] = -40;
    font.masters[0].kerning["V"]["A"] = -0.5;
    EXPECT_EQ(edit::cleanup_kerning(font, m, 0), edit::KerningCleanup{});
    EXPECT_EQ(font.masters[0].kerning.size(), 3u);
}

}  // namespace
}  // namespace quillery
