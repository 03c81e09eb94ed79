// The Poster view in the real window with Mulish: posters asked for while the font builds
// appear once it is built, a frame and a rule are added and the grid changed by script lines,
// every export is read back by independent programs, the saved font holds exactly the
// scripted changes, and Ctrl+Z takes them back one command at a time.
#include <filesystem>
#include <regex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

bool have(const std::string& program) { return fs::exists("/usr/bin/" + program); }
std::string peer(const std::string& program) { return "/usr/bin/" + program; }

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
    if (have("qpdf")) {
        EXPECT_EQ(test::run_program({peer("qpdf"), "--check", (dir / "all.pdf").string()}).status, 0);
        EXPECT_EQ(test::run_program({peer("qpdf"), "--check", (dir / "one page.pdf").string()}).status, 0);
    }
    if (have("pdfinfo")) {
        const auto all = test::run_program({peer("pdfinfo"), "-f", "1", "-l", "4", (dir / "all.pdf").string()});
        EXPECT_TRUE(std::regex_search(all.out, std::regex(R"(Pages:\s+4\n)"))) << all.out;
        for (std::size_t i = 0; i < 4; ++i) {
            std::smatch m;
            const std::regex size(fmt::format(R"(Page\s+{} size:\s+([0-9.]+) x ([0-9.]+) pts)", i + 1));
            ASSERT_TRUE(std::regex_search(all.out, m, size)) << all.out;
            EXPECT_NEAR(std::stod(m[1]), after->posters[i].width * 72.0 / 25.4, 0.01) << i;
            EXPECT_NEAR(std::stod(m[2]), after->posters[i].height * 72.0 / 25.4, 0.01) << i;
        }
        const auto one = test::run_program({peer("pdfinfo"), (dir / "one page.pdf").string()});
        EXPECT_TRUE(std::regex_search(one.out, std::regex(R"(Pages:\s+1\n)"))) << one.out;
        EXPECT_NE(one.out.find("595.276 x 841.89 pts"), std::string::npos) << one.out;
    }
    if (have("rsvg-convert")) {
        EXPECT_EQ(test::run_program({peer("rsvg-convert"), (dir / "one.svg").string(), "-o", (dir / "svg.png").string()})
                      .status,
                  0);
    }
    if (have("pngcheck")) EXPECT_EQ(test::run_program({peer("pngcheck"), (dir / "one.png").string()}).status, 0);

    // The page is on screen: white paper on the dark work area.
    ASSERT_TRUE(run.screenshot);
    EXPECT_FALSE(test::is_blank(*run.screenshot));
}

}  // namespace
}  // namespace quillery
