// The brush: how strokes drawn with a pen, or skeleton contours whose nodes carry a pressure, a
// nib angle and a cap angle, become filled outlines (inking), and how a drawn stroke becomes
// an editable skeleton. The brush record itself lives with the font model, which stores it.
//
// Inking one stroke stamps the nib along the resampled centre line, unites the hulls of
// neighbouring stamps and fits curves around the union (`silhouette`); a whole layer unites
// the silhouettes of its strokes with its closed contours (`ink_layer`). Round, untapered,
// unmelted brushes take a faster path that offsets the stroke's own segments
// (`ink_structural_outline`). `install_inker` makes `model::Layer::outline` ink through them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/edit/edit.h"
#include "core/model/brush.h"
#include "core/model/declarations.h"
#include "core/scan/scan.h"

namespace quillery::brush {

using geom::BezPath;
using geom::Point;
using geom::Vec2;

// ---- Stroke samples and the stamp at one point ----

// One point of a stroke handed to the brush, in font units. Pressure is nominally 0..1; a
// non-finite one counts as full pressure.
struct StrokeSample {
    std::optional<double> angle;  // nib angle in degrees, axial (θ and θ + 180 are one nib)
    double x = 0.0;
    double y = 0.0;
    double pressure = 1.0;

    Point pos() const { return {x, y}; }
    friend bool operator==(const StrokeSample&, const StrokeSample&) = default;
};

// The larger of the two widths over 3, within 5..50 units: the spacing of the stamps.
double stroke_step(const Brush& brush);
// The smallest width a stroke of the brush can have (at least 1).
double thin_width(const Brush& brush);
// Width of the nib at pressure p, at arc length d of a stroke L long (taper applied); at least 1.
double sample_width(const Brush& brush, double pressure, double d, double L);
// Half the untapered width at pressure p (a non-finite or absent pressure counts as 1).
double half_width(const Brush& brush, std::optional<double> pressure);
// The stamp centred on the sample: a regular polygon of 8..20 vertices for a round nib, a
// turned rectangle for a broad one.
std::vector<Point> nib_polygon(const Brush& brush, const StrokeSample& sample, double width);
// Counter-clockwise hull (collinear points dropped); fewer than three distinct points come
// back de-duplicated in sorted order.
std::vector<Point> convex_hull(std::vector<Point> points);

// Follower on a rope of `radius`, then a moving average over 0.75 × radius of arc length.
std::vector<StrokeSample> smooth(const std::vector<StrokeSample>& samples, double radius);
// Even spacing `step` along the polyline; the last input point is kept when it lies more than a
// quarter step beyond the last output. Needs at least one sample.
std::vector<StrokeSample> resample(const std::vector<StrokeSample>& samples, double step);
// Appends one closed polygon per pair of neighbouring stamps (the stamp itself for one sample).
void stroke_hulls(const Brush& brush, const std::vector<StrokeSample>& samples, BezPath& path);
// "encrage · {label} : {ms} ms" on standard error while QUILLERY_PROFILE is set.
void profile_trace(std::string_view label, std::chrono::steady_clock::time_point start);

// ---- Polyline reduction ----

// Ramer–Douglas–Peucker: the first and last points stay, and every point farther than the
// tolerance from the chord of its part (from its first point when the chord is degenerate).
std::vector<Point> reduce_polyline(const std::vector<Point>& points, double tolerance);

// ---- Pressure along a stroke ----

// Pressures at a segment's ends and their slopes with respect to the arc-length fraction.
struct PressureSegment {
    double p0 = 1.0;
    double p1 = 1.0;
    double m0 = 0.0;
    double m1 = 0.0;
    friend bool operator==(const PressureSegment&, const PressureSegment&) = default;
};
// A monotone piecewise-cubic profile through the node pressures, one record per segment.
std::vector<PressureSegment> pressure_profile(const model::Contour& contour);
// Hermite value at u (above 1 read as 1), kept between p0 and p1.
double profile_value(const PressureSegment& s, double u);
double profile_slope(const PressureSegment& s, double u);
// End nodes of the segments after which the contour turns by more than 25°, ascending.
std::vector<std::size_t> corner_nodes(const model::Contour& contour);
// Derivative at the segment's start (or end) as a cubic; its chord when that is degenerate.
Vec2 segment_tangent(const model::Segment& segment, bool at_end);

// ---- Silhouette of one stroke ----

// A quadrilateral cut away at a capped stroke end: point ± half_length·direction, pushed
// depth along normal.
struct CapCut {
    Point point;
    Vec2 direction;
    Vec2 normal;
    double depth = 0.0;
    double half_length = 0.0;
};

// The closed outline of the ink given as overlapping polygons: unites them, cuts the cap
// quadrilaterals away, fits curves between corners and long edges, checks the fit against the
// polygon. Whole-unit nodes, corrected directions; empty when there is no ink or the union fails.
std::vector<model::Contour> silhouette(const BezPath& polygons, bool allow_optimised_fit, const std::vector<CapCut>& cuts,
                                       double step, double thin);
// Turning angle in radians (0..π) at vertex i of a closed ring; 0 at a degenerate edge.
double turn_angle(const std::vector<Point>& ring, std::size_t i);

// The refined points of a run seen as a curve parametrised by arc length.
class ArcPolyline final : public geom::CurveSource {
public:
    explicit ArcPolyline(std::vector<Point> points);
    // Point at t·L and its unit tangent, blended across vertices.
    std::pair<Point, Vec2> sample(double t) const;
    Point point(double t) const override { return sample(t).first; }
    Vec2 deriv(double t) const override;
    void breaks(double t0, double t1, std::vector<double>& out) const override;
    double length() const { return total_; }

private:
    std::vector<Point> pts_;
    std::vector<double> cum_;
    double total_ = 1e-9;
};

// How a run is fitted: the geometry's curve fitter by default; tests put in one that fails.
using RunFitter = std::function<std::optional<BezPath>(const geom::CurveSource&, double, geom::FitLevel)>;

struct RunFit {
    std::vector<geom::CubicBez> curves;  // from the run's first point to its last
    std::vector<Point> refined;          // starts and ends at the run's ends
};
// Reduces, refines (sharp and soft vertices kept), reduces again and fits cubics to a run of
// three or more points. A fitter that fails or throws (silenced) gives one cubic end to end.
RunFit fit_run(const std::vector<Point>& run, Point before, Point after, double reduction, double accuracy,
               bool optimise, const RunFitter& fitter = {});
// One round of refinement (interpolating subdivision respecting sharp and soft vertices).
std::vector<Point> refine_round(const std::vector<Point>& points, Point before, Point after);
// Keeps controls that do not fold back; replaces the others by controls a third of the chord long.
void repair_controls(geom::CubicBez& c);
// A move to `first` and one cubic to `last`, its handles aimed at the second and second-last points.
BezPath single_cubic(const std::vector<Point>& points, Point first, Point last);

// ---- Checking a fitted silhouette ----

// The larger of: R's points to the flattened candidate, the candidate's flattened points to R.
double outline_deviation(const std::vector<Point>& reference, const std::vector<geom::PathSeg>& reference_segments,
                         const BezPath& candidate);
// The fitted path when it stays within 3 × precision (at least 2) of the polygon and differs
// in at most 3 % of its pixels; else a corner-keeping simplification of it that passes; else
// the polygon. Traces on standard error under QUILLERY_INK_TRACE (and an SVG under
// QUILLERY_INK_SVG).
BezPath check_and_choose(const std::vector<Point>& reference, const BezPath& fitted, double precision,
                         std::size_t union_elements);
// The pixel grid of the check: box widened by 2, at most ~40,000 pixels, never finer than 0.5
// pixel per unit.
struct CheckGrid {
    double x0 = 0.0;
    double y0 = 0.0;
    double scale = 0.5;
    std::size_t columns = 1;
    std::size_t rows = 1;
    std::vector<double> row_ys;
};
CheckGrid check_grid(const std::vector<Point>& reference);
// One byte per pixel, rows in the order of `row_ys`, 1 where the pixel centre is inside the
// path under the non-zero rule (every subpath taken as closed). Column i is centred on
// origin_x + (i + 0.5) / scale.
std::vector<std::uint8_t> scanline_mask(const BezPath& path, std::size_t width, const std::vector<double>& row_ys,
                                        double origin_x, double scale);
// The same pixels as runs: row r's ink is [ends[k], ends[k + 1]) for the even k from rows[r] to
// rows[r + 1], sorted, apart from one another and within 0..width.
struct Runs {
    std::vector<std::uint32_t> ends;
    std::vector<std::uint32_t> rows;  // one more than the rows
};
Runs scanline_runs(const BezPath& path, std::size_t width, const std::vector<double>& row_ys, double origin_x,
                   double scale);

// ---- Inking a layer ----

// The strokes (open contours) replaced by their silhouettes, united with the closed contours
// and melted when the layer's brush asks for it. No ink brush: an unchanged copy.
model::Layer ink_layer(const model::Layer& layer, bool allow_optimised_fit);
// The same with the boolean facility of every union and offset given (tests force failures).
model::Layer ink_layer(const model::Layer& layer, bool allow_optimised_fit, const edit::BooleanFacility& facility);
// Entries in this thread's silhouette cache (at most 513).
std::size_t silhouette_cache_size();
void clear_silhouette_cache();
// The stroke samples of one stroke (segments sampled every stroke step) and its cap cuts.
std::vector<StrokeSample> stroke_samples(const model::Contour& stroke, const Brush& brush, std::vector<CapCut>* cuts);

// ---- Structural inking ----

// Round, untapered and unmelted.
bool is_simple(const Brush& brush);
// Pieces offset by their half widths and united; none when a brush is not simple or the union fails.
std::optional<model::Layer> ink_structural_outline(const model::Layer& layer);
// The pieces' outlines, not united; cut lists (one per stroke) replace the corner nodes.
model::Layer ink_structural_cuts(const model::Layer& layer,
                                 const std::optional<std::vector<std::vector<std::size_t>>>& cuts = std::nullopt);
std::vector<model::Contour> split_at_nodes(const model::Contour& contour, const std::vector<std::size_t>& nodes);
// Trims or extends one side cubic at a cap line; returns the side's point on the line.
Point cut_side_at_cap(geom::CubicBez& side, bool at_end, Point on_line, Vec2 normal, Vec2 outward);
// d(half width)/dt of a soft-pressure segment.
double half_width_slope(const Brush& brush, const std::optional<PressureSegment>& soft, double length,
                        const geom::CubicBez& cubic, double t);
// Inking for a static export: merged false when a union failed and the pieces stand unmerged.
std::pair<model::Layer, bool> ink_for_static_checked(const model::Layer& layer);

// What `model::Layer::outline` gives for an inked layer: the structural outline, or the sampled
// inking without the optimising fit.
model::Layer inked(const model::Layer& layer);
// Registers `inked` as the font model's inker, for the whole process. Every program entry
// calls it before touching a font.
void install_inker();

// ---- Drawing a stroke ----

// Adds the stroke's silhouette to the layer (merged with the closed contours it overlaps when
// `merge`); the number of silhouette contours, 0 with the layer unchanged.
std::size_t add_stroke(model::Layer& layer, const Brush& brush, const std::vector<StrokeSample>& samples, bool merge);
// The stroke's fitted centre line with pressures and nib angles on its nodes; none without samples.
std::optional<model::Contour> skeleton(const Brush& brush, const std::vector<StrokeSample>& samples);

// ---- Centre-line fitting ----

// How the optimising centre-line fit is started: the default starts a detached thread; tests
// put in one that fails to start (false) or never answers.
using WorkerStarter = std::function<bool(std::function<void()>)>;
struct CenterlineOptions {
    WorkerStarter start_worker;               // empty: a std::thread
    std::chrono::milliseconds wait{1500};     // how long the calling thread waits for the worker
};
std::optional<model::Contour> fit_centerline(const Brush& brush, const std::vector<StrokeSample>& samples, double step,
                                             double accuracy, const CenterlineOptions& options = {});
// Whether this thread still tries the optimising fit (false for good after a time-out).
bool optimised_fit_allowed();

}  // namespace quillery::brush
