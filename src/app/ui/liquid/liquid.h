// The Liquid view: where a designer draws liquid strokes over a glyph and writes their outline
// into the current master. This module holds what the view remembers between frames and the
// rules every liquid operation shares (which nodes count as selected); the operations on the
// application live beside it (app/ui/liquidtool/liquidtool.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/theme/theme.h"
#include "core/geom/geom.h"
#include "core/model/declarations.h"
#include "core/model/liquid.h"

struct ImDrawList;

namespace quillery::ui::liquid {

enum class Mode : std::uint8_t { Draw = 0, Move = 1 };

// (stroke index, node index) into the shown glyph's strokes.
using NodeRef = std::pair<std::size_t, std::size_t>;

// Per document. Stroke and node indices are not kept valid by other edits: every operation
// skips a pair that no longer addresses a node.
struct State {
    // The glyph shown, by name, so that glyph-list edits never make it point at another one.
    std::optional<std::string> glyph;
    std::optional<NodeRef> active;
    std::optional<std::array<double, 4>> marquee;  // start x, start y, end x, end y (font units)
    std::optional<std::size_t> drawing;
    std::optional<float> touch_force;
    std::optional<std::tuple<std::size_t, std::size_t, bool>> moving;
    std::set<NodeRef> selection;
    std::array<double, 2> last_drag{0.0, 0.0};
    Mode mode = Mode::Draw;
    bool wheel_gesture = false;
    // The glyph as the last synchronisation with the edit line left it.
    std::optional<std::string> synced;
};
using LiquidViewState = State;

// The selection when it is not empty, otherwise the active node alone, otherwise nothing;
// pairs that address no node of `strokes` are skipped (and stay in the state).
std::vector<NodeRef> effective_selection(const State& state, const std::vector<quillery::liquid::LiquidStroke>& strokes);

// The outline the preview shows: every contour appended to one path, the advance width it
// would set, the number of contours and of on-curve nodes.
struct LiquidPreview {
    geom::BezPath path;
    double width = 0.0;
    std::size_t contours = 0;
    std::size_t nodes = 0;
};

// A preview outline the application keeps by glyph name, with the fingerprint of the inputs it
// was built from. Never saved.
struct PreviewCacheEntry {
    geom::BezPath path;
    std::uint64_t fingerprint = 0;
    double width = 0.0;
    std::size_t contours = 0;
    std::size_t nodes = 0;
};

// ---- The canvas ----

// A placed image behind the glyph: its texture, its four corners in font units and the
// opacity of its white tint.
struct Backdrop {
    ImTextureID texture = nullptr;
    std::array<geom::Point, 4> corners{};
    std::uint8_t alpha = 255;
};

// One glyph of the strip along the canvas's bottom.
struct StripCell {
    std::size_t index = 0;
    std::string name;
    std::optional<LiquidPreview> preview;
};
// The cells' left edges and widths from `left` at strip scale `t`: a cell is its outline's
// advance width × t (at least 14) or 30 without outline, 12 apart; the strip stops before a
// cell whose right edge would pass `right` − 20.
std::vector<std::pair<float, float>> strip_layout(const std::vector<StripCell>& cells, float left, float right,
                                                  double t);

// What the canvas is handed for one frame.
struct CanvasInput {
    const theme::Palette* palette = nullptr;
    bool english = true;
    std::optional<std::string> glyph;  // none: the placeholder alone
    std::optional<std::uint32_t> code_point;
    std::vector<quillery::liquid::LiquidStroke> strokes;  // the frame's copy
    std::set<NodeRef> selected;                // the effective selection
    Mode mode = Mode::Draw;
    std::optional<std::array<double, 4>> marquee;
    double ascender = 800.0, descender = -200.0, x_height = 500.0, cap_height = 700.0;
    double width = 0.0;  // the layer's advance width, 0 without a layer
    double mass = 1.0;   // of the effective matter, at least 0.05
    geom::BezPath drawing;  // the glyph's current drawing in the master
    bool in_font = false;   // the master's layer holds contours or components
    std::optional<LiquidPreview> preview;
    bool keyboard_free = true;  // no widget held the keyboard at the start of the frame
    std::vector<Backdrop> backdrops;  // the layer's image, then the scan piece
    std::vector<StripCell> strip;     // the glyphs with strokes and the shown one
    std::optional<std::size_t> shown;  // the shown glyph's index
    // Paints the shown glyph's ghost proposal for the placement (origin x, baseline y, scale),
    // over the metric lines and background images and under the drawing; empty: no ghost.
    std::function<void(ImDrawList*, float, float, float)> ghost;
};

// The canvas's metric lines, in the order ascender, cap height, x-height, baseline, descender:
// one per height, labelled with the names of the metrics at that height joined by " · ", a
// blank and the height without decimals ("ascender · cap height 700").
struct MetricLabel {
    double height = 0.0;
    std::string label;
    bool operator==(const MetricLabel&) const = default;
};
std::vector<MetricLabel> metric_labels(bool english, double ascender, double cap_height, double x_height, double descender);

// The fitted placement: (x, y) in font units is drawn at (ox + x·s, oy − y·s).
struct Placement {
    double ox = 0.0, oy = 0.0, s = 1.0;
    geom::Point to_font(double px, double py) const { return {(px - ox) / s, (oy - py) / s}; }
};
// The placement of the drawing area (left, top + 50)–(right, bottom − 100) for those metrics.
Placement place(double left, double top, double right, double bottom, double ascender, double descender, double width);

// What the pointer and the keys did over the canvas in this frame.
struct CanvasGesture {
    double scale = 1.0;
    std::optional<geom::Point> pointer;       // font units
    std::optional<geom::Point> press_origin;  // font units
    std::optional<NodeRef> hovered;
    bool drag_start = false, dragging = false, drag_end = false;
    bool click = false, double_click = false;
    bool shift = false;
    float wheel = 0.f;  // with Alt held and the canvas hovered
    bool remove = false, select_all = false;
    int nudge_x = 0, nudge_y = 0;  // in font units
    bool join = false, cut = false, insert = false, smooth = false;
    std::optional<Mode> mode;
    std::optional<std::size_t> strip_pick;  // a strip cell clicked: its glyph index
};

// The node within max(8 / s, r × mass) units of the point, the nearest (the first on a tie).
std::optional<NodeRef> node_at(const std::vector<quillery::liquid::LiquidStroke>& strokes, geom::Point p, double scale, double mass);

// Draws the canvas into the current window's remaining area and reads its gestures.
CanvasGesture canvas(const CanvasInput& input);

// ---- The options bar ----

struct OptionsInput {
    const theme::Palette* palette = nullptr;
    bool english = true;
    bool glyph = false;        // a glyph is shown
    bool has_strokes = false;  // the shown glyph has strokes
    std::size_t drawn = 0;     // glyphs of the font with strokes
    Mode mode = Mode::Draw;
    std::size_t selected = 0;  // size of the effective selection
    double radius = 60.0;      // of the effective matter
    bool mirror = false;
    bool melt_shown = false;   // the glyph has a drawing or a base
    bool melt = false;         // the base is not empty
};
struct OptionsActions {
    bool apply = false, apply_all = false;
    std::optional<Mode> mode;
    bool join = false, cut = false, insert = false, smooth = false, remove = false;
    std::optional<double> radius;  // the field's new value
    ImGuiID radius_field = 0;
    bool radius_done = false;  // the field's gesture ended
    bool mirror = false, melt = false;
};
OptionsActions options_bar(const OptionsInput& input);

// ---- The matter panel ----

struct MatterMaster {
    std::string name;
    bool current = false;
    bool own = false;  // has its own matter
    double mass = 1.0, melt = 40.0;  // effective
};
struct MatterInput {
    const theme::Palette* palette = nullptr;
    bool english = true;
    quillery::liquid::LiquidStyle style;  // the effective matter of the current master
    std::vector<MatterMaster> masters;
};
struct MatterActions {
    std::optional<quillery::liquid::LiquidStyle> style;  // the edited copy, when a control changed it
    ImGuiID field = 0;        // the slider being dragged, 0 for a click
    ImGuiID field_done = 0;   // a slider whose gesture ended
    bool toggle_own = false;  // the ownership button
};
// The matter of the current master, the pressure settings, the masters and how it works.
MatterActions matter_panel(const MatterInput& input);
// The value column of a matter row: "150 %", "40 u", "+0.25", "1.20".
std::string matter_value(std::string_view field, double value);

// The text shown in place of the canvas when no glyph is shown.
std::string no_glyph_placeholder(bool english);

// The glyphs of the strip: in font order, those with strokes, and the shown one.
std::vector<std::size_t> strip_glyphs(const std::vector<model::Glyph>& glyphs, std::optional<std::size_t> shown);

// ---- The inspector's Liquid tabs ----

// Previous / next glyph: "◀", the shown glyph's name, "▶"; the newly shown index, if any.
std::optional<std::size_t> glyph_stepper(bool english, const theme::Palette& palette, std::size_t shown,
                                         const std::vector<model::Glyph>& glyphs);
// The index one step away, none past either end.
std::optional<std::size_t> step_glyph(std::size_t shown, std::size_t count, int delta);

// The scale of the Result tab's drawing: min((w − 24) / max(width, 1), (h − 24) / max(asc − desc,
// 100)), the first alone when the second is not a number.
double result_scale(double area_width, double area_height, double advance, double ascender, double descender);

struct ResultInput {
    const theme::Palette* palette = nullptr;
    bool english = true;
    std::optional<LiquidPreview> preview;
    double ascender = 800.0, descender = -200.0;
};
// The framed drawing of the outline, its counts and the explanation.
void result_body(const ResultInput& input);

// One cell of the glyph grid.
struct GridCell {
    std::string name;
    bool strokes = false;   // the glyph has liquid strokes
    bool in_font = false;   // its layer for the current master holds a contour
    std::optional<LiquidPreview> preview;
};
struct GridInput {
    const theme::Palette* palette = nullptr;
    std::vector<GridCell> cells;  // every glyph, in font order
    std::optional<std::size_t> shown;
    double height = 1000.0;  // max(ascender − descender, 100)
    double descender = -200.0;
};
// The scale of a cell's outline: min((64 − 14) / height, (54 − 10) / max(advance, 1)).
double grid_scale(double height, double advance);
// Cells of 54 × 64 in wrapped rows; the index of the cell clicked, if any.
std::optional<std::size_t> glyph_grid(const GridInput& input);

// The Glyphs tab's add row: the request field and "Add"; true when a request is made.
bool add_row(bool english, const theme::Palette& palette, std::string& request);

// What the user asked of a Liquid tab in this frame.
struct TabActions {
    std::optional<std::size_t> show;  // the glyph to show (the stepper, a grid cell)
    bool request = false;             // the Glyphs tab's request was made
};
struct ResultTabContext {
    const theme::Palette* palette = nullptr;
    bool english = true;
    std::size_t shown = 0;  // the shown glyph
    const std::vector<model::Glyph>* glyphs = nullptr;
    ResultInput body;  // the shown glyph's outline and the master's metrics
};
// The Result tab in the inspector's frame: the stepper over the body.
TabActions result_tab(const ResultTabContext& context);
struct GlyphsTabContext {
    const theme::Palette* palette = nullptr;
    bool english = true;
    std::size_t drawn = 0;  // glyphs with liquid strokes
    GridInput grid;
};
// The Glyphs tab in the inspector's frame: the count, the add row editing `request`, the grid.
TabActions glyphs_tab(const GlyphsTabContext& context, std::string& request);

// ---- The inspector's padded row ----

}  // namespace quillery::ui::liquid
