// What a designer meets in the first hour, in the real window: a number field takes typing
// after one click and keeps Ctrl+A for its own text; the glyph grid of a real font, in
// English and French (screenshots copied to QUILLERY_KEEP_SHOTS when it names a folder).
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

class FirstHourScript : public test::GuiTest {};

void keep(const test::TempDir& dir, const std::string& name) {
    const char* folder = std::getenv("QUILLERY_KEEP_SHOTS");
    if (!folder || !*folder) return;
    std::error_code ec;
    fs::copy_file(dir / "screenshot.png", fs::path(folder) / name, fs::copy_options::overwrite_existing, ec);
}

// "A" and "V", squares 50..550 in a 600 advance.
fs::path write_fixture(const fs::path& file) {
    model::Font font;
    font.info.family = "Fixture";
    for (auto [name, code] : {std::pair{"A", 0x41u}, {"V", 0x56u}}) {
        auto g = model::Glyph::make(name, code);
        model::Layer layer;
        layer.width = 600;
        model::Contour square;
        square.closed = true;
        for (auto [x, y] : {std::pair{50.0, 0.0}, {50.0, 500.0}, {550.0, 500.0}, {550.0, 0.0}}) {
            model::Node n;
            n.x = x;
            n.y = y;
            square.nodes.push_back(n);
        }
        layer.contours.push_back(square);
        g.layers.emplace(font.masters.front().id, layer);
        font.add_glyph(std::move(g));
    }
    font.reindex();
    if (auto saved = project::save(font, file); !saved) throw std::runtime_error(saved.error().detail);
    return file;
}

TEST_F(FirstHourScript, OneClickTypesIntoANumberFieldAndCtrlAStaysInIt) {
    test::TempDir dir;
    const auto fixture = write_fixture(dir / "fixture.quillery");
    const std::string script = "action text AV\n"
                               "wait 3\n"
                               // One click, then typing: the width is typed, not dragged.
                               "click \"Width\"#2\n"
                               "wait 3\n"
                               "type 600\n"
                               "key Enter\n"
                               "wait 3\n"
                               "action savefont " + (dir / "typed.quillery").string() + "\n"
                               // Ctrl+A while the field has the keyboard selects its text, so
                               // the 7 typed next replaces the 12; the canvas selects no node.
                               "click \"Width\"#2\n"
                               "wait 3\n"
                               "type 12\n"
                               "key A cmd\n"
                               "wait 2\n"
                               "type 7\n"
                               "wait 3\n"
                               "key Enter\n"
                               "wait 3\n"
                               "action savefont " + (dir / "replaced.quillery").string() + "\n"
                               "wait 3\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {fixture.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    keep(dir, "number-field.png");
    auto typed = project::load(dir / "typed.quillery");
    ASSERT_TRUE(typed) << run.run.err;
    const std::string master = typed->masters.front().id;
    EXPECT_DOUBLE_EQ(typed->glyph("A")->layers.at(master).width, 600.0) << run.run.err;
    auto replaced = project::load(dir / "replaced.quillery");
    ASSERT_TRUE(replaced) << run.run.err;
    EXPECT_DOUBLE_EQ(replaced->glyph("A")->layers.at(master).width, 7.0) << run.run.err;
    // No node was selected: the Transform section still works on the whole layer.
    EXPECT_TRUE(run.has_widget("label \"Whole layer\"")) << run.widgets;
}

// Mulish's grid, the view a designer opens first, in both languages.
TEST_F(FirstHourScript, MulishGridInBothLanguages) {
    const fs::path mulish = test::corpus_dir() / "mulish" / "Mulish.glyphs";
    if (!fs::exists(mulish)) GTEST_SKIP() << "the Mulish source is not here: " << mulish;
    for (const char* language : {"LANG=en_US.UTF-8", "LANG=fr_FR.UTF-8"}) {
        SCOPED_TRACE(language);
        test::TempDir dir;
        const test::GuiRun run =
            test::run_interface_script(dir, "waitfor \"A\"\nwait 10\n", {mulish.string()}, {language});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        ASSERT_TRUE(run.screenshot);
        EXPECT_FALSE(test::is_blank(*run.screenshot));
        EXPECT_TRUE(run.has_widget("list-row \"Aogonek  U+0104\"")) << run.widgets;
        const std::string shot = language[5] == 'e' ? "mulish-grid-en.png" : "mulish-grid-fr.png";
        keep(dir, shot);
    }
}

// The grids of Signika (a .glyphs source with stacked accents, DZcaron, AE) and of Source
// Sans 3 (its variable OpenType binary), in English and French, the pointer away from the
// grid: every cell's edge stays background (no ink spills over a neighbour or a name), and
// the thumbnails' edges are smooth (pixels between the background and the ink).
TEST_F(FirstHourScript, SignikaAndSourceSansGridsKeepTheirInkInTheirCells) {
    struct Font {
        fs::path path;
        const char* row;
        const char* shot;
    };
    const Font fonts[] = {
        {test::corpus_dir() / "signika" / "Signika.glyphs", "list-row \"DZcaron  U+01C4\"", "signika-grid"},
        {test::corpus_dir() / "source-sans" / "SourceSans3VF-Upright.otf", "list-row \"Agrave  U+00C0\"", "source-sans-grid"},
    };
    for (const Font& font : fonts) {
        if (!fs::exists(font.path)) GTEST_SKIP() << "not in the corpus: " << font.path;
        for (const char* language : {"LANG=en_US.UTF-8", "LANG=fr_FR.UTF-8"}) {
            SCOPED_TRACE(font.shot + std::string(" ") + language);
            test::TempDir dir;
            const test::GuiRun run = test::run_interface_script(dir, "waitfor \"A\"\nmove 20 700\nwait 10\n",
                                                                {font.path.string()}, {language});
            ASSERT_EQ(run.run.status, 0) << run.run.err;
            ASSERT_TRUE(run.screenshot);
            EXPECT_TRUE(run.has_widget(font.row)) << run.widgets;
            keep(dir, std::string(font.shot) + (language[5] == 'e' ? "-en.png" : "-fr.png"));
            const platform::Image& image = *run.screenshot;
            std::size_t cells = 0, soft = 0;
            std::istringstream lines(run.widgets);
            for (std::string line; std::getline(lines, line);) {
                if (!line.starts_with("list-row \"") || line.find(" shows=") == std::string::npos) continue;
                std::istringstream numbers(line.substr(line.find('"', 10) + 1));
                int x = 0, y = 0, w = 0, h = 0;
                if (!(numbers >> x >> y >> w >> h)) continue;
                // Whole cells above the status bar only.
                if (x < 0 || y < 0 || x + w > image.width || y + h > image.height - 30) continue;
                ++cells;
                int brightest = 0;
                auto edge = [&](int px, int py) {
                    const auto p = test::pixel(image, px, py);
                    brightest = std::max({brightest, int(p[0]), int(p[1]), int(p[2])});
                };
                for (int i = x; i < x + w; ++i) edge(i, y), edge(i, y + h - 1);
                for (int j = y; j < y + h; ++j) edge(x, j), edge(x + w - 1, j);
                EXPECT_LT(brightest, 100) << line;
                // The thumbnail, above the cell's name.
                for (int j = y; j < y + h - 20; ++j) {
                    for (int i = x; i < x + w; ++i) {
                        const auto p = test::pixel(image, i, j);
                        const int v = std::max({int(p[0]), int(p[1]), int(p[2])});
                        soft += v > 90 && v < 200;
                    }
                }
            }
            EXPECT_GE(cells, 40u) << run.widgets;
            EXPECT_GT(soft, 40u * cells) << "thumbnails without intermediate grey levels";
        }
    }
}

}  // namespace
}  // namespace quillery
