// The filter dialog and its live preview, and the path filters on one layer without the
// dialog (filters.cpp).
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/filters/filters.h"
#include "core/model/model.h"

namespace quillery::app {

class App;

// Puts the unfiltered layer, the node selection and the modified flag back; the key is
// emptied. Everything that reads or replaces the font for good calls it first.
void cancel_preview(App& app);
// What the Filters menu, the script line and `--filter=` do: the dialog of `kind` opens
// (or restarts its preview from the unfiltered drawing).
void open_filter(App& app, ui::filters::FilterKind kind);
// The dialog's window, once per frame while a filter is pending.
void filter_dialog(App& app);
// The dialog's work in a frame once drawn: the live preview while `answer` is none,
// Apply (true) or Cancel (false).
void filter_step(App& app, std::optional<bool> answer);
// Apply: the filter on the edited layer of every target glyph, as one undo step (the
// background task above `filter_task_threshold` targets).
void apply_pending_filter(App& app);
// The `filter` line of interface scripts: the words after "filter".
void filter_command(App& app, const std::vector<std::string>& words);

// One filter with `params` on one layer, in place. `selection` is the editor's node
// selection for the glyph shown in the editor, none for the other targets; `upm` is the
// font's units per em (1 when 0). Kinds without an operation in this build (redraw,
// trace) change nothing; a kind above 9 rounds corners.
void apply_filter(ui::filters::FilterKind kind, const ui::filters::Params& params, model::Layer& layer,
                  const std::optional<std::set<std::pair<std::size_t, std::size_t>>>& selection, double upm);
// Apply goes through the background task from this many target glyphs on.
inline constexpr std::size_t filter_task_threshold = 150;

}  // namespace quillery::app
