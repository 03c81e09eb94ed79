// The New handwritten font window as the application shows it (window.cpp); the creation of
// the font it asks for is the application's (app/app/panels.h `create_handwritten_font`).
#pragma once

namespace quillery::app {
class Session;
}

namespace quillery::ui::handwritten {

struct State;

// The window, every frame while it is open, and its reference font choices applied; true
// when Create was pressed.
bool handwritten_font_window(app::Session& session, State& state);

}  // namespace quillery::ui::handwritten
