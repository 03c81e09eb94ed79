// The font-info window beside the application: the roads of its buttons, the family's
// vertical metrics, the kerning panels' task and the scenario lines `kerning` and `vmetrics`
// (app/app/info_state.cpp); the window itself is drawn by app/ui/info and its actions are
// applied by `ui::info::window` (app/app/info.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillery::vmetrics {
struct Report;
}
namespace quillery::ui::info {
struct Actions;
struct Context;
}

namespace quillery::app {

class App;

// The window's context for this frame: the active font, its master, the revision, and the
// other open fonts of its family.
ui::info::Context info_context(App& app);
// Applies the window's actions in the order they were asked, through the undo road.
void apply_info_actions(App& app, const ui::info::Actions& actions);

// Writes the three values into every master of the active font and of the other open fonts
// of its family that differ, one undo step per font changed; the number of fonts changed.
// Values that are not finite are refused: nothing changes.
std::size_t set_line_values(App& app, double ascender, double descender, double line_gap);
std::size_t set_family_vertical_metrics(App& app, double ascender, double descender, double line_gap);
vmetrics::Report measure_vertical_metrics(App& app);
// One frame of the open kerning panel (`ui::info::kern_panel_step` on the active font).
void kern_panel_step(App& app);
void cancel_info_task(App& app);
// Apply of the panels: the ticked proposals, the plan. False with a status message when the
// font changed since the computation.
bool apply_kern_proposals(App& app);
bool apply_kern_plan(App& app);
// Buttons of the window whose step is kept only when they change the font: the kerning
// clean-up (its status line in every case), one instance per master, a UFO imported as a
// master (a failure leaves the font and both histories as they were).
void clean_up_kerning(App& app);
void one_instance_per_master(App& app);
bool import_ufo_master(App& app, const std::string& folder);
// The scenario lines `kerning` and `vmetrics`.
void kerning_command(App& app, const std::vector<std::string>& words);
void vmetrics_command(App& app, const std::vector<std::string>& words);
// The whole-font step of an editing gesture of the window, held at its first change and
// pushed once the font differs from it (`ui::side::field_edited`); the gesture ends with
// `App::end_field_gesture`, as the inspector's fields do.
void info_checkpoint(App& app, std::uint64_t field, bool changed);

}  // namespace quillery::app
