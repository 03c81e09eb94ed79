// Specimen cards from outside: any bytes split into a transcription text and an image, the image
// taken both as a file (PNG, JPEG, TIFF, BMP) and, raw, as a small grey picture, then read into a
// font. Each input has a time budget: the build stops through its progress callable when the budget
// is spent, and the run must then answer "interrompu". The units of the text never hold white
// space and are never empty. Never a crash.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "core/fiche/fiche.h"

namespace {

using namespace quillery;

constexpr auto BUDGET = std::chrono::seconds(2);

void card(std::span<const std::uint8_t> image, std::string_view text) {
    const auto start = std::chrono::steady_clock::now();
    bool stopped = false;
    const auto made = fiche::font_from_image(image, text, fiche::CardNaming{"Fuzz"}, scan::VecParams{},
                                             [&](std::uint64_t done, std::uint64_t total) {
                                                 if (done > total) std::abort();
                                                 stopped = std::chrono::steady_clock::now() - start > BUDGET;
                                                 return !stopped;
                                             });
    if (!made) {
        if (stopped && made.error() != "interrompu") std::abort();
        return;
    }
    if (made->font.glyphs.size() != made->built.glyphs.size() + 2) std::abort();
    for (const fiche::CardLine& line : made->reading.lines)
        for (const fiche::NamedSign& n : line.named)
            if (n.sign >= line.signs.size()) std::abort();
    (void)json::write_pretty(fiche::report(made->reading, made->built));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t text_len = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), text_len);
    for (const std::string& unit : fiche::text_units(text)) {
        if (unit.empty()) std::abort();
        for (char c : unit)
            if (c == ' ' || c == '\n' || c == '\t' || c == '\r') std::abort();
    }
    const std::span<const std::uint8_t> image(data + 2 + text_len, size - 2 - text_len);
    card(image, text);
    // The same bytes as a raw grey picture: its width in the first byte, at most 256 × 256.
    if (image.size() > 16) {
        const std::uint32_t w = std::max<std::uint32_t>(image[0], 16);
        const std::uint32_t h = static_cast<std::uint32_t>(std::min<std::size_t>((image.size() - 1) / w, 256));
        if (h >= 16) {
            scan::GreyImage grey{w, h, std::vector<std::uint8_t>(image.begin() + 1, image.begin() + 1 + w * h)};
            if (const auto png = scan::encode_grey_png(grey)) card(*png, text);
        }
    }
    return 0;
}
