// The WOFF2 reader on arbitrary bytes: an error text or a font, never a crash or unbounded memory.
// Mutated Brotli streams rarely decode, so the first byte also selects the glyph stages directly:
//   0: `woff::unwoff2` on the rest; a font that comes out must read back through the directory
//      reader, and the packer's glyf transform runs on its glyf and loca;
//   1: `woff::reconstruct_glyf` on the rest, then `woff::reconstruct_hmtx` on the same bytes;
//   2: `woff::transform_glyf` on the rest cut into a glyf and a long loca.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/cff/cff.h"
#include "core/woff/woff.h"

namespace {

using namespace quillery;

void unpack(std::span<const std::uint8_t> data) {
    const auto font = woff::unwoff2(data);
    if (!font) return;
    const auto parsed = cff::parse_sfnt(*font);
    if (!parsed) std::abort();
    const cff::SfntTable* glyf = nullptr;
    const cff::SfntTable* loca = nullptr;
    for (const auto& t : parsed->tables) {
        if (t.tag == cff::make_tag("glyf") && glyf == nullptr) glyf = &t;
        if (t.tag == cff::make_tag("loca") && loca == nullptr) loca = &t;
    }
    if (glyf != nullptr && loca != nullptr) (void)woff::transform_glyf(glyf->bytes, loca->bytes, 1);
}

void rebuild(std::span<const std::uint8_t> data) {
    const auto rebuilt = woff::reconstruct_glyf(data);
    if (rebuilt) {
        if (rebuilt->loca.size() != 4 * (rebuilt->x_min.size() + 1)) std::abort();
        // What the reconstruction writes, the packer must read: every glyph is well formed.
        (void)woff::transform_glyf(rebuilt->glyf, rebuilt->loca, 1);
    }
    const std::uint16_t metrics = data.size() > 1 ? data[0] : 0, glyphs = data.size() > 1 ? data[1] : 0;
    std::vector<std::int16_t> x_min(data.size() > 2 ? data[2] : 0, 7);
    (void)woff::reconstruct_hmtx(data, metrics, glyphs, x_min);
}

void transform(std::span<const std::uint8_t> data) {
    if (data.size() < 2) return;
    const std::size_t loca_size = std::size_t{data[0]} * 4 + 4;
    if (loca_size > data.size() - 1) return;
    (void)woff::transform_glyf(data.subspan(1 + loca_size), data.subspan(1, loca_size), 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0: unpack(rest); break;
        case 1: rebuild(rest); break;
        default: transform(rest); break;
    }
    return 0;
}
