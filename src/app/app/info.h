// The font-info window's reach across the open documents: the host the window is handed
// (the other fonts of the family, the number of documents, the road that writes the vertical
// metrics into every font of the family), built from the application (app/app/info.cpp). The
// window and its roads are app/ui/info's (app/ui/info/host.h).
#pragma once

#include <cstddef>

#include "app/ui/info/host.h"

namespace quillery::app {

class App;

// The window's host for this call: the session, `App::info` and the family of the active font.
ui::info::Host info_host(App& app);

// Writes the three values into every master of the active font and of the other open fonts
// of its family that differ, one undo step per font changed; the number of fonts changed.
// Values that are not finite are refused: nothing changes.
std::size_t set_family_vertical_metrics(App& app, double ascender, double descender, double line_gap);

}  // namespace quillery::app
