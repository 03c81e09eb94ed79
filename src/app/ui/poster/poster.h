// The Poster view's pieces that need no application state: the paper formats and their
// detection, the snapping of a frame's rectangle to the page grid, the handles of a
// selected frame, the rail of tools, the page ↔ screen mapping and the zoom group of the
// posters panel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/theme/theme.h"
#include "app/ui/icons/icons.h"
#include "core/poster/poster.h"

namespace quillery::ui::poster {

using quillery::poster::PageRect;
using quillery::poster::Poster;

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
std::string paper_label(double width, double height);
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

}  // namespace quillery::ui::poster
