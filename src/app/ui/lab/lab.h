// The Lab's module mode: the grid editor on which cells are lit, the strip and the tiles of
// glyphs, the module style panel with its shape tiles, the Lab's options bar and its preview
// section. This module holds the records they draw and the rules they share; each panel draws
// what it is handed and reports what the user did. The operations on the application live
// beside it (app/ui/lab/module_mode.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/theme/theme.h"
#include "core/geom/geom.h"
#include "core/model/declarations.h"

namespace quillery::ui::lab {

using Cell = std::pair<std::uint8_t, std::uint8_t>;  // (column, row)

// How the module shape and size vary over the lit area of a glyph.
enum class GradientKind : std::uint8_t { None = 0, Vertical = 1, Horizontal = 2, Diagonal = 3 };

// The four corners (top left, top right, bottom left, bottom right) of a gradient from `from`
// to `to`.
std::array<double, 4> gradient_corners(GradientKind kind, double from, double to);
// The direction the four shape corners follow (within 1e-6).
GradientKind gradient_kind_of(const std::array<double, 4>& shapes);

// The shape presets in the order of the tiles, and the name of an exponent: the preset's within
// 1e-6, otherwise the number with one decimal.
inline constexpr std::array<double, 5> SHAPE_PRESETS = {1.0, 1.5, 2.0, 4.0, 12.0};
std::string shape_name(bool english, double exponent);

// The cached module outline of one glyph in the current master.
struct ModulePreview {
    geom::BezPath path;
    double width = 0.0;
    std::size_t contours = 0;
    std::size_t nodes = 0;

    friend bool operator==(const ModulePreview&, const ModulePreview&) = default;
};

// The glyphs of the strip: in glyph order, those with lit cells, and the current one.
std::vector<std::size_t> strip_glyphs(const std::vector<model::Glyph>& glyphs, std::optional<std::size_t> current);

// "−", the value, "+" with a label before them; the new value when a button changed it.
std::optional<std::uint64_t> stepper(const theme::Palette& p, std::string_view label, std::uint64_t value,
                                     std::uint64_t min, std::uint64_t max);

// ---- The grid editor ----

struct StripItem {
    std::size_t index = 0;
    std::string name;
    std::optional<ModulePreview> preview;
};
struct EditorInput {
    const theme::Palette* palette = nullptr;
    bool english = true;
    std::optional<std::string> glyph;  // none: the placeholder alone
    std::optional<std::uint32_t> code_point;
    std::vector<Cell> cells;
    std::uint64_t cols = 5, rows = 8, below = 2;
    double cell = 87.5;  // effective cell side, font units
    std::optional<ModulePreview> preview;
    std::vector<StripItem> strip;
    std::optional<std::size_t> current;
    bool painting = false;  // a stroke is in progress
};
struct EditorActions {
    std::optional<Cell> press;  // a stroke starts on this cell
    bool alt = false;           // with Alt held: the stroke clears
    std::optional<Cell> drag;   // the stroke goes over this cell
    bool end = false;           // the stroke ended
    std::optional<std::size_t> strip_pick;
};
// The screen cell size of the grid in an area of w × h points.
float grid_pixel(float w, float h, std::uint64_t cols, std::uint64_t rows_total);
// The cell under a point of the grid whose top-left corner is (x0, y0); none outside it.
std::optional<Cell> cell_at(float x, float y, float x0, float y0, float p, std::uint64_t cols,
                            std::uint64_t rows_total);
EditorActions grid_editor(const EditorInput& in, ImVec2 min, ImVec2 max);

// ---- The glyph tiles of the side panel ----

struct TileItem {
    std::string name;
    std::optional<ModulePreview> preview;
    bool has_cells = false;
};
struct TilesInput {
    const theme::Palette* palette = nullptr;
    bool english = true;
    std::vector<TileItem> tiles;  // every glyph, in glyph order
    std::optional<std::size_t> current;
    double grid_height = 875.0;  // (rows + below) × cell, font units
    std::uint64_t below = 2;
    double cell = 87.5;
};
// Wrapped rows of 54 × 64 tiles; the glyph clicked, if any.
std::optional<std::size_t> module_glyph_grid(const TilesInput& in);

// ---- The module style panel ----

struct MasterRow {
    std::string name;
    bool current = false;
    bool own = false;
    double shape_from = 2.0, shape_to = 2.0, size = 1.0;
};
struct StyleInput {
    const theme::Palette* palette = nullptr;
    bool english = true;
    GradientKind kind = GradientKind::None;
    double shape_start = 2.0, shape_end = 2.0, size_start = 1.0, size_end = 1.0;
    double fillet = 0.0;
    std::vector<MasterRow> masters;
    bool current_own = false;
};
struct StyleActions {
    // The gradient as the panel left it, when a control changed it.
    std::optional<GradientKind> kind;
    std::optional<std::array<double, 4>> values;  // shape start, shape end, size start, size end
    ImGuiID field = 0;                            // the slider being dragged, 0 for a click
    ImGuiID field_done = 0;                       // a slider whose drag ended
    std::optional<double> fillet;                 // share of the cell
    bool toggle_own = false;
};
// The row of five shape tiles; the preset clicked, if any.
std::optional<double> shape_tiles(bool english, const theme::Palette& p, double current, std::string_view word);
StyleActions module_style_panel(const StyleInput& in);

// ---- The options bar ----

struct BarInput {
    const theme::Palette* palette = nullptr;
    bool english = true;
    bool generative = false;
    std::vector<std::pair<std::string, std::string>> masters;  // (identifier, name)
    std::string master;
    // Module mode.
    bool can_apply_glyph = false;
    std::size_t with_cells = 0;
    std::uint64_t cols = 5, rows = 8, below = 2;
    double cell = 87.5, cap_height = 700.0;
    bool diagonals = true;
    bool thin_bridges = false;
};
struct BarActions {
    std::optional<bool> generative;
    std::optional<std::string> master;
    bool apply_glyph = false;
    bool apply_all = false;
    std::optional<std::uint64_t> cols, rows, below;
    bool toggle_diagonals = false;
    bool toggle_thin = false;
};
BarActions apply_bar(const BarInput& in);

// ---- The preview section ----

struct SectionInput {
    const theme::Palette* palette = nullptr;
    bool english = true;
    std::string glyph;
    bool has_previous = false, has_next = false;
    std::optional<ModulePreview> preview;
    std::uint64_t rows = 8, below = 2;
    double cell = 87.5;
};
// -1 or +1 when "◀" or "▶" was clicked.
int module_preview_section(const SectionInput& in);

// ---- The module view's layout ----

// The current window's rectangle, split into the style column on the left and the grid
// editor beside it.
struct ViewArea {
    static constexpr float column = 300.f;  // the style column's width
    ImVec2 min, size;
    ImVec2 editor_min() const { return ImVec2(min.x + column, min.y); }
    ImVec2 editor_max() const { return ImVec2(min.x + size.x, min.y + size.y); }
};
ViewArea view_area();
// The style panel in its own child window down the column, 14 points inside, with the border
// line along its right edge.
StyleActions style_column(const StyleInput& in, const ViewArea& area);

// ---- The side panel's tabs, 14 points from the panel's edge ----

// The preview section; -1 or +1 as `module_preview_section`.
int preview_tab(const SectionInput& in);
// "3 module glyph(s)" over the glyph tiles; the glyph clicked, if any.
std::optional<std::size_t> glyphs_tab(const TilesInput& in, std::size_t with_cells);

// The texts of the Lab.
std::string no_glyph_text(bool english);
std::string heading(bool english, std::string_view glyph, std::optional<std::uint32_t> code_point, std::size_t cells);

}  // namespace quillery::ui::lab
