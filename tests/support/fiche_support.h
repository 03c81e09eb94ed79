// Small fixtures of the specimen-card tests: marks, signs, measured lines and drawn cards.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fiche/fiche.h"

namespace quillery::test {

// A mark filled over its whole box.
inline scan::Blob block(std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1,
                        std::uint64_t line = 0) {
    scan::Blob b;
    b.x0 = x0, b.y0 = y0, b.x1 = x1, b.y1 = y1;
    b.mask.assign((x1 - x0) * (y1 - y0), 1);
    b.count = b.mask.size();
    b.line = line;
    return b;
}

// A rectangular ring of stroke `t` (an o, or a hairline frame when t is 1).
inline scan::Blob ring(std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1, std::uint64_t t) {
    scan::Blob b = block(x0, y0, x1, y1);
    const std::uint64_t w = x1 - x0, h = y1 - y0;
    b.count = 0;
    for (std::uint64_t r = 0; r < h; ++r)
        for (std::uint64_t c = 0; c < w; ++c) {
            const bool ink = r < t || c < t || r >= h - t || c >= w - t;
            b.mask[r * w + c] = ink;
            b.count += ink;
        }
    return b;
}

inline fiche::Sign sign(std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1) {
    return fiche::Sign{{}, x0, x1, y0, y1};
}

struct Box {
    double x0, x1, y0, y1;
};

// The measure of a line of signs with these boxes: no reach, nothing suspect.
inline fiche::LineMeasure measure_of(const std::vector<Box>& boxes) {
    fiche::LineMeasure m;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        m.widths.push_back(b.x1 - b.x0);
        m.gaps.push_back(i + 1 < boxes.size() ? std::max(0.0, boxes[i + 1].x0 - b.x1) : 0.0);
        m.reach.emplace_back(false, false);
        m.suspect.push_back(false);
        m.ys.emplace_back(b.y0, b.y1);
        m.xs.emplace_back(b.x0, b.x1);
    }
    return m;
}

// A card with one line of `counts[i]` block letters of height `size` per entry, and below them,
// when asked, a line of small text; on white paper, or inverted.
inline scan::Specimen card_of_rows(const std::vector<std::size_t>& counts, std::uint64_t size, bool dark,
                                   bool small_text = false) {
    const std::uint64_t w = 40 + 30 * 0 + 0;
    std::size_t most = 0;
    for (std::size_t n : counts) most = std::max(most, n);
    const std::uint64_t pitch = size * 3 / 4, letter = size / 2;
    const std::uint64_t width = std::max<std::uint64_t>(w + pitch * most, 120);
    const std::uint64_t height = 40 + (size * 2) * counts.size() + (small_text ? 80 : 0) + 40;
    scan::Specimen s{std::vector<std::uint8_t>(width * height, 255), width, height, false};
    const auto fill = [&](std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1) {
        for (std::uint64_t y = y0; y < y1; ++y)
            for (std::uint64_t x = x0; x < x1; ++x) s.pixels[y * width + x] = 0;
    };
    std::uint64_t y = 40;
    for (std::size_t n : counts) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t x = 20 + pitch * i;
            // An n-like arch: two stems and a top bar, strokes of size / 8.
            const std::uint64_t t = std::max<std::uint64_t>(size / 8, 2);
            fill(x, y, x + t, y + size);
            fill(x + letter - t, y, x + letter, y + size);
            fill(x, y, x + letter, y + t);
        }
        y += size * 2;
    }
    if (small_text) {
        for (std::uint64_t x = 20; x + 6 < width - 20; x += 10) fill(x, y + 10, x + 5, y + 18);
    }
    if (dark)
        for (std::uint8_t& p : s.pixels) p = static_cast<std::uint8_t>(255 - p);
    s.dark = dark;
    return s;
}

}  // namespace quillery::test
