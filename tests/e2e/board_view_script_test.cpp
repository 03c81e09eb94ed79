// The Board view in the real window: a script places every kind of object, exports the
// board and a selection, sends a drawing to a glyph through a staff, and draws on the free
// drawing with the glyph editor's pen. The files are read back by independent programs and
// by the project loader; the screenshot shows the board.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/theme/theme.h"
#include "core/board/board.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/planche/planche.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// The installed peer program's path: the tests check with it when it is there.
bool have(const std::string& program) { return fs::exists("/usr/bin/" + program); }
std::string peer(const std::string& program) { return "/usr/bin/" + program; }

// A 40 × 20 grey picture with a dark band.
void write_picture(const fs::path& path) {
    platform::Image image{40, 20, {}};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const std::uint8_t v = x < 20 ? 40 : 220;
            image.rgba.insert(image.rgba.end(), {v, v, v, 255});
        }
    ASSERT_TRUE(platform::write_png(path, image));
}

const fs::path adwaita_svg = "/usr/share/icons/Adwaita/scalable/places/folder-symbolic.svg";

class BoardViewScript : public test::GuiTest {};

TEST_F(BoardViewScript, PlacesEveryKindExportsAndSendsThroughTheStaff) {
    test::TempDir dir;
    const fs::path picture = dir / "band.png";
    write_picture(picture);
    std::string svg_line;
    if (fs::exists(adwaita_svg)) svg_line = fmt::format("action board svg {}\n", adwaita_svg.string());
    const std::string script = fmt::format(
        "action view board\nwait 3\n"
        "action board text Hamburg\n"
        "action board rect 0 0 400 300\n"
        "action board staff 0 -2000\n"
        "action board rect 100 -2000 300 -1300\n"
        "action board guide h 250\n"
        "action board glyph H 1400 0\n"
        "action board image {0} -800 -400\n"
        "{1}"
        "action board canvas\n"
        "action board export pdf {2}/board.pdf\n"
        "action board export svg {2}/board.svg\n"
        "action board export png {2}/board.png\n"
        "action board select 4\n"
        "action board exportsel png {2}/sel.png\n"
        "action board exportsel pdf {2}/sel.pdf\n"
        "action board send H add\n"
        "action board select 0 1\n"
        "action board fit\n"
        "action savefont {2}/out.quillery\n"
        "wait 5\n",
        picture.string(), svg_line, dir.path().string());
    const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const std::size_t objects = svg_line.empty() ? 7 : 8;
    EXPECT_NE(run.run.err.find(fmt::format("planche Board 1 : {} objet(s), dessin libre 0 contour(s)", objects)),
              std::string::npos)
        << run.run.err;
    EXPECT_NE(run.run.err.find("export de la sélection png " + (dir / "sel.png").string() + " : ok"), std::string::npos)
        << run.run.err;
    EXPECT_NE(run.run.err.find("board send : Sent → H"), std::string::npos) << run.run.err;
    EXPECT_TRUE(run.has_widget("canvas \"Board canvas\"")) << run.widgets;

    // The saved font: the board and the glyph that received the drawing through the staff.
    auto font = project::load(dir / "out.quillery");
    ASSERT_TRUE(font) << font.error();
    ASSERT_EQ(font->boards.size(), 1u);
    ASSERT_EQ(font->boards[0].items.size(), objects);
    const model::Glyph* h = font->glyph("H");
    ASSERT_NE(h, nullptr);
    const model::Layer& layer = h->layers.at(font->masters.front().id);
    // The staff's baseline start is the glyph's origin; its cap height is the master's.
    // A picture goes behind everything: it is item 0, and the staff item 3.
    ASSERT_TRUE(std::holds_alternative<board::Picture>(font->boards[0].items[0]));
    const board::Staff& staff = std::get<board::Staff>(font->boards[0].items[3]);
    const double k = font->masters.front().cap_height / staff.cap_height;
    bool found = false;
    for (const model::Contour& c : layer.contours) {
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const model::Node& n : c.nodes) {
            x0 = std::min(x0, n.x), y0 = std::min(y0, n.y), x1 = std::max(x1, n.x), y1 = std::max(y1, n.y);
        }
        if (std::abs(x0 - 100 * k) < 1e-6 && std::abs(y0) < 1e-6 && std::abs(x1 - 300 * k) < 1e-6 &&
            std::abs(y1 - 700 * k) < 1e-6)
            found = true;
    }
    EXPECT_TRUE(found) << "the sent rectangle is not in H";

    // The PDF page is the board poster's size in points.
    const poster::Poster page = board::to_poster(*font, font->boards[0]);
    if (have("qpdf")) {
        EXPECT_EQ(test::run_program({peer("qpdf"), "--check", (dir / "board.pdf").string()}).status, 0);
        EXPECT_EQ(test::run_program({peer("qpdf"), "--check", (dir / "sel.pdf").string()}).status, 0);
    }
    if (have("pdfinfo")) {
        const auto info = test::run_program({peer("pdfinfo"), (dir / "board.pdf").string()});
        std::smatch m;
        ASSERT_TRUE(std::regex_search(info.out, m, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)"))) << info.out;
        EXPECT_NEAR(std::stod(m[1]), page.width * 72.0 / 25.4, 0.01);
        EXPECT_NEAR(std::stod(m[2]), page.height * 72.0 / 25.4, 0.01);
    }
    if (have("rsvg-convert")) {
        EXPECT_EQ(test::run_program({peer("rsvg-convert"), (dir / "board.svg").string(), "-o", (dir / "svg.png").string()})
                      .status,
                  0);
    }
    if (have("pngcheck")) {
        EXPECT_EQ(test::run_program({peer("pngcheck"), (dir / "board.png").string(), (dir / "sel.png").string()}).status, 0);
    }
    // The selection's PNG: its long side has 1600 pixels at least.
    auto sel = test::read_png(dir / "sel.png");
    ASSERT_TRUE(sel);
    EXPECT_GE(std::max(sel->width, sel->height), 1600);

    // The screenshot shows the board: the selected rectangle's frame in the accent.
    ASSERT_TRUE(run.screenshot);
    EXPECT_FALSE(test::is_blank(*run.screenshot));
    const theme::Palette p = theme::palette(false);
    const platform::Image& shot = *run.screenshot;
    std::size_t accent = 0;
    for (int y = 90; y < shot.height - 40; ++y)
        for (int x = 45; x < 1000; ++x) {
            const auto c = test::pixel(shot, x, y);
            if (std::abs(c[0] - p[theme::Accent].r) < 3 && std::abs(c[1] - p[theme::Accent].g) < 3 &&
                std::abs(c[2] - p[theme::Accent].b) < 3)
                ++accent;
        }
    EXPECT_GT(accent, 100u);
}

TEST_F(BoardViewScript, FreeDrawingWithThePenAndUndo) {
    test::TempDir dir;
    const std::string script = fmt::format(
        "action view board\nwait 3\n"
        "action savefont {0}/before.quillery\n"
        "action board etool pen\nwait 4\n"
        "gclick 100 100\ngclick 400 100\ngclick 400 400\ngclick 100 100\nwait 3\n"
        "key v\nwait 2\nkey v\nwait 3\n"
        "action board canvas\n"
        "action savefont {0}/drawn.quillery\n"
        "key z cmd\nwait 2\nkey z cmd\nwait 2\nkey z cmd\nwait 2\nkey z cmd\nwait 2\n"
        "action board canvas\n"
        "action savefont {0}/after.quillery\n"
        "wait 2\n",
        dir.path().string());
    const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_NE(run.run.err.find("dessin libre 1 contour(s) · choisis 0 objet(s), 0 tracé(s) · premier tracé"),
              std::string::npos)
        << run.run.err;
    // Back on the objects canvas after V twice.
    EXPECT_TRUE(run.has_widget("canvas \"Board canvas\"")) << run.widgets;

    auto drawn = project::load(dir / "drawn.quillery");
    ASSERT_TRUE(drawn) << drawn.error();
    ASSERT_EQ(drawn->boards.size(), 1u);
    ASSERT_EQ(drawn->boards[0].canvas.contours.size(), 1u);
    EXPECT_TRUE(drawn->boards[0].canvas.contours[0].closed);
    for (const model::Glyph& g : drawn->glyphs) EXPECT_FALSE(board::mounted_index(g.name)) << g.name;
    // Undone click by click, the font saves as it did before the drawing.
    EXPECT_EQ(*files::read_bytes(dir / "after.quillery"), *files::read_bytes(dir / "before.quillery"));
}


// A drag on the object inspector's X field over several frames is one undo step: one Cmd+Z
// gives the font back as it was before the drag.
TEST_F(BoardViewScript, AFieldDragIsOneUndoStep) {
    test::TempDir dir;
    const std::string script = fmt::format(
        "action view board\nwait 3\n"
        "action board rect 0 0 400 300\naction board select 0\nwait 3\n"
        "action savefont {0}/before.quillery\n"
        "move 1250 175\nwait 2\ndown\nwait 2\n"
        "move 1270 175\nwait 2\nmove 1290 175\nwait 2\nmove 1310 175\nwait 2\nup\nwait 3\n"
        "action savefont {0}/dragged.quillery\n"
        "key z cmd\nwait 3\n"
        "action savefont {0}/undone.quillery\n",
        dir.path().string());
    const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const auto before = files::read_bytes(dir / "before.quillery");
    ASSERT_TRUE(before);
    // The drag reached the field (in the inspector at the right of a 1400-point window).
    EXPECT_NE(*files::read_bytes(dir / "dragged.quillery"), *before);
    EXPECT_EQ(*files::read_bytes(dir / "undone.quillery"), *before);
}

}  // namespace
}  // namespace quillery
