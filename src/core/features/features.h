// The font's feature code as the editor keeps it: the block generated from the glyph names, the
// collisions block and the designer's own code in one text, the rebuild of that text, and the
// check that explains a feature text the compiler refused.
//
// Layout after a rebuild, pieces joined by one line feed: the collisions block between its
// markers (when there are fixes to write), the automatic block between its markers (when
// automatic features are on and something is generated), and the designer's code, always. The
// blocks stand in front of the designer's code, or, when it declares language systems before its
// first feature or lookup block, after the line of the last of them, so that every language
// system applies to the generated features.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/lang/lang.h"
#include "core/model/collide.h"
#include "core/model/declarations.h"
#include "core/model/feature_code.h"

namespace quillery::model {
struct Font;
struct Glyph;
}

namespace quillery::features {

inline constexpr std::string_view AUTO_BEGIN =
    "# quillery:auto début (bloc généré d'après les noms des glyphes, ne pas modifier)";
inline constexpr std::string_view AUTO_END = "# quillery:auto fin";

// Rebuilds `font.features` around the designer's code; changes nothing else, never fails.
void regenerate(model::Font& font);
// The text `regenerate` would leave in `font.features`, the font left as it is.
std::string regenerated(const model::Font& font);
// Whether the rebuild reads the same of both glyphs: of a glyph it reads only the name, the
// code points and the export flag, so an edit of its drawing leaves the text as it is.
bool same_inputs(const model::Glyph& a, const model::Glyph& b);

// The designer's code: the feature text without the collisions block and the automatic block.
std::string user_features(const model::Font& font);
// Where the rebuild puts the generated blocks in the designer's code `user`: the start of the
// line after its last language system statement that comes before its first feature or lookup
// block (the end of the code when that line is its last), or 0 when there is none, when that
// line also opens a block, or when the code before that place holds a marker line.
std::size_t generated_place(std::string_view user);

// The automatic block's code (without its markers) from the exported glyphs' names, the axes
// and the fixes, or "" when there is nothing to write. `context` is the rest of the feature
// code: a language system or a STAT table it already declares is not declared again.
std::string generate(const model::Font& font, std::string_view context);

// Where the feature-file parser stopped on a text: the line from 1, the column in characters
// from 1 (as a text editor counts), the parser's message and the line itself, trimmed (empty
// when blank). Worded where it is shown, as a compiler error of the font's code is
// (`compile::Error::Kind::font_feature_syntax`).
struct SyntaxFault {
    std::size_t line = 0;
    std::size_t column = 0;
    std::string message;  // the parser's words, in English
    std::string quoted;
    std::string message_fr;  // the same in French (none: as `message`)
    friend bool operator==(const SyntaxFault&, const SyntaxFault&) = default;
};
// Nothing when the text parses (or cannot be checked from memory because it includes files),
// otherwise its first syntax fault.
std::optional<SyntaxFault> syntax_error(std::string_view text);

// A token of a .glyphs source's feature code that cannot be made code: where it stands (a byte
// offset in the code), the token as written and what is wrong with it, in English (`what`) and
// in French (`what_fr`). Worded where it is shown.
struct TokenFault {
    std::size_t offset = 0;
    std::string token;
    std::string what;
    std::string what_fr;
    // "token "$x": …" in English, "jeton « $x » : …" in French.
    std::string message_in(bool english) const;
};
// The feature code with the tokens of the Glyphs format made plain code, comments and strings
// left as written: each glyph class token `$[predicate]` becomes the names of the exported
// glyphs it selects, in glyph order, separated by spaces; each number token (`$name`, a number
// value of the masters, and `${expression}`, numbers and number values joined by + - * / and
// parentheses, cut to a whole number) becomes its value, a variable value at the masters'
// locations when the masters' values differ. A predicate is `[not] object comparison value`,
// joined to the next by `and` (both hold) or `or` (either holds), each join taking all that
// follows it; the objects are name, category, subCategory (as the build classes the glyph:
// what its source states, else the glyph data), script, unicode (the first code point, four
// hexadecimal digits at least), production (or productionName) and countOfUnicodes; the
// comparisons beginswith, contains, endswith, like (`*` any text, `?` one character, the
// whole value), matches (a regular expression found in it), ==, =, !=, <>, >=, =>, <=, =<, >
// and <; a value is quoted text, or a word or number as it stands.
std::expected<std::string, TokenFault> expand_tokens(const model::Font& font, std::string_view code);

// Where line `line` (from 1) of `code` stands in the font's source, when the code is the text
// its source's pieces were joined into (`model::Font::feature_origin`): the piece and the line
// within the piece's own code.
struct SourcePlace {
    model::FeaturePiece::Kind kind = model::FeaturePiece::Kind::feature;
    std::string name;
    std::size_t line = 0;
};
std::optional<SourcePlace> source_place(const model::Font& font, std::string_view code, std::size_t line);
// "feature rlig, ligne 5", "classe @x, ligne 1", "préfixe Prefix, ligne 3" (in French, or in
// English as asked).
std::string place_words(const SourcePlace& place, bool english);
// The feature code the font is built from, its tokens made plain; a token that cannot be is
// named with its place (the source's piece and line, else the line of the code), in English or
// French as asked.
std::expected<std::string, std::string> build_code(const model::Font& font, const std::string& code, bool english);
// The same with the fault worded in both languages, for callers that word it where it is shown.
std::expected<std::string, lang::Text> build_code(const model::Font& font, const std::string& code);

}  // namespace quillery::features

// The answers to collisions. They belong with the scan's records, but recording one ends with a
// rebuild of the feature code, and the feature code reads the fixes: they live here so that the
// scan stays below the feature generation.
namespace quillery::collide {

// Records, changes or withdraws (no kind) the answer for the pair, creating the glyph the answer
// needs and removing the one an old answer made while it is still as it was made; the feature
// code is rebuilt whenever the fixes change. Never fails.
void set_fix(model::Font& font, std::string_view first, std::string_view second, std::optional<FixKind> kind);
// Whether the fix's glyph is still as `set_fix` made it (or missing).
bool fix_untouched(const model::Font& font, const Fix& fix);

}  // namespace quillery::collide
