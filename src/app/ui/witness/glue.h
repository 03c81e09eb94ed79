// The proofs above the glyph editor's canvas: the strip that sets the glyph being edited among
// other letters, and the table of sidebearings and widths under it, typed in place.
#pragma once

#include <cstddef>
#include <string>

#include "app/session/session.h"
#include "app/ui/witness/witness.h"

namespace quillery::ui::witness {

// The strip, docked at the top of the central area, resizable by its lower edge (90 to 420).
void proof_strip(app::Session& session);
// The table, 90 high, under the strip.
void spacing_panel(app::Session& session, TableState& table);
// Sets one side of the glyph's layer to `value` (a width is never negative). Nothing happens
// when the value already stands; otherwise the first change of a cell's edit pushes the undo
// step (`undo_taken` then set) and the font is touched. True when the glyph changed.
bool set_side(app::Session& session, std::size_t glyph, const std::string& layer_id, SpacingSide side,
              bool& undo_taken, double value);

}  // namespace quillery::ui::witness
