// The inspector: the upper region of the right dock, whose sections show and edit what
// the current view holds (not part of the module's interface). The sections draw in
// app/ui/inspector from what they are handed; the functions here build what each is
// handed and apply what it returns through the App's undo steps.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app/app.h"
#include "app/app/panels.h"
#include "app/ui/common/common.h"
#include "app/ui/info/host.h"
#include "app/ui/inspector/inspector.h"
#include "core/curvature/curvature.h"

namespace quillery::app {

// The box of the contours of the glyph's displayed layer, components left out.
std::optional<geom::Rect> layer_contour_bounds(const app::Session& session, std::size_t glyph_index);

}  // namespace quillery::app

namespace quillery::ui::side {

// The frames of the sections and the last item's response live with the sections that
// draw what they are handed (app/ui/inspector).
using ui::inspector::framed;
using ui::inspector::last_item_response;
using ui::inspector::section_frame;

// The upper region's content for the current view and its selected tab.
void inspector(app::App& app, std::size_t tab);

// The Edit view's Properties tab.
void properties_stack(app::App& app);
// "No active glyph: …", in a section frame.
using ui::inspector::no_active_glyph_note;

// The identity fields (name, code points, both groups) follow the inspected glyph: loaded
// when another glyph comes to be inspected, or once a commit asked for the model's form.
void load_identity_fields(app::Session& session, std::size_t glyph_index);

// The Glyph tabs: a note without target, the batch section for several, else the identity
// of the one glyph, its components and its anchors.
void glyph_sections(app::App& app);
// Renames the glyph from a typed text (trimmed); true when it was renamed. An empty or
// taken name is refused with a status message and the Name field shows the name again.
bool rename_glyph(app::Session& session, std::size_t glyph_index, std::string_view text);
// "12 glyphs selected" and the batch commands on the targets.
void multi_selection(app::Session& session, std::size_t count);
// The current master's anchors and components of the glyph, under their headers; nothing
// when the glyph has no layer there (or, for components, none in it).
void anchors_section(app::App& app, std::size_t glyph_index);
void components_section(app::App& app, std::size_t glyph_index);
// The batch commands of the sections, on every master layer of the target glyphs, one undo
// step kept only when a layer changed: 0 corrects contour directions, 1 rounds coordinates,
// 2 adds the usual anchors a layer lacks, 3 snaps components onto their anchors.
void master_layers_command(app::Session& session, std::uint8_t command);

// ---- Colour glyphs and palettes ----
// One whole-font undo step labelled `label` around `change`, kept only when the font changed;
// true when it did (the font is then touched).
bool colour_step(app::App& app, std::string_view label, const std::function<void(model::Font&)>& change);
// The Colour header and section of one glyph (app/ui/inspector `draw_colour`), its actions
// applied as whole-font steps.
void colour_section(app::App& app, std::size_t glyph_index);
// The palette section under the "Colours" header of the Font view's dock.
void palette_header_section(app::App& app);
// The font's palettes: chooser, colours with picker, hexadecimal field and usage, actions.
void palette_section(app::App& app);

// The sections of the properties stack, for the glyph and its edited layer `layer_id`, each
// in its frame under the header the stack drew. `bearings` are the shown layer's side
// bearings (none without a drawing).
void metrics_section(app::Session& session, std::size_t glyph_index, const std::string& layer_id, const model::Layer& shown,
                     const std::optional<std::pair<double, double>>& bearings);
// How many times the properties stack measured side bearings (they are kept while the shown
// layer and the revision stay as they are).
std::uint64_t sidebearings_measured();
void transform_section(app::App& app, std::size_t glyph_index, const model::Layer& layer, const std::string& layer_id);
void background_image_section(app::App& app, std::size_t glyph_index, const std::string& layer_id,
                              const scan::ScanImage& image);
void guides_section(app::Session& session, const std::vector<model::Guide>& global, const std::vector<model::Guide>& local);
void kerning_section(app::App& app, std::size_t glyph_index, const std::string& layer_id);
void interpolation_section(app::Session& session, std::size_t glyph_index, const std::vector<model::Contour>& contours,
                           const std::string& layer_id);
void curvature_section(app::Session& session, const std::vector<curvature::CurvatureJump>& jumps,
                       const std::set<std::pair<std::size_t, std::size_t>>& selection, std::size_t kinks,
                       std::size_t joins);
void path_actions(app::Session& session);
// The Seam header and its body (app/ui/inspector `draw_seam`): the selected seam changed in
// every master of the glyph and solved again, one "Seam setting" step per gesture, or the
// settings of the next seam; Sew and Unsew.
void seam_stack_entry(app::App& app, std::size_t glyph_index, const std::string& layer_id, const model::Layer& layer);

// A transformation button of the Transform section: 0 Move, 1 Scale, 2 Rotate left,
// 3 Rotate right, 4 Slant, with the section's parameters; `label` is recorded as the
// last action after "panneau › ".
void transform_command(app::App& app, std::uint8_t button, std::string_view label);

}  // namespace quillery::ui::side
