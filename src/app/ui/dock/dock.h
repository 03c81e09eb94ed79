// The right dock: the current view's two regions of tabs, one above the other, with the
// separator between them as the lower region's resize handle. The dock draws the tab strips
// and the frame; what each tab shows is drawn by the body it is handed. The Edit view's
// lower tabs are here too: the canvas layers with the glyph's intermediate layers, and the
// undo history.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/theme/theme.h"
#include "core/model/declarations.h"
#include "core/model/maps.h"

namespace quillery::ui::side {
struct CanvasLayerCounts;
struct HistoryRow;
}  // namespace quillery::ui::side

namespace quillery::ui::dock {

// Every view keeps its own dock tabs in one of these slots.
inline constexpr std::size_t slots = 9;

// The remembered tabs and the lower region's height, per slot. Kept while the window lives.
struct State {
    std::array<std::uint64_t, slots> top_tab{};
    std::array<std::uint64_t, slots> bottom_tab{};
    // The lower region's height once the user has dragged it.
    std::array<std::optional<float>, slots> lower_height{};
    // Where the Layers tab puts the next intermediate layer, by axis tag.
    std::map<std::string, double> new_layer_position;
};

// A remembered tab index brought within `count` tabs.
std::uint64_t clamp_tab(std::uint64_t index, std::size_t count);

// The lower region's height range and its height until the user drags it, for a dock of
// height `h`: the upper region wants 70 % (at least 200) when `tall_upper`, else 56 % (at
// least 220); the lower region keeps 90 to h − 120.
struct Heights {
    float lower_default = 0.f;
    float lower_min = 0.f;
    float lower_max = 0.f;
};
Heights heights(bool tall_upper, float h);

// What the dock is handed for one frame.
struct Context {
    const theme::Palette* palette = nullptr;
    std::size_t slot = 0;  // the current view's slot
    const std::vector<std::string>* upper = nullptr;  // the tab labels of each region
    const std::vector<std::string>* lower = nullptr;
    bool tall_upper = false;
    // The content of the selected tab of each region, drawn inside its scroll area with
    // the bodies' item spacing (6 × 4 points).
    std::function<void(std::size_t tab)> upper_body;
    std::function<void(std::size_t tab)> lower_body;
};

// Draws the dock into the side panel's window; the tab choices and the dragged height
// stay in `state` (the remembered tabs are first brought within the labels).
void draw(const Context& context, State& state);

// ---- The Edit view's Layers tab ----

// The settings' canvas switches in the list's row order: fill, colour, ghost, ghost while
// drawing, scan, masters, background, guides, metrics, coordinates.
using CanvasSwitches = std::array<bool, 10>;

// The position of a new intermediate layer, axis by axis in the font's order (the axis
// default where `position` has none), keyed by axis tag as locations are.
model::Location new_layer_location(const std::vector<model::Axis>& axes, const std::map<std::string, double>& position);
// Whether an intermediate layer of the glyph or a master of the font sits at `location`.
bool layer_position_occupied(const model::Font& font, const model::Glyph& glyph, const model::Location& location);

// What the Layers tab is handed for one frame.
struct LayersContext {
    const theme::Palette* palette = nullptr;
    bool english = false;  // the interface language
    const side::CanvasLayerCounts* counts = nullptr;
    CanvasSwitches switches{};
    // The open glyph's intermediate layers, listed when it is given (a font with axes).
    const model::Font* font = nullptr;
    std::optional<std::size_t> glyph;
    std::string_view master_id;
    std::optional<std::string> layer_override;  // the intermediate layer edited, none: the master
};

// What the user asked of it in this frame.
struct LayersActions {
    std::optional<CanvasSwitches> switches;  // the switches after a change
    // The layer to edit (none inside: the master's) when the choice changed.
    std::optional<std::optional<std::string>> layer_override;
    std::optional<std::string> delete_layer;   // an intermediate layer's key
    std::optional<model::Location> add_layer;  // a free position
};

// The canvas layers and their note, then the glyph's intermediate layers with the fields of
// the new layer's position (kept in `state`).
LayersActions draw_layers(const LayersContext& context, State& state);

// ---- The Edit view's History tab ----

// What the History tab is handed for one frame.
struct HistoryContext {
    const theme::Palette* palette = nullptr;
    bool english = false;  // the interface language
    std::size_t undo = 0;  // the lengths of the two histories
    std::size_t redo = 0;
    const std::vector<side::HistoryRow>* rows = nullptr;  // top to bottom
};

struct HistoryActions {
    bool undo = false;
    bool redo = false;
    std::optional<std::size_t> go_to;  // the undo history's length to reach
};

// The header with Undo and Redo, then the list of states.
HistoryActions draw_history(const HistoryContext& context);

}  // namespace quillery::ui::dock
