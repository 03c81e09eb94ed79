// The writing grid in the real window, as a designer uses it: the sheet of the open font saved as
// PDF, printed and filled in (the peers render that very file and write Source Sans letters on
// the cells' baselines), the photo imported and its cells put into the font, which is saved. The
// window's two views are shown in English and French.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app/app.h"
#include "core/grid/grid.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

class GridScript : public test::GuiTest {};

bool have_photo_peers() {
    return fs::exists("/usr/bin/pdftoppm") &&
           test::run_program({"/usr/bin/python3", "-c", "import cv2, PIL, numpy"}).status == 0;
}

// The cells of the sheet filled in on a render of `pdf`, upright, at 150 dpi.
bool fill_in(const fs::path& pdf, const fs::path& photo, const test::TempDir& dir) {
    const grid::Grid layout = grid::Grid::make(model::Font{}, "m01");
    const auto cells = dir / "cells.txt";
    {
        std::ofstream out(cells);
        for (const grid::GridCell& c : layout.cells)
            out << static_cast<std::uint32_t>(c.ch) << " " << c.inner.x0 + 2.5 << " " << c.baseline_y << " "
                << (c.descender_y - c.ascender_y) << "\n";
    }
    const std::string font = (test::corpus_dir() / "source-sans" / "SourceSans3-Regular.otf").string();
    const auto r = test::run_program({"/usr/bin/python3", std::string(QUILLERY_SOURCE_DIR) + "/tests/support/scan_peers.py",
                                      "grid-photo", pdf.string(), font, cells.string(), photo.string(), "0", "0"});
    if (r.status != 0) ADD_FAILURE() << r.err;
    return r.status == 0;
}

std::size_t count_lines_starting(const std::string& text, std::string_view prefix) {
    std::size_t n = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string_view line(text.data() + at, (end == std::string::npos ? text.size() : end) - at);
        if (line.starts_with(prefix)) ++n;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return n;
}

TEST_F(GridScript, PrintFillImportAndApply) {
    if (!have_photo_peers()) GTEST_SKIP() << "pdftoppm, OpenCV or PIL missing";
    test::TempDir dir;
    // The sheet of the demonstration font, as the File menu's window saves it.
    const auto pdf = dir / "sheet.pdf";
    const test::GuiRun saved = test::run_interface_script(dir, "action grid pdf " + pdf.string() + "\nwait 2\n", {"--demo"});
    ASSERT_EQ(saved.run.status, 0) << saved.run.err;
    const std::string bytes = test::read_file(pdf);
    ASSERT_TRUE(bytes.starts_with("%PDF-1.4")) << saved.run.err;
    const auto photo = dir / "filled photo.png";
    ASSERT_TRUE(fill_in(pdf, photo, dir));

    struct Case {
        const char* name;
        const char* import_words;  // after the path
        const char* apply_words;
        bool strokes;
        bool drawn;
    };
    for (const Case c : {Case{"strokes", "", "", true, true}, Case{"ghosts", " contours", " ghost", false, false}}) {
        SCOPED_TRACE(c.name);
        const auto out = dir / (std::string(c.name) + ".quillery");
        const std::string script = "action grid import " + photo.string() + c.import_words + "\nwait 2\naction grid apply" +
                                   c.apply_words + "\nwait 2\naction savefont " + out.string() + "\n";
        const test::GuiRun run = test::run_interface_script(dir, script, {"--demo", "--dump"});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        // The report of the import: the sheet of this very font found upright, every cell written.
        EXPECT_EQ(count_lines_starting(run.run.out, "grille : repères trouvés, "), 1u) << run.run.out;
        EXPECT_EQ(count_lines_starting(run.run.out, "case "), grid::CELLS) << run.run.out;
        EXPECT_NE(run.run.out.find("tournée de 0°"), std::string::npos) << run.run.out;
        EXPECT_EQ(run.run.out.find("illisible"), std::string::npos) << run.run.out;
        EXPECT_EQ(run.run.out.find("trait(s) de squelette") != std::string::npos, c.strokes) << run.run.out;

        auto font = project::load(out);
        ASSERT_TRUE(font) << run.run.err;
        ASSERT_FALSE(font->masters.empty());
        const std::string master = font->masters[0].id;
        EXPECT_EQ(font->scans.size(), grid::CELLS);
        const grid::Grid sheet = grid::Grid::make(*font, master);
        std::optional<model::Brush> shared;
        for (const grid::GridCell& cell : sheet.cells) {
            const auto at = font->glyph_for_char(cell.ch);
            ASSERT_TRUE(at) << static_cast<std::uint32_t>(cell.ch);
            const model::Glyph& glyph = font->glyphs[*at];
            const auto scan = std::find_if(font->scans.begin(), font->scans.end(),
                                           [&](const scan::ScanGlyph& s) { return s.name == glyph.name; });
            ASSERT_NE(scan, font->scans.end()) << glyph.name;
            EXPECT_TRUE(scan->image) << glyph.name;
            if (c.drawn) {
                // The drawing is the cell's: strokes inked by the one brush of the sheet.
                const model::Layer& layer = glyph.layers.at(master);
                EXPECT_FALSE(layer.contours.empty()) << glyph.name;
                ASSERT_TRUE(layer.ink) << glyph.name;
                EXPECT_EQ(layer.ink->name, "Scan");
                if (!shared) shared = layer.ink;
                EXPECT_EQ(*layer.ink, *shared) << glyph.name;
                EXPECT_TRUE(scan->layer.contours.empty());
            } else {
                // Laid as ghosts: the outlines wait in the scans, to be adopted.
                EXPECT_FALSE(scan->layer.contours.empty()) << glyph.name;
                EXPECT_FALSE(scan->layer.ink) << glyph.name;
            }
        }
    }
}

// The blank sheet and the imported photo, in both languages; the screenshots are kept in
// QUILLERY_SHOTS when it names a folder.
TEST_F(GridScript, WindowViewsInEnglishAndFrench) {
    if (!have_photo_peers()) GTEST_SKIP() << "pdftoppm, OpenCV or PIL missing";
    test::TempDir shared;
    const auto pdf = shared / "sheet.pdf";
    const test::GuiRun saved = test::run_interface_script(shared, "action grid pdf " + pdf.string() + "\n", {"--demo"});
    ASSERT_EQ(saved.run.status, 0) << saved.run.err;
    const auto photo = shared / "filled.png";
    ASSERT_TRUE(fill_in(pdf, photo, shared));
    struct Screen {
        const char* name;
        std::string script;
        std::vector<const char*> english;
        std::vector<const char*> french;
    };
    const std::vector<Screen> screens = {
        {"sheet", "action grid\nwait 4\n",
         // The two sheet buttons are named by their hover texts.
         {"button \"The sheet to print, to scale, as PDF.\"", "label \"WRITING GRID\"",
          "button \"Import a photo or a scan…\""},
         {"button \"La feuille à imprimer, à l'échelle, en PDF.\"", "label \"GRILLE D'ÉCRITURE\"",
          "button \"Importer une photo ou un scan…\""}},
        {"photo", "action grid import " + photo.string() + "\nwait 4\n",
         {"button \"Create the glyphs (135)\"", "chip \"Handwriting\"", "label \"Grid of this font (3D4)\""},
         {"button \"Créer les glyphes (135)\"", "chip \"Manuscrit\"", "label \"Grille de cette fonte (3D4)\""}},
    };
    for (const Screen& screen : screens) {
        for (const bool english : {true, false}) {
            const char* lang = english ? "LANG=en_US.UTF-8" : "LANG=fr_FR.UTF-8";
            SCOPED_TRACE(std::string(screen.name) + " " + lang);
            test::TempDir dir;
            const test::GuiRun run = test::run_interface_script(dir, screen.script, {"--demo"}, {lang});
            ASSERT_EQ(run.run.status, 0) << run.run.err;
            ASSERT_TRUE(run.screenshot) << run.run.err;
            EXPECT_FALSE(test::is_blank(*run.screenshot));
            for (const char* text : english ? screen.english : screen.french)
                EXPECT_TRUE(run.has_widget(text)) << text << "\n" << run.widgets;
            if (const char* keep = std::getenv("QUILLERY_SHOTS")) {
                fs::copy_file(dir / "screenshot.png",
                              fs::path(keep) / (std::string("grid-") + screen.name + (english ? "-en" : "-fr") + ".png"),
                              fs::copy_options::overwrite_existing);
            }
        }
    }
}

}  // namespace
}  // namespace quillery
