// The drawn pointer cursors and the cursor the Board view asks for with each tool.
#include <gtest/gtest.h>

#include "app/platform/cursors.h"
#include "app/ui/board/cursor.h"

namespace quillery {
namespace {

using platform::Cursor;

struct Pixel {
    std::uint8_t r, g, b, a;
};

Pixel pixel(const platform::Image& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

constexpr Cursor drawn_cursors[] = {Cursor::OpenHand, Cursor::ZoomIn, Cursor::ResizeNWSE};

TEST(Cursors, DrawnPicturesAreTwoToneAndPointFromAnOpaquePixel) {
    for (const Cursor cursor : drawn_cursors) {
        for (const int scale : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "cursor " << static_cast<int>(cursor) << " scale " << scale);
            const auto c = platform::cursor_image(cursor, scale);
            ASSERT_TRUE(c.has_value());
            ASSERT_EQ(c->image.width, 16 * scale);
            ASSERT_EQ(c->image.height, 16 * scale);
            ASSERT_EQ(c->image.rgba.size(), static_cast<std::size_t>(16 * scale * 16 * scale * 4));
            int black = 0, white = 0;
            for (int y = 0; y < c->image.height; ++y) {
                for (int x = 0; x < c->image.width; ++x) {
                    const Pixel p = pixel(c->image, x, y);
                    if (p.a == 0) continue;
                    ASSERT_EQ(p.a, 255);
                    ASSERT_TRUE(p.r == p.g && p.g == p.b && (p.r == 0 || p.r == 255));
                    (p.r == 0 ? black : white) += 1;
                }
            }
            // Marks and fill both show: the cursor stays visible on light and dark canvases.
            EXPECT_GT(black, 0);
            EXPECT_GT(white, 0);
            ASSERT_GE(c->hot_x, 0);
            ASSERT_LT(c->hot_x, c->image.width);
            ASSERT_GE(c->hot_y, 0);
            ASSERT_LT(c->hot_y, c->image.height);
            EXPECT_EQ(pixel(c->image, c->hot_x, c->hot_y).a, 255);
        }
    }
}

TEST(Cursors, ScalingRepeatsEachPixelAndMovesTheHotSpotWithIt) {
    for (const Cursor cursor : drawn_cursors) {
        const auto one = platform::cursor_image(cursor, 1);
        const auto two = platform::cursor_image(cursor, 2);
        ASSERT_TRUE(one && two);
        EXPECT_EQ(two->hot_x / 2, one->hot_x);
        EXPECT_EQ(two->hot_y / 2, one->hot_y);
        for (int y = 0; y < two->image.height; ++y)
            for (int x = 0; x < two->image.width; ++x)
                ASSERT_EQ(pixel(two->image, x, y).a, pixel(one->image, x / 2, y / 2).a) << x << "," << y;
    }
    // A scale below 1 draws at 1.
    EXPECT_EQ(platform::cursor_image(Cursor::ZoomIn, 0)->image.width, 16);
}

TEST(Cursors, ResizeArrowIsTheSameAlongItsDiagonalAndEndForEnd) {
    const auto c = platform::cursor_image(Cursor::ResizeNWSE, 1);
    ASSERT_TRUE(c);
    // The arrow spans 15 × 15 pixels from the top-left corner, centred on its hot spot.
    ASSERT_EQ(c->hot_x, 7);
    ASSERT_EQ(c->hot_y, 7);
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 15; ++x) {
            const Pixel p = pixel(c->image, x, y);
            const Pixel mirrored = pixel(c->image, y, x);
            const Pixel turned = pixel(c->image, 14 - x, 14 - y);
            EXPECT_EQ(p.a, mirrored.a) << x << "," << y;
            EXPECT_EQ(p.r, mirrored.r) << x << "," << y;
            EXPECT_EQ(p.a, turned.a) << x << "," << y;
            EXPECT_EQ(p.r, turned.r) << x << "," << y;
        }
    }
    // Nothing outside the arrow's square.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pixel(c->image, 15, i).a, 0);
        EXPECT_EQ(pixel(c->image, i, 15).a, 0);
    }
}

TEST(Cursors, TheSystemDrawsTheArrowTextBeamAndCrosshair) {
    for (const Cursor cursor : {Cursor::Arrow, Cursor::TextBeam, Cursor::Crosshair})
        EXPECT_FALSE(platform::cursor_image(cursor).has_value());
}

TEST(Cursors, AFrameAsksForOneCursorTheLastAskWins) {
    platform::clear_cursor_ask();
    EXPECT_EQ(platform::asked_cursor(), Cursor::Arrow);
    platform::ask_cursor(Cursor::ZoomIn);
    platform::ask_cursor(Cursor::OpenHand);
    EXPECT_EQ(platform::asked_cursor(), Cursor::OpenHand);
    platform::ask_cursor(Cursor::Arrow);
    EXPECT_EQ(platform::asked_cursor(), Cursor::Arrow);
    platform::ask_cursor(Cursor::Crosshair);
    platform::clear_cursor_ask();
    EXPECT_EQ(platform::asked_cursor(), Cursor::Arrow);
}

TEST(Cursors, BoardCanvasCursorByTool) {
    using ui::board::BoardTool;
    const std::pair<BoardTool, Cursor> cases[] = {
        {BoardTool::Objects, Cursor::Arrow}, {BoardTool::Text, Cursor::TextBeam}, {BoardTool::Hand, Cursor::OpenHand},
        {BoardTool::Zoom, Cursor::ZoomIn},   {BoardTool::Staff, Cursor::Crosshair}, {BoardTool::Guide, Cursor::Crosshair},
    };
    for (const auto& [tool, cursor] : cases) EXPECT_EQ(ui::board::cursor_of(tool), cursor) << static_cast<int>(tool);
}

}  // namespace
}  // namespace quillery
