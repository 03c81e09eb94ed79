// The glyph canvas in the real window: a script types a line, and the screenshot shows the
// edited glyph where the canvas's camera (read from the widget dump) says it is.
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "app/theme/theme.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

// The number after `key=` in a widget line ("zoom=0.46"), or both numbers of "key=x,y".
std::vector<double> values_of(const std::string& line, const std::string& key) {
    std::vector<double> out;
    const auto at = line.find(" " + key + "=");
    if (at == std::string::npos) return out;
    std::istringstream in(line.substr(at + key.size() + 2));
    double v = 0.0;
    while (in >> v) {
        out.push_back(v);
        if (in.peek() != ',') break;
        in.get();
    }
    return out;
}

bool near_colour(std::array<std::uint8_t, 3> got, theme::Rgba want, int tolerance) {
    return std::abs(got[0] - want.r) <= tolerance && std::abs(got[1] - want.g) <= tolerance &&
           std::abs(got[2] - want.b) <= tolerance;
}

std::string text_of(std::array<std::uint8_t, 3> c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

TEST(CanvasScript, TheEditedGlyphIsDrawnWhereTheCameraSays) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(dir, "action text OHO\nwaitfor \"Glyph canvas\"\nwait 3\n", {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    const std::string line = run.widget_line("canvas \"Glyph canvas\"");
    ASSERT_FALSE(line.empty()) << run.widgets;
    const auto zoom = values_of(line, "zoom");
    const auto glyph = values_of(line, "glyph");
    const auto origin = values_of(line, "origin");
    ASSERT_EQ(zoom.size(), 1u) << line;
    ASSERT_EQ(glyph.size(), 2u) << line;
    ASSERT_EQ(origin.size(), 2u) << line;
    EXPECT_GT(zoom[0], 0.02);
    // The first O is the current entry: its origin is the line's.
    EXPECT_EQ(glyph, origin);

    const theme::Palette p = theme::palette(false);  // a fresh run has the dark theme
    const platform::Image& shot = *run.screenshot;
    // O's leftmost node (50, 350) is smooth: a disc in Palette 1 ringed in Palette 10.
    const double nx = glyph[0] + 50.0 * zoom[0];
    const double ny = glyph[1] - 350.0 * zoom[0];
    const int cx = static_cast<int>(std::floor(nx));
    const int cy = static_cast<int>(std::floor(ny));
    EXPECT_TRUE(near_colour(test::pixel(shot, cx, cy), p[theme::WorkArea], 2)) << text_of(test::pixel(shot, cx, cy));
    // The ring, 1.5 points wide at radius 4: the brightest pixel 3 to 5 points out is the ring's.
    int best = 0;
    std::array<std::uint8_t, 3> ring{};
    for (int d = 3; d <= 5; ++d) {
        for (auto [x, y] : {std::pair{cx - d, cy}, std::pair{cx + d, cy}, std::pair{cx, cy - d}, std::pair{cx, cy + d}}) {
            const auto c = test::pixel(shot, x, y);
            if (c[0] + c[1] + c[2] > best) {
                best = c[0] + c[1] + c[2];
                ring = c;
            }
        }
    }
    EXPECT_TRUE(near_colour(ring, p[theme::StrongText], 24)) << text_of(ring);
    // The baseline over the advance, left of the O's bowl (x = 25 units), in Palette 8.
    const int bx = static_cast<int>(std::floor(glyph[0] + 25.0 * zoom[0]));
    const int by = static_cast<int>(std::floor(glyph[1]));
    EXPECT_TRUE(near_colour(test::pixel(shot, bx, by), p[theme::StrongLine], 6)) << text_of(test::pixel(shot, bx, by));
    // Left of the glyph the metric line across the canvas (Palette 6) covers the baseline.
    const int left_of_line = static_cast<int>(std::floor(origin[0] - 40.0));
    EXPECT_TRUE(near_colour(test::pixel(shot, left_of_line, by), p[theme::Rule], 6))
        << text_of(test::pixel(shot, left_of_line, by));
}

}  // namespace
}  // namespace quillery
