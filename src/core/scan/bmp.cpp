// BMP decoding by stb_image, built for that one format and private to this file.
#include <cstdlib>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "core/scan/internal.h"

namespace quillery::scan::detail {

namespace {

std::uint32_t le(std::span<const std::uint8_t> b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// stb_image reads past the end of an uncompressed BMP as zeros, which would make a cut file a
// picture with a black band; such a file is damaged data instead.
bool pixels_cut_short(std::span<const std::uint8_t> b) {
    if (b.size() < 26) return false;
    const std::uint64_t offset = le(b, 10, 4), header = le(b, 14, 4);
    std::uint64_t width = 0, height = 0, bits = 0, compression = 0;
    if (header == 12) {
        width = le(b, 18, 2), height = le(b, 20, 2), bits = le(b, 24, 2);
    } else if (header >= 40 && b.size() >= 34) {
        width = le(b, 18, 4);
        const auto h = static_cast<std::int32_t>(le(b, 22, 4));
        height = h < 0 ? -static_cast<std::int64_t>(h) : h;
        bits = le(b, 28, 2), compression = le(b, 30, 4);
    } else {
        return false;
    }
    if (compression != 0 && compression != 3 && compression != 6) return false;  // run-length data
    const std::uint64_t row = (width * bits + 31) / 32 * 4;
    return b.size() < offset + row * height;
}

}  // namespace

std::expected<GreyImage, std::string> decode_bmp(std::span<const std::uint8_t> bytes, Alpha alpha) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::unexpected(too_large_message());
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The header alone says the size, before anything of that size is allocated.
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
        const char* why = stbi_failure_reason();
        return std::unexpected(std::string(why != nullptr ? why : "corrupt BMP"));
    }
    if (w <= 0 || h <= 0) return std::unexpected(std::string("BMP image without pixels"));
    if (too_large(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)))
        return std::unexpected(too_large_message());
    if (pixels_cut_short(bytes)) return std::unexpected(std::string("BMP pixel data cut short"));
    const int want = channels == 4 ? 4 : 3;
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, want);
    if (pixels == nullptr) {
        const char* why = stbi_failure_reason();
        return std::unexpected(std::string(why != nullptr ? why : "corrupt BMP"));
    }
    GreyImage out{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}};
    const std::uint64_t count = std::uint64_t{out.width} * out.height;
    out.pixels.resize(count);
    to_grey(pixels, static_cast<unsigned>(want), count, out.pixels.data(), alpha);
    stbi_image_free(pixels);
    return out;
}

}  // namespace quillery::scan::detail
