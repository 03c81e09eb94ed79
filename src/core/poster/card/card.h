// The type card (front and back, A5 or A4 landscape) and the one-page specimen sheet of one
// master of the open font, built as ordinary posters from the font's facts and from texts
// adapted to what the font draws.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/model/declarations.h"
#include "core/poster/poster.h"

namespace quillery::poster::card {

using Vars = std::vector<std::pair<std::string, float>>;

// The facts of one master shown on cards.
struct CardInfo {
    std::string family;
    std::string style;
    std::string master_id;
    Vars vars;  // ascending tag order
    std::string designer;
    std::string manufacturer;
    std::string manufacturer_url;
    std::string description;
    std::string copyright;
    std::string license;
    std::string vendor;   // trimmed; empty for the placeholder "NONE"
    std::string version;  // "1.000"
    std::vector<std::string> other_styles;
    std::vector<std::string> features;
    std::vector<std::uint32_t> code_points;  // exported glyphs, distinct, ascending
    std::size_t glyph_count = 0;
    std::size_t kern_pairs = 0;
    std::size_t master_count = 0;
    double upm = 1000;
    double x_height = 0;
    double cap_height = 0;
    double ascender = 0;
    double descender = 0;
    double italic_angle = 0;
    bool english = false;

    // The master with that identifier (else the first, else the model's default master).
    static CardInfo from_font(const model::Font& font, std::string_view master_id, std::vector<std::string> features,
                              bool english);
};

// Whether the card font draws a character at the card's location, each character asked once.
// Belongs to one card request on one thread.
class Coverage {
public:
    Coverage(const Typesetter& font, Vars vars);
    bool has(char32_t c) const;
    bool has_all(std::string_view text) const;
    // The covered characters of the text in order, white space collapsed to single spaces and
    // trimmed.
    std::string chars(std::string_view text) const;
    const Vars& vars() const { return vars_; }

private:
    const Typesetter* font_;
    Vars vars_;
    std::vector<sfnt::VariationSetting> settings_;
    mutable std::unordered_map<char32_t, bool> cache_;
};

// What every card page is drawn with.
struct CardContext {
    Coverage coverage;
    Poster layout_page;  // the counting page: A4 portrait, no baseline grid
    const Typesetter& font;
    const CardInfo& info;
    double scale = 1.0;  // 1 for A5, 297/210 for A4

    CardContext(const Typesetter& font, const CardInfo& info, double scale);
};

struct TextSize {
    double size = 0;        // points
    std::size_t lines = 0;  // running-text lines of the back at that size
    friend bool operator==(const TextSize&, const TextSize&) = default;
};

inline constexpr double LABEL_FACTOR = 0.885;
inline constexpr Rgb INK = {17, 17, 17};

// ---- Drawing primitives ----

// A text frame whose first baseline falls on `baseline`, just tall enough for `lines` lines;
// a leading of 0 asks for 1.25 × the size. Label faces are set at 88.5 % of `size`.
Item text_frame(const CardContext& ctx, Face face, std::size_t lines, std::string text, double x, double baseline,
                double width, double size, double leading, Align align);
// (ascent, descent) in mm, both positive for a normal font.
std::pair<double, double> face_metrics(const CardContext& ctx, Face face, double size);
// The width in mm of the text set as one run.
double text_width(const CardContext& ctx, Face face, std::string_view text, double size);
std::size_t line_count(const CardContext& ctx, Face face, std::string_view text, double width, double size);
// Widths in mm at 1 pt of the covered characters of the text.
std::vector<double> char_widths(const CardContext& ctx, std::string_view text);
// A whole number when within 0.05 of one, else one decimal; a decimal comma in French.
std::string number_text(const CardContext& ctx, double value);
Item version_stamp(const CardContext& ctx, double right);
// (text sizes, display sizes), nominal points.
std::pair<std::vector<TextSize>, std::vector<double>> size_ladder(bool a4);
// The card page: A5 landscape, or A4 landscape when the scale is above 1.
Poster card_page(const CardContext& ctx, std::string name);
// Column i (0 to 11) of the card page.
PageRect card_column(const CardContext& ctx, int i);

// ---- Pages ----

std::pair<Poster, Poster> type_card(const CardInfo& info, const Typesetter& font, bool a4);
Poster front(const CardContext& ctx, bool a4);
Poster back(const CardContext& ctx, bool a4);
Poster specimen(const CardInfo& info, const Typesetter& font);

// ---- Texts adapted to the coverage ----

std::optional<std::string> adapt_word(const Coverage& coverage, std::string_view word);
std::optional<std::string> adapt_word_any_case(const Coverage& coverage, std::string_view word);
std::vector<std::string> adapt_words(const Coverage& coverage, std::string_view text);
std::optional<std::string> phrase_variant(const Coverage& coverage, std::string_view phrase);
std::optional<std::string> upper_covered(const Coverage& coverage, std::string_view word);
// The widest phrase not in `used` whose width at `size` is at most 0.995 × `measure`; the later
// one among equally wide.
std::optional<std::string> widest_fitting(const CardContext& ctx, const std::vector<std::string>& phrases,
                                          const std::vector<std::string>& used, double size, double measure);
std::vector<std::string> covered_pairs(const Coverage& coverage, const std::vector<std::string>& pairs, std::size_t limit);

// ---- Running-text blocks of the back ----

struct Sentence {
    std::vector<std::string> words;
    std::size_t paragraph = 0;
    friend bool operator==(const Sentence&, const Sentence&) = default;
};

struct TextBlock {
    std::string caption;
    std::string text;
    double size = 0;
    double leading = 0;
    std::size_t lines = 0;
    Align align = Align::Left;
    friend bool operator==(const TextBlock&, const TextBlock&) = default;
};

struct BrokenLine {
    std::size_t first = 0, end = 0;
    double width = 0;
    friend bool operator==(const BrokenLine&, const BrokenLine&) = default;
};

std::vector<TextBlock> text_blocks(const CardContext& ctx, const std::vector<TextSize>& sizes, double measure);
std::vector<Sentence> sentences(const CardContext& ctx);
// (sentence, word) pairs where a block may begin.
std::vector<std::pair<std::size_t, std::size_t>> start_points(const std::vector<Sentence>& sentences);
std::vector<BrokenLine> break_words(const CardContext& ctx, const std::vector<std::string>& words, double size,
                                    double measure);
// (caption baseline to first baseline, caption baseline to the block's bottom), mm.
std::pair<double, double> block_extent(const CardContext& ctx, const TextBlock& block);

}  // namespace quillery::poster::card
