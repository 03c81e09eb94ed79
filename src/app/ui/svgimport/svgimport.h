// The Paste an SVG window: what a drawing waiting to be pasted holds, the scale choice,
// and Paste or Cancel; plus the one-line summary of skipped SVG content that the window
// and the status messages show. The application keeps the pending drawing and acts on
// the window's answer (glue.h: `ui::svgimport::open`, `dialog`, `apply`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/svg/svg.h"

namespace quillery::theme {
struct Palette;
}

namespace quillery::ui::svgimport {

// Items grouped by their group text in order of first appearance, "group ×count" when a
// group holds more than one, joined with ", ".
std::string ignored_summary(const std::vector<svg::Ignored>& items, bool french);

// A size of the summary line: within 0.05 of a whole number, that number; else one decimal.
std::string size_text(double value);

// "{source}: {n} contours · {width} × {height}" in the language asked.
std::string summary_line(bool english, std::string_view source, std::size_t contours, double width, double height);

// The window keeps nothing between frames: the pending drawing is the application's.
struct State {};

// What the window shows this frame, prepared by the application from the drawing.
struct Content {
    std::string_view source;
    std::size_t contours = 0;                     // after the preview fit
    double width = 0.0, height = 0.0;             // the drawing's bounds, in SVG units
    std::vector<svg::Ignored> ignored;            // the drawing's, then the preview's dropped contours
    std::uint8_t scale = 1;                       // the saved choice
};

enum class Outcome : std::uint8_t { None, Paste, Cancel };

struct Actions {
    Outcome outcome = Outcome::None;
    std::optional<std::uint8_t> scale;  // a scale button picked another choice
    bool closed = false;                // the window's close button
};

// The window titled "Paste an SVG" with its content and its two buttons; Enter pastes and
// Escape cancels (Cancel wins when both come in one frame).
Actions draw(bool english, const Content& content, const theme::Palette& p);

// What the window shows of the drawing fitted at a scale: made once for each drawing, scale
// and target height, and kept while none of them changes.
struct Preview {
    svg::Fit::Kind kind = svg::Fit::Kind::Units;
    double value = 0.0;         // the fit's target height or factor
    std::size_t contours = 0;   // after the fit
    std::size_t dropped = 0;    // degenerate contours the fit dropped
};

// The Paste an SVG window: the drawing waiting in it, its source name ("clipboard" or the
// file name), whether the window is shown, and its preview of the drawing.
struct Paste {
    std::optional<svg::ParsedSvg> drawing;
    std::string source;
    bool open = false;
    std::optional<Preview> preview;  // cleared when another drawing comes in
    std::uint64_t fits = 0;          // preview fits made, one per change of what the window shows
};

}  // namespace quillery::ui::svgimport
