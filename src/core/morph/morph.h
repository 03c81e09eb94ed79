// Crossing two fonts: the pairing of each glyph of a first font with its counterpart in a
// second one, the compatible drawings that morph from one to the other, the morph and swap
// modes of a crossed glyph, and the crossed font itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/layer.h"

namespace quillery::morph {

// ---- Segment form and run equalisation ----

// A cubic piece of a contour; a straight one carries its controls at the thirds.
struct MorphSegment {
    geom::Point p0, c1, c2, p3;
    bool line = false;

    geom::CubicBez cubic() const { return {p0, c1, c2, p3}; }
    friend bool operator==(const MorphSegment&, const MorphSegment&) = default;
};
using Segments = std::vector<MorphSegment>;

// The segments of knots first … last − 1 of a closed knot ring (the end of each taken cyclically).
Segments knot_segments(const std::vector<edit::Knot>& knots, std::size_t first, std::size_t last);
// The n − 1 arc-length positions of the inner nodes of a run, as fractions of its length.
std::vector<double> length_fractions(const Segments& segments, std::size_t n);
// The run cut at the given fractions of its total length.
Segments split_at_fractions(const Segments& segments, const std::vector<double>& fractions);
// Two runs brought to the same segment count by inserting nodes at matching fractions.
std::pair<Segments, Segments> equalize_run(const Segments& a, const Segments& b, double gap_cost);
// The closed path of the blend at t of two compatible lists.
geom::BezPath blend_path(const Segments& a, const Segments& b, double t);
// How badly two compatible lists interpolate (self-overlap, perimeter growth); 0 is best.
double blend_penalty(const Segments& a, const Segments& b);
// 72 points evenly spaced by arc length, normalised to the rectangle.
std::vector<geom::Point> sample_by_length(const Segments& segments, const geom::Rect& box);
// The arc-length method of equalisation for two closed knot rings.
std::pair<Segments, Segments> equalize_by_length(const std::vector<edit::Knot>& a, const std::vector<edit::Knot>& b,
                                                 const geom::Rect& box_a, const geom::Rect& box_b);

// ---- Contour equalisation ----

struct KnotDescriptor {
    geom::Point position;  // relative to the layer box
    geom::Point in_dir;
    geom::Point out_dir;
    bool corner = false;
};
std::vector<KnotDescriptor> knot_descriptors(const std::vector<edit::Knot>& knots, const geom::Rect& box);
// Two point-compatible contours made from two closed ones; none when they cannot be made so.
// The boxes are those of the whole outline each contour belongs to.
std::optional<std::pair<model::Contour, model::Contour>> equalize(const model::Contour& a, const model::Contour& b,
                                                                  const geom::Rect& box_a, const geom::Rect& box_b);
std::vector<edit::Knot> segments_to_knots(const Segments& segments, const std::vector<edit::Knot>& input);
bool smooth_at(const std::vector<edit::Knot>& input, geom::Point p);

// ---- Layer morphing ----

// Two layers of the same contour count, contour k of one point-compatible with contour k of
// the other; only contours are kept.
std::pair<model::Layer, model::Layer> morph_layers(const model::Layer& a, const model::Layer& b, double slant_a,
                                                   double slant_b);
model::Layer upright_copy(const model::Layer& layer, double slant);
std::optional<geom::Point> collapse_point(const model::Contour& contour, const std::vector<model::Contour>& matched,
                                          const std::vector<model::Contour>& partners);
model::Contour collapse_target(const model::Contour& contour, const geom::Rect& own, const geom::Rect& other,
                               const geom::BezPath& other_path);
std::vector<geom::Point> oncurve_points(const model::Contour& contour);

// ---- Crossing descriptor ----

// The two drawings of one glyph prepared for crossing. Each pair is (layer for "m01", layer
// for "m02").
struct Alternatives {
    std::pair<model::Layer, model::Layer> morph;
    std::pair<model::Layer, model::Layer> before;
    std::pair<model::Layer, model::Layer> after;
    double strain = 0.0;
    double defect = 0.0;
    std::size_t added_nodes = 0;
    bool empty = false;
};

// Refers to the two fonts without owning them; must not outlive them. Built by `make`; the
// plain form with only the two fonts serves `twin`.
struct Cross {
    const model::Font* a = nullptr;
    const model::Font* b = nullptr;
    const model::Master* master_a = nullptr;
    const model::Master* master_b = nullptr;
    double scale = 1.0;  // units of b to units of a
    double slant_a = 0.0;
    double slant_b = 0.0;
    geom::Affine fit;  // proportions of a to those of b

    static Cross make(const model::Font& a, const model::Font& b);

    // The glyph of `b` for the first code point of a's glyph that `b` encodes, else b's
    // glyph of the same name; none when `a` has no such glyph or no counterpart exists.
    std::optional<std::string> twin(std::string_view name) const;
    std::optional<Alternatives> alternatives(std::string_view name) const;
};

// (twin name, glyph name) for every exported glyph, in glyph order, that has a twin.
std::vector<std::pair<std::string, std::string>> exported_twin_pairs(const std::vector<model::Glyph>& glyphs,
                                                                     const Cross& cross);

// Horizontal run per unit of height of the design's upright strokes.
double slant(const model::Font& font, const model::Master& master);
// 0 when the halfway drawing keeps the average outline length; grows as it shrinks.
double strain(const model::Layer& a, const model::Layer& b);
// The largest relative change of area that removing overlaps makes at ¼, ½ and ¾.
double defect(const model::Layer& a, const model::Layer& b);
double cap_height(const model::Font& font, std::string_view master_id);
model::Layer flat_layer(const model::Font& font, const model::Glyph& glyph, std::string_view master_id);
model::Layer fitted_copy(const model::Layer& layer, const geom::Affine& t);

// ---- Morph and swap modes ----

inline constexpr std::string_view MORPH_SUFFIX = ".morph";
inline constexpr std::string_view SWAP_RULE = "morph";

// Why a mode switch left a glyph alone.
enum class ModeNote : std::uint8_t {
    None,
    NoGlyph,          // the font has no glyph of that name
    ForeignCompanion  // a glyph named like the companion exists but is not the crossing's
};

// Puts the glyph in swap mode (true) or morph mode (false). A glyph named `<name>.morph`
// that the swap rule does not substitute for the glyph belongs to the designer: the glyph is
// then left alone and the note says so.
ModeNote apply_mode(model::Font& font, std::string_view name, const Alternatives& alternatives, bool swap);
// Whether the glyph is in swap mode.
bool is_swapped(const model::Font& font, std::string_view name);
// The swap point: `min` of the first swap rule, 50 without one.
double swap_point(const model::Font& font);
// Whether the crossing advises a swap for these alternatives.
bool advised(const Alternatives& alternatives, double threshold);

struct AutoSwap {
    std::vector<std::string> swapped;  // put or left in swap mode, in a's glyph order
    std::vector<std::string> skipped;  // left alone (a foreign companion glyph)
};
AutoSwap auto_swap(model::Font& font, double threshold);

// ---- Font crossing ----

struct CrossResult {
    model::Font font;
    std::vector<std::string> strained;
    std::vector<std::string> no_counterpart;
    std::size_t crossed = 0;
    std::size_t added_nodes = 0;
};
CrossResult cross_fonts(const model::Font& a, const model::Font& b);
std::optional<double> top_of_char(const Cross& cross, std::uint32_t code_point);

}  // namespace quillery::morph
