// What the decoders of the scan module share: the memory limit and the conversion to grey.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "core/scan/scan.h"

namespace quillery::scan::detail {

// No decoded copy (at four bytes a pixel) may exceed this.
inline constexpr std::uint64_t MAX_DECODED_BYTES = 512ull << 20;

inline bool too_large(std::uint64_t width, std::uint64_t height) {
    return width != 0 && height > MAX_DECODED_BYTES / 4 / width;
}
inline std::string too_large_message() { return "image too large to decode"; }

// The luma of an 8-bit colour composed on white at alpha `a`: (1 − α)·255 + L·α, rounded half
// away from zero and clamped.
std::uint8_t compose_on_white(double r, double g, double b, double a);

// Grey from interleaved 8-bit samples: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA.
void to_grey(const std::uint8_t* samples, unsigned channels, std::uint64_t count, std::uint8_t* out,
             Alpha alpha);

std::expected<GreyImage, std::string> decode_tiff(std::span<const std::uint8_t> bytes, Alpha alpha);
std::expected<GreyImage, std::string> decode_bmp(std::span<const std::uint8_t> bytes, Alpha alpha);

}  // namespace quillery::scan::detail
