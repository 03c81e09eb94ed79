// The host of the scripts run from the interface, on the session (app/ui/scripts/session_host.cpp),
// and the body of the Scripts menu (app/ui/scripts/menu.cpp).
#pragma once

#include <memory>

#include "app/ui/scripts/scripts.h"

namespace quillery::app {
class Session;
}
namespace quillery::ui::menus {
struct MenuCtx;
}

namespace quillery::ui::scripts {

// The run reads the active document, its targets and revision through the session; its
// result replaces the font as one undo step, the edit line following the glyphs it renamed.
std::unique_ptr<Host> session_host(app::Session& session);

// The body of the Scripts menu: the window, any Lua file, the scripts folder's files, the
// plug-ins' submenus and the plugins folder, listed afresh each time.
void menu_entries(app::Session& session, menus::MenuCtx& ctx);

}  // namespace quillery::ui::scripts
