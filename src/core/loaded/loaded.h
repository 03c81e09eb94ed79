// The finishing step every reader of font files ends with, so that a font read from a project,
// `.glyphs`, UFO or designspace file holds the same guarantees whatever its source. It sits
// below the readers so they can call it, and below `open`, which dispatches to them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/model/declarations.h"

namespace quillery::loaded {

// The layers whose aligned components placing would move, as (glyph index, layer key) in glyph
// order: each layer is tried on a copy against the font as it is, the glyphs side by side on up
// to `workers` threads (0: the machine's).
std::vector<std::pair<std::size_t, std::string>> aligned_would_move(const model::Font& font, unsigned workers);

// The default master when the font has none, non-finite numbers set back to their defaults
// (counted in `load_notes.repaired`), the glyph-name index rebuilt, component cycles broken
// (named in `load_notes.broken_cycles`) and aligned components placed. With `workers` other
// than 1, the aligned components are first looked at side by side (`aligned_would_move`), and
// placed only when one would move; the font is the same either way. `aligned_checked`: the
// reader has just taken the aligned flag off every component of the layers `aligned_would_move`
// gives for the font it hands over, so that where the steps before change nothing, none would
// move and none is looked at again.
void finish(model::Font& font, unsigned workers = 1, bool aligned_checked = false);

// Notes in `load_notes` the kerning pairs whose side names a kerning group the font does not
// define, and the glyphs that are members of two kerning groups of one side: the sources'
// readers call it on the font they hand over.
void note_kerning_groups(model::Font& font);

// What a reader knows of the font it hands over, which spares the finishing that work.
struct Known {
    bool aligned_checked = false;  // as above
    bool indexed = false;  // the glyph-name and character indexes are those of the font's glyphs
    bool acyclic = false;  // `component_cycle` finds none in the font as it is
};
// The same with what the reader knows. With `workers` other than 1, the repair and the search
// for component cycles run side by side.
void finish(model::Font& font, unsigned workers, Known known);

}  // namespace quillery::loaded
