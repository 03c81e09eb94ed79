// The Add glyphs window on the session (app/ui/addglyphs/session.cpp).
#pragma once

#include <vector>

#include "app/ui/addglyphs/addglyphs.h"

namespace quillery::app {
class Session;
}

namespace quillery::ui::addglyphs {

// The Add glyphs window while `State::open` is set, and what it asked for.
void show(app::Session& session, State& state);
// Adds the entries the font does not have yet, in one undo step; selects them and shows
// every glyph. Only a status message when none is new, or when a new name is one the
// export would refuse (then nothing is added); true when glyphs were added.
bool add_glyphs(app::Session& session, const std::vector<glyphdata::RequestEntry>& entries);
// Adds what a language lacks, in one undo step; only a status message when nothing is missing.
void add_language(app::Session& session, const glyphdata::langues::Language& language);

}  // namespace quillery::ui::addglyphs
