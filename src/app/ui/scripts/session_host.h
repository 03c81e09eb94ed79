// The host of the scripts run from the interface, on the session (app/ui/scripts/session_host.cpp).
#pragma once

#include <memory>

#include "app/ui/scripts/scripts.h"

namespace quillery::app {
class Session;
}

namespace quillery::ui::scripts {

// The run reads the active document, its targets and revision through the session; its
// result replaces the font as one undo step, the edit line following the glyphs it renamed.
std::unique_ptr<Host> session_host(app::Session& session);

}  // namespace quillery::ui::scripts
