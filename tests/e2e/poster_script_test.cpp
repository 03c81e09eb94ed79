// The Poster view in the real window with Mulish: posters asked for while the font builds
// appear once it is built, a frame and a rule are added and the grid changed by script lines,
// every export is read back by independent programs, the saved font holds exactly the
// scripted changes, and Ctrl+Z takes them back one command at a time.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/ui/poster/poster.h"
#include "core/model/font.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

bool poster_script_have(const std::string& program) { return fs::exists("/usr/bin/" + program); }
std::string poster_script_peer(const std::string& program) { return "/usr/bin/" + program; }

class PosterScript : public test::GuiTest {
protected:
    void SetUp() override {
        test::GuiTest::SetUp();
        if (IsSkipped()) return;
        mulish = test::corpus_dir() / "mulish" / "Mulish.glyphs";
        if (!fs::exists(mulish)) GTEST_SKIP() << "corpus missing";
    }
    test::TempDir dir;
    fs::path mulish;
};

TEST_F(PosterScript, ScriptedPostersExportSaveAndUndo) {
    const std::string d = dir.path().string();
    const std::string script = fmt::format(
        "waitfor \"Export…\" 2000\n"
        "action poster new a4\n"
        "action poster card a5\n"
        "waitfor \"Poster:*\" 3000\n"
        "wait 3\n"
        "action savefont {0}/base.quillery\n"
        "action poster show 1\n"
        "action poster text 20 30 120 40 24 Hamburgefonstiv   quick\n"
        "action poster rect 20 200 80 10\n"
        "action poster grid 0 4\n"
        "action poster export pdf-all {0}/all.pdf\n"
        "action poster export pdf {0}/one page.pdf\n"
        "action poster export svg {0}/one.svg\n"
        "action poster export png {0}/one.png\n"
        "wait 3\n"
        "action savefont {0}/after.quillery\n"
        "key z cmd\nwait 2\nkey z cmd\nwait 2\nkey z cmd\nwait 2\n"
        "action savefont {0}/undone.quillery\n"
        "wait 3\n",
        d);
    const test::GuiRun run = test::run_interface_script(dir, script, {mulish.string(), "--view=poster"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_EQ(run.run.err.find("introuvable"), std::string::npos) << run.run.err;
    EXPECT_TRUE(run.has_widget("canvas \"Poster page\"")) << run.widgets;

    auto base = project::load(dir / "base.quillery");
    auto after = project::load(dir / "after.quillery");
    auto undone = project::load(dir / "undone.quillery");
    ASSERT_TRUE(base) << base.error();
    ASSERT_TRUE(after) << after.error();
    ASSERT_TRUE(undone) << undone.error();

    // The automatic specimen, the A4 specimen, then the card's front and back.
    ASSERT_EQ(base->posters.size(), 4u);
    EXPECT_FALSE(base->posters[0].items.empty()) << "the placeholder was laid out once the font was built";
    EXPECT_EQ(std::pair(base->posters[1].width, base->posters[1].height), std::pair(210.0, 297.0));
    EXPECT_EQ(std::pair(base->posters[2].width, base->posters[2].height), std::pair(210.0, 148.0));
    EXPECT_EQ(std::pair(base->posters[3].width, base->posters[3].height), std::pair(210.0, 148.0));

    // Exactly the scripted changes, on the poster shown.
    ASSERT_EQ(after->posters.size(), 4u);
    for (std::size_t i : {0u, 2u, 3u}) EXPECT_EQ(after->posters[i], base->posters[i]) << i;
    poster::Poster changed = after->posters[1];
    ASSERT_EQ(changed.items.size(), base->posters[1].items.size() + 2);
    const auto& frame = std::get<poster::TextFrame>(changed.items[changed.items.size() - 2]);
    EXPECT_EQ(std::tuple(frame.x, frame.y, frame.w, frame.h, frame.size), std::tuple(20., 30., 120., 40., 24.));
    EXPECT_EQ(frame.text, "Hamburgefonstiv quick");
    EXPECT_EQ(frame.face, poster::Face::Font);
    const auto& rule = std::get<poster::ShapeItem>(changed.items.back());
    EXPECT_EQ(std::tuple(rule.kind, rule.x, rule.y, rule.w, rule.h), std::tuple(poster::ShapeKind::Rect, 20., 200., 80., 10.));
    EXPECT_EQ(changed.grid.columns, 1u);
    EXPECT_EQ(changed.grid.gutter, 4.0);
    changed.items.resize(changed.items.size() - 2);
    changed.grid.columns = base->posters[1].grid.columns;
    changed.grid.gutter = base->posters[1].grid.gutter;
    EXPECT_EQ(changed, base->posters[1]);

    // Three Ctrl+Z: the grid, the rectangle and the frame go, in that order, and nothing else.
    EXPECT_EQ(undone->posters, base->posters);

    // The exports, read by programs of their own.
    for (const char* file : {"all.pdf", "one page.pdf", "one.svg", "one.png"}) EXPECT_TRUE(fs::exists(dir / file)) << file;
    if (poster_script_have("qpdf")) {
        EXPECT_EQ(test::run_program({poster_script_peer("qpdf"), "--check", (dir / "all.pdf").string()}).status, 0);
        EXPECT_EQ(test::run_program({poster_script_peer("qpdf"), "--check", (dir / "one page.pdf").string()}).status, 0);
    }
    if (poster_script_have("pdfinfo")) {
        const auto all = test::run_program({poster_script_peer("pdfinfo"), "-f", "1", "-l", "4", (dir / "all.pdf").string()});
        EXPECT_TRUE(std::regex_search(all.out, std::regex(R"(Pages:\s+4\n)"))) << all.out;
        for (std::size_t i = 0; i < 4; ++i) {
            std::smatch m;
            const std::regex size(fmt::format(R"(Page\s+{} size:\s+([0-9.]+) x ([0-9.]+) pts)", i + 1));
            ASSERT_TRUE(std::regex_search(all.out, m, size)) << all.out;
            EXPECT_NEAR(std::stod(m[1]), after->posters[i].width * 72.0 / 25.4, 0.01) << i;
            EXPECT_NEAR(std::stod(m[2]), after->posters[i].height * 72.0 / 25.4, 0.01) << i;
        }
        const auto one = test::run_program({poster_script_peer("pdfinfo"), (dir / "one page.pdf").string()});
        EXPECT_TRUE(std::regex_search(one.out, std::regex(R"(Pages:\s+1\n)"))) << one.out;
        EXPECT_NE(one.out.find("595.276 x 841.89 pts"), std::string::npos) << one.out;
    }
    if (poster_script_have("rsvg-convert")) {
        EXPECT_EQ(test::run_program({poster_script_peer("rsvg-convert"), (dir / "one.svg").string(), "-o", (dir / "svg.png").string()})
                      .status,
                  0);
    }
    if (poster_script_have("pngcheck")) { EXPECT_EQ(test::run_program({poster_script_peer("pngcheck"), (dir / "one.png").string()}).status, 0); }

    // The page is on screen: white paper on the dark work area.
    ASSERT_TRUE(run.screenshot);
    EXPECT_FALSE(test::is_blank(*run.screenshot));
}

// A widget's rectangle in the dump: left, top, width, height.
std::optional<std::array<float, 4>> widget_box(const test::GuiRun& run, const std::string& start) {
    std::smatch m;
    const std::string line = run.widget_line(start);
    if (!std::regex_search(line, m, std::regex(R"(" (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+))"))) return std::nullopt;
    return std::array<float, 4>{std::stof(m[1]), std::stof(m[2]), std::stof(m[3]), std::stof(m[4])};
}

void poster_script_keep_shot(const fs::path& dir, const char* name) {
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        fs::copy_file(dir / "screenshot.png", fs::path(keep) / name, fs::copy_options::overwrite_existing);
}

// The Element tab of a text frame in the real window: with the dock's lower region dragged
// down to make room, a feature chip and an alignment chip are clicked and reach the saved
// frame, then a pointer drag moves the frame so that its left edge lands on a column edge;
// the same tab in French.
TEST_F(PosterScript, ElementTabClicksAndADragOntoAColumnEdge) {
    const std::string d = dir.path().string();
    auto opening = [&](bool english) {
        return fmt::format("waitfor \"{}\" 2000\n"
                           "action poster new a4\n"
                           "waitfor \"{}\" 3000\n"
                           "action poster show 1\n"
                           "action poster grid 6 5\n"
                           "action poster text 20 30 40 40 24 Hamburg\n"
                           "wait 3\n",
                           english ? "Export…" : "Exporter…", english ? "Poster:*" : "Affiche\u00a0:*");
    };
    const test::GuiRun layout = test::run_interface_script(
        dir, opening(true) + fmt::format("action savefont {}/base.quillery\nwait 3\n", d), {mulish.string(), "--view=poster"});
    ASSERT_EQ(layout.run.status, 0) << layout.run.err;
    auto base = project::load(dir / "base.quillery");
    ASSERT_TRUE(base) << base.error();
    ASSERT_EQ(base->posters.size(), 2u);
    const poster::Poster& page = base->posters[1];

    // The separator above the dock's lower region lies just above its tab strip.
    const auto layers = widget_box(layout, "tab \"Layers\"");
    ASSERT_TRUE(layers) << layout.widgets;
    const std::string make_room = fmt::format("drag {0:.0f} {1:.0f} {0:.0f} 890\nwait 3\n", (*layers)[0] + 100.f,
                                              (*layers)[1] - 1.f);

    // Where the page lies on screen: fitted to the work area.
    const auto area = widget_box(layout, "canvas \"Poster page\"");
    ASSERT_TRUE(area) << layout.widgets;
    const auto [ax, ay, aw, ah] = *area;
    const float zoom = ui::poster::fit_zoom(aw, ah, page.width, page.height);
    const float ox = ax + (aw - static_cast<float>(page.width) * zoom) / 2.f;
    const float oy = ay + (ah - static_cast<float>(page.height) * zoom) / 2.f;
    auto screen = [&](double x, double y) {
        return std::pair(ox + static_cast<float>(x) * zoom, oy + static_cast<float>(y) * zoom);
    };
    // The left edge of the third column, and a drag that leaves the frame's left edge half a
    // millimetre short of it, its right edge far from any grid line.
    const double column = (page.width - page.margins[1] - page.margins[3] - 5 * 5.0) / 6;
    const double edge = page.margins[3] + 2 * (column + 5);
    const double free_left = edge - 0.5;
    ASSERT_FALSE(poster::snap_x(page, free_left + 40, 1.0)) << "the right edge would compete";
    const auto [x1, y1] = screen(40, 50);
    const auto [x2, y2] = screen(40 + free_left - 20, 50);

    const test::GuiRun english = test::run_interface_script(
        dir,
        opening(true) + make_room +
            fmt::format("click \"liga\"\nwait 3\n"
                        "click \"Justified, last line included\"\nwait 3\n"
                        "action savefont {0}/clicked.quillery\n"
                        "drag {1:.1f} {2:.1f} {3:.1f} {4:.1f}\nwait 3\n"
                        "action savefont {0}/dragged.quillery\n"
                        "wait 3\n",
                        d, x1, y1, x2, y2),
        {mulish.string(), "--view=poster"});
    ASSERT_EQ(english.run.status, 0) << english.run.err;
    poster_script_keep_shot(dir.path(), "poster-element-en.png");
    EXPECT_EQ(widget_box(english, "canvas \"Poster page\""), area) << "the page where it was";
    for (const char* widget : {"label \"Features\"", "label \"Alignment\"", "button \"Master\"", "button \"Instance\""})
        EXPECT_TRUE(english.has_widget(widget)) << widget << "\n" << english.widgets;

    auto clicked = project::load(dir / "clicked.quillery");
    auto dragged = project::load(dir / "dragged.quillery");
    ASSERT_TRUE(clicked) << clicked.error();
    ASSERT_TRUE(dragged) << dragged.error();
    ASSERT_EQ(clicked->posters.size(), 2u);
    ASSERT_EQ(dragged->posters.size(), 2u);
    const auto& frame = std::get<poster::TextFrame>(clicked->posters[1].items.back());
    EXPECT_EQ(frame.features, std::vector<std::string>{"liga"});
    EXPECT_EQ(frame.align, poster::Align::JustifyAll);
    poster::Poster rest = clicked->posters[1];
    rest.items.back() = page.items.back();
    EXPECT_EQ(rest, page) << "nothing else changed";

    const auto& moved = std::get<poster::TextFrame>(dragged->posters[1].items.back());
    EXPECT_NEAR(moved.x, edge, 1e-9) << "the left edge snapped onto the column edge";
    EXPECT_NEAR(moved.w, 40.0, 1e-9);
    EXPECT_NEAR(moved.h, 40.0, 1e-9);
    EXPECT_EQ(moved.features, frame.features);

    const test::GuiRun french = test::run_interface_script(dir, opening(false) + make_room,
                                                           {mulish.string(), "--view=poster"}, {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(french.run.status, 0) << french.run.err;
    poster_script_keep_shot(dir.path(), "poster-element-fr.png");
    for (const char* widget : {"label \"Alignement\"", "chip \"Centré\"", "label \"Features\"", "button \"Instance\""})
        EXPECT_TRUE(french.has_widget(widget)) << widget << "\n" << french.widgets;
}

}  // namespace
}  // namespace quillery
