// The automation window on the session: opened on a kind, what its window asks each frame,
// live spacing values, and Apply (app/ui/filters/automation_window.cpp).
#pragma once

#include "app/ui/filters/filters.h"

namespace quillery::app {
class Session;
}

namespace quillery::ui::filters {

// Presets the form for `kind` and opens the window on it (or switches it to that kind).
void open(app::Session& session, AutomationForm& form, AutomationKind kind);
// Apply: the "=auto" keys at once for kept-up-to-date spacing, else the automation as the
// current task on a copy of the font (refused while another computation runs).
void apply(app::Session& session, const AutomationForm& form);
// The window, once per frame while it is open, and what its body asked.
void window(app::Session& session, AutomationForm& form);

}  // namespace quillery::ui::filters
