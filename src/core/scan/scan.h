// Raster images that enter the editor: decoding to one 8-bit grey raster and encoding it back as
// PNG. The scan records themselves (`ScanImage`, `ScanGlyph`) live with the font model.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "core/model/model.h"

namespace quillery::scan {

// 8-bit grey, row by row from the top; 0 is black, 255 white.
struct GreyImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    friend bool operator==(const GreyImage&, const GreyImage&) = default;
};

// PNG or JPEG bytes, recognised by their content, to grey: colour becomes the luma
// 0.2126·R + 0.7152·G + 0.0722·B, transparency is composed on white. The error text is the
// decoder's own message.
std::expected<GreyImage, std::string> decode_grey(std::span<const std::uint8_t> bytes);

// An 8-bit greyscale PNG file holding the image.
std::expected<std::vector<std::uint8_t>, std::string> encode_grey_png(const GreyImage& image);

}  // namespace quillery::scan
