// Lookups between names, characters and indices of a font, and small pieces shared by the
// commands and the panels (not part of the module's interface).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/theme/theme.h"
#include "app/ui/common/common.h"
#include "core/geom/geom.h"
#include "core/model/declarations.h"

namespace quillery::app {

// ---- Lookups between names, characters and indices of a font (lookups.cpp) ----

// The glyph name of each character of the text, in order; characters without a glyph are
// skipped, repeats kept.
std::vector<std::string> glyphs_for_text(const model::Font& font, std::string_view text);
// The glyph of each character, in order; characters without a glyph are skipped.
std::vector<std::size_t> glyphs_for_chars(const model::Font& font, const std::vector<std::uint32_t>& characters);
// The names of the glyphs at these indices, in order (indices beyond the font skipped).
std::vector<std::string> glyph_names_of(const model::Font& font, const std::vector<std::size_t>& indices);
// The first code point of each glyph, 0 for a glyph without one.
std::vector<std::uint32_t> codepoints_of(const model::Font& font, const std::vector<std::size_t>& indices);
// Entry i: the glyph named names[i], else the glyph of code point i when it is given and not
// 0; entries found neither way are skipped.
std::vector<std::size_t> request_glyphs(const model::Font& font, const std::vector<std::string>& names,
                                        const std::vector<std::uint32_t>& codepoints);
// The standard character of each name the font lacks (names without one skipped).
std::vector<std::uint32_t> missing_charset_codepoints(const model::Font& font, const std::vector<std::string>& names);
// The indices of the named glyphs; unknown names skipped.
std::set<std::size_t> glyph_index_set(const model::Font& font, const std::vector<std::string>& names);
// The stem width of each listed master, by its id.
std::map<std::string, std::optional<double>> stem_widths_by_master(const model::Font& font,
                                                                  const std::vector<std::string>& master_ids);
// Every component (or only the given one) whose aligned flag differs from `aligned`.
std::vector<std::size_t> align_components_collect(const std::vector<model::Component>& components,
                                                  std::optional<std::size_t> component, bool aligned);
// The on-curve nodes of nodes [first, last) of the contour at `contour_index`.
std::set<std::pair<std::size_t, std::size_t>> contour_node_pairs(const model::Contour& contour,
                                                                 std::size_t contour_index, std::size_t first,
                                                                 std::size_t last);
// Every node of every contour of the layer.
std::set<std::pair<std::size_t, std::size_t>> all_node_pairs(const model::Layer& layer);

// ---- Small steps and pieces shared by commands and panels (shell_helpers.cpp) ----

// The glyph's layer for the master (exact key) as (index, copy); none when it has none.
// The index must name a glyph of the font.
std::optional<std::pair<std::size_t, model::Layer>> current_master_layer(const model::Font& font,
                                                                        std::string_view master_id,
                                                                        std::size_t glyph_index);
// False for the excluded name itself; otherwise whether the candidate's first word (up to
// its first space) is `word`, byte for byte.
bool same_first_word(std::string_view excluded, std::string_view word, std::string_view candidate);
// Whether the candidate master's layer of the glyph matches `reference` on the listed
// contours (same contour count; per listed contour the same node count and closed flag).
// Never the current master.
bool compatible_master(std::string_view current_master, const model::Font& font, std::size_t glyph_index,
                       const model::Layer& reference, const std::vector<std::size_t>& contours,
                       std::string_view candidate);
// A design-space location as the preview keeps it: (axis name, value) pairs.
using AxisLocation = std::vector<std::pair<std::string, float>>;
// A copy where the first pair named `axis` takes `value`; unchanged when none is.
AxisLocation location_with(const AxisLocation& location, std::string_view axis, float value);
// The size in points at which one texture pixel covers `scale` physical pixels, with
// `pixels_per_point` physical pixels to a point (1 when it is not a positive number).
std::pair<float, float> image_points(std::uint32_t width, std::uint32_t height, std::uint32_t scale,
                                     float pixels_per_point);

}  // namespace quillery::app
