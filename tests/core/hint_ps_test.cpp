// PostScript hints: stems of rectangles and bars, the limits of a stem, merging and capping,
// alignment zones from a master's metrics and overshoot, and the StemSnap histogram rule.
#include <gtest/gtest.h>

#include "core/hint_ps/hint_ps.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using cff::PathElement;
using cff::Stem;

cff::Path hint_ps_polygon(std::initializer_list<std::pair<double, double>> points) {
    cff::Path out;
    for (auto [x, y] : points) out.push_back({out.empty() ? PathElement::move_to : PathElement::line_to, {{x, y}}});
    out.push_back({PathElement::close, {}});
    return out;
}
cff::Path hint_ps_rect(double x, double y, double w, double h, bool ccw = true) {
    return ccw ? hint_ps_polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}) : hint_ps_polygon({{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}});
}
cff::Path join(std::initializer_list<cff::Path> parts) {
    cff::Path out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(HintPs, GlyphStems) {
    struct Case {
        const char* what;
        cff::Path path;
        std::vector<Stem> h, v;
    };
    const Case cases[] = {
        {"rectangle counter-clockwise", hint_ps_rect(0, 0, 100, 80), {{0, 80}}, {{0, 100}}},
        {"rectangle clockwise", hint_ps_rect(0, 0, 100, 80, false), {}, {}},
        {"bar of 7 and bar of 301", join({hint_ps_rect(0, 0, 200, 7), hint_ps_rect(0, 100, 200, 301)}), {}, {{0, 200}}},
        {"bars of 8 and 300", join({hint_ps_rect(0, 0, 200, 8), hint_ps_rect(0, 100, 200, 300)}), {{0, 8}, {100, 300}}, {{0, 200}}},
        {"edge shorter than 12", hint_ps_rect(0, 0, 11, 50), {}, {{0, 11}}},
        // The two contours overlap: their union is one shape, and the inner edges disappear.
        {"overlapping squares", join({hint_ps_rect(0, 0, 100, 100), hint_ps_rect(50, 0, 100, 100)}), {{0, 100}}, {{0, 150}}},
        // An "o"-like ring: outer counter-clockwise, inner clockwise.
        {"ring", join({hint_ps_rect(0, 0, 200, 200), hint_ps_rect(40, 30, 120, 140, false)}), {{0, 30}, {170, 30}}, {{0, 40}, {160, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto stems = hint_ps::glyph_hints(c.path);
        EXPECT_EQ(stems.h_stems, c.h);
        EXPECT_EQ(stems.v_stems, c.v);
    }
}

TEST(HintPs, CurvesGiveNoStemsExceptClosingEdges) {
    cff::Path blob = {{PathElement::move_to, {{0, 0}}},
                      {PathElement::curve_to, {{50, -10}, {100, -10}, {150, 0}}},
                      {PathElement::curve_to, {{160, 50}, {160, 100}, {150, 150}}},
                      {PathElement::curve_to, {{100, 160}, {50, 160}, {0, 150}}},
                      {PathElement::close, {}}};
    auto stems = hint_ps::glyph_hints(blob);
    EXPECT_TRUE(stems.h_stems.empty());
    EXPECT_TRUE(stems.v_stems.empty());  // the closing edge runs down at x = 0 but has no partner
}

TEST(HintPs, MergesNearStemsAndKeeps48) {
    // Two bars 1 unit apart in position, 2 in width: one stem; 3 apart: two stems.
    auto near = hint_ps::glyph_hints(join({hint_ps_rect(0, 100, 50, 80), hint_ps_rect(100, 101, 50, 82)}));
    EXPECT_EQ(near.h_stems, (std::vector<Stem>{{100, 80}}));
    auto apart = hint_ps::glyph_hints(join({hint_ps_rect(0, 100, 50, 80), hint_ps_rect(100, 103, 50, 80)}));
    EXPECT_EQ(apart.h_stems, (std::vector<Stem>{{100, 80}, {103, 80}}));
    cff::Path many;
    for (int i = 0; i < 50; ++i) {
        auto r = hint_ps_rect(i * 40, i * 1000, 20, 30);  // far apart vertically: no overlaps between them
        many.insert(many.end(), r.begin(), r.end());
    }
    auto capped = hint_ps::glyph_hints(many);
    ASSERT_EQ(capped.v_stems.size(), 48u);
    EXPECT_EQ(capped.v_stems.back(), (Stem{47 * 40, 20}));
}

TEST(HintPs, StemSnap) {
    struct Case {
        hint_ps::WidthHistogram histogram;
        std::vector<std::int32_t> snap;
    };
    const Case cases[] = {
        {{}, {}},
        {{{80, 5}, {82, 5}, {90, 1}}, {80, 82}},
        {{{70, 2}, {90, 1}}, {70}},
        {{{60, 3}, {70, 4}, {80, 2}, {90, 3}}, {60, 70, 90}},
    };
    for (const auto& c : cases) EXPECT_EQ(hint_ps::stem_snap(c.histogram), c.snap);
    hint_ps::WidthHistogram wide;
    for (int w = 1; w <= 20; ++w) wide[w * 10] = 3 + (w % 3);
    auto snap = hint_ps::stem_snap(wide);
    EXPECT_EQ(snap.size(), 12u);
}

model::Font metrics_font(double x_height, double cap_height, double o_depth) {
    model::Font font;
    auto& m = font.masters.front();
    m.x_height = x_height, m.cap_height = cap_height, m.ascender = 800, m.descender = -200;
    if (o_depth != 0) {
        auto& o = test::add(font, "o", 'o');
        o.layers[m.id].contours.push_back(test::contour({test::on(0, -o_depth), test::on(100, -o_depth), test::on(100, 500), test::on(0, 500)}));
    }
    font.reindex();
    return font;
}

TEST(HintPs, FontHints) {
    struct Case {
        double x_height, cap_height, o_depth;
        std::vector<cff::Zone> blues;
        std::vector<cff::Zone> other;
    };
    const Case cases[] = {
        {500, 700, 0, {{-10, 0}, {500, 510}, {700, 710}, {800, 810}}, {{-210, -200}}},
        {500, 505, 0, {{-10, 0}, {500, 510}, {800, 810}}, {{-210, -200}}},
        {500, 700, 12, {{-12, 0}, {500, 512}, {700, 712}, {800, 812}}, {{-212, -200}}},
        {500, 700, 60, {{-10, 0}, {500, 510}, {700, 710}, {800, 810}}, {{-210, -200}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.o_depth);
        model::Font font = metrics_font(c.x_height, c.cap_height, c.o_depth);
        auto hints = hint_ps::font_hints(font, font.masters.front().id,
                                         {{"i", hint_ps_rect(0, 0, 80, 500)}, {"l", hint_ps_rect(0, 0, 80, 700)}, {"hyphen", hint_ps_rect(0, 0, 200, 60)},
                                          {"macron", hint_ps_rect(0, 0, 200, 50)}});
        EXPECT_EQ(hints.blue_values, c.blues);
        EXPECT_EQ(hints.other_blues, c.other);
        EXPECT_EQ(hints.std_vw, 80);  // 80 and 200 twice each: the smaller wins
        EXPECT_EQ(hints.std_hw, 50);
        EXPECT_EQ(hints.stem_snap_v, (std::vector<std::int32_t>{80}));
        EXPECT_EQ(hints.stem_snap_h, (std::vector<std::int32_t>{50}));
    }
    model::Font font = metrics_font(500, 700, 0);
    auto none = hint_ps::font_hints(font, "no such master", {{"i", hint_ps_rect(0, 0, 80, 500)}});
    EXPECT_EQ(none, cff::PsFontHints{});
}

}  // namespace
}  // namespace quillery
