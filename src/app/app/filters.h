// The filter dialog's host, built from the application (app/app/filter_host.cpp); the dialog,
// its live preview and the path filters are app/ui/filters's (app/ui/filters/host.h).
#pragma once

#include "app/ui/filters/host.h"

namespace quillery::app {

class App;

// The session, `App::filter_state`, `App::preview` and `App::preview_key`.
ui::filters::Host filter_host(App& app);
// The application's road to `ui::filters::cancel_preview`, taken before anything saves,
// copies or replaces the font for good.
void cancel_preview(App& app);

}  // namespace quillery::app
