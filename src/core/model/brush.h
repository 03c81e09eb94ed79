// The brush record of skeleton strokes, held by layers and contours; its behaviour belongs
// to the brush tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `walk_numbers` lists the record's numbers once, for the repair of non-finite numbers and
// for its check (core/model/model.h: `Font::sanitize`, `Font::is_finite`): `w.number(v, d)` puts d
// in place of a non-finite v, `w.record(r)` walks a record within, `w.transform(t)` and
// `w.drop_bad(list)` drop what has no finite value to fall back on.

namespace quillery::brush {

enum class Nib : std::uint8_t { Round, Broad };

// Defaults are those of the default brush, the third preset "Pinceau".
struct Brush {
    std::string name = "Pinceau";
    Nib nib = Nib::Round;
    double min = 8.0;
    double max = 130.0;
    double gamma = 1.4;
    double taper = 90.0;
    double angle = 0.0;
    double edge = 0.0;
    double smoothing = 0.6;
    double melt = 0.0;
    bool soft_pressure = false;

    // The six built-in brushes, a fresh list each call (core/model/brush_presets.cpp).
    static std::vector<Brush> presets();

    friend bool operator==(const Brush&, const Brush&) = default;
};

template <class B, class W>
void walk_numbers(B& b, W& w) {
    const Brush d;
    w.number(b.min, d.min);
    w.number(b.max, d.max);
    w.number(b.gamma, d.gamma);
    w.number(b.taper, d.taper);
    w.number(b.angle, d.angle);
    w.number(b.edge, d.edge);
    w.number(b.smoothing, d.smoothing);
    w.number(b.melt, d.melt);
}

}  // namespace quillery::brush
