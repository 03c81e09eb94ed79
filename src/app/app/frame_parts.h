// Pieces of the main window's frame shared by its source files (not part of the
// module's interface): they draw into the toolkit's current window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app/app.h"
#include "app/theme/theme.h"

namespace quillery::app {

// The 50-point strip across the top: wordmark, document tabs, "+" popup, view tabs.
void top_bar(App& app, const theme::Palette& p, bool english);
// The "+" popup's content: new font, open, recent files.
void new_or_open_menu(App& app, const theme::Palette& p, bool english, bool& new_font, bool& open,
                      std::optional<std::string>& recent);
// The 24-point strip along the bottom.
void status_bar(App& app, const theme::Palette& p, bool english);

// The recovery window ("Fonts to recover") and the internal-error window, with the
// application of their answers.
void recovery_window(App& app);
void internal_error_window(App& app);
// The in-window question about unsaved changes, while one is pending; true when the
// window may close now.
bool unsaved_question_window(App& app);

// The command console window while it is open; a submitted line runs after it is drawn.
void console_window(App& app);
// Its content: the help line, the log and the input row. A submitted line goes to `pending`.
void console_content(const theme::Palette& p, bool english, Console& state, std::optional<std::string>& pending);
void console_input_row(const theme::Palette& p, bool english, Console& state, std::optional<std::string>& pending);
// Each log line in the monospace family: errors in `error`, echoes (">…") in `echo`.
void console_log(const std::vector<ConsoleLine>& log, theme::Rgba echo, theme::Rgba text, theme::Rgba error);

}  // namespace quillery::app

namespace quillery::ui::dock {

// The right dock inside the side panel's window: the upper and lower regions of the view.
void show(const theme::Palette& p, app::App& app);
// One region: its tab strip bound to the slot's remembered tab, then its scroll area.
void upper_region(app::App& app, std::size_t slot, const std::vector<std::string>& labels);
void lower_region(app::App& app, std::size_t slot, const std::vector<std::string>& labels);

}  // namespace quillery::ui::dock

namespace quillery::ui::side {

// The content of the selected upper and lower dock tab of the current view.
void upper_tab_body(app::App& app, std::size_t tab);
void lower_tab_body(app::App& app, std::size_t tab);
// The intermediate layers of the glyph: switch, delete, and add at a chosen position.
void intermediate_layers(const theme::Palette& p, bool english, app::App& app, std::size_t glyph_index);

}  // namespace quillery::ui::side
