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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
};

// ---- Names ----

// The glyph name of a character; never empty.
std::string name_for_char(std::uint32_t character);
// The character a glyph name stands for (the part before the first "." is read). The value
// is not checked: callers treat surrogates and values above U+10FFFF as no character.
std::optional<std::uint32_t> char_for_name(std::string_view name);
// "uni" and 4 hexadecimal digits, or "u" and 5 or 6; digits of either case.
bool is_generated_name(std::string_view name);

// The characters the system knows by name, in their fixed order (4,022 entries, some twice).
const std::vector<std::uint32_t>& repertoire();

// ---- Unicode data ----

// Full canonical decomposition of one character, without reordering; empty for a value
// that is not a Unicode scalar value.
std::vector<std::uint32_t> canonical_decomposition(std::uint32_t code);
Script script_of_char(std::uint32_t code);

// ---- Character sets ----

// The named character set; an unknown key (compared exactly) gives "latin".
std::vector<std::uint32_t> charset(std::string_view key);

// ---- Requests ----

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

// ---- Recipes ----

// The glyph names a character is composed of, base first, then the marks in decomposition
// order; none for a character that is not composable. The names are not checked against
// any font.
std::optional<std::vector<std::string>> recipe(std::uint32_t character);

// The base and combining marks the glyph-composition feature decomposes a character into.
std::optional<std::vector<std::uint32_t>> ccmp_sequence(std::uint32_t character);

}  // namespace quillery::glyphdata
