// The automation hooks of the frame. So far: the screenshot of `--screenshot=`, taken
// at the thirtieth frame and written as a PNG, after which the program ends without
// questions. Scripts and recordings join the frame through the same hooks.
#include <memory>

#include "app/app/app.h"
#include "app/platform/platform.h"

namespace quillery::app {

namespace {

constexpr std::uint32_t screenshot_frame = 30;

struct ScreenshotState {
    std::uint32_t frame_count = 0;
    bool requested = false;
};

void end_without_questions(App& app, platform::Frame& frame) {
    app.modified = false;
    for (auto& slot : app.documents)
        if (slot) slot->modified = false;
    frame.close();
}

void screenshot_step(App& app, platform::Frame& frame, ScreenshotState& state) {
    if (!app.screenshot_path) return;
    if (auto image = frame.take_screenshot()) {
        // A file that cannot be written is not reported: the run still ends.
        (void)platform::write_png(*app.screenshot_path, *image);
        end_without_questions(app, frame);
        return;
    }
    if (state.requested) {
        frame.request_repaint();
        return;
    }
    ++state.frame_count;
    frame.request_repaint();
    if (state.frame_count >= screenshot_frame) {
        state.requested = true;
        frame.request_screenshot();
    }
}

}  // namespace

void install_automation(App& app, const std::vector<std::string>&) {
    if (!app.screenshot_path) return;
    auto state = std::make_shared<ScreenshotState>();
    app.hooks.after_widgets = [state](App& a, platform::Frame& frame) { screenshot_step(a, frame, *state); };
}

}  // namespace quillery::app
