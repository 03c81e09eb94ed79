// WOFF 1.0 and WOFF2 packing and unpacking of sfnt fonts, with the rebuilding of WOFF2's
// transformed glyf, loca and hmtx tables. Every function is pure; every error is a French text
// (see `english_form` for the ones the open-error dialog shows in English).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/cff/cff.h"

namespace quillery::woff {

using cff::Bytes;

// ---- WOFF 1.0 ----

// Packs an sfnt font as WOFF 1.0 (zlib level 9 per table, a table stored as is unless its
// stream is strictly shorter). Fails only with the errors of `cff::parse_sfnt` or of zlib.
std::expected<Bytes, std::string> woff1(std::span<const std::uint8_t> font);

// Unpacks a WOFF 1.0 file into an sfnt font assembled by `cff::build_sfnt`. No table inflates
// past its origLength, nor the whole font past `max_unpacked_size`.
std::expected<Bytes, std::string> unwoff1(std::span<const std::uint8_t> file);

// ---- WOFF2 ----

// Packs an sfnt font as WOFF2: one Brotli stream (quality 11, window 24). A TrueType font's glyf
// and loca are stored in WOFF2's transformed form when every glyph can be rebuilt from it; other
// tables, and fonts whose glyf cannot be transformed, are stored untransformed.
std::expected<Bytes, std::string> woff2(std::span<const std::uint8_t> font);

// The same, storing every table untransformed (glyf and loca with transformation version 3).
std::expected<Bytes, std::string> woff2_untransformed(std::span<const std::uint8_t> font);

// Unpacks a WOFF2 file holding one font. The decoded stream is bounded by the header's
// totalSfntSize and by `max_unpacked_size`.
std::expected<Bytes, std::string> unwoff2(std::span<const std::uint8_t> file);

// Largest font either unpacker produces. Real fonts stay far below it; a file announcing more is
// taken as hostile rather than allocated.
constexpr std::size_t max_unpacked_size = 256u << 20;

// ---- Streams read by the WOFF2 directory and glyph reconstruction ----

struct Stream {
    std::span<const std::uint8_t> data;
    std::size_t cursor = 0;
    std::size_t left() const { return data.size() - cursor; }
};

// WOFF2's variable-length u32. Fails with "UIntBase128 tronqué" or "UIntBase128 trop long"; a
// leading zero group or a value past 32 bits is rejected with "UIntBase128 invalide".
std::expected<std::uint32_t, std::string> read_uint_base128(Stream& stream);

// WOFF2's variable-length u16. Fails with "flux WOFF2 tronqué".
std::expected<std::uint16_t, std::string> read_255_uint16(Stream& stream);

// The next `count` bytes, or nothing (cursor unchanged) when fewer are left.
std::optional<std::span<const std::uint8_t>> take_bytes(Stream& stream, std::size_t count);

// ---- Writing WOFF2's variable-length numbers ----

void write_uint_base128(Bytes& out, std::uint32_t value);
void write_255_uint16(Bytes& out, std::uint16_t value);

// ---- Transformed glyf, loca and hmtx ----

struct RebuiltGlyf {
    Bytes glyf;
    Bytes loca;                       // numGlyphs + 1 big-endian u32 offsets
    std::vector<std::int16_t> x_min;  // per glyph, 0 for an empty glyph
};

std::expected<RebuiltGlyf, std::string> reconstruct_glyf(std::span<const std::uint8_t> transformed);

std::expected<Bytes, std::string> reconstruct_hmtx(std::span<const std::uint8_t> transformed,
                                                   std::uint16_t number_of_h_metrics, std::uint16_t num_glyphs,
                                                   std::span<const std::int16_t> x_min);

// WOFF2's transformed form of a glyf table with its loca (format from head.indexToLocFormat; the
// glyph count is loca's). It announces a long loca: readers rebuild glyphs 4-byte aligned and in
// their own encoding, which may outgrow what short offsets reach. Nothing when some glyph could
// not be rebuilt from it: a loca that does not describe the table, malformed glyph data, an empty
// glyph that carries instructions.
std::optional<Bytes> transform_glyf(std::span<const std::uint8_t> glyf, std::span<const std::uint8_t> loca,
                                     std::uint16_t index_format);

// ---- Messages ----

// The English form of an unpacking error that the open-error dialog translates, or the text
// itself for every other error (those are shown as written in both languages).
std::string english_form(const std::string& error);

}  // namespace quillery::woff
