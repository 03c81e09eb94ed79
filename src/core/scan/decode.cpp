// Grey decoding: PNG (libpng) and JPEG (libjpeg) here, TIFF and BMP beside; the conversion
// to grey they share.
#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "core/scan/internal.h"

namespace quillery::scan {

namespace detail {

std::uint8_t compose_on_white(double r, double g, double b, double a) {
    const double alpha = a / 255.0;
    const double luma = 0.0722 * b + (0.7152 * g + 0.2126 * r);
    double v = std::round((1.0 - alpha) * 255.0 + luma * alpha);
    if (!(v >= 0)) v = 0;
    if (v > 255) v = 255;
    return static_cast<std::uint8_t>(v);
}

void to_grey(const std::uint8_t* s, unsigned channels, std::uint64_t count, std::uint8_t* out, Alpha alpha) {
    const bool drop = alpha == Alpha::drop;
    switch (channels) {
        case 1: std::memcpy(out, s, count); return;
        case 2:
            for (std::uint64_t i = 0; i < count; ++i, s += 2) out[i] = compose_on_white(s[0], s[0], s[0], drop ? 255 : s[1]);
            return;
        case 3:
            for (std::uint64_t i = 0; i < count; ++i, s += 3) out[i] = compose_on_white(s[0], s[1], s[2], 255);
            return;
        default:
            for (std::uint64_t i = 0; i < count; ++i, s += channels) out[i] = compose_on_white(s[0], s[1], s[2], drop ? 255 : s[3]);
            return;
    }
}

}  // namespace detail

namespace {

using detail::compose_on_white;
using detail::MAX_DECODED_BYTES;

bool is_png(std::span<const std::uint8_t> b) { return b.size() >= 8 && png_sig_cmp(b.data(), 0, 8) == 0; }
bool is_jpeg(std::span<const std::uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }
bool is_tiff(std::span<const std::uint8_t> b) {
    return b.size() >= 4 && ((b[0] == 'I' && b[1] == 'I' && (b[2] == 42 || b[2] == 43) && b[3] == 0) ||
                             (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 42 || b[3] == 43)));
}
bool is_bmp(std::span<const std::uint8_t> b) { return b.size() >= 2 && b[0] == 'B' && b[1] == 'M'; }

// Everything libpng may jump out of lives in the caller's frame, so no destructor is skipped.
struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    char message[256] = {};
    std::vector<std::uint8_t> samples;
    std::vector<png_bytep> rows;
};

void png_fail(png_structp png, png_const_charp message) {
    auto* s = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "%s", message);
    png_longjmp(png, 1);
}
void png_quiet(png_structp, png_const_charp) {}

void png_read_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<PngState*>(png_get_io_ptr(png));
    if (length > s->bytes.size() - s->at) png_error(png, "unexpected end of PNG data");
    std::memcpy(out, s->bytes.data() + s->at, length);
    s->at += length;
}

// The low-level reader, not the simplified one: that one takes 16-bit samples for linear light
// and re-encodes them, and applies the file's gamma, where a scan wants its samples as stored.
bool png_run(PngState& s, GreyImage& out, std::string& error, Alpha alpha) {
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, png_fail, png_quiet);
    if (s.png == nullptr) {
        error = "out of memory";
        return false;
    }
    s.info = png_create_info_struct(s.png);
    if (setjmp(png_jmpbuf(s.png))) {
        error = s.message;
        png_destroy_read_struct(&s.png, &s.info, nullptr);
        return false;
    }
    if (s.info == nullptr) png_error(s.png, "out of memory");
    png_set_read_fn(s.png, &s, png_read_bytes);
    png_set_user_limits(s.png, 0x7fffffff, 0x7fffffff);
    png_read_info(s.png, s.info);
    const png_uint_32 width = png_get_image_width(s.png, s.info);
    const png_uint_32 height = png_get_image_height(s.png, s.info);
    if (detail::too_large(width, height)) png_error(s.png, "image too large to decode");
    png_set_expand(s.png);
    if (png_get_bit_depth(s.png, s.info) == 16) png_set_scale_16(s.png);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    const unsigned channels = png_get_channels(s.png, s.info);
    const std::size_t row_bytes = png_get_rowbytes(s.png, s.info);
    if (channels < 1 || channels > 4 || row_bytes != std::size_t{width} * channels)
        png_error(s.png, "unsupported PNG layout");
    const std::uint64_t count = std::uint64_t{width} * height;
    s.samples.resize(count * channels);
    s.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) s.rows[y] = s.samples.data() + std::size_t{y} * row_bytes;
    png_read_image(s.png, s.rows.data());
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    out.width = width;
    out.height = height;
    out.pixels.resize(count);
    detail::to_grey(s.samples.data(), channels, count, out.pixels.data(), alpha);
    return true;
}

std::expected<GreyImage, std::string> decode_png(std::span<const std::uint8_t> bytes, Alpha alpha) {
    PngState state;
    state.bytes = bytes;
    GreyImage out;
    std::string error;
    if (!png_run(state, out, error, alpha)) return std::unexpected(error);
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
    if (detail::too_large(s.cinfo.image_width, s.cinfo.image_height)) {
        error = detail::too_large_message();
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

std::expected<GreyImage, std::string> decode_grey(std::span<const std::uint8_t> bytes, Alpha alpha) {
    if (is_png(bytes)) return decode_png(bytes, alpha);
    if (is_jpeg(bytes)) return decode_jpeg(bytes);
    if (is_tiff(bytes)) return detail::decode_tiff(bytes, alpha);
    if (is_bmp(bytes)) return detail::decode_bmp(bytes, alpha);
    return std::unexpected("unsupported image format");
}

std::optional<GreyImage> ScanImage::decode() const {
    auto grey = decode_grey(png);
    if (!grey || grey->width != w || grey->height != h) return std::nullopt;
    return std::move(*grey);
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
