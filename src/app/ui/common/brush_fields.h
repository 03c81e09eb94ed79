// One row of fields editing a brush in place, shared by the Brush tool's options, the edited
// layer's brush and the Font brush window.
#pragma once

#include "app/theme/theme.h"
#include "core/model/brush.h"

namespace quillery::ui::common {

// What changed this frame and whether an edit (a drag, or a field taking the keyboard)
// started, so that the caller pushes its step.
struct BrushFieldsResult {
    bool changed = false;
    bool started = false;
};
// Thin and thick widths; angle and edge of a broad nib, taper of a round one; smoothing when
// asked; melt; the smooth-pressure chip.
BrushFieldsResult brush_fields(bool english, const theme::Palette& palette, brush::Brush& brush, bool with_smoothing);

}  // namespace quillery::ui::common
