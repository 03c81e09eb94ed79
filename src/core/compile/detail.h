// Shared inside the compile module: the builder's glyph records, the table writers and the
// fixed tables of the formats.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/compile/compile.h"
#include "core/geom/round.h"
#include "core/interp/interp.h"
#include "core/model/tables.h"
#include "core/ufo/ufo.h"

namespace quillery::compile::detail {

extern const std::array<std::string_view, 258> MAC_GLYPH_NAMES;

struct UnicodeBlock {
    std::uint32_t first = 0, last = 0;
    int bit = 0;
};
extern const std::vector<UnicodeBlock> UNICODE_BLOCKS;

// A build's fault of the sources is thrown as its `Error`; the edge answers it.

// The result of another module's writer, whose error is one text worded in both languages.
inline Result worded_result(std::expected<Bytes, lang::Text>&& result) {
    if (!result) return std::unexpected(Error::worded(std::move(result.error())));
    return std::move(*result);
}

// A warning of the build added to the caller's list unless it holds one that reads the same:
// the masters and instances of one export, or a build asked twice, say each once.
inline void note_warning(std::vector<Error>& noted, Error warning) {
    if (std::find(noted.begin(), noted.end(), warning) == noted.end()) noted.push_back(std::move(warning));
}

// The caller's request with its warnings gathered in `warned` first (when it asks for warnings),
// for a step that places them before they reach the caller's list.
inline BuildRequest with_warnings(BuildRequest request, std::vector<Error>& warned) {
    request.warnings = request.warnings ? &warned : nullptr;
    return request;
}

// The glyphs whose outline the build could not unite, each a warning in the caller's list when given.
inline void note_unmerged(std::vector<Error>* noted, const std::vector<std::string>& glyphs) {
    if (!noted) return;
    for (const std::string& glyph : glyphs) note_warning(*noted, Error{.kind = Error::Kind::overlaps_not_merged, .glyph = glyph});
}

// Every value the build writes rounds with `geom::font_round` (halves up).
using geom::font_round;

// Big-endian table writer.
struct Writer {
    Bytes o;
    void u8(unsigned v) { o.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) {
        o.push_back(static_cast<std::uint8_t>(v >> 8));
        o.push_back(static_cast<std::uint8_t>(v));
    }
    void i16(int v) { u16(static_cast<unsigned>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)))); }
    void u32(std::uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    }
    void i64(std::int64_t v) {
        u32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
        u32(static_cast<std::uint32_t>(v));
    }
    void tag(std::string_view t) {
        for (std::size_t i = 0; i < 4; ++i) u8(i < t.size() ? static_cast<unsigned char>(t[i]) : ' ');
    }
    void bytes(const Bytes& b) { o.insert(o.end(), b.begin(), b.end()); }
    void pad(std::size_t align) {
        while (o.size() % align) o.push_back(0);
    }
    void set_u16(std::size_t at, unsigned v) {
        o[at] = static_cast<std::uint8_t>(v >> 8);
        o[at + 1] = static_cast<std::uint8_t>(v);
    }
    void set_u32(std::size_t at, std::uint32_t v) {
        set_u16(at, v >> 16);
        set_u16(at + 2, v & 0xFFFF);
    }
};

// What a build writes for a table value the source leaves out, where that is one fixed value
// (the others are derived from the font: the Unicode ranges and code pages from its characters,
// the version string from its version, the creation date from the time of the build).
inline constexpr std::uint16_t DERIVED_FS_TYPE = 1u << 2;  // preview and print embedding
inline constexpr std::uint16_t DERIVED_HEAD_FLAGS = 3;     // baseline and left side bearing at 0
inline constexpr std::uint16_t DERIVED_LOWEST_REC_PPEM = 6;

// The font-wide values the tables need: the table values the source states (`tables`, as the
// UFO reader reads them, `ufo::stated_values`: the compiler reads no key of theirs itself), and
// what they do not hold, the font's names and metrics read from fontinfo.plist with the usual
// fallbacks and the values the build derives from them.
struct FontInfo {
    model::TableValues tables;
    std::string family = "New Font";
    std::string style = "Regular";
    std::string style_map_family;
    std::string style_map_style = "regular";  // regular, bold, italic, bold italic
    std::string preferred_family;
    std::string preferred_subfamily;
    std::string postscript_name;
    std::string full_name;
    int version_major = 0;
    int version_minor = 0;
    double upm = 1000;
    double ascender = 800, descender = -200, x_height = 500, cap_height = 700;
    double italic_angle = 0;
    double hhea_ascender = 0, hhea_descender = 0, hhea_line_gap = 0;
    double typo_ascender = 0, typo_descender = 0, typo_line_gap = 0;
    double win_ascent = 0, win_descent = 0;
    double caret_slope_rise = 1, caret_slope_run = 0, caret_offset = 0;
    double underline_position = -75, underline_thickness = 50;
    int weight_class = 400;
    int width_class = 5;
    std::string vendor = "NONE";
    unsigned family_class = 0;
    // Name IDs 0, 3, 5, 8 to 14, 18, 21 and 22 from the info when set, or made from the other
    // values (the unique ID 3 and the version string 5); 1, 2, 4, 6, 16 and 17 are made, the
    // trademark 7, the sample text 19 and the records of any other key are the table values'.
    std::map<int, std::string> names;
    // OS/2 strikeout, subscript and superscript, each derived when the info leaves it out.
    double strikeout_size = 50, strikeout_position = 300;
    double subscript_x_size = 650, subscript_y_size = 600, subscript_x_offset = 0, subscript_y_offset = 75;
    double superscript_x_size = 650, superscript_y_size = 600, superscript_x_offset = 0, superscript_y_offset = 350;
};

// `lib` none: the lib's values take their defaults. A table value the reader refuses is thrown
// as the reader's error (`Error::Kind::read`).
FontInfo read_info(const ufo::Plist& info, const ufo::Plist* lib = nullptr);

// Whether some master states a caret value (the slope's rise or run, the offset) that another
// leaves out.
bool states_caret_unevenly(const model::Font& font);
// Each master's caret stated whole: the values it leaves out set to those its binary takes
// (`master_caret`).
void state_derived_carets(model::Font& font);

// One glyph's outline after conversion: quadratic contours with on-curve flags.
struct QContour {
    std::vector<geom::Point> points;
    std::vector<bool> on;
};

struct ComponentRef {
    std::string base;
    geom::Affine xform;
};

// A glyph ready to be written: a simple glyph (contours) or a composite (components).
struct TtGlyph {
    std::string name;
    std::vector<std::uint32_t> unicodes;
    double width = 0;
    std::vector<QContour> contours;
    std::vector<ComponentRef> components;
    std::vector<ufo::UfoAnchor> anchors;
};

// A master of a variable font for its kerning: its location in the feature code's form
// ("wght=700,wdth=100"), its sources and its name (for the messages).
// One instance's value on one axis, as its source states it: a user value, or a design value
// (a designspace's xvalue).
struct InstanceValue {
    std::string instance;
    std::string axis;  // the axis tag
    double value = 0.0;
    bool design = false;
};
// The first fault of a design space, before any master is placed in it: an axis tag that is no
// OpenType tag, an axis value that is not a finite number, a minimum above the maximum, a
// default outside the range, two axes of one tag or one name, an instance's value that is not a
// finite number or lies outside its axis. None when the axes and instances are sound.
std::optional<Error> design_space_error(const std::vector<model::Axis>& axes, const std::vector<InstanceValue>& values);

struct KernMaster {
    std::string location;
    const ufo::UfoFont* ufo = nullptr;
    std::string name;
    interp::NormLocation normalized;  // the master's normalised location, for its deltas
};

// The feature code of a build: the font's own code (`code`) with the code the build adds to it,
// kerning, marks, cursive attachment, placed as the feature writers of the source place theirs
// (the font's insertion markers, else at the end); `written` holds where each added stretch of
// `code` begins and ends. `glyphs` are the glyphs of the binary in glyph order; the font's code
// is read so that the features it writes itself are not generated twice. With `masters`, the
// values vary with theirs.
struct LayoutCode {
    std::string code;
    std::vector<std::pair<std::size_t, std::size_t>> written;
};
// `own_gsub` gives the GSUB of the font's own code compiled alone (null where it has none),
// whose substitutions tell the scripts of the glyphs that mark attachment reads
// (`marks_read_substitutions`); it is called once, beside the kerning's writing, if given.
using OwnSubstitutions = std::function<const Bytes*()>;
LayoutCode layout_code(const ufo::UfoFont& ufo, const std::vector<TtGlyph>& glyphs, std::string_view code,
                       const std::vector<KernMaster>& masters = {}, const OwnSubstitutions& own_gsub = {});
// Whether the mark attachment written for the font reads the scripts of its glyphs from the
// substitutions of its own code: where it generates mark attachment, declares (or leaves to
// all) a script positioned in abvm and blwm, has a character of one, and has substitutions.
bool marks_read_substitutions(const ufo::UfoFont& ufo, const std::vector<TtGlyph>& glyphs, std::string_view code);
// `glyphs` (a flag per glyph identifier) grows by the glyphs the substitutions of a compiled
// GSUB reach from them: the lookups of its features, every script's and language's, applied
// until it grows no more, a contextual rule followed into the lookups it calls where the set
// holds a glyph for each of its positions.
void close_over_substitutions(std::span<const std::uint8_t> gsub, std::vector<std::uint8_t>& glyphs);

// The longest context of the layout tables' lookups (OS/2 usMaxContext).
unsigned max_context(const Bytes* gsub, const Bytes* gpos);

// Code-page bits of OS/2 from the characters of the font.
std::array<std::uint32_t, 2> code_page_ranges(const std::vector<std::uint32_t>& sorted_unicodes);

}  // namespace quillery::compile::detail
