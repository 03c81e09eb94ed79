// The glyph grid's thumbnails: drawn with soft borders, kept inside their cells, and never
// tessellated whole when a drawing is too large to mesh within a frame.
#include <gtest/gtest.h>

#include <imgui.h>

#include "app/ui/draw/draw.h"
#include "app/ui/fontview/fontview.h"
#include "core/model/model.h"
#include "support/headless_ui.h"
#include "support/raster_support.h"

namespace quillery {
namespace {

namespace fv = ui::fontview;

model::Contour polygon(std::initializer_list<std::pair<double, double>> points) {
    model::Contour c;
    c.closed = true;
    for (auto [x, y] : points) c.nodes.push_back(model::Node{.x = x, .y = y});
    return c;
}

// slash: a thin diagonal bar; wide: a box far wider than the cell and reaching above the
// ascender and below the descender; dot: a square inside the frame.
model::Font thumbnail_font() {
    model::Font font;
    const std::string m = font.masters.front().id;
    auto add = [&](std::string name, double width, model::Contour c) {
        auto g = model::Glyph::make(std::move(name));
        model::Layer layer;
        layer.width = width;
        layer.contours.push_back(std::move(c));
        g.layers.emplace(m, std::move(layer));
        font.add_glyph(std::move(g));
    };
    add("slash", 600, polygon({{50, -100}, {170, -100}, {550, 700}, {430, 700}}));
    add("wide", 2400, polygon({{-300, -600}, {2700, -600}, {2700, 1300}, {-300, 1300}}));
    add("dot", 500, polygon({{150, 0}, {350, 0}, {350, 200}, {150, 200}}));
    return font;
}

struct Painted {
    test::Coverage coverage;
    float x0, y0, x1, y1;
};

// One glyph painted as the grid paints a cell of size 84 at (100, 100).
Painted paint(const model::Font& font, std::size_t glyph) {
    test::HeadlessUi ui;
    ui::draw::GlyphMeshCache meshes;
    const theme::Palette palette = theme::palette(false);
    Painted out{{}, 102.f, 102.f, 186.f, 102.f + 84.f * 1.12f};
    ImDrawList* list = nullptr;
    int first = 0;
    ui.frame([&] {
        list = ImGui::GetWindowDrawList();
        first = list->IdxBuffer.Size;
        fv::PreviewContext cx;
        cx.font = &font;
        cx.master_id = font.masters.front().id;
        cx.meshes = &meshes;
        cx.palette = &palette;
        EXPECT_FALSE(fv::paint_preview(cx, list, out.x0, out.y0, out.x1, out.y1, glyph, 6.f));
        EXPECT_FALSE(cx.missing_mesh);
    });
    out.coverage = test::rasterise(*list, first, 400, 400);
    return out;
}

TEST(Thumbnails, DiagonalsAreSmoothAndInkStaysInTheCell) {
    const model::Font font = thumbnail_font();
    for (std::size_t g = 0; g < font.glyphs.size(); ++g) {
        const Painted p = paint(font, g);
        const std::string& name = font.glyphs[g].name;
        std::size_t inside = 0, outside = 0, partial = 0;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 400; ++x) {
                const float a = p.coverage.at(x, y);
                if (a <= 0.f) continue;
                const bool in = x + 0.5f > p.x0 && x + 0.5f < p.x1 && y + 0.5f > p.y0 && y + 0.5f < p.y1;
                (in ? inside : outside) += 1;
                if (a > 0.1f && a < 0.9f) ++partial;
            }
        }
        EXPECT_GT(inside, 20u) << name;
        EXPECT_EQ(outside, 0u) << name;
        // Every border is soft: a diagonal crosses pixels that are neither ink nor paper.
        EXPECT_GT(partial, 20u) << name;
    }
    // Along a row through the slash's middle, coverage climbs through grey to ink and back.
    const Painted slash = paint(font, 0);
    int greys = 0;
    const int row = static_cast<int>((slash.y0 + slash.y1) / 2.f);
    for (int x = static_cast<int>(slash.x0); x < static_cast<int>(slash.x1); ++x) {
        const float a = slash.coverage.at(x, row);
        if (a > 0.05f && a < 0.95f) ++greys;
    }
    EXPECT_GE(greys, 2);
    // The wide box is made smaller to fit, not cut: its ink reaches near every side.
    const Painted wide = paint(font, 1);
    EXPECT_GT(wide.coverage.at(static_cast<int>(wide.x0) + 2, row), 0.5f);
    EXPECT_GT(wide.coverage.at(static_cast<int>(wide.x1) - 3, row), 0.5f);
}

TEST(Thumbnails, PlacementFitsOnlyWhatLeavesTheFrame) {
    // Inside the frame: drawn as the metrics say, centred by the advance.
    ui::draw::MeshBounds small{100.f, 0.f, 400.f, 500.f};
    fv::Placement at = fv::place_in_cell(small, 500.0, 0.f, 0.f, 100.f, 100.f, 0.08f, 70.f);
    EXPECT_FLOAT_EQ(at.scale, 0.08f);
    EXPECT_FLOAT_EQ(at.baseline, 70.f);
    EXPECT_FLOAT_EQ(at.ox, 30.f);
    // An accent above the ascender fits in height: moved down, not made smaller.
    ui::draw::MeshBounds high{100.f, 600.f, 400.f, 950.f};
    at = fv::place_in_cell(high, 500.0, 0.f, 0.f, 100.f, 100.f, 0.08f, 70.f);
    EXPECT_FLOAT_EQ(at.scale, 0.08f);
    EXPECT_GE(at.baseline - 950.f * at.scale, 1.f);
    // Twice too wide: half the scale, and the box within the frame.
    ui::draw::MeshBounds wide{0.f, 0.f, 2450.f, 500.f};
    at = fv::place_in_cell(wide, 2450.0, 0.f, 0.f, 100.f, 100.f, 0.08f, 70.f);
    EXPECT_NEAR(at.scale, 0.04f, 0.001f);
    EXPECT_GE(at.ox, 1.f - 1e-3f);
    EXPECT_LE(at.ox + 2450.f * at.scale, 99.f + 1e-3f);
    // Nothing drawn: the metrics' placement.
    at = fv::place_in_cell(std::nullopt, 500.0, 0.f, 0.f, 100.f, 100.f, 0.08f, 70.f);
    EXPECT_FLOAT_EQ(at.ox, 30.f);
}

// A drawing of many thousand nodes (a vectorised scan): the cell gets a thinned stand-in
// within the budget, the editor still gets the whole mesh.
TEST(Thumbnails, HugeDrawingsGetAStandInWithinTheBudget) {
    geom::BezPath star;
    constexpr int points = 9000;
    for (int i = 0; i < points; ++i) {
        const double t = 2.0 * 3.141592653589793 * i / points;
        const double r = i % 2 ? 300.0 : 320.0;
        const geom::Point p{400.0 + r * std::cos(t), 300.0 + r * std::sin(t)};
        if (i == 0) star.move_to(p);
        else star.line_to(p);
    }
    star.close_path();
    bool reduced = false;
    const ui::draw::FillMesh thin = ui::draw::tessellate_fill_within(star, 0.25f, 2000, reduced);
    EXPECT_TRUE(reduced);
    EXPECT_LE(thin.vertex_count(), 2000u + 64u);
    ASSERT_FALSE(thin.empty());
    const auto box = ui::draw::mesh_bounds(thin);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->x0, 80.f, 25.f);
    EXPECT_NEAR(box->x1, 720.f, 25.f);
    // Under the budget nothing is thinned.
    const ui::draw::FillMesh whole = ui::draw::tessellate_fill_within(star, 0.25f, 20000, reduced);
    EXPECT_FALSE(reduced);
    EXPECT_GE(whole.vertex_count(), static_cast<std::size_t>(points));
    // A dust of rings too small to survive thinning is stood in for by its box.
    geom::BezPath dust;
    for (int i = 0; i < 600; ++i) {
        const double x = (i % 60) * 10.0, y = (i / 60) * 10.0;
        dust.move_to({x, y});
        dust.line_to({x + 4, y});
        dust.line_to({x + 4, y + 4});
        dust.line_to({x, y + 4});
        dust.close_path();
    }
    const ui::draw::FillMesh box_mesh = ui::draw::tessellate_fill_within(dust, 0.25f, 200, reduced);
    EXPECT_TRUE(reduced);
    const auto dust_box = ui::draw::mesh_bounds(box_mesh);
    ASSERT_TRUE(dust_box);
    EXPECT_FLOAT_EQ(dust_box->x1, 594.f);

    model::Font font;
    const std::string m = font.masters.front().id;
    auto g = model::Glyph::make("scan");
    model::Layer layer;
    layer.width = 800;
    model::Contour c;
    c.closed = true;
    for (int i = 0; i < points; ++i) {
        const double t = 2.0 * 3.141592653589793 * i / points;
        const double r = i % 2 ? 300.0 : 320.0;
        c.nodes.push_back(model::Node{.x = 400.0 + r * std::cos(t), .y = 300.0 + r * std::sin(t)});
    }
    layer.contours.push_back(std::move(c));
    g.layers.emplace(m, std::move(layer));
    font.add_glyph(std::move(g));
    ui::draw::GlyphMeshCache cache;
    const auto now = ui::draw::GlyphMeshCache::Clock::now();
    cache.begin_budget(now);
    const auto cell = cache.cell_shapes(font, 1, 0, m, now);
    ASSERT_TRUE(cell && *cell);
    EXPECT_TRUE(cache.stand_in(0, m));
    EXPECT_LE((*cell)->vertex_count(), ui::draw::GlyphMeshCache::cell_point_budget + 64u);
    EXPECT_GE(cache.plain(font, 1, 0, m)->vertex_count(), static_cast<std::size_t>(points));
}

}  // namespace
}  // namespace quillery
