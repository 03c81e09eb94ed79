// Backgrounds, metric keys, component alignment, and the joined scripts' connection anchors
// and initial/final forms (keys_backgrounds.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillery::app {

class Session;

// On the target glyphs' edited layers: 0 copies the drawing to the background, 1 swaps
// them, 2 clears the background.
void background_op(Session& session, std::uint8_t mode);
// Fits the background image (or the placed specimen piece) of the target glyphs onto
// their drawing.
void realign_backgrounds(Session& session);
// Applies every metric key of the font. Loud: one undo step when a metric moved, and the
// count (or a hint when the font has no key) in the status line. Returns the count.
std::size_t update_metric_keys(Session& session, bool loud);
// Sets the aligned flag of one component (or of all) of the glyph's current-master layer;
// returns how many changed.
std::size_t align_component(Session& session, std::size_t glyph_index, std::optional<std::size_t> component, bool aligned);
// Joined scripts: each is one whole-font step when it changed the font, with its count in
// the status line.
void add_init_fina_forms(Session& session);
// At the current master's first horizontal guide, else half its x-height.
void place_connection_anchors(Session& session);
void remove_connection_anchors(Session& session);
void refresh_connection_anchors(Session& session);

}  // namespace quillery::app
