// The Linux stand-ins for the desktop services: the window with its OpenGL context and
// toolkit frame loop, the display-failure message, and PNG images.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct GLFWwindow;

namespace quillery::platform {

// An RGBA image, 8 bits a channel, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// The window's options at creation.
struct WindowOptions {
    std::string title = "Quillery";
    std::string app_id = "quillery";  // the X11 class and instance names
    int width = 1280;                 // initial inner size, in screen coordinates
    int height = 800;
    int min_width = 1100;
    int min_height = 680;
    bool vsync = true;
    int samples = 4;
    // The embedded PNG icon; a picture that does not decode leaves the window without one.
    std::span<const unsigned char> icon_png;
    // Automated runs: the window is neither focused at creation nor when shown.
    bool unattended = false;
    // Automated runs whose pixels are only ever read through screenshots: a frame that
    // takes none is laid out and run as any other, but not painted.
    bool paint_only_shots = false;
};

// What the per-frame callback can ask of the window. One exists for the life of the loop.
class Frame {
public:
    // Files dropped on the window since the last call, in the order they arrived.
    std::vector<std::string> take_dropped_files();
    // The user asked to close the window this frame; unless `cancel_close` is called the
    // loop ends after this frame.
    bool close_requested() const { return close_requested_; }
    void cancel_close() { close_cancelled_ = true; }
    // Ends the loop after this frame.
    void close() { close_ = true; }
    // Draw another frame at once / within `delay` even without input.
    void request_repaint() { repaint_at_ = std::chrono::steady_clock::now(); }
    void request_repaint_after(std::chrono::milliseconds delay);
    // The next rendered frame is read back; `take_screenshot` hands it over in a later frame.
    void request_screenshot() { screenshot_requested_ = true; }
    std::optional<Image> take_screenshot();
    // Numbered screenshots: the frame being drawn is read back after it renders, and each
    // number asked for in it comes back with that image (shared, not copied) from the next
    // frame's `take_numbered_screenshots`, in the order asked.
    void request_numbered_screenshot(std::uint64_t number) { shot_numbers_.push_back(number); }
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const Image>>> take_numbered_screenshots();
    // Inner size in screen coordinates (points).
    std::pair<int, int> window_size() const;
    // Framebuffer pixels per screen coordinate (2 on a doubled display).
    float content_scale() const;
    // The interface zoom: points are `zoom` screen coordinates wide. The toolkit lays out
    // and receives the pointer in points from the next frame on; fonts stay sharp when
    // baked at zoom × content scale (theme::install_fonts, then rebuild_font_texture).
    // A value that is not a positive finite number counts as 1.
    void set_zoom(float zoom);
    float zoom() const { return zoom_; }
    void set_title(const std::string& title);
    // Rebuilds the renderer's font texture after the font atlas changed.
    void rebuild_font_texture();
    std::uint64_t frame_number() const { return frame_number_; }
    GLFWwindow* native() const { return window_; }

private:
    friend struct Loop;
    GLFWwindow* window_ = nullptr;
    std::vector<std::string> dropped_;
    bool close_requested_ = false;
    bool close_cancelled_ = false;
    bool close_ = false;
    bool screenshot_requested_ = false;
    bool font_texture_stale_ = false;
    std::optional<Image> screenshot_;
    std::vector<std::uint64_t> shot_numbers_;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const Image>>> numbered_shots_;
    std::optional<std::chrono::steady_clock::time_point> repaint_at_;
    std::uint64_t frame_number_ = 0;
    float zoom_ = 1.f;
};

using FrameCallback = std::function<void(Frame&)>;

struct LoopCallbacks {
    // Once, with the toolkit's context current, before the first frame: fonts and theme.
    FrameCallback on_start;
    // Each frame after the windowing system's input reached the toolkit's IO and before
    // the toolkit's new frame: the raw-input hook through which scripted automation moves
    // the pointer, presses buttons and types (io.MousePos, io.MouseDown, io.AddInputCharacter).
    FrameCallback on_raw_input;
    // Each frame, between the toolkit's new frame and its render: the interface.
    FrameCallback on_frame;
    // Between two frames, after `Frame::rebuild_font_texture` was asked for and before the
    // renderer's font texture is made again: rebuild the font atlas (at the new zoom).
    FrameCallback on_rebuild_fonts;
};

// Opens the window with an OpenGL 3.3 core context and the toolkit's context and runs the
// callbacks until the window closes. Between frames the loop sleeps until input arrives or
// a requested repaint is due. Fails with the windowing system's own text when the display
// or the context cannot be had.
std::expected<void, std::string> run(const WindowOptions& options, const LoopCallbacks& callbacks);

// Asks the running loop for a frame from any thread (a worker that has news); does nothing
// while no loop runs.
void wake();

// The display-failure text in the language asked, an empty line, and `detail`.
std::string display_failure_message(bool english, std::string_view detail);

// Tells the user the display could not be initialised: the message on standard error,
// and in a `zenity` error dialog when zenity is on the PATH (run by argv, never a shell).
void report_display_failure(bool english, std::string_view detail);

// The full path of an executable named `name` on the PATH; absent when there is none.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

// Runs a program by argv and waits for it; its exit status, or absent when it could not
// be started or did not exit normally.
std::optional<int> run_and_wait(const std::vector<std::string>& argv);

// Hands a link (mailto:, http:, https:) to the desktop with xdg-open, run by argv without
// waiting; nothing happens when it cannot start.
void open_link(std::string_view url);

// ---- Documents opened from the system ----
// A second `quillery FILE|URL` started by the desktop passes its arguments over a per-user
// local socket to the instance already running on the same display, and exits.

// `$XDG_RUNTIME_DIR/quillery-<display>.sock` (the display's name with what is not a letter,
// digit or dot dropped; "quillery.sock" without a display). None when the runtime folder is
// unset, not absolute, not ours or open to others.
std::optional<std::filesystem::path> document_socket_path();

// Sends an encoded hand-over message (`macopen::encode_message`) to the instance listening
// on the socket, whose owner must be this user. True when it acknowledged it.
bool hand_over_documents(std::string_view message);

// The listening end, run by a thread of its own until destroyed (which stops and joins it
// and removes the socket file it made). Connections from another user are closed unread;
// a message that reads is given to `receive` on that thread.
class DocumentListener {
public:
    struct Impl;
    explicit DocumentListener(std::unique_ptr<Impl> impl);
    ~DocumentListener();
    DocumentListener(const DocumentListener&) = delete;
    DocumentListener& operator=(const DocumentListener&) = delete;

private:
    std::unique_ptr<Impl> impl_;
};
// Starts listening unless another instance answers on the socket (a stale socket file of
// ours is replaced). None when there is no usable runtime folder or another instance runs.
// `receive` returns whether the message was taken (acknowledged to the sender).
std::unique_ptr<DocumentListener> listen_for_documents(std::function<bool(std::string_view)> receive);

// PNG reading and writing through libpng.
std::optional<Image> decode_png(std::span<const unsigned char> bytes);
std::expected<void, std::string> write_png(const std::filesystem::path& path, const Image& image);

}  // namespace quillery::platform
