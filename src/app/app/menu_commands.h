// The menus' passes out of sight (menus.cpp), the Path menu's road and members, the Glyph
// menu's layer commands and a few File and Help entries (menu_commands.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "app/ui/menus/menus.h"

namespace quillery::model {
struct Layer;
}

namespace quillery::app {

class App;
class Session;

// The Activate pass of a pending request, then the Collect pass while the search field
// holds text; at the start of the frame, before any panel.
void menu_passes(App& app);
// Runs the whole menu tree in a Collect or Activate pass, out of sight.
void run_menus_hidden(App& app, ui::menus::MenuCtx& ctx);
// The Path menu's road: a copy of each target glyph's edited layer changed by
// `operation` (an error fails the whole command) and put back as one undo step kept
// only when something changed; the editor's selection is cleared in every case.
bool run_target_layers_command(Session& session, const std::function<std::optional<std::string>(model::Layer&)>& operation);
// The node selection a layer command honours: the editor's in the Edit view, else none.
std::set<std::pair<std::size_t, std::size_t>> applicable_selection(const Session& session);
// Subtracts (1), intersects (2) or excludes (3) the chosen contours of the open glyph.
void combine_chosen(Session& session, std::uint8_t code);
// The Path menu's members and the Glyph menu's layer commands.
void remove_overlap_command(Session& session);
void retract_handles_command(Session& session);
void make_selected_node_first(Session& session);
void add_anchors(Session& session);
void decompose_components(Session& session);
void add_tangent_nodes_command(Session& session);
void flip_selection(Session& session, bool horizontal);
void align_contours_command(Session& session, std::uint8_t kind);
void open_at_node(Session& session);
void open_selected_corners(Session& session);
void reconnect_selected_nodes(Session& session);
// The Help menu's Welcome screen and File's Export as .glyphs.
void welcome_screen(App& app);
void export_glyphs_file(Session& session);
// File › Cross with another font…: the open font crossed with a chosen one, as a new document.
void cross_with_file(App& app);

}  // namespace quillery::app
