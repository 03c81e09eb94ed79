// The glyph editor's commands on its node selection and on the target glyphs: aligning and
// spreading, duplicating, scaling and rotating, curvature, joining strokes and stroke ends
// (glyph_commands.cpp); the weight axis drawn from the brush, the guides and the background image
// of the Glyph menu with the inspector's side (app/ui/inspector/host.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

#include "app/ui/inspector/host.h"
#include "core/model/declarations.h"

namespace quillery::app {

class App;
class Session;

// The contours the node selection touches, sorted, without repeats.
std::set<std::size_t> selected_contour_groups(const app::Session& session);
// Aligns (modes 0 to 5) or spreads (6 horizontally, 7 vertically) the selected nodes
// of the open glyph.
void align_nodes(app::Session& session, std::uint8_t mode);
// Spreads the selected contours with equal gaps, in every target glyph.
void distribute_contours(app::Session& session, bool horizontal);
// Copies the selected contours (all of them when nothing is selected) 20 units up and
// to the right, and selects the copies.
void duplicate_contours(app::Session& session);
// Scales or rotates (radians, counter-clockwise) the selected nodes, or whole layers,
// about the centre of their bounds; every node is then rounded.
void scale_selection(app::Session& session, double factor);
void rotate_selection(app::Session& session, double angle);
// Curvature: line-to-curve joins, Tunni balance and harmonizing on the target glyphs;
// sliding a node along its curve and the star flag on the open glyph.
void smooth_line_curve_joins(app::Session& session);
void balance_handles(app::Session& session);
void harmonize_nodes(app::Session& session);
void slide_node(app::Session& session, double distance);
void toggle_star_node(app::Session& session);
// Joins the open strokes whose ends touch (within `touching_tolerance`) in every target
// glyph; clears the canvas's touching-ends hint and the selection.
void join_touching_strokes(app::Session& session);
// Joins the two selected open ends by a straight segment; when they cannot be joined,
// joins touching strokes instead.
void join_selected_ends(app::Session& session);
// Sets the cut angle of the selected ends of open contours in every target glyph, or
// makes them round (none).
void set_node_stroke_param(app::Session& session, std::optional<double> cap);
// The box of the curves of the glyph's displayed layer (its edited layer until inked
// strokes are drawn as outlines); components, anchors and guides do not count.
std::optional<geom::Rect> layer_bounds(const app::Session& session, std::size_t glyph_index);
// The seam designated by the first selected node that carries a seam id.
std::optional<seam::Seam> selected_seam(const app::Session& session);

}  // namespace quillery::app
