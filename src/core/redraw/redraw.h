// Redrawing wobbly outlines from their ink, and the alignment zones of a master: measured from
// the drawings, checked, snapped to, and kept while an outline is offset. Outlines are measured
// on an em of 1000 units; the callers scale to it and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/geom/geom.h"

namespace quillery::model {
struct Contour;
struct Font;
struct Glyph;
struct Layer;
}  // namespace quillery::model

namespace quillery::edit {
enum class OffsetMode : std::uint8_t;
}  // namespace quillery::edit

namespace quillery::redraw {

using geom::Point;
using geom::Vec2;

// ---- Rebuilding a closed outline from its ink ----

struct LinePiece {
    Point p0, p1;
    friend bool operator==(const LinePiece&, const LinePiece&) = default;
};
struct CurvePiece {
    Point p0, p1, p2, p3;
    friend bool operator==(const CurvePiece&, const CurvePiece&) = default;
};
// Consecutive pieces join end to start; the last ends where the first starts.
using Piece = std::variant<LinePiece, CurvePiece>;
Point piece_start(const Piece& piece);
Point piece_end(const Piece& piece);

enum class Extreme : std::uint8_t { Horizontal, Vertical };
using ExtremeMap = std::unordered_map<std::size_t, Extreme>;

// A stretch [start, end] of the sample list, straight or curved.
struct Run {
    std::size_t start = 0;
    std::size_t end = 0;
    bool straight = false;
    friend bool operator==(const Run&, const Run&) = default;
};

// The outline rebuilt as lines and cubics with joins only at corners, extremes and line/curve
// joins; none when it is too small, degenerate, or would hold a single piece. The contour's
// closed flag and brush are not looked at. Lengths and `tolerance` are in 1000-unit em units.
std::optional<std::vector<Piece>> rebuild(const model::Contour& contour, double tolerance);
// Cubics through the points (at least two) leaving along `t0` and arriving along `t1`, split
// at the worst point until each is within `tolerance`.
std::vector<geom::CubicBez> fit_run(std::span<const Point> points, Vec2 t0, Vec2 t1, double tolerance);
// Appends the curved runs covering [start, end], split at the x and y extremes in between, and
// records those extremes.
void split_at_extremes(std::span<const Point> points, std::size_t start, std::size_t end, ExtremeMap& extremes,
                       std::vector<Run>& runs);
// Each point between two fixed indices (sorted) averaged with up to three neighbours on each
// side, never past a fixed index.
std::vector<Point> smooth_between(std::span<const Point> points, std::span<const std::size_t> fixed);

// ---- Redrawing contours and layers ----

struct RedrawStats {
    std::size_t redrawn = 0;
    std::size_t left = 0;     // rebuilt, but not lighter
    std::size_t skipped = 0;  // ineligible, not rebuildable, or the ink disagreed
    std::size_t points_before = 0;
    std::size_t points_after = 0;
    friend bool operator==(const RedrawStats&, const RedrawStats&) = default;
};

// The contour redrawn (closed, whole units, no brush); none when it is open, a skeleton
// stroke, carries a seam, cannot be rebuilt, or the new ink agrees below 0.8 with the old.
// `tolerance` is in font units.
std::optional<model::Contour> redraw_contour(const model::Contour& contour, double tolerance, double upm);
// Replaces the selected contours (none selected: all) that redraw lighter; nothing else changes.
RedrawStats redraw_layer(model::Layer& layer, const std::set<std::size_t>& selection, double tolerance, double upm);

// ---- Alignment zones ----

// The heights where a zone's flat and round glyphs end, with how many of each were measured.
struct ZoneMeasure {
    double flat = 0.0;
    double round = 0.0;
    std::uint32_t n_flat = 0;
    std::uint32_t n_round = 0;
};

// Zone names in their fixed order.
inline constexpr std::string_view ZONE_NAMES[] = {"baseline", "x", "cap", "ascender", "descender", "figures"};

struct Zone {
    std::string name;
    double flat = 0.0;  // whole font units
    double round = 0.0;
    std::uint32_t n_flat = 0;
    std::uint32_t n_round = 0;

    ZoneMeasure measure() const { return {flat, round, n_flat, n_round}; }
    friend bool operator==(const Zone&, const Zone&) = default;
};

// One measured glyph, every height in 1000-unit em units.
struct GlyphMeasure {
    std::string name;
    std::vector<double> flat;
    std::vector<double> round;
    double top = 0.0;
    double bottom = 0.0;
};

struct ZoneIssue {
    std::optional<double> shift;  // how far the whole glyph sits above its zones
    std::string glyph;
    std::string zone;
    std::string edge;  // "flat" or "round"
    double y = 0.0;
    double expected = 0.0;
    double delta = 0.0;
    friend bool operator==(const ZoneIssue&, const ZoneIssue&) = default;
};

struct ZoneReport {
    std::vector<Zone> zones;
    std::vector<ZoneIssue> issues;
};

std::optional<std::string_view> top_zone(std::string_view glyph_name);
std::string_view bottom_zone(std::string_view glyph_name);
// `scale` is 1000 / units per em.
std::vector<GlyphMeasure> measure_glyphs(std::span<const model::Glyph> glyphs, std::string_view master_id,
                                         double scale);
std::vector<Zone> build_zones(std::span<const GlyphMeasure> measures, double scale);
// The heights (1000-unit em) of one glyph that belong to the zone.
std::vector<double> near_zone(std::span<const double> heights, std::string_view zone, bool round, double top,
                              double bottom);
std::vector<Zone> measure_zones(const model::Font& font, std::string_view master_id);
// `tolerance` in font units.
ZoneReport check_zones(const model::Font& font, std::string_view master_id, double tolerance);

// ---- Aligning to the zones, offsetting on them ----

// Snaps the on-curve nodes of flat edges and round extremes of the closed contours to the
// nearest zone height within `margin` (font units), their handles with them. Returns how many
// nodes moved.
std::size_t align_layer(model::Layer& layer, std::span<const Zone> zones, double margin);
// Offsets the glyphs' layers in the master, then maps their heights back onto the baseline and
// the zones of each glyph. Returns how many layers the offset changed.
std::size_t offset_on_grid(model::Font& font, std::string_view master_id, std::span<const std::size_t> glyphs,
                           edit::OffsetMode mode, double dx, double dy, bool round);

}  // namespace quillery::redraw
