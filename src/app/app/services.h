// The services from outside (services.cpp): documents and links handed over by the desktop,
// companion requests, the update check, the crash reports window. What they keep is the
// App's (`companion_request` and the fields beside it).
#pragma once

namespace quillery::platform {
class Frame;
}

namespace quillery::app {

class App;

// Files handed over by the desktop, opened as dropped files are.
void open_from_system(App& app);
// One frame of companion requests: arrival, matching, opening, waiting.
void companion_requests(App& app, platform::Frame& frame);
// The same without a window, at input time `now` (seconds); true while a held request
// waits and wants another look 200 ms later. `focus` is set when the window should
// come to the front.
bool companion_step(App& app, double now, bool& focus);
// The question before a companion request opens a file; the crash reports window; the
// update check's answer on the status line.
void services_windows(App& app, platform::Frame& frame);
// The check at launch: when allowed and a day has passed since the last one.
void launch_update_check(App& app);

}  // namespace quillery::app
