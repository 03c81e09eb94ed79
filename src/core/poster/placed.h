// Placed images as the PNG and PDF writers read them (inside the poster module only).
#pragma once

#include <optional>

#include "core/model/poster.h"
#include "core/scan/scan.h"

namespace quillery::poster::detail {

// The image's bytes decoded to 8-bit grey by the shared decoder (with its size guard); nothing
// when they are empty or do not decode.
std::optional<scan::GreyImage> decode_placed(const ImageItem& image);
// The opacity limited to [0, 1]; a value that is not a number counts as 0.
double clamp_opacity(double opacity);
// Round half away from zero, then limit to 0–255.
std::uint8_t to_byte(double value);

}  // namespace quillery::poster::detail
