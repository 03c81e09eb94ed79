// The pointer cursor of the Board view's objects canvas.
#pragma once

#include "app/platform/cursors.h"
#include "app/ui/board/board.h"

namespace quillery::ui::board {

// The cursor over the objects canvas with that tool chosen.
platform::Cursor cursor_of(BoardTool tool);

}  // namespace quillery::ui::board
