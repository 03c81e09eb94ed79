// The glyph grid's thumbnails: drawn with soft borders, kept inside their cells, and never
// tessellated whole when a drawing is too large to mesh within a frame.
#include <gtest/gtest.h>

#include <imgui.h>

#include "app/ui/draw/draw.h"
#include "app/ui/fontview/fontview.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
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

// Whether the point lies inside a triangle of the mesh.
bool covers(const ui::draw::FillMesh& mesh, float x, float y) {
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        float px[3], py[3];
        for (int k = 0; k < 3; ++k) {
            px[k] = mesh.xy[2 * mesh.indices[t + k]];
            py[k] = mesh.xy[2 * mesh.indices[t + k] + 1];
        }
        auto side = [&](int a, int b) { return (px[b] - px[a]) * (y - py[a]) - (py[b] - py[a]) * (x - px[a]); };
        const float d0 = side(0, 1), d1 = side(1, 2), d2 = side(2, 0);
        if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) return true;
    }
    return false;
}

// Big but valid drawings (a stack of 20,000 copies of one square, 200,000 small squares, a
// contour of a million nodes, a contour of 6,000 nodes winding 19 times round): the tessellator's time grows much faster than its input, so
// what it is handed stays within a few thousand points for the editor's fill, the whole
// glyph's mesh and the cell. A stack of copies turning one way fills as one copy, exactly;
// with rings of both directions every copy counts.
TEST(Thumbnails, BigDrawingsReachTheTessellatorWithinTheBudget) {
    auto square = [](geom::BezPath& path, double x, double y, double size, bool counter_clockwise) {
        path.move_to({x, y});
        if (counter_clockwise) {
            path.line_to({x + size, y});
            path.line_to({x + size, y + size});
            path.line_to({x, y + size});
        } else {
            path.line_to({x, y + size});
            path.line_to({x + size, y + size});
            path.line_to({x + size, y});
        }
        path.close_path();
    };
    geom::BezPath stack;  // 20,000 copies of one square
    for (int i = 0; i < 20000; ++i) square(stack, 100, 0, 500, true);
    geom::BezPath grid;  // 200,000 squares side by side, 400 a row
    for (int i = 0; i < 200000; ++i) square(grid, (i % 400) * 2, (i / 400) * 2, 1, true);
    geom::BezPath long_contour;  // one contour of a million nodes
    for (int i = 0; i < 1000000; ++i) {
        const double t = 2.0 * 3.141592653589793 * i / 1000000;
        const double r = i % 2 ? 300.0 : 320.0;
        const geom::Point p{400.0 + r * std::cos(t), 300.0 + r * std::sin(t)};
        if (i == 0) long_contour.move_to(p);
        else long_contour.line_to(p);
    }
    long_contour.close_path();
    geom::BezPath winding;  // one contour of 6,000 nodes turning 19 times round a circle
    for (int i = 0; i < 6000; ++i) {
        const double t = 2.0 * 3.141592653589793 * 19.0 * i / 6000;
        const geom::Point p{500.0 + 400.0 * std::cos(t), 350.0 + 400.0 * std::sin(t)};
        if (i == 0) winding.move_to(p);
        else winding.line_to(p);
    }
    winding.close_path();

    struct Case {
        const char* name;
        const geom::BezPath* path;
        bool reduced;                    // a thinned stand-in
        std::size_t most_vertices;       // of the mesh under a budget of 12,000 points
        float x0, y0, x1, y1;            // the mesh's box
    };
    const Case cases[] = {
        {"stack of copies", &stack, false, 8, 100, 0, 600, 500},
        {"many squares", &grid, true, 12000 + 64, 0, 0, 799, 999},
        {"long contour", &long_contour, true, 12000 + 64, 80, -20, 720, 620},
        // Its points count once per turn: the crossings, not the points, cost the time.
        {"winding contour", &winding, true, 12000 + 64, 100, -50, 900, 750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool reduced = !c.reduced;
        const ui::draw::FillMesh mesh = ui::draw::tessellate_fill_within(*c.path, 0.25f, 12000, reduced);
        EXPECT_EQ(reduced, c.reduced);
        EXPECT_LE(mesh.vertex_count(), c.most_vertices);
        const auto box = ui::draw::mesh_bounds(mesh);
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->x0, c.x0, 2.f);
        EXPECT_NEAR(box->y0, c.y0, 2.f);
        EXPECT_NEAR(box->x1, c.x1, 2.f);
        EXPECT_NEAR(box->y1, c.y1, 2.f);
    }
    // The plain fill of a stack is the square itself.
    geom::BezPath small_stack;
    for (int i = 0; i < 1000; ++i) square(small_stack, 100, 0, 500, true);
    const ui::draw::FillMesh one = ui::draw::tessellate_fill(small_stack, 0.25f);
    EXPECT_EQ(one.vertex_count(), 4u);
    EXPECT_TRUE(covers(one, 350, 250));

    // Copies of both directions: two copies of the outer square outweigh a counter drawn
    // the other way, which stays filled; one copy leaves it open.
    for (const int copies : {1, 2}) {
        SCOPED_TRACE(copies);
        geom::BezPath path;
        for (int i = 0; i < copies; ++i) square(path, 0, 0, 100, true);
        square(path, 25, 25, 50, false);
        const ui::draw::FillMesh mesh = ui::draw::tessellate_fill(path, 0.25f);
        EXPECT_TRUE(covers(mesh, 10, 10));
        EXPECT_EQ(covers(mesh, 50, 50), copies == 2);
    }

    // The glyph meshes of the cache: the whole glyph of 200,000 contours and its cell.
    model::Font font;
    const std::string m = font.masters.front().id;
    auto g = model::Glyph::make("grid");
    model::Layer layer;
    layer.width = 800;
    for (int i = 0; i < 200000; ++i) {
        const double x = (i % 400) * 2, y = (i / 400) * 2;
        layer.contours.push_back(polygon({{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}}));
    }
    g.layers.emplace(m, std::move(layer));
    font.add_glyph(std::move(g));
    ui::draw::GlyphMeshCache cache;
    EXPECT_LE(cache.plain(font, 1, 0, m)->vertex_count(), 12000u + 64u);
    const auto now = ui::draw::GlyphMeshCache::Clock::now();
    cache.begin_budget(now);
    const auto cell = cache.cell_shapes(font, 1, 0, m, now);
    ASSERT_TRUE(cell && *cell);
    EXPECT_LE((*cell)->vertex_count(), ui::draw::GlyphMeshCache::cell_point_budget + 64u);
}

}  // namespace
}  // namespace quillery
