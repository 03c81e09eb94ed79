// The built-in brushes, in the order the brush menus list them. They live with the record so
// that modules below the brush tools (the handwriting setup) can offer them.
#include "core/model/brush.h"

namespace quillery::brush {

std::vector<Brush> Brush::presets() {
    auto make = [](const char* name, Nib nib, double min, double max, double gamma, double taper, double angle,
                   double edge, double smoothing) {
        Brush b;
        b.name = name;
        b.nib = nib;
        b.min = min;
        b.max = max;
        b.gamma = gamma;
        b.taper = taper;
        b.angle = angle;
        b.edge = edge;
        b.smoothing = smoothing;
        b.melt = 0;
        b.soft_pressure = false;
        return b;
    };
    return {
        make("Feutre", Nib::Round, 56, 72, 1.0, 0, 0, 0, 0.5),
        make("Crayon", Nib::Round, 14, 34, 1.2, 20, 0, 0, 0.35),
        make("Pinceau", Nib::Round, 8, 130, 1.4, 90, 0, 0, 0.6),
        make("Pointe souple", Nib::Round, 10, 95, 2.2, 40, 0, 0, 0.45),
        make("Plume biseautée", Nib::Broad, 90, 120, 1.0, 0, 30, 14, 0.5),
        make("Marqueur plat", Nib::Broad, 150, 150, 1.0, 0, 90, 40, 0.5),
    };
}

}  // namespace quillery::brush
