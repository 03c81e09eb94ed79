#include "core/loaded/loaded.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "core/align/align.h"

namespace quillery::loaded {

namespace {

bool layer_has_aligned(const model::Layer& layer) {
    return std::any_of(layer.components.begin(), layer.components.end(), [](const auto& c) { return c.aligned; });
}

// Whether placing the aligned components would move any, each layer tried on a copy against the
// font as it is, side by side. When none would, placing them changes nothing: its first pass
// sees the same font throughout and finds nothing to do.
bool aligned_would_move(const model::Font& font, const ForEach& for_each) {
    std::vector<std::size_t> aligned;
    for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi)
        if (std::any_of(font.glyphs[gi].layers.begin(), font.glyphs[gi].layers.end(),
                        [](const auto& kv) { return layer_has_aligned(kv.second); }))
            aligned.push_back(gi);
    std::atomic<bool> moves = false;
    for_each(aligned.size(), [&](std::size_t i) {
        if (moves.load(std::memory_order_relaxed)) return;
        for (const auto& [key, layer] : font.glyphs[aligned[i]].layers) {
            if (!layer_has_aligned(layer)) continue;
            model::Layer copy = layer;
            if (align::resolve_layer(font, copy, key)) {
                moves = true;
                return;
            }
        }
    });
    return moves;
}

}  // namespace

void finish(model::Font& font, const ForEach& for_each) {
    if (font.masters.empty()) font.masters.push_back(model::Master{});
    font.load_notes.repaired += font.sanitize();
    font.reindex();
    auto broken = font.break_component_cycles();
    font.load_notes.broken_cycles.insert(font.load_notes.broken_cycles.end(), std::make_move_iterator(broken.begin()),
                                         std::make_move_iterator(broken.end()));
    if (!for_each || aligned_would_move(font, for_each)) align::resolve_all(font);
}

}  // namespace quillery::loaded
