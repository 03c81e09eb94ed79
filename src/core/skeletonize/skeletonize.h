// Skeletonising: a filled drawing becomes centre-line strokes whose nodes carry relative
// widths, inked back by one brush. A glyph outline is rasterised (`scanline_mask`), the mask is
// closed and thinned into one-pixel lines, the lines become a graph whose edges are paired at
// junctions and walked into strokes (`strokes`, `outline_strokes`); the strokes of a layer are
// recentred between the sides of the outline (`layer_strokes`), one brush is sized from the
// widths of a whole job (`brush_from_widths`), and each layer is rewritten with fitted skeleton
// contours, its drawing kept as the background (`apply_to_layer`), then nudged to cover the
// drawing better (`optimize_layer`).
//
// Pixel masks are one byte per pixel, rows from the top, 1 for ink; a pixel's integer
// coordinates name its centre. Every operation works on its arguments only and may run on any
// thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/brush/brush.h"
#include "core/model/declarations.h"
#include "core/scan/scan.h"

namespace quillery::skeletonize {

using geom::BezPath;
using geom::Point;
using brush::Brush;

// ---- Parameters and modes ----

// The parameters of one skeletonising job. The first three belong to the stroke extraction,
// the other four to the rewriting of a layer.
struct SkeletonParams {
    unsigned close = 1;             // radius of the morphological closing, pixels
    double spur = 1.3;              // spur length factor of the pruning
    unsigned smooth = 2;            // half-width of the point smoothing window
    double width_tolerance = 0.08;  // width error allowed, as a fraction of max − min
    unsigned max_inserts = 24;      // knots the width refinement may insert into one contour
    double fit_tolerance = 1.2;     // centre-line fitting accuracy, raster pixels
    unsigned opt_rounds = 0;        // rounds of the optimisation; 0: none

    friend bool operator==(const SkeletonParams&, const SkeletonParams&) = default;
};

enum class Mode : std::uint8_t { Editable, Faithful, Exact };

// The preset of a mode.
SkeletonParams preset(Mode mode);
// The mode a word of the batch language names ("editable", "éditable", "faithful", "fidele",
// "fidèle", "exact"); none for any other word.
std::optional<Mode> mode_from_word(std::string_view word);
// The menu label and hint of a mode, in English when `english`, else in French.
std::string mode_label(Mode mode, bool english);
std::string mode_hint(Mode mode, bool english);

// The pixel height of the raster over the master's ascender-to-descender span.
constexpr double RASTER_PIXELS = 200.0;
// Pixels per font unit for a raster `pixels` high over the span (taken as at least 100 units).
double raster_scale(double ascender, double descender, double pixels = RASTER_PIXELS);

// ---- Outline mask ----

// W × H bytes, one row per ordinate: 1 where the pixel centre (origin_x + (i + 0.5) / scale,
// row_ys[r]) is inside the path under the nonzero rule, every subpath taken as closed.
std::vector<std::uint8_t> scanline_mask(const BezPath& path, std::size_t width, const std::vector<double>& row_ys,
                                        double origin_x, double scale);
// The mask of one contour inked alone with `brush`.
std::vector<std::uint8_t> stroke_mask(const Brush& brush, const model::Contour& contour, std::size_t width,
                                      const std::vector<double>& row_ys, double origin_x, double scale);
std::vector<geom::PathSeg> path_segments(const BezPath& path);
// Intersection over union of the two filled shapes on a raster of about a million pixels at
// most; 1 when both are empty.
double overlap(const BezPath& a, const BezPath& b);

// ---- Skeleton graph ----

// A mask of width × height bytes.
struct Mask {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint8_t> data;

    bool at(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && static_cast<std::size_t>(x) < width && static_cast<std::size_t>(y) < height &&
               data[static_cast<std::size_t>(x) + width * static_cast<std::size_t>(y)] != 0;
    }
};

struct SkelNode {
    std::vector<std::pair<std::int64_t, std::int64_t>> pixels;
    bool is_end = false;
    bool is_junction = false;
};

struct SkelEdge {
    std::vector<std::pair<std::int64_t, std::int64_t>> path;
    std::size_t a = 0;
    std::size_t b = 0;
    bool active = true;
};

// Where a chain goes on at one end of an edge: the next edge, walked from its a-end (forward)
// or from its b-end.
struct Continuation {
    std::size_t edge = 0;
    bool forward = true;
};

// The thinned skeleton of a mask and its graph.
struct Graph {
    Mask solid;     // padded and closed
    Mask skeleton;  // thinned copy
    std::size_t margin = 0;
    double maxr = 2.0;
    std::vector<SkelNode> nodes;
    std::vector<SkelEdge> edges;
    std::vector<std::int64_t> labels;  // node per pixel, −1 none
    // Two entries per edge: [2e] at its a-end, [2e + 1] at its b-end.
    std::vector<std::optional<Continuation>> next;
    std::vector<std::pair<std::int64_t, std::int64_t>> isolated;
};

Mask pad_mask(const scan::Blob& blob, std::size_t margin);
void close_mask(Mask& mask, unsigned radius);
Mask morph_square(const Mask& mask, unsigned radius, bool dilate);
void thin(Mask& mask);
// P2 … P9: N, NE, E, SE, S, SW, W, NW (0 outside the mask).
std::array<std::uint8_t, 8> neighbours(const Mask& mask, std::int64_t x, std::int64_t y);
// The distance to the nearest background pixel (or the mask's edge) less the `SKEL_EDGE`
// margin, at least 0.5; `limit` when none lies within `limit` rings.
double radius_at(const Mask& solid, std::int64_t x, std::int64_t y, std::size_t limit);
// `SKEL_EDGE`, read once per process; 0.5 when missing or not a number.
double skel_edge();
// Pad, close, thin, nodes, edges, loops, spur pruning and pairing.
Graph build_graph(const scan::Blob& blob, const SkeletonParams& params);
// The thinned mask as text: "o" line end, "#" line, "+" junction or lone pixel, "." other ink.
std::string debug_ascii(const scan::Blob& blob, const SkeletonParams& params);

// ---- Stroke assembly ----

// One centre line in pixel coordinates of the blob, with the local half-width at each point.
struct PixelStroke {
    std::vector<Point> points;
    std::vector<double> radii;
    bool closed = false;
    bool dot = false;
};

// One centre line in font units with the full width at each point.
struct SkeletonStroke {
    std::vector<Point> points;
    std::vector<double> widths;
    double pixel = 1.0;  // size of a raster pixel in font units
    bool closed = false;
    bool dot = false;
};

std::vector<PixelStroke> strokes(const scan::Blob& blob, const SkeletonParams& params);
// The strokes of an outline rasterised at `scale` pixels per unit with a 2-pixel margin around
// its box; none when the raster would exceed MAX_RASTER_PIXELS or holds no ink.
constexpr std::size_t MAX_RASTER_PIXELS = 6'000'000;
std::optional<std::vector<SkeletonStroke>> outline_strokes(const geom::Rect& box, const BezPath& path,
                                                           const SkeletonParams& params, double scale);

// ---- Widths and caps ----

// The absolute width a node's `w` stands for under the brush, at least 1.
double node_width(const Brush& brush, std::optional<double> w);
// (v − min) / (max − min) within 0..1; 1 when max − min is below 1e-9.
double relative_width(const Brush& brush, double v);
// The brush "Squelette" from every width of a job: min near the 1st percentile, max near the
// 99.5th (and at least min + 2).
Brush brush_from_widths(const std::vector<std::vector<SkeletonStroke>>& jobs);
// The brush from the widths themselves, in any order.
Brush brush_from_width_list(std::vector<double> widths);
// A median, then a mean, over 2r + 1 widths along the stroke.
void smooth_widths(SkeletonStroke& stroke, unsigned radius);
// Inserts knots where the width the brush draws departs from the measured one by more than
// `tolerance`, at most `max_inserts`; then repairs the handles.
void refine_widths(model::Contour& contour, const std::vector<Point>& points, const std::vector<double>& widths,
                   const Brush& brush, double tolerance, unsigned max_inserts);
// Marks the ends of an open skeleton contour that meet a straight terminal edge of the target
// with a cap angle and width, moving or cutting the end onto that edge.
void measure_caps(model::Contour& contour, const BezPath& target, const Brush& brush);

// ---- Layers ----

// The strokes of a layer's drawing, recentred between the sides of its outline and smoothed;
// empty for an inked layer, an empty or tiny drawing, or one too large to rasterise.
std::vector<SkeletonStroke> layer_strokes(const model::Layer& layer, const SkeletonParams& params, double scale);
struct Switches;
std::vector<SkeletonStroke> layer_strokes(const model::Layer& layer, const SkeletonParams& params, double scale,
                                          const Switches& switches);
// Rewrites the layer with one skeleton contour per stroke, inked by `brush`, the drawing moved
// into the background; returns the number of contours made (0: the layer is unchanged).
std::size_t apply_to_layer(model::Layer& layer, const std::vector<SkeletonStroke>& strokes, const Brush& brush,
                           const SkeletonParams& params);
std::size_t apply_to_layer(model::Layer& layer, const std::vector<SkeletonStroke>& strokes, const Brush& brush,
                           const SkeletonParams& params, const Switches& switches);
// Greedy width and position trials on the on-curve nodes, kept when the inked layer covers the
// target better; `rounds` rounds at `resolution` pixels per unit.
void optimize_layer(model::Layer& layer, const BezPath& target, unsigned rounds, double resolution);
// The largest raster the optimisation works on.
constexpr std::size_t MAX_OPTIMIZE_PIXELS = 4'000'000;

// The environment switches of the skeletoniser, read once per process; the overloads above that
// take them let a caller (a test) choose them instead.
struct Switches {
    bool adapt = false;        // SKEL_ADAPT
    bool no_recenter = false;  // SKEL_NO_RECENTER
    bool no_smooth = false;    // SKEL_NO_SMOOTH
    bool trace_rc = false;     // SKEL_TRACE_RC
    bool no_caps = false;      // SKEL_NO_CAPS
    bool no_opt = false;       // SKEL_NO_OPT
    int trace_caps = 0;        // SKEL_TRACE_CAPS: 0 unset, 1 set, 2 exactly "2"
};
const Switches& switches();

}  // namespace quillery::skeletonize
