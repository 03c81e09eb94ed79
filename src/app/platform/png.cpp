// PNG images through libpng: the window icon in, screenshots out.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "app/platform/platform.h"

namespace quillery::platform {

namespace {

// Converts between PNG data and the 8-bit RGBA pixels of an Image. Decoding pulls its input from
// memory through a Reader, a span with a position that libpng hands back on each read, while
// writing goes to a stdio file. libpng reports failure by a jump, not a return value: quiet_error
// lands in the setjmp branch of the function at work, which frees the libpng structs and returns a
// failure. That jump point must therefore be set before the calls that parse or write.
struct Reader {
    std::span<const unsigned char> bytes;
    std::size_t at = 0;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    // With 100 bytes and at = 90, a request for 20 finds 10 left and fails. png_error does not
    // return, so the copy below never runs past the span, and at never exceeds the size.
    if (reader->bytes.size() - reader->at < length) png_error(png, "truncated PNG");
    std::memcpy(out, reader->bytes.data() + reader->at, length);
    reader->at += length;
}

// Errors end in the caller's setjmp without printing anything.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// Pictures larger than this are not icons or screenshots of ours.
constexpr png_uint_32 max_side = 16384;

}  // namespace

std::optional<Image> decode_png(std::span<const unsigned char> bytes) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (png == nullptr) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    Reader reader{bytes, 0};
    // Declared before setjmp so that a longjmp leaves nothing to destroy but the reader.
    Image image;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &reader, read_from_memory);
    // Must precede png_read_info, which checks the header's width and height against these limits,
    // so an oversized picture fails before any pixels are allocated.
    png_set_user_limits(png, max_side, max_side);
    png_read_info(png, info);
    // From here to the alpha filler, the transforms bring every PNG colour type to one layout:
    // palettes and low-bit greys are expanded, 16-bit channels cut to 8, grey spread to RGB, and
    // opaque alpha added where there is none.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    // Reads the layout after the transforms: a picture 3 pixels wide must give 12 bytes a row.
    // Otherwise libpng would write rows of another length than the buffer is cut into.
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(image.width) * 4) png_error(png, "unexpected layout");
    image.rgba.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    rows.resize(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        // The row pointers aim into image.rgba, so it must not be resized after this.
        rows[static_cast<std::size_t>(y)] = image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
    }
    png_read_image(png, rows.data());
    // Reads the chunks after the pixels; an error there still rejects the whole picture.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

std::expected<void, std::string> write_png(const std::filesystem::path& path, const Image& image) {
    // The row pointers below trust this check: a 2 × 2 image must hold exactly 16 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        return std::unexpected(std::string("empty or inconsistent image"));
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return std::unexpected(std::string(std::strerror(errno)));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return std::unexpected(std::string("libpng could not start"));
    }
    std::vector<png_const_bytep> rows(static_cast<std::size_t>(image.height));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return std::unexpected(std::string("the PNG could not be written"));
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        rows[static_cast<std::size_t>(y)] = image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
    }
    png_write_rows(png, const_cast<png_bytepp>(rows.data()), static_cast<png_uint_32>(image.height));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show up only here, after libpng
    // has reported no error.
    if (std::fclose(file) != 0) return std::unexpected(std::string(std::strerror(errno)));
    return {};
}

}  // namespace quillery::platform
