// Grey decoding of PNG (libpng's simplified interface) and JPEG (libjpeg) images.
#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "core/scan/scan.h"

namespace quillery::scan {

namespace {

// The decoded RGBA copy may not exceed this, as a decoder's default memory limit would refuse.
constexpr std::uint64_t MAX_DECODED_BYTES = 512ull << 20;

std::uint8_t compose_on_white(double r, double g, double b, double a) {
    const double alpha = a / 255.0;
    const double luma = 0.0722 * b + (0.7152 * g + 0.2126 * r);
    double v = std::round((1.0 - alpha) * 255.0 + luma * alpha);
    if (!(v >= 0)) v = 0;
    if (v > 255) v = 255;
    return static_cast<std::uint8_t>(v);
}

std::string too_large() { return "image too large to decode"; }

bool is_png(std::span<const std::uint8_t> b) { return b.size() >= 8 && png_sig_cmp(b.data(), 0, 8) == 0; }
bool is_jpeg(std::span<const std::uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

std::expected<GreyImage, std::string> decode_png(std::span<const std::uint8_t> bytes) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return std::unexpected(img.message);
    const bool plain_grey = !(img.format & PNG_FORMAT_FLAG_COLOR) && !(img.format & PNG_FORMAT_FLAG_ALPHA);
    const std::uint64_t count = std::uint64_t{img.width} * img.height;
    if (count * 4 > MAX_DECODED_BYTES) {
        png_image_free(&img);
        return std::unexpected(too_large());
    }
    GreyImage out{img.width, img.height, {}};
    if (plain_grey) {
        img.format = PNG_FORMAT_GRAY;
        out.pixels.resize(count);
        if (!png_image_finish_read(&img, nullptr, out.pixels.data(), 0, nullptr)) return std::unexpected(img.message);
        return out;
    }
    img.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(count * 4);
    if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) return std::unexpected(img.message);
    out.pixels.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        out.pixels[i] = compose_on_white(p[0], p[1], p[2], p[3]);
    }
    return out;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// A stream that ends early only draws a warning from the decoder, which then pads the image with
// grey: that is damaged data, not a picture.
void jpeg_warning(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) jpeg_fail(cinfo);
}

// Everything the decoder may jump out of lives in the caller's frame, so no destructor is skipped.
struct JpegState {
    jpeg_decompress_struct cinfo;
    JpegError err;
    std::vector<std::uint8_t> row;
};

bool jpeg_run(JpegState& s, std::span<const std::uint8_t> bytes, GreyImage& out, std::string& error) {
    s.cinfo.err = jpeg_std_error(&s.err.mgr);
    s.err.mgr.error_exit = jpeg_fail;
    s.err.mgr.emit_message = jpeg_warning;
    if (setjmp(s.err.jump)) {
        error = s.err.message;
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    jpeg_create_decompress(&s.cinfo);
    jpeg_mem_src(&s.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&s.cinfo, TRUE);
    const bool grey = s.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    if (!grey && s.cinfo.jpeg_color_space != JCS_YCbCr && s.cinfo.jpeg_color_space != JCS_RGB) {
        error = "unsupported JPEG colour space";
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    s.cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // Checked before decoding starts: a progressive stream of a few hundred bytes can claim a
    // size whose coefficient buffers alone take seconds to set up.
    const std::uint64_t count = std::uint64_t{s.cinfo.image_width} * s.cinfo.image_height;
    if (count * 4 > MAX_DECODED_BYTES) {
        error = too_large();
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    s.cinfo.mem->max_memory_to_use = static_cast<long>(MAX_DECODED_BYTES);
    jpeg_start_decompress(&s.cinfo);
    out.width = s.cinfo.output_width;
    out.height = s.cinfo.output_height;
    out.pixels.resize(count);
    const unsigned comps = static_cast<unsigned>(s.cinfo.output_components);
    s.row.resize(std::size_t{out.width} * comps);
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        const std::size_t y = s.cinfo.output_scanline;
        JSAMPROW rows[1] = {s.row.data()};
        jpeg_read_scanlines(&s.cinfo, rows, 1);
        std::uint8_t* dst = &out.pixels[y * out.width];
        for (std::uint32_t x = 0; x < out.width; ++x) {
            const std::uint8_t* p = &s.row[std::size_t{x} * comps];
            dst[x] = comps == 1 ? p[0] : compose_on_white(p[0], p[1], p[2], 255);
        }
    }
    jpeg_finish_decompress(&s.cinfo);
    jpeg_destroy_decompress(&s.cinfo);
    return true;
}

std::expected<GreyImage, std::string> decode_jpeg(std::span<const std::uint8_t> bytes) {
    JpegState state{};
    GreyImage out;
    std::string error;
    if (!jpeg_run(state, bytes, out, error)) return std::unexpected(error);
    return out;
}

}  // namespace

std::expected<GreyImage, std::string> decode_grey(std::span<const std::uint8_t> bytes) {
    if (is_png(bytes)) return decode_png(bytes);
    if (is_jpeg(bytes)) return decode_jpeg(bytes);
    return std::unexpected("unsupported image format");
}

std::expected<std::vector<std::uint8_t>, std::string> encode_grey_png(const GreyImage& image) {
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() != std::uint64_t{image.width} * image.height)
        return std::unexpected("grey image size does not match its pixels");
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = image.width;
    img.height = image.height;
    img.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, image.pixels.data(), 0, nullptr))
        return std::unexpected(img.message);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, image.pixels.data(), 0, nullptr))
        return std::unexpected(img.message);
    out.resize(size);
    return out;
}

}  // namespace quillery::scan
