// A raster image placed in font units: the scanned image of a layer, of a scanned glyph
// and of a board picture.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/geom/geom.h"

namespace quillery::scan {

// 8-bit grey, row by row from the top; 0 is black, 255 white.
struct GreyImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    friend bool operator==(const GreyImage&, const GreyImage&) = default;
};

// A raster image placed in font units: top-left corner (x, y), `scale` font units per
// pixel, rows growing downwards, then the optional `xform`.
struct ScanImage {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    std::vector<std::uint8_t> png;
    double x = 0.0;
    double y = 0.0;
    double scale = 1.0;
    std::optional<geom::Affine> xform;

    // Replaces the image's own transform X (identity when absent) by `t` composed after
    // X; stores it as absent when within 1e-9 of the identity. True when one is stored.
    bool follow(const geom::Affine& t);
    // Where the corners land with `m` applied after the image's own transform: top left,
    // top right, bottom right, bottom left.
    std::array<geom::Point, 4> corners(const geom::Affine& m) const;

    // A new image from the bytes of an image file: grey, at most 2400 pixels on its longer
    // side, covering 0..w across and h..0 down at scale 1. The decoders live in core/scan,
    // which defines it; the error text is the decoder's, or "image trop petite" under 4 pixels.
    static std::expected<ScanImage, std::string> from_bytes(std::span<const std::uint8_t> bytes);
    // The stored picture, or none when the PNG does not decode or decodes to another size
    // than (w, h). Defined beside the decoders, like `from_bytes`.
    std::optional<GreyImage> decode() const;

    friend bool operator==(const ScanImage&, const ScanImage&) = default;
};

template <class I, class W>
    requires std::same_as<std::remove_const_t<I>, ScanImage>
void walk_numbers(I& im, W& w) {
    w.number(im.x, 0.0);
    w.number(im.y, 0.0);
    w.number(im.scale, 1.0);
    w.transform(im.xform);  // absent means the identity
}

}  // namespace quillery::scan
