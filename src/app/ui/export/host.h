// The export window on the session: its opening, the automation requests, the start of a run
// on a copy of the active font, the run's messages and the window's actions
// (app/ui/export/host.cpp). The application hands over in the `Host` what is its own: the
// filter preview put back before the font is copied, the connection anchors' commands and the
// font-info window's vertical-metrics warning (app/app/export_host.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ui/export/export.h"

namespace quillery::app {
class Session;
}
namespace quillery::platform {
class Frame;
}

namespace quillery::ui::export_ {

// What the window's roads reach: the session (which also puts back a previewed filter), the
// window's state, and from the application the commands that refresh and remove the stale
// connection anchors, and the font-info window's vertical-metrics warning with its buttons.
struct Host {
    app::Session& session;
    State& state;
    std::function<void()> refresh_anchors;
    std::function<void()> remove_anchors;
    std::function<void()> vertical_metrics;
};

// The window's per-frame step: while closed it only forgets the opening's preparation; while
// open it prepares the opening, carries out an automation request, takes the run's messages
// and draws the window.
void window(const Host& host, platform::Frame& frame);
// The part of that step that needs no window: preparation, request and messages.
void frame_step(const Host& host);
// Starts a run on the active font with the window's options.
void begin_export(const Host& host);
// The words after "export" on an automation line: opens the window and leaves the request
// that the next frame carries out.
void scenario_export(State& state, const std::vector<std::string>& words);
// The program ends: a running export is cancelled and its thread awaited.
void stop_runs(State& state);

}  // namespace quillery::ui::export_
