// The New handwritten font assistant: the setup of a brush font (family, heights, slant,
// connection line, brush, character set, reference ghosts, joined letters and forms) before
// "Create the font" makes it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "app/theme/theme.h"
#include "core/cursive/cursive.h"

namespace quillery::ui::handwritten {

// What the assistant keeps for the run: its setup, the brush chosen and whether it is open.
struct State {
    cursive::Setup setup = cursive::Setup::in_language(true);
    std::size_t brush = 0;  // an index into the presets; their count: no brush
    bool open = false;
};

// What the window is handed for one frame.
struct Context {
    const theme::Palette* palette = nullptr;
    bool english = false;
    const std::vector<brush::Brush>* presets = nullptr;  // the brushes offered
    std::string_view reference;                          // the reference font's name
};

// What the user asked of it in this frame (closing it is kept in the state).
struct Actions {
    bool choose_reference = false;  // Choose…: a reference font from a file
    bool builtin_reference = false; // Inter
    bool create = false;            // Create the font
};

// The window while `state.open`; its fields edit `state.setup`.
Actions draw(const Context& context, State& state);

}  // namespace quillery::ui::handwritten
