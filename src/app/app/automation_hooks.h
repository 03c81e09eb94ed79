// The automation hooks of the frame (automation.cpp, which installs them with the
// recording's and the slow-frame report's): the script player's input, the screenshot of
// automated runs with its state dump, the accessibility survey; and the interface scripts'
// command lines (scenario.cpp).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/ui/common/common.h"

struct ImGuiIO;
struct ImGuiContext;

namespace quillery::platform {
class Frame;
}

namespace quillery::app {

class App;
struct Automation;

// Raw-input hook: steps the script player with the frame's input and the texts of the
// last frame, then runs the action lines it produced, timing each.
void script_raw_input(App& app, ImGuiIO& io);
// One application command line of an interface script.
void scenario_step(App& app, std::string_view line);
// Frame start: an accessibility survey asked by the script is armed for the next update.
void accessibility_request(Automation& automation);
// Per-frame update: the armed survey runs on the widgets of the last frame and prints.
void accessibility_update(App& app, std::span<const ui::common::Element> last_frame);
// End of the frame, with the widgets it recorded: the screenshot countdown, its file,
// the state dump and the closing of the window; the script's texts for the next frame.
void automation_hooks(App& app, platform::Frame& frame, std::span<const ui::common::Element> elements,
                      ImGuiContext* context);
// The plain-text state dump of screenshot runs (French).
std::string state_dump(const App& app);

}  // namespace quillery::app
