// The window: GLFW with an OpenGL 3.3 core context, the toolkit's GLFW and OpenGL 3
// backends, and the frame loop.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "app/platform/platform.h"
#include "app/platform/cursors.h"

namespace quillery::platform {

namespace {

// GLFW reports errors through a callback; the latest one explains a failed start.
std::string last_glfw_error;

void on_glfw_error(int code, const char* description) {
    last_glfw_error = description != nullptr ? description : "";
    if (last_glfw_error.empty()) last_glfw_error = "GLFW error " + std::to_string(code);
}

std::string glfw_failure(std::string_view fallback) {
    return last_glfw_error.empty() ? std::string(fallback) : last_glfw_error;
}

#if defined(__SANITIZE_ADDRESS__)
// GLFW closes the GL and X libraries it opened when it ends, before the leak check at exit.
// What those libraries keep for the life of the process would then be reported from an
// unknown module, which no suppression can name: sanitizer builds keep every library loaded
// to the end, so the driver's own allocations are reported (and suppressed) under its name.
void keep_libraries_loaded() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void keep_libraries_loaded() {}
#endif

// Whether the loop runs, under the lock that `wake` takes: a worker thread may ask for a
// frame only while GLFW is up.
std::mutex wake_mutex;
bool loop_running = false;

void set_loop_running(bool on) {
    std::lock_guard lock(wake_mutex);
    loop_running = on;
}

// The window with an OpenGL 3.3 core context, no smaller than its minimum, with its icon;
// GLFW is taken down when it cannot be made.
std::expected<GLFWwindow*, std::string> open_window(const WindowOptions& options) {
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_SAMPLES, options.samples);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_id.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_id.c_str());
    if (options.unattended) {
        glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
        glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
    }
    const int width = std::max(options.width, options.min_width);
    const int height = std::max(options.height, options.min_height);
    GLFWwindow* window = glfwCreateWindow(width, height, options.title.c_str(), nullptr, nullptr);
    if (window == nullptr) {
        std::string error = glfw_failure("the OpenGL 3.3 window could not be created");
        glfwTerminate();
        return std::unexpected(error);
    }
    glfwSetWindowSizeLimits(window, options.min_width, options.min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
    if (auto icon = decode_png(options.icon_png)) {
        GLFWimage image{icon->width, icon->height, icon->rgba.data()};
        glfwSetWindowIcon(window, 1, &image);
    }
    return window;
}

}  // namespace

void wake() {
    std::lock_guard lock(wake_mutex);
    if (loop_running) glfwPostEmptyEvent();
}

struct Loop {
    static void on_drop(GLFWwindow* window, int count, const char** paths) {
        auto* frame = static_cast<Frame*>(glfwGetWindowUserPointer(window));
        if (frame == nullptr) return;
        for (int i = 0; i < count; ++i) {
            if (paths[i] != nullptr) frame->dropped_.emplace_back(paths[i]);
        }
        frame->request_repaint();
    }

    static std::optional<Image> read_back(GLFWwindow* window) {
        int w = 0;
        int h = 0;
        glfwGetFramebufferSize(window, &w, &h);
        if (w <= 0 || h <= 0) return std::nullopt;
        Image image;
        image.width = w;
        image.height = h;
        image.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
        // OpenGL's rows start at the bottom; the window's alpha is meaningless.
        const std::size_t row = static_cast<std::size_t>(w) * 4;
        for (int y = 0; y < h / 2; ++y) {
            std::swap_ranges(image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                             image.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                             image.rgba.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * row));
        }
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
        return image;
    }

    // The backend filled the IO in screen coordinates; the toolkit works in points, and
    // the renderer maps them back through the framebuffer scale.
    static void apply_zoom(float zoom) {
        if (zoom == 1.f) return;
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(io.DisplaySize.x / zoom, io.DisplaySize.y / zoom);
        io.DisplayFramebufferScale = ImVec2(io.DisplayFramebufferScale.x * zoom, io.DisplayFramebufferScale.y * zoom);
        if (ImGui::IsMousePosValid(&io.MousePos)) io.MousePos = ImVec2(io.MousePos.x / zoom, io.MousePos.y / zoom);
    }

    static bool due(const Frame& frame) {
        return frame.repaint_at_ && *frame.repaint_at_ <= std::chrono::steady_clock::now();
    }

    // Sleeps until input arrives or a requested repaint is due. The toolkit needs a couple
    // of frames after an input to settle hover and focus, so those follow without waiting.
    static void next_events(Frame& frame, int& busy_frames) {
        if (busy_frames > 0 || due(frame)) {
            if (busy_frames > 0) --busy_frames;
            glfwPollEvents();
        } else {
            if (frame.repaint_at_) {
                const auto left = *frame.repaint_at_ - std::chrono::steady_clock::now();
                glfwWaitEventsTimeout(std::max(std::chrono::duration<double>(left).count(), 0.0));
            } else {
                glfwWaitEvents();
            }
            busy_frames = 2;
        }
        if (due(frame)) frame.repaint_at_.reset();
    }

    // Paints the frame's draw data, reads back the screenshots it was asked for and shows it.
    static void paint(GLFWwindow* window, Frame& frame) {
        int fb_w = 0;
        int fb_h = 0;
        glfwGetFramebufferSize(window, &fb_w, &fb_h);
        glViewport(0, 0, fb_w, fb_h);
        const ImVec4 clear = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
        glClearColor(clear.x, clear.y, clear.z, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (frame.screenshot_requested_) {
            frame.screenshot_ = read_back(window);
            frame.screenshot_requested_ = false;
            frame.request_repaint();  // hand it over in the next frame
        }
        if (!frame.shot_numbers_.empty()) {
            if (auto image = read_back(window)) {
                auto shared = std::make_shared<const Image>(std::move(*image));
                for (std::uint64_t n : frame.shot_numbers_) frame.numbered_shots_.emplace_back(n, shared);
            }
            frame.shot_numbers_.clear();
            frame.request_repaint();
        }
        glfwSwapBuffers(window);
    }

    static std::expected<void, std::string> run(const WindowOptions& options, const LoopCallbacks& callbacks) {
        last_glfw_error.clear();
        glfwSetErrorCallback(on_glfw_error);
        if (glfwInit() != GLFW_TRUE) return std::unexpected(glfw_failure("GLFW could not start"));

        auto opened = open_window(options);
        if (!opened) return std::unexpected(opened.error());
        GLFWwindow* window = *opened;
        glfwMakeContextCurrent(window);
        glfwSwapInterval(options.vsync ? 1 : 0);

        Frame frame;
        frame.window_ = window;
        glfwSetWindowUserPointer(window, &frame);
        glfwSetDropCallback(window, on_drop);

        IMGUI_CHECKVERSION();
        ImGuiContext* context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // the interface's memory is the application's to keep
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        ImGui_ImplGlfw_InitForOpenGL(window, true);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        // Whatever ends the loop, an exception from a callback included, the toolkit, the
        // window and GLFW are taken down in order.
        struct Teardown {
            ImGuiContext* context;
            GLFWwindow* window;
            ~Teardown() {
                set_loop_running(false);
                ImGui_ImplOpenGL3_Shutdown();
                ImGui_ImplGlfw_Shutdown();
                ImGui::DestroyContext(context);
                release_cursors();
                glfwDestroyWindow(window);
                keep_libraries_loaded();
                glfwTerminate();
            }
        } teardown{context, window};

        set_loop_running(true);
        if (callbacks.on_start) callbacks.on_start(frame);

        int busy_frames = 2;
        bool running = true;
        while (running) {
            next_events(frame, busy_frames);
            const auto frame_begin = std::chrono::steady_clock::now();

            frame.close_requested_ = glfwWindowShouldClose(window) == GLFW_TRUE;
            frame.close_cancelled_ = false;
            glfwSetWindowShouldClose(window, GLFW_FALSE);

            if (frame.font_texture_stale_) {
                if (callbacks.on_rebuild_fonts) callbacks.on_rebuild_fonts(frame);
                ImGui_ImplOpenGL3_DestroyFontsTexture();
                ImGui_ImplOpenGL3_CreateFontsTexture();
                frame.font_texture_stale_ = false;
            }
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplGlfw_NewFrame();
            apply_zoom(frame.zoom_);
            if (callbacks.on_raw_input) callbacks.on_raw_input(frame);
            ImGui::NewFrame();
            if (callbacks.on_frame) callbacks.on_frame(frame);
            ImGui::Render();
            show_asked_cursor(window, static_cast<int>(std::lround(frame.content_scale() * frame.zoom_)));

            if (!options.paint_only_shots || frame.screenshot_requested_ || !frame.shot_numbers_.empty()) {
                paint(window, frame);
            } else {
                // A frame that is not painted takes a fraction of a painted one; it still lasts
                // as long as a frame shown at 60 Hz, so that scripts timed in frames (double
                // clicks, key repeat, waits for background work) behave as on a display, and
                // the background work has the processor meanwhile.
                std::this_thread::sleep_until(frame_begin + std::chrono::microseconds(16'667));
            }
            ++frame.frame_number_;

            if (frame.close_ || (frame.close_requested_ && !frame.close_cancelled_)) running = false;
        }

        return {};
    }
};

std::vector<std::string> Frame::take_dropped_files() {
    std::vector<std::string> files;
    files.swap(dropped_);
    return files;
}

void Frame::request_repaint_after(std::chrono::milliseconds delay) {
    const auto at = std::chrono::steady_clock::now() + delay;
    if (!repaint_at_ || at < *repaint_at_) repaint_at_ = at;
}

std::optional<Image> Frame::take_screenshot() {
    std::optional<Image> image;
    image.swap(screenshot_);
    return image;
}

std::vector<std::pair<std::uint64_t, std::shared_ptr<const Image>>> Frame::take_numbered_screenshots() {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const Image>>> shots;
    shots.swap(numbered_shots_);
    return shots;
}

std::pair<int, int> Frame::window_size() const {
    int w = 0;
    int h = 0;
    if (window_ != nullptr) glfwGetWindowSize(window_, &w, &h);
    return {w, h};
}

float Frame::content_scale() const {
    if (window_ == nullptr) return 1.f;
    int w = 0;
    int fb_w = 0;
    int h = 0;
    glfwGetWindowSize(window_, &w, &h);
    glfwGetFramebufferSize(window_, &fb_w, &h);
    return w > 0 && fb_w > 0 ? static_cast<float>(fb_w) / static_cast<float>(w) : 1.f;
}

void Frame::set_zoom(float zoom) { zoom_ = std::isfinite(zoom) && zoom > 0.f ? zoom : 1.f; }

void Frame::set_title(const std::string& title) {
    if (window_ != nullptr) glfwSetWindowTitle(window_, title.c_str());
}

void Frame::rebuild_font_texture() { font_texture_stale_ = true; }

std::expected<void, std::string> run(const WindowOptions& options, const LoopCallbacks& callbacks) {
    return Loop::run(options, callbacks);
}

}  // namespace quillery::platform
