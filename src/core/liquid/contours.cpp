#include "core/liquid/liquid.h"

namespace quillery::liquid {

std::vector<model::Contour> closed_contours(const std::vector<model::Contour>& contours) {
    std::vector<model::Contour> out;
    for (const auto& c : contours) {
        if (c.closed) out.push_back(c);
    }
    return out;
}

}  // namespace quillery::liquid
