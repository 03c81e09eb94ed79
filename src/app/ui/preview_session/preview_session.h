// The Preview view on the session: the view in the central area with its raster panel, its
// row of settings in the options bar, the build rule of the views that draw with the compiled
// font, the start options and the test sentences (app/ui/preview_session/preview_session.cpp),
// and its regions of the right dock (app/ui/preview_session/dock.cpp).
// The preview's state is the active document's (`Document::preview`).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/ui/preview/preview.h"

namespace quillery::app {
class Session;
}

namespace quillery::ui::preview {

// The build rule of the views that draw with the compiled font, for the active document.
void follow_build(app::Session& session);
// The Preview view in the central area; its row of settings in the options bar.
void show(app::Session& session);
void options_row(app::Session& session);
// A start option of the preview ("--text=", "--var=", "--cascade", "--sample="); false for
// any other argument.
bool start_option(app::Session& session, const std::string& arg);
// Saves the settings with the edited sample; a failure on the status line.
void save_sample(app::Session& session);
// What the dock's Test sentences buttons do: a row of the type history added to the saved
// sample; the pangram as the sample, or, for a font that draws none of its letters, a sample
// of the font's own script shown in the document alone.
void add_test_sentence(app::Session& session, std::size_t row);
void show_pangram(app::Session& session);

// Runs the command of the application's table with that id (the Export window, every
// test sentence at once).
using Fire = std::function<void(std::string_view id)>;
// The preview's regions of the right dock (the upper one's tabs: test sentences, axes and
// features), drawn and applied.
void show_dock_upper(app::Session& session, std::size_t tab, const Fire& fire);
void show_dock_lower(app::Session& session, const Fire& fire);

}  // namespace quillery::ui::preview
