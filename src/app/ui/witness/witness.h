// The proofs of the glyph editor: which proof text applies to the glyph being drawn, the small
// syntax of proof texts, their glyph tokens, the layout of a line in font units, and the glyphs
// the spacing table lists. Draws nothing and changes nothing; the proof strip and the spacing
// table draw from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillery::model {
struct Font;
}  // namespace quillery::model

namespace quillery::ui::witness {

enum class ProofClass : std::uint8_t { Capitals = 0, Lowercase = 1, Figures = 2, Others = 3 };

// The built-in proof text of each class, in class order.
inline constexpr std::array<std::string_view, 4> BUILT_IN_PROOFS = {
    "HH/?HH OO/?OO nn/?nn oo/?oo", "nn/?nn oo/?oo ll/?ll HH/?HH", "00/?00 11/?11 HH/?HH nn/?nn",
    "HH/?HH OO/?OO nn/?nn oo/?oo ll/?ll"};
// The strip's title for the class, in the interface language.
std::string_view class_title(ProofClass c);

struct ProofToken {
    enum class Kind : std::uint8_t { GlyphRef, Blank };
    Kind kind = Kind::GlyphRef;
    bool current = false;
    std::size_t glyph = 0;  // meaningless for a blank
    friend bool operator==(const ProofToken&, const ProofToken&) = default;
};

struct ProofLine {
    std::vector<ProofToken> tokens;
    std::vector<double> positions;  // x of each token's origin from the line's start
    double width = 0.0;
};

// The character that stands for the glyph: its first code point, else that of the glyph its
// name stands for before the first "."; none otherwise.
std::optional<char32_t> glyph_char(const model::Font& font, std::size_t glyph);
ProofClass proof_class(std::optional<char32_t> c);
bool right_to_left(std::optional<char32_t> c);
// The user's text for the class (white space trimmed), or the class's built-in text when empty.
std::string proof_text(const std::array<std::string, 4>& witness, ProofClass c);
// Trimmed of Unicode white space at both ends.
std::string trimmed(std::string_view text);

std::vector<ProofToken> parse_proof(const model::Font& font, std::string_view text, std::optional<std::size_t> current);
// The proof text's tokens, then the word's, each kept only when not empty.
std::vector<std::vector<ProofToken>> proof_lines(const model::Font& font, std::string_view proof,
                                                 std::string_view word, std::optional<std::size_t> current);
// In font units with the current master's widths and kerning; the current glyph's token takes
// its width from the edited layer when the glyph has one.
ProofLine layout(const model::Font& font, const std::vector<ProofToken>& tokens, std::string_view master_id,
                 std::string_view edited_layer_id);
// The glyphs of the spacing table's columns: the current glyph first, then every glyph of the
// lines once, in order of appearance, without blanks and spaces.
std::vector<std::size_t> table_glyphs(const model::Font& font, std::size_t current,
                                      const std::vector<std::vector<ProofToken>>& lines);

}  // namespace quillery::ui::witness
