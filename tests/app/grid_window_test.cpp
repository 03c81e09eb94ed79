// The Writing grid window's operations on the application: today's date, the sheet laid out in the
// glyph editor, imports that fail, the cells read again only when needed, and the read cells put
// into the font.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "app/app/commands/commands.h"
#include "app/ui/grid/glue.h"
#include "app/app_test_util.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

namespace ug = ui::grid;

// Today's date as the sheet prints it: the clock's date in UTC, ten characters.
TEST(GridWindow, TodayIsTheClocksDate) {
    const std::string today = ug::today();
    ASSERT_EQ(today.size(), 10u);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // Around midnight the two readings may straddle it.
    EXPECT_TRUE(today == ug::date_text(now.count()) || today == ug::date_text(now.count() - 5)) << today;
}

struct GridWindowBench {
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    GridWindowBench() {
        model::Font font;
        font.info.family = "Cahier";
        model::Master m;
        m.id = "m01";
        m.name = "Regular";
        font.masters.push_back(m);
        app.doc().font = std::move(font);
        app.doc().master_id = "m01";
    }
    std::size_t steps() const { return app.doc().undo.size(); }
};

// The sheet laid out in the glyph editor: the glyphs the font lacks are added in one step; when
// none lacks, no step and no change, but the cells are laid out all the same.
TEST(GridWindow, FillInTheApp) {
    GridWindowBench b;
    b.app.grid_window.open = true;
    ug::start_drawing_in_app(b.app, b.app.grid_window);
    EXPECT_EQ(b.steps(), 1u);
    EXPECT_EQ(b.app.doc().font.glyphs.size(), grid::CELLS);
    const ui::editview::EditView& view = b.app.doc().edit_view;
    EXPECT_EQ(view.edit_line.size(), grid::CELLS);
    EXPECT_TRUE(view.side_by_side);
    EXPECT_TRUE(view.grid_mode);
    EXPECT_EQ(b.app.doc().view, app::View::Edit);
    EXPECT_FALSE(b.app.grid_window.open);
    EXPECT_TRUE(b.app.status.starts_with("Writing grid: zoom where you like")) << b.app.status;
    EXPECT_NE(b.app.status.find("Shift+Tab"), std::string::npos);

    const std::uint64_t revision = b.app.revision;
    b.app.doc().modified = false;
    b.app.doc().edit_view.set_glyphs({"A"});
    ug::start_drawing_in_app(b.app, b.app.grid_window);
    EXPECT_EQ(b.steps(), 1u);
    EXPECT_EQ(b.app.revision, revision);
    EXPECT_FALSE(b.app.doc().modified);
    EXPECT_EQ(b.app.doc().edit_view.edit_line.size(), grid::CELLS);

    // Comparing glyphs ends the grid's drawing mode; the File entry and the script line open the
    // window again.
    app::Params compare;
    compare.source = app::Source::Script;
    compare.words = {"A"};
    app::commands::find("script.compare")->run(b.app, compare);
    EXPECT_FALSE(b.app.doc().edit_view.grid_mode);
    app::commands::fire(b.app, "file.writing_grid");
    EXPECT_TRUE(b.app.grid_window.open);
    b.app.grid_window.open = false;
    ug::script_command(b.app, b.app.grid_window, {});
    EXPECT_TRUE(b.app.grid_window.open);
}

// Imports that cannot read or decode the file change nothing; a picture without the corner
// squares is imported with the reason, and a second import replaces it wholesale.
TEST(GridWindow, ImportsThatFail) {
    GridWindowBench b;
    test::TempDir dir;
    const auto missing = ug::import_filled_sheet(b.app, b.app.grid_window, (dir / "nothing.png").string());
    ASSERT_TRUE(missing);
    EXPECT_FALSE(b.app.grid_window.open);
    test::write_file(dir / "text.png", "not a picture");
    const auto undecodable = ug::import_filled_sheet(b.app, b.app.grid_window, (dir / "text.png").string());
    ASSERT_TRUE(undecodable);
    EXPECT_NE(*undecodable, *missing);
    EXPECT_FALSE(b.app.grid_window.open);
    EXPECT_FALSE(b.app.grid_window.image);

    scan::GreyImage white{1400, 1000, std::vector<std::uint8_t>(1400 * 1000, 255)};
    const auto png = scan::encode_grey_png(white);
    ASSERT_TRUE(png);
    test::write_file(dir / "blank.png", std::string(png->begin(), png->end()));
    EXPECT_FALSE(ug::import_filled_sheet(b.app, b.app.grid_window, (dir / "blank.png").string()));
    const ug::GridWindowState& w = b.app.grid_window;
    EXPECT_TRUE(w.open);
    EXPECT_EQ(w.sheet_name, "blank.png");
    ASSERT_TRUE(w.error);
    EXPECT_TRUE(w.error->starts_with("repère manquant")) << *w.error;
    EXPECT_FALSE(w.detection);
    EXPECT_TRUE(w.readings.empty());
    EXPECT_FALSE(w.read_key.empty());
    EXPECT_EQ(b.steps(), 0u);
}

// The Import button's file dialog: titled in the interface language, with one "Image" filter; a
// chosen file that cannot be read is reported with its path; a cancelled dialog does nothing.
TEST(GridWindow, ImportDialog) {
    struct Case {
        bool english;
        const char* title;
    };
    for (const Case c : {Case{true, "Photo or scan of the filled grid"}, Case{false, "Photo ou scan de la grille remplie"}}) {
        SCOPED_TRACE(c.title);
        GridWindowBench b;
        b.app.english = c.english;
        test::FakeDialogs& dialogs = *b.made.dialogs;
        test::TempDir dir;
        const std::string path = (dir / "gone.png").string();
        dialogs.files.push_back(std::optional<std::string>(path));
        ug::pick_filled_sheet(b.app, b.app.grid_window);
        EXPECT_EQ(dialogs.last_title, c.title);
        ASSERT_EQ(dialogs.last_filters.size(), 1u);
        EXPECT_EQ(dialogs.last_filters[0].name, "Image");
        EXPECT_EQ(dialogs.last_filters[0].extensions,
                  (std::vector<std::string>{"png", "jpg", "jpeg", "tif", "tiff", "bmp"}));
        EXPECT_EQ(dialogs.errors.size(), 1u);
        EXPECT_TRUE(b.app.status.starts_with(path + " : ")) << b.app.status;
        EXPECT_FALSE(b.app.grid_window.open);

        dialogs.last_title.clear();
        b.app.status.clear();
        ug::pick_filled_sheet(b.app, b.app.grid_window);
        EXPECT_EQ(dialogs.last_title, c.title);
        EXPECT_EQ(dialogs.errors.size(), 1u);
        EXPECT_TRUE(b.app.status.empty());
    }
}

// A sheet seen straight at 6 px/mm with a bar in the cell of D.
std::shared_ptr<const scan::Specimen> bar_in_d(const grid::Grid& g) {
    const grid::GridCell& d = g.cells[3];
    auto photo = std::make_shared<scan::Specimen>(std::vector<std::uint8_t>(1260 * 1782, 255), 1260, 1782, false);
    for (std::uint64_t y = 0; y < photo->h; ++y)
        for (std::uint64_t x = 0; x < photo->w; ++x) {
            const double X = (static_cast<double>(x) + 0.5) / 6, Y = (static_cast<double>(y) + 0.5) / 6;
            if (X >= d.inner.x0 + 3 && X < d.inner.x0 + 6 && Y >= d.baseline_y - 5 && Y < d.baseline_y)
                photo->pixels[y * photo->w + x] = 0;
        }
    return photo;
}

// The cells are read again only when a setting, the font or the master changed; the readings go
// into the font as drawings or as ghosts, one step each, and the editor shows their glyphs.
TEST(GridWindow, ReadAgainOnlyWhenNeededThenApplied) {
    GridWindowBench b;
    ug::GridWindowState& w = b.app.grid_window;
    w.image = bar_in_d(grid::Grid::make(b.app.doc().font, "m01"));
    grid::Detection det;
    det.homography = {6, 0, 0, 0, 6, 0, 0, 0, 1};
    det.px_per_mm = 6;
    det.threshold = 128;
    w.detection = det;
    w.sheet_name = "cahier.png";
    ug::refresh_reading(b.app, b.app.grid_window);
    ASSERT_EQ(w.readings.size(), 1u);
    EXPECT_EQ(w.readings[0].glyph.name, "D");
    ASSERT_TRUE(w.readings[0].glyph.layer.ink);  // strokes by default

    const auto again = [&](const std::function<void()>& change) {
        w.readings.clear();
        change();
        ug::refresh_reading(b.app, b.app.grid_window);
        return !w.readings.empty();
    };
    EXPECT_FALSE(again([] {}));
    EXPECT_FALSE(again([&] { w.threshold_edit = 90; }));  // the slider alone
    EXPECT_TRUE(again([&] { w.threshold = 90; }));
    EXPECT_TRUE(again([&] { w.params.skeletonize = false; }));
    EXPECT_FALSE(w.readings[0].glyph.layer.ink);
    EXPECT_TRUE(again([&] { w.params.vector = ug::stroke_presets()[2].vector; }));
    EXPECT_TRUE(again([&] { b.app.touch(); }));
    EXPECT_FALSE(again([] {}));
    // An emptied key reads again (as every import does).
    EXPECT_TRUE(again([&] { w.read_key.clear(); }));

    w.open = true;
    EXPECT_EQ(ug::apply_drawn_sheet(b.app, b.app.grid_window), 1u);
    EXPECT_EQ(b.steps(), 1u);
    const model::Glyph* d = b.app.doc().font.glyph("D");
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->layers.at("m01").contours.empty());
    EXPECT_EQ(b.app.doc().font.scans.size(), 1u);
    EXPECT_EQ(b.app.status, "1 glyph(s) drawn from cahier.png");
    EXPECT_EQ(b.app.doc().edit_view.edit_line, std::vector<std::string>{"D"});
    EXPECT_EQ(b.app.doc().view, app::View::Edit);
    EXPECT_FALSE(w.open);

    // "grid apply ghost": the same cell laid as a scan ghost, in a step of its own.
    ug::script_command(b.app, b.app.grid_window, {"apply", "ghost"});
    EXPECT_FALSE(w.draw_direct);
    EXPECT_EQ(b.steps(), 2u);
    EXPECT_EQ(b.app.status, "1 scan ghost(s) taken from cahier.png");
    // Without readings nothing happens.
    w.readings.clear();
    EXPECT_EQ(ug::apply_drawn_sheet(b.app, b.app.grid_window), 0u);
    EXPECT_EQ(b.steps(), 2u);
}

// The same sheet as a file the importer finds on its own: the corner squares and the code strip
// of `g` printed too.
std::filesystem::path sheet_file(const grid::Grid& g, const test::TempDir& dir) {
    const auto photo = bar_in_d(g);
    scan::GreyImage grey{static_cast<std::uint32_t>(photo->w), static_cast<std::uint32_t>(photo->h), photo->pixels};
    std::vector<geom::Rect> black = g.code_modules();
    for (const double x : {10.0, 193.0})
        for (const double y : {10.0, 280.0}) black.push_back(geom::Rect{x, y, x + 7, y + 7});
    for (std::uint32_t y = 0; y < grey.height; ++y)
        for (std::uint32_t x = 0; x < grey.width; ++x) {
            const double X = (x + 0.5) / 6, Y = (y + 0.5) / 6;
            for (const geom::Rect& r : black)
                if (X >= r.x0 && X < r.x1 && Y >= r.y0 && Y < r.y1) grey.pixels[y * grey.width + x] = 0;
        }
    const auto png = scan::encode_grey_png(grey);
    EXPECT_TRUE(png);
    const auto path = dir / "filled sheet.png";
    test::write_file(path, png ? std::string(png->begin(), png->end()) : std::string());
    return path;
}

// The script line "grid import PATH contours" reads that import as outlines and leaves the
// window's choice of strokes as it was, also through the frames that follow, and when the file
// cannot be read; without the word the import reads strokes. A path with a space is taken whole.
TEST(GridWindow, ScriptImportAsContoursLeavesTheStrokeChoice) {
    GridWindowBench b;
    test::TempDir dir;
    const std::string path = sheet_file(grid::Grid::make(b.app.doc().font, "m01"), dir).string();
    ug::GridWindowState& w = b.app.grid_window;
    for (const bool strokes : {true, false}) {
        SCOPED_TRACE(strokes);
        w.params.skeletonize = strokes;
        // A file that cannot be read changes nothing.
        const std::size_t errors = b.made.dialogs->errors.size();
        ug::script_command(b.app, b.app.grid_window, {"import", (dir / "missing").string(), "sheet.png", "contours"});
        EXPECT_EQ(b.made.dialogs->errors.size(), errors + 1);
        EXPECT_EQ(w.params.skeletonize, strokes);
        ug::script_command(b.app, b.app.grid_window, {"import", (dir / "filled").string(), "sheet.png", "contours"});
        ASSERT_TRUE(w.detection) << w.error.value_or("");
        EXPECT_EQ(w.sheet_name, "filled sheet.png");
        EXPECT_EQ(w.params.skeletonize, strokes);
        // The window reads again only when asked: the outlines stay.
        ug::refresh_reading(b.app, b.app.grid_window);
        ASSERT_EQ(w.readings.size(), 1u);
        EXPECT_EQ(w.readings[0].glyph.name, "D");
        EXPECT_FALSE(w.readings[0].glyph.layer.ink);
        EXPECT_FALSE(w.readings[0].glyph.layer.contours.empty());
        // A setting that changes brings the window's choice back.
        w.threshold = static_cast<std::uint8_t>(w.threshold + 10);  // at most 150 as detected
        ug::refresh_reading(b.app, b.app.grid_window);
        ASSERT_EQ(w.readings.size(), 1u);
        EXPECT_EQ(static_cast<bool>(w.readings[0].glyph.layer.ink), strokes);
    }
    ug::script_command(b.app, b.app.grid_window, {"import", (dir / "filled").string(), "sheet.png"});
    EXPECT_TRUE(w.params.skeletonize);
    ASSERT_EQ(w.readings.size(), 1u);
    EXPECT_TRUE(w.readings[0].glyph.layer.ink);
    EXPECT_EQ(b.steps(), 0u);
}

}  // namespace
}  // namespace quillery
