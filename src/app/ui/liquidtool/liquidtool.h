// The Liquid view's operations on the session: its interface-script commands, Apply and
// Apply to all with their status lines, the matter being edited, the base captured before a
// glyph's first stroke, the cached preview outline, and keeping the view's glyph in step
// with the glyph editor's edit line.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session/session.h"
#include "app/ui/liquid/liquid.h"
#include "core/glyphdata/glyphdata.h"

namespace quillery::ui::liquid {

// The preview outlines the application keeps for the Liquid view, by glyph name.
using PreviewCache = std::map<std::string, PreviewCacheEntry, std::less<>>;

// One interface-script command of the Liquid view: the first word selects it, the others are
// its arguments. Unknown words, a missing active glyph where one is needed, and missing or
// unreadable numbers (non-finite ones included) do nothing and report nothing. Every change
// is one undo step, kept only when the font changed.
void run_command(app::Session& session, const std::vector<std::string>& words);

// Writes the glyph's liquid outline into the current master: one step, a status line naming
// the glyph, and the first master the new outline cannot interpolate with. When no outline
// can be built nothing changes, no step is kept and the status says so.
void apply_to_glyph(app::Session& session, std::size_t glyph_index);
// Writes every glyph with strokes into the current master, in one step, and counts them.
void apply_all(app::Session& session);

// Before a glyph's first stroke: its drawing in every master becomes the liquid base, or the
// base is emptied when it has no drawing at all. Nothing when it already has strokes.
void ensure_base(model::Font& font, std::size_t glyph_index);
// The matter a style value is written to: the master's own when it has one, otherwise the
// font-wide matter (created with the defaults when absent).
model::LiquidStyle& style_mut(model::Font& font, std::string_view master_id);
model::LiquidStyle& style_mut(app::Session& session);

// The glyph the view shows, as an index into the active font; none when it names no glyph.
std::optional<std::size_t> active_glyph(const app::Session& session);

// The outline of the glyph's strokes for the current master, from `cache` when its
// inputs have not changed; none when it has no strokes or no outline can be built.
std::optional<LiquidPreview> preview_outline(app::Session& session, PreviewCache& cache, std::size_t glyph_index);

// ---- Node operations on the shown glyph's strokes ----
// Each acts on the effective selection, is one step kept only when the strokes changed, and
// skips pairs that address no node.

// The selection becomes that one node, which also becomes the active one.
void select_only(app::Session& session, NodeRef node);
// Joins two strokes by one selected end of each (the first such pair of different strokes).
void join_ends(app::Session& session, std::size_t glyph_index);
// Cuts strokes in two at every selected inner node; the cut node belongs to both parts.
void cut_at_nodes(app::Session& session, std::size_t glyph_index);
// A node at the mean of the two ends of every segment whose both ends are selected.
void insert_midpoints(app::Session& session, std::size_t glyph_index);
// Selected inner nodes move half-way towards the mean of their neighbours' old positions.
void smooth_nodes(app::Session& session, std::size_t glyph_index);
// (stroke, node, new x, new y) of `smooth_nodes`, from the strokes as they are.
struct SmoothedNode {
    std::size_t stroke = 0;
    std::size_t node = 0;
    double x = 0.0;
    double y = 0.0;
};
std::vector<SmoothedNode> smoothed_positions(const std::vector<NodeRef>& selected,
                                             const std::vector<model::LiquidStroke>& strokes);
// Removes the selected nodes, and every stroke left without nodes.
void delete_nodes(app::Session& session, std::size_t glyph_index);

// ---- The canvas ----

// The radius of a new node at pen pressure `pressure`.
double node_radius(const model::LiquidStyle& style, double pressure);
// Acts on one frame's gesture of the canvas: drawing strokes and drops, picking, moving and
// the marquee, radii by the wheel, and the keys.
void apply_gesture(app::Session& session, const CanvasGesture& gesture, double pressure);
// The Liquid tool's area in the glyph editor: the options bar in `options`, then the canvas.
void options_frame(app::Session& session);
// The side panel: the matter, written as one step per slider drag or click.
void matter_frame(app::Session& session);
// Writes the edited matter: a slider's whole drag (`field` ≠ 0) is one step, a click one step.
void write_matter(app::Session& session, const model::LiquidStyle& style, ImGuiID field);
// The canvas, the ghost behind it from `ghost_of`.
void canvas_frame(app::Session& session, PreviewCache& cache, const draw::GhostSource& ghost_of);

// Decimal notation only: "inf", "nan" and anything not wholly a number give none.
std::optional<double> parse_number(std::string_view word);

}  // namespace quillery::ui::liquid

namespace quillery::ui::side {

// The inspector's Liquid tabs while the Liquid tool is current: the Result tab previews the
// shown glyph's outline with its counts; the Glyphs tab counts the glyphs with strokes, adds
// glyphs by a short request and picks the shown glyph from a grid.
void liquid_result_tab(app::Session& session, liquid::PreviewCache& cache);
// What adds the glyphs of a request to the font: the Add glyphs window's own operation.
using AddGlyphs = std::function<bool(const std::vector<glyphdata::RequestEntry>&)>;
void liquid_glyphs_tab(app::Session& session, liquid::PreviewCache& cache, std::string& request,
                       const AddGlyphs& add_glyphs);
// The request of the Glyphs tab: entries added to the font, the first that names a glyph of it
// becomes the shown one; the field empties. A request that reads as nothing changes nothing.
void liquid_request(app::Session& session, std::string& request, const AddGlyphs& add_glyphs);

}  // namespace quillery::ui::side

namespace quillery::ui::editview {

// Keeps the Liquid view's glyph and the glyph editor's edit line in step: the view follows
// the edit line unless the view itself changed glyph since the last call, in which case the
// edit line follows the view.
void sync_liquid_glyph(app::Session& session);

}  // namespace quillery::ui::editview
