// The in-window Open field, shown when no system file window can appear: the path of the
// font or source to open, typed by hand.
#pragma once

#include <optional>
#include <string>

#include "app/theme/theme.h"

namespace quillery::ui::openpath {

// What the field is handed for one frame.
struct Context {
    const theme::Palette* palette = nullptr;
    bool english = false;
};

// What the user asked of it in this frame.
struct Actions {
    std::optional<bool> open;  // true: Open (or Enter in the field); false: Cancel (or Escape)
};

// The modal window with the path being typed (`path`, kept by the caller while it is open).
Actions draw(const Context& context, std::string& path);

}  // namespace quillery::ui::openpath
