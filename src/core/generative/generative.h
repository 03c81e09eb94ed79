// Generative restyling of glyph drawings: the style record with its seeded draws, and the
// engine that turns a glyph's outline into a decorated one (bands, grids and cells, offsets,
// extrusion and shadow, and outline distortions).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/geom/geom.h"
#include "core/inflate/inflate.h"
#include "core/model/declarations.h"

namespace quillery::generative {

// The seventeen styles, in menu order.
enum class GenStyle : std::uint8_t {
    Inflate = 0,
    Stripes = 1,
    Halftone = 2,
    Rings = 3,
    Slices = 4,
    Extrude = 5,
    Stencil = 6,
    Rough = 7,
    Zigzag = 8,
    Truchet = 9,
    Wire = 10,
    Pixels = 11,
    Shards = 12,
    Voronoi = 13,
    Hatch = 14,
    Neon = 15,
    Shadow = 16,
};
inline constexpr std::size_t STYLE_COUNT = 17;

// Display name of a style in French or English; empty for a byte beyond the last style.
std::string_view style_name(std::uint8_t style, bool english);

// The twelve values of the Inflate model, handed whole to the inflate operation.
using InflateModel = inflate::InflateModel;

// Interface label of one setting: French, then English.
struct Label {
    std::string_view fr;
    std::string_view en;
    friend bool operator==(const Label&, const Label&) = default;
};

struct Range {
    double lo = 0.0;
    double hi = 0.0;
    friend bool operator==(const Range&, const Range&) = default;
};

// A complete description of one restyling; lengths in font units.
struct GenParams {
    double spacing = 0.0;    // slot 1: pitch, cell, slice height, wavelength…
    double thickness = 0.0;  // slot 2: thickness, depth, gap, rim, joint…
    double angle = 0.0;      // slot 3: degrees
    double amount = 0.0;     // slot 4: fill, shift, depth, amplitude, count…
    std::uint64_t seed = 7;
    double variation = 0.0;  // 0–1: how far the settings drift from glyph to glyph
    InflateModel model;
    GenStyle kind = GenStyle::Inflate;

    static GenParams defaults(GenStyle style);
    // One label per slot (spacing, thickness, angle, amount); absent slots are not shown.
    static std::array<std::optional<Label>, 4> labels(std::uint8_t style);
    // The record used for the glyph of that name: the shared one varied by a hash of the name.
    static GenParams for_glyph(const GenParams& params, std::string_view glyph_name);

    friend bool operator==(const GenParams&, const GenParams&) = default;
};

// The ranges that varied values (and the sliders) keep to.
Range spacing_range(GenStyle style);
Range thickness_range();
Range angle_range();
Range amount_range(GenStyle style);

// ---- Seeded draws ----

// FNV-1a, 64 bits, over the bytes.
std::uint64_t fnv1a(std::string_view bytes);
// The stream word of the index-th item of the family seeded by `seed`.
std::uint64_t gen_stream(std::uint64_t seed, std::uint64_t index);
// A number in [0, 1) drawn from a stream word; each salt gives an independent draw.
double gen_unit(std::uint64_t word, std::uint64_t salt);
// Smooth periodic value noise in [−1, 1); period 0 is not periodic.
double noise(std::uint64_t seed, std::uint64_t salt, std::uint64_t period, double x);

// ---- Engine ----

// The closed contours a style works on: the background's closed contours when asked and the
// background has any contour, else the drawing with components decomposed and brush ink baked.
std::vector<model::Contour> source_contours(const model::Font& font, std::size_t glyph_index,
                                            std::string_view master_id, bool from_background);
// The restyled outline: whole-unit coordinates, corrected directions, no contour of 4 u² or
// less. Pure; safe on several threads at once.
std::vector<model::Contour> generate(const std::vector<model::Contour>& contours, const GenParams& params);
// Source, per-glyph parameters, generation and writing; false (font untouched) when there is
// nothing to restyle or the style cannot run.
bool apply(model::Font& font, std::size_t glyph_index, std::string_view master_id, const GenParams& params,
           bool from_background);
// Writes a result computed earlier: the source goes to the background, the result becomes the
// drawing; components and brush ink are cleared. False when the glyph has no such layer.
bool apply_result(model::Font& font, std::size_t glyph_index, std::string_view master_id,
                  std::vector<model::Contour> background, std::vector<model::Contour> result);
// Whether the style byte names one of the seventeen styles.
bool style_available(GenStyle style);

// ---- Shared by the styles ----

enum class OffsetSide : std::uint8_t { Out = 0, In = 1, Both = 2 };
// Out grows, In shrinks, Both is the band of half-width `distance` around the outline; round
// corners. Empty when the offset fails.
std::vector<model::Contour> offset_contours(const std::vector<model::Contour>& contours, OffsetSide side,
                                            double distance);
// Removes (in place, order kept) every contour enclosing 4 square units or less.
void drop_small(std::vector<model::Contour>& contours);
// The band family about `centre`: indices −n … n with n = ⌈R / pitch⌉, rotated by degrees.
std::vector<model::Contour> bands(geom::Point centre, double pitch, double half_length, double thickness,
                                  double angle_deg);
// A copy with every node moved by (dx, dy).
std::vector<model::Contour> translated(const std::vector<model::Contour>& contours, double dx, double dy);
// Marks the points to keep between two marked indices (a Douglas–Peucker search that never
// leaves more than 5 samples between two kept points).
void simplify_marks(const std::vector<geom::Point>& points, std::size_t count, std::size_t first, std::size_t last,
                    std::vector<bool>& marks);

}  // namespace quillery::generative
