// The font-info window on the session: the roads of its buttons, the family's vertical
// metrics, the kerning panels' task and the scenario lines `kerning` and `vmetrics`
// (app/ui/info/roads.cpp); the window drawn with its actions applied through the undo road
// (app/ui/info/host.cpp). The other open documents of the family are the application's: it
// hands them over in the `Host` (`App::operator ui::info::Host`, app/app/view_hosts.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/ui/info/info.h"

namespace quillery::app {
class Session;
struct Document;
}
namespace quillery::platform {
class Frame;
}

namespace quillery::ui::info {

// What the window's roads reach: the session, the window's state, and from the application
// the other open documents of the active font's family, the number of open documents and
// the side panel's palette section.
struct Host {
    app::Session& session;
    State& info;
    std::vector<app::Document*> family;
    std::size_t documents = 0;
    std::function<void()> palettes;
};

// The font-info window while `State::show_info` is set.
void window(const Host& host, platform::Frame& frame);
// The export window's vertical-metrics warning with its button row; nothing when all is well.
void vertical_metrics_summary(const Host& host);

// The window's context for this frame: the active font, its master, the revision, and the
// other open fonts of its family.
Context context(const Host& host);
// Applies the window's actions in the order they were asked, through the undo road.
void apply_actions(const Host& host, const Actions& actions);

// Writes the three values into every master of the active font and of the other open fonts
// of its family that differ, one undo step per font changed; the number of fonts changed.
// Values that are not finite are refused: nothing changes.
std::size_t set_line_values(const Host& host, double ascender, double descender, double line_gap);
vmetrics::Report measure_vertical_metrics(const Host& host);
// One frame of the open kerning panel (`kern_panel_step` on the active font).
void kern_panel_step(app::Session& session, State& info);
// Apply of the panels: the ticked proposals, the plan. False with a status message when the
// font changed since the computation.
bool apply_kern_proposals(app::Session& session, State& info);
bool apply_kern_plan(app::Session& session, State& info);
// Buttons of the window whose step is kept only when they change the font: the kerning
// clean-up (its status line in every case), one instance per master, a UFO imported as a
// master (a failure leaves the font and both histories as they were).
void clean_up_kerning(app::Session& session, const State& info);
void one_instance_per_master(app::Session& session);
bool import_ufo_master(app::Session& session, const std::string& folder);
// The scenario lines `kerning` and `vmetrics`.
void kerning_command(app::Session& session, State& info, const std::vector<std::string>& words);
void vmetrics_command(const Host& host, const std::vector<std::string>& words);
// The whole-font step of an editing gesture of the window, held at its first change and
// pushed once the font differs from it (`field_edited`); the gesture ends with
// `Session::end_field_gesture`, as the inspector's fields do.
void info_checkpoint(app::Session& session, std::uint64_t field, bool changed);

}  // namespace quillery::ui::info

namespace quillery::ui::side {

// The font-wide bodies of the dock (app/ui/info/font_panels.cpp): the summary card of the
// Font info tab, the masters list and the category list; the first two open the font-info
// window when asked.
void font_summary(const app::Session& session, info::State& info);
void masters_list(app::Session& session, info::State& info);
void category_filter(app::Session& session);

}  // namespace quillery::ui::side
