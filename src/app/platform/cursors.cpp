// The drawn cursors and the per-frame cursor ask.
#include "app/platform/cursors.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <array>
#include <string_view>

namespace quillery::platform {

namespace {

// Cells per side of a drawing, before scaling.
constexpr int side = 16;
using Art = std::array<std::string_view, side>;

// '#' black, '.' white, ' ' transparent.
constexpr Art open_hand = {
    "      ##        ",
    "  ## #..###     ",
    " #..##..#..#    ",
    " #..##..#..# #  ",
    "  #..#..#..##.# ",
    "  #..#..#..#..# ",
    "## #.......#..# ",
    "#..##.........# ",
    "#...#........#  ",
    " #...........#  ",
    "  #..........#  ",
    "  #.........#   ",
    "   #........#   ",
    "    #......#    ",
    "     #.....#    ",
    "     #.....#    ",
};

// A lens with a plus sign, its handle towards the lower right; it points from the plus.
constexpr Art zoom_in = {
    "    .....       ",
    "  ...###...     ",
    " ..##...##..    ",
    " .#.......#.    ",
    "..#...#...#..   ",
    ".#....#....#.   ",
    ".#..#####..#.   ",
    ".#....#....#.   ",
    "..#...#...#..   ",
    " .#.......#..   ",
    " ..##...####..  ",
    "  ...###..###.. ",
    "    .......###..",
    "          ..###.",
    "           ..##.",
    "            ....",
};

// Two heads on one diagonal shaft; it points from the middle of the shaft.
constexpr Art resize_nwse = {
    "########        ",
    "#......#        ",
    "#.....##        ",
    "#....##         ",
    "#....##         ",
    "#..##.##        ",
    "#.####.##       ",
    "###  ##.##  ### ",
    "      ##.####.# ",
    "       ##.##..# ",
    "        ##....# ",
    "        ##....# ",
    "       ##.....# ",
    "       #......# ",
    "       ######## ",
    "                ",
};

// The hot spot is counted in cells of the drawing, not in pixels; cursor_image scales it.
struct Drawn {
    const Art* art;
    int hot_x, hot_y;
};

// Gives nothing for the kinds that have no drawing here: cursor_for takes the beam and the
// crosshair from GLFW, and the arrow is left to the toolkit.
std::optional<Drawn> drawn(Cursor cursor) {
    switch (cursor) {
        case Cursor::OpenHand: return Drawn{&open_hand, 8, 8};
        case Cursor::ZoomIn: return Drawn{&zoom_in, 6, 6};
        case Cursor::ResizeNWSE: return Drawn{&resize_nwse, 7, 7};
        case Cursor::Arrow:
        case Cursor::TextBeam:
        case Cursor::Crosshair: break;
    }
    return std::nullopt;
}

// Must cover every Cursor value, since the value itself is the index into the arrays below. A new
// kind needs this number raised as well as a case in drawn.
constexpr int cursor_kinds = 6;

Cursor asked = Cursor::Arrow;
// Made on first use, one per kind and scale they were made at.
std::array<GLFWcursor*, cursor_kinds> made{};
std::array<int, cursor_kinds> made_scale{};
// The cursor last set on the window, null while the toolkit is in charge. It points to one of the
// entries of `made` and owns nothing.
GLFWcursor* shown = nullptr;
bool taken = false;  // the toolkit is kept from changing the cursor

// Returns the stored cursor while the scale is unchanged, else destroys it and makes another. When
// creation fails the entry stays null, so the next call tries again and show_asked_cursor falls
// back to the toolkit's cursor.
GLFWcursor* cursor_for(Cursor cursor, int scale) {
    const auto k = static_cast<std::size_t>(cursor);
    if (made[k] && made_scale[k] == scale) return made[k];
    if (made[k]) {
        // Without this, a new cursor created at the same address would look like the one already
        // shown and would never be set.
        if (shown == made[k]) shown = nullptr;
        glfwDestroyCursor(made[k]);
        made[k] = nullptr;
    }
    if (cursor == Cursor::TextBeam) made[k] = glfwCreateStandardCursor(GLFW_IBEAM_CURSOR);
    else if (cursor == Cursor::Crosshair) made[k] = glfwCreateStandardCursor(GLFW_CROSSHAIR_CURSOR);
    else if (auto picture = cursor_image(cursor, scale)) {
        // Only borrows the pixels; GLFW copies them during the call, so `picture` need not outlive
        // it.
        GLFWimage image{picture->image.width, picture->image.height, picture->image.rgba.data()};
        made[k] = glfwCreateCursor(&image, picture->hot_x, picture->hot_y);
    }
    made_scale[k] = scale;
    return made[k];
}

}  // namespace

// Holds for one frame: the last ask before show_asked_cursor wins, and whoever wants the cursor
// kept must ask again in the next frame.
void ask_cursor(Cursor cursor) { asked = cursor; }
Cursor asked_cursor() { return asked; }
void clear_cursor_ask() { asked = Cursor::Arrow; }

// Enlarges by whole cells without smoothing: at scale 2 the picture is 32 by 32 pixels and each
// cell a 2 by 2 block. A scale below 1 counts as 1.
std::optional<CursorImage> cursor_image(Cursor cursor, int scale) {
    const auto d = drawn(cursor);
    if (!d) return std::nullopt;
    if (scale < 1) scale = 1;
    CursorImage out;
    out.image.width = side * scale;
    out.image.height = side * scale;
    // All zero means fully transparent, so the loop can simply pass over the blank cells.
    out.image.rgba.assign(static_cast<std::size_t>(out.image.width * out.image.height) * 4, 0);
    for (int y = 0; y < out.image.height; ++y) {
        const std::string_view row = (*d->art)[static_cast<std::size_t>(y / scale)];
        for (int x = 0; x < out.image.width; ++x) {
            // A row shorter than the picture reads as blank beyond its end.
            const char c = static_cast<std::size_t>(x / scale) < row.size() ? row[static_cast<std::size_t>(x / scale)] : ' ';
            if (c == ' ') continue;
            const std::uint8_t v = c == '#' ? 0 : 255;
            std::uint8_t* px = &out.image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(out.image.width) +
                                                static_cast<std::size_t>(x)) *
                                               4];
            px[0] = px[1] = px[2] = v;
            px[3] = 255;
        }
    }
    // Points to the middle of the enlarged cell: cell 6 gives 6 at scale 1, 13 at scale 2 and 19
    // at scale 3.
    out.hot_x = d->hot_x * scale + scale / 2;
    out.hot_y = d->hot_y * scale + scale / 2;
    return out;
}

// Meant to run once a frame, after the asks. It takes the ask and puts the arrow back, so a cursor
// nobody asks for again goes away by itself.
void show_asked_cursor(GLFWwindow* window, int scale) {
    ImGuiIO& io = ImGui::GetIO();
    const Cursor cursor = asked;
    asked = Cursor::Arrow;
    GLFWcursor* wanted = cursor == Cursor::Arrow ? nullptr : cursor_for(cursor, scale < 1 ? 1 : scale);
    if (!wanted) {
        // The toolkit sets its own cursor again from its next frame on.
        if (taken) io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
        taken = false;
        // The toolkit will change the window's cursor meanwhile, so a later ask for the same
        // drawing must set it anew.
        shown = nullptr;
        return;
    }
    // Keeps the toolkit's GLFW backend from putting its own cursor back over this one.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    taken = true;
    // Calls GLFW only on a change, not in every frame.
    if (shown != wanted) {
        glfwSetCursor(window, wanted);
        shown = wanted;
    }
}

// Must run before GLFW is terminated, since the cursors are GLFW objects. The entries are emptied,
// so a later ask makes its cursor afresh instead of using a destroyed one.
void release_cursors() {
    for (GLFWcursor*& c : made) {
        if (c) glfwDestroyCursor(c);
        c = nullptr;
    }
    made_scale = {};
    shown = nullptr;
    taken = false;
    asked = Cursor::Arrow;
}

}  // namespace quillery::platform
