// The finishing step every reader of font files ends with, so that a font read from a project,
// `.glyphs`, UFO or designspace file holds the same guarantees whatever its source. It sits
// below the readers so they can call it, and below `open`, which dispatches to them.
#pragma once

#include <cstddef>
#include <functional>

#include "core/model/model.h"

namespace quillery::loaded {

// Runs `body` once for every index below `count`, in any order and possibly side by side; it
// returns when all have run. A reader with threads passes its own loop.
using ForEach = std::function<void(std::size_t count, const std::function<void(std::size_t)>& body)>;

// The default master when the font has none, non-finite numbers set back to their defaults
// (counted in `load_notes.repaired`), the glyph-name index rebuilt, component cycles broken
// (named in `load_notes.broken_cycles`) and aligned components placed. With a `for_each`, the
// aligned components are first looked at side by side through it; the font is the same either way.
void finish(model::Font& font, const ForEach& for_each = {});

}  // namespace quillery::loaded
