// Pieces of the main window's frame shared by its source files (not part of the
// module's interface): they draw into the toolkit's current window.
#pragma once

#include <optional>
#include <string>

#include "app/app/app.h"
#include "app/theme/theme.h"

namespace quillery::app {

// The 50-point strip across the top: wordmark, document tabs, "+" popup, view tabs.
void top_bar(App& app, const theme::Palette& p, bool english);
// The "+" popup's content: new font, open, recent files.
void new_or_open_menu(App& app, const theme::Palette& p, bool english, bool& new_font, bool& open,
                      std::optional<std::string>& recent);
// The Edit view's area: the tool rail, then the glyph canvas editing the active font.
void edit_view_area(App& app, ui::editview::CanvasContext context);
// The 24-point strip along the bottom.
void status_bar(App& app, const theme::Palette& p, bool english);

// The recovery window ("Fonts to recover") and the internal-error window, with the
// application of their answers.
void recovery_window(App& app);
void internal_error_window(App& app);
// The in-window question about unsaved changes, while one is pending; true when the
// window may close now.
bool unsaved_question_window(App& app);

}  // namespace quillery::app
