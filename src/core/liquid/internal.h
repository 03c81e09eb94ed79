// Small numeric helpers shared by the files of the liquid module.
#pragma once

#include <cmath>

namespace quillery::liquid::detail {

// NaN goes to the lower bound.
inline double clamp(double v, double lo, double hi) {
    if (!(v >= lo)) return lo;
    if (v > hi) return hi;
    return v;
}

// Nearest integer, halves away from zero.
inline double round_half_away(double v) { return std::round(v); }

}  // namespace quillery::liquid::detail
