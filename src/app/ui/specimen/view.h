// The Scanned-specimen window as drawn each frame: the image with its marks and their captions,
// the column with the job's progress and the ink-marks panel. It draws what it is handed and
// changes only the window's state; what needs the application comes back as requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/theme/theme.h"
#include "app/ui/specimen/specimen.h"

namespace quillery::ui::specimen {

// One caption over a mark: its text, box (image pixels) and tone (0 normal, 1 warning, 2 left out).
struct MarkLabel {
    std::optional<std::string> text;
    std::uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::uint8_t tone = 0;

    friend bool operator==(const MarkLabel&, const MarkLabel&) = default;
};

// A line of large signs that the card reading left without transcription (image pixels).
struct LineBox {
    std::uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const LineBox&, const LineBox&) = default;
};

struct Captions {
    std::vector<MarkLabel> labels;
    std::vector<LineBox> boxes;
    std::size_t lines = 0;  // lines of kept marks
};

// The captions of the kept marks under a reading.
Captions captions_of(const SpecimenWindow& w, const SpecimenReading& reading);

// What the window is handed for one frame.
struct ViewInputs {
    const theme::Palette* palette = nullptr;
    bool reference = false;  // a reference font can recognise
    ImTextureID texture = 0;
    std::uint64_t texture_w = 0, texture_h = 0;
    double ascender = 800.0, descender = -200.0;  // the current master's, for the preview
    std::string preview_key;
    bool english = true;  // the interface language
};

// What the user asked for in this frame.
struct ViewOutputs {
    bool open = true;
    bool cancel = false;
    bool recognise = false;
    bool build = false;
    bool spawn_failed = false;
};

// The window; `w.open` must be set. The reading is the current one.
ViewOutputs draw_window(SpecimenWindow& w, const ViewInputs& in, const SpecimenReading& reading);

}  // namespace quillery::ui::specimen
