// Outline editing operations on contours and layers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/align/align.h"
#include "core/model/declarations.h"
#include "core/model/knot.h"

namespace quillery::model {
struct Font;
}  // namespace quillery::model

namespace quillery::edit {

using geom::Point;

// ---- Knot form (the records are in core/model/knot.h) ----

std::vector<Knot> to_knots(const model::Contour& contour);
// Node kinds follow from the handles; the result has no brush.
model::Contour from_knots(const std::vector<Knot>& knots, bool closed);
// One entry per knot of the contour; an empty selection marks every knot.
std::vector<bool> knot_mask(const model::Contour& contour, std::size_t contour_index, const NodeSelection& sel);
// The closed piece of a closed knot ring from `start` to `end` (wrapping), shut by a straight line.
std::optional<model::Contour> close_run(const std::vector<Knot>& knots, std::size_t start, std::size_t end);
// Empty selection: the exact box of the outline; otherwise the box of the selected nodes' positions.
std::optional<geom::Rect> selection_bounds(const model::Layer& layer, const NodeSelection& sel);
struct SegmentHit {
    std::size_t contour = 0;
    std::size_t segment = 0;
    double t = 0.0;
    double distance = 0.0;
};
std::optional<SegmentHit> nearest_segment(const model::Layer& layer, Point p);
// Unit incoming and outgoing directions at knot k (absent at an open end or when degenerate).
std::pair<std::optional<Point>, std::optional<Point>> knot_tangents(const std::vector<Knot>& knots, std::size_t k,
                                                                     bool closed);

// ---- Moving nodes ----

void move_nodes(model::Layer& layer, const NodeSelection& sel, double dx, double dy);
void nudge(model::Layer& layer, const NodeSelection& sel, double dx, double dy);
// 0 left, 1 horizontal centre, 2 right, 3 top, 4 vertical centre, 5 (and above) bottom.
std::size_t align_nodes(model::Layer& layer, const NodeSelection& sel, std::uint8_t alignment);
std::size_t distribute_nodes(model::Layer& layer, const NodeSelection& sel, bool horizontal);

// ---- Handles, extremes and segments ----

std::size_t retract_handles(model::Layer& layer, const NodeSelection& sel);
bool repair_handles(model::Contour& contour);
void toggle_segment(model::Contour& contour, std::size_t segment_index);
void add_extremes(model::Layer& layer);
void add_tangent_nodes(model::Layer& layer, const std::vector<double>& angles_deg);

// ---- Kerning clean-up ----

struct KerningCleanup {
    std::size_t zero = 0;
    std::size_t missing = 0;
    std::size_t redundant = 0;
    std::size_t below_threshold = 0;
    friend bool operator==(const KerningCleanup&, const KerningCleanup&) = default;
};
KerningCleanup cleanup_kerning(model::Font& font, std::string_view master_id, double threshold);

// ---- Smooth and star nodes ----

void toggle_smooth(model::Layer& layer, const NodeSelection& sel);
std::size_t toggle_star(model::Layer& layer, const NodeSelection& sel);
std::size_t solve_star_nodes(model::Contour& contour);
std::size_t smooth_nodes(model::Layer& layer, const NodeSelection& sel);

// ---- Inserting, deleting and shifting nodes ----

std::optional<std::size_t> insert_point(model::Contour& contour, std::size_t segment_index, double t);
void delete_nodes(model::Layer& layer, const NodeSelection& sel);
std::size_t merge_close_nodes(model::Contour& contour, double distance);
std::size_t offset_nodes(model::Layer& layer, double dx, double dy);
std::size_t interpolate_with_background(model::Layer& layer, double t);

// ---- Open corners ----

std::size_t open_corners(model::Layer& layer, const NodeSelection& sel, double distance);

// ---- Metric keys ----

struct MetricKey {
    std::string glyph;
    std::optional<char> op;
    double amount = 0.0;
    bool other_side = false;
    bool auto_ = false;
    friend bool operator==(const MetricKey&, const MetricKey&) = default;
};
enum class Side : std::uint8_t { Left, Right };
struct MetricDrift {
    std::string glyph;
    std::string side;  // "gauche", "droite" or "chasse"
    double target = 0.0;
    double current = 0.0;
    friend bool operator==(const MetricDrift&, const MetricDrift&) = default;
};
std::optional<MetricKey> parse_metric_key(std::string_view text);
std::optional<double> resolve_metric_key(const model::Font& font, std::string_view master_id,
                                         std::string_view holder, const MetricKey& key, Side side);
std::vector<MetricDrift> metric_key_drift_in(const model::Font& font, std::string_view master_id,
                                             std::optional<std::string_view> glyph = std::nullopt);
// A side bearing set through a key moves the whole layer; its backdrop goes along when
// `backdrop_follows` (the caller's setting).
std::size_t apply_metric_keys(model::Font& font, std::string_view master_id, bool backdrop_follows);
// What an application of the keys did: how many metrics moved, the glyphs whose layer in
// the master it rewrote (ascending), and whether its last pass found nothing left to move
// (false when the passes ran out first).
struct KeysOutcome {
    std::size_t count = 0;
    std::vector<std::size_t> changed;
    bool settled = true;
};
// `apply_metric_keys` weighing only the listed glyphs (ascending; all when none), pass for
// pass. When no glyph outside the list drifts nor can follow a listed one, the font ends
// exactly as the whole-font application leaves it.
KeysOutcome apply_metric_keys_in(model::Font& font, std::string_view master_id, const std::vector<std::size_t>* glyphs,
                                 bool backdrop_follows);

// Who names whom in metric keys, kept between edits so that an edit of a few glyphs weighs
// only the keys that can follow them. Valid while the glyph order and names stay as they
// were at `rebuild`; `update` takes in a glyph whose keys may have changed.
class KeyUsers {
public:
    void rebuild(const model::Font& font);
    void forget() { built_ = false; }
    bool built() const { return built_; }
    // False when forgotten, or when the glyph count moved or one of the glyphs changed
    // name since the last rebuild.
    bool matches(const model::Font& font, const std::vector<std::size_t>& glyphs) const;
    void update(const model::Font& font, std::size_t glyph_index);
    // The glyphs with a key (of any layer) naming this one.
    std::span<const std::size_t> users(std::size_t glyph_index) const;
    // Whether any layer of any glyph holds a key.
    bool any() const { return keyed_ > 0; }

private:
    std::vector<std::string> names_;
    std::vector<std::vector<std::string>> named_;  // by glyph: distinct glyphs its keys name
    std::vector<char> holds_;                      // by glyph: a layer holds a key
    std::size_t keyed_ = 0;
    std::unordered_map<std::string, std::vector<std::size_t>> users_;
    bool built_ = false;
};
// The listed glyphs and, transitively, every glyph whose outline takes one of them as a
// component or whose keys name one of them: the glyphs whose metric keys can follow a
// change of the listed ones. Ascending.
std::vector<std::size_t> key_closure(const align::Users& components, const KeyUsers& keys,
                                     const std::vector<std::size_t>& glyphs);
std::optional<std::pair<double, double>> sidebearings(const model::Font& font, const model::Layer& layer,
                                                      std::string_view master_id);
// Moves the whole layer to the left side bearing, the backdrop too when `backdrop_follows`.
void set_lsb(const model::Font& font, model::Layer& layer, std::string_view master_id, double value,
             bool backdrop_follows);
void set_rsb(const model::Font& font, model::Layer& layer, std::string_view master_id, double value);

// ---- Shapes ----

// A closed rectangle of four Line nodes, counter-clockwise from the lower-left corner,
// whatever the order of the corners. A NaN coordinate gives way to the other one.
model::Contour rect(double x0, double y0, double x1, double y1);
// A closed ellipse inscribed in the box: four smooth Curve knots (right, top, left,
// bottom, counter-clockwise), each followed by its outgoing and the next knot's incoming
// handle; twelve nodes.
model::Contour ellipse(double x0, double y0, double x1, double y1);
// A regular polygon (3 to 64 sides), or a star of twice as many vertices, first vertex above
// the centre, counter-clockwise, coordinates rounded.
model::Contour polygon(unsigned sides, bool star, double cx, double cy, double radius, double inner_ratio);

// ---- Transforms ----

enum class WarpStyle : std::uint8_t { Arc, Bulge, Perspective, Wave, Flag };
// Empty selection: the whole layer. Handles of selected on-curve nodes travel with them.
void transform(model::Layer& layer, const NodeSelection& sel, const geom::Affine& m, bool backdrop_follows);
std::vector<std::size_t> transform_copies(model::Layer& layer, const std::set<std::size_t>& contours,
                                          const geom::Affine& m, unsigned copies);
bool warp(model::Layer& layer, const NodeSelection& sel, WarpStyle style, double amount);
// Offsets (dx, dy) of the corners bottom-left, bottom-right, top-right, top-left.
bool envelope(model::Layer& layer, const NodeSelection& sel, const std::array<double, 8>& offsets);

// ---- Directions, tidying, decomposition ----

void correct_directions(model::Layer& layer);
std::size_t tidy_contour_with(model::Contour& contour, bool remove_reversed);
void decompose(const model::Font& font, model::Layer& layer, std::string_view master_id);
// Keeps only contours of two on-curve nodes or more whose area exceeds half a square unit.
void drop_sliver_contours(std::vector<model::Contour>& contours);
// Drops the contours that can no longer draw anything: fewer than one on-curve node when open,
// fewer than two when closed. The others keep their order.
void drop_degenerate_contours(std::vector<model::Contour>& contours);

// ---- Guarded boolean operation ----

// Set on a thread only while a guarded attempt is inside the boolean facility: the panic hook
// of silence_guarded_sweep_panics (and any crash-report hook above it) stays quiet meanwhile.
// Guarded operations elsewhere (the guarded simplification) share it through SweepGuard.
extern thread_local constinit bool SWEEP_GUARD;
// Per thread, never reset: one more for each safe_binary_op whose three attempts all failed.
// A caller compares it before and after a larger computation to learn that a step failed.
extern thread_local constinit std::uint64_t SWEEP_FAILURES;

// Sets SWEEP_GUARD for its lifetime and puts back the value it had (not simply false), so
// guarded sections nest.
class SweepGuard {
public:
    SweepGuard() : previous_(SWEEP_GUARD) { SWEEP_GUARD = true; }
    ~SweepGuard() { SWEEP_GUARD = previous_; }
    SweepGuard(const SweepGuard&) = delete;
    SweepGuard& operator=(const SweepGuard&) = delete;

private:
    bool previous_;
};

// The boolean path operation used by the guarded attempts: two paths, the fill rule and the
// operation in, closed output contours (one closed path each) or an error out. It may also
// throw; a throw is a failed attempt.
using BooleanFacility = std::function<std::expected<std::vector<geom::BezPath>, geom::BoolFailure>(
    const geom::BezPath&, const geom::BezPath&, geom::FillRule, geom::BoolOp)>;

// Up to three attempts: the operands as they are, then cleaned (clean_for_sweep), then cleaned
// and shifted (shift_subpaths, seeds 0.13 and 0.57). None when all three fail, which adds one
// to SWEEP_FAILURES; an empty list is a success. The default facility is geom::boolean_op.
std::optional<std::vector<geom::BezPath>> safe_binary_op(const geom::BezPath& a, const geom::BezPath& b,
                                                         geom::FillRule fill, geom::BoolOp op);
std::optional<std::vector<geom::BezPath>> safe_binary_op(const geom::BezPath& a, const geom::BezPath& b,
                                                         geom::FillRule fill, geom::BoolOp op,
                                                         const BooleanFacility& facility);
// Every coordinate snapped to 1/1024 unit (halves away from zero), then the drawing elements
// that do not move from the current point dropped.
geom::BezPath clean_for_sweep(const geom::BezPath& path);
// Subpath k (from 1) translated by frac(0.618·k + seed)·0.002, frac(0.414·k + seed)·0.002.
geom::BezPath shift_subpaths(const geom::BezPath& path, double seed);
// Installs, on top of the process-wide panic hook in place, the hook that drops panics raised
// while SWEEP_GUARD is set on their thread. Called once by the program entry.
void silence_guarded_sweep_panics();

// ---- Overlap removal and boolean operations ----

// Operands: the union of the closed contours not chosen, then the union of the chosen ones.
enum class BooleanOp : std::uint8_t { Union = 0, Subtract = 1, Intersect = 2, ExclusiveOr = 3 };
geom::BoolOp facility_op(BooleanOp op);

// The facility's output contours as closed contours: whole-unit coordinates, coincident knots
// merged, tidied, slivers dropped.
std::vector<model::Contour> tidy_sweep_result(const std::vector<geom::BezPath>& output);
// The union of the contours as one clean path; none when the guarded operation failed.
std::optional<geom::BezPath> union_path(const std::vector<model::Contour>& contours);
// Unites the closed contours of the layer, open ones kept after them. False (layer unchanged)
// only when the guarded operation failed; true also when there was nothing to do.
bool remove_overlap(model::Layer& layer);
// The same through the given boolean facility (as safe_binary_op takes one; empty: the default).
bool remove_overlap(model::Layer& layer, const BooleanFacility& facility);
// Combines the other closed contours with the chosen ones; false, layer unchanged, when either
// side has no closed contour or a guarded operation failed.
bool boolean(model::Layer& layer, const std::set<std::size_t>& chosen, BooleanOp op);
// Two free lists combined by the facility operation; directions as the facility gives them.
std::optional<std::vector<model::Contour>> boolean_contours(const std::vector<model::Contour>& first,
                                                            const std::vector<model::Contour>& second,
                                                            geom::BoolOp op);

// ---- Offset and outline stroke ----

// Any value other than Outward and Inward behaves as Stroke.
enum class OffsetMode : std::uint8_t { Outward = 0, Inward = 1, Stroke = 2 };
// Grows, shrinks or strokes the chosen contours (an empty set chooses all) by an elliptic pen
// of radii |dx| and |dy| (each at least 0.25). False, layer unchanged, when there is nothing to
// offset or a guarded operation failed.
bool offset(model::Layer& layer, const std::set<std::size_t>& chosen, OffsetMode mode, bool round_joins, double dx,
            double dy);
bool offset(model::Layer& layer, const std::set<std::size_t>& chosen, OffsetMode mode, bool round_joins, double dx,
            double dy, const BooleanFacility& facility);  // empty facility: the default
// The closed outline of a round-tipped stroke of radius r along the polyline (a dot for one
// point); empty without points or when r is not positive. Its parts may overlap.
std::vector<model::Contour> stroke_outline(const std::vector<Point>& points, double r);

// ---- Shape builder, knife and eraser ----

// Merges the closed contours covering (x, y) into one, or with `carve` cuts the region they all
// share out of each of them. True when the layer changed.
bool shape_builder(model::Layer& layer, bool carve, double x, double y);
// Cuts the closed contours crossed by the line from (x0, y0) to (x1, y1) into closed pieces;
// returns the number of cuts.
std::size_t knife(model::Layer& layer, double x0, double y0, double x1, double y1);
// Rubs out the area swept by a round eraser of `radius` along the points. True when changed.
bool erase(model::Layer& layer, const std::vector<Point>& points, double radius);

// ---- Rounded corners ----

std::size_t round_corners(model::Layer& layer, const NodeSelection& sel, double radius);

// ---- Arranging, joining and breaking contours ----

struct OpenEnd {
    std::size_t contour = 0;
    std::size_t node = 0;
    Point pos;
    friend bool operator==(const OpenEnd&, const OpenEnd&) = default;
};
std::vector<std::size_t> duplicate_contours(model::Layer& layer, const std::set<std::size_t>& contours, double dx,
                                            double dy);
std::size_t align_contours(model::Layer& layer, const std::set<std::size_t>& contours, std::uint8_t alignment,
                           std::optional<geom::Rect> reference = std::nullopt);
std::size_t distribute_contours(model::Layer& layer, const std::set<std::size_t>& contours, bool horizontal);
std::vector<OpenEnd> open_ends(const model::Layer& layer);
std::vector<std::pair<NodeRef, NodeRef>> touching_ends(const model::Layer& layer, double radius);
std::optional<Point> snap_end(const model::Layer& layer, std::size_t contour, std::size_t node, Point p,
                              double radius);
std::size_t join_touching(model::Layer& layer, double radius);
bool join_ends(model::Layer& layer, NodeRef a, NodeRef b);
std::size_t merge_dropped(model::Layer& layer, const NodeSelection& sel, double radius);
bool reconnect_nodes(model::Layer& layer, NodeRef a, NodeRef b);
void break_at(model::Layer& layer, std::size_t contour, std::size_t node);

// ---- Fitting traced points, simplification ----

// The guarded simplification sets SWEEP_GUARD (above) while it is inside the geometry kernel.
// Per thread, never reset: how many guarded simplifications failed at both levels.
extern thread_local constinit std::uint64_t SIMPLIFY_FAILURES;

// The kernel's simplification under the guard: optimised curve placement first, plain
// subdivision second; none (and one more failure counted) when both fail. `arc_fraction` and
// `quick` as geom::SimplifyOptions has them (0 and false: the kernel's fine placement and fit).
std::optional<geom::BezPath> safe_simplify(const geom::BezPath& path, double accuracy, double corner_threshold,
                                           double arc_fraction = 0.0, bool quick = false);
// A contour of lines and cubics fitted to traced points (tolerance in font units, at least 0.5),
// coordinates rounded, corners where the trace turns by about 31° or more; none when nothing
// usable remains.
std::optional<model::Contour> fit_trace(const std::vector<Point>& trace, bool closed, bool keep_curves,
                                        double tolerance);
// Moves both handles of eligible cubic segments to `ratio` of their distance to the meeting point
// of the two handle lines; an empty selection takes every segment. Returns the segments reshaped.
std::size_t fit_curves(model::Layer& layer, const NodeSelection& sel, double ratio);

// A contour is fitted to its outline flattened to a tenth of a unit; curves of absurd size (a
// stroke offset out to 10^18 units) would flatten to a hundred thousand points each, and their
// fit would run for minutes. A contour whose flattened outline would hold more points than
// this a segment, on average, or whose fairing would take more samples than
// fair::MAX_FIT_SAMPLES (long straight segments flatten to few points), is refused and left as
// it is.
inline constexpr std::size_t SIMPLIFY_POINTS_PER_SEGMENT = 2000;

// Contour counts of a simplification: replaced by a leaner drawing, left because no candidate
// was close enough or leaner, left because the kernel's simplification failed on them, left
// because they were above the bound of points or samples.
struct SimplifyCounts {
    std::size_t simplified = 0;
    std::size_t unchanged = 0;
    std::size_t skipped = 0;
    std::size_t refused = 0;
    friend bool operator==(const SimplifyCounts&, const SimplifyCounts&) = default;
};
// Re-draws the chosen contours (empty: all; indices out of range choose nothing) with fewer nodes
// when a candidate lies within 1.5 × tolerance + 1 of the contour; contour directions are
// corrected once at the end when anything changed.
SimplifyCounts simplify_with(model::Layer& layer, const std::set<std::size_t>& contours, bool keep_curves,
                             double tolerance);
// Fairs the longest run of segments that the stroke passes within `radius` of; false when nothing
// was touched or the fairing gave nothing. The contour keeps its brush.
bool smooth_span(model::Contour& contour, const std::vector<Point>& stroke, double radius, double strength);

// ---- Marks ----

// Placing marks on anchors lives with component alignment, below the composite builder
// that calls it; editing commands reach it under this name.
using align::place_marks;

}  // namespace quillery::edit
