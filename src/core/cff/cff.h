// The sfnt container of OpenType fonts: reading a table directory and assembling tables into a
// font with its directory, checksums and head.checkSumAdjustment. Every binary the system writes
// or unpacks itself passes through here. Also the CFF writer, which turns a compiled TrueType
// font and its glyph outlines into a CFF-flavoured OpenType font.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/lang/lang.h"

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

// Fails with "fonte trop courte", "répertoire des tables tronqué" or "table {} hors du fichier",
// texts without an English form (the same in both languages).
std::expected<SfntFont, lang::Text> parse_sfnt(std::span<const std::uint8_t> font);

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
// Any bytes read as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_text(std::span<const std::uint8_t> bytes);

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

// ---- Outlines ----

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// One element of an outline, font units, y up. The compiled-font reader draws into the same type.
struct PathElement {
    enum Kind : std::uint8_t { move_to, line_to, quad_to, curve_to, close };
    Kind kind = move_to;
    // move_to and line_to use p[0]; quad_to the control p[0] and end p[1]; curve_to all three.
    Point p[3]{};
    bool operator==(const PathElement&) const = default;
};
using Path = std::vector<PathElement>;

// One glyph of the compiled font, in its glyph order; glyph 0 is .notdef.
struct GlyphOutline {
    std::string name;
    Path path;
};

// ---- PostScript hints (computed by hint_ps, written here) ----

using Stem = std::pair<std::int32_t, std::int32_t>;  // (position, width)
using Zone = std::pair<std::int32_t, std::int32_t>;  // (bottom, top)

struct GlyphStems {
    std::vector<Stem> h_stems;  // y of the bottom edge, height
    std::vector<Stem> v_stems;  // x of the left edge, width
    bool operator==(const GlyphStems&) const = default;
};

struct PsFontHints {
    std::vector<Zone> blue_values;  // the baseline zone first
    std::vector<Zone> other_blues;
    std::optional<std::int32_t> std_hw, std_vw;
    std::vector<std::int32_t> stem_snap_h, stem_snap_v;
    bool operator==(const PsFontHints&) const = default;
};

// The font-wide values and the function that finds one glyph's stems (hint_ps::glyph_hints);
// the writer asks it for each glyph while writing the charstrings, unless `stems` already holds
// every glyph's stems by index (found once for the font-wide values too).
struct Hints {
    PsFontHints font;
    GlyphStems (*glyph_stems)(const Path&) = nullptr;
    std::vector<GlyphStems> stems;
};

struct BBox {
    std::int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    bool operator==(const BBox&) const = default;
};

// ---- The CFF writer ----

// The longest charstring a CFF font may hold: its readers refuse the font past it.
inline constexpr std::size_t MAX_CHARSTRING_BYTES = 65535;
// A glyph whose charstring is longer than that: its index in `outlines` and the length.
struct OverlongCharstring {
    std::size_t glyph = 0;
    std::size_t bytes = 0;
    friend bool operator==(const OverlongCharstring&, const OverlongCharstring&) = default;
};

// The TrueType font with its outline tables replaced by a CFF table (sfnt version OTTO). Fails
// with parse_sfnt's texts, "hhea absente", "hmtx absente", "maxp absente", a text for a table
// too short to read, or "{} glyphes dans la fonte compilée, {} tracés fournis"; or, when a
// glyph's charstring is longer than the format allows, with "charstring trop long", the first
// such glyph in `overlong` when it is given. The texts have no English form: each reads the
// same in both languages. `head_flags`, when given, replaces the head table's
// flags (the TrueType build derives bit 1 from its own outlines).
std::expected<Bytes, lang::Text> otf_from_ttf(std::span<const std::uint8_t> ttf, const std::vector<GlyphOutline>& outlines,
                                               std::string_view ps_name, std::string_view family, std::string_view full_name,
                                               std::uint16_t units_per_em, const std::optional<Hints>& hints,
                                               std::optional<OverlongCharstring>* overlong = nullptr,
                                               std::optional<std::uint16_t> head_flags = std::nullopt);

// The table; the first glyph whose charstring is too long, when there is one, in `overlong`.
Bytes cff_table(std::string_view ps_name, std::string_view family, std::string_view full_name,
                const std::vector<GlyphOutline>& outlines, std::span<const std::uint16_t> advances,
                std::uint16_t units_per_em, const BBox& bbox, const std::optional<Hints>& hints,
                std::optional<OverlongCharstring>* overlong = nullptr);

// The pieces of the table, open for tests.
Bytes write_index(const std::vector<Bytes>& items);
void dict_number(Bytes& out, std::int32_t v);
void dict_real(Bytes& out, double v);
void charstring_number(Bytes& out, std::int32_t v);
// The SID of a text: a standard string's own, or 391 + its place in `custom` (added when new).
std::uint16_t string_id(std::string_view text, std::vector<std::string>& custom);
struct TopDictSids {
    std::uint16_t version = 0, full_name = 0, family = 0, weight = 0;
};
Bytes top_dict(const TopDictSids& sids, const BBox& bbox, std::uint16_t units_per_em, std::uint32_t charset,
               std::uint32_t charstrings, std::uint32_t private_offset, std::uint32_t private_length);
Bytes private_dict(const PsFontHints* hints, std::int32_t default_width, std::int32_t nominal_width);
std::vector<Bytes> charstrings(const std::vector<GlyphOutline>& outlines, std::span<const std::uint16_t> advances,
                               std::int32_t default_width, std::int32_t nominal_width, const std::optional<Hints>& hints);
// The tight box (curve extremes, not control points) of the non-empty paths, outwards to integers.
BBox font_bbox(const std::vector<GlyphOutline>& outlines);
// To the nearest integer, halves up (`geom::font_round`), saturated to 32 bits; NaN gives 0.
std::int32_t round_i32(double v);

}  // namespace quillery::cff
