// Specimen cards: a photograph of lines of large signs, with or without the text it shows, turned
// into a font. The band of large signs is found and its ink grouped into signs; each line of
// signs is aligned with its line of text (or, without text, recognised as an alphabet or digits);
// broken signs are merged and touching ones cut; the card is measured, every named sign traced
// into a glyph with a grey crop of the card beneath, and what could not be named kept as board
// drawings. A report says what was read.
//
// Card coordinates are image pixels, x to the right, y downwards; boxes run from (x0, y0)
// inclusive to (x1, y1) exclusive. Outlines are in font units, y upwards.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/json.h"
#include "core/model/board.h"
#include "core/model/font.h"
#include "core/model/layer.h"
#include "core/scan/scan.h"

namespace quillery::fiche {

using scan::Blob;
using scan::Specimen;

// ---- Bands of large signs ----

// The element at index len / 2 of the sorted values (the upper middle for an even count); 0 for
// none.
double median(std::vector<double> values);

// One sign of a line: one or more ink marks.
struct Sign {
    std::vector<std::size_t> blobs;  // indices into the card's marks, in the order they joined
    std::uint64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;

    std::uint64_t width() const { return x1 - x0; }
    std::uint64_t height() const { return y1 - y0; }
    friend bool operator==(const Sign&, const Sign&) = default;
};

// The rows of a card that hold its lines of large signs, with their ink marks at full resolution.
struct CardBand {
    std::vector<Blob> blobs;   // full-image coordinates, numbered by line and sorted
    double size = 0.0;         // height of a large sign, pixels
    std::uint64_t top = 0;     // first row
    std::uint64_t bottom = 0;  // end row, exclusive
    std::uint64_t lines = 0;   // lines of large signs spanned
    std::uint8_t threshold = 128;
};

// What the alignment with a line of text reads of a line of signs.
struct LineMeasure {
    std::vector<double> widths;
    std::vector<double> gaps;                // to the next sign, at least 0; 0 for the last
    std::vector<std::pair<bool, bool>> reach;  // (rises above the x-height zone, drops below the baseline)
    std::vector<bool> suspect;               // looks like a rule or a hairline fragment
    std::vector<std::pair<double, double>> ys;  // (top, bottom)
    std::vector<std::pair<double, double>> xs;  // (left, right)
};

// The band of large signs of a card; none when it has no recognisable line of them.
std::optional<CardBand> find_band(const Specimen& card);
// The signs of one line (`indices` into `blobs`), sorted by left edge.
std::vector<Sign> signs_of(const std::vector<Blob>& blobs, const std::vector<std::size_t>& indices);
LineMeasure measure_line(const std::vector<Sign>& signs, const std::vector<Blob>& blobs);

// ---- Line alignment ----

enum class StepKind : std::uint8_t { One, Broken, Fused, SkipSign, SkipChar };

struct AlignStep {
    StepKind kind = StepKind::One;
    unsigned count = 1;  // the pieces of a Broken step (2 or 3)

    friend bool operator==(const AlignStep&, const AlignStep&) = default;
};

struct Alignment {
    std::vector<AlignStep> steps;  // reading order
    double cost = 0.0;             // per unit
};

// The cheapest pairing of a measured line of signs with the units of its text.
Alignment align_line(const LineMeasure& measure, const std::vector<std::string>& units);
// The expected width of a unit, about 1 for a lower-case n.
double prior_of(std::string_view unit);

// Whether a unit expects an ascender or a descender: 0 no, 1 yes, 2 undecided.
struct Expectation {
    std::uint8_t ascender = 2;
    std::uint8_t descender = 2;
};
Expectation expectation_of(std::string_view unit);
// The ascender and descender mismatch of pairing signs [s0, s1) with units [u0, u1): 0, 0.6 or 1.2.
double shape_cost(std::span<const std::pair<bool, bool>> reach, std::span<const Expectation> units,
                  bool mostly_lower, std::size_t s0, std::size_t s1, std::size_t u0, std::size_t u1);
// Whether signs i … i + k − 1 are one letter: a main body and small marks above it.
bool stacked_pieces(std::span<const std::pair<double, double>> ys, std::span<const std::pair<double, double>> xs,
                    std::size_t i, std::size_t k);

// ---- Transcription units and sign cutting ----

// The units of one line of text: single characters, or ligatures written between square
// brackets ("[fi]", "[f+f+i]"); white space is skipped.
std::vector<std::string> text_units(std::string_view text);

enum class Side : std::uint8_t { Left, Right };

// The mark cut in two by the cut of least ink near `f` × its width, straight or slanted.
std::optional<std::pair<Blob, Blob>> split_blob(const Blob& mark, double f);
// The ink of the mark on one side of the cut line through (x, bottom row) with slant k.
std::optional<Blob> blob_part(const Blob& mark, double x, double k, Side side);
// The sign of those marks cut in two at `f` of its widest mark: the widest mark becomes the left
// piece and the right piece is appended to `blobs`; the other marks go with the nearer side.
// None, with `blobs` unchanged, when it cannot be cut.
std::optional<std::pair<Sign, Sign>> split_sign(std::vector<Blob>& blobs, const std::vector<std::size_t>& marks,
                                                double f);
// The runs [start, end) of signs separated by gaps strictly above `threshold`.
std::vector<std::pair<std::size_t, std::size_t>> word_ranges(const std::vector<Sign>& signs, double threshold);

// Expected relative widths of the lower-case and capital alphabets.
extern const std::array<double, 26> LOWER_WIDTHS;
extern const std::array<double, 26> CAPITAL_WIDTHS;

struct AlphabetAlignment {
    std::vector<std::uint8_t> moves;     // 0 one sign one letter, 1 one sign two letters, 2 two signs one letter
    const std::array<double, 26>* table = nullptr;
};
// A word of signs (widths and the gaps after them) aligned with the 26 letters of `expected`.
std::optional<AlphabetAlignment> align_alphabet(const std::vector<double>& widths, const std::vector<double>& gaps,
                                                const std::array<double, 26>& expected);

// ---- Reading a card ----

struct NamedSign {
    std::string text;               // the character or characters the sign stands for
    std::string glyph;              // the glyph name
    std::optional<char32_t> ch;     // when `text` is one character
    std::size_t sign = 0;           // index in the line's signs

    friend bool operator==(const NamedSign&, const NamedSign&) = default;
};

// A line of signs read against a line of text.
struct LineReading {
    std::size_t text_line = 0;
    std::string text;  // untrimmed
    double cost = 0.0;
    std::vector<std::string> missing;  // units without a sign
    std::size_t unnamed = 0;
    bool flagged = false;

    friend bool operator==(const LineReading&, const LineReading&) = default;
};

// A line of large signs that got no text.
struct BandReport {
    std::size_t signs = 0;
    std::size_t tall = 0;
    std::uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    friend bool operator==(const BandReport&, const BandReport&) = default;
};

inline constexpr std::string_view KIND_TRANSCRIBED = "transcrit";
inline constexpr std::string_view KIND_LOWER = "minuscules";
inline constexpr std::string_view KIND_CAPITALS = "capitales";
inline constexpr std::string_view KIND_DIGITS = "chiffres et signes";
inline constexpr std::string_view KIND_OTHER = "autre";

struct CardLine {
    std::vector<Sign> signs;
    std::vector<NamedSign> named;
    std::optional<LineReading> reading;
    std::string_view kind = KIND_OTHER;
};

struct CardReading {
    std::vector<Blob> blobs;
    std::vector<CardLine> lines;  // top of the card first
    std::vector<BandReport> untranscribed;
    std::vector<std::pair<std::size_t, std::string>> unplaced_text;
    std::size_t cuts = 0;
    double size = 0.0;
    bool has_text = false;
};

// Reads the marks of a card against its transcription (empty or only blank and comment lines:
// none). `size` is the expected height of the large signs; none or not above 0: estimated.
CardReading read(std::vector<Blob> blobs, std::string_view text, std::optional<double> size);

// The reading of marks paired by hand with the units of a transcription (`scan::pair_lines`): each
// pair one named sign on the line of its first mark, every mark no pair claims an unnamed sign.
CardReading reading_from_pairs(const std::vector<Blob>& marks,
                               const std::vector<std::pair<std::string, std::vector<std::size_t>>>& pairs);

// ---- Building glyphs ----

// A straight baseline y = α + β·x through the points, outliers dropped.
std::pair<double, double> fit_base(const std::vector<std::pair<double, double>>& points);

struct BuiltGlyph {
    std::string name;
    std::optional<char32_t> ch;
    model::Layer layer;  // the sign's left edge at x = lsb, its baseline at y = 0
    std::optional<scan::ScanImage> image;
};

struct Built {
    std::vector<BuiltGlyph> glyphs;       // reading order
    std::vector<board::BoardItem> loose;  // signs without a usable name, placed as on the card
    std::vector<double> class_scales;     // font units per pixel of each size class
    std::vector<std::size_t> line_classes;
    double ascender = 0.0;
    double descender = 0.0;
    double line_gap = 0.0;
    double cap_height = 0.0;
    double x_height = 0.0;
    double scale = 0.0;  // of the main size class
};

// (done, total) → true to go on.
using Progress = std::function<bool(std::uint64_t, std::uint64_t)>;

// The glyphs of a read card. With `named_only`, at most `limit` glyphs and no loose signs. None
// when `progress` asked to stop.
std::optional<Built> build_with(const CardReading& reading, const Specimen* card, const scan::VecParams& params,
                                bool named_only, std::uint64_t limit, const Progress& progress);

// ---- Fonts from cards ----

struct CardNaming {
    std::string family;
    std::string designer;
    std::string description;
    std::string copyright;
    std::string license;
};

inline constexpr std::string_view LEFTOVERS_BOARD = "Restes du spécimen";

// A new one-master font of the built glyphs.
model::Font into_font(const Built& built, const CardNaming& naming);
// Puts the built glyphs into master `master_id` of the font (and the card's vertical metrics
// when `metrics`); returns how many were installed.
std::size_t install(model::Font& font, std::string_view master_id, const Built& built, bool metrics);

struct CardFont {
    model::Font font;
    CardReading reading;
    Built built;
};

// The whole road from the bytes of one card image to a font. Reads and writes no file.
std::expected<CardFont, std::string> font_from_image(std::span<const std::uint8_t> image, std::string_view text,
                                                     const CardNaming& naming, const scan::VecParams& params,
                                                     const Progress& progress);

// ---- Report ----

// What was read on a card and what was built of it, as a JSON object.
json::Value report(const CardReading& reading, const Built& built);

struct Transcription {
    std::filesystem::path path;
    std::string text;
};
// The transcription of a card image: <image>.txt, then transcription.txt in its folder, then in
// the folder above; none when none can be read as text.
std::optional<Transcription> text_for(const std::filesystem::path& image);

}  // namespace quillery::fiche
