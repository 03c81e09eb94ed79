// The font-info window's reach across the open documents: the host the window is handed
// (the other documents of the family, the number of documents), built from the application
// (app/app/info.cpp). The window and its roads, the family's vertical metrics among them,
// are app/ui/info's (app/ui/info/host.h).
#pragma once

#include "app/ui/info/host.h"

namespace quillery::app {

class App;

// The window's host for this call: the session, `App::info` and the family of the active font.
ui::info::Host info_host(App& app);

}  // namespace quillery::app
