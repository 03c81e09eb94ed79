// TIFF decoding by libtiff, from memory. Grey and RGB images of 8 or 16 bits, with or without
// alpha, are read row by row as stored; every other kind goes through libtiff's RGBA reader.
#include <cstdio>
#include <cstring>
#include <memory>

#include <tiffio.h>

#include "core/scan/internal.h"

namespace quillery::scan::detail {

namespace {

// The file held in memory and passed to libtiff as its client handle. Every callback gets the same
// object, so the read position and the first error persist between calls.
struct Source {
    std::span<const std::uint8_t> bytes;
    toff_t at = 0;
    std::string error;
};

// Copies what is left when libtiff asks for more: with 10 bytes, position 8 and a request for 4,
// it returns 2. A position at or past the end returns 0 before the subtraction, which would
// otherwise wrap to a huge count.
tmsize_t read_proc(thandle_t h, void* out, tmsize_t size) {
    auto* s = static_cast<Source*>(h);
    if (size <= 0 || s->at >= s->bytes.size()) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), s->bytes.size() - s->at);
    std::memcpy(out, s->bytes.data() + s->at, n);
    s->at += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t write_proc(thandle_t, void*, tmsize_t) { return 0; }
toff_t seek_proc(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<Source*>(h);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = s->at;
    else if (whence == SEEK_END) base = s->bytes.size();
    // Any whence other than SEEK_CUR and SEEK_END counts from 0. A sum that wraps around 64 bits
    // comes out below its base and is refused with the position unchanged. A target past the end
    // is accepted; read_proc then returns 0 there.
    const std::uint64_t to = base + off;
    if (to < base) return static_cast<toff_t>(-1);
    s->at = to;
    return s->at;
}
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t h) { return static_cast<Source*>(h)->bytes.size(); }
// Zero tells libtiff that no mapping is available, so all data comes through read_proc.
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

// The first error is the one that explains the failure.
int on_error(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* s = static_cast<Source*>(user);
    if (s->error.empty()) {
        // A longer message is cut to 511 characters and still terminated.
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        s->error = text;
    }
    // Non-zero marks the message as handled, which keeps libtiff from passing it on to its global
    // handler.
    return 1;
}
int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct Closer {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// The index counts samples, not bytes. A 16-bit value is in host order, as libtiff delivers it,
// and is copied out because the row gives no alignment promise. The scaling rounds v / 257 to
// nearest: 128 gives 0, 129 gives 1 and 65535 gives 255.
std::uint8_t to8(const std::uint8_t* row, std::uint64_t i, unsigned bits) {
    if (bits == 8) return row[i];
    std::uint16_t v;
    std::memcpy(&v, row + 2 * i, 2);
    return static_cast<std::uint8_t>((std::uint32_t{v} * 255u + 32895u) >> 16);
}

std::string failure(const Source& s, const char* fallback) { return s.error.empty() ? fallback : s.error; }

}  // namespace

std::expected<GreyImage, std::string> decode_tiff(std::span<const std::uint8_t> bytes, Alpha keep) {
    // Declared before the TIFF handle and so destroyed after it: TIFFClose may still call back
    // into this object.
    Source src{bytes, 0, {}};
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return std::unexpected(std::string("out of memory"));
    // The handlers are attached before opening, so an error met while the header is read also
    // lands in src.error.
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &src);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, &src);
    // Sizes declared in the file can't make libtiff request a single block above this limit.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(MAX_DECODED_BYTES));
    std::unique_ptr<TIFF, Closer> tif(TIFFClientOpenExt("image", "rm", &src, read_proc, write_proc, seek_proc,
                                                        close_proc, size_proc, map_proc, unmap_proc, options.get()));
    if (!tif) return std::unexpected(failure(src, "not a readable TIFF file"));
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    // A missing size tag leaves its zero in place and ends here too.
    if (width == 0 || height == 0) return std::unexpected(failure(src, "TIFF image without pixels"));
    // Checked before anything is allocated from the pixel count.
    if (too_large(width, height)) return std::unexpected(too_large_message());
    const std::uint64_t count = std::uint64_t{width} * height;

    std::uint16_t spp = 1, bits = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG,
                  format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &format);
    // This tag has no default in libtiff, so a file without it is taken as grey with black at
    // zero.
    if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t extra_count = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
    const unsigned colours = photometric == PHOTOMETRIC_RGB ? 3u : 1u;
    // Alpha is the first extra sample when it says so; unspecified extra samples are skipped.
    int alpha = 0;  // 0 none, 1 straight, 2 premultiplied
    // Requiring more samples than colours guarantees that the sample read later at at + colours
    // belongs to the same pixel.
    if (extra_count > 0 && extra != nullptr && spp > colours) {
        if (extra[0] == EXTRASAMPLE_UNASSALPHA) alpha = 1;
        else if (extra[0] == EXTRASAMPLE_ASSOCALPHA) alpha = 2;
    }
    GreyImage out{width, height, {}};
    // The direct path needs interleaved, untiled, unsigned samples. White-is-zero images qualify
    // only with a single sample; with extra samples they go to the RGBA reader.
    const bool plain = !TIFFIsTiled(tif.get()) && planar == PLANARCONFIG_CONTIG && (bits == 8 || bits == 16) &&
                       format == SAMPLEFORMAT_UINT && spp >= colours && spp <= 8 &&
                       (photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_MINISBLACK ||
                        (photometric == PHOTOMETRIC_MINISWHITE && spp == 1));
    if (plain) {
        const tmsize_t row_size = TIFFScanlineSize(tif.get());
        // to8 checks no bounds, so the row must cover every sample: 100 RGB pixels of 16 bits need
        // 600 bytes.
        if (row_size < static_cast<tmsize_t>(std::uint64_t{width} * spp * (bits / 8)))
            return std::unexpected(failure(src, "unsupported TIFF layout"));
        std::vector<std::uint8_t> row(static_cast<std::size_t>(row_size));
        out.pixels.resize(count);
        for (std::uint32_t y = 0; y < height; ++y) {
            // Rows are requested in increasing order, the order in which compressed strips decode.
            if (TIFFReadScanline(tif.get(), row.data(), y, 0) < 0)
                return std::unexpected(failure(src, "damaged TIFF data"));
            std::uint8_t* dst = &out.pixels[std::size_t{y} * width];
            for (std::uint32_t x = 0; x < width; ++x) {
                // Index of the pixel's first sample: with four samples, pixel 2 starts at 8 and
                // its alpha is at 11.
                const std::uint64_t at = std::uint64_t{x} * spp;
                double r, g, b;
                if (colours == 3) {
                    r = to8(row.data(), at, bits), g = to8(row.data(), at + 1, bits), b = to8(row.data(), at + 2, bits);
                } else {
                    r = g = b = to8(row.data(), at, bits);
                    if (photometric == PHOTOMETRIC_MINISWHITE) r = g = b = 255.0 - r;
                }
                if (alpha == 0) {
                    dst[x] = compose_on_white(r, g, b, 255);
                    continue;
                }
                const double a = to8(row.data(), at + colours, bits);
                // Zero alpha has nothing to divide by. The cap handles a colour stored larger than
                // its alpha; 64 at alpha 128 becomes 127.5.
                if (alpha == 2 && a > 0) {
                    // Stored premultiplied: back to straight colour before composing.
                    r = std::min(255.0, r * 255.0 / a), g = std::min(255.0, g * 255.0 / a), b = std::min(255.0, b * 255.0 / a);
                }
                // Dropping alpha composes the straight colour as if it were opaque, so transparent
                // pixels show their stored colour.
                dst[x] = compose_on_white(r, g, b, keep == Alpha::drop ? 255 : a);
            }
        }
        return out;
    }
    // libtiff's reader gives premultiplied ABGR words, whatever the layout.
    std::vector<std::uint32_t> raster;
    raster.resize(count);
    // Top-left orientation puts the words in the order of out.pixels, so one index serves both.
    // The final 0 tells libtiff to carry on after a decoding error instead of stopping.
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 0))
        return std::unexpected(failure(src, "unsupported TIFF image"));
    out.pixels.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t p = raster[i];
        const double a = TIFFGetA(p);
        double r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
        // Full alpha needs no correction and zero alpha can't be divided by, so both keep their
        // colour as read.
        if (a > 0 && a < 255)
            r = std::min(255.0, r * 255.0 / a), g = std::min(255.0, g * 255.0 / a), b = std::min(255.0, b * 255.0 / a);
        out.pixels[i] = compose_on_white(r, g, b, keep == Alpha::drop ? 255 : a);
    }
    return out;
}

}  // namespace quillery::scan::detail
