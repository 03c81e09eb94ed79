// The Preview view beside the App: its contexts built from the application state, the
// options row, the start options and the interface-script words of the preview.
#pragma once

#include <string>
#include <vector>

#include "app/ui/preview/preview.h"

namespace quillery::app {

class App;

// The active document's preview state.
ui::preview::PreviewState& preview_state(App& app);
// The build rule of the views that draw with the compiled font, for the active document.
void follow_preview_build(App& app);
// The Preview view in the central area; its row of settings in the options bar.
void preview_view(App& app);
void preview_options(App& app);
// A start option of the preview ("--text=", "--var=", "--cascade", "--sample="); false for
// any other argument.
bool preview_start_option(App& app, const std::string& arg);
// What the dock's Test sentences buttons do: a row of the type history added to the saved
// sample; the pangram as the sample, or, for a font that draws none of its letters, a sample
// of the font's own script shown in the document alone.
void add_test_sentence(App& app, std::size_t row);
void preview_pangram(App& app);
// The preview's regions of the right dock (the upper one's tabs: test sentences, axes and
// features), drawn and applied.
void preview_dock_upper(App& app, std::size_t tab);
void preview_dock_lower(App& app);

}  // namespace quillery::app
