// The real window under Xvfb: a screenshot that shows the interface, the registry of its
// widgets, and the display-failure road when there is no display at all.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/platform/platform.h"
#include "core/files/files.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

struct Shot {
    test::RunResult run;
    std::optional<platform::Image> image;
    std::string dump;
};

// The widget page of the window harness, with its screenshot and element registry.
Shot take_shot(const test::TempDir& dir, const std::vector<std::string>& extra = {}) {
    Shot shot;
    const std::string png = (dir / "shot.png").string();
    const std::string dump = (dir / "elements.txt").string();
    std::vector<std::string> argv = {QUILLERY_WINDOW_HARNESS, "--screenshot=" + png, "--dump=" + dump};
    argv.insert(argv.end(), extra.begin(), extra.end());
    shot.run = test::run_under_xvfb(argv);
    shot.image = test::read_png(png);
    if (auto text = files::read_text(dump)) shot.dump = *text;
    return shot;
}

using test::pixel;

std::size_t count_colour(const platform::Image& image, std::array<std::uint8_t, 3> colour) {
    std::size_t n = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) n += pixel(image, x, y) == colour ? 1 : 0;
    }
    return n;
}

// The dump's line of the element that begins so ("tab \"Fonte\""); empty when none.
std::string window_line_of(const std::string& dump, const std::string& start) {
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(start + " ")) return line;
    }
    return {};
}

class Window : public test::GuiTest {};

TEST_F(Window, ScreenshotShowsTheInterfaceAndTheRegistryNamesItsWidgets) {
    test::TempDir dir;
    const Shot shot = take_shot(dir);
    ASSERT_EQ(shot.run.status, 0) << shot.run.err;
    ASSERT_TRUE(shot.image.has_value()) << shot.run.err;
    // The window opens at least at its minimum size.
    EXPECT_GE(shot.image->width, 1100);
    EXPECT_GE(shot.image->height, 680);

    // Not blank: the dark panel fills most of it, and text, icons and the accent show.
    EXPECT_GT(test::colour_count(*shot.image), 50u);
    EXPECT_EQ(pixel(*shot.image, shot.image->width - 40, shot.image->height - 40),
              (std::array<std::uint8_t, 3>{0x26, 0x26, 0x26}));
    EXPECT_GT(count_colour(*shot.image, {0x4a, 0xde, 0x80}), 500u) << "accent fills";
    EXPECT_GT(count_colour(*shot.image, {0x1f, 0x1f, 0x1f}), 1000u) << "tab strip";

    for (const char* line : {"tab \"Fonte\" ", "tab \"Croisement\" ", "section-header \"Crénage\" ",
                             "text-field \"Famille\" ", "text-field \"Groupe G\" ", "list-row \"Agrave U+00C0\" ",
                             "button \"Appliquer\" ", "chip \"Droite\" ", "icon-button \"Fermer\" ",
                             "toggle \"Outil 40\" ", "paragraph \"Les lettres"}) {
        EXPECT_NE(shot.dump.find(line), std::string::npos) << line << "\n" << shot.dump;
    }
    const std::string fonte = window_line_of(shot.dump, "tab \"Fonte\"");
    EXPECT_TRUE(fonte.starts_with("tab \"Fonte\" 8 8 ")) << fonte;
    EXPECT_TRUE(fonte.ends_with(" 28 click focus selected")) << fonte;
}

TEST_F(Window, ScriptedClicksAndTypingGoThroughTheRawInputHook) {
    test::TempDir dir;
    const Shot shot = take_shot(dir, {"--click=Glyphe", "--click=Famille", "--type=X", "--click=Crénage"});
    ASSERT_EQ(shot.run.status, 0) << shot.run.err;
    EXPECT_TRUE(window_line_of(shot.dump, "tab \"Glyphe\"").ends_with("click focus selected")) << shot.dump;
    EXPECT_TRUE(window_line_of(shot.dump, "tab \"Fonte\"").ends_with("click focus unselected")) << shot.dump;
    EXPECT_NE(shot.dump.find("label \"famille = Quillery SansX\""), std::string::npos) << shot.dump;
    EXPECT_TRUE(window_line_of(shot.dump, "section-header \"Crénage\"").ends_with(" 26 click focus unselected")) << shot.dump;
    EXPECT_EQ(shot.dump.find("list-row "), std::string::npos) << "the closed section hides its rows";

    const Shot missing = take_shot(dir, {"--click=Nothing by this name"});
    EXPECT_EQ(missing.run.status, 1);
    EXPECT_NE(missing.run.err.find("no element named"), std::string::npos) << missing.run.err;
}

TEST_F(Window, ZoomScalesTheDrawingWhileLayoutAndPointerStayInPoints) {
    test::TempDir dir;
    const Shot shot = take_shot(dir, {"--zoom=1.5", "--click=Glyphe"});
    ASSERT_EQ(shot.run.status, 0) << shot.run.err;
    ASSERT_TRUE(shot.image.has_value());
    // The 28-point tab strip from y 8 to 36 covers 12 to 54 on screen.
    EXPECT_EQ(pixel(*shot.image, 900, 50), (std::array<std::uint8_t, 3>{0x1f, 0x1f, 0x1f}));
    EXPECT_NE(pixel(*shot.image, 900, 58), (std::array<std::uint8_t, 3>{0x1f, 0x1f, 0x1f}));
    EXPECT_NE(shot.dump.find("tab-strip \"\" 8 8 "), std::string::npos) << shot.dump;
    EXPECT_TRUE(window_line_of(shot.dump, "tab \"Glyphe\"").ends_with(" 28 click focus selected")) << shot.dump;
}

TEST_F(Window, LightThemeRepaintsThePanels) {
    test::TempDir dir;
    const Shot shot = take_shot(dir, {"--light"});
    ASSERT_EQ(shot.run.status, 0) << shot.run.err;
    ASSERT_TRUE(shot.image.has_value());
    EXPECT_EQ(pixel(*shot.image, shot.image->width - 40, shot.image->height - 40),
              (std::array<std::uint8_t, 3>{0xec, 0xec, 0xec}));
    EXPECT_GT(count_colour(*shot.image, {0x02, 0x76, 0x32}), 500u) << "light accent fills";
}

TEST(DisplayFailure, MessageOnStandardErrorAndInZenityByArgv) {
    test::TempDir dir;
    const auto bin = dir.path() / "bin";
    std::filesystem::create_directories(bin);
    const auto log = dir / "zenity-args.txt";
    // A stand-in zenity that records each argument it was given, one per line.
    test::write_file(bin / "zenity", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + log.string() +
                                         "\"\n");
    std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);

    struct Case {
        const char* lang;
        const char* message;
    };
    const Case cases[] = {
        {"LANG=en_US.UTF-8", "Could not initialise the display (an OpenGL 3 capable graphics driver is required)."},
        {"LANG=fr_FR.UTF-8", "Impossible d’initialiser l’affichage (un pilote graphique compatible OpenGL 3 est requis)."},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(log);
        const auto run = test::run_program({QUILLERY_WINDOW_HARNESS},
                                           {"DISPLAY", "WAYLAND_DISPLAY", "PATH=" + bin.string(), c.lang});
        EXPECT_EQ(run.status, 1) << c.lang;
        EXPECT_TRUE(run.err.starts_with(std::string(c.message) + "\n\n")) << run.err;
        EXPECT_GT(run.err.size(), std::string(c.message).size() + 3) << "the windowing system's own reason follows";

        std::ifstream in(log);
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);) args.push_back(line);
        ASSERT_GE(args.size(), 5u) << c.lang;
        EXPECT_EQ(args[0], "--error");
        EXPECT_EQ(args[1], "--title=Quillery");
        EXPECT_EQ(args[2], "--no-markup");
        EXPECT_EQ(args[3], std::string("--text=") + c.message);
        EXPECT_EQ(args[4], "");  // the empty line, inside the same argument
    }
}

TEST(DisplayFailure, WithoutZenityTheMessageStillReachesStandardError) {
    test::TempDir dir;
    const auto run = test::run_program({QUILLERY_WINDOW_HARNESS},
                                       {"DISPLAY", "WAYLAND_DISPLAY", "PATH=" + dir.path().string(), "LANG=en_GB.UTF-8"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("Could not initialise the display")) << run.err;
}

TEST(Png, WrittenImagesReadBackAndBadBytesAreRefused) {
    test::TempDir dir;
    platform::Image image{3, 2, {}};
    for (int i = 0; i < 6; ++i) {
        image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(40 * i), 7, 200, static_cast<std::uint8_t>(255 - i)});
    }
    ASSERT_TRUE(platform::write_png(dir / "a.png", image).has_value());
    auto bytes = files::read_bytes(dir / "a.png");
    ASSERT_TRUE(bytes.has_value());
    const std::span<const unsigned char> data(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
    auto back = platform::decode_png(data);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->rgba, image.rgba);

    EXPECT_FALSE(platform::decode_png(data.first(data.size() / 2)).has_value()) << "truncated";
    EXPECT_FALSE(platform::decode_png({}).has_value());
    EXPECT_FALSE(platform::write_png(dir / "missing-folder" / "b.png", image).has_value());
    EXPECT_FALSE(platform::write_png(dir / "c.png", platform::Image{2, 2, {1, 2, 3}}).has_value());
}

}  // namespace
}  // namespace quillery
