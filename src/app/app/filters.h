// The path filters on one layer, without the dialog (filters.cpp).
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <utility>

#include "app/ui/filters/filters.h"
#include "core/model/model.h"

namespace quillery::app {

// One filter with `params` on one layer, in place. `selection` is the editor's node
// selection for the glyph shown in the editor, none for the other targets; `upm` is the
// font's units per em (1 when 0). Kinds without an operation in this build (redraw,
// trace) change nothing; a kind above 9 rounds corners.
void apply_filter(ui::filters::FilterKind kind, const ui::filters::Params& params, model::Layer& layer,
                  const std::optional<std::set<std::pair<std::size_t, std::size_t>>>& selection, double upm);
// Apply goes through the background task from this many target glyphs on.
inline constexpr std::size_t filter_task_threshold = 150;

}  // namespace quillery::app
