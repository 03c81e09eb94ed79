// Any bytes as an image file (scans come from users' files): PNG, JPEG, TIFF or BMP decoded to
// grey give an error text or an image whose pixel count matches its size, re-encoded and read
// back unchanged; a small picture then has its marks found and traced, and is searched for a
// writing-grid sheet. Never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/grid/grid.h"
#include "core/scan/scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillery;
    const auto grey = scan::decode_grey(std::span<const std::uint8_t>(data, size));
    if (!grey) return 0;
    if (grey->pixels.size() != std::uint64_t{grey->width} * grey->height) std::abort();
    if (grey->width == 0 || grey->height == 0) return 0;
    const auto png = scan::encode_grey_png(*grey);
    if (!png) std::abort();
    const auto back = scan::decode_grey(*png);
    if (!back || *back != *grey) std::abort();
    // Marks and tracing are quadratic in places: only small pictures go further.
    if (std::uint64_t{grey->width} * grey->height > 256 * 256) return 0;
    const scan::Specimen sheet = scan::Specimen::from_grey(*grey);
    const auto marks = sheet.blobs(sheet.otsu());
    for (std::size_t i = 0; i < marks.size() && i < 8; ++i) {
        scan::VecParams p;
        p.engine = i % 2 ? scan::VecEngine::Classic : scan::VecEngine::Precise;
        p.speckle = 0.02;
        (void)scan::vectorize_with(marks[i], p, [](geom::Point q) { return q; }, 1.0);
    }
    (void)grid::detect(sheet);
    return 0;
}
