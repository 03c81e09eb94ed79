// The Crossing view's operations on the session: keeping its entries in step with the active
// font's crossing record, switching one glyph's mode or every glyph to its advised mode, opening
// a glyph, and the frames of the view and of the inspector's crossing section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/session/session.h"
#include "app/ui/cross/cross.h"

namespace quillery::ui::cross {

// Brings the crossing state up to date with the active font's crossing record; cheap when the
// record is the one the entries were built from; a font without record leaves the state alone.
void refresh(const app::Session& session, CrossViewState& state);

// Puts the glyph of entry `entry` in morph (column 0) or swap (column 1) mode: one whole-font
// step when the mode changes, nothing when it already is that mode; the glyph editor keeps only
// names that still exist.
void choose_mode(app::Session& session, const CrossViewState& state, std::size_t entry, std::uint8_t column);
// Every listed glyph whose mode differs from its advice is switched, in one step; nothing when
// every glyph already follows it.
void swap_above_threshold(app::Session& session, const CrossViewState& state);
// Opens the glyph in the Edit view; a name the font no longer holds is ignored.
void open_glyph(app::Session& session, const std::string& name);

// The central view for the Crossing view: draws it and applies what was asked.
void view(app::Session& session, CrossViewState& state);
// The inspector's content in the Crossing view: draws it and applies what was asked.
void side_section(app::Session& session, CrossViewState& state);

// The Crossing view's options: the list filter with its counts, the swap point (one undo
// step per gesture) and the summary; a font not made by crossing gets the menu's hint.
void options_bar(app::Session& session, CrossViewState& state);

}  // namespace quillery::ui::cross
