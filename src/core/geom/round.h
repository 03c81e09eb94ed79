// The one rounding of the values a build writes into a font.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace quillery::geom {

// A value written into a font (a coordinate, an anchor, a delta, a kerning value, a metric)
// rounded to a whole number as font compilers round it: halves up, floor(x + 0.5), so -104.5
// gives -104 and 104.5 gives 105. NaN gives 0; the result saturates to the 64-bit range.
inline std::int64_t font_round(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::floor(v + 0.5);
    if (r >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

}  // namespace quillery::geom
