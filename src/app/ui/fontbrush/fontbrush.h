// The Font brush window: one brush for every inked layer of the edited master, its state, the
// widths and brushes it computes, and the panel that draws what it is handed. The operations
// on the application (opening, live application, Apply, Cancel, the script line) are in
// app/app/fontbrush.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/theme/theme.h"
#include "core/model/declarations.h"
#include "core/model/font.h"

namespace quillery::ui::fontbrush {

// One inked layer of the edited master as it stood when the window opened.
struct Entry {
    std::string glyph;                                // by name: glyph-list edits never retarget it
    brush::Brush brush;                               // the layer's ink brush
    std::vector<std::optional<brush::Brush>> stroke_brushes;  // each contour's own brush
};

struct State {
    brush::Brush brush;
    std::vector<Entry> entries;
    std::string layer_id;
    // The document the entries belong to (its id) and the font as it was at opening: Cancel
    // writes its brushes back, Apply pushes it as the one step when nothing came between.
    std::uint64_t document = 0;
    std::optional<model::Font> opening;
    // The newest undo entry at opening (count and time): a later one means other steps came between.
    std::size_t undo_count = 0;
    std::optional<std::chrono::steady_clock::time_point> undo_time;
    std::string sample = "Hamburgefonstiv abc";
    std::optional<std::tuple<brush::Brush, double, bool>> applied;
    double factor = 1.0;
    bool open = false;
    bool all_masters = true;
    bool keep_own = true;
};
using FontBrushState = State;

// The thin and thick widths of `brush` scaled by `factor`: thick always above thin.
std::pair<double, double> scaled_widths(const brush::Brush& brush, double factor);
// Same nib, widths, gamma, taper, angle, edge and soft pressure (name, smoothing and melt aside).
bool same_brush(const brush::Brush& a, const brush::Brush& b);
// `old`'s widths in proportion to `reference`'s, carried to (thin, thick); every other field from `chosen`.
brush::Brush proportional_brush(const brush::Brush& old, const brush::Brush& reference, double thin, double thick,
                                const brush::Brush& chosen);
// The brush most entries use (ties: the earliest), as it stands in its first entry.
brush::Brush most_common_brush(const std::vector<Entry>& entries);

// What the script line's words ask for: Apply, a factor (the last number), a preset name.
struct Words {
    bool apply = false;
    std::optional<double> factor;
    std::string preset;
};
Words read_words(const std::vector<std::string>& words);
// The first preset whose name equals `name` ignoring the case of ASCII letters.
std::optional<brush::Brush> preset_named(std::string_view name);

// What the window is handed each frame.
struct View {
    std::size_t inked_layers = 0;
    std::string layer_id;
    // The preview: the sample's inked layers with the trial brush, and the metrics to place them.
    std::vector<model::Layer> preview;
    double ascender = 800;
    double descender = -200;
    bool english = true;  // the interface language: English, else French
};
// What the user asked for this frame.
struct Action {
    bool apply = false;
    bool cancel = false;  // the Cancel button or the window's close button
};
// Draws the window while `state.open`; edits `brush`, `factor`, `all_masters`, `keep_own`, `sample`.
Action window(State& state, const View& view, const theme::Palette& palette);

}  // namespace quillery::ui::fontbrush
