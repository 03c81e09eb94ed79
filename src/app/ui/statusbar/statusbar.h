// The status bar: the 24-point strip along the bottom of the window. In the Edit view the
// zoom, the master, the pointer and the glyph size; everywhere the progress of a running
// task or the last status message, slow frames and a summary of the font.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/theme/theme.h"
#include "core/progress/progress.h"

namespace quillery::model {
struct Font;
struct Layer;
}

namespace quillery::ui::statusbar {

// ---- Texts ----

// "Regular · wght 400 · layer ID" and whether the layer part is there.
struct MasterStatus {
    std::string text;
    bool layer_shown = false;
};
MasterStatus master_status(bool english, const model::Font& font, std::string_view master_id,
                           std::string_view layer_id);
// "2 contours · 14 nodes" of a layer.
std::string glyph_size_text(bool english, const model::Layer& layer);
// "x 12    · y –    ": each coordinate rounded, an en dash for both when unknown.
std::string pointer_text(std::optional<std::pair<double, double>> point);
// "3 glyphs · 1 master · UPM 1000".
std::string font_summary_line(bool english, const model::Font& font);
// The status message cut to the characters a label `width` points wide shows.
std::string status_text(std::string_view text, float width);

// ---- Drawing ----

// The Edit view's figures.
struct EditFigures {
    float zoom = 1.f;
    std::string_view master_id;
    std::string_view layer_id;  // the edited layer
    std::optional<std::pair<double, double>> pointer;
    const model::Layer* layer = nullptr;  // the open glyph's edited layer; none without one
};

// A running task's progress line.
struct Task {
    std::string_view label;
    const progress::Progress* progress = nullptr;
    std::chrono::steady_clock::time_point started;
};

// The stage of the scanned-specimen window's job or card batch: caption, fraction, detail.
struct Stage {
    std::string caption;
    float fraction = 0.f;
    std::string detail;
};

// What the bar is handed for one frame.
struct Context {
    const theme::Palette* palette = nullptr;
    bool english = false;  // the interface language
    const model::Font* font = nullptr;
    std::optional<EditFigures> edit;  // only in the Edit view
    std::optional<Task> task;         // the current computation
    std::optional<Task> opening;      // the opening of a file (shown when no computation runs)
    std::optional<Stage> specimen;    // the specimen window's stage (shown when neither runs)
    std::string_view status;          // the last status message
    std::optional<float> slow_frame_ms;  // the slowest recent frame, when it is worth showing
};

// What the user asked of the bar in this frame.
struct Actions {
    bool cancel_task = false;
    bool cancel_opening = false;
    bool cancel_specimen = false;
};

// Draws the bar's content into the toolkit's current window.
Actions draw(const Context& context);

}  // namespace quillery::ui::statusbar
