// PostScript hints computed from the drawing: alignment zones and standard stem widths for a
// CFF font's Private DICT, and each glyph's horizontal and vertical stems for its charstring.
// Stems are found only on straight, axis-parallel edges; curves never make one.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "core/cff/cff.h"

namespace quillery::model {
struct Font;
}

namespace quillery::hint_ps {

using cff::GlyphOutline;
using cff::GlyphStems;
using cff::PsFontHints;

// Width → number of stems of that width.
using WidthHistogram = std::map<std::int32_t, std::size_t>;

// The stems of one glyph (overlaps removed first when it has several contours). Never fails.
GlyphStems glyph_hints(const cff::Path& path);

// The stems of every outline, by index: glyph_hints of each, found on several threads.
std::vector<GlyphStems> all_glyph_hints(const std::vector<GlyphOutline>& outlines);

// Zones from the master's metrics and its "o" (or "O") overshoot; standard widths and snap
// lists from the stems of every outline. Empty values when no master has that identifier.
PsFontHints font_hints(const model::Font& font, std::string_view master_id, const std::vector<GlyphOutline>& outlines);
// The same from the stems already found for every outline (all_glyph_hints).
PsFontHints font_hints_from_stems(const model::Font& font, std::string_view master_id, const std::vector<GlyphStems>& stems);

// The widths counted more than twice (at most twelve, most frequent first) and the dominant
// width, ascending without repeats.
std::vector<std::int32_t> stem_snap(const WidthHistogram& histogram);

}  // namespace quillery::hint_ps
