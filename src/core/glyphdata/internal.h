// Tables and Unicode helpers shared by the files of the glyphdata module (not part of its
// public interface; tests include it to pin the tables' sizes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/glyphdata/glyphdata.h"

namespace quillery::model {
struct Layer;
struct Master;
}  // namespace quillery::model

namespace quillery::glyphdata::internal {

// One row of the glyph-name table.
struct NameRow {
    std::uint32_t code;
    const char* name;
};

inline constexpr std::size_t NAME_TABLE_SIZE = 864;
inline constexpr std::size_t NAME_TABLE_FIRST_PART = 156;

// The first NAME_TABLE_FIRST_PART rows are the table's first part (generated file).
extern const NameRow NAME_TABLE[NAME_TABLE_SIZE];

// The combining marks that recipes and composed names accept, with their table names.
struct MarkRow {
    std::uint32_t code;
    const char* name;
};
inline constexpr std::size_t ATTACHABLE_MARK_COUNT = 25;
extern const MarkRow ATTACHABLE_MARKS[ATTACHABLE_MARK_COUNT];
// The table name of an attachable mark, or null.
const char* attachable_mark_name(std::uint32_t code);

// Built once per process, read-only afterwards.
const std::unordered_map<std::uint32_t, const char*>& char_to_name_map();
const std::unordered_map<std::string, std::uint32_t>& name_to_char_map();
// The names of the repertoire's characters (name_for_char), in repertoire order.
const std::vector<std::string>& repertoire_names();
// Glyph name -> extra anchor names, in order of first addition.
const std::unordered_map<std::string, std::vector<std::string>>& extra_anchor_table();

// The category of a glyph from its character (none when it has none) and its name.
Category category_of(std::optional<std::uint32_t> character, std::string_view name);

// ---- Glyphs in a font ----
// The glyph's character: its first code point, else the character of its name.
std::optional<std::uint32_t> glyph_char(const model::Glyph& glyph);
// The glyph's layer for a master, or null.
const model::Layer* layer_for(const model::Glyph& glyph, std::string_view master_id);
model::Layer* layer_for(model::Glyph& glyph, std::string_view master_id);
// A drawn layer has at least one contour or one component.
bool is_drawn(const model::Layer& layer);
// The font's glyphs by name and by character, gathered in one walk, for the questions about
// many glyphs a font may lack: the font's own lookup walks every glyph to be sure of a miss.
// It answers as the font's index does once rebuilt (the last glyph of a name, the first
// glyph of a character); the font must outlive it and keep its glyphs meanwhile.
class Lookup {
public:
    explicit Lookup(const model::Font& font);
    const model::Glyph* glyph(std::string_view name) const;
    const model::Glyph* glyph_for_char(std::uint32_t code_point) const;
    // The glyph of that name has a drawn layer in the master.
    bool drawn_in(std::string_view name, std::string_view master_id) const;

private:
    const model::Font& font_;
    std::unordered_map<std::string_view, std::size_t> names_;
    std::unordered_map<std::uint32_t, std::size_t> chars_;
};
bool has_drawn_layer(const model::Glyph& glyph);
// The measures of a layer in a master, its components resolved.
Measures measure(const model::Font& font, const model::Layer& layer, std::string_view master_id,
                 const model::Master& master);

// ---- Unicode data (ICU) ----
inline bool is_scalar(std::uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }
bool is_alphabetic(std::uint32_t c);
bool is_uppercase(std::uint32_t c);
bool is_lowercase(std::uint32_t c);
bool is_white_space(std::uint32_t c);
bool is_number(std::uint32_t c);  // general category Nd, Nl or No
bool is_nonspacing(std::uint32_t c);  // general category Mn
// The two letters of the character's general category ("Mn", "Lu", "Cn" for a value that is not
// a Unicode scalar value).
std::string_view general_category(std::uint32_t c);
// Whether the character's Unicode name holds the word LIGATURE, and whether it has a canonical
// decomposition.
bool named_ligature(std::uint32_t c);
bool has_canonical_decomposition(std::uint32_t c);
// The character of a Unicode name ("DEVANAGARI LETTER KA"); none for a name no character has.
std::optional<std::uint32_t> char_named(const std::string& name);
// Full, locale-independent case mappings of one character (may give several characters).
std::u32string to_upper_full(std::uint32_t c);
// Full, locale-independent lower-casing of a UTF-8 text.
std::string to_lower_full(std::string_view text);
// Canonical decomposition (NFD) of a UTF-8 text.
std::string nfd(std::string_view text);

// ---- UTF-8 ----
// Decodes UTF-8; every ill-formed sequence gives U+FFFD.
std::u32string decode_utf8(std::string_view text);
// The same, with the byte range each character occupies in the text.
struct CharSpan {
    char32_t c;
    std::size_t begin, end;
};
std::vector<CharSpan> decode_utf8_spans(std::string_view text);
std::string encode_utf8(std::u32string_view text);
// Trims Unicode white space at both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace quillery::glyphdata::internal
