// Generative restyling: the seeded draws and varied records, the band geometry, the styles on
// small drawings whose outcome is known, the engine's source and writing, and every style on
// every glyph of a real master.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "core/edit/edit.h"
#include "core/generative/generative.h"
#include "core/inflate/inflate.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/threads/threads.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using generative::GenParams;
using generative::GenStyle;
using model::Contour;

std::vector<Contour> square(double x0, double y0, double x1, double y1) { return {edit::rect(x0, y0, x1, y1)}; }

double total_area(const std::vector<Contour>& cs) {
    double a = 0.0;
    for (const auto& c : cs) a += geom::signed_area(c.path());
    return a;
}

geom::Rect box(const std::vector<Contour>& cs) {
    geom::Rect r;
    for (const auto& c : cs) r = r.union_with(geom::bbox(c.path()));
    return r;
}

GenParams style(GenStyle s) { return GenParams::defaults(s); }

TEST(GenerativeDraws, PinnedValues) {
    EXPECT_EQ(generative::fnv1a(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(generative::fnv1a("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(generative::fnv1a("é"), 0x0ac21707b7181e01ULL);
    EXPECT_EQ(generative::gen_stream(7, 0), 0x95fd80222c47a7fbULL);
    EXPECT_EQ(generative::gen_stream(0, 1), 0xe756ab62ea4dfdf9ULL);
    EXPECT_EQ(generative::gen_stream(7, 0xcbf29ce484222325ULL >> 1), 0x2d075412c0ce8b68ULL);
    const std::uint64_t w = generative::gen_stream(7, 0);
    const std::vector<std::pair<std::uint64_t, double>> salts{
        {0, 0.006130127219041714},
        {0xbf58476d1ce4e5b9ULL, 0.22249349738593927},
        {0x7eb08eda39c9cb72ULL, 0.46475906334399686},
        {0x3e08d64756aeb12bULL, 0.645982105110688},
        {0xfd611db4739396e4ULL, 0.952387607743142},
        {0x38cb11b03dd5def3ULL, 0.9512585416740011},
        {0xf823591d5abac4acULL, 0.9866585650845469},
    };
    for (const auto& [salt, expected] : salts) EXPECT_EQ(generative::gen_unit(w, salt), expected) << salt;
}

TEST(GenerativeDraws, NoiseIsPeriodicAndBounded) {
    for (double x : {0.0, 0.3, 1.7, 4.99}) {
        const double v = generative::noise(9, 2, 5, x);
        EXPECT_GE(v, -1.0);
        EXPECT_LT(v, 1.0);
        EXPECT_DOUBLE_EQ(v, generative::noise(9, 2, 5, x + 5.0)) << x;
    }
    // On whole positions the noise is the cell's own draw.
    EXPECT_DOUBLE_EQ(generative::noise(9, 2, 0, 3.0),
                     2.0 * generative::gen_unit(generative::gen_stream(9, 2), 3 * 0xbf58476d1ce4e5b9ULL) - 1.0);
    EXPECT_TRUE(std::isfinite(generative::noise(9, 2, 5, std::nan(""))));
}

TEST(GenerativeParams, DefaultsLabelsAndRanges) {
    struct Row {
        GenStyle s;
        double spacing, thickness, angle, amount;
        std::string_view en, fr;
    };
    const std::vector<Row> rows{
        {GenStyle::Inflate, 0, 0, 0, 0, "Inflate", "Inflate"},
        {GenStyle::Stripes, 44, 24, 0, 0, "Stripes", "Rayures"},
        {GenStyle::Halftone, 30, 28, 0, 1.1, "Halftone", "Trame"},
        {GenStyle::Rings, 34, 16, 0, 0, "Echoes", "Échos"},
        {GenStyle::Slices, 64, 6, 0, 40, "Slices", "Tranches"},
        {GenStyle::Extrude, 0, 10, -40, 90, "Extrude", "Relief"},
        {GenStyle::Stencil, 1000, 22, 90, 0, "Stencil", "Pochoir"},
        {GenStyle::Rough, 40, 0, 0, 9, "Rough", "Tremblé"},
        {GenStyle::Zigzag, 22, 0, 0, 10, "Teeth", "Dents"},
        {GenStyle::Truchet, 64, 22, 0, 0, "Truchet", "Truchet"},
        {GenStyle::Wire, 0, 18, 0, 0, "Wire", "Filaire"},
        {GenStyle::Pixels, 40, 0, 0, 0.85, "Mosaic", "Mosaïque"},
        {GenStyle::Shards, 0, 12, 0, 7, "Shards", "Éclats"},
        {GenStyle::Voronoi, 0, 10, 0, 14, "Voronoi", "Voronoï"},
        {GenStyle::Hatch, 36, 12, 45, 90, "Cross-hatch", "Hachures"},
        {GenStyle::Neon, 34, 12, 0, 0, "Neon", "Néon"},
        {GenStyle::Shadow, 0, 12, -45, 60, "Shadow", "Ombre"},
    };
    ASSERT_EQ(rows.size(), generative::STYLE_COUNT);
    for (const auto& r : rows) {
        const GenParams p = GenParams::defaults(r.s);
        const auto i = static_cast<std::uint8_t>(r.s);
        EXPECT_EQ(p.kind, r.s);
        EXPECT_EQ((std::array{p.spacing, p.thickness, p.angle, p.amount}),
                  (std::array{r.spacing, r.thickness, r.angle, r.amount}))
            << r.en;
        EXPECT_EQ(p.seed, 7u);
        EXPECT_EQ(p.variation, 0.0);
        EXPECT_EQ(p.model, generative::InflateModel{});
        EXPECT_EQ(generative::style_name(i, true), r.en);
        EXPECT_EQ(generative::style_name(i, false), r.fr);
    }
    const generative::InflateModel m;
    EXPECT_EQ((std::array{m.amount, m.tip, m.lip, m.fusion, m.pressure, m.tension, m.flare, m.elasticity, m.softness,
                          m.round_ends, m.entry, m.calm}),
              (std::array{50.0, 1.0, 8.0, 0.0, 1.2, 20.0, 18.0, 1.2, 26.0, 0.0, 0.0, 0.0}));

    using L = generative::Label;
    using Labels = std::array<std::optional<L>, 4>;
    EXPECT_EQ(GenParams::labels(0), Labels{});
    EXPECT_EQ(GenParams::labels(17), Labels{});
    EXPECT_EQ(GenParams::labels(255), Labels{});
    EXPECT_EQ(GenParams::labels(static_cast<std::uint8_t>(GenStyle::Shadow)),
              (Labels{L{"Ombre en contour", "Outlined shadow"}, L{"Filet blanc", "White rim"},
                      L{"Direction", "Direction"}, L{"Distance", "Distance"}}));
    EXPECT_EQ(GenParams::labels(static_cast<std::uint8_t>(GenStyle::Halftone)),
              (Labels{L{"Pas de la trame", "Screen pitch"}, L{"Profondeur", "Depth"}, std::nullopt,
                      L{"Remplissage", "Fill"}}));
    EXPECT_EQ(GenParams::labels(static_cast<std::uint8_t>(GenStyle::Wire)),
              (Labels{std::nullopt, L{"Épaisseur", "Thickness"}, std::nullopt, std::nullopt}));

    using R = generative::Range;
    EXPECT_EQ(generative::spacing_range(GenStyle::Stencil), (R{60, 1000}));
    EXPECT_EQ(generative::spacing_range(GenStyle::Truchet), (R{30, 300}));
    EXPECT_EQ(generative::spacing_range(GenStyle::Shadow), (R{0, 60}));
    EXPECT_EQ(generative::spacing_range(GenStyle::Rough), (R{8, 200}));
    EXPECT_EQ(generative::amount_range(GenStyle::Pixels), (R{0.1, 1.4}));
    EXPECT_EQ(generative::amount_range(GenStyle::Slices), (R{0, 200}));
    EXPECT_EQ(generative::amount_range(GenStyle::Extrude), (R{5, 300}));
    EXPECT_EQ(generative::amount_range(GenStyle::Shards), (R{1, 24}));
    EXPECT_EQ(generative::amount_range(GenStyle::Voronoi), (R{2, 60}));
    EXPECT_EQ(generative::amount_range(GenStyle::Hatch), (R{10, 90}));
    EXPECT_EQ(generative::amount_range(GenStyle::Neon), (R{0, 60}));
}

TEST(GenerativeParams, ForGlyphVariesByNameOnly) {
    GenParams stripes = style(GenStyle::Stripes);
    // No variation, or a negative one: the record itself, seed included.
    for (double v : {0.0, -1.0}) {
        stripes.variation = v;
        EXPECT_EQ(GenParams::for_glyph(stripes, "a"), stripes);
    }
    stripes.variation = 0.5;
    const GenParams a = GenParams::for_glyph(stripes, "a");
    EXPECT_EQ(a.spacing, 62.71410453648215);
    EXPECT_EQ(a.thickness, 17.3177851518642);
    EXPECT_EQ(a.angle, -12.439411051969973);
    EXPECT_EQ(a.amount, 0.0);
    EXPECT_EQ(a.seed, 7u ^ 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(a.variation, 0.5);
    EXPECT_EQ(a.kind, GenStyle::Stripes);

    GenParams halftone = style(GenStyle::Halftone);
    halftone.variation = 1.0;
    const GenParams h = GenParams::for_glyph(halftone, "H");
    EXPECT_EQ((std::array{h.spacing, h.thickness, h.angle, h.amount}),
              (std::array{22.021983290262213, 20.925094594440978, 36.032111251440035, 1.4}));
    halftone.variation = 2.0;
    const GenParams h2 = GenParams::for_glyph(halftone, "H");
    EXPECT_EQ((std::array{h2.spacing, h2.thickness, h2.angle, h2.amount, double(h2.seed)}),
              (std::array{h.spacing, h.thickness, h.angle, h.amount, double(h.seed)}));

    // A setting of 0 becomes the lower bound of its range.
    GenParams extrude = style(GenStyle::Extrude);
    extrude.variation = 0.7;
    EXPECT_EQ(GenParams::for_glyph(extrude, "x").spacing, 8.0);
}

TEST(GenerativeBands, GeometryBeforeTheBoolean) {
    const auto flat = generative::bands({100, 200}, 50, 120, 10, 0);
    ASSERT_EQ(flat.size(), 7u);  // n = ⌈120 / 50⌉ = 3
    auto corners = [](const Contour& c) {
        std::vector<std::pair<double, double>> out;
        for (const auto& n : c.nodes) out.emplace_back(n.x, n.y);
        return out;
    };
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(corners(flat[0]), (P{{-20, 45}, {220, 45}, {220, 55}, {-20, 55}}));
    EXPECT_EQ(corners(flat[3]), (P{{-20, 195}, {220, 195}, {220, 205}, {-20, 205}}));
    for (const auto& c : flat) {
        EXPECT_TRUE(c.closed);
        EXPECT_GT(c.area(), 0.0);
    }
    // A negative thickness never turns a band inside out.
    EXPECT_EQ(corners(generative::bands({0, 0}, 50, 10, -10, 0)[1]), (P{{-10, -5}, {10, -5}, {10, 5}, {-10, 5}}));
    // 90°: vertical bands, corners turned about the centre.
    const auto upright = generative::bands({100, 200}, 50, 120, 10, 90);
    const auto mid = corners(upright[3]);
    ASSERT_EQ(mid.size(), 4u);
    EXPECT_NEAR(mid[0].first, 105, 1e-9);
    EXPECT_NEAR(mid[0].second, 80, 1e-9);
    EXPECT_NEAR(mid[2].first, 95, 1e-9);
    EXPECT_NEAR(mid[2].second, 320, 1e-9);
    EXPECT_EQ(generative::bands({0, 0}, std::nan(""), 10, 1, 0).size(), 1u);
}

TEST(GenerativeStyles, BandsAndSlices) {
    const auto sq = square(0, 0, 400, 400);
    // Stripes wider than the pitch keep 2 % gaps: horizontal stripes of the square.
    GenParams stripes = style(GenStyle::Stripes);
    stripes.spacing = 50;
    stripes.thickness = 80;
    const auto s = generative::generate(sq, stripes);
    EXPECT_GE(s.size(), 8u);
    EXPECT_NEAR(total_area(s), 160000 * 0.98, 160000 * 0.02);
    // Stencil at its defaults: one vertical bridge 22 wide through the centre.
    const auto st = generative::generate(sq, style(GenStyle::Stencil));
    ASSERT_EQ(st.size(), 2u);
    EXPECT_NEAR(total_area(st), 400 * (400 - 22), 400);
    // Slices: seven slices of 64 with gaps of 6; no shift at amount 0.
    GenParams slices = style(GenStyle::Slices);
    slices.amount = 0;
    const auto sl = generative::generate(sq, slices);
    ASSERT_EQ(sl.size(), 7u);
    EXPECT_EQ(box(sl).x0, 0);
    EXPECT_EQ(box(sl).x1, 400);
    EXPECT_NEAR(total_area(sl), 400.0 * (6 * 58 + 16), 1e-6);
    // The same seed shifts slice i by the same whole amount in every glyph.
    slices.amount = 40;
    const auto a = generative::generate(sq, slices), b = generative::generate(square(0, 0, 400, 400), slices);
    EXPECT_EQ(a, b);
    EXPECT_LE(box(a).x0, 0);
    // A gap at least the slice height leaves slices 1 unit tall (they round to whole units).
    slices.amount = 0;
    slices.thickness = 100;
    for (const auto& c : generative::generate(sq, slices)) EXPECT_NEAR(geom::bbox(c.path()).height(), 1.0, 1e-9);
    // Cross-hatch crosses at 10° at least.
    GenParams hatch = style(GenStyle::Hatch);
    hatch.amount = 0;
    EXPECT_FALSE(generative::generate(sq, hatch).empty());
}

TEST(GenerativeStyles, GridsAndCells) {
    const auto sq = square(0, 0, 400, 400);
    // A mosaic whose cell centres all fall outside the glyph draws nothing.
    GenParams mosaic = style(GenStyle::Pixels);
    mosaic.spacing = 200;
    EXPECT_TRUE(generative::generate(square(10, 10, 60, 60), mosaic).empty());
    // Size 1: the squares touch and merge into the glyph's pixelated outline.
    mosaic.spacing = 40;
    mosaic.amount = 1.0;
    const auto merged = generative::generate(sq, mosaic);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_NEAR(total_area(merged), 160000, 1e-6);
    // Halftone dots: none outside, all within the glyph grown by the largest dot.
    const auto dots = generative::generate(sq, style(GenStyle::Halftone));
    EXPECT_FALSE(dots.empty());
    const geom::Rect r = box(dots);
    EXPECT_GE(r.x0, -17);
    EXPECT_LE(r.x1, 417);
    // Voronoi with fewer than 2.5 cells makes two cells with a joint of at least one unit.
    GenParams vor = style(GenStyle::Voronoi);
    vor.amount = 1;
    vor.thickness = 0;
    const auto two = generative::generate(sq, vor);
    EXPECT_EQ(two.size(), 2u);
    EXPECT_LT(total_area(two), 160000);
    // Truchet tiles depend on the grid position, not on the glyph.
    const GenParams tru = style(GenStyle::Truchet);
    const auto t1 = generative::generate(square(0, 0, 256, 256), tru);
    auto both = square(0, 0, 256, 256);
    both.push_back(edit::rect(1024, 0, 1280, 256));
    const auto t2 = generative::generate(both, tru);
    EXPECT_FALSE(t1.empty());
    EXPECT_GT(t2.size(), t1.size());
}

TEST(GenerativeStyles, OffsetsExtrusionAndShadow) {
    // Echoes on a stroke thinner than twice the thickness: one ring, the glyph itself.
    const auto thin = square(0, 0, 20, 400);
    const auto e = generative::generate(thin, style(GenStyle::Rings));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_NEAR(std::abs(total_area(e)), 8000, 1e-6);
    // Never more than 60 rings.
    GenParams rings = style(GenStyle::Rings);
    rings.spacing = 3;
    rings.thickness = 1;
    const auto many = generative::generate(square(0, 0, 2000, 2000), rings);
    EXPECT_LE(many.size(), 61u * 2);
    EXPECT_GE(many.size(), 60u);
    // Wire at thickness 0 is still drawn.
    GenParams wire = style(GenStyle::Wire);
    wire.thickness = 0;
    EXPECT_FALSE(generative::generate(square(0, 0, 400, 400), wire).empty());
    // Neon on a glyph whose inner offset vanishes: the outer tube only (a ring of two contours).
    const auto neon = generative::generate(square(0, 0, 20, 400), style(GenStyle::Neon));
    EXPECT_EQ(neon.size(), 2u);

    const auto sq = square(0, 0, 400, 400);
    GenParams extrude = style(GenStyle::Extrude);
    extrude.thickness = 0;
    const auto silhouette = generative::generate(sq, extrude);
    ASSERT_EQ(silhouette.size(), 1u);
    extrude.thickness = 10;
    const auto rimmed = generative::generate(sq, extrude);
    ASSERT_GE(rimmed.size(), 2u);
    EXPECT_EQ(geom::bbox(rimmed[0].path()), (geom::Rect{0, 0, 400, 400}));
    // Extrusion backwards for a negative depth.
    extrude.thickness = 0;
    extrude.amount = -90;
    EXPECT_LT(box(generative::generate(sq, extrude)).x0, 0);

    GenParams shadow = style(GenStyle::Shadow);
    shadow.amount = 0;
    shadow.thickness = 0;
    const auto same = generative::generate(sq, shadow);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(geom::bbox(same[0].path()), (geom::Rect{0, 0, 400, 400}));
    // With a rim the face comes first, alone; an outlined shadow covers less than a solid one.
    shadow = style(GenStyle::Shadow);
    const auto solid = generative::generate(sq, shadow);
    ASSERT_GE(solid.size(), 2u);
    EXPECT_EQ(geom::bbox(solid[0].path()), (geom::Rect{0, 0, 400, 400}));
    shadow.spacing = 8;
    const auto outlined = generative::generate(sq, shadow);
    ASSERT_GE(outlined.size(), 2u);
    EXPECT_LT(std::abs(total_area(outlined)), std::abs(total_area(solid)) - 10000);
}

TEST(GenerativeStyles, Distortions) {
    // A contour shorter than three steps passes unchanged.
    const auto dot = square(0, 0, 5, 5);
    for (GenStyle s : {GenStyle::Rough, GenStyle::Zigzag}) {
        const auto r = generative::generate(dot, style(s));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(geom::bbox(r[0].path()), (geom::Rect{0, 0, 5, 5}));
    }
    const auto sq = square(0, 0, 400, 400);
    GenParams teeth = style(GenStyle::Zigzag);
    const auto t = generative::generate(sq, teeth);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_GT(t[0].nodes.size(), 100u);
    for (const auto& n : t[0].nodes) EXPECT_EQ(n.kind, model::NodeKind::Line);
    const auto rough = generative::generate(sq, style(GenStyle::Rough));
    ASSERT_EQ(rough.size(), 1u);
    const geom::Rect rb = box(rough);
    EXPECT_NEAR(rb.x0, 0, 10);
    EXPECT_NEAR(rb.y1, 400, 10);
    // Shards: one cut at amount 0; pieces pushed apart by the gap.
    GenParams shards = style(GenStyle::Shards);
    shards.amount = 0;
    shards.thickness = 0;
    const auto two = generative::generate(sq, shards);
    EXPECT_EQ(two.size(), 2u);
    EXPECT_NEAR(std::abs(total_area(two)), 160000, 200);
    shards.thickness = 12;
    EXPECT_GT(box(generative::generate(sq, shards)).width(), 400);
    shards.amount = 100;
    EXPECT_GT(generative::generate(sq, shards).size(), 10u);
}

TEST(GenerativeEngine, SourceAndWriting) {
    model::Font font;
    auto& base = font.glyphs.emplace_back(model::Glyph::make("base"));
    base.layers["m01"].contours = square(0, 0, 300, 300);
    base.layers["m01"].width = 400;
    auto& comp = font.glyphs.emplace_back(model::Glyph::make("comp"));
    comp.layers["m01"].components.push_back({"base", geom::Affine::translate(50, 0), false});
    comp.layers["m01"].width = 500;
    auto& open = font.glyphs.emplace_back(model::Glyph::make("open"));
    Contour stroke = edit::rect(0, 0, 10, 10);
    stroke.closed = false;
    open.layers["m01"].contours = {stroke};
    open.layers["m01"].background = {stroke};
    font.reindex();

    // A glyph made of components is decomposed; applying leaves the outline in the background.
    const auto src = generative::source_contours(font, 1, "m01", false);
    ASSERT_EQ(src.size(), 1u);
    EXPECT_EQ(geom::bbox(src[0].path()).x0, 50);
    ASSERT_TRUE(generative::apply(font, 1, "m01", style(GenStyle::Stencil), false));
    const model::Layer& done = font.glyphs[1].layers.at("m01");
    EXPECT_TRUE(done.components.empty());
    EXPECT_EQ(done.background.size(), 1u);
    EXPECT_EQ(done.contours.size(), 2u);
    EXPECT_EQ(done.width, 500);
    // Applying again from the background restyles the source, not the previous result.
    GenParams stripes = style(GenStyle::Stripes);
    ASSERT_TRUE(generative::apply(font, 1, "m01", stripes, true));
    EXPECT_EQ(font.glyphs[1].layers.at("m01").contours,
              generative::generate(generative::source_contours(font, 1, "m01", true), stripes));

    // Only open contours: nothing to restyle, nothing written.
    const model::Layer before = font.glyphs[2].layers.at("m01");
    EXPECT_FALSE(generative::apply(font, 2, "m01", stripes, false));
    EXPECT_FALSE(generative::apply(font, 2, "m01", stripes, true));
    EXPECT_EQ(font.glyphs[2].layers.at("m01"), before);
    // An unknown master or glyph.
    EXPECT_TRUE(generative::source_contours(font, 0, "m09", false).empty());
    EXPECT_FALSE(generative::apply_result(font, 0, "m09", {}, {}));
    EXPECT_FALSE(generative::apply(font, 7, "m01", stripes, false));
    // An empty result still writes: the drawing empties, the source goes to the background.
    GenParams mosaic = style(GenStyle::Pixels);
    mosaic.spacing = 200;
    font.glyphs[0].layers["m01"].contours = square(10, 10, 60, 60);
    ASSERT_TRUE(generative::apply(font, 0, "m01", mosaic, false));
    EXPECT_TRUE(font.glyphs[0].layers.at("m01").contours.empty());
    EXPECT_EQ(font.glyphs[0].layers.at("m01").background.size(), 1u);
    // Only the seventeen style bytes run.
    EXPECT_TRUE(generative::style_available(GenStyle::Inflate));
    EXPECT_FALSE(generative::style_available(static_cast<GenStyle>(generative::STYLE_COUNT)));
}

// The Inflate model is the inflate operation on the united outline, then the shared clean-up:
// a square swells by about its amount on every side and comes back in whole units.
TEST(GenerativeEngine, InflateRunsTheInflateOperation) {
    const auto sq = square(0, 0, 400, 400);
    GenParams p = style(GenStyle::Inflate);
    const auto r = generative::generate(sq, p);
    ASSERT_FALSE(r.empty());
    const geom::Rect b = box(r);
    EXPECT_LT(b.x0, -20);
    EXPECT_GT(b.x1, 420);
    EXPECT_LT(b.y0, -20);
    EXPECT_GT(b.y1, 420);
    for (const auto& c : r) {
        for (const auto& n : c.nodes) {
            EXPECT_EQ(n.x, std::round(n.x));
            EXPECT_EQ(n.y, std::round(n.y));
        }
    }
    // A larger amount swells further; the result is the operation's own, cleaned up.
    GenParams more = p;
    more.model.amount = 90;
    EXPECT_GT(box(generative::generate(sq, more)).width(), b.width());
    std::vector<Contour> expected = inflate::inflate(sq, p.model);
    generative::drop_small(expected);
    EXPECT_EQ(r.size(), expected.size());

    // Written into a font like any other style: the source goes to the background.
    model::Font font;
    auto& g = font.glyphs.emplace_back(model::Glyph::make("o"));
    g.layers["m01"].contours = sq;
    g.layers["m01"].width = 500;
    font.reindex();
    ASSERT_TRUE(generative::apply(font, 0, "m01", p, false));
    EXPECT_EQ(font.glyphs[0].layers.at("m01").background, sq);
    EXPECT_EQ(font.glyphs[0].layers.at("m01").contours,
              generative::generate(sq, GenParams::for_glyph(p, "o")));
}

TEST(GenerativeEngine, DropSmallAndRounding) {
    std::vector<Contour> cs{edit::rect(0, 0, 2, 2), edit::rect(0, 0, 2, 2.5), edit::rect(10, 10, 20, 20)};
    generative::drop_small(cs);
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(geom::bbox(cs[0].path()), (geom::Rect{0, 0, 2, 2.5}));
    // Halves round away from zero in every result.
    GenParams shadow = style(GenStyle::Shadow);
    shadow.thickness = 0;
    shadow.amount = 0;
    const auto r = generative::generate(square(-2.5, -2.5, 102.5, 102.5), shadow);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(geom::bbox(r[0].path()), (geom::Rect{-3, -3, 103, 103}));
}

// How a result's contours face, in an order of their own: the box and the signed area of each.
std::vector<std::array<double, 5>> facing(const std::vector<Contour>& cs) {
    std::vector<std::array<double, 5>> out;
    for (const auto& c : cs) {
        const geom::Rect b = geom::bbox(c.path());
        out.push_back({b.x0, b.y0, b.x1, b.y1, geom::signed_area(c.path())});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Shards and Cross-hatch on small drawings where their pieces meet: a ring whose counter the
// cuts share out among the pieces, and an outline whose edge passes a fraction of a unit from a
// window of the hatching. The result's directions are settled (correcting again turns nothing)
// and no ink lies under two contours (the union of the result covers what its areas add up to,
// but for what rounding to whole units overlaps).
TEST(GenerativeStyles, PiecesThatMeetKeepSettledDirections) {
    std::vector<Contour> ring = square(0, 0, 400, 400);
    ring.push_back(edit::rect(100, 100, 300, 300));
    ring.back().reverse();
    GenParams shards = style(GenStyle::Shards);
    GenParams hatch = style(GenStyle::Hatch);
    struct Case {
        std::vector<Contour> drawing;
        GenParams params;
    };
    std::vector<Case> cases;
    for (const double cuts : {1.0, 3.0, 7.0, 24.0}) {
        for (const std::uint64_t seed : {1u, 7u, 12u}) {
            shards.amount = cuts;
            shards.seed = seed;
            cases.push_back({ring, shards});
        }
    }
    for (const double angle : {0.0, 45.0, 30.0}) {
        hatch.angle = angle;
        cases.push_back({ring, hatch});
        cases.push_back({square(3.4, 2.6, 297.8, 301.3), hatch});
    }
    for (const auto& [drawing, params] : cases) {
        const auto r = generative::generate(drawing, params);
        ASSERT_FALSE(r.empty());
        model::Layer again;
        again.contours = r;
        edit::correct_directions(again);
        EXPECT_EQ(facing(again.contours), facing(r)) << generative::style_name(static_cast<std::uint8_t>(params.kind), true)
                                                      << " " << params.amount << " " << params.seed << " " << params.angle;
        const auto joined = edit::boolean_contours(r, {}, geom::BoolOp::Union);
        ASSERT_TRUE(joined);
        // Pieces parted by less than a unit may meet along an edge once moved to whole units.
        EXPECT_NEAR(total_area(*joined), total_area(r), 1e-3 * total_area(r)) << params.amount << " " << params.seed << " " << params.angle;
    }
}

// The styles of a real master on the glyphs whose index is `part` modulo `parts` (which divides
// 32): whole units, directions as the correction leaves them (correcting the result again turns
// no contour), no contour of 4 u² or less, the same outcome twice on 8 threads, and on the
// glyphs whose index is `part` modulo 32 the same on the calling thread alone.
void styles_on_mulish(const std::vector<GenStyle>& styles, std::size_t part, std::size_t parts) {
    static const auto opened = open::open_font(test::corpus_dir() / "mulish" / "Mulish.glyphs");
    ASSERT_TRUE(opened) << opened.error();
    const model::Font& font = *opened;
    const std::string master = font.default_master().id;
    const std::size_t count = font.glyphs.size();
    const auto chosen = [&](std::size_t i) { return i % parts == part; };
    std::vector<std::vector<Contour>> sources(count);
    threads::parallel_for(count, [&](std::size_t i) {
        if (chosen(i)) sources[i] = generative::source_contours(font, i, master, false);
    });
    std::size_t drawable = 0;
    for (const auto& s : sources) drawable += s.empty() ? 0 : 1;
    ASSERT_GT(drawable, count / parts / 2);
    for (const GenStyle s : styles) {
        const GenParams shared = GenParams::defaults(s);
        const std::string style_name(generative::style_name(static_cast<std::uint8_t>(s), true));
        const auto run = [&](unsigned workers, std::size_t every) {
            std::vector<std::vector<Contour>> out(count);
            threads::parallel_for(
                count,
                [&](std::size_t i) {
                    if (i % every == part && !sources[i].empty())
                        out[i] = generative::generate(sources[i], GenParams::for_glyph(shared, font.glyphs[i].name));
                },
                {.workers = workers});
            return out;
        };
        const auto parallel = run(8, parts);
        const auto again = run(8, parts);
        const auto serial = run(1, 32);
        std::size_t drawn = 0;
        std::vector<std::string> turned;
        for (std::size_t i = part; i < count; i += parts) {
            const auto& r = parallel[i];
            const std::string& name = font.glyphs[i].name;
            drawn += r.empty() ? 0 : 1;
            EXPECT_TRUE(r == again[i]) << style_name << " " << name;
            if (i % 32 == part) {
                EXPECT_TRUE(r == serial[i]) << style_name << " " << name;
            }
            for (const auto& c : r) {
                EXPECT_GT(std::abs(geom::signed_area(c.path())), 4.0) << style_name << " " << name;
                for (const auto& n : c.nodes) {
                    ASSERT_EQ(n.x, std::round(n.x)) << style_name << " " << name;
                    ASSERT_EQ(n.y, std::round(n.y)) << style_name << " " << name;
                }
            }
            model::Layer corrected;
            corrected.contours = r;
            edit::correct_directions(corrected);
            if (facing(corrected.contours) != facing(r)) turned.push_back(name);
        }
        EXPECT_THAT(turned, testing::IsEmpty()) << style_name << ": correcting the result turns a contour";
        EXPECT_GT(drawn, drawable / 2) << style_name;
    }
}

std::vector<GenStyle> all_styles() {
    std::vector<GenStyle> out;
    for (std::uint8_t s = 0; s < generative::STYLE_COUNT; ++s) out.push_back(static_cast<GenStyle>(s));
    return out;
}

// A spread sixteenth of the glyphs, every style.
TEST(GenerativeCorpus, EveryStyleOnASixteenthOfMulish) { styles_on_mulish(all_styles(), 0, 16); }

// Every glyph, in parts that each fit the suite's time per test: one part per style, more for
// the styles that cost most a glyph (Inflate works on a raster of the glyph and takes seconds on
// the largest ones; Truchet and Extrude a tenth of a second).
struct Slice {
    GenStyle style;
    std::size_t part;
    std::size_t parts;
};

// The styles whose every-glyph run costs minutes: Inflate about four and a half minutes of
// processor time in its 32 parts, Truchet, Extrude, Cross-hatch and Neon together about as
// much. The suite runs the others on every glyph and these on the spread sixteenth above; the
// whole run is
// `core_tests --gtest_also_run_disabled_tests --gtest_filter='GenerativeCorpus/*EveryMulishGlyph*'`.
bool costly(GenStyle s) {
    return s == GenStyle::Inflate || s == GenStyle::Truchet || s == GenStyle::Extrude || s == GenStyle::Hatch ||
           s == GenStyle::Neon;
}

std::vector<Slice> every_glyph_slices(bool costly_ones) {
    std::vector<Slice> out;
    for (std::uint8_t b = 0; b < generative::STYLE_COUNT; ++b) {
        const auto s = static_cast<GenStyle>(b);
        if (costly(s) != costly_ones) continue;
        const std::size_t parts = s == GenStyle::Inflate ? 32 : s == GenStyle::Truchet || s == GenStyle::Extrude ? 4 : 1;
        for (std::size_t p = 0; p < parts; ++p) out.push_back({s, p, parts});
    }
    return out;
}

void PrintTo(const Slice& s, std::ostream* os) {
    *os << generative::style_name(static_cast<std::uint8_t>(s.style), true) << " " << s.part << "/" << s.parts;
}

std::string slice_name(const testing::TestParamInfo<Slice>& info) {
    std::string name(generative::style_name(static_cast<std::uint8_t>(info.param.style), true));
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    if (info.param.parts > 1) name += "_" + std::to_string(info.param.part) + "of" + std::to_string(info.param.parts);
    return name;
}

class EveryMulishGlyph : public testing::TestWithParam<Slice> {};
class CostlyEveryMulishGlyph : public EveryMulishGlyph {};

TEST_P(EveryMulishGlyph, Style) { styles_on_mulish({GetParam().style}, GetParam().part, GetParam().parts); }
TEST_P(CostlyEveryMulishGlyph, DISABLED_Style) { styles_on_mulish({GetParam().style}, GetParam().part, GetParam().parts); }

INSTANTIATE_TEST_SUITE_P(GenerativeCorpus, EveryMulishGlyph, testing::ValuesIn(every_glyph_slices(false)), slice_name);
INSTANTIATE_TEST_SUITE_P(GenerativeCorpus, CostlyEveryMulishGlyph, testing::ValuesIn(every_glyph_slices(true)), slice_name);

}  // namespace
}  // namespace quillery
