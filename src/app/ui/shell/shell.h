// The main window's frame: the fixed panels around the central area (top bar, options
// strip, status bar, tool rail, side panel), the keyboard-focus ring over them, and the
// interface zoom the window allows. The panels' contents are drawn by the bodies handed.
#pragma once

#include <functional>

#include "app/theme/theme.h"

namespace quillery::ui::shell {

// Panel sizes in points.
inline constexpr float top_bar_height = 50.f;
inline constexpr float options_strip_height = 32.f;
inline constexpr float status_bar_height = 24.f;
inline constexpr float tool_rail_width = 38.f;
inline constexpr float side_panel_width = 284.f;

// A panel's rectangle in screen points; empty when the panel is not shown.
struct Box {
    float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
    bool shown = false;
};

// The panels of a window whose viewport starts at (x, y) and is `w` × `h` points. In the
// welcome state only the top bar, the status bar and the central area are laid out; the
// tool rail only when asked (the Font view's).
struct Layout {
    Box top_bar, options_strip, status_bar, tool_rail, side_panel, central;
};
Layout layout(float x, float y, float w, float h, bool welcome, bool tool_rail);

// What the frame is handed: the palette and the body of each panel.
struct Context {
    const theme::Palette* palette = nullptr;
    bool welcome = false;
    bool tool_rail = false;
    std::function<void()> top_bar;
    std::function<void()> options_strip;  // drawn under the strip's rule, 4 points down
    std::function<void()> status_bar;
    std::function<void()> tool_column;  // drawn beside the rail's rule
    std::function<void()> dock;
    std::function<void()> central;
};

// Draws the panels of the main viewport in their order, each with its body.
void draw(const Context& context);

// The one-point border line along the top or bottom edge of the toolkit's current window
// (the top bar's lower edge, the status bar's upper edge).
enum class Edge : unsigned char { Top, Bottom };
void rule(const theme::Palette& p, Edge edge);

// The keyboard-focus ring: 2 points of accent, 1 point outside the focused widget, over
// every panel and window.
void focus_ring(const theme::Palette& p);

// The interface zoom for a window of `w` × `h` pixels: never more than lets the
// 1100 × 680 layout fit (but never below 1 for that reason), never below 0.5.
float fitted_zoom(float zoom, int w, int h);

}  // namespace quillery::ui::shell
