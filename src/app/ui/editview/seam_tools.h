// The Seam and Spiro tools of the glyph canvas: what their presses do to the edited layer.
// The Seam tool hands the seam its two clicks name to the canvas host (`CanvasHost::sew`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "app/ui/editview/editview.h"
#include "core/model/declarations.h"

namespace quillery::ui::editview {

// The node index of a Seam tool pick made on the outline of a closed contour.
inline constexpr std::size_t seam_pick_outline = static_cast<std::size_t>(-1);

// The contours holding a node tied to a spiro seam: their handles are solved, never shown.
std::set<std::size_t> spiro_contours(const model::Layer& layer);

// The Spiro tool's press at a snapped point: starts an open contour, extends it with a smooth
// node (a corner with Alt) whose handles the spiro seam solves, or closes it on its first
// node. One step per click; a glyph without the edited layer is left without one.
void spiro_press(EditView& view, const CanvasContext& context, std::size_t glyph, const Hit& hit, bool alt,
                 Vec2d point);

// The Seam tool's press: the first click picks a node or a closed contour's outline, the
// second names the partner and hands the seam to the host, or explains the clicks.
void seam_press(EditView& view, const CanvasContext& context, const Hit& hit, const model::Layer& layer);

}  // namespace quillery::ui::editview
