// Design sources of the Glyphs application: `.glyphs` files (text formats 2 and 3) and
// `.glyphspackage` folders read into a new font, and fonts written back as `.glyphs`
// files in format 3.
//
// The text is an old-style (OpenStep) property list. It is parsed into a plain value
// tree first (for the import, a flat one that points into the text); the import then maps
// the tree onto the font model, converting format 2 forms (hexadecimal code points, node
// strings, transform strings, brace layer names) as it goes.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/files/read_error.h"
#include "core/lang/lang.h"
#include "core/model/declarations.h"
#include "core/model/feature_code.h"
#include "core/model/maps.h"

namespace quillery::glyphs {

// ---------------------------------------------------------------------------------
// Property-list values
// ---------------------------------------------------------------------------------

// One value of the tree. Dictionaries keep their entries in file order in `keys` and
// `items` side by side; a repeated key is kept twice and `find` returns the later one.
struct Value {
    enum class Kind : std::uint8_t { Dict, Array, Text, Integer, Real, Data };
    Kind kind = Kind::Text;
    std::string text;             // Text; the bytes of Data
    std::int64_t integer = 0;     // Integer
    double real = 0.0;            // Real
    std::vector<std::string> keys;  // Dict
    std::vector<Value> items;       // Dict values or Array elements

    bool is_dict() const { return kind == Kind::Dict; }
    bool is_array() const { return kind == Kind::Array; }
    bool is_text() const { return kind == Kind::Text; }
    bool is_number() const { return kind == Kind::Integer || kind == Kind::Real; }
    // The value under `key` of a dictionary (the last one when repeated), else none.
    const Value* find(std::string_view key) const;
    // A number as a real; text that reads as a number too (format 2 stores some quoted).
    std::optional<double> as_number() const;
    // An integer, or text holding a decimal integer; anything else is none.
    std::optional<std::int64_t> as_integer() const;
};

// Parses one property-list text; a fault says where reading stopped.
std::expected<Value, files::ReadError> parse_plist(std::string_view text);

// ---------------------------------------------------------------------------------
// Import
// ---------------------------------------------------------------------------------

// Reads a `.glyphs` file or a `.glyphspackage` folder into a new font, or one message. The
// font is finished as every opened font is (`loaded::finish`); what the import could not carry
// over (quadratic paths, unreadable code points) is named in its `load_notes`. The glyphs are
// read on `workers` threads (0: one per hardware thread, 1: the calling thread alone); the
// font, its notes and any message do not depend on how many. The family's own glyph data in
// the folder that holds the source (GlyphData.xml) gives the glyphs the categories and
// production names they do not state (`glyphdata::apply_folder_data`); the notes say that it
// was read, or why not.
std::expected<model::Font, files::ReadError> import(const std::string& path, unsigned workers = 0);
// The same from text already in memory (a `.glyphs` file); `path` names the family
// when the file has none.
std::expected<model::Font, files::ReadError> import_text(std::string_view text, const std::string& path,
                                                         unsigned workers = 0);
// The same with the whole text parsed into one tree before any glyph is read: the plain
// reading, which `import_text` gives whichever way it reads (it reads the glyph list one
// element at a time where it can, and falls back on this).
std::expected<model::Font, files::ReadError> import_text_whole(std::string_view text, const std::string& path,
                                                               unsigned workers = 0);

// Component alignment flags read from the raw glyph dictionaries: (glyph, layer id) →
// (component base, aligned) in file order.
struct PairHash {
    std::size_t operator()(const std::pair<std::string, std::string>& p) const noexcept;
};
using AlignmentTable =
    std::unordered_map<std::pair<std::string, std::string>, std::vector<std::pair<std::string, bool>>, PairHash>;

// "@MMK_L_x" → "public.kern1.x", "@MMK_R_x" → "public.kern2.x"; other names unchanged.
std::string kerning_name_in(std::string_view name);
// The reverse rule.
std::string kerning_name_out(std::string_view name);
// The same for the right-to-left kerning (`kerningRTL`), whose pairs name the first glyph in
// reading order by the group of its left side ("@MMK_R_x", the model's "public.kern1.x") and
// the second by that of its right side ("@MMK_L_x", "public.kern2.x").
std::string rtl_kerning_name_in(std::string_view name);
std::string rtl_kerning_name_out(std::string_view name);
// The directions of each glyph of the font and of each of its kerning groups (the union of
// its members'), by name: bits of `glyphdata::Direction`.
std::unordered_map<std::string, std::uint8_t> kerning_directions(const model::Font& font);
// Whether a pair of sides with these directions is kerned right to left: one of them right to
// left, neither left to right.
bool right_to_left_pair(std::uint8_t first, std::uint8_t second);

// File master id → model id ("m01", "m02", … in file order).
using MasterIdMap = std::vector<std::pair<std::string, std::string>>;

// ---------------------------------------------------------------------------------
// Writing (format 3, no indentation)
// ---------------------------------------------------------------------------------

// Writes the whole text through a temporary sibling renamed over `path`, the files its feature
// code includes copied beside it (`fea::copy_includes`); on failure the old file stays and the
// message says why.
std::expected<void, lang::Text> write(const model::Font& font, const std::filesystem::path& path);
// The text that `write` puts in the file.
std::string to_text(const model::Font& font);
// What the file `write` makes holds otherwise than the source read: feature code that is not
// the text of its source's pieces (code written here, or changed since it was read) goes as one
// prefix, its classes, features and prefixes joined and their automatic flags left out. Empty
// for a font without feature code and for one whose pieces are written as read.
std::string written_otherwise_text(const model::Font& font, bool english);
// The pieces of the source's feature code, while the font's code is still their text (`write`
// then writes each piece as the source holds it); none otherwise.
const model::FeatureOrigin* pieces_kept(const model::Font& font);

void write_layer(std::string& out, const model::Layer& layer);
std::string quote(std::string_view text);
std::string number(double value);
std::string axis_values(const std::vector<model::Axis>& axes, const model::Location& location);
// Glyph name → group name without the prefix; the group last in name order wins.
std::map<std::string, std::string> kern_group_map(const model::Font& font, std::string_view prefix);

}  // namespace quillery::glyphs
