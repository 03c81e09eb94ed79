// The values of the binary's font-wide tables a source states (head, OS/2, post, name, gasp),
// with the name records beside the font's information, and the table of how each one travels
// (`TableValues::each`). The font holds them in a box (core/model/info.h); only the files that
// read or write them include this header.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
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

// Where a UFO keeps a table value: in its fontinfo.plist, in its font lib, or nowhere (a value
// that only shapes what a build makes of the sources: the widths or anchors it gives them).
enum class UfoPlace : std::uint8_t { fontinfo, lib, none };

// How one table value travels: its key in the project file's table values, its key in a UFO
// (where `ufo_place` says; the name records have more keys, see core/ufo), and the table of the
// binary it is written in.
struct TableField {
    std::string_view project_key;
    UfoPlace ufo_place;
    std::string_view ufo_key;
    std::string_view table;
};

// A member of `TableValues` as a type, so that a reader can take its pointer as a template
// argument.
template <auto M>
struct TableMember {
    static constexpr auto pointer = M;
};

// Whether a source states a value: an optional one holds one, a list is not empty.
template <class T>
bool stated(const std::optional<T>& v) {
    return v.has_value();
}
template <class T>
bool stated(const std::vector<T>& v) {
    return !v.empty();
}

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

    // The order the binary gives the glyphs a source lists (its "glyphOrder" parameter): those
    // listed come first, in its order, then the others by name.
    std::vector<std::string> glyph_order;

    // Every value, in the project file's order, with how it travels: `f(TableField, TableMember)`.
    // A new value is a member above and a line here: the project file, `empty()`, the UFO
    // reader's count of the keys it leaves out and the travel test take it from this table, and
    // the UFO export and reader take its UFO key from here: the reader's row of it (core/ufo,
    // stated.cpp) is the one place a UFO's value is read and checked, the compiler taking the
    // values it reads (the README's "How to add an OpenType table to the compiler" lists the
    // steps).
    template <class F>
    static constexpr void each(F&& f) {
        using enum UfoPlace;
        f(TableField{"fs_type", fontinfo, "openTypeOS2Type", "OS/2"}, TableMember<&TableValues::fs_type>{});
        f(TableField{"selection", fontinfo, "openTypeOS2Selection", "OS/2"}, TableMember<&TableValues::selection>{});
        f(TableField{"panose", fontinfo, "openTypeOS2Panose", "OS/2"}, TableMember<&TableValues::panose>{});
        f(TableField{"fixed_pitch", fontinfo, "postscriptIsFixedPitch", "post"}, TableMember<&TableValues::fixed_pitch>{});
        f(TableField{"variable_names", lib, "com.marblecove.quillery.variableNames", "name"},
          TableMember<&TableValues::variable_names>{});
        f(TableField{"zero_mark_widths", none, "", "hmtx"}, TableMember<&TableValues::zero_mark_widths>{});
        f(TableField{"propagate_anchors", none, "", "GPOS"}, TableMember<&TableValues::propagate_anchors>{});
        f(TableField{"names", fontinfo, "openTypeNameRecords", "name"}, TableMember<&TableValues::names>{});
        f(TableField{"head_flags", fontinfo, "openTypeHeadFlags", "head"}, TableMember<&TableValues::head_flags>{});
        f(TableField{"created", fontinfo, "openTypeHeadCreated", "head"}, TableMember<&TableValues::created>{});
        f(TableField{"lowest_rec_ppem", fontinfo, "openTypeHeadLowestRecPPEM", "head"}, TableMember<&TableValues::lowest_rec_ppem>{});
        f(TableField{"unicode_ranges", fontinfo, "openTypeOS2UnicodeRanges", "OS/2"}, TableMember<&TableValues::unicode_ranges>{});
        f(TableField{"code_pages", fontinfo, "openTypeOS2CodePageRanges", "OS/2"}, TableMember<&TableValues::code_pages>{});
        f(TableField{"gasp", fontinfo, "openTypeGaspRangeRecords", "gasp"}, TableMember<&TableValues::gasp>{});
        f(TableField{"production_names", lib, "com.github.googlei18n.ufo2ft.useProductionNames", "post"},
          TableMember<&TableValues::production_names>{});
        f(TableField{"glyph_order", none, "", "post"}, TableMember<&TableValues::glyph_order>{});
    }
    // How the member `M` travels.
    template <auto M>
    static constexpr TableField field() {
        TableField out{};
        each([&](const TableField& d, auto member) {
            if constexpr (std::is_same_v<decltype(member), TableMember<M>>) out = d;
        });
        return out;
    }

    // The source states none of the values.
    bool empty() const {
        bool none = true;
        each([&](const TableField&, auto member) { none = none && !stated(this->*decltype(member)::pointer); });
        return none;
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
