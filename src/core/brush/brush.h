// The brushes of skeleton strokes: the record (kept with the font model, which stores it) and
// its built-in presets, `Brush::presets`.
#pragma once

#include "core/model/brush.h"
