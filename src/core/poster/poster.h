// Posters, specimen cards and previews: the page grid, the setting of text frames, the
// rasteriser and the SVG, PNG and PDF writers of posters.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/poster.h"
#include "core/sfnt/sfnt.h"

namespace quillery::poster {

// Path elements in page millimetres (y down) or, for glyph outlines, font units (y up).
using PathElement = sfnt::PathElement;
using Path = sfnt::Path;

// The typesetting interface of posters, specimen cards and previews. Lengths in font units.
class Typesetter {
public:
    virtual ~Typesetter() = default;
    virtual double units_per_em() const = 0;
    // (ascender, descender)
    virtual std::pair<double, double> vertical_metrics() const = 0;
    virtual std::vector<sfnt::ShapedGlyph> shape(std::string_view text, std::span<const sfnt::FeatureSetting> features,
                                                 std::span<const sfnt::VariationSetting> variations) const = 0;
    virtual sfnt::Path outline(std::uint32_t glyph, std::span<const sfnt::VariationSetting> variations) const = 0;
    // Whether the font draws the character: shaped alone, it must give glyphs and none of them
    // .notdef; a white-space character needs nothing more, any other at least one glyph with ink.
    virtual bool covers(char32_t c, std::span<const sfnt::VariationSetting> variations) const;
};

// A typesetter without a font, for pages whose texts are already outlines (the boards):
// 1000 units per em, ascender 800 and descender -200, no glyphs, no outlines, covers nothing.
class NullTypesetter final : public Typesetter {
public:
    double units_per_em() const override { return 1000.0; }
    std::pair<double, double> vertical_metrics() const override { return {800.0, -200.0}; }
    std::vector<sfnt::ShapedGlyph> shape(std::string_view, std::span<const sfnt::FeatureSetting>,
                                         std::span<const sfnt::VariationSetting>) const override {
        return {};
    }
    sfnt::Path outline(std::uint32_t, std::span<const sfnt::VariationSetting>) const override { return {}; }
    bool covers(char32_t, std::span<const sfnt::VariationSetting>) const override { return false; }
};

// The compiled font as a typesetter; it keeps the font alive.
class CompiledTypesetter final : public Typesetter {
public:
    explicit CompiledTypesetter(std::shared_ptr<const sfnt::Compiled> font) : font_(std::move(font)) {}
    double units_per_em() const override { return font_->units_per_em(); }
    std::pair<double, double> vertical_metrics() const override { return font_->vertical_metrics(); }
    std::vector<sfnt::ShapedGlyph> shape(std::string_view text, std::span<const sfnt::FeatureSetting> features,
                                         std::span<const sfnt::VariationSetting> variations) const override {
        return font_->shape_in(text, features, variations, std::nullopt);
    }
    sfnt::Path outline(std::uint32_t glyph, std::span<const sfnt::VariationSetting> variations) const override {
        return font_->outline(glyph, variations);
    }
    const sfnt::Compiled& font() const { return *font_; }

private:
    std::shared_ptr<const sfnt::Compiled> font_;
};

// ---- Page grid ----

inline constexpr double MM_PER_PT = 0.35277777777777775;

// x0 ≤ x1 and y0 ≤ y1 wherever the grid makes one.
struct PageRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const PageRect&, const PageRect&) = default;
};

// The margin box, the columns (columns = 0 counts as one) and the rows (none for rows = 0).
PageRect margin_box(const Poster& poster);
std::vector<PageRect> columns(const Poster& poster);
std::vector<PageRect> rows(const Poster& poster);
// The baselines of the baseline grid, from one step below the top margin down to the bottom
// margin; none when the step is 0 or less.
std::vector<double> baselines(const Poster& poster);
// The first baseline at or below y.
std::optional<double> baseline_at_or_after(const Poster& poster, double y);
// The grid position nearest to x (or y) within the tolerance; among equally near positions the
// first in candidate order (page edges, margins, columns or rows, baselines).
std::optional<double> snap_x(const Poster& poster, double x, double tolerance);
std::optional<double> snap_y(const Poster& poster, double y, double tolerance);
// The guides printed on proofs: margin box, columns, then one line per baseline.
Path guide_path(const Poster& poster);

// The rectangle path move, line, line, line, close.
void append_rect(Path& path, double x0, double y0, double x1, double y1);

// The item's name in item lists: a French word for a shape, the start of the first line for a
// text frame.
std::string label(const Item& item);
// Moves and resizes the item to the rectangle with corners (a.x0, a.y0) and (a.x1, a.y1), given
// in any order; a text frame stays at least 1 × 1 mm and a free path is stretched with it.
void set_rect(Item& item, const PageRect& corners);
// The outline of a shape item in page millimetres; nothing for a text frame.
std::optional<Path> shape_path(const Item& item);

// ---- Text setting ----

struct PlacedGlyph {
    double x = 0, y = 0;  // the glyph origin, page mm
    double scale = 0;     // millimetres per font unit
    std::uint32_t glyph = 0;
    friend bool operator==(const PlacedGlyph&, const PlacedGlyph&) = default;
};

struct LayoutLine {
    std::vector<PlacedGlyph> glyphs;
    double baseline = 0;  // page mm
};

struct TextLayout {
    std::vector<LayoutLine> lines;
    bool overflow = false;  // the text did not fit; the lines before the overflow are kept
};

struct PaintStroke {
    Rgb color{};
    double width = 0;  // mm
    friend bool operator==(const PaintStroke&, const PaintStroke&) = default;
};

struct PaintedPath {
    Path path;  // page mm
    std::optional<Rgb> fill;
    std::optional<PaintStroke> stroke;
};

// The built-in label face of that kind (regular for Label, bold for LabelBold), built on first
// use and kept; null for Font or when it cannot be built.
const Typesetter* label_typesetter(Face face);
// The typesetter a face is set with: `font` for Font and for a label face that cannot be built.
const Typesetter& face_typesetter(Face face, const Typesetter& font);

TextLayout layout_text(const TextFrame& frame, const Poster& poster, const Typesetter& font);
Path text_path(std::span<const LayoutLine> lines, const Typesetter& font,
               std::span<const sfnt::VariationSetting> variations);
// The painted paths of the poster's items, in item order (images are not among them).
std::vector<PaintedPath> render_paths(const Poster& poster, const Typesetter& font);

// The path filled into a width × height coverage map (row by row from the top, 0 empty, 1 full):
// points multiplied by `scale`, curves flattened within 0.02 / scale path units, non-zero
// winding, four sub-scanlines per row with exact horizontal coverage; what lies outside the
// image is cut off. Subpaths are closed only by their close elements.
std::vector<float> rasterize(std::span<const sfnt::PathElement> path, unsigned width, unsigned height, double scale);

// ---- Numbers of the written files ----

// The shortest decimal that reads back as the same value, never with an exponent (210, 215.9).
std::string shortest(double value);
// Exactly three decimals, correctly rounded (12.000, 0.353); a value that is not finite is 0.000.
std::string fixed3(double value);

// ---- Writers ----

struct PrintOptions {
    double bleed = 0;  // mm; negative counts as 0
    bool crop_marks = false;
    bool guides = false;
};

// "M0.000 0.000L10.000 0.000…Z": every number with three decimals.
std::string svg_path_data(std::span<const PathElement> path);
std::string svg(const Poster& poster, const Typesetter& font, const PrintOptions& options);
// The same document without the background rectangle.
std::string svg_transparent(const Poster& poster, const Typesetter& font, const PrintOptions& options);

// The PDF operators of a path in page mm, moved by the bleed b and turned y-up on a page of
// height `height` mm.
std::string pdf_path_ops(std::span<const PathElement> path, double bleed, double height);
// One page per poster, in order; text as outlines, images flattened over the page colour.
std::vector<std::uint8_t> pdf_pages(std::span<const Poster* const> posters, const Typesetter& font,
                                    const PrintOptions& options);

// Pictures above this many pixels are refused before anything is allocated.
inline constexpr std::uint64_t MAX_PICTURE_PIXELS = 100'000'000;

struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // straight, not premultiplied
};

// An opaque 8-bit RGB PNG at `dpi`, with bleed, crop marks and guides as asked. Fails only with
// "image too large: lower the resolution" (in English, or in French: `english` false).
std::expected<std::vector<std::uint8_t>, std::string> png_opts(const Poster& poster, const Typesetter& font,
                                                               const PrintOptions& options, double dpi, bool english);
// Images and items over nothing, no background, bleed or guides.
std::expected<RgbaPicture, std::string> rgba_transparent(const Poster& poster, const Typesetter& font, double dpi,
                                                        bool english);
std::expected<std::vector<std::uint8_t>, std::string> png_transparent(const Poster& poster, const Typesetter& font,
                                                                      double dpi, bool english);

}  // namespace quillery::poster
