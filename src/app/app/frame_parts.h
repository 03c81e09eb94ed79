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
void top_bar(App& app, const theme::Palette& p);
// The body of the "Open another font" popup, 220 points wide: new font, open, and the six
// most recent files. It only raises requests: the flags, or the path to open.
void open_font_popup(bool& new_font, bool& open, const settings::Settings& settings, std::string& path);
// The label of a recent file: its last component, or the whole path when that component is
// missing or names the current or the parent folder.
std::string recent_label(std::string_view path);
// The body of the More views menu: one selectable button per entry; a click sets `view`
// and closes the menu.
struct MoreViewsEntry {
    View view = View::Font;
    std::string fr;
    std::string en;
};
void more_views_menu(const std::vector<MoreViewsEntry>& entries, View current, View& view);
// The Edit view's area: the tool rail, then the glyph canvas editing the active font.
void edit_view_area(App& app, ui::editview::CanvasContext context);
// The 24-point strip along the bottom.
void status_bar(App& app, const theme::Palette& p);

// The strips around the central area, drawn in the panel the frame gives them: each paints
// its rule in Palette entry 7 (the tool column in `border`), then its content.
void top_bar_strip(const theme::Palette& p, App& app);
void status_bar_strip(const theme::Palette& p, App& app);
void context_bar_frame(theme::Rgba border, App& app);
void tool_column(theme::Rgba border, App& app);

// The recovery window ("Fonts to recover") and the internal-error window, with the
// application of their answers.
void recovery_window(App& app);
void internal_error_window(App& app);
// The in-window question about unsaved changes, while one is pending; true when the
// window may close now.
bool unsaved_question_window(App& app);
// The in-window Open field, shown while `app.open_path_field` holds a value.
void open_path_window(App& app);

// The command console window while it is open; a submitted line runs after it is drawn.
void console_window(App& app);
// Its content: the help line, the log and the input row. A submitted line goes to `pending`.
void console_content(const theme::Palette& p, Console& state, std::optional<std::string>& pending);
void console_input_row(const theme::Palette& p, Console& state, std::optional<std::string>& pending);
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
void intermediate_layers(const theme::Palette& p, app::App& app, std::size_t glyph_index);

}  // namespace quillery::ui::side
