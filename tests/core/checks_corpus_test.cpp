// Zones, stem rules and redrawing on the Mulish masters: the measured zones against the metrics
// the sources declare and the drawn extremes of "o", the stems after correction, and the ink of
// every redrawn contour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "core/ink/ink.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/redraw/redraw.h"
#include "core/rules/rules.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

class ChecksMulish : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto f = ufo::import_designspace((test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace").string());
        ASSERT_TRUE(f) << f.error();
        font_ = new model::Font(std::move(*f));
    }
    static void TearDownTestSuite() {
        delete font_;
        font_ = nullptr;
    }
    static model::Font* font_;
};
model::Font* ChecksMulish::font_ = nullptr;

const redraw::Zone* zone(const std::vector<redraw::Zone>& zones, std::string_view name) {
    for (const auto& z : zones)
        if (z.name == name) return &z;
    return nullptr;
}

TEST_F(ChecksMulish, ZonesMatchTheDeclaredMetricsAndTheDrawnO) {
    ASSERT_GE(font_->masters.size(), 3u);
    for (const auto& master : font_->masters) {
        SCOPED_TRACE(master.name);
        const auto zones = redraw::measure_zones(*font_, master.id);
        const struct {
            std::string_view zone;
            double declared;
        } flats[] = {{"x", master.x_height}, {"cap", master.cap_height}, {"ascender", master.ascender},
                     {"descender", master.descender}, {"baseline", 0.0}};
        for (const auto& f : flats) {
            const auto* z = zone(zones, f.zone);
            ASSERT_TRUE(z) << f.zone;
            EXPECT_NEAR(z->flat, f.declared, 1.0) << f.zone;
            // Only "p" and "q" end flat on the descender; "g" and "y" end round or slanted.
            EXPECT_GE(z->n_flat, f.zone == "descender" ? 2u : 3u) << f.zone;
            std::printf("[ zones    ] %s %s flat %g (declared %g) round %g, %u/%u glyphs\n", master.name.c_str(),
                        std::string(f.zone).c_str(), z->flat, f.declared, z->round, z->n_flat, z->n_round);
        }
        const auto o = geom::bbox(font_->glyph_path("o", master.id));
        EXPECT_NEAR(zone(zones, "x")->round, o.y1, 2.0);
        EXPECT_NEAR(zone(zones, "baseline")->round, o.y0, 2.0);
        const auto p = geom::bbox(font_->glyph_path("p", master.id));
        EXPECT_NEAR(zone(zones, "x")->round, p.y1, 2.0);
    }
}

TEST_F(ChecksMulish, NoCorrectedStemIsListedAfterwards) {
    for (const auto& master : font_->masters) {
        SCOPED_TRACE(master.name);
        model::Font f = *font_;
        const auto before = rules::check(f, master.id, 4, 0.93);
        const auto counts = rules::apply_stems(f, master.id, false, false, 0, 0, 12);
        const auto after = rules::check(f, master.id, 0.5, 0.93);
        EXPECT_EQ(after.lower, before.lower);
        EXPECT_EQ(after.upper, before.upper);
        // What stays off the rule is what the correction left: too far from it, or not a
        // straight vertical stem.
        for (const auto& s : after.stems)
            EXPECT_TRUE(std::abs(s.delta) > 12 || counts.skipped > 0) << s.glyph << " " << s.delta;
        std::size_t near_after = 0;
        for (const auto& s : after.stems)
            if (std::abs(s.delta) <= 12) ++near_after;
        EXPECT_LE(near_after, counts.skipped);
        std::printf("[ stems    ] %s: lower %g upper %g; %zu off rule (tol 4) before; done %zu ok %zu skipped %zu; "
                    "%zu off by more than half a unit after\n",
                    master.name.c_str(), before.lower.value_or(-1), before.upper.value_or(-1), before.stems.size(),
                    counts.done, counts.ok, counts.skipped, after.stems.size());
    }
}

TEST_F(ChecksMulish, RedrawnContoursKeepTheirInk) {
    for (const auto& master : font_->masters) {
        SCOPED_TRACE(master.name);
        redraw::RedrawStats total;
        double worst = 1.0;
        std::size_t layers = 0;
        for (const auto& glyph : font_->glyphs) {
            const auto it = glyph.layers.find(master.id);
            if (it == glyph.layers.end()) continue;
            model::Layer layer = it->second;
            const auto stats = redraw::redraw_layer(layer, {}, 4.5, font_->info.upm);
            ++layers;
            total.redrawn += stats.redrawn;
            total.left += stats.left;
            total.skipped += stats.skipped;
            total.points_before += stats.points_before;
            total.points_after += stats.points_after;
            ASSERT_EQ(layer.contours.size(), it->second.contours.size());
            for (std::size_t c = 0; c < layer.contours.size(); ++c) {
                if (layer.contours[c] == it->second.contours[c]) continue;
                geom::BezPath a, b;
                it->second.contours[c].append_to(a);
                layer.contours[c].append_to(b);
                const auto agreement = ink::compare(a, b);
                ASSERT_TRUE(agreement) << glyph.name;
                EXPECT_GE(agreement->score, 0.8) << glyph.name << " contour " << c;
                EXPECT_LT(layer.contours[c].nodes.size(), it->second.contours[c].nodes.size());
                worst = std::min(worst, agreement->score);
            }
        }
        EXPECT_GT(total.redrawn, 0u);
        EXPECT_EQ(total.redrawn + total.left + total.skipped > 0, true);
        std::printf("[ redraw   ] %s: %zu layers, %zu redrawn, %zu left, %zu skipped, %zu -> %zu points, "
                    "lowest agreement %.3f\n",
                    master.name.c_str(), layers, total.redrawn, total.left, total.skipped, total.points_before,
                    total.points_after, worst);
    }
}

}  // namespace
}  // namespace quillery
