// The Font view's options bar: its texts and the summary line at its end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/theme/theme.h"
#include "core/model/declarations.h"

namespace quillery::ui::fontview {

// "12 glyphs · 3 empty · 2 masters · UPM 1000" in the interface language; a glyph is empty
// when it has no layer for the master, or one without contours and components.
std::string summary_text(bool english, double units_per_em, const std::vector<model::Master>& masters,
                         const std::vector<model::Glyph>& glyphs, std::string_view master_id);
// The summary at 11 points in the secondary text colour.
void summary_line(bool english, double units_per_em, const std::vector<model::Master>& masters,
                  const std::vector<model::Glyph>& glyphs, std::string_view master_id, const theme::Palette& palette);
// "3 selected" / "3 sélectionnés".
std::string selected_text(bool english, std::size_t count);
// Whether a size chip shows selected: the cell size within less than one point of its value.
bool size_chip_selected(float cell, float value);

}  // namespace quillery::ui::fontview
