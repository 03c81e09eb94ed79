// The Poster view's pieces that need no application state: the paper formats and their
// detection, the snapping of a frame's rectangle to the page grid, the handles of a
// selected frame, the rail of tools, the page ↔ screen mapping and the zoom group of the
// posters panel; and the drawing of the view, its posters panel, its side-panel tabs and its
// export window, which read what they are handed, change their `ViewState` and return what
// the user asked of the posters (glue.h applies it with its undo steps).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/theme/theme.h"
#include "app/ui/draw/draw.h"
#include "app/ui/icons/icons.h"
#include "core/geom/geom.h"
#include "core/poster/poster.h"

namespace quillery::model {
struct Font;
}

namespace quillery::ui::poster {

using quillery::poster::PageRect;
using quillery::poster::Item;
using quillery::poster::Poster;

// An item's box on the page.
inline PageRect item_rect(const Item& item) {
    return std::visit([](const auto& it) { return PageRect{it.x, it.y, it.x + it.w, it.y + it.h}; }, item);
}

// A poster colour as the toolkit draws it, fully opaque.
inline ImU32 opaque(const quillery::poster::Rgb& c) { return theme::Rgba{c[0], c[1], c[2], 255}.u32(); }

// ---- Paper ----

struct PaperFormat {
    std::string_view label;  // the same in both languages
    double width = 0;        // portrait, mm
    double height = 0;
};

inline constexpr std::array<PaperFormat, 5> PAPER_FORMATS{{
    {"A3", 297.0, 420.0},
    {"A4", 210.0, 297.0},
    {"A5", 148.0, 210.0},
    {"Letter", 215.9, 279.4},
    {"Carré 210", 210.0, 210.0},
}};

// A page wider than tall; a square page is portrait.
bool landscape(const Poster& poster);
// The row whose short and long sides both lie within 0.05 mm of the page's, first in table
// order; none for a page of no listed size.
std::optional<std::size_t> paper_row(double width, double height);
// That row's label, or "Libre" / "Custom".
std::string paper_label(bool english, double width, double height);
// The paper a script names: "a3", "a4", "a5" or "letter" in any ASCII case, at most 15 bytes.
std::optional<std::size_t> paper_named(std::string_view word);
// The page takes the row's sides: long side across on a landscape page, down otherwise; the
// square row is always 210 × 210.
void set_paper(Poster& poster, std::size_t row, bool landscape);

// ---- Snapping and handles ----

// The rectangle moved, size unchanged, so that one vertical and one horizontal edge lie on
// grid positions within the tolerance: of the two edges the one nearer its position (the
// first edge on a tie); an axis with no position within reach does not move.
PageRect snap_rect(const Poster& poster, const PageRect& rect, double tolerance);

// The eight handles of a screen rectangle, clockwise from the top-left corner: corners at
// even numbers, edge middles at odd ones.
std::array<std::array<double, 2>, 8> handle_points(const PageRect& screen);
// The first handle (0 to 7) within 6 points of the position; none when none is that close.
std::optional<int> handle_at(const PageRect& screen, double x, double y);
// The rectangle with the edges a handle names moved to the point: 0 left and top, 1 top,
// 2 right and top, 3 right, 4 right and bottom, 5 bottom, 6 left and bottom, 7 left. The
// corners may come out of order.
PageRect resized(const PageRect& start, int handle, double x, double y);

// ---- Tools ----

enum class PosterTool : std::uint8_t { Select, TextFrame, Rectangle, Ellipse, Rule, Hand, Zoom };

struct ToolEntry {
    char key;
    std::string_view french;
    PosterTool tool;
    icons::Icon icon;
    std::string_view english;
};

inline constexpr std::array<ToolEntry, 7> TOOLS{{
    {'V', "Sélection", PosterTool::Select, icons::Icon::Pointer, "Select"},
    {'T', "Cadre de texte", PosterTool::TextFrame, icons::Icon::Text, "Text frame"},
    {'F', "Rectangle", PosterTool::Rectangle, icons::Icon::Rectangle, "Rectangle"},
    {'O', "Ellipse", PosterTool::Ellipse, icons::Icon::Circle, "Ellipse"},
    {'L', "Filet", PosterTool::Rule, icons::Icon::Ruler, "Rule"},
    {'H', "Main", PosterTool::Hand, icons::Icon::Hand, "Hand"},
    {'Z', "Zoom", PosterTool::Zoom, icons::Icon::Zoom, "Zoom"},
}};

// ---- Alignment ----

struct AlignChoice {
    std::string_view french;
    std::string_view english;
    quillery::poster::Align align;
    std::string_view french_tip;  // hover text, none when empty
    std::string_view english_tip;
};

// The alignment section's two rows: left, centre and right; then the two justifications.
inline constexpr std::array<AlignChoice, 3> ALIGN_FIRST_ROW{{
    {"Gauche", "Left", quillery::poster::Align::Left, "", ""},
    {"Centré", "Center", quillery::poster::Align::Center, "", ""},
    {"Droite", "Right", quillery::poster::Align::Right, "", ""},
}};
inline constexpr std::array<AlignChoice, 2> ALIGN_SECOND_ROW{{
    {"Justifié", "Justify", quillery::poster::Align::Justify, "", ""},
    {"Justifié tout", "Justify all", quillery::poster::Align::JustifyAll, "Justifié, dernière ligne comprise",
     "Justified, last line included"},
}};

// ---- Zoom ----

inline constexpr float MIN_ZOOM = 0.2f;
inline constexpr float MAX_ZOOM = 40.f;
// Screen points per millimetre at 100 %.
inline constexpr float POINTS_PER_MM = 3.7795277f;

// The zoom within 0.2 … 40 points per millimetre; a value that is not a number gives 0.2.
float clamp_zoom(float zoom);
// The zoom that fits a page into a work area with 40 points free on each side of the
// limiting dimension (clamped as above).
float fit_zoom(float area_width, float area_height, double page_width, double page_height);
// "100 %": the zoom as a percentage of 3.7795277 points per millimetre, no decimals.
std::string zoom_percent(float zoom);

// The right-hand group of the posters panel: the export button (sets `export_open`), zoom
// in and out by 1.25 within 0.2 … 40, the percentage, and Fit (clears `fitted`).
void zoom_group(bool english, const theme::Palette& palette, float& zoom, bool& fitted, bool& export_open);

// ---- The view's state and its input ----

// What the drawings of the view remember and change between frames; the application's
// poster state (glue.h) is made of it.
struct ViewState {
    std::size_t poster_index = 0;
    PosterTool tool = PosterTool::Select;
    float zoom = 0.f;  // points per mm
    float pan_x = 0.f, pan_y = 0.f;
    bool fitted = false;
    std::optional<std::size_t> selection;
    std::optional<PageRect> creation_rect;  // the frame being drawn
    bool export_open = false;
    bool export_all = false;
    quillery::poster::PrintOptions export_options;
    double png_dpi = 300;
    // A double-click asked the side panel's text editor to take the keyboard.
    bool focus_text = false;
};

// A request for posters made from the compiled font.
struct NewPoster {
    enum class Kind : std::uint8_t { Specimen, SpecimenSized, TypeCard };
    Kind kind = Kind::Specimen;
    double width = 0, height = 0;  // SpecimenSized, mm
    bool a4 = false;               // TypeCard: A4, else A5
    friend bool operator==(const NewPoster&, const NewPoster&) = default;
};

// The pointer over the work area in one frame: page position (mm), screen position and
// movement (points), the work area's top-left corner.
struct CanvasInput {
    bool hovered = false, pressed = false, held = false, released = false, double_clicked = false;
    bool ctrl = false, alt = false, shift = false;
    double px = 0, py = 0;
    float sx = 0, sy = 0, dx = 0, dy = 0;
    float area_x = 0, area_y = 0;
};

// The keys of the canvas pressed in one frame.
struct CanvasKeys {
    bool remove = false;
    int dx = 0, dy = 0;  // arrows: -1, 0 or 1
    bool shift = false;
    std::optional<PosterTool> tool;
};

struct PlacedMesh {
    draw::SharedMesh mesh;
    double x = 0, y = 0;  // page mm
    double scale = 0;     // mm per font unit
};

// What painting an item needs: placed glyph meshes for a text frame, an outline with its
// paint for a shape.
struct DisplayRecord {
    bool shape = false;
    std::vector<PlacedMesh> glyphs;
    std::uint32_t colour = 0;
    bool overflow = false;
    geom::BezPath path;  // y up: page y negated
    std::optional<std::uint32_t> fill;
    std::optional<std::uint32_t> stroke;
    double stroke_width = 0;
};

// Zooms by `factor` (within 0.2 … 40) about the screen point (sx, sy) of a work area whose
// top-left corner is (area_x, area_y): the page point under it stays under it.
void zoom_about(ViewState& view, float area_x, float area_y, float sx, float sy, float factor);

// ---- Changes of the current poster ----

// One field or button of a panel in this frame. A field's typing or dragging makes one step:
// held at its first change, settled once the field is let go; a click is one step.
struct Change {
    enum class Kind : std::uint8_t { Field, Click };
    Kind kind = Kind::Field;
    std::uint32_t field = 0;  // the field's identity in the interface
    bool changed = false;
    bool held = false;
    std::string_view french, english;  // the step's label
};
// The fields and clicks of a panel in order, and the current poster as they left it (none when
// nothing changed it).
struct Changes {
    std::vector<Change> list;
    std::optional<Poster> poster;
};

// ---- The view (view.cpp) ----

struct CanvasContext {
    bool english = true;  // the interface language
    const theme::Palette* palette = nullptr;
    const Poster* poster = nullptr;  // the current poster
    bool keyboard_free = false;      // no field takes the keys
};
// The work area laid out in this frame, and what the pointer and the keys did over it.
struct CanvasFrame {
    float area_x = 0, area_y = 0, area_w = 0, area_h = 0;
    bool hovered = false;
    CanvasInput input;
    std::optional<CanvasKeys> keys;  // none while a field takes the keys
};
// The rail of tools and the work area: fits the page the first time, zooms and pans with the
// wheel, reads the pointer and the keys. Paints nothing of the page.
CanvasFrame draw_canvas(const CanvasContext& context, ViewState& state);

struct PageContext {
    bool english = true;
    const theme::Palette* palette = nullptr;
    const Poster* poster = nullptr;  // the current poster, as the frame's input left it
    const std::vector<DisplayRecord>* records = nullptr;
    bool built = false;  // a compiled font exists
};
// The page on the work area with its grid, items and overlays, the status and the hint.
void draw_page(const PageContext& context, const ViewState& state, const CanvasFrame& canvas);

struct ExportContext {
    bool english = true;
    const theme::Palette* palette = nullptr;
    const std::vector<Poster>* posters = nullptr;
    bool built = false;
    std::string_view message;  // the last export's message
};
// The export window (its own Begin and End); a format button clicked: "pdf", "svg" or "png".
std::optional<std::string_view> draw_export_window(const ExportContext& context, ViewState& state);

// ---- The posters panel of the options bar (panels.cpp) ----

struct PostersContext {
    bool english = true;
    const theme::Palette* palette = nullptr;
    const std::vector<Poster>* posters = nullptr;
    bool built = false;
    bool snap = false;
};
struct PostersActions {
    Changes changes;
    std::optional<NewPoster> add;  // the "+" menu's choice
    bool toggle_snap = false;
};
PostersActions draw_posters_panel(const PostersContext& context, ViewState& state);

// ---- The side panel's tabs (tabs.cpp) ----

struct PageActions {
    Changes changes;
    bool duplicate = false;
    bool remove = false;
};
PageActions draw_page_tab(bool english, const theme::Palette& palette, const Poster& poster, std::size_t poster_count,
                          ViewState& state);

struct ElementContext {
    bool english = true;
    const theme::Palette* palette = nullptr;
    const Poster* poster = nullptr;
    const model::Font* font = nullptr;              // its masters and instances
    const std::vector<std::string>* features = nullptr;  // of the compiled font; none without one
};
// What the Element tab asks for the selected item beside the changes of its fields.
struct ElementActions {
    Changes changes;
    std::optional<quillery::poster::Face> face;
    std::optional<quillery::poster::Align> align;
    std::optional<std::string> master;
    std::optional<std::string> instance;
    std::optional<std::pair<std::string, bool>> feature;  // the tag and whether it was on
};
ElementActions draw_element_tab(const ElementContext& context, ViewState& state);

// The layers of the current poster, top first; the exchange asked (from, to).
std::optional<std::pair<std::size_t, std::size_t>> draw_layers_tab(bool english, const theme::Palette& palette,
                                                                   const Poster& poster, ViewState& state);
void draw_export_tab(bool english, const theme::Palette& palette, std::string_view message, ViewState& state);

// One line of the alignment section from the cursor: the 84-point label column ("Alignment"
// when `titled`, empty otherwise), then a chip per choice, selected when it is `current`,
// wrapping within the available width. The cursor goes to the start of the next line. The
// choice clicked, if any.
std::optional<quillery::poster::Align> alignment_row(bool english, const theme::Palette& palette, bool titled,
                                                     std::span<const AlignChoice> choices,
                                                     quillery::poster::Align current);

}  // namespace quillery::ui::poster
