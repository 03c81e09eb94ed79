// The tessellated fill against FreeType: every layer of Mulish filled at one unit per pixel
// covers what FreeType's non-zero rasterisation of the same path covers, counters and
// overlapping contours included, within 0.5 % of the ink.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "app/ui/draw/draw.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "support/test_support.h"

namespace quillery {
namespace {

struct Raster {
    int x0 = 0, y0 = 0, w = 0, h = 0;  // pixel (i, j) is the unit square at (x0 + i, y0 + j)
    std::vector<unsigned char> on;
    bool at(int i, int j) const { return on[static_cast<std::size_t>(j) * static_cast<std::size_t>(w) + static_cast<std::size_t>(i)] != 0; }
};

// Pixels whose centre some triangle covers.
void rasterise_mesh(const ui::draw::FillMesh& mesh, Raster& r) {
    r.on.assign(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h), 0);
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        double p[3][2];
        for (int k = 0; k < 3; ++k) {
            p[k][0] = mesh.xy[2 * mesh.indices[t + k]] - r.x0;
            p[k][1] = mesh.xy[2 * mesh.indices[t + k] + 1] - r.y0;
        }
        const double area = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
        if (area == 0.0) continue;
        const double s = area > 0 ? 1.0 : -1.0;
        const int i0 = std::max(0, static_cast<int>(std::floor(std::min({p[0][0], p[1][0], p[2][0]}))));
        const int i1 = std::min(r.w - 1, static_cast<int>(std::ceil(std::max({p[0][0], p[1][0], p[2][0]}))));
        const int j0 = std::max(0, static_cast<int>(std::floor(std::min({p[0][1], p[1][1], p[2][1]}))));
        const int j1 = std::min(r.h - 1, static_cast<int>(std::ceil(std::max({p[0][1], p[1][1], p[2][1]}))));
        for (int j = j0; j <= j1; ++j) {
            const double y = j + 0.5;
            for (int i = i0; i <= i1; ++i) {
                const double x = i + 0.5;
                bool inside = true;
                for (int k = 0; k < 3 && inside; ++k) {
                    const double* a = p[k];
                    const double* b = p[(k + 1) % 3];
                    inside = s * ((b[0] - a[0]) * (y - a[1]) - (x - a[0]) * (b[1] - a[1])) >= 0.0;
                }
                if (inside) r.on[static_cast<std::size_t>(j) * static_cast<std::size_t>(r.w) + static_cast<std::size_t>(i)] = 1;
            }
        }
    }
}

// FreeType's coverage of the same path: 1 covered (more than half a pixel by at least 1/16),
// 0 not covered, 2 a tie. A pixel whose centre lies on an edge (a 45° edge through integer
// points) is half covered, and either answer is right for it.
void rasterise_freetype(FT_Library library, const geom::BezPath& path, Raster& r) {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    auto add = [&](geom::Point p, char tag) {
        points.push_back({std::lround((p.x - r.x0) * 64.0), std::lround((p.y - r.y0) * 64.0)});
        tags.push_back(tag);
    };
    auto end_contour = [&] {
        if (!points.empty() && (contours.empty() || contours.back() != static_cast<short>(points.size() - 1))) {
            contours.push_back(static_cast<short>(points.size() - 1));
        }
    };
    for (const geom::PathEl& el : path.elements) {
        switch (el.kind) {
            case geom::PathEl::Kind::MoveTo: end_contour(); add(el.p[0], FT_CURVE_TAG_ON); break;
            case geom::PathEl::Kind::LineTo: add(el.p[0], FT_CURVE_TAG_ON); break;
            case geom::PathEl::Kind::QuadTo: add(el.p[0], FT_CURVE_TAG_CONIC); add(el.p[1], FT_CURVE_TAG_ON); break;
            case geom::PathEl::Kind::CubicTo:
                add(el.p[0], FT_CURVE_TAG_CUBIC);
                add(el.p[1], FT_CURVE_TAG_CUBIC);
                add(el.p[2], FT_CURVE_TAG_ON);
                break;
            case geom::PathEl::Kind::ClosePath: break;
        }
    }
    end_contour();
    FT_Outline outline{};
    outline.n_points = static_cast<short>(points.size());
    outline.n_contours = static_cast<short>(contours.size());
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = contours.data();
    outline.flags = FT_OUTLINE_NONE;  // the non-zero rule
    std::vector<unsigned char> grey(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h), 0);
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(r.h);
    bitmap.width = static_cast<unsigned>(r.w);
    bitmap.pitch = r.w;
    bitmap.buffer = grey.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    ASSERT_EQ(FT_Outline_Get_Bitmap(library, &outline, &bitmap), 0);
    r.on.assign(grey.size(), 0);
    for (int j = 0; j < r.h; ++j) {
        for (int i = 0; i < r.w; ++i) {
            // Row 0 of the bitmap is its top.
            r.on[static_cast<std::size_t>(j) * static_cast<std::size_t>(r.w) + static_cast<std::size_t>(i)] =
                [](int v) { return v > 144 ? 1 : v < 112 ? 0 : 2; }(
                    grey[static_cast<std::size_t>(r.h - 1 - j) * static_cast<std::size_t>(r.w) + static_cast<std::size_t>(i)]);
        }
    }
}

TEST(TessellationPeer, EveryMulishLayerCoversWhatFreeTypeCovers) {
    const auto file = test::corpus_dir() / "mulish" / "Mulish.glyphs";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus";
    auto font = glyphs::import(file.string());
    ASSERT_TRUE(font) << font.error();
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    std::size_t layers = 0;
    double worst = 0.0;
    std::string worst_name;
    for (const model::Glyph& g : font->glyphs) {
        for (const auto& [id, layer] : g.layers) {
            const geom::BezPath path = font->layer_path(layer, id);
            if (path.empty()) continue;
            const geom::Rect box = geom::bbox(path);
            if (!(box.x1 > box.x0) || !(box.y1 > box.y0)) continue;
            Raster ours, theirs;
            ours.x0 = theirs.x0 = static_cast<int>(std::floor(box.x0)) - 2;
            ours.y0 = theirs.y0 = static_cast<int>(std::floor(box.y0)) - 2;
            ours.w = theirs.w = static_cast<int>(std::ceil(box.x1)) + 2 - ours.x0;
            ours.h = theirs.h = static_cast<int>(std::ceil(box.y1)) + 2 - ours.y0;
            rasterise_mesh(ui::draw::tessellate_fill(path, 0.2f), ours);
            rasterise_freetype(library, path, theirs);
            std::size_t ink = 0, differ = 0;
            for (std::size_t k = 0; k < ours.on.size(); ++k) {
                ink += theirs.on[k] != 0;
                differ += theirs.on[k] != 2 && ours.on[k] != theirs.on[k];
            }
            if (ink == 0) continue;
            ++layers;
            const double share = static_cast<double>(differ) / static_cast<double>(ink);
            if (share > worst) {
                worst = share;
                worst_name = g.name + " (" + id + ")";
            }
            EXPECT_LE(share, 0.005) << g.name << " " << id << ": " << differ << " of " << ink << " pixels differ";
        }
    }
    FT_Done_FreeType(library);
    EXPECT_GT(layers, 1000u);
    std::printf("%zu layers; the largest difference %.4f %% (%s)\n", layers, worst * 100.0, worst_name.c_str());
}

}  // namespace
}  // namespace quillery
