// The glyph editor's zoom group in the options bar: zoom in and out about the canvas centre,
// the zoom in per cent, and Fit.
#pragma once

#include <string>

#include "app/ui/editview/editview.h"

namespace quillery::ui::editview {

// Multiplies the zoom by `factor` (kept within 0.02..40), the point at the canvas centre
// staying where it is on screen.
void zoom_about_centre(EditView& view, float factor);
// "123%" in English, "123 %" (a no-break space) in French; no decimals.
std::string zoom_percent_text(bool english, float zoom);
// The group: +, the per cent, −, Fit.
void zoom_group(EditView& view, const CanvasContext& context);

}  // namespace quillery::ui::editview
