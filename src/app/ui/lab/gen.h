// The Lab's generative panels: the models and settings column, the grid of glyph cells with
// the style tiles, the Before / After preview, and the ghost painter. They draw what they are
// handed and report what the user did; the application writes it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/theme/theme.h"
#include "core/generative/generative.h"
#include "core/geom/geom.h"

namespace quillery::ui::draw {
struct KeptFill;
}

namespace quillery::ui::lab {

using quillery::generative::GenParams;
using quillery::generative::GenStyle;

// One outline to show in a cell or tile: the stored result, or the faded source while there is
// none; `busy` while it is missing or stale.
struct Thumb {
    const geom::BezPath* path = nullptr;
    draw::KeptFill* fill = nullptr;  // where the fill of `path` is kept between frames; none: filled anew
    bool faded = false;
    bool busy = false;
    double width = 500.0;  // advance of the glyph's layer
};

struct GenCell {
    std::string name;
    Thumb thumb;
    bool selected = false;  // the Lab glyph
};

struct GenTile {
    GenStyle style = GenStyle::Inflate;
    Thumb thumb;        // nothing shown without a Lab glyph (`path` null)
};

// An Inflate preset of the models panel.
struct PresetChip {
    std::string name;
    quillery::generative::InflateModel model;
};

struct GenViewInput {
    const theme::Palette* palette = nullptr;
    bool english = true;
    double ascender = 800.0;
    double descender = -200.0;
    std::vector<GenCell> cells;   // drawn glyphs in glyph order
    std::vector<GenTile> tiles;   // one per style
    std::vector<PresetChip> presets;
    GenParams params;
    bool from_background = true;
};

struct GenViewActions {
    std::optional<std::size_t> clicked_cell;  // position in `cells`
    GenParams params;                          // as the controls left them
    bool from_background = true;
};

// The generative mode of the Lab in the current window region: the models panel in a left
// column of 300 points, the cell grid in the rest.
GenViewActions draw_generative(const GenViewInput& in);

// The options bar in generative mode: on the right "Apply to glyph", "Apply to all" (or
// "Cancel apply" while an Apply to all waits for the previews) and "All masters" with two
// masters or more; on the left the mode chips, the master, the seed with "Shuffle" and, while
// the previews compute, their progress.
struct GenBarInput {
    const theme::Palette* palette = nullptr;
    bool english = true;
    std::vector<std::pair<std::string, std::string>> masters;  // (identifier, name)
    std::string master;
    std::size_t drawn = 0;  // glyphs drawn in the current master
    std::uint64_t seed = 7;
    bool all_masters = true;
    bool computing = false;           // a preview computation runs or waits
    std::size_t done = 0, total = 0;  // its finished jobs and its jobs
    bool apply_waiting = false;       // an Apply to all waits for the previews
};
struct GenBarActions {
    std::optional<bool> generative;
    std::optional<std::string> master;
    bool apply_glyph = false;
    bool apply_all = false;
    bool cancel_apply = false;
    std::optional<std::uint64_t> seed;  // dragged
    bool shuffle = false;
    std::optional<bool> all_masters;
};
GenBarActions generative_bar(const GenBarInput& in);
// The progress as the bar shows it: done over total, done capped at total, 0 without jobs; its
// label "done / total", or "…" without jobs.
float progress_fraction(std::size_t done, std::size_t total);
std::string progress_label(std::size_t done, std::size_t total);

// The panel reset of a style: its defaults, the seed kept.
GenParams reset_style(const GenParams& params, GenStyle style);

// The Before / After section of the inspector for the Lab glyph.
struct BeforeAfterInput {
    const theme::Palette* palette = nullptr;
    bool english = true;
    std::string glyph;
    GenStyle style = GenStyle::Stripes;
    double ascender = 800.0;
    double descender = -200.0;
    Thumb before;
    Thumb after;
    bool has_result = false;  // "After" shows a stored result (current or not)
};
void before_after(const BeforeAfterInput& in);
// The section as the side panel's first tab, 14 points from the panel's edge.
void before_after_tab(const BeforeAfterInput& in);

// Fits an outline into a box: the scale and the screen origin and baseline of font unit 0.
struct Fit {
    float scale = 0.f;
    float origin_x = 0.f;
    float baseline = 0.f;
};
Fit thumbnail_fit(ImVec2 top_left, float w, float h, double ascender, double descender, double advance);

// Pieces the generative panels share: a colour at half strength (faded cells), the small turning
// arc in the corner of a cell whose preview is missing or stale, and a thumbnail's outline fitted
// between `min` and `max` on the ascender and descender, filled in `fill` (half the faint mark
// when faded).
ImU32 half(theme::Rgba c);
void busy_marker(ImDrawList* painter, ImVec2 top_right, theme::Rgba colour);
void thumb(ImDrawList* painter, const theme::Palette& P, const Thumb& t, ImVec2 min, ImVec2 max, double asc,
           double desc, theme::Rgba fill);

// A colour whose four components are each multiplied by `factor` and rounded (the ghost fill
// is the strong text at 10 %).
theme::Rgba scaled_components(theme::Rgba colour, double factor);

// The ghost painter: its outline filled at 10 % of the strong text, stroked in the faint mark,
// and `caption` at `caption_at` in the warning colour.
void paint_ghost_outline(ImDrawList* painter, const theme::Palette& palette, const geom::BezPath& path,
                         float origin_x, float baseline, float scale, ImVec2 caption_at, const std::string& caption);

}  // namespace quillery::ui::lab
