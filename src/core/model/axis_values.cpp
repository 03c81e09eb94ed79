// Axis values of imported variable fonts: normalised and fixed-point coordinates back
// to user values on the font's axes.
#include <algorithm>
#include <cmath>

#include "core/model/font.h"

namespace quillery::sfnt {

double snap_axis_value(double v) {
    const double r = std::round(v);
    if (std::fabs(v - r) < 0.01) return r;
    return std::round(1000.0 * v) / 1000.0;
}

double axis_value_from_normalized(const model::Axis& axis, float c) {
    if (c == 0.0f) return axis.default_;
    if (c <= -1.0f) return axis.min;
    if (c >= 1.0f) return axis.max;
    const double cd = c;
    const double v = snap_axis_value(cd < 0 ? axis.default_ + cd * (axis.default_ - axis.min)
                                            : axis.default_ + cd * (axis.max - axis.default_));
    if (axis.map.size() < 2) return v;
    auto points = axis.map;
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (v <= points.front().second) return points.front().first;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto& lo = points[i - 1];
        const auto& hi = points[i];
        if (hi.second >= v) {
            const double t = hi.second > lo.second ? (v - lo.second) / (hi.second - lo.second) : 0.0;
            return snap_axis_value(lo.first + t * (hi.first - lo.first));
        }
    }
    return points.back().first;
}

double axis_value_from_fixed(const std::array<std::uint8_t, 4>& bytes) {
    const auto raw = static_cast<std::int32_t>((std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                               (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]});
    const auto whole = static_cast<std::int16_t>(static_cast<std::uint32_t>(raw) >> 16);
    const float fraction = static_cast<float>(static_cast<std::uint32_t>(raw) & 0xFFFFu) / 65536.0f;
    const float sum = static_cast<float>(whole) + fraction;
    return snap_axis_value(static_cast<double>(sum));
}

}  // namespace quillery::sfnt
