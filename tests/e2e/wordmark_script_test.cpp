// The wordmark on the real window: the top bar's QUILLERY drawn from its outlines, about 100
// points wide with its second letter in the accent, and the welcome screen's larger one drawn
// from the same outlines, sharp at its size (screenshots copied to QUILLERY_KEEP_SHOTS when it
// names a folder).
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/theme/theme.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

void wordmark_script_keep(const test::TempDir& dir, const std::string& name) {
    const char* folder = std::getenv("QUILLERY_KEEP_SHOTS");
    if (!folder || !*folder) return;
    std::error_code ec;
    fs::copy_file(dir / "screenshot.png", fs::path(folder) / name, fs::copy_options::overwrite_existing, ec);
}

bool near(std::array<std::uint8_t, 3> c, theme::Rgba want, int tolerance) {
    return std::abs(c[0] - want.r) <= tolerance && std::abs(c[1] - want.g) <= tolerance &&
           std::abs(c[2] - want.b) <= tolerance;
}

// Columns of the box that hold a pixel of the colour, and how many pixels there are.
struct Ink {
    int first = -1, last = -1;
    std::size_t pixels = 0, partial = 0;
};
Ink ink_of(const platform::Image& image, int x0, int y0, int x1, int y1, theme::Rgba colour, theme::Rgba ground) {
    Ink ink;
    for (int y = y0; y < y1 && y < image.height; ++y) {
        for (int x = x0; x < x1 && x < image.width; ++x) {
            const auto c = test::pixel(image, x, y);
            if (near(c, colour, 6)) {
                ++ink.pixels;
                if (ink.first < 0 || x < ink.first) ink.first = x;
                ink.last = std::max(ink.last, x);
            } else if (!near(c, ground, 6)) {
                ++ink.partial;
            }
        }
    }
    return ink;
}

class WordmarkScript : public test::GuiTest {};

TEST_F(WordmarkScript, TheTopBarAndTheWelcomeScreenDrawTheLetters) {
    for (const char* language : {"LANG=en_US.UTF-8", "LANG=fr_FR.UTF-8"}) {
        SCOPED_TRACE(language);
        test::TempDir dir;
        const test::GuiRun run = test::run_interface_script(dir, "move 600 600\nwait 4\n", {}, {language});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        ASSERT_TRUE(run.screenshot);
        wordmark_script_keep(dir, language[5] == 'e' ? "wordmark-welcome-en.png" : "wordmark-welcome-fr.png");
        const theme::Palette p = theme::palette(false);
        const platform::Image& shot = *run.screenshot;
        // The top bar's logo area: 110 points from the bar's left, 50 high.
        const Ink letters = ink_of(shot, 0, 0, 140, 50, p[theme::StrongText], p[theme::TabStrip]);
        const Ink accent = ink_of(shot, 0, 0, 140, 50, p[theme::Accent], p[theme::TabStrip]);
        ASSERT_GT(letters.pixels, 100u);
        ASSERT_GT(accent.pixels, 10u);
        // About 100 points from the Q's left edge to the Y's right edge; the U in the accent
        // between the Q and the I.
        EXPECT_NEAR(letters.last - letters.first, 100, 4);
        EXPECT_GT(accent.first, letters.first + 12);
        EXPECT_LT(accent.last, letters.first + 32);
        // Smooth edges: pixels between the letters' colour and the bar's.
        EXPECT_GT(letters.partial + accent.partial, 80u);
        // The welcome screen's wordmark: a larger U in the accent below the bar, with soft edges.
        const Ink big = ink_of(shot, 0, 60, shot.width, 260, p[theme::Accent], p[theme::WorkArea]);
        EXPECT_GT(big.pixels, 400u);
    }
}

}  // namespace
}  // namespace quillery
