// The values of the binary's font-wide tables a source states (head, OS/2, post, name, gasp),
// with the name records beside the font's information. The font holds them in a box
// (core/model/info.h); only the files that read or write them include this header.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillery::model {

// A name record a source states: its name ID, and the platform, encoding and language it is
// written for (Windows, Unicode BMP, English by default).
struct NameRecord {
    std::uint16_t id = 0;
    std::uint16_t platform = 3;
    std::uint16_t encoding = 1;
    std::uint16_t language = 0x409;
    std::string text;

    friend bool operator==(const NameRecord&, const NameRecord&) = default;
};

// Values of the binary's font-wide tables (head, OS/2, post, name, gasp) a source states for the
// whole family; each one left out is derived when the font is compiled.
struct TableValues {
    std::optional<std::uint16_t> fs_type;     // OS/2 embedding bits
    std::optional<std::uint16_t> selection;   // OS/2 fsSelection bits beside the style's (7 typographic metrics, 8 WWS, 9 oblique)
    std::optional<std::array<std::uint8_t, 10>> panose;
    std::optional<bool> fixed_pitch;          // post isFixedPitch: a monospaced family
    // The variable font's own naming (name ID → text; an empty text: no such name), in place
    // of the names made from the default master's.
    std::vector<std::pair<std::uint16_t, std::string>> variable_names;
    // Whether the binary gives the non-spacing marks no advance, the drawn width staying in the
    // source: a .glyphs source asks for it unless it turns the automatic behaviour off (false);
    // other sources state nothing and keep the widths.
    std::optional<bool> zero_mark_widths;
    // Whether a composite takes, in the binary, the anchors of its components that it does not
    // draw itself (the source keeping what is drawn): a .glyphs source asks for it unless its
    // "Propagate Anchors" parameter is off (false); other sources state nothing and compile
    // the anchors drawn.
    std::optional<bool> propagate_anchors;
    // Name records beside the texts of `Info`: the trademark (7), the sample text (19), the
    // version string (5) and the records of any platform, encoding or language the source gives,
    // in its order. A record of one key as a name the compiler makes replaces it.
    std::vector<NameRecord> names;
    std::optional<std::uint16_t> head_flags;                     // head flags bits
    std::optional<std::string> created;  // head created, "YYYY/MM/DD HH:MM:SS" in UTC; none: when built
    std::optional<std::uint16_t> lowest_rec_ppem;  // head lowestRecPPEM
    std::optional<std::array<std::uint32_t, 4>> unicode_ranges;  // OS/2 ulUnicodeRange1 … 4
    std::optional<std::array<std::uint32_t, 2>> code_pages;      // OS/2 ulCodePageRange1 and 2
    // The grid-fitting and smoothing table: (largest size in pixels per em, behaviour bits), by size.
    std::optional<std::vector<std::pair<std::uint16_t, std::uint16_t>>> gasp;

    // Whether the binary names its glyphs by their production names (stated, or derived from
    // their code points) rather than by the names drawn with: on unless a source turns it off
    // (false).
    std::optional<bool> production_names;

    bool empty() const {
        return !fs_type && !selection && !panose && !fixed_pitch && variable_names.empty() && !zero_mark_widths &&
               !propagate_anchors && names.empty() && !head_flags && !created && !lowest_rec_ppem && !unicode_ranges && !code_pages &&
               !gasp && !production_names;
    }
    // The text of the Windows English record of `id` the source states, if any.
    const std::string* name(std::uint16_t id) const {
        for (const auto& r : names)
            if (r.id == id && r.platform == 3 && r.encoding == 1 && r.language == 0x409) return &r.text;
        return nullptr;
    }
    friend bool operator==(const TableValues&, const TableValues&) = default;
};

}  // namespace quillery::model
