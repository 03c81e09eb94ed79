// The windowing system's names of a toolkit window, for a reader of the window's events on
// a connection of its own.
#pragma once

#include <optional>
#include <string>

struct GLFWwindow;

namespace quillery::platform {

// The X11 display name and window id of a toolkit window; none when the toolkit does not
// run on X11 (a Wayland session's XWayland is X11).
struct X11Window {
    std::string display;
    unsigned long window = 0;
};
std::optional<X11Window> x11_window(GLFWwindow* window);

}  // namespace quillery::platform
