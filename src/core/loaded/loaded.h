// The finishing step every reader of font files ends with, so that a font read from a project,
// `.glyphs`, UFO or designspace file holds the same guarantees whatever its source. It sits
// below the readers so they can call it, and below `open`, which dispatches to them.
#pragma once

#include "core/model/model.h"

namespace quillery::loaded {

// The default master when the font has none, non-finite numbers set back to their defaults
// (counted in `load_notes.repaired`), the glyph-name index rebuilt, component cycles broken
// (named in `load_notes.broken_cycles`) and aligned components placed. With `workers` other than
// 1 the aligned components are first looked at side by side (0: one thread per hardware thread);
// the font is the same whatever the number.
void finish(model::Font& font, unsigned workers = 1);

}  // namespace quillery::loaded
