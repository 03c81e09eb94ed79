// The inspector as the application hands it over: the session, the inspector's states and
// the roads of what the sections ask beyond the session (app/ui/inspector/host.h); and the
// upper region of the right dock, which shows the sections of the current view.
#pragma once

#include <cstddef>

#include "app/app/app.h"
#include "app/app/panels.h"
#include "app/ui/info/host.h"
#include "app/ui/inspector/host.h"

namespace quillery::app {

// The inspector's sections on the application's session and states.
ui::side::InspectorHost inspector_host(App& app);

// The upper region's content for the current view and its selected tab.
void inspector(App& app, std::size_t tab);

}  // namespace quillery::app
