// Pieces of the main window's frame shared by its source files (not part of the
// module's interface): they draw into the toolkit's current window.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app/app.h"
#include "app/app/panels.h"
#include "app/theme/theme.h"
#include "app/ui/draw/logo.h"
#include "app/ui/topbar/topbar.h"

namespace quillery::app {

// The 50-point strip across the top: wordmark, document tabs, "+" popup, view tabs.
void top_bar(App& app, const theme::Palette& p);
// The wordmark's eight letters filled once, the second in the accent.
std::vector<ui::draw::LogoLetter> logo_meshes();
// The view tabs of the top bar, in order; Crossing only when the font has a crossing.
std::vector<View> view_tabs(const model::Font& font);

// The document tabs: each document's label and whether it has unsaved changes.
std::vector<ui::topbar::DocumentTab> document_tabs(const App& app);
// The Edit view's area: the tool rail, then the glyph canvas editing the active font.
void edit_view_area(App& app, ui::editview::CanvasContext context);
// The glyph editor's tool options for its current state, with the application behind them.
void edit_tool_options(App& app, ui::editview::CanvasContext context);
// The Edit view with the Liquid tool, a glyph open: the edit line's current glyph when it
// names one, else the font view's cursor glyph, else the first of its selection, else the
// first glyph with liquid strokes, else glyph 0; none in an empty font.
void ensure_liquid_glyph_open(App& app);
// The glyph canvas's context in the Edit view.
ui::editview::CanvasContext edit_canvas_context(App& app);
// Grey textures of placed images for the OpenGL renderer.
std::unique_ptr<ui::draw::ImageCache> gl_image_cache();

// The strips around the central area, drawn in the panel the frame gives them: the top and
// status bars paint their rule in Palette entry 7, then their content; the options strip
// and the tool column get theirs from the frame (app/ui/shell).
void top_bar_strip(const theme::Palette& p, App& app);
void status_bar_strip(const theme::Palette& p, App& app);
void context_bar_frame(App& app, platform::Frame& frame);
void tool_column(App& app);

// The recovery window ("Fonts to recover") and the internal-error window, with the
// application of their answers.
void recovery_window(App& app);
void internal_error_window(Session& session);
// The in-window question about unsaved changes, while one is pending; true when the
// window may close now.
bool unsaved_question_window(App& app);
// The in-window Open field, shown while `app.open_path_field` holds a value.
void open_path_window(App& app);

// The right dock inside the side panel's window: the upper and lower regions of the view.
void dock_panel(const theme::Palette& p, App& app);

// The command console window while it is open; a submitted line runs after it is drawn.
void console_window(App& app);

}  // namespace quillery::app
