// Vertical metrics of a family: how high and how low the text glyphs of each master reach,
// against the ascender, descender and line gap the masters declare, and one set of values
// recommended for every master so that two lines set with the family neither collide nor
// drift apart from style to style. Only reads the fonts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/geom/geom.h"

namespace quillery::model {
struct Font;
struct Glyph;
struct Layer;
}  // namespace quillery::model

namespace quillery::vmetrics {

// Writing systems told apart by the text filter.
enum class Script : std::uint8_t {
    Latin,
    Greek,
    Cyrillic,
    Armenian,
    Hebrew,
    Arabic,
    Devanagari,
    Bengali,
    Thai,
    Georgian,
    Hangul,
    Kana,
    Han,
};
std::optional<Script> script_of(std::uint32_t code);

// A valid scalar, no combining mark, a letter, figure or punctuation, and at most one
// combining mark in its canonical decomposition.
bool is_base_char(std::uint32_t code);

// The letters of each writing system in one font: a system the font barely covers is not
// measured.
struct TextFilter {
    std::unordered_map<std::uint8_t, std::uint32_t> counts;  // by Script

    static TextFilter make(const model::Font& font);
    bool keep_char(std::uint32_t code) const;
    bool keep(const model::Glyph& glyph) const;
};

// (x min, y min, x max, y max) of the layer's contours and, below 8 levels, its components in
// the same master; a brushed layer grows by half its widest brush (a cheap box that holds the
// ink, used to rank). None when nothing is drawn.
std::optional<geom::Rect> layer_bounds(const model::Font& font, const model::Layer& layer, std::string_view master_id,
                                       int depth = 0);

// Whether the layer, or below 8 levels a component's layer in the same master, carries a brush.
bool has_ink(const model::Font& font, const model::Layer& layer, std::string_view master_id, int depth = 0);
// Appends the layer's drawn outline through `xform`: an inked layer as the static export inks
// it, then its components below 8 levels.
void append_outline(const model::Font& font, const model::Layer& layer, std::string_view master_id,
                    const geom::Affine& xform, geom::BezPath& out, int depth = 0);
// The exact box of a layer: of its drawn outline when it is inked and draws something, else
// `layer_bounds`.
std::optional<geom::Rect> inked_bounds(const model::Font& font, const model::Layer& layer, std::string_view master_id);

struct Extent {
    std::string top_glyph, bottom_glyph;  // empty when nothing was measured
    double top = 0, bottom = 0;           // whole units
    friend bool operator==(const Extent&, const Extent&) = default;
};
Extent master_extent(const model::Font& font, std::string_view master_id);

struct MasterMetrics {
    std::string id, name;
    std::string top_glyph, bottom_glyph;
    double top = 0, bottom = 0;
    double ascender = 0, descender = 0, line_gap = 0;

    double leading() const { return ascender - descender + line_gap; }
    // (top − bottom) − leading when something was measured, else 0.
    double overlap() const;
    friend bool operator==(const MasterMetrics&, const MasterMetrics&) = default;
};

struct Recommended {
    double ascender = 0, descender = 0, line_gap = 0;
    double leading() const { return ascender - descender + line_gap; }
    friend bool operator==(const Recommended&, const Recommended&) = default;
};

struct Report {
    std::vector<MasterMetrics> masters;
    std::string top_glyph, bottom_glyph;
    double top = 0, bottom = 0;
    std::vector<std::string> others;  // masters of the other fonts measured with it
    double upm = 1000;
    double target = 1.25;  // em between two baselines
    Recommended recommended;

    // The largest master overlap, 0 without masters.
    double overlap() const;
    // Every master declares the same three values as the next one.
    bool uniform() const;
    // Some master overlaps, or the masters disagree.
    bool warns() const;
    // Every master declares the recommendation.
    bool applied() const;
    friend bool operator==(const Report&, const Report&) = default;
};

Report measure_family(const model::Font& font, const std::vector<const model::Font*>& others, double target);

// The report in French, line by line.
std::string describe(const Report& report);

// The shortest decimal that reads back the same value, without exponent ("800", "-12.5").
std::string number_text(double value);

}  // namespace quillery::vmetrics
