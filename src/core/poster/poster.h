// Posters, specimen cards and previews: what they set text through.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sfnt/sfnt.h"

namespace quillery::poster {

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

// The path filled into a width × height coverage map (row by row from the top, 0 empty, 1 full):
// points multiplied by `scale`, curves flattened within 0.02 / scale path units, non-zero
// winding, four sub-scanlines per row with exact horizontal coverage; what lies outside the
// image is cut off. Subpaths are closed only by their close elements.
std::vector<float> rasterize(std::span<const sfnt::PathElement> path, unsigned width, unsigned height, double scale);

}  // namespace quillery::poster
