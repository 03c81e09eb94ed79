// The glyph context menu and the colour-layer row menu on the window harness, in both
// languages: what a click posts, the current mark outlined, the row entries disabled at
// the ends of the list.
#include <gtest/gtest.h>

#include <sstream>

#include "core/files/files.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

struct MenusRun {
    test::RunResult run;
    std::vector<std::string> lines;  // the dump, one element a line
};

MenusRun run_menus(const test::TempDir& dir, const std::string& lang, const std::vector<std::string>& clicks) {
    const std::string dump = (dir / "elements.txt").string();
    std::vector<std::string> argv = {QUILLERY_WINDOW_HARNESS, "--menus", "--screenshot=" + (dir / "shot.png").string(),
                                     "--dump=" + dump};
    for (const std::string& c : clicks) argv.push_back("--click=" + c);
    MenusRun out;
    out.run = test::run_under_xvfb(argv, {"LANG=" + lang, "LANGUAGE", "LC_ALL", "LC_MESSAGES"});
    if (auto text = files::read_text(dump)) {
        std::istringstream in(*text);
        for (std::string line; std::getline(in, line);) out.lines.push_back(line);
    }
    return out;
}

// The lines of the elements that begin so, in frame order.
std::vector<std::string> lines_of(const MenusRun& run, const std::string& start) {
    std::vector<std::string> out;
    for (const std::string& line : run.lines)
        if (line.starts_with(start + " ")) out.push_back(line);
    return out;
}

class ContextMenus : public test::GuiTest {};

TEST_F(ContextMenus, MarksPostTheirKeysAndRowEntriesFollowTheEnds) {
    struct Lang {
        std::string lang, green, red, none, up, down, open;
    };
    const Lang langs[] = {
        {"en_US.UTF-8", "Green", "Red", "No label", "Move up one place", "Move down one place", "Open"},
        {"fr_FR.UTF-8", "Vert", "Rouge", "Sans étiquette", "Monter d’un rang", "Descendre d’un rang", "Ouvrir"},
    };
    for (const Lang& l : langs) {
        SCOPED_TRACE(l.lang);
        test::TempDir dir;
        // As drawn: the glyph's mark (green) is the one outlined.
        const MenusRun still = run_menus(dir, l.lang, {});
        ASSERT_EQ(still.run.status, 0) << still.run.err;
        ASSERT_EQ(lines_of(still, "swatch \"" + l.green + "\"").size(), 1u);
        EXPECT_TRUE(lines_of(still, "swatch \"" + l.green + "\"")[0].ends_with(" selected"));
        EXPECT_TRUE(lines_of(still, "swatch \"" + l.red + "\"")[0].ends_with(" unselected"));
        EXPECT_EQ(lines_of(still, "button \"" + l.open + "\"").size(), 1u);

        // Bottom of three, top of three, the only layer.
        const auto up = lines_of(still, "button \"" + l.up + "\"");
        const auto down = lines_of(still, "button \"" + l.down + "\"");
        ASSERT_EQ(up.size(), 3u);
        ASSERT_EQ(down.size(), 3u);
        for (auto [line, disabled] : {std::pair{up[0], false}, {down[0], true}, {up[1], true}, {down[1], false},
                                      {up[2], true}, {down[2], true}})
            EXPECT_EQ(line.find(" disabled") != std::string::npos, disabled) << line;

        const MenusRun clicked = run_menus(dir, l.lang, {l.green, l.none, l.up});
        ASSERT_EQ(clicked.run.status, 0) << clicked.run.err;
        EXPECT_NE(clicked.run.out.find("posted m3 5\nposted mx 5\n"), std::string::npos) << clicked.run.out;
        EXPECT_NE(clicked.run.out.find("move 0 1\n"), std::string::npos) << clicked.run.out;
        // No mark any more: nothing outlined.
        EXPECT_TRUE(lines_of(clicked, "swatch \"" + l.green + "\"")[0].ends_with(" unselected"));
    }
}

}  // namespace
}  // namespace quillery
