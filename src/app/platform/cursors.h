// Pointer cursors beyond the toolkit's own set: the text beam and the crosshair of the
// system, and three drawn here because the windowing library has no shape for them (the
// open hand, the zoom-in lens, the north-west to south-east resize arrow). A view asks for
// one while the pointer is over its canvas; the window loop shows it once the frame is
// built, and the toolkit's own cursor comes back on the first frame in which nobody asks.
#pragma once

#include <cstdint>
#include <optional>

#include "app/platform/platform.h"

struct GLFWwindow;

namespace quillery::platform {

enum class Cursor : std::uint8_t { Arrow, TextBeam, Crosshair, OpenHand, ZoomIn, ResizeNWSE };

// Asks for `cursor` after this frame; the last ask of a frame wins. Arrow takes back an
// earlier ask of the same frame: the toolkit's own cursor stays.
void ask_cursor(Cursor cursor);
// The cursor asked for in the frame being built (Arrow when nobody asked).
Cursor asked_cursor();
// Forgets the ask of the frame (the window loop does it after showing the cursor).
void clear_cursor_ask();

// A drawn cursor: a two-tone picture (black marks, white fill, transparent around) so it
// shows on light and dark canvases, and the pixel that points.
struct CursorImage {
    Image image;
    int hot_x = 0;
    int hot_y = 0;
};
// The drawn picture of OpenHand, ZoomIn and ResizeNWSE, 16 × 16 pixels times `scale`
// (at least 1); none for the cursors the system draws.
std::optional<CursorImage> cursor_image(Cursor cursor, int scale = 1);

// The window loop's side: shows the cursor asked for in the frame just built (creating it
// on first use) and keeps the toolkit from replacing it; with no ask, hands the cursor back
// to the toolkit. Then forgets the ask.
void show_asked_cursor(GLFWwindow* window, int scale);
// Destroys the cursors made so far; before the window goes.
void release_cursors();

}  // namespace quillery::platform
