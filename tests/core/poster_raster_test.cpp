// The scan-line rasteriser: full and half pixels, the sub-scanline rule at vertices, winding,
// open paths and the image border.
#include <gtest/gtest.h>

#include "core/poster/poster.h"

namespace quillery {
namespace {

using sfnt::PathElement;

sfnt::Path poster_raster_polygon(std::initializer_list<std::pair<double, double>> points, bool close = true) {
    sfnt::Path out;
    for (auto [x, y] : points) out.push_back({out.empty() ? PathElement::move_to : PathElement::line_to, {{x, y}}});
    if (close) out.push_back({PathElement::close, {}});
    return out;
}
sfnt::Path poster_raster_join(std::initializer_list<sfnt::Path> parts) {
    sfnt::Path out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(PosterRaster, Cases) {
    struct Case {
        const char* what;
        sfnt::Path path;
        unsigned w, h;
        double scale;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"square (1,1)-(3,3)", poster_raster_polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}}), 4, 4, 1,
         {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
        {"half pixels", poster_raster_polygon({{0.5, 0}, {1.5, 0}, {1.5, 1}, {0.5, 1}}), 2, 1, 1, {0.5, 0.5}},
        {"scaled", poster_raster_polygon({{0.5, 0.5}, {1, 0.5}, {1, 1}, {0.5, 1}}), 2, 2, 2, {0, 0, 0, 1}},
        {"same direction overlap counts once", poster_raster_join({poster_raster_polygon({{0, 0}, {2, 0}, {2, 1}, {0, 1}}), poster_raster_polygon({{1, 0}, {3, 0}, {3, 1}, {1, 1}})}),
         3, 1, 1, {1, 1, 1}},
        {"opposite directions cancel", poster_raster_join({poster_raster_polygon({{0, 0}, {2, 0}, {2, 1}, {0, 1}}), poster_raster_polygon({{1, 0}, {1, 1}, {3, 1}, {3, 0}})}), 3, 1, 1,
         {1, 0, 1}},
        // Open triangle: only the rows that meet both drawn edges are filled.
        {"open path stays open", poster_raster_polygon({{0, 0}, {2, 2}, {0, 2}}, false), 2, 2, 1, {0, 0, 0, 0}},
        {"cut at the border", poster_raster_polygon({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}), 2, 2, 1, {1, 0, 0, 0}},
        {"far outside", poster_raster_polygon({{100, 100}, {101, 100}, {101, 101}}), 2, 2, 1, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = poster::rasterize(c.path, c.w, c.h, c.scale);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-6) << i;
    }
    EXPECT_TRUE(poster::rasterize(poster_raster_polygon({{0, 0}, {1, 0}, {1, 1}}), 0, 5, 1).empty());
}

TEST(PosterRaster, SubScanlineAtVertex) {
    // An edge from y = 0.125 (a sub-scanline) down to y = 1 crosses it; its partner edge too:
    // the first sub-scanline of the row is filled, a quarter of the pixel.
    auto top = poster::rasterize(poster_raster_polygon({{0, 0.125}, {1, 0.125}, {1, 0.375}, {0, 0.375}}), 1, 1, 1);
    EXPECT_NEAR(top[0], 0.25, 1e-6);
    // Ending exactly on a sub-scanline: that sub-scanline is not counted.
    auto bottom = poster::rasterize(poster_raster_polygon({{0, 0}, {1, 0}, {1, 0.125}, {0, 0.125}}), 1, 1, 1);
    EXPECT_NEAR(bottom[0], 0, 1e-6);
}

TEST(PosterRaster, CurvesStayCloseToTheCircle) {
    // A disc of radius 20 from four cubics: its total coverage is its area within half a percent.
    const double k = 0.5522847498 * 20;
    sfnt::Path disc = {{PathElement::move_to, {{45, 25}}},
                       {PathElement::curve_to, {{45, 25 + k}, {25 + k, 45}, {25, 45}}},
                       {PathElement::curve_to, {{25 - k, 45}, {5, 25 + k}, {5, 25}}},
                       {PathElement::curve_to, {{5, 25 - k}, {25 - k, 5}, {25, 5}}},
                       {PathElement::curve_to, {{25 + k, 5}, {45, 25 - k}, {45, 25}}},
                       {PathElement::close, {}}};
    auto got = poster::rasterize(disc, 50, 50, 1);
    double sum = 0;
    for (float v : got) sum += v;
    EXPECT_NEAR(sum, 3.14159265 * 400, 3.14159265 * 400 * 0.005);
}

}  // namespace
}  // namespace quillery
