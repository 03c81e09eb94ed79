// The filter dialog on the session: its live preview and its Apply, and the path filters on
// one layer without the dialog (app/ui/filters/preview.cpp). The application hands over in the
// `Host` the dialog's state and the preview it keeps between frames (app/app/filters.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/filters/filters.h"
#include "core/model/layer.h"

namespace quillery::app {
class Session;
}

namespace quillery::ui::filters {

// The unfiltered layer a live preview replaced, with where it belongs (`backup_id` of its
// document, the glyph name, the layer id), the node selection and the modified flag of then.
struct FilterPreview {
    model::Layer layer;
    std::uint64_t document = 0;
    std::string glyph;
    std::string layer_id;
    std::set<std::pair<std::size_t, std::size_t>> selection;
    bool modified = false;
};

// What the dialog's roads reach: the session, the dialog's state, the preview shown and the
// key of the preview last computed (empty forces a fresh one).
struct Host {
    app::Session& session;
    DialogState& dialog;
    std::optional<FilterPreview>& preview;
    std::string& preview_key;
};

// Puts the unfiltered layer, the node selection and the modified flag back; the key is
// emptied. Everything that reads or replaces the font for good calls it first.
void cancel_preview(const Host& host);
// What the Filters menu, the script line and `--filter=` do: the dialog of `kind` opens
// (or restarts its preview from the unfiltered drawing).
void open_filter(const Host& host, FilterKind kind);
// The dialog's window, once per frame while a filter is pending.
void filter_dialog(const Host& host);
// The dialog's work in a frame once drawn: the live preview while `answer` is none,
// Apply (true) or Cancel (false).
void filter_step(const Host& host, std::optional<bool> answer);
// Apply: the filter on the edited layer of every target glyph, as one undo step (the
// background task above `filter_task_threshold` targets).
void apply_pending_filter(const Host& host);
// The `filter` line of interface scripts: the words after "filter".
void filter_command(const Host& host, const std::vector<std::string>& words);

// One filter with `params` on one layer, in place. `selection` is the editor's node
// selection for the glyph shown in the editor, none for the other targets; `upm` is the
// font's units per em (1 when 0). Kinds without an operation in this build (redraw,
// trace) change nothing; a kind above 9 rounds corners. The offset that keeps the height and
// the transform move the layer's backdrop too when `backdrop_follows`.
void apply_filter(FilterKind kind, const Params& params, model::Layer& layer,
                  const std::optional<std::set<std::pair<std::size_t, std::size_t>>>& selection, double upm,
                  bool backdrop_follows);
// Apply goes through the background task from this many target glyphs on.
inline constexpr std::size_t filter_task_threshold = 150;

}  // namespace quillery::ui::filters
