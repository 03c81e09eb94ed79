// OpenType font binaries: the reader that the rest of the system opens fonts through (the
// table directory, checked at the door, and HarfBuzz's view of the first face), and the
// compiled font through which previews, posters, cards and checks shape text and draw glyphs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bidi/bidi.h"
#include "core/cff/cff.h"
#include "core/lang/lang.h"

namespace quillery::sfnt {

using Bytes = std::vector<std::uint8_t>;
using cff::Tag;

// ---- Settings passed by callers ----

struct FeatureSetting {
    std::string tag;
    bool on = true;
};

// A value in the axis's user coordinates.
struct VariationSetting {
    std::string tag;
    float value = 0;
};

// ---- Results ----

// One shaped glyph; lengths in font units, never scaled.
struct ShapedGlyph {
    double x_advance = 0;
    double x_offset = 0;
    double y_offset = 0;  // y grows upward
    std::uint32_t glyph = 0;
    std::uint32_t cluster = 0;  // byte offset in the caller's text of the cluster's first character
    bool operator==(const ShapedGlyph&) const = default;
};

struct ShapedLine {
    std::vector<ShapedGlyph> glyphs;  // visual order, left to right
    bool rtl = false;                 // the paragraph direction; such lines are set flush right
};

// One element of an outline, font units, y up. Quadratic segments stay quadratic. The CFF writer
// takes the same elements.
using cff::Point;
using cff::PathElement;
using cff::Path;

// Records a glyph outline drawn by the reader, one element per call.
class PathPen {
public:
    PathPen() = default;
    // Draws into the storage of `reuse`, emptied first.
    explicit PathPen(Path reuse) : path_(std::move(reuse)) { path_.clear(); }
    void move_to(float x, float y);
    void line_to(float x, float y);
    void quad_to(float x1, float y1, float x, float y);
    void curve_to(float x1, float y1, float x2, float y2, float x, float y);
    void close();
    Path take() { return std::move(path_); }

private:
    Path path_;
};

struct CompiledAxis {
    std::string tag;
    float min = 0, default_value = 0, max = 0;
    bool operator==(const CompiledAxis&) const = default;
};

// ---- The table directory ----

// The first face of a font file (a collection is opened at its first font): its table
// directory, every record checked to lie inside the bytes. Copies nothing; the bytes must
// outlive it. Fails with "Invalid sfnt version 0x{:08x}" or "An offset was out of bounds",
// worded in both languages for the place that shows it.
class FontRef {
public:
    static std::expected<FontRef, lang::Text> open(std::span<const std::uint8_t> bytes);

    std::span<const std::uint8_t> file() const { return file_; }
    std::uint32_t sfnt_version() const;
    std::size_t table_count() const { return num_tables_; }
    std::optional<std::span<const std::uint8_t>> table(const Tag& tag) const;
    // Fails with "the {} table is missing".
    std::expected<std::span<const std::uint8_t>, lang::Text> expect_table(const Tag& tag) const;

private:
    std::span<const std::uint8_t> file_;
    std::size_t directory_ = 0;  // offset of the face's sfnt header in the file
    std::size_t num_tables_ = 0;
};

// The reader's error texts, in both languages.
lang::Text invalid_sfnt_version(std::uint32_t version);
lang::Text table_missing(const Tag& tag);
inline constexpr std::string_view out_of_bounds = "An offset was out of bounds";

// ---- The OpenType reader ----

// Normalised coordinates, one 2.14 value per fvar axis (empty at the default location).
using Coords = std::vector<int>;

// Global metrics at a location, MVAR applied.
enum class Metric : std::uint8_t {
    ascender, descender, line_gap,                 // hhea, or OS/2's when USE_TYPO_METRICS is set
    typo_ascender, typo_descender, typo_line_gap,  // OS/2 always
    win_ascent, win_descent,
    x_height, cap_height,
    underline_position, underline_size,
    strikeout_position, strikeout_size,
    caret_rise, caret_run, caret_offset,           // hhea
};

// HarfBuzz's font functions over the first face of a font file, in font units (the scale is
// the units per em). Immutable and shareable between threads; the bytes must outlive it.
class Reader {
public:
    // Checks the directory (FontRef::open's texts) and builds the shaping data; fails with
    // "fonte illisible par le moteur de shaping" when HarfBuzz cannot read the face.
    static std::expected<Reader, lang::Text> open(std::span<const std::uint8_t> bytes);
    Reader(const Reader&);
    Reader& operator=(const Reader&);
    Reader(Reader&&) noexcept;
    Reader& operator=(Reader&&) noexcept;
    ~Reader();

    const FontRef& directory() const { return directory_; }
    unsigned glyph_count() const;
    // The name from post or the CFF charset; "" when the font gives none.
    std::string glyph_name(std::uint32_t glyph) const;
    // Nominal glyph of a character, 0 when unmapped.
    std::uint32_t glyph_of(char32_t c) const;
    std::vector<CompiledAxis> axes() const;
    // fvar and avar normalisation; tags invalid as tags or unknown to the font are ignored, and a
    // later setting of a tag replaces an earlier one.
    Coords normalize(std::span<const VariationSetting> variations) const;
    // Unhinted outline at a location; empty for a glyph the font does not have.
    Path outline(std::uint32_t glyph, const Coords& coords = {}) const;
    // The same drawn into `out`, whose storage is reused: for drawing many glyphs in turn.
    void outline_into(std::uint32_t glyph, Path& out, const Coords& coords = {}) const;
    // Horizontal advance at a location (HVAR, or gvar's phantom points).
    double advance(std::uint32_t glyph, const Coords& coords = {}) const;
    // Nothing when the font has no such metric.
    std::optional<double> metric(Metric which, const Coords& coords = {}) const;
    // Values of the font's style at a location: weight class, width, slant angle and the like,
    // taken from STAT, fvar, OS/2 and post as HarfBuzz reads them; `tag` is four characters.
    float style_value(std::string_view tag, const Coords& coords = {}) const;

    // The same font fixed at a location, for drawing or measuring many glyphs there without
    // setting the location up again per glyph; its own calls then take no coordinates.
    Reader located(const Coords& coords) const;

    // The prepared HarfBuzz font (an hb_font_t) at the default location.
    void* shaping_font() const { return font_; }

private:
    Reader() = default;
    FontRef directory_;
    void* font_ = nullptr;  // hb_font_t, immutable
};

// ---- The compiled font ----

// A font binary held in memory with everything needed to set text with it. Immutable after
// construction; share it by pointer between threads.
class Compiled {
public:
    // Takes the bytes over. Fails with the reader's texts, "the {} table is missing" for head or
    // maxp, "An offset was out of bounds" when they are short, or "fonte illisible par le
    // moteur de shaping". `own_names`, for a binary built here, are the names its glyphs have
    // in the font it was built from, by glyph id (the build's glyph order); a list that does
    // not name every glyph is left out.
    static std::expected<Compiled, lang::Text> create(Bytes bytes, std::vector<std::string> own_names = {});
    Compiled(Compiled&&) noexcept = default;
    Compiled& operator=(Compiled&&) noexcept = default;

    // Splits the line into directional runs of one script and shapes each, in visual order.
    // Without `dotted_circles` a mark that has no base stays alone, without the dotted circle
    // the shaper would give it.
    ShapedLine shape_line(std::string_view text, std::span<const FeatureSetting> features,
                          std::span<const VariationSetting> variations, std::optional<std::string_view> language,
                          bidi::Dir direction, bool dotted_circles = true) const;
    // The whole text as one run; direction and script are guessed by the shaper.
    std::vector<ShapedGlyph> shape_in(std::string_view text, std::span<const FeatureSetting> features,
                                      std::span<const VariationSetting> variations,
                                      std::optional<std::string_view> language = std::nullopt) const;
    Path outline(std::uint32_t glyph, std::span<const VariationSetting> variations = {}) const;
    // hhea's ascender and descender, or 0.8 and -0.2 em when hhea is missing or short.
    std::pair<double, double> vertical_metrics() const;
    double units_per_em() const { return data_->upem; }

    const Bytes& bytes() const { return data_->bytes; }
    // The binary's own glyph names (post, CFF), by glyph id.
    const std::vector<std::string>& glyph_names() const { return data_->glyph_names; }
    // The name of a glyph in the font the binary was built from; the binary's name when it
    // came without its build's order; empty past the last glyph.
    const std::string& own_name(std::uint32_t glyph) const;
    // GSUB and GPOS feature tags, sorted, no duplicates.
    const std::vector<std::string>& features() const { return data_->features; }
    const std::vector<CompiledAxis>& axes() const { return data_->axes; }
    bool has_colr() const { return data_->has_colr; }
    const Reader& reader() const { return *data_->reader; }

private:
    struct Data {
        Bytes bytes;
        std::optional<Reader> reader;  // reads `bytes`, which never move once here
        std::vector<std::string> glyph_names;
        std::vector<std::string> own_names;  // empty, or one per glyph
        std::vector<std::string> features;
        std::vector<CompiledAxis> axes;
        double upem = 0;
        bool has_colr = false;
    };
    explicit Compiled(std::unique_ptr<Data> data) : data_(std::move(data)) {}
    std::unique_ptr<const Data> data_;
};

// The built-in fallback typesetter (the interface's DejaVu Sans), built once at first use;
// null when it could not be built.
std::shared_ptr<const Compiled> default_compiled();

// ---- Steps of shaping, open to callers that shape on their own ----

// A feature as the shaper takes it, over the whole buffer.
struct ShaperFeature {
    std::uint32_t tag = 0;
    std::uint32_t value = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0xFFFFFFFF;
    bool operator==(const ShaperFeature&) const = default;
};

// The settings the shaper gets: features it applies by itself by the script's rules are
// dropped when switched on, and so are tags that are not 1 to 4 printable characters.
std::vector<ShaperFeature> shaper_features(std::span<const FeatureSetting> features);

// The tag of a feature or axis setting, padded with spaces; nothing when it is not a tag.
std::optional<Tag> setting_tag(std::string_view text);

inline constexpr std::uint8_t run_ltr = 0, run_rtl = 1, run_unknown = 2;

// Shapes text[start, end) with the rest of `text` as its context. `font` is an hb_font_t;
// `direction` is one of run_*; `script`, a script's code (bidi::script_code), sets the run's
// script where the direction is given, `bidi::script_other` leaves it to the shaper's guess.
// Clusters index the whole text.
std::vector<ShapedGlyph> shape_run(void* font, std::string_view text, std::size_t start, std::size_t end,
                                   std::span<const ShaperFeature> features, std::optional<std::string_view> language,
                                   std::uint8_t direction, bidi::Script script, bool dotted_circles = true);

// ---- Import text operations ----

// A name-table entry's text, English entry first; "" when there is none.
std::string name_text(const FontRef& font, std::uint16_t name_id);
// A name-table string of the first font of the bytes; nothing when the bytes cannot be read,
// the name is missing or empty.
std::optional<std::string> name_string(std::span<const std::uint8_t> bytes, std::uint16_t name_id);
// A number for a person: whole numbers without a point, others with at most two decimals.
std::string number_text(double value);
// The name under which imported feature code is checked; fea::memory_resolver serves it and
// refuses every other path (an include) as "absent".
inline constexpr std::string_view import_fea_name = "import.fea";

}  // namespace quillery::sfnt
