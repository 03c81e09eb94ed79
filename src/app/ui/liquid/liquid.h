// The Liquid view: where a designer draws liquid strokes over a glyph and writes their outline
// into the current master. This module holds what the view remembers between frames and the
// rules every liquid operation shares (which nodes count as selected); the operations on the
// application live beside it (app/app/liquid.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/model/model.h"

namespace quillery::ui::liquid {

enum class Mode : std::uint8_t { Draw = 0, Move = 1 };

// (stroke index, node index) into the shown glyph's strokes.
using NodeRef = std::pair<std::size_t, std::size_t>;

// Per document. Stroke and node indices are not kept valid by other edits: every operation
// skips a pair that no longer addresses a node.
struct State {
    // The glyph shown, by name, so that glyph-list edits never make it point at another one.
    std::optional<std::string> glyph;
    std::optional<NodeRef> active;
    std::optional<std::array<double, 4>> marquee;  // start x, start y, end x, end y (font units)
    std::optional<std::size_t> drawing;
    std::optional<float> touch_force;
    std::optional<std::tuple<std::size_t, std::size_t, bool>> moving;
    std::set<NodeRef> selection;
    std::array<double, 2> last_drag{0.0, 0.0};
    Mode mode = Mode::Draw;
    bool wheel_gesture = false;
    // The glyph as the last synchronisation with the edit line left it.
    std::optional<std::string> synced;
};
using LiquidViewState = State;

// The selection when it is not empty, otherwise the active node alone, otherwise nothing;
// pairs that address no node of `strokes` are skipped (and stay in the state).
std::vector<NodeRef> effective_selection(const State& state, const std::vector<model::LiquidStroke>& strokes);

// The outline the preview shows: every contour appended to one path, the advance width it
// would set, the number of contours and of on-curve nodes.
struct LiquidPreview {
    geom::BezPath path;
    double width = 0.0;
    std::size_t contours = 0;
    std::size_t nodes = 0;
};

}  // namespace quillery::ui::liquid
