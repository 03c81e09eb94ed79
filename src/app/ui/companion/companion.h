// The question asked before a request of the companion application opens a file: "Open a
// file for Quillery Control?" with the file's path, Open and Don't open (Escape declines).
#pragma once

#include <optional>
#include <string_view>

#include "app/theme/theme.h"

namespace quillery::ui::companion {

// What the question is handed for one frame.
struct Context {
    const theme::Palette* palette = nullptr;
    bool english = false;   // the interface language
    std::string_view file;  // the path the request would open
};

// What the user answered in this frame; none while undecided.
struct Actions {
    std::optional<bool> open;  // true: Open; false: Don't open (or Escape)
};

// The modal question, opened when it is not open yet; closed once answered.
Actions draw(const Context& context);

}  // namespace quillery::ui::companion
