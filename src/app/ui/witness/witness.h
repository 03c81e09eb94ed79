// The proofs of the glyph editor: which proof text applies to the glyph being drawn, the small
// syntax of proof texts, their glyph tokens, the layout of a line in font units, and the glyphs
// the spacing table lists; and the drawing of the proof strip and the spacing table, which
// read what they are handed and return what the user asked (glue.h applies it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/theme/theme.h"

namespace quillery::model {
struct Font;
struct Layer;
}  // namespace quillery::model
namespace quillery::ui::draw {
class GlyphMeshCache;
}

namespace quillery::ui::witness {

enum class ProofClass : std::uint8_t { Capitals = 0, Lowercase = 1, Figures = 2, Others = 3 };

// The built-in proof text of each class, in class order.
inline constexpr std::array<std::string_view, 4> BUILT_IN_PROOFS = {
    "HH/?HH OO/?OO nn/?nn oo/?oo", "nn/?nn oo/?oo ll/?ll HH/?HH", "00/?00 11/?11 HH/?HH nn/?nn",
    "HH/?HH OO/?OO nn/?nn oo/?oo ll/?ll"};
// The strip's title for the class, in the interface language.
std::string_view class_title(bool english, ProofClass c);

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

// The token sequences of the strip and the table: the proof text's and the word's, each
// reversed when the current glyph's character is written right to left.
std::vector<std::vector<ProofToken>> shown_lines(const model::Font& font, const std::array<std::string, 4>& witness,
                                                 std::string_view word, std::optional<std::size_t> current);

// ---- The spacing table ----

// The rows of the table, in order.
enum class SpacingSide : std::uint8_t { Left = 0, Right = 1, Width = 2 };
inline constexpr std::array<SpacingSide, 3> SPACING_SIDES = {SpacingSide::Left, SpacingSide::Right, SpacingSide::Width};
std::string_view side_label(bool english, SpacingSide side);
// The undo step's label.
std::string_view side_undo_label(bool english, SpacingSide side);

// The layer a column shows: the edited layer for the current glyph, the master's for the others.
std::string column_layer_id(std::size_t glyph, std::size_t current, std::string_view edited_layer_id,
                            std::string_view master_id);

struct SpacingCell {
    bool has_layer = false;
    std::optional<double> value;   // font units, not rounded; none without ink for a sidebearing
    std::optional<std::string> holder;  // the metric key, or the base glyph of aligned components
    bool editable() const { return has_layer && value && !holder; }
};
SpacingCell spacing_cell(const model::Font& font, std::size_t glyph, SpacingSide side, const std::string& layer_id);

bool side_editable(const model::Font& font, std::size_t glyph, SpacingSide side, std::size_t current,
                   std::string_view edited_layer_id, std::string_view master_id);
// Left cells from the first column to the last, then the Right cells, then the Width cells.
std::vector<std::pair<std::size_t, SpacingSide>> editable_cells(const model::Font& font,
                                                                const std::vector<std::size_t>& glyphs,
                                                                std::size_t current, std::string_view edited_layer_id,
                                                                std::string_view master_id);

// A typed value: white space trimmed, "," read as ".", U+2212 as "-"; a finite number of
// magnitude at most 20000, rounded half away from zero; none otherwise.
std::optional<double> parse_value(std::string_view text);
// A value as the table shows it: rounded half away from zero, "0" for a negative zero.
std::string value_text(double value);
double rounded_value(double value);

// The editing state of one cell while its field has the keyboard focus.
struct CellEdit {
    std::string text;
    double base_value = 0.0;
    bool undo_taken = false;
    // A text the field takes on the next frame although it has the focus (the value a step
    // gave when it differs from the one the table foresaw).
    std::optional<std::string> pending;
};
// What the table keeps between frames: the edits by the cell's identity in the interface, and
// the cell that takes the focus next (after Enter), by glyph name and side.
struct TableState {
    std::unordered_map<std::uint32_t, CellEdit> edits;
    std::optional<std::pair<std::string, SpacingSide>> focus_next;
};

// ---- Drawing (strip.cpp, table.cpp) ----

// What the strip and the table are handed for one frame.
struct Context {
    const theme::Palette* palette = nullptr;
    bool english = false;
    const model::Font* font = nullptr;
    std::string_view master_id;
    std::string_view edited_layer_id;
    std::optional<std::size_t> current;  // the glyph being edited
    std::uint64_t revision = 0;          // of the font, for the glyph meshes
    draw::GlyphMeshCache* meshes = nullptr;
    const std::array<std::string, 4>* witness = nullptr;  // the proof text of each class
    std::string_view word;
    bool table_shown = false;  // the spacing table's switch
    float stored_height = 150.f;  // the strip's height as the settings hold it
};

// What the user asked of the strip.
struct StripActions {
    std::optional<std::pair<ProofClass, std::string>> text;  // the class's proof text, as typed
    std::optional<std::string> word;
    bool toggle_table = false;
    bool close = false;
    bool save = false;  // a field was left, or a switch clicked
    std::optional<float> height;  // the lower edge dragged to a new height
};
// The strip, docked at the top of the current window, resizable by its lower edge (90 to 420).
StripActions draw_strip(const Context& context);

// One side of a glyph's layer set to a value.
struct SetSide {
    std::uint32_t cell = 0;  // the cell's identity in the interface (the key of its edit)
    std::size_t glyph = 0;
    std::string layer_id;
    SpacingSide side = SpacingSide::Left;
    double value = 0.0;
    bool undo_taken = false;  // the cell's edit already took its undo step
    bool step = false;        // an arrow's step: the edit goes on with the value the layer then holds
};
struct TableActions {
    std::vector<SetSide> sets;  // in the order they were asked
};
// The table, 90 high, under the strip.
TableActions draw_table(const Context& context, TableState& state);

}  // namespace quillery::ui::witness
