// The writing grid: a printable A4 sheet of 135 cells for one font, one sign per cell, found again
// in a photograph through its four corner squares and its code strip, and read back cell by cell
// into outlines and ghost pictures for the font.
//
// Sheet positions are millimetres on the A4 page (210 × 297) from its top-left corner, y down.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/declarations.h"
#include "core/model/scan.h"
#include "core/scan/scan.h"
#include "core/skeletonize/skeletonize.h"

namespace quillery::grid {

using geom::Point;
using geom::Rect;

inline constexpr double PAGE_W = 210.0;
inline constexpr double PAGE_H = 297.0;
inline constexpr int COLUMNS = 9;
inline constexpr int ROWS = 15;
inline constexpr std::size_t CELLS = 135;

struct GridCell {
    Rect rect;   // the whole cell
    Rect inner;  // the writing box below the label band
    double ascender_y = 0.0;
    double x_height_y = 0.0;
    double baseline_y = 0.0;
    double descender_y = 0.0;
    char32_t ch = 0;
};

// One sheet for one font and one master.
struct Grid {
    std::string name;  // the family name, as it is
    std::vector<GridCell> cells;
    double upm = 1000.0;
    double ascender = 800.0;
    double descender = -200.0;
    double x_height = 500.0;
    double cap_height = 700.0;
    std::uint16_t id = 0;  // 12 bits, from the family name

    // The sheet for `master_id`'s metrics (default metrics when no master has that id).
    static Grid make(const model::Font& font, std::string_view master_id);
    // The black modules of the code strip, left to right.
    std::vector<Rect> code_modules() const;
    // The whole one-page PDF file; the same sheet and date give the same bytes.
    std::vector<std::uint8_t> pdf(std::string_view date, bool french) const;
};

// The 135 characters of the cells, in cell order.
const std::vector<char32_t>& charset();
// The sheet identifier of a family name: FNV-1a of its trimmed lower-case form, folded to 12 bits.
std::uint16_t sheet_id(std::string_view family);
// One glyph name per cell; the glyphs the font lacks are added first.
std::vector<std::string> glyph_names(model::Font& font);

// ---- Finding the sheet ----

// Row-major 3 × 3, last entry 1: sheet millimetres to image pixels.
using Homography = std::array<double, 9>;
Point to_image(const Homography& h, Point sheet);

struct Detection {
    Homography homography{};
    std::array<Point, 4> corners{};  // square centres: top left, top right, bottom left, bottom right
    unsigned rotation = 0;           // quarter turns clockwise of the sheet in the image
    double px_per_mm = 0.0;
    bool code_ok = false;
    std::uint16_t code = 0;
    std::uint8_t threshold = 0;  // for the cells, at most 150
};

// The sheet in a photograph; the error text (French) says what was not found.
std::expected<Detection, std::string> detect(const scan::Specimen& photo);
// The photograph's grey at image point `p` (pixel i covering i … i + 1, so its centre is at
// i + 0.5, as the square centres are measured), interpolated between the four nearest pixel
// centres; white when those are not all inside.
double grey_at(const scan::Specimen& photo, Point p);
// The mean grey of a sheet rectangle seen through `h`, over n × n samples.
double sample_mean(const scan::Specimen& photo, const Homography& h, const Rect& sheet_rect, unsigned n);

// ---- Reading the cells ----

struct ReadParams {
    double min_ink = 1.0;  // least ink of a written cell, square millimetres
    // The stroke extraction and the width refinement of the stroke mode; `fit_tolerance` and
    // `opt_rounds` are not used (the centre-line fit is sized by `fit_accuracy`).
    skeletonize::SkeletonParams skeleton{};
    // Centre-line fitting accuracy of the stroke mode, as a share of the sheet brush's least width.
    double fit_accuracy = 0.6;
    scan::VecParams vector{scan::VecEngine::Classic, 1.0, 0.0, 0.03, 2.2, 55.0, 0.0};
    std::optional<std::uint8_t> threshold;  // overrides the detection's
    // true: each cell becomes centre-line strokes inked by one brush shared by the whole sheet;
    // false: filled outlines.
    bool skeletonize = false;
};

struct CellReading {
    scan::ScanGlyph glyph;  // the glyph's name, its drawing, and the ghost picture of the cell
    std::size_t index = 0;
    double ink = 0.0;  // share of the writing box covered by the kept ink
    char32_t ch = 0;
};

// A pixel (x, y) of a cell's ink box (from its left and top edges) in font units: the ink's left
// edge lands on the side bearing `lsb`, the row `baseline_row` of the cell image on y = 0; `top`
// is the ink box's top row in the cell image and `u` the font units per pixel.
Point cell_to_font(Point pixel, double lsb, double baseline_row, double top, double u);
// A stroke's trace: its point count and the mean of its radii in pixels ("14 pts r 2.5").
std::string stroke_summary(const skeletonize::PixelStroke& stroke);
// The brush "Scan" shared by the strokes of one sheet, from all their widths in font units.
model::Brush sheet_brush(std::vector<double> widths);

// Every written cell as outlines, or as centre-line strokes inked by the sheet brush, in font
// units (ascender and descender lines on the grid's metrics, the printed baseline at 0, side
// bearings of 6 % of the em), in cell order. The font is only read, for glyph names.
std::vector<CellReading> read(const model::Font& font, const scan::Specimen& photo, const Detection& detection,
                              const Grid& grid, const ReadParams& params);

// Puts the readings into the font: with `draw`, as the drawings of their glyphs in `master_id`
// with the ghost pictures as scans; otherwise as ghosts only. Returns how many were put in.
std::size_t apply(model::Font& font, std::vector<CellReading> readings, std::string_view master_id, bool draw);

}  // namespace quillery::grid
