// The Writing grid window as drawn each frame: the blank sheet or the imported photo with what was
// found on it, and the control panel. It draws what it is handed and changes only the reading
// settings it is given; the actions chosen in it come back as requests. Beside it, the texts and
// values the window's operations share: the stroke presets, the date printed on the sheet, the
// sheet's file name, the key of a reading and the report of an import.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/theme/theme.h"
#include "core/grid/grid.h"

namespace quillery::ui::grid {

namespace qg = quillery::grid;

// A stroke preset of the outline mode, with its chip's labels.
struct StrokePreset {
    std::string_view french;
    std::string_view english;
    scan::VecParams vector;
};
// Handwriting, Clean, Smooth.
const std::array<StrokePreset, 3>& stroke_presets();

// The reading settings of a new window: strokes inked by the brush, the Handwriting preset.
qg::ReadParams default_read_params();

// The civil date in UTC of a clock reading in seconds since 1970 ("1970-01-01" before then).
std::string date_text(std::int64_t seconds);
// The strip's count of the contours of all readings: "12 strokes" when they are read as strokes,
// "12 contours" when not, the plural noun whatever the number.
std::string strip_count_text(bool english, std::uint64_t contours, bool strokes);
// "Grid {family}.pdf" in the interface language, with "/", "\" and ":" of the family made "-".
std::string sheet_file_name(bool english, std::string_view family);
// Everything a reading depends on, as one text: two equal keys read the same.
std::string read_key(std::uint8_t threshold, const qg::ReadParams& params, std::uint64_t revision,
                     std::string_view master_id);
// The report of an import (French, one line each, ending with a line feed): what was found on
// the photo, then one line per reading.
std::string import_report(const std::optional<qg::Detection>& detection, const std::optional<std::string>& error,
                          std::uint16_t expected_id, const std::vector<qg::CellReading>& readings);

// The photo as shown: every `step`-th pixel of every `step`-th row, the step keeping it within
// about 1400 × 1000 pixels; a light-on-dark photo is inverted.
struct ShownPhoto {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t step = 1;
    std::vector<std::uint8_t> grey;
};
ShownPhoto shown_photo(const scan::Specimen& photo);

// What the window shows.
struct WindowInputs {
    const theme::Palette* palette = nullptr;
    bool english = false;
    const qg::Grid* sheet = nullptr;  // for the open font and the current master
    std::string_view master_id;
    double ascender = 800.0;  // of the current master
    double descender = -200.0;
    bool has_photo = false;
    ImTextureID texture = 0;  // 0: none yet
    std::uint64_t texture_w = 1;
    std::uint64_t texture_h = 1;
    std::uint64_t display_step = 1;
    std::string_view sheet_name;
    const std::optional<std::string>* error = nullptr;
    const std::optional<qg::Detection>* detection = nullptr;
    const std::vector<qg::CellReading>* readings = nullptr;
};

// The settings the window edits in place.
struct WindowEdits {
    qg::ReadParams* params = nullptr;
    bool* draw_direct = nullptr;
    std::uint8_t* threshold = nullptr;
    std::uint8_t* threshold_edit = nullptr;
};

// The buttons clicked this frame, and the close button's verdict.
struct WindowActions {
    bool open = true;
    bool save = false;
    bool fill = false;
    bool import = false;
    bool create = false;
};

// Draws the window for one frame (when `open`).
WindowActions draw_window(const WindowInputs& in, const WindowEdits& edits, bool open);

}  // namespace quillery::ui::grid
