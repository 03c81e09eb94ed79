// Glyph names and Unicode data: how the system names the glyph of a character and reads
// a character back from a glyph name, the scripts and categories of characters, the named
// character sets, the requests typed into the add-glyphs box, composite recipes and the
// decompositions of the glyph-composition feature.
//
// Every function is pure apart from the lookup maps, which are built once per process on
// first use (thread-safe) and only read afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/files/read_error.h"
#include "core/geom/geom.h"

namespace quillery::model {
struct Anchor;
struct Font;
struct Glyph;
}  // namespace quillery::model

namespace quillery::glyphdata {

// Stored as one byte; the numbering is also that of the language table.
enum class Script : std::uint8_t { Latin = 0, Greek = 1, Cyrillic = 2, Common = 3, Other = 4 };

enum class Category : std::uint8_t {
    Uppercase = 0,
    Lowercase = 1,
    Figure = 2,
    Punctuation = 3,
    Symbol = 4,
    Mark = 5,
    Space = 6,
    Other = 7,
    Letter = 8,  // a letter of a script without case (`own_category` only)
};

// ---- Names ----

// The glyph name of a character; never empty.
std::string name_for_char(std::uint32_t character);
// The character a glyph name stands for (the part before the first "." is read). The value
// is not checked: callers treat surrogates and values above U+10FFFF as no character.
std::optional<std::uint32_t> char_for_name(std::string_view name);
// "uni" and 4 hexadecimal digits, or "u" and 5 or 6; digits of either case.
bool is_generated_name(std::string_view name);

// The name a binary gives the glyph of a character: the glyph-name standard's where it keeps
// one (often the system's own name), else "uni" and 4 hexadecimal digits, or "u" and 5.
std::string production_name_for_char(std::uint32_t character);
// The name a binary gives a glyph of the font: its stated production name, else one made from
// its name (a name of the system's table by its character; a suffix after the first "." kept
// after its base's production name; a ligature of parts with code points spelt "uni" and their
// digits, its own name when every part keeps its name; a consonant of an Indic script without
// its vowel, "k-deva", spelt as it is typed, consonant and virama, and so "reph-deva" and
// "rakar-deva"), else, for a name that does not start
// with ".", its first code point's. A name it cannot place is kept (".null").
std::string production_name(const model::Font& font, const model::Glyph& glyph);

// The characters the system knows by name, in their fixed order (4,022 entries, some twice).
const std::vector<std::uint32_t>& repertoire();
// Makes the tables the names are looked up in, which are otherwise made on first use: a reader
// makes them on a thread of its own while it reads.
void make_tables();

// ---- Unicode data ----

// Full canonical decomposition of one character, without reordering; empty for a value
// that is not a Unicode scalar value.
std::vector<std::uint32_t> canonical_decomposition(std::uint32_t code);
Script script_of_char(std::uint32_t code);
// The script of a glyph's character: its first code point, else the character of its name,
// else, for a ligature named with a script's suffix, that of its first part that names a
// character with the suffix ("k_ssa-beng": "ssa-beng"), else that of the name's part before any
// "." and "_" ("f_i" is Latin); Other without one.
Script script(const model::Glyph& glyph);
// The category of a glyph's character (its first code point, else that of its name).
Category category(const model::Glyph& glyph);
// Whether the glyph is a non-spacing mark: its category and subcategory, each the stated one where
// the source states it, else the data's (`data_category`: the character of its name first, so
// "hungarumlautcomb" stays the combining mark where it encodes U+02DD), are Mark and Nonspacing;
// a .glyphs build gives such marks no advance.
bool is_nonspacing_mark(const model::Glyph& glyph);

// ---- Categories and layout classes ----

// A glyph's category and subcategory in the words of the Glyphs app's glyph data ("Mark" and
// "Nonspacing", "Letter" and "Ligature", "Letter" and "Uppercase"; empty where nothing is known),
// told from its character's Unicode general category: the character of its name first, else its
// first code point, else, for a variant ("strokeshortcomb.case"), the first code point of the
// font's glyph that the name's part before the first "." names (`code_points`, when given). A name of parts joined by "_" takes its first part's category, and is a
// ligature when two of its parts are not marks ("f_f", "lam_alef-ar"; "A_acutecomb" is a letter,
// "brevecomb_acutecomb" a mark); a part the system does not know by name is read from the
// font's glyph of that name (`code_points`, as `glyph_directions` takes it, when given). A letter whose Unicode name says it is a ligature is one
// ("fi", "vavvav-hb"), except the Latin and Cyrillic letters of that name, which the data classes
// as cased letters ("IJ", "oe"); so is the bismillah (U+FDFD), a phrase of letters in one glyph
// (a symbol and a ligature), the other phrase symbols being plain symbols. Spacing combining marks (Mc) of the Indic scripts are not all
// told apart from the spacing ones the data lists, nor the few ligature names the data lists
// as letters ("Iacute_J.loclNLD").
struct DataCategory {
    std::string category;
    std::string sub_category;
    friend bool operator==(const DataCategory&, const DataCategory&) = default;
};
using CodePoints = std::function<const std::vector<std::uint32_t>*(std::string_view)>;
DataCategory data_category(const model::Glyph& glyph, const CodePoints& code_points = {});

// The glyph's own category as a list of the font's glyphs sorts it: the category and
// subcategory the source states, else those of the glyph data (`data_category`, which reads
// "kaf-ar.init" and "fatha-ar" as the letter and the mark they vary), turned into a
// `Category`: a letter is upper or lower case by its subcategory (Smallcaps is lower case);
// a letter whose subcategory names no case is a lower-case letter in Latin, Greek and Cyrillic
// ("f_f", "ordfeminine") and a letter of its own kind (`Letter`) in the other scripts (Bengali,
// Khmer, Arabic); a mark of any kind is a mark, a number a figure, a separator a space; a glyph
// of which neither says anything takes `category`.
Category own_category(const model::Glyph& glyph, const CodePoints& code_points = {});

// A glyph's class in the layout tables (GDEF's glyph classes; `none` is no class).
enum class LayoutClass : std::uint8_t { none = 0, base = 1, ligature = 2, mark = 3, component = 4 };
// The class by the glyph's stated OpenType class when it has one ("base", "mark", "ligature",
// "component", "unassigned"), else by its category and subcategory, each taken from the glyph
// data where the source states none: a ligature when the subcategory is Ligature and the glyph
// has an attaching anchor (one whose name does not start with "_"), a mark when the category is
// Mark and the subcategory Nonspacing or Spacing Combining, a base when it has an attaching
// anchor, none otherwise. `attaching_anchor` is said of the anchors the build gives the glyph
// (a composite's include those it takes from its components).
LayoutClass layout_class(const model::Glyph& glyph, bool attaching_anchor, const CodePoints& code_points = {});
// The class's word in a UFO's public.openTypeCategories ("unassigned" for none), and back
// (none for a word it does not know).
std::string_view layout_class_word(LayoutClass c);
std::optional<LayoutClass> layout_class_of_word(std::string_view word);

// ---- A family's own glyph data ----

// One record of a family's glyph data: a glyph name with its category, subcategory, production
// name and script (each empty where the record gives none).
struct DataEntry {
    std::string name;
    std::string category;
    std::string sub_category;
    std::string production;
    std::string script;
};

// The glyph data a family keeps beside its sources, in the Glyphs app's form: a GlyphData.xml
// whose <glyph> records name glyphs ("name") and say their "category", "subCategory",
// "production", "script" and the other names they are known by ("altNames").
class FolderData {
public:
    // The most a glyph data file may hold: the data fontmake's conversion ships, every script's
    // glyphs, is under 5 MB.
    static constexpr std::uint64_t max_file_size = 64ull << 20;
    // The file read; one that is not such XML is refused with its place, one larger than
    // `max_file_size` with its size before it is read.
    static std::expected<FolderData, files::ReadError> read(const std::string& path);
    static std::expected<FolderData, files::ReadError> parse(std::string_view text, const std::string& path);
    // The record of a name: by its name, else by one of the other names of a record, else by a
    // record's production name; null when none has it. Where records share a name, the last
    // of them holds it.
    const DataEntry* find(std::string_view name) const;
    std::size_t size() const { return entries_.size(); }
    // The names ("name") that more than one record gives, each once, in the order of their
    // second record.
    const std::vector<std::string>& doubled_names() const { return doubled_; }

private:
    std::vector<DataEntry> entries_;
    std::unordered_map<std::string, std::size_t> names_, alternates_, productions_;
    std::vector<std::string> doubled_;
};

// What the data says of a glyph name: its record; else, for a name with a suffix ("beh-ar.init.alt"),
// what it says of the base before the first "." (its production name followed by the suffix);
// else, for a name of parts joined by "_", what it says of the parts (the last part's script
// suffix applying to those without one): the first part's category, a mark when all parts are
// marks, a ligature when two are not, and the parts' production names joined (their digits one
// after the other when each is "uni" and four digits). None when the data knows nothing of it.
struct DataGlyph {
    std::string category;
    std::string sub_category;
    std::string production;
};
std::optional<DataGlyph> data_glyph(const FolderData& data, std::string_view name);
// Each glyph of the font takes what the data says of its name: its category and subcategory
// where it states neither, its production name where it states none. Returns the number of
// glyphs that took their category.
std::size_t apply_folder_data(model::Font& font, const FolderData& data);

// ---- Writing direction ----

// The direction of a character's script: right to left for Hebrew, Arabic, Syriac, Thaana,
// N'Ko and the other scripts written so, left to right for the other scripts, neutral for what
// every script shares (digits, punctuation, symbols, spaces, inherited marks). A glyph's
// directions are a set of them, as bits.
enum class Direction : std::uint8_t { Neutral = 0, LeftToRight = 1, RightToLeft = 2 };
Direction direction_of_char(std::uint32_t code);
// The OpenType script tag of the character's script ("hebr", "arab", "nko "); empty for the
// characters every script shares.
std::string script_tag_of_char(std::uint32_t code);
// The scripts the character is written in (its Script_Extensions property), as lower-case
// ISO 15924 codes ("deva", "beng", "latn"); "zyyy" for the characters every script shares and
// "zinh" for the inherited marks of no stated script; empty for a code that is no character.
std::vector<std::string> script_extensions_of_char(std::uint32_t code);
// The directions of a glyph (bits of `Direction`): those of its code points; for a glyph without one, those of the
// glyph its name's part before the first "." stands for ("alef-hb.fina" takes those of the
// font's "alef-hb", "uni05D0.alt" those of U+05D0), or of each part of a ligature name, the
// script suffix of its last part applying to all ("lam_alef-ar": "lam-ar" and "alef-ar").
// `code_points` gives the code points of another glyph of the font by name (null when the font
// has no such glyph).
std::uint8_t glyph_directions(std::string_view name, const std::vector<std::uint32_t>& unicodes,
                              const std::function<const std::vector<std::uint32_t>*(std::string_view)>& code_points);

// ---- Character sets ----

// The named character set; an unknown key (compared exactly) gives "latin".
std::vector<std::uint32_t> charset(std::string_view key);
// The bit of OS/2's code-page ranges that stands for a code page (1252 → 0, 437 → 63); none for a
// code page no bit stands for.
std::optional<int> code_page_bit(int code_page);

// ---- Requests ----
// Adders change the font in place and leave it re-indexed; marking it modified is the
// caller's business.

struct RequestEntry {
    std::string name;
    std::optional<std::uint32_t> code;

    friend bool operator==(const RequestEntry&, const RequestEntry&) = default;
};

struct Suggestion {
    std::string name;
    std::uint32_t character = 0;

    friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

// Reads the text typed into the add-glyphs box: ranges "a-z", code points "U+00E9",
// names "a.sc", "f_i", "eacute", or else the characters themselves. No two entries share
// a name or a code point.
std::vector<RequestEntry> parse_request(std::string_view text);
// Names of the repertoire that begin with the query (exact case, then any case) or contain
// it, at most `max_count` of them.
std::vector<Suggestion> suggest_names(std::string_view query, std::size_t max_count);

// Adds a glyph for each character the font has neither by code point nor by name; returns
// how many were added. Builds no composites.
std::size_t add_charset(model::Font& font, const std::vector<std::uint32_t>& characters);
// Adds the combining marks the entries' recipes need (from spacing accents), the entries the
// font lacks by name and code point, then builds the composites among the new glyphs.
// Returns the indices of the glyphs added, ascending.
std::vector<std::size_t> add_entries(model::Font& font, const std::vector<RequestEntry>& entries);

// ---- Recipes and composites ----

// The glyph names a character is composed of, base first, then the marks in decomposition
// order; none for a character that is not composable. The names are not checked against
// any font.
std::optional<std::vector<std::string>> recipe(std::uint32_t character);
// The name itself when the font has that glyph, else the name of the font's glyph for the
// name's character ("acutecomb" finds a glyph "uni0301" that encodes U+0301).
std::optional<std::string> resolve_in_font(const model::Font& font, std::string_view name);
// The recipe with every name resolved in the font; none when a name does not resolve.
std::optional<std::vector<std::string>> recipe_in_font(const model::Font& font, std::uint32_t character);

// Replaces every master layer of the glyph by components of its recipe placed by anchors,
// proposing default anchors on the base and marks that lack them. False, with the font
// unchanged, when the glyph has no character or no recipe in the font (or the index is
// beyond the glyph list).
bool build_composite(model::Font& font, std::size_t glyph_index);
// Builds the glyphs so that a component is built before the glyphs that use it; marks the
// built components aligned and resolves the font's alignments. Returns the number built.
std::size_t compose_glyphs(model::Font& font, const std::vector<std::size_t>& glyph_indices);
// Characters of the "latin" set that the font lacks and whose recipe glyphs are all drawn
// in the master; ascending.
std::vector<std::uint32_t> composable_missing(const model::Font& font, std::string_view master_id);

// ---- Anchors and marks ----

// What default anchors are computed from: the glyph's ink in one master (components
// resolved) and the positions derived from it, rounded half away from zero.
struct Measures {
    std::optional<geom::Rect> ink;  // none when the outline is empty
    double mid = 0;                 // centre of the ink, else half the width
    double left = 0;                // ink's left edge, else 0
    double right = 0;               // ink's right edge, else the width
    double top = 0;                 // ink's top edge, else the master's cap height
    double bottom = 0;              // ink's bottom edge, else 0
};

// The anchors proposed for a glyph in a master, by its category; empty when the glyph has no
// layer there, the master does not exist, or the glyph's kind gets none.
std::vector<model::Anchor> default_anchors(const model::Font& font, const model::Glyph& glyph,
                                           std::string_view master_id);
// "ogonek", "topright" and "topleft" for the bases whose recipes ask for them.
std::vector<model::Anchor> extra_anchors(const model::Glyph& glyph, const Measures& measures, double reference_height);

struct MarksNeeded {
    std::size_t characters = 0;      // characters of the "latin" set waiting for a mark
    std::vector<std::string> marks;  // the missing marks, most wanted first, then by name
};
MarksNeeded marks_needed(const model::Font& font, std::string_view master_id);
// Creates the wanted combining marks the font lacks from its drawn spacing accents (a
// component of the accent centred on x = 0). Returns the indices of the glyphs created.
std::vector<std::size_t> marks_from_spacing(model::Font& font, const std::vector<std::string>& wanted);

// ---- Ligatures and alternates ----

// The usual f-ligatures and the glyphs they are set from, left to right.
struct Ligature {
    const char* name;
    std::vector<const char*> parts;
};
inline const Ligature USUAL_LIGATURES[] = {
    {"f_f", {"f", "f"}}, {"f_i", {"f", "i"}}, {"f_l", {"f", "l"}}, {"f_f_i", {"f", "f", "i"}}, {"f_f_l", {"f", "f", "l"}},
};
// The characters a handwritten font often wants a second form of.
inline constexpr const char* DOUBLED_CHARACTERS[] = {
    "l", "s", "t", "e", "n", "m", "p", "r", "f", "c", "o", "d", "g", "z", "L", "S", "T", "E", "N", "M",
    "P", "R", "F", "C", "O", "D", "G", "Z", "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "period", "hyphen", "exclam", "question", "asterisk", "equal", "underscore",
    "quotesingle", "quotedbl",
};
// The usual ligatures the font lacks whose parts are all drawn in the master, in table order.
std::vector<std::string> missing_ligature_names(const model::Font& font, std::string_view master_id);
// The doubled characters drawn in the master that have no ".alt1" glyph yet, in table order.
std::vector<std::string> missing_alternate_names(const model::Font& font, std::string_view master_id);
// Adds the requested usual f-ligatures ("f_f", "f_i", "f_l", "f_f_i", "f_f_l") the font
// lacks, as components set side by side. Returns the number added.
std::size_t add_ligatures(model::Font& font, const std::vector<std::string>& names);
// Adds a copy "name.altN" of each named glyph right after it, without code points.
// Returns the new names in creation order; glyph indices behind them shift.
std::vector<std::string> add_alternates(model::Font& font, const std::vector<std::string>& names);

// The base and combining marks the glyph-composition feature decomposes a character into.
std::optional<std::vector<std::uint32_t>> ccmp_sequence(std::uint32_t character);

}  // namespace quillery::glyphdata
