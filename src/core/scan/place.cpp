// New placed images from image files: decoded to grey, brought down to the stored size and
// kept as PNG.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/scan/scan.h"

namespace quillery::scan {

namespace {

// In pixels. An image whose longer side is at most this keeps its decoded size, so nothing is ever
// enlarged.
constexpr std::uint32_t kLongestSide = 2400;

// The new side: truncated toward zero, saturated, and at least 1.
std::uint32_t scaled_side(std::uint32_t side, double s) {
    // Reducing 3000 × 1000 gives s = 0.8 and sides 2400 and 800. For 4 × 12000, s = 0.2 and the
    // short side 0.8 truncates to 0, which the last line lifts to 1.
    const double v = std::trunc(static_cast<double>(side) * s);
    // Tested before the cast, because converting a double beyond the integer's range is undefined
    // behaviour.
    if (v >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return std::max<std::uint32_t>(1, v <= 0 ? 0u : static_cast<std::uint32_t>(v));
}

// One pass of a triangle (linear) filter along rows or columns. When shrinking, the triangle
// is widened by the reduction so every source pixel contributes.
std::vector<std::uint8_t> resample(const std::vector<std::uint8_t>& src, std::uint32_t src_len, std::uint32_t dst_len,
                                   std::uint32_t lines, bool along_rows) {
    std::vector<std::uint8_t> dst(std::size_t{dst_len} * lines);
    // Source pixels per output pixel. Going from 6 to 3, ratio and support are 2; output 0 has its
    // centre at 1.0, reads pixels 0 to 2 and weighs them 0.75, 0.75 and 0.25.
    const double ratio = static_cast<double>(src_len) / dst_len;
    const double support = std::max(1.0, ratio);
    std::vector<double> weights;
    for (std::uint32_t o = 0; o < dst_len; ++o) {
        const double centre = (o + 0.5) * ratio;
        // The window is clipped at the image edges, so the weights have no fixed sum; dividing by
        // their total keeps a flat grey area at its value up to the border.
        const auto first = static_cast<std::int64_t>(std::max(0.0, std::floor(centre - support)));
        const auto last = static_cast<std::int64_t>(std::min<double>(src_len, std::ceil(centre + support)));
        weights.clear();
        double total = 0.0;
        for (std::int64_t i = first; i < last; ++i) {
            const double w = std::max(0.0, 1.0 - std::abs((i + 0.5 - centre) / support));
            weights.push_back(w);
            total += w;
        }
        if (total <= 0.0) total = 1.0;
        for (std::uint32_t line = 0; line < lines; ++line) {
            double sum = 0.0;
            for (std::int64_t i = first; i < last; ++i) {
                // Both layouts are row-major. Along rows, a line is a row of src_len pixels; along
                // columns, `lines` is the row width and i counts rows.
                const std::size_t at = along_rows ? std::size_t{line} * src_len + static_cast<std::size_t>(i)
                                                  : static_cast<std::size_t>(i) * lines + line;
                sum += weights[static_cast<std::size_t>(i - first)] * src[at];
            }
            const double v = std::clamp(std::round(sum / total), 0.0, 255.0);
            const std::size_t out = along_rows ? std::size_t{line} * dst_len + o : std::size_t{o} * lines + line;
            dst[out] = static_cast<std::uint8_t>(v);
        }
    }
    return dst;
}

GreyImage resized(const GreyImage& image, std::uint32_t width, std::uint32_t height) {
    GreyImage out;
    out.width = width;
    out.height = height;
    // Rows first (image.height rows of `width`), then columns.
    const std::vector<std::uint8_t> wide = resample(image.pixels, image.width, width, image.height, true);
    // The intermediate raster is already `width` wide, so that is the line count here; image.width
    // would misplace every index.
    out.pixels = resample(wide, image.height, height, width, false);
    return out;
}

}  // namespace

std::expected<ScanImage, std::string> ScanImage::from_bytes(std::span<const std::uint8_t> bytes) {
    auto grey = decode_grey(bytes);
    if (!grey) return std::unexpected(grey.error());
    GreyImage image = std::move(*grey);
    if (image.width < 4 || image.height < 4) return std::unexpected(std::string("image trop petite"));
    const std::uint32_t longest = std::max(image.width, image.height);
    // The minimum of 4 was checked on the decoded size, and one factor serves both sides to keep
    // the proportions.
    if (longest > kLongestSide) {
        const double s = static_cast<double>(kLongestSide) / longest;
        image = resized(image, scaled_side(image.width, s), scaled_side(image.height, s));
    }
    auto png = encode_grey_png(image);
    if (!png) return std::unexpected(png.error());
    ScanImage out;
    out.w = image.width;
    out.h = image.height;
    out.png = std::move(*png);
    out.x = 0.0;
    out.y = static_cast<double>(image.height);
    out.scale = 1.0;
    return out;
}

}  // namespace quillery::scan
