// The inspector's side on the session: the upper region of the right dock, whose sections
// show and edit what the current view holds. The sections draw in app/ui/inspector from what
// they are handed; the functions here build what each is handed and apply what it returns
// through the session's undo steps. What the application does for them beyond the session
// comes in the `InspectorHost`'s roads, built by the application (app/app/inspector.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/ui/draw/draw.h"
#include "app/ui/inspector/inspector.h"
#include "app/ui/side/side.h"
#include "core/curvature/curvature.h"
#include "core/geom/geom.h"
#include "core/model/declarations.h"
#include "core/scan/scan.h"
#include "core/seam/seam.h"

namespace quillery::app {

class Session;

// The box of the contours of the glyph's displayed layer, components left out.
std::optional<geom::Rect> layer_contour_bounds(const app::Session& session, std::size_t glyph_index);
// The angle of a guide through `a` towards `b`: 0 to 180 degrees, to a tenth, 180 folded to 0.
double guide_angle_through(geom::Point a, geom::Point b);
// Light and bold masters drawn from the current master's brush strokes, on a weight axis;
// one undo step when they were made, the error reported otherwise.
void weight_axis_from_brush(app::Session& session);
// The Glyph menu's guides and background image (glyph_menu.cpp).
// A guide at the centre of the node selection (else half the advance and half the
// x-height) in the open glyph's edited layer, or among the current master's guides.
void add_symmetry_guide(app::Session& session, bool global, double angle);
// The placed image of each target's edited layer: 0 removed, 1 fitted from the
// baseline to the cap height, 2 from the descender to the ascender, 3 its followed
// transform reset. One undo step, kept only when something changed.
void background_image_action(app::Session& session, std::uint8_t mode);
// Glyph › Background image › Place an image…: an image file chosen by the user, placed
// on the open glyph's edited layer and fitted from the descender to the ascender.
void place_background_image(app::Session& session);
// A guide of the edited layer through the first of exactly two selected nodes, at the
// angle of the line to the second.
void guide_through_selected_nodes(app::Session& session);

}  // namespace quillery::app

namespace quillery::ui::side {

// The frames of the sections and the last item's response live with the sections that
// draw what they are handed (app/ui/inspector).
using ui::inspector::framed;
using ui::inspector::last_item_response;
using ui::inspector::section_frame;
// "No active glyph: …", in a section frame.
using ui::inspector::no_active_glyph_note;

// What the application does for the sections that the session does not hold.
struct InspectorRoads {
    std::function<void()> build_composites;
    std::function<void(std::size_t glyph, std::size_t component, bool aligned)> align_component;
    std::function<std::set<std::size_t>()> selected_contour_groups;  // the contours the node selection touches
    std::function<std::optional<seam::Seam>()> selected_seam;        // the seam the node selection designates
    std::function<seam::Params()> next_seam_params;                  // those of the next seam, from the settings
    std::function<void()> sew;
    std::function<void()> unsew;
    std::function<void()> harmonize_nodes;
    std::function<void()> balance_handles;
    std::function<void()> smooth_joins;
    std::function<void()> trace_image;  // the vectorizing filter on the placed image
};

// What the inspector's sections reach: the session, the inspector's own states and the roads.
struct InspectorHost {
    app::Session& session;
    InspectorLayout& layout;
    ColourState& colour;
    InspectorRoads roads;
};

// The Edit view's Properties tab.
void properties_stack(const InspectorHost& host);

// The identity fields (name, code points, both groups) follow the inspected glyph: loaded
// when another glyph comes to be inspected, or once a commit asked for the model's form.
void load_identity_fields(app::Session& session, std::size_t glyph_index);

// The Glyph tabs: a note without target, the batch section for several, else the identity
// of the one glyph, its components and its anchors.
void glyph_sections(const InspectorHost& host);
// Renames the glyph from a typed text (trimmed); true when it was renamed. An empty or
// taken name is refused with a status message and the Name field shows the name again.
bool rename_glyph(app::Session& session, std::size_t glyph_index, std::string_view text);
// "12 glyphs selected" and the batch commands on the targets.
void multi_selection(const InspectorHost& host, std::size_t count);
// The current master's anchors and components of the glyph, under their headers; nothing
// when the glyph has no layer there (or, for components, none in it).
void anchors_section(const InspectorHost& host, std::size_t glyph_index);
void components_section(const InspectorHost& host, std::size_t glyph_index);
// The batch commands of the sections, on every master layer of the target glyphs, one undo
// step kept only when a layer changed: 0 corrects contour directions, 1 rounds coordinates,
// 2 adds the usual anchors a layer lacks, 3 snaps components onto their anchors.
void master_layers_command(app::Session& session, std::uint8_t command);

// ---- Colour glyphs and palettes ----
// One whole-font undo step labelled `label` around `change`, kept only when the font changed;
// true when it did (the font is then touched).
bool colour_step(app::Session& session, std::string_view label, const std::function<void(model::Font&)>& change);
// The Colour header and section of one glyph (app/ui/inspector `draw_colour`), its actions
// applied as whole-font steps.
void colour_section(const InspectorHost& host, std::size_t glyph_index);
// The palette section under the "Colours" header of the Font view's dock.
void palette_header_section(const InspectorHost& host);
// The font's palettes: chooser, colours with picker, hexadecimal field and usage, actions.
void palette_section(const InspectorHost& host);

// The sections of the properties stack, for the glyph and its edited layer `layer_id`, each
// in its frame under the header the stack drew. `bearings` are the shown layer's side
// bearings (none without a drawing).
void metrics_section(app::Session& session, std::size_t glyph_index, const std::string& layer_id, const model::Layer& shown,
                     const std::optional<std::pair<double, double>>& bearings);
// How many times the properties stack measured side bearings (they are kept while the shown
// layer and the revision stay as they are).
std::uint64_t sidebearings_measured();
void transform_section(const InspectorHost& host, std::size_t glyph_index, const model::Layer& layer,
                       const std::string& layer_id);
void background_image_section(const InspectorHost& host, std::size_t glyph_index, const std::string& layer_id,
                              const scan::ScanImage& image);
void guides_section(app::Session& session, const std::vector<model::Guide>& global, const std::vector<model::Guide>& local);
void kerning_section(const InspectorHost& host, std::size_t glyph_index, const std::string& layer_id);
void interpolation_section(app::Session& session, std::size_t glyph_index, const std::vector<model::Contour>& contours,
                           const std::string& layer_id);
void curvature_section(const InspectorHost& host, const std::vector<curvature::CurvatureJump>& jumps,
                       const std::set<std::pair<std::size_t, std::size_t>>& selection, std::size_t kinks,
                       std::size_t joins);
void path_actions(app::Session& session);
// The Seam header and its body (app/ui/inspector `draw_seam`): the selected seam changed in
// every master of the glyph and solved again, one "Seam setting" step per gesture, or the
// settings of the next seam; Sew and Unsew.
void seam_stack_entry(const InspectorHost& host, std::size_t glyph_index, const std::string& layer_id,
                      const model::Layer& layer);

// A transformation button of the Transform section: 0 Move, 1 Scale, 2 Rotate left,
// 3 Rotate right, 4 Slant, with the section's parameters; `label` is recorded as the
// last action after "panneau › ".
void transform_command(const InspectorHost& host, std::uint8_t button, std::string_view label);

}  // namespace quillery::ui::side
