// The inspector: the upper region of the right dock, whose sections show and edit what
// the current view holds (not part of the module's interface).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app/app.h"
#include "core/curvature/curvature.h"

namespace quillery::ui::side {

// The upper region's content for the current view and its selected tab.
void inspector(app::App& app, std::size_t tab);
// The Edit view's Properties tab.
void properties_stack(app::App& app);
// "No active glyph: …", in a section frame.
void no_active_glyph_note(const theme::Palette& p, bool english);

// The two group fields follow the inspected glyph: loaded when another glyph comes to be
// inspected, kept while the same one is.
void load_identity_fields(app::App& app, std::size_t glyph_index);

// The sections of the properties stack, for the glyph and its edited layer `layer_id`.
void metrics_section(app::App& app, std::size_t glyph_index, const std::string& layer_id, const model::Layer& shown);
void transform_section(app::App& app, std::size_t glyph_index, const model::Layer& layer, const std::string& layer_id);
void background_image_section(app::App& app, std::size_t glyph_index, const std::string& layer_id,
                              const scan::ScanImage& image);
void guides_section(app::App& app, const std::vector<model::Guide>& global, const std::vector<model::Guide>& local);
void kerning_section(app::App& app, std::size_t glyph_index, const std::string& layer_id);
void interpolation_section(app::App& app, std::size_t glyph_index, const std::vector<model::Contour>& contours,
                           const std::string& layer_id);
void curvature_section(app::App& app, const std::vector<curvature::CurvatureJump>& jumps,
                       const std::set<std::pair<std::size_t, std::size_t>>& selection, std::size_t kinks,
                       std::size_t joins);
void path_actions(app::App& app);

// A transformation button of the Transform section: 0 Move, 1 Scale, 2 Rotate left,
// 3 Rotate right, 4 Slant, with the section's parameters; `label` is recorded as the
// last action after "panneau › ".
void transform_command(app::App& app, std::uint8_t button, std::string_view label);

}  // namespace quillery::ui::side
