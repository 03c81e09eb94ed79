// Placed images: one decoder for every writer that draws them.
#include <algorithm>
#include <cmath>

#include "core/poster/placed.h"

namespace quillery::poster::detail {

std::optional<scan::GreyImage> decode_placed(const ImageItem& image) {
    if (image.png.empty()) return std::nullopt;
    // The picture's own transparency is dropped: only the item's opacity counts.
    auto grey = scan::decode_grey(image.png, scan::Alpha::drop);
    if (!grey || grey->width == 0 || grey->height == 0) return std::nullopt;
    return std::move(*grey);
}

double clamp_opacity(double opacity) { return std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0); }

std::uint8_t to_byte(double value) {
    const double r = std::round(value);
    if (!(r >= 0)) return 0;
    if (r > 255) return 255;
    return static_cast<std::uint8_t>(r);
}

}  // namespace quillery::poster::detail
