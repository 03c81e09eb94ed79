// The toolkit window's X11 names, in a file of its own: the X11 headers' macros (None,
// Bool, Status, ...) stay out of every other file.
#include "app/platform/native.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace quillery::platform {

std::optional<X11Window> x11_window(GLFWwindow* window) {
    if (window == nullptr) return std::nullopt;
    Display* display = glfwGetX11Display();
    const Window id = glfwGetX11Window(window);
    if (display == nullptr || id == None) return std::nullopt;
    const char* name = DisplayString(display);
    return X11Window{name != nullptr ? name : "", static_cast<unsigned long>(id)};
}

}  // namespace quillery::platform
