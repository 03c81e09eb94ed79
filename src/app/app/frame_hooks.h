// Where interface automation (scripts, recordings, screenshots, surveys) joins the frame,
// and what automated runs keep between frames (automation.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/record/record.h"
#include "app/script/script.h"

namespace quillery::platform {
class Frame;
}

namespace quillery::app {

class App;

// The places where interface automation (scripts, recordings, screenshots, surveys) joins
// the frame. Each is empty in an ordinary run; `install_automation` fills them.
struct FrameHooks {
    // Before the toolkit's new frame, while its raw input (pointer, buttons, keys, typed
    // text) may still be changed.
    std::function<void(App&, platform::Frame&)> raw_input;
    // First step of the frame, before anything is drawn.
    std::function<void(App&, platform::Frame&)> frame_start;
    // After every panel and window of the frame is drawn, before the focus ring: the
    // frame's widget registry is complete here.
    std::function<void(App&, platform::Frame&)> after_widgets;
    // At the end of the update, after the recovery and internal-error windows.
    std::function<void(App&, platform::Frame&)> after_update;
};

// Interface automation: the options that ask for it, the scripted player and what the
// frame hooks of automated runs keep between frames.
struct Automation {
    std::optional<std::string> script_path;
    std::optional<std::string> record_path;
    std::optional<std::string> screenshot;            // the file "--screenshot=" names
    std::optional<script::Player> script_player;      // from the last "--script=" that could be read
    std::vector<script::ScreenText> script_elements;  // the labelled texts of the last frame
    bool dump_state = false;                          // "--dump": the state dump after the screenshot
    std::uint32_t frame_count = 0;                    // frames drawn in screenshot mode
    float slowest_scenario_frame_ms = 0.f;
    float slowest_command_ms = 0.f;
    std::uint8_t a11y_survey = 0;  // 0 idle, 1 asked by the script, 2 armed: the next update prints
    FrameHooks hooks;
    // The film of "--record=", from start-up to the end of the run.
    std::optional<record::Recorder> recorder;

    // Whether any automation option is in use.
    bool run() const { return screenshot.has_value() || script_path.has_value() || record_path.has_value(); }
};

// Fills the application's frame hooks for the automation options of `args`
// (`--screenshot=`, `--script=`, `--record=`); leaves them empty otherwise.
void install_automation(App& app, const std::vector<std::string>& args);

}  // namespace quillery::app
