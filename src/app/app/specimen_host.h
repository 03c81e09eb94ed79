// The Scanned-specimen window's host, built from the application (app/app/specimen_host.cpp);
// the window and its roads are app/ui/specimen's (app/ui/specimen/host.h).
#pragma once

#include "app/ui/specimen/host.h"

namespace quillery::app {

class App;

// The session, `App::specimen`, the ghosts' reference font and the opening of a new document.
ui::specimen::Host specimen_host(App& app);

}  // namespace quillery::app
