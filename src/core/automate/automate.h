// Automations that derive metrics and glyph sets from the drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/declarations.h"
#include "core/model/spacing.h"

namespace quillery::progress {
struct Progress;
}  // namespace quillery::progress

namespace quillery::automate {

// What spacing, kerning, anchors and the other measurements of the fit see of a layer: its
// outline with the components drawn in. An inked layer gives what `model::Layer::outline`
// gives: its ink.
geom::BezPath drawn_outline(const model::Font& font, const model::Layer& layer, std::string_view master_id);

// The leftmost and rightmost crossings of the path with the horizontal line at height y.
std::optional<std::pair<double, double>> extent_at_height(std::span<const geom::PathEl> path, double y);
// The same at many heights, the path's segments taken once.
std::vector<std::optional<std::pair<double, double>>> extents_at_heights(std::span<const geom::PathEl> path,
                                                                         std::span<const double> heights);

// The side bearings, whole units, that automatic spacing proposes for the glyph in the master;
// none when the glyph has nothing to measure there or the master does not exist. Results are
// kept per thread, keyed by glyph and master and stamped with what they were computed from.
std::optional<std::pair<double, double>> spacing_for(const model::Font& font, const model::Glyph& glyph,
                                                     std::string_view master_id, const SpacingParams& params);

// This thread's memo of `spacing_for`: entries held, and answers given from it since the thread began.
struct MemoStats {
    std::size_t entries = 0;
    std::uint64_t hits = 0;
};
MemoStats memo_stats();
// More entries than this empty the memo before the next result is stored.
inline constexpr std::size_t MEMO_LIMIT = 8192;

// Positions, in glyph order, of the uppercase and lowercase letters and the figures.
std::vector<std::size_t> letters_and_figures(const model::Font& font);

// Gives the glyphs (positions in glyph order; empty: letters and figures) the side bearings of
// `spacing_for` in the master, measured on a copy of the font taken first so that glyphs spaced
// earlier do not move later ones. Glyphs without a contour in the master are skipped. Returns
// how many glyphs were re-spaced; stops at a cancel request. Each glyph's backdrop moves with its
// outline when `backdrop_follows`.
std::size_t auto_space_p(model::Font& font, std::string_view master_id, std::span<const std::size_t> glyphs,
                         const SpacingParams& params, bool backdrop_follows, progress::Progress& progress);

// Sets both side-bearing keys of every layer with a contour to "=auto" (empty list: letters and
// figures). Returns how many glyphs had at least one layer set.
std::size_t set_auto_keys(model::Font& font, std::span<const std::size_t> glyphs);

}  // namespace quillery::automate
