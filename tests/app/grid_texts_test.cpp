// The Writing grid window's shared values and texts: the date printed on the sheet, its file
// name, the key that keeps the cells from being read again for nothing, the report of an import
// and the photo as shown.
#include <gtest/gtest.h>

#include <functional>

#include "app/ui/grid/grid.h"

namespace quillery {
namespace {

namespace ug = ui::grid;

TEST(GridWindowTexts, DatesOfTheSheet) {
    struct Case {
        std::int64_t seconds;
        const char* date;
    };
    const Case cases[] = {
        {0, "1970-01-01"},
        {-86'400 * 400, "1970-01-01"},  // a clock before 1970
        {951'782'400, "2000-02-29"},
        {951'868'800, "2000-03-01"},
        {1'709'164'800 + 86'399, "2024-02-29"},
        {1'709'251'200, "2024-03-01"},
        {1'798'675'200, "2026-12-31"},
        {253'402'300'800, "10000-01-01"},
    };
    for (const Case& c : cases) EXPECT_EQ(ug::date_text(c.seconds), c.date) << c.seconds;
}

TEST(GridWindowTexts, FileNameAndImportReport) {
    EXPECT_EQ(ug::sheet_file_name(true, "A/B:C\\D"), "Grid A-B-C-D.pdf");
    EXPECT_EQ(ug::sheet_file_name(false, "Sans titre"), "Grille Sans titre.pdf");

    grid::Detection d;
    d.px_per_mm = 5.905;
    d.rotation = 2;
    d.code_ok = true;
    d.code = 0x0A3;
    d.threshold = 117;
    grid::CellReading outline;
    outline.index = 3;
    outline.glyph.name = "D";
    outline.glyph.layer.width = 412.4;
    outline.glyph.layer.contours.resize(2);
    outline.glyph.layer.contours[0].nodes.resize(5);
    outline.glyph.layer.contours[1].nodes.resize(3);
    outline.ink = 0.0512;
    grid::CellReading strokes = outline;
    strokes.index = 60;
    strokes.glyph.name = "eacute";
    model::Brush brush;
    brush.min = 12;
    brush.max = 47;
    strokes.glyph.layer.ink = brush;
    EXPECT_EQ(ug::import_report(d, std::nullopt, 0x1F2, {outline, strokes}),
              "grille : repères trouvés, 5.9 px/mm, tournée de 180°, code 0A3 (attendu 1F2), seuil 117\n"
              "case 3 D : 2 contour(s), 8 nœuds, chasse 412, encre 5.1 %\n"
              "case 60 eacute : 2 trait(s) de squelette, 8 nœuds, chasse 412, encre 5.1 %, pinceau 12–47\n");
    d.code_ok = false;
    EXPECT_EQ(ug::import_report(d, std::nullopt, 0x1F2, {}),
              "grille : repères trouvés, 5.9 px/mm, tournée de 180°, code illisible (attendu 1F2), seuil 117\n");
    EXPECT_EQ(ug::import_report(std::nullopt, std::string("image trop petite"), 0x1F2, {}), "grille : image trop petite\n");
    EXPECT_EQ(ug::import_report(std::nullopt, std::nullopt, 0x1F2, {}), "grille : \n");
}

// Every setting a reading depends on changes the key; the same settings give the same key.
TEST(GridWindowTexts, ReadKeyFollowsEverySetting) {
    const grid::ReadParams base = ug::default_read_params();
    const std::string key = ug::read_key(128, base, 7, "m01");
    EXPECT_EQ(key, ug::read_key(128, base, 7, "m01"));
    EXPECT_NE(key, ug::read_key(129, base, 7, "m01"));
    EXPECT_NE(key, ug::read_key(128, base, 8, "m01"));
    EXPECT_NE(key, ug::read_key(128, base, 7, "m02"));
    const std::vector<std::function<void(grid::ReadParams&)>> changes = {
        [](grid::ReadParams& p) { p.skeletonize = false; },
        [](grid::ReadParams& p) { p.vector.engine = scan::VecEngine::Precise; },
        [](grid::ReadParams& p) { p.vector.close = 1.5; },
        [](grid::ReadParams& p) { p.vector.ink = 0.5; },
        [](grid::ReadParams& p) { p.vector.speckle = 0.04; },
        [](grid::ReadParams& p) { p.vector.smooth = 3.2; },
        [](grid::ReadParams& p) { p.vector.corner = 65; },
        [](grid::ReadParams& p) { p.vector.straighten = 2; },
        [](grid::ReadParams& p) { p.skeleton.close = 2; },
        [](grid::ReadParams& p) { p.skeleton.spur = 1.4; },
        [](grid::ReadParams& p) { p.skeleton.smooth = 3; },
        [](grid::ReadParams& p) { p.skeleton.width_tolerance = 0.1; },
        [](grid::ReadParams& p) { p.skeleton.max_inserts = 10; },
        [](grid::ReadParams& p) { p.skeleton.fit_tolerance = 1.5; },
        [](grid::ReadParams& p) { p.skeleton.opt_rounds = 1; },
        [](grid::ReadParams& p) { p.fit_accuracy = 0.7; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        grid::ReadParams p = base;
        changes[i](p);
        EXPECT_NE(ug::read_key(128, p, 7, "m01"), key) << i;
    }
    // The presets: Handwriting is the default; each differs from the others.
    EXPECT_EQ(base.vector, ug::stroke_presets()[0].vector);
    EXPECT_TRUE(base.skeletonize);
    EXPECT_EQ(base.fit_accuracy, 0.6);
    EXPECT_NE(ug::stroke_presets()[1].vector, ug::stroke_presets()[2].vector);
}

TEST(GridWindowTexts, PhotoAsShown) {
    scan::Specimen big{std::vector<std::uint8_t>(2800 * 1999, 200), 2800, 1999, false};
    big.pixels[4 * 2800 + 6] = 7;  // pixel (6, 4) is shown at (3, 2)
    const ug::ShownPhoto a = ug::shown_photo(big);
    EXPECT_EQ(a.step, 2u);
    EXPECT_EQ(a.width, 1400u);
    EXPECT_EQ(a.height, 999u);
    EXPECT_EQ(a.grey[2 * 1400 + 3], 7);
    EXPECT_EQ(a.grey[0], 200);
    scan::Specimen dark{std::vector<std::uint8_t>{10, 250, 0, 255}, 2, 2, true};
    const ug::ShownPhoto b = ug::shown_photo(dark);
    EXPECT_EQ(b.step, 1u);
    EXPECT_EQ(b.grey, (std::vector<std::uint8_t>{245, 5, 255, 0}));
}

}  // namespace
}  // namespace quillery
