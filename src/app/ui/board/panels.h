// The Board view's sections of the inspector: the object inspector and the boards section,
// and the send-to-glyph window they open. Each builds its section's context from the
// session, draws it (board.h) and applies what the user asked.
#pragma once

#include "app/ui/board/commands.h"
#include "app/ui/board/board.h"

namespace quillery::ui::board {

// The properties of the selected objects; a numeric or text field's gesture is one undo step.
void objects_panel(const BoardSession& ctx);
// Applies what the object inspector asked: its steps in order (a field gesture's first change
// holds one undo step, kept when the field lets go if the font changed), then its buttons.
void apply_objects(const BoardSession& ctx, const ObjectsActions& actions);
// The current board's name and counts, the ways to place things on it, its export.
void boards_panel(const BoardSession& ctx);
// The send-to-glyph window while it is open.
void send_window(const BoardSession& ctx);
// The context of the send window this frame.
SendContext send_context(const BoardSession& ctx);
// Applies what the send window asked.
void apply_send(const BoardSession& ctx, const SendActions& actions);

}  // namespace quillery::ui::board
