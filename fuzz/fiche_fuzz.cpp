// Specimen cards from outside: any bytes split into a transcription text and an image, the image
// taken both as a file (PNG, JPEG, TIFF, BMP) and, raw, as a small grey picture, then read into a
// font. Each input has a time budget: the build stops through its progress callable when the budget
// is spent, and the run must then answer "interrompu". The units of the text never hold white
// space and are never empty. The same text as a sheet's transcription: its units carry at least one
// mark, and paired with marks numbered on lines taken from the image bytes, every mark goes to one
// unit at most, each unit gets exactly its marks, all from one line unless the text has one line
// only. Never a crash.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "core/fiche/fiche.h"
#include "core/model/glyph.h"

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

void transcription(std::string_view text, std::span<const std::uint8_t> lines) {
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        for (const scan::ScanUnit& unit : scan::parse_units(text.substr(start, end - start))) {
            if (unit.text.empty() || unit.marks == 0) std::abort();
            for (char c : unit.text)
                if (c == ' ' || c == '\n' || c == '\t' || c == '\r') std::abort();
        }
        start = end + 1;
    }
    std::vector<scan::Blob> marks;
    for (std::size_t i = 0; i < std::min<std::size_t>(lines.size(), 512); ++i) {
        scan::Blob b;
        b.x0 = i, b.x1 = i + 1, b.y0 = 0, b.y1 = 1;
        b.line = lines[i] % 8;
        marks.push_back(b);
    }
    const scan::LinePairs paired = scan::pair_lines(text, marks);
    std::vector<bool> used(marks.size(), false);
    for (const auto& [unit, indices] : paired.pairs) {
        if (indices.empty()) std::abort();
        for (std::size_t i : indices) {
            if (i >= marks.size() || used[i]) std::abort();
            if (paired.several && marks[i].line != marks[indices[0]].line) std::abort();
            used[i] = true;
        }
    }
    // No line gives out more marks than it holds or than its units ask for.
    std::uint64_t most = 0;
    for (const auto& [line, wanted, held] : paired.counts) most += std::min(wanted, held);
    if (paired.counts.empty() || static_cast<std::uint64_t>(std::count(used.begin(), used.end(), true)) > most)
        std::abort();
    const fiche::CardReading reading = fiche::reading_from_pairs(marks, paired.pairs);
    std::size_t signs = 0;
    for (const fiche::CardLine& line : reading.lines) {
        signs += line.signs.size();
        for (const fiche::NamedSign& n : line.named)
            if (n.sign >= line.signs.size()) std::abort();
    }
    if (signs != paired.pairs.size() + static_cast<std::size_t>(std::count(used.begin(), used.end(), false)))
        std::abort();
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
    transcription(text, image);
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
