// The App's side of the panels and the menus (not part of the module's interface): the
// menu bodies, which list the command table's entries, and for each view, panel and window
// drawn from app/ui, the functions that build what it is handed from the application state,
// draw it and apply what it asked.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app/app.h"
#include "app/app/export_host.h"
#include "app/ui/addglyphs/session.h"
#include "app/ui/filters/automation_window.h"
#include "app/ui/inspector/fields.h"
#include "app/ui/overview/overview.h"
#include "app/ui/scripts/session_host.h"
#include "core/svg/svg.h"

namespace quillery::plantage {
// The crash reports window, drawn while `REPORTS_OPEN` is set.
void reports_window(app::Session& session, platform::Frame& frame);
}  // namespace quillery::plantage

// ---------------------------------------------------------------------------------
// Menus (the bodies and their entry functions)
// ---------------------------------------------------------------------------------

namespace quillery::menus {

// The position of a node of a glyph's layer for a master; none when any index is out of range.
std::optional<std::pair<double, double>> node_position(const model::Font& font, std::size_t glyph,
                                                       std::string_view master_id,
                                                       std::pair<std::size_t, std::size_t> node);

// The whole menu tree: the top menus in bar order, each shown once it holds an entry.
void menu_bar(app::App& app, MenuCtx& ctx);
// The titles the bar shows now, in bar order.
std::vector<std::string> top_menu_titles(app::App& app);
void file_menu(app::Session& session, MenuCtx& ctx);
void recent_files_menu(app::Session& session, MenuCtx& ctx);
void edit_menu(app::Session& session, MenuCtx& ctx);
void align_nodes_menu(MenuCtx& ctx);
void glyph_menu(app::Session& session, MenuCtx& ctx);
void background_image_menu(MenuCtx& ctx);
void guides_menu(MenuCtx& ctx);
void path_menu(app::Session& session, MenuCtx& ctx);
void curvature_menu(MenuCtx& ctx);
void open_and_join_menu(MenuCtx& ctx);
void flip_menu(MenuCtx& ctx);
void align_contours_menu(app::Session& session, MenuCtx& ctx);
void filters_menu(app::Session& session, MenuCtx& ctx);
void automations_menu(app::Session& session, MenuCtx& ctx);
void view_menu(app::Session& session, MenuCtx& ctx);
void snap_menu(MenuCtx& ctx, bool& changed);
void interface_size_menu(MenuCtx& ctx);
// The ghost reference font: a file, the built-in Inter, the free collection, and what is
// current (its name and short licence text, as the submenu's title shows them).
void reference_menu(app::Session& session, const std::string& name, const std::string& licence, MenuCtx& ctx);
void collection_menu(bool english, MenuCtx& ctx);
void help_menu(app::Session& session, MenuCtx& ctx);

// Tidy up paths: each contour tidied, reversed parts removed, then the contours that can
// no longer draw anything dropped.
void tidy_layer(model::Layer& layer);

// The interface zoom one menu step away: ±0.1, kept within 0.2 … 5.0, to the nearest tenth.
float zoom_step(float factor, int direction);
// The ".glyphs" file name proposed for a family: "/", "\" and ":" become "-".
std::string glyphs_file_name(std::string_view family);

}  // namespace quillery::menus

// ---------------------------------------------------------------------------------
// The export window (its options and run: app/ui/export)
// ---------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------
// The font overview and the welcome screen (on the session: app/ui/overview), the Scripts
// menu's body (app/ui/scripts/session_host.h)
// ---------------------------------------------------------------------------------

namespace quillery::app {

// Builds the font of the assistant's setup and opens it with the brush ready.
void create_handwritten_font(App& app);

}  // namespace quillery::app

// ---------------------------------------------------------------------------------
// The automation window (its form and job: app/ui/filters)
// ---------------------------------------------------------------------------------

// app/ui/filters/automation_window.h
