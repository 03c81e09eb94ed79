// Realignment on made-up scans: a square of ink beside the square of the drawing must be moved
// onto it; the cases where nothing may change are checked to leave the layer as it was.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/scan.h"
#include "core/realign/realign.h"
#include "core/scan/scan.h"
#include "model_test_util.h"

namespace quillery::realign {
namespace {

constexpr std::uint32_t SIDE = 400;

// A SIDE × SIDE image, one font unit per pixel, covering 0 … SIDE both ways, dark over the given
// font-unit box.
scan::ScanImage image_with_ink(double x0, double y0, double x1, double y1) {
    scan::GreyImage g{SIDE, SIDE, std::vector<std::uint8_t>(SIDE * SIDE, 255)};
    for (std::uint32_t j = 0; j < SIDE; ++j)
        for (std::uint32_t i = 0; i < SIDE; ++i) {
            const double x = i + 0.5, y = SIDE - (j + 0.5);
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1) g.pixels[j * SIDE + i] = 0;
        }
    scan::ScanImage img;
    img.w = SIDE;
    img.h = SIDE;
    img.png = *scan::encode_grey_png(g);
    img.x = 0;
    img.y = SIDE;
    img.scale = 1;
    return img;
}

model::Layer square_layer() {
    model::Layer l;
    l.contours.push_back(test::square(100, 100, 200));
    return l;
}

TEST(Realign, MovesTheImageOntoTheDrawing) {
    model::Layer l = square_layer();
    l.image = image_with_ink(120, 90, 320, 290);
    const auto r = realign_layer(l, nullptr);
    ASSERT_TRUE(r);
    EXPECT_GE(r->after, r->before + 0.02);
    EXPECT_GT(r->after, 0.9);
    ASSERT_TRUE(l.image->xform);
    const Point c = l.image->xform->apply({220, 190});
    EXPECT_NEAR(c.x, 200, 3);
    EXPECT_NEAR(c.y, 200, 3);
    // Run again: already in place, nothing changes.
    const model::Layer placed = l;
    EXPECT_FALSE(realign_layer(l, nullptr));
    EXPECT_EQ(l, placed);
}

TEST(Realign, ScanOfTheGlyphMovesTheScanTransform) {
    model::Layer l = square_layer();
    scan::ScanGlyph sg;
    sg.name = "a";
    sg.image = image_with_ink(80, 110, 280, 310);
    const auto r = realign_layer(l, &sg);
    ASSERT_TRUE(r);
    ASSERT_TRUE(l.scan_xform);
    const Point c = l.scan_xform->apply({180, 210});
    EXPECT_NEAR(c.x, 200, 3);
    EXPECT_NEAR(c.y, 200, 3);
    EXPECT_FALSE(l.image);
}

TEST(Realign, ScaleAndSlantStayBounded) {
    const auto r = realign(image_with_ink(0, 0, 400, 400), Affine::identity(), square_layer().outline());
    ASSERT_TRUE(r);
    EXPECT_GE(r->r.a, 0.7 - 1e-12);
    EXPECT_LE(r->r.a, 1.4 + 1e-12);
    EXPECT_GE(r->r.d, 0.7 - 1e-12);
    EXPECT_LE(r->r.d, 1.4 + 1e-12);
    EXPECT_LE(std::fabs(r->r.c / r->r.d), 0.6 + 1e-12);
    EXPECT_EQ(r->r.b, 0);
}

TEST(Realign, NothingToDo) {
    scan::ScanImage blank = image_with_ink(1000, 1000, 1001, 1001);
    scan::ScanImage broken = image_with_ink(120, 90, 320, 290);
    broken.png.resize(broken.png.size() / 2);
    scan::ScanImage wrong_size = image_with_ink(120, 90, 320, 290);
    wrong_size.w = SIDE - 1;
    struct Case {
        const char* name;
        model::Layer layer;
        std::optional<scan::ScanImage> image;
    };
    scan::ScanImage flat = image_with_ink(120, 90, 320, 290);
    flat.scale = 0;
    scan::ScanImage nan_scale = image_with_ink(120, 90, 320, 290);
    nan_scale.scale = NAN;
    model::Layer empty;
    model::Layer nan_layer = square_layer();
    nan_layer.contours[0].nodes[0].x = NAN;
    const std::vector<Case> cases{
        {"blank image", square_layer(), blank},
        {"undecodable image", square_layer(), broken},
        {"decoded size differs", square_layer(), wrong_size},
        {"no contours", empty, image_with_ink(120, 90, 320, 290)},
        {"box not finite", nan_layer, image_with_ink(120, 90, 320, 290)},
        {"no image and no scan", square_layer(), std::nullopt},
        {"image of no size", square_layer(), flat},
        {"scale not a number", square_layer(), nan_scale},
    };
    for (const Case& cs : cases) {
        model::Layer l = cs.layer;
        l.image = cs.image;
        const model::Layer before = l;
        EXPECT_FALSE(realign_layer(l, nullptr)) << cs.name;
        EXPECT_EQ(l.image.has_value(), before.image.has_value()) << cs.name;
        if (l.image) {
            EXPECT_EQ(l.image->xform, before.image->xform) << cs.name;
        }
        EXPECT_EQ(l.scan_xform, before.scan_xform) << cs.name;
    }
}

TEST(Realign, OverlapIsIntersectionOverUnion) {
    OutlineRaster r;
    r.origin = {0, 0};
    r.cell = 1;
    r.cols = 4;
    r.rows = 1;
    r.inside = {1, 1, 0, 0};
    r.area = 2;
    InkPoints ink;
    ink.points = {{0.5, 0.5}, {2.5, 0.5}};
    ink.centroid = {1.5, 0.5};
    ink.area = 2;
    // Half the ink inside: I = 1, U = 2 + 2 − 1.
    EXPECT_DOUBLE_EQ(overlap(ink, r, {}), 1.0 / 3.0);
    // Moved one cell left: the first point falls off the raster, the second lands inside.
    EXPECT_DOUBLE_EQ(overlap(ink, r, {-1, 0, 0, 1, 1}), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(overlap(ink, r, {-3, 0, 0, 1, 1}), 0.0);
}

}  // namespace
}  // namespace quillery::realign
