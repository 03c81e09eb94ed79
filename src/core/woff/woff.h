// WOFF 1.0 and WOFF2 packing and unpacking of sfnt fonts, with the rebuilding of WOFF2's
// transformed glyf, loca and hmtx tables. Every function is pure; a failure is an `Error` whose
// text is made where it is shown (`text`), in the language of that moment.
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

// What went wrong packing or unpacking. Callers branch on `fault`; `detail` carries what the
// fault needs to be told: zlib's or Brotli's own words, the sfnt reader's error, a table tag.
enum class Fault : std::uint8_t {
    not_woff,
    woff_directory_truncated,
    woff_table_outside,
    woff_table_too_long,
    zlib_incomplete,
    woff_too_large,
    not_woff2,
    woff2_collection,
    woff2_directory_truncated,
    woff2_stream_truncated,
    woff2_data_outside,
    woff2_stream_short,
    woff2_stream_long,
    woff2_too_large,
    base128_truncated,
    base128_too_long,
    base128_invalid,
    unknown_transform,  // detail: the table's tag; number: the transformation version
    glyf_loca_mismatch,
    glyf_truncated,
    glyf_invalid,
    glyf_too_large,
    boxes_truncated,
    hhea_missing,
    maxp_missing,
    hhea_maxp_truncated,
    brotli_encoder,
    brotli_decoder,
    brotli_corrupt,  // detail: the decoder's code; number: where the compressed data starts in the file
    library,  // detail: zlib's or Brotli's message
    sfnt,     // detail: the sfnt reader's error
};

struct Error {
    Fault fault{};
    std::string detail;
    int number = 0;
    bool operator==(const Error&) const = default;
};

// The error as a sentence, in English when `english`, else in French.
std::string text(const Error& error, bool english);

// ---- WOFF 1.0 ----

// Packs an sfnt font as WOFF 1.0 (zlib level 9 per table, a table stored as is unless its
// stream is strictly shorter). Fails only with the errors of `cff::parse_sfnt` or of zlib.
std::expected<Bytes, Error> woff1(std::span<const std::uint8_t> font);

// Unpacks a WOFF 1.0 file into an sfnt font assembled by `cff::build_sfnt`. No table inflates
// past its origLength, nor the whole font past `max_unpacked_size`.
std::expected<Bytes, Error> unwoff1(std::span<const std::uint8_t> file);

// ---- WOFF2 ----

// Packs an sfnt font as WOFF2: one Brotli stream (quality 11, window 24). A TrueType font's glyf
// and loca are stored in WOFF2's transformed form when every glyph can be rebuilt from it; other
// tables, and fonts whose glyf cannot be transformed, are stored untransformed.
std::expected<Bytes, Error> woff2(std::span<const std::uint8_t> font);

// The same, storing every table untransformed (glyf and loca with transformation version 3).
std::expected<Bytes, Error> woff2_untransformed(std::span<const std::uint8_t> font);

// Unpacks a WOFF2 file holding one font. The decoded stream is bounded by the header's
// totalSfntSize and by `max_unpacked_size`.
std::expected<Bytes, Error> unwoff2(std::span<const std::uint8_t> file);

// Largest font either unpacker produces. Real fonts stay far below it; a file announcing more is
// taken as hostile rather than allocated.
constexpr std::size_t max_unpacked_size = 256u << 20;

// ---- Streams read by the WOFF2 directory and glyph reconstruction ----

struct Stream {
    std::span<const std::uint8_t> data;
    std::size_t cursor = 0;
    std::size_t left() const { return data.size() - cursor; }
};

// WOFF2's variable-length u32. Fails with `base128_truncated` or `base128_too_long`; a leading
// zero group or a value past 32 bits is rejected with `base128_invalid`.
std::expected<std::uint32_t, Error> read_uint_base128(Stream& stream);

// WOFF2's variable-length u16. Fails with `woff2_stream_truncated`.
std::expected<std::uint16_t, Error> read_255_uint16(Stream& stream);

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

std::expected<RebuiltGlyf, Error> reconstruct_glyf(std::span<const std::uint8_t> transformed);

std::expected<Bytes, Error> reconstruct_hmtx(std::span<const std::uint8_t> transformed,
                                                   std::uint16_t number_of_h_metrics, std::uint16_t num_glyphs,
                                                   std::span<const std::int16_t> x_min);

// WOFF2's transformed form of a glyf table with its loca (format from head.indexToLocFormat; the
// glyph count is loca's). It announces a long loca: readers rebuild glyphs 4-byte aligned and in
// their own encoding, which may outgrow what short offsets reach. Nothing when some glyph could
// not be rebuilt from it: a loca that does not describe the table, malformed glyph data, an empty
// glyph that carries instructions.
std::optional<Bytes> transform_glyf(std::span<const std::uint8_t> glyf, std::span<const std::uint8_t> loca,
                                     std::uint16_t index_format);

}  // namespace quillery::woff
