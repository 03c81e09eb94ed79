// Module glyphs: lit cells of the font's module grid become superellipse modules joined by
// bridges, united and fitted into an outline, for one master or compatibly for all of them.
// The records (ModuleGrid, ModuleStyle, a glyph's cells) are in core/model/modules.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/declarations.h"
#include "core/model/layer.h"
#include "core/model/modules.h"

namespace quillery::modules {

using geom::Point;
using Cell = std::pair<std::uint8_t, std::uint8_t>;  // (column, row), row 0 at the top

// The grid's dimensions are bounded so that no count, sum or loop over cells can run away,
// whatever a file or a command gives: 1–64 columns, 1–64 rows, 0–32 rows below the baseline.
inline constexpr std::uint64_t MAX_COLS = 64;
inline constexpr std::uint64_t MAX_ROWS = 64;
inline constexpr std::uint64_t MAX_BELOW = 32;
void bound_dimensions(ModuleGrid& grid);
// The grid with its dimensions bounded and its numbers finite: what every builder works on.
ModuleGrid usable(const ModuleGrid& grid);

// The style to edit for a master: its own when it has one, otherwise the common style (which
// every master without a style of its own shares). Never adds an entry.
ModuleStyle& style_mut(ModuleGrid& grid, std::string_view master);
const ModuleStyle& style_for(const ModuleGrid& grid, std::string_view master);

// The side of a cell in font units: `cell` when above 0, otherwise the cap height divided by the
// rows, never below 1.
double cell_side(const ModuleGrid& grid, double cap_height);

// Shape exponent and size of one cell, interpolated between the style's four corners over the
// lit columns cmin … cmax and the whole grid height, then clamped (shape 1–12, size 0.05–2).
struct CellStyle {
    double shape = 2.0;
    double size = 1.0;
};
CellStyle style_at(const ModuleGrid& grid, const ModuleStyle& style, std::uint64_t cmin, std::uint64_t cmax,
                   std::uint64_t c, std::uint64_t r);

// The outline of one module, counter-clockwise with y up, without a closing point: the square
// from exponent 12 on, the diamond up to 1.001, otherwise 48 (up to 6) or 72 superellipse points.
std::vector<Point> module_polygon(double cx, double cy, double h, double e);

// The cells a text picture lights: "#", "X" or "x" at character k of line j lights [k, j]; only
// the first 255 lines and columns count. Row by row, left to right.
std::vector<Cell> cells_from_pattern(std::span<const std::string> lines);

struct Shapes {
    model::Layer layer;          // the united modules and bridges
    std::vector<Point> centres;  // one per cell inside the grid, in cell order
    double width = 0.0;          // (rightmost column + 2) × cell, whole units
};
std::optional<Shapes> build_shapes(const ModuleGrid& grid, const ModuleStyle& style, std::span<const Cell> cells,
                                   double s);
std::optional<std::vector<model::Contour>> fit_outline(const std::vector<model::Contour>& contours, double fillet,
                                                       double s);
// Largest distance from a point to the path flattened at 0.25; 0 without points, infinity when
// the path draws no segment.
double fit_deviation(std::span<const Point> points, const geom::BezPath& path);

struct Built {
    std::vector<model::Contour> contours;
    double width = 0.0;
};
std::optional<Built> build(const ModuleGrid& grid, const ModuleStyle& style, std::span<const Cell> cells, double s);

// ---- Across masters ----

struct MasterStyle {
    ModuleStyle style;
    double cell = 1.0;
};
std::vector<MasterStyle> master_styles(std::span<const model::Master> masters, const ModuleGrid& grid);

struct Ring {
    std::vector<Point> points;
    std::vector<double> cumulative;  // one per point, plus the closing edge's end (= length)
    double length = 0.0;

    Point point_at(double s) const;
};
std::optional<Ring> ring_from_contour(const model::Contour& contour);

struct Anchor {
    std::size_t centre = 0;
    double angle = 0.0;
};
struct Hit {
    std::size_t ring = 0;
    double position = 0.0;
    Point point;
};
std::optional<Hit> ray_hit(const Anchor& anchor, std::span<const Point> centres, std::span<const Ring> rings);
std::vector<std::vector<Point>> ring_segments(const Ring& ring, std::span<const double> positions);

// Every master's contours with the same nodes in the same order; none when the masters' unions
// cannot be matched (fewer than two masters, different ring counts, an anchor that misses …).
std::optional<std::vector<Built>> build_compatible(const ModuleGrid& grid, std::span<const MasterStyle> masters,
                                                   std::span<const Cell> cells);

// Writes glyph g's module outline into its layer for the master; false when nothing changed
// (no grid, no such glyph, nothing to build).
bool apply(model::Font& font, std::size_t g, std::string_view master);

// ---- Keys ----

// SipHash-1-3 under the 128-bit key (k0, k1), 0 and 0 unless given: the Lab's cache keys,
// compared within one run only.
std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

}  // namespace quillery::modules
