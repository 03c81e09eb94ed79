// The built-in demonstration font: a small complete family that shows every part of the
// model working together.
#pragma once

#include "core/model/declarations.h"

namespace quillery::demo {

// "Quillery Demo": a weight axis with two masters and three instances, eight glyphs drawn
// from one stem weight per master, anchors, a composite placed by anchors, a kerning group,
// kerning in both masters and a line of feature code. Never fails.
model::Font font();

}  // namespace quillery::demo
