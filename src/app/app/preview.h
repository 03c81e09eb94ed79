// The Preview view's regions of the right dock beside the App, whose buttons fire commands of
// the table; the view itself works on the session (app/ui/preview_session).
#pragma once

#include <cstddef>

#include "app/ui/preview_session/preview_session.h"

namespace quillery::app {

class App;

// The preview's regions of the right dock (the upper one's tabs: test sentences, axes and
// features), drawn and applied.
void preview_dock_upper(App& app, std::size_t tab);
void preview_dock_lower(App& app);

}  // namespace quillery::app
