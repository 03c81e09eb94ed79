// Grey decoding: the luma weights, composition on white, and decoder failures passed up.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include "core/scan/scan.h"

namespace quillery::scan {
namespace {

std::vector<std::uint8_t> rgba_png(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& rgba,
                                   png_uint_32 format = PNG_FORMAT_RGBA) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr));
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr));
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> jpeg_of(int w, int h, int comps, std::uint8_t fill) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = comps;
    c.in_color_space = comps == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w * comps), fill);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r[1] = {row.data()};
        jpeg_write_scanlines(&c, r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<std::uint8_t> out(buf, buf + size);
    std::free(buf);
    return out;
}

TEST(ScanDecode, GreyPngRoundTrip) {
    GreyImage g{5, 3, {}};
    for (int i = 0; i < 15; ++i) g.pixels.push_back(static_cast<std::uint8_t>(i * 17));
    const auto png = encode_grey_png(g);
    ASSERT_TRUE(png);
    const auto back = decode_grey(*png);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, g);
    EXPECT_FALSE(encode_grey_png(GreyImage{2, 2, {1, 2, 3}}));
}

TEST(ScanDecode, ColourAndTransparency) {
    struct Case {
        const char* name;
        std::uint8_t r, g, b, a;
        std::uint8_t want;
    };
    const std::vector<Case> cases{
        {"red", 255, 0, 0, 255, 54},        // 0.2126 · 255 = 54.2
        {"green", 0, 255, 0, 255, 182},     // 0.7152 · 255 = 182.4
        {"blue", 0, 0, 255, 255, 18},       // 0.0722 · 255 = 18.4
        {"transparent black", 0, 0, 0, 0, 255},
        {"half-covered black", 0, 0, 0, 128, 127},  // 255 · (1 − 128/255) = 127
        {"white", 255, 255, 255, 255, 255},
    };
    std::vector<std::uint8_t> rgba;
    for (const Case& cs : cases) rgba.insert(rgba.end(), {cs.r, cs.g, cs.b, cs.a});
    const auto grey = decode_grey(rgba_png(static_cast<std::uint32_t>(cases.size()), 1, rgba));
    ASSERT_TRUE(grey) << grey.error();
    ASSERT_EQ(grey->pixels.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(grey->pixels[i], cases[i].want) << cases[i].name;
}

TEST(ScanDecode, GreyWithAlphaIsComposedOnWhite) {
    const std::vector<std::uint8_t> ga{0, 0, 100, 255, 0, 255, 200, 51};
    const auto grey = decode_grey(rgba_png(4, 1, ga, PNG_FORMAT_GA));
    ASSERT_TRUE(grey) << grey.error();
    // 200 at a fifth of full cover: 255 · 0.8 + 200 · 0.2 = 244.
    EXPECT_EQ(grey->pixels, (std::vector<std::uint8_t>{255, 100, 0, 244}));
}

TEST(ScanDecode, DroppedAlphaKeepsTheStoredColour) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> png;
        std::vector<std::uint8_t> composed, dropped;
    };
    const std::vector<Case> cases{
        // Transparent black, half-covered red, opaque white.
        {"rgba", rgba_png(3, 1, {0, 0, 0, 0, 255, 0, 0, 128, 255, 255, 255, 255}), {255, 154, 255}, {0, 54, 255}},
        {"grey and alpha", rgba_png(3, 1, {0, 0, 200, 51, 90, 255}, PNG_FORMAT_GA), {255, 244, 90}, {0, 200, 90}},
        {"no alpha", rgba_png(2, 1, {10, 20}, PNG_FORMAT_GRAY), {10, 20}, {10, 20}},
    };
    for (const Case& c : cases) {
        const auto composed = decode_grey(c.png);
        const auto dropped = decode_grey(c.png, Alpha::drop);
        ASSERT_TRUE(composed && dropped) << c.name;
        EXPECT_EQ(composed->pixels, c.composed) << c.name;
        EXPECT_EQ(dropped->pixels, c.dropped) << c.name;
    }
}

TEST(ScanDecode, Jpeg) {
    const auto grey = decode_grey(jpeg_of(16, 8, 1, 90));
    ASSERT_TRUE(grey) << grey.error();
    EXPECT_EQ(grey->width, 16u);
    EXPECT_EQ(grey->height, 8u);
    for (std::uint8_t v : grey->pixels) EXPECT_NEAR(v, 90, 2);
    const auto colour = decode_grey(jpeg_of(8, 8, 3, 200));
    ASSERT_TRUE(colour) << colour.error();
    for (std::uint8_t v : colour->pixels) EXPECT_NEAR(v, 200, 3);
}

TEST(ScanDecode, FailuresCarryAMessage) {
    GreyImage g{4, 4, std::vector<std::uint8_t>(16, 0)};
    std::vector<std::uint8_t> png = *encode_grey_png(g);
    std::vector<std::uint8_t> cut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    std::vector<std::uint8_t> jpeg = jpeg_of(16, 16, 1, 10);
    std::vector<std::uint8_t> jcut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 2 / 3));
    const std::vector<std::vector<std::uint8_t>> bad{{}, {'G', 'I', 'F', '8', '9', 'a'}, cut, jcut};
    for (const auto& b : bad) {
        const auto r = decode_grey(b);
        ASSERT_FALSE(r) << b.size();
        EXPECT_FALSE(r.error().empty());
    }
}

// New placed images: the size limits and the placement they start with.
TEST(ScanImageFromBytes, SizesAndPlacement) {
    struct Case {
        std::uint32_t w, h;
        std::uint32_t want_w, want_h;  // 0: refused as too small
    };
    const Case cases[] = {
        {3, 100, 0, 0},     {4, 4, 4, 4},          {4800, 1200, 2400, 600},
        {2401, 5, 2400, 4}, {10000, 4, 2400, 1},  {1200, 2400, 1200, 2400},
    };
    for (const Case& c : cases) {
        GreyImage grey{c.w, c.h, std::vector<std::uint8_t>(std::size_t{c.w} * c.h, 90)};
        const auto png = encode_grey_png(grey);
        ASSERT_TRUE(png);
        const auto image = ScanImage::from_bytes(*png);
        if (c.want_w == 0) {
            ASSERT_FALSE(image);
            EXPECT_EQ(image.error(), "image trop petite");
            continue;
        }
        ASSERT_TRUE(image) << c.w << "x" << c.h << ": " << image.error();
        EXPECT_EQ(image->w, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(image->h, c.want_h) << c.w << "x" << c.h;
        EXPECT_EQ(image->x, 0.0);
        EXPECT_EQ(image->y, static_cast<double>(c.want_h));
        EXPECT_EQ(image->scale, 1.0);
        EXPECT_FALSE(image->xform);
        // The stored PNG decodes to the stored size, and a flat grey stays that grey.
        const auto back = decode_grey(image->png);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->width, c.want_w);
        EXPECT_EQ(back->height, c.want_h);
        EXPECT_TRUE(std::all_of(back->pixels.begin(), back->pixels.end(), [](std::uint8_t v) { return v == 90; }));
    }
    const std::vector<std::uint8_t> junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    EXPECT_FALSE(ScanImage::from_bytes(junk));
}

TEST(ScanImageFromBytes, ShrinkingKeepsTheInkWhereItWas) {
    // A black left half on white, 4800 wide: halved, the edge stays at the middle.
    GreyImage grey{4800, 8, {}};
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 4800; ++x) grey.pixels.push_back(x < 2400 ? 0 : 255);
    const auto image = ScanImage::from_bytes(*encode_grey_png(grey));
    ASSERT_TRUE(image);
    const auto back = decode_grey(image->png);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, 2400u);
    EXPECT_EQ(back->pixels[0], 0);
    EXPECT_EQ(back->pixels[1190], 0);
    EXPECT_EQ(back->pixels[1210], 255);
    EXPECT_EQ(back->pixels[2399], 255);
}

}  // namespace
}  // namespace quillery::scan
