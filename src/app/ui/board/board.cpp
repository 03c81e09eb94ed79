// The Board view's gesture memory, free-drawing lookups and marquee sets.
#include "app/ui/board/board.h"
#include "app/ui/board/cursor.h"

#include <cmath>

#include "core/planche/planche.h"

namespace quillery::ui::board {

namespace {

// The suffix keeps this value apart from others held in the same map under the same id: "b" gives
// "b/board-scale-prev".
std::string memory_key(std::string_view id) { return std::string(id) + "/board-scale-prev"; }

}  // namespace

platform::Cursor cursor_of(BoardTool tool) {
    switch (tool) {
        case BoardTool::Text: return platform::Cursor::TextBeam;
        case BoardTool::Hand: return platform::Cursor::OpenHand;
        case BoardTool::Zoom: return platform::Cursor::ZoomIn;
        case BoardTool::Staff:
        case BoardTool::Guide: return platform::Cursor::Crosshair;
        case BoardTool::Objects: break;
    }
    return platform::Cursor::Arrow;
}

// The scale factor in the view's memory is not touched, so it outlives this reset until
// take_scale_prev removes it.
void reset_gesture(BoardView& view) {
    view.drag = DragNone{};
    view.press_point.reset();
    view.moved = false;
}

// None means no factor was stored, which differs from a stored 1.0.
std::optional<double> get_scale_prev(const BoardView& view, std::string_view id) {
    auto it = view.memory.find(memory_key(id));
    if (it == view.memory.end()) return std::nullopt;
    return it->second;
}

void set_scale_prev(BoardView& view, std::string_view id, double factor) { view.memory[memory_key(id)] = factor; }

std::optional<double> take_scale_prev(BoardView& view, std::string_view id) {
    auto it = view.memory.find(memory_key(id));
    if (it == view.memory.end()) return std::nullopt;
    // Copied before the erase, which invalidates the iterator. A second take under the same id
    // finds nothing.
    const double value = it->second;
    view.memory.erase(it);
    return value;
}

double ink_pad(const model::Layer& layer, std::size_t index) {
    if (index >= layer.contours.size()) return 0.0;
    const model::Contour& c = layer.contours[index];
    if (c.closed) return 0.0;
    // A contour's own ink replaces the layer's entirely, even when it is narrower.
    const auto& ink = c.ink ? c.ink : layer.ink;
    if (!ink) return 0.0;
    // The width at full pressure: min + (max − min).
    const double full = ink->min + (ink->max - ink->min);
    // A brush of min 20 and max 60 pads by 30; one whose max is 0.4 is raised to 1 and pads by
    // 0.5.
    return std::fmax(1.0, full) / 2.0;
}

std::optional<geom::Rect> contour_bounds(const model::Layer& layer, std::size_t index) {
    if (index >= layer.contours.size()) return std::nullopt;
    geom::BezPath path;
    layer.contours[index].append_to(path);
    auto r = quillery::board::path_rect(path);
    if (!r) return std::nullopt;
    // The pad also gives a straight stroke some area: a flat line from (0, 0) to (100, 0) with pad
    // 30 spans -30 to 130 by -30 to 30, so a marquee can overlap it.
    const double pad = ink_pad(layer, index);
    return geom::Rect{r->x0 - pad, r->y0 - pad, r->x1 + pad, r->y1 + pad};
}

std::optional<NodePair> nearest_node(const std::vector<model::Contour>& contours, geom::Point point, double radius) {
    std::optional<NodePair> best;
    double best_distance = 0.0;
    for (std::size_t c = 0; c < contours.size(); ++c) {
        const auto& nodes = contours[c].nodes;
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            if (nodes[n].kind == model::NodeKind::Off) continue;
            const double d = geom::distance(nodes[n].pos(), point);
            // The radius itself counts as inside. With radius 5 and distances 4, 3, 3, the second
            // node is returned, since an equal distance does not replace the best. best_distance
            // means nothing until best is set.
            if (d <= radius && (!best || d < best_distance)) {
                best = NodePair{c, n};
                best_distance = d;
            }
        }
    }
    return best;
}

bool picked(const geom::Rect& e, const geom::Rect& m) {
    const double w = std::fmin(e.x1, m.x1) - std::fmax(e.x0, m.x0);
    const double h = std::fmin(e.y1, m.y1) - std::fmax(e.y0, m.y0);
    // Both sides are tested because two negatives multiply to a positive: squares 0 to 10 and 20
    // to 30 give w = h = -10 and a product of 100, yet do not touch.
    if (w > 0 && h > 0 && w * h > 0) return true;
    const geom::Point c = e.center();
    // Catches elements without area, such as a vertical line, whose w is 0. A centre at x = 10 is
    // outside a marquee ending at 10. The marquee's corners must be in order, as a reversed one
    // picks nothing.
    return m.x0 <= c.x && c.x < m.x1 && m.y0 <= c.y && c.y < m.y1;
}

}  // namespace quillery::ui::board

namespace quillery::app {

std::set<std::size_t> board_marquee_items(const model::Font& font, const std::vector<board::BoardItem>& items,
                                          const geom::Rect& marquee) {
    std::set<std::size_t> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (board::item_locked(items[i])) continue;
        // Items without a rectangle are skipped. The result holds positions in this vector, so it
        // is valid only while the items keep their order.
        if (auto r = board::bounds(items[i], font); r && ui::board::picked(*r, marquee)) out.insert(i);
    }
    return out;
}

std::set<std::size_t> drawing_marquee_contours(const model::Layer& canvas, const geom::Rect& marquee) {
    std::set<std::size_t> out;
    for (std::size_t i = 0; i < canvas.contours.size(); ++i)
        if (auto r = ui::board::contour_bounds(canvas, i); r && ui::board::picked(*r, marquee)) out.insert(i);
    return out;
}

std::set<std::size_t> board_all_unlocked(const std::vector<board::BoardItem>& items) {
    std::set<std::size_t> out;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!board::item_locked(items[i])) out.insert(i);
    return out;
}

// Unreadable words are dropped silently and duplicates merge: with a count of 5, "+3", "3", "7"
// and "-1" give just {3}.
std::set<std::size_t> board_item_indices(const std::vector<std::string>& words, std::size_t count) {
    std::set<std::size_t> out;
    for (const std::string& word : words) {
        std::string_view digits = word;
        if (digits.starts_with('+')) digits.remove_prefix(1);
        // Without this, an empty word or a lone "+" would pass the loop as 0 and select the first
        // item.
        if (digits.empty()) continue;
        std::uint64_t value = 0;
        bool ok = true;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                ok = false;
                break;
            }
            const auto d = static_cast<std::uint64_t>(c - '0');
            // Tested before multiplying, since unsigned overflow would wrap to a small, plausible
            // index. After 1844674407370955161, a 5 still fits and a 6 is refused.
            if (value > (UINT64_MAX - d) / 10) {
                ok = false;
                break;
            }
            value = value * 10 + d;
        }
        // The bound also makes the cast lossless, and a count of 0 gives an empty set.
        if (ok && value < count) out.insert(static_cast<std::size_t>(value));
    }
    return out;
}

}  // namespace quillery::app
