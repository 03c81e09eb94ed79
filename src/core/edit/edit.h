// Outline editing operations on contours and layers.
#pragma once

#include <string_view>

#include "core/model/model.h"

namespace quillery::edit {

// ---- Shapes ----

// A closed rectangle of four Line nodes, counter-clockwise from the lower-left corner,
// whatever the order of the corners. A NaN coordinate gives way to the other one.
model::Contour rect(double x0, double y0, double x1, double y1);
// A closed ellipse inscribed in the box: four smooth Curve knots (right, top, left,
// bottom, counter-clockwise), each followed by its outgoing and the next knot's incoming
// handle; twelve nodes.
model::Contour ellipse(double x0, double y0, double x1, double y1);

// ---- Marks ----

// Moves each mark component of a composite layer so that its first "_" anchor that finds a
// partner sits on the anchor of that name of the base or of an earlier mark; gives the
// layer the base's width. Missing glyphs, layers and partners are passed over.
void place_marks(const model::Font& font, model::Layer& layer, std::string_view master_id);

}  // namespace quillery::edit
