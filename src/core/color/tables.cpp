// Reading the colour tables of a font binary: CPAL palettes and COLR version 0 layers.
#include <cstddef>

#include "core/color/color.h"

namespace quillery::color {

namespace {

using Span = std::span<const std::uint8_t>;

std::uint16_t be16(Span b, std::size_t at) { return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]); }
std::uint32_t be32(Span b, std::size_t at) { return (std::uint32_t{be16(b, at)} << 16) | be16(b, at + 2); }

// The table of the first font in the bytes (a collection's font 0), or nothing. Only the table's
// own record is checked against the bytes: that is all these readers rely on.
std::optional<Span> table_of(Span font, const char (&tag)[5]) {
    std::size_t dir = 0;
    if (font.size() >= 16 && be32(font, 0) == 0x74746366 /* ttcf */) dir = be32(font, 12);
    if (dir > font.size() || font.size() - dir < 12) return std::nullopt;
    const std::size_t count = be16(font, dir + 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t rec = dir + 12 + 16 * i;
        if (rec + 16 > font.size()) return std::nullopt;
        if (font[rec] == tag[0] && font[rec + 1] == tag[1] && font[rec + 2] == tag[2] && font[rec + 3] == tag[3]) {
            const std::uint64_t off = be32(font, rec + 8), len = be32(font, rec + 12);
            if (off + len > font.size()) return std::nullopt;
            return font.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(len));
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::vector<model::Rgba>> read_palettes(Span font) {
    std::vector<std::vector<model::Rgba>> out;
    const auto cpal = table_of(font, "CPAL");
    if (!cpal || cpal->size() < 12) return out;
    const Span t = *cpal;
    const std::size_t entries = be16(t, 2), palettes = be16(t, 4), records = be16(t, 6);
    const std::size_t records_at = be32(t, 8);
    if (t.size() < 12 + 2 * palettes) return out;
    if (records_at > t.size() || (t.size() - records_at) / 4 < records) return out;
    for (std::size_t i = 0; i < palettes; ++i) {
        const std::size_t first = be16(t, 12 + 2 * i);
        if (first + entries > records) continue;
        std::vector<model::Rgba> palette;
        palette.reserve(entries);
        for (std::size_t e = 0; e < entries; ++e) {
            const std::size_t at = records_at + 4 * (first + e);
            palette.push_back({t[at + 2], t[at + 1], t[at], t[at + 3]});
        }
        out.push_back(std::move(palette));
    }
    return out;
}

std::optional<std::vector<std::pair<std::uint32_t, std::uint16_t>>> read_layers_v0(Span font, std::uint32_t glyph) {
    const auto colr = table_of(font, "COLR");
    if (!colr || colr->size() < 14) return std::nullopt;
    const Span t = *colr;
    const std::size_t bases = be16(t, 2), bases_at = be32(t, 4), layers_at = be32(t, 8), layers = be16(t, 12);
    if (bases_at > t.size() || (t.size() - bases_at) / 6 < bases) return std::nullopt;
    std::size_t lo = 0, hi = bases;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const std::uint16_t g = be16(t, bases_at + 6 * mid);
        if (g == glyph) {
            const std::size_t first = be16(t, bases_at + 6 * mid + 2), count = be16(t, bases_at + 6 * mid + 4);
            std::vector<std::pair<std::uint32_t, std::uint16_t>> out;
            if (count == 0) return out;
            if (layers_at == 0 || layers_at > t.size() || (t.size() - layers_at) / 4 < layers) return std::nullopt;
            if (first + count > layers) return std::nullopt;
            for (std::size_t i = first; i < first + count; ++i)
                out.emplace_back(be16(t, layers_at + 4 * i), be16(t, layers_at + 4 * i + 2));
            return out;
        }
        if (g < glyph) lo = mid + 1;
        else hi = mid;
    }
    return std::nullopt;
}

}  // namespace quillery::color
