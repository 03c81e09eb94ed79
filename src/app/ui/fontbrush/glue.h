// The Font brush window's operations on the session: opening on the edited master's
// inked layers, the live application of the trial brush, Apply (to every master in
// proportion when asked), Cancel, the per-frame window and its interface-script line.
#pragma once

#include <string>
#include <vector>

#include "app/session/session.h"
#include "app/ui/fontbrush/fontbrush.h"

namespace quillery::ui::fontbrush {

// Opens the window on the inked layers of the edited layer id; false, with a status line,
// when there is none. The opening font is held, not pushed: a use of the window that changes
// nothing leaves no step.
bool open(app::Session& session, State& s);
// Gives every entry's layer the trial brush scaled by the factor, from the brushes recorded
// at opening (repeated applications do not compound).
void apply_live(app::Session& session, State& s);
// Apply: the live result, carried to the other masters in proportion when asked; one undo
// step when the font changed; closes the window.
void commit(app::Session& session, State& s);
// Cancel: writes back the brushes of opening (one step when other steps came between,
// none otherwise) and closes the window.
void cancel(app::Session& session, State& s);
// The words after "fontbrush" in a script line: a preset name in any ASCII case, a finite
// factor, "apply".
void run_command(app::Session& session, State& s, const std::vector<std::string>& words);
// Each frame: cancels when the document or the entries no longer match, applies changes
// live, draws the window and acts on its buttons.
void frame_window(app::Session& session, State& s);

}  // namespace quillery::ui::fontbrush
