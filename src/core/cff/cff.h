// The sfnt container of OpenType fonts: reading a table directory and assembling tables into a
// font with its directory, checksums and head.checkSumAdjustment. Every binary the system writes
// or unpacks itself passes through here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace quillery::cff {

using Bytes = std::vector<std::uint8_t>;
using Tag = std::array<std::uint8_t, 4>;

// One table of an sfnt font. The tag is kept exactly as stored and compared byte by byte.
struct SfntTable {
    Tag tag{};
    Bytes bytes;  // unpadded
};

// A font read from its table directory: the tables in directory order (duplicates kept).
struct SfntFont {
    std::uint32_t sfnt_version = 0;  // 0x00010000 for TrueType outlines, 'OTTO' for CFF
    std::vector<SfntTable> tables;
};

// Fails with "fonte trop courte", "répertoire des tables tronqué" or "table {} hors du fichier".
std::expected<SfntFont, std::string> parse_sfnt(std::span<const std::uint8_t> font);

// Sorts the tables by tag (stable), writes the directory and 4-byte aligned data, and sets
// head.checkSumAdjustment when a head table of at least 12 bytes is present. Never fails.
Bytes build_sfnt(std::uint32_t sfnt_version, std::vector<SfntTable> tables);

// ---- Helpers shared by the table readers and writers ----

constexpr Tag make_tag(const char (&text)[5]) {
    return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
            static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])};
}

// The four tag bytes as an unsigned big-endian number: the sort key of table directories.
constexpr std::uint32_t tag_number(const Tag& tag) {
    return (std::uint32_t{tag[0]} << 24) | (std::uint32_t{tag[1]} << 16) | (std::uint32_t{tag[2]} << 8) |
           std::uint32_t{tag[3]};
}

// The tag's bytes read as UTF-8, invalid sequences replaced by U+FFFD, for messages.
std::string tag_text(const Tag& tag);

// Sum modulo 2^32 of the bytes as big-endian u32 words, a last partial word padded with zeros.
std::uint32_t table_checksum(std::span<const std::uint8_t> bytes);

// Reads at a position the caller has already checked.
inline std::uint16_t get_u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
inline std::uint32_t get_u32(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           std::uint32_t{b[at + 3]};
}

inline void put_u16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
inline void put_u32(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
inline void set_u32(Bytes& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v >> 24);
    out[at + 1] = static_cast<std::uint8_t>(v >> 16);
    out[at + 2] = static_cast<std::uint8_t>(v >> 8);
    out[at + 3] = static_cast<std::uint8_t>(v);
}
inline void pad4(Bytes& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

}  // namespace quillery::cff
