// The export window's host, built from the application (app/app/export_host.cpp); the window
// and its run are app/ui/export's (app/ui/export/host.h).
#pragma once

#include "app/ui/export/host.h"

namespace quillery::app {

class App;

// The session, `App::export_state`, the filter preview's undoing, the connection anchors'
// commands and the font-info window's vertical-metrics warning.
ui::export_::Host export_host(App& app);

}  // namespace quillery::app
