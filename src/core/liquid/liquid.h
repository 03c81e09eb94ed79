// Liquid strokes: the contour helpers that the restyling tools share with the liquid view.
#pragma once

#include <vector>

#include "core/model/model.h"

namespace quillery::liquid {

// Copies of the closed contours of the list, in order; open ones are skipped.
std::vector<model::Contour> closed_contours(const std::vector<model::Contour>& contours);

}  // namespace quillery::liquid
